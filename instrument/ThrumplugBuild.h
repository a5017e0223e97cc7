#pragma once
// The constants that tell the two deliverables apart. Both are built from the same sources; each
// plug-in file's entry point hands its own set to the factory, which hands it to every instance.
#include <cstdint>

#include "instrument/Version.h"

struct ThrumplugBuild {
  uint32_t mUniqueID;          // four characters, big-endian
  const char* mEffectName;     // also the plug-in file's name without ".so"
  const char* mChannelIO;      // channel string of the plug-in base
  const char* mBundleID;       // names the resources folder and the first-use flag's store domain
  const char* mViewClassName;  // the editor window's class name
  const char* mComponentName;  // folder beside the plug-in file that holds the resources
  const char* mErrorSuffix;    // appended to the maker name in the caption of the error box
  int mOutputs;                // host outputs written per block
};

inline constexpr uint32_t kThrummelMfrID = 0x514c4d52;  // 'QLMR'
inline constexpr char kThrummelMfrName[] = "Quillmar";
inline constexpr char kThrummelXMLFile[] = "Thrummel.xml";
// The version as the host reads it: major and minor number in the high and low byte (515 is 2.3).
inline constexpr int kThrummelVendorVersion = (kThrummelVersionMajor << 8) | kThrummelVersionMinor;
inline constexpr int kThrummelPresets = 100;
inline constexpr uint32_t kThrummelGUIDWord0 = 0xf2aee70d;
inline constexpr uint32_t kThrummelGUIDWord1 = 0x00de4f4e;

inline constexpr ThrumplugBuild kStereoBuild{0x57717435,  // 'Wqt5'
                                             "ThrummelStereo",
                                             "0-2+0",
                                             "com.quillmar.vst.ThrummelStereo",
                                             "ThrummelStereo_View",
                                             "ThrummelStereo.component",
                                             " - ThrummelStereo",
                                             2};

inline constexpr ThrumplugBuild kMonoBuild{
    0x57715435,  // 'WqT5'
    "Thrummel",    "0-1+0", "com.quillmar.vst.Thrummel", "Thrummel_View", "Thrummel.component",
    " - Thrummel", 1};

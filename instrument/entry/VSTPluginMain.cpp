// The plug-in file's entry point, compiled once per deliverable: THRUMMEL_MONO selects the build
// constants of the mono file, otherwise those of the stereo file. Only VSTPluginMain leaves the
// file (hidden visibility and a version script).
#include <mutex>

#include "instrument/Thrumplug.h"
#include "instrument/ThrumplugFactory.h"

namespace {
#if THRUMMEL_MONO
constexpr const ThrumplugBuild& kBuild = kMonoBuild;
using BuildFactory = IPlugFactoryImpl<Thrumplug, 1467044917u>;
#else
constexpr const ThrumplugBuild& kBuild = kStereoBuild;
using BuildFactory = IPlugFactoryImpl<Thrumplug, 1467053109u>;
#endif
static_assert(kBuild.mUniqueID == (kBuild.mOutputs == 1 ? 1467044917u : 1467053109u));

// The resources lie in the component folder beside this file, named by the bundle identifier.
BuildFactory ThrumplugFactory(kBuild.mEffectName, kBuild.mBundleID, kBuild.mViewClassName, kBuild.mBundleID,
                              "", kThrummelXMLFile, kBuild);
}  // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback hostCallback) {
  try {
    // Instances are built one after the other, whichever host threads ask.
    static std::mutex entryMutex;
    std::lock_guard<std::mutex> lock(entryMutex);
    IPlugFactory* factory = FindIPlugFactory(kBuild.mUniqueID);
    if (!factory) return nullptr;
    IPlugInstanceInfo info;
    info.mVSTHostCallback = hostCallback;
    IPlugVST* plug = dynamic_cast<IPlugVST*>(factory->Create(info));
    return plug ? plug->GetAEffect() : nullptr;
  } catch (...) {
    return nullptr;
  }
}

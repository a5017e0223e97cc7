#pragma once
// Where a deliverable's data files lie (description, bitmaps, message-box icon) and owner of the
// parsed description. Built on the creating thread before the plug-in object, never changed
// afterwards; the editor reads the location again on its own thread.
#include <memory>
#include <string>

#include "wdl/IPlug/IPlugXML.h"

class IPlugResources {
 public:
  static constexpr int kPathSize = 1024;  // callers' location buffers hold this many bytes

  // directory: a folder, or (with an empty bundle name) a bundle identifier; bundleName: the bundle
  // folder inside it; xmlFileName: the description file in the resources folder. Any may be null.
  // Throws std::runtime_error when the resources location or the description path does not fit
  // into kPathSize bytes. An empty location loads no description file (GetXML then answers an
  // empty description rather than reading from the file-system root).
  IPlugResources(const char* directory, const char* bundleName, const char* xmlFileName);
  IPlugResources(const IPlugResources&) = delete;
  IPlugResources& operator=(const IPlugResources&) = delete;
  virtual ~IPlugResources();

  // Writes the resources folder as a zero-terminated absolute path into buffer (kPathSize bytes,
  // zeroed by the caller). Leaves the buffer untouched when no location was found.
  virtual void GetResourcesLocation(char* buffer) const;
  // The owned description; null when no description file name was given.
  virtual IPlugXML* GetXML() const { return mXML.get(); }

 private:
  std::string mDirectory;
  std::string mBundleName;
  std::string mLocation;  // computed once; empty when none was found
  std::unique_ptr<IPlugXML> mXML;
};

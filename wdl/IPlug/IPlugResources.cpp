#include "wdl/IPlug/IPlugResources.h"

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "wdl/IPlug/PlugUtil.h"
#include "platform/ModuleLoader.h"

namespace {
namespace fs = std::filesystem;

// Absolute, standardised form of a path, without a trailing separator (the root stays "/").
std::string Standardise(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::absolute(fs::path(path), ec);
  if (ec) p = fs::path(path);
  std::string s = p.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// The file this framework was loaded from (the plug-in's .so, or the program it is linked into).
std::string LoadedFile() {
  const std::string file = ModuleLoader::FileContaining(reinterpret_cast<const void*>(&LoadedFile));
  if (file.empty()) return {};
  return Standardise(file);
}

// The resources folder of the loaded plug-in file when bundleID names it: the identifier's last
// dot-separated word equals the file's name without its extension. The folder is then
// "<folder of the file>/<name>.component/Contents/Resources". Empty when the identifier names
// nothing loaded.
std::string ResourcesOfLoadedBundle(const std::string& bundleID) {
  if (bundleID.empty()) return {};
  const std::string file = LoadedFile();
  if (file.empty()) return {};
  const fs::path p(file);
  const std::string stem = p.stem().string();
  const size_t dot = bundleID.rfind('.');
  const std::string last = dot == std::string::npos ? bundleID : bundleID.substr(dot + 1);
  if (stem.empty() || last != stem) return {};
  return p.parent_path().string() + "/" + stem + ".component/Contents/Resources";
}

void ThrowTooLong(const char* what, const std::string& path) {
  throw std::runtime_error(std::string("The ") + what + " is longer than " +
                           std::to_string(IPlugResources::kPathSize - 1) +
                           " characters: " + path.substr(0, 64) + "...");
}
}  // namespace

IPlugResources::IPlugResources(const char* directory, const char* bundleName, const char* xmlFileName)
    : mDirectory(directory ? directory : ""), mBundleName(bundleName ? bundleName : "") {
  if (!mDirectory.empty() && !mBundleName.empty())
    mLocation = Standardise(mDirectory + "/" + mBundleName) + "/Contents/Resources";
  else
    mLocation = ResourcesOfLoadedBundle(mDirectory);

  if (mLocation.size() > static_cast<size_t>(kPathSize - 1)) ThrowTooLong("resources location", mLocation);

  if (xmlFileName) {
    if (mLocation.empty()) {
      // Nowhere to read from: an empty description rather than a file at the file-system root.
      mXML = std::make_unique<IPlugXML>(nullptr);
    } else {
      const std::string path = mLocation + "/" + xmlFileName;
      if (path.size() > static_cast<size_t>(kPathSize - 1)) ThrowTooLong("description path", path);
      mXML = std::make_unique<IPlugXML>(path.c_str());
    }
  }
}

IPlugResources::~IPlugResources() = default;

void IPlugResources::GetResourcesLocation(char* buffer) const {
  if (!buffer || mLocation.empty()) return;
  CopyText(buffer, mLocation.c_str(), kPathSize);
}

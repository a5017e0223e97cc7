#pragma once
// The factory that a plug-in file registers for its unique identifier during static
// initialisation: it builds the resources object (the description is parsed there) and then the
// plug-in. Create answers null for any failure; no exception leaves it.
#include <memory>
#include <new>
#include <string>

#include "instrument/ThrumplugBuild.h"
#include "wdl/IPlug/IPlugFactory.h"
#include "wdl/IPlug/IPlugResources.h"

template <class TPlug, unsigned int UniqueID>
class IPlugFactoryImpl : public IPlugFactory {
 public:
  // resourcesDir and componentName locate the resources folder (IPlugResources): a bundle
  // identifier with an empty component name means the component folder beside the loaded plug-in
  // file. bundleID and viewClassName are not kept.
  IPlugFactoryImpl(const char* effectName, const char* /*bundleID*/, const char* /*viewClassName*/,
                   const char* resourcesDir, const char* componentName, const char* xmlFileName,
                   const ThrumplugBuild& build)
      : IPlugFactory(UniqueID, effectName),
        mResourcesDir(resourcesDir),
        mComponentName(componentName),
        mXMLFileName(xmlFileName),
        mBuild(build) {
    RegisterIPlugFactory(this);
  }

  IPlugBase* Create(IPlugInstanceInfo info) override {
    try {
      auto resources = std::make_unique<IPlugResources>(mResourcesDir.c_str(), mComponentName.c_str(),
                                                        mXMLFileName.c_str());
      // The memory first, so that the plug-in base (which owns the resources from its first
      // line) is the only owner once construction starts. Allocated as a new-expression of the
      // class would (over-aligned or not), so that the host's later delete matches it.
      void* memory = Allocate();
      try {
        return new (memory) TPlug(info, resources.release(), mBuild);
      } catch (...) {
        Free(memory);
        return nullptr;
      }
    } catch (...) {
      return nullptr;
    }
  }

  static void* Allocate() {
    if constexpr (alignof(TPlug) > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
      return ::operator new (sizeof(TPlug), std::align_val_t{alignof(TPlug)});
    else
      return ::operator new(sizeof(TPlug));
  }
  static void Free(void* memory) {
    if constexpr (alignof(TPlug) > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
      ::operator delete (memory, std::align_val_t{alignof(TPlug)});
    else
      ::operator delete(memory);
  }

  const char* ResourcesDir() const { return mResourcesDir.c_str(); }
  const char* ComponentName() const { return mComponentName.c_str(); }
  const char* XMLFileName() const { return mXMLFileName.c_str(); }

 private:
  std::string mResourcesDir;
  std::string mComponentName;
  std::string mXMLFileName;
  const ThrumplugBuild& mBuild;
};

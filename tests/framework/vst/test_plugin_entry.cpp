// The test plug-in file's entry point: like an instrument's, it registers its factory during
// static initialisation and builds instances under a process-wide mutex. Only VSTPluginMain
// leaves the file (hidden visibility plus a version script).
#include <mutex>

#include "tests/framework/vst/TestPlug.h"
#include "wdl/IPlug/IPlugFactory.h"

namespace {
constexpr unsigned int kTestPlugID = 0x54705631;  // 'TpV1'

class TestPlugFactory : public IPlugFactory {
 public:
  TestPlugFactory() : IPlugFactory(kTestPlugID, "Test Plug") { RegisterIPlugFactory(this); }
  IPlugBase* Create(IPlugInstanceInfo info) override {
    try {
      TestPlugConfig config;
#ifdef TEST_PLUGIN_EDITOR
      config.editor = true;
#endif
      return new TestPlug(info, config);
    } catch (...) {
      return nullptr;
    }
  }
};

TestPlugFactory sFactory;
std::mutex sEntryMutex;
}  // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback host) {
  try {
    std::lock_guard<std::mutex> lock(sEntryMutex);
    IPlugFactory* factory = FindIPlugFactory(kTestPlugID);
    if (!factory) return nullptr;
    IPlugInstanceInfo info;
    info.mVSTHostCallback = host;
    IPlugVST* plug = static_cast<IPlugVST*>(factory->Create(info));
    return plug ? plug->GetAEffect() : nullptr;
  } catch (...) {
    return nullptr;
  }
}

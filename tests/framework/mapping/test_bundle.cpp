// A client bundle for tests. LW_VERSION: the answer of "DLLGetVersion" (absent: no such entry).
// LW_CREATE: 0 no "DLLCreate", 1 one that answers null, 2 one that makes a recording connection.
#include "framework/mapping/bundle_log.h"
#include "wdl/IPlug/LinkweaveSDK/include/Linkweave/LinkweaveConnection.h"

#define LW_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
BundleLog gLog;

class RecordingConnection : public Linkweave::DummyConnection {
 public:
  bool Initialize() override {
    ++gLog.initializes;
    return true;
  }
  void Update() override { ++gLog.updates; }
  void SendEvent(int index, bool touched) override {
    gLog.events.push_back(index);
    if (touched) ++gLog.touchedEvents;
  }
  void SetAutoFocus() override { ++gLog.autoFocus; }
};
}  // namespace

LW_EXPORT BundleLog* TestBundleLog() { return &gLog; }

#ifdef LW_VERSION
LW_EXPORT intptr_t DLLGetVersion() { return LW_VERSION; }
#endif

#if LW_CREATE == 1
LW_EXPORT Linkweave::Connection* DLLCreate(Linkweave::Client* client) {
  ++gLog.creates;
  gLog.lastClient = client;
  return nullptr;
}
#elif LW_CREATE == 2
LW_EXPORT Linkweave::Connection* DLLCreate(Linkweave::Client* client) {
  ++gLog.creates;
  gLog.lastClient = client;
  return new RecordingConnection();
}
#endif

LW_EXPORT void DLLDestroy(Linkweave::Connection* connection) {
  ++gLog.destroys;
  gLog.lastDestroyed = connection;
  delete connection;
}

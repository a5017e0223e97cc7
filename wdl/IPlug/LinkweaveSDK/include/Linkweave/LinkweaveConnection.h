#pragma once
// The Connection interface, implemented by the mapping server's client bundle, and the loader that
// finds the bundle, checks its version and makes or destroys a connection.
//
// Threads: Connect runs while an instance is built (the entry point serialises that), Disconnect
// while one is destroyed. Update comes from the audio thread, SendEvent from whichever thread
// changed a parameter (under the instance mutex).
#include <cstdint>

#include "wdl/IPlug/LinkweaveSDK/include/Linkweave/LinkweaveClient.h"

enum LinkweaveConnectionStatus {
  kLinkweaveConnected = 0,
  kLinkweaveVersionTooOld = 1,  // no version entry, or a version below 10
  kLinkweaveVersionTooNew = 2,
  kLinkweaveNotFound = 3,     // no bundle at the path
  kLinkweaveCreateFailed = 4  // right version, but no creation entry or it made no connection
};

namespace Linkweave {
// The one interface version this client accepts.
constexpr intptr_t kClientVersion = 10;

class Connection {
 public:
  virtual bool Initialize() = 0;
  virtual void Update() = 0;
  virtual void SendEvent(int paramIndex, bool touched) = 0;
  virtual void SendTransport(_Transport transport, float value) = 0;
  virtual void ParamInfoChanged(int paramIndex) = 0;
  virtual void ParamCountChanged() = 0;
  virtual void SaveInstanceGUID(GUID guid) = 0;
  virtual void LoadInstanceGUID(GUID guid) = 0;
  virtual void EnableLinkweave(bool enable) = 0;
  virtual void EnableLearn(bool enable, bool once) = 0;
  virtual void EnableClear(bool enable, bool once) = 0;
  virtual void SetAllControlsToDefaults() = 0;
  virtual void SetAsDefault() = 0;
  virtual void ClearMapping() = 0;
  virtual void RevertToClientMapping() = 0;
  virtual bool SaveMappingAs(const char* name) = 0;
  virtual bool LoadMapping(const char* name) = 0;
  virtual void SetCurrentControlInfo(const char* name, int a, int b, int c) = 0;
  virtual void InstanceNameChanged() = 0;
  virtual void SetAutoFocus() = 0;
  virtual void ToggleLearn(bool once) = 0;
  virtual void ToggleClear(bool once) = 0;
  virtual bool Learn() const = 0;
  virtual bool Clear() const = 0;
  virtual bool Linkweave() const = 0;
  virtual bool LearnOnce() const = 0;
  virtual bool ClearOnce() const = 0;
  virtual int64_t GetLastEventTime() const = 0;
  virtual void ReloadAllDefaultMappings() = 0;
  virtual void ClientInfoChanged() = 0;
  virtual ~Connection() = default;
};

// Stands in whenever no real connection was made; every call is harmless.
class DummyConnection : public Connection {
 public:
  bool Initialize() override { return true; }
  void Update() override {}
  void SendEvent(int, bool) override {}
  void SendTransport(_Transport, float) override {}
  void ParamInfoChanged(int) override {}
  void ParamCountChanged() override {}
  void SaveInstanceGUID(GUID) override {}
  void LoadInstanceGUID(GUID) override {}
  void EnableLinkweave(bool) override {}
  void EnableLearn(bool, bool) override {}
  void EnableClear(bool, bool) override {}
  void SetAllControlsToDefaults() override {}
  void SetAsDefault() override {}
  void ClearMapping() override {}
  void RevertToClientMapping() override {}
  bool SaveMappingAs(const char*) override { return false; }
  bool LoadMapping(const char*) override { return false; }
  void SetCurrentControlInfo(const char*, int, int, int) override {}
  void InstanceNameChanged() override {}
  void SetAutoFocus() override {}
  void ToggleLearn(bool) override {}
  void ToggleClear(bool) override {}
  bool Learn() const override { return false; }
  bool Clear() const override { return false; }
  bool Linkweave() const override { return false; }
  bool LearnOnce() const override { return false; }
  bool ClearOnce() const override { return false; }
  int64_t GetLastEventTime() const override { return 0; }
  void ReloadAllDefaultMappings() override {}
  void ClientInfoChanged() override {}
};

// The process-wide do-nothing connection.
DummyConnection* GetDummyConnection();

// Loads the client bundle, checks its version and asks it for a connection for the client. Never
// null: the dummy when no real connection was made. status may be null.
Connection* Connect(Client* client, LinkweaveConnectionStatus* status);
// The same with the bundle at an explicit path (tests point it at their own bundles).
Connection* ConnectFrom(const char* bundlePath, Client* client, LinkweaveConnectionStatus* status);
// Destroys a real connection through the last loaded bundle's destroy entry; nothing for null,
// the dummy, or when no bundle has been loaded.
void Disconnect(Connection* connection);

// Writes the fixed path of the client bundle into path (kClientPathSize bytes) and answers it.
constexpr int kClientPathSize = 1024;
char* GetClientDLL(char* path);
// Makes Connect load the bundle at another path (tests use their own bundles); null restores the
// fixed path. Call only while no instance is being built.
void SetClientDLLPath(const char* path);
}  // namespace Linkweave

// The entries a client bundle exports, found by name.
extern "C" {
typedef intptr_t (*LinkweaveGetVersionFn)();
typedef Linkweave::Connection* (*LinkweaveCreateFn)(Linkweave::Client* client);
typedef void (*LinkweaveDestroyFn)(Linkweave::Connection* connection);
}

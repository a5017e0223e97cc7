// The controller-mapping client's loader: finds the server's client bundle, checks its version and
// makes or destroys connections through its three entries.
#include <atomic>
#include <cctype>
#include <cstring>
#include <string>

#include "wdl/IPlug/LinkweaveSDK/include/Linkweave/LinkweaveConnection.h"
#include "wdl/IPlug/PlugUtil.h"
#include "platform/ModuleLoader.h"

namespace {
constexpr const char* kClientBundlePath =
    "/Applications/LinkweaveServer.app/Contents/Resources/LinkweaveClient.bundle";

// Destroy entry of the last bundle loaded; written by Connect, read by Disconnect.
std::atomic<LinkweaveDestroyFn> gDestroy{nullptr};

// The path Connect loads from instead of the fixed one (tests only); empty for the fixed path.
std::string& OverridePath() {
  static std::string path;
  return path;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

namespace Linkweave {
GUID::GUID(const char* text) {
  if (!text) return;
  // 8-4-4-4-12 hex digits; the bytes in text order.
  static constexpr int kGroups[5] = {8, 4, 4, 4, 12};
  unsigned char bytes[16] = {};
  int byte = 0;
  const char* p = text;
  for (int g = 0; g < 5; ++g) {
    if (g > 0) {
      if (*p != '-') return;
      ++p;
    }
    for (int i = 0; i < kGroups[g]; i += 2) {
      const int hi = HexDigit(p[0]);
      const int lo = hi < 0 ? -1 : HexDigit(p[1]);
      if (hi < 0 || lo < 0) return;
      bytes[byte++] = static_cast<unsigned char>(hi * 16 + lo);
      p += 2;
    }
  }
  if (*p != '\0') return;
  for (int w = 0; w < 4; ++w) {
    mWords[w] = (uint32_t(bytes[4 * w]) << 24) | (uint32_t(bytes[4 * w + 1]) << 16) |
                (uint32_t(bytes[4 * w + 2]) << 8) | uint32_t(bytes[4 * w + 3]);
  }
}

DummyConnection* GetDummyConnection() {
  static DummyConnection dummy;
  return &dummy;
}

char* GetClientDLL(char* path) {
  CopyText(path, kClientBundlePath, kClientPathSize);
  return path;
}

void SetClientDLLPath(const char* path) { OverridePath() = path ? path : ""; }

Connection* ConnectFrom(const char* bundlePath, Client* client, LinkweaveConnectionStatus* status) {
  Connection* result = GetDummyConnection();
  LinkweaveConnectionStatus s = kLinkweaveCreateFailed;
  LinkweaveGetVersionFn getVersion = nullptr;
  LinkweaveCreateFn create = nullptr;

  // The bundle stays loaded for the life of the process: it is never closed.
  void* handle = ModuleLoader::Open(bundlePath);
  if (!handle) {
    s = kLinkweaveNotFound;
  } else {
    getVersion = reinterpret_cast<LinkweaveGetVersionFn>(ModuleLoader::Symbol(handle, "DLLGetVersion"));
    create = reinterpret_cast<LinkweaveCreateFn>(ModuleLoader::Symbol(handle, "DLLCreate"));
    gDestroy.store(reinterpret_cast<LinkweaveDestroyFn>(ModuleLoader::Symbol(handle, "DLLDestroy")),
                   std::memory_order_relaxed);
  }

  if (getVersion) {
    const intptr_t v = getVersion();
    if (v == kClientVersion) {
      Connection* c = create ? create(client) : nullptr;
      if (c) {
        result = c;
        s = kLinkweaveConnected;
      }
    } else {
      s = v > kClientVersion ? kLinkweaveVersionTooNew : kLinkweaveVersionTooOld;
    }
  } else if (s != kLinkweaveNotFound) {
    s = kLinkweaveVersionTooOld;
  }

  if (status) *status = s;
  return result;
}

Connection* Connect(Client* client, LinkweaveConnectionStatus* status) {
  if (!OverridePath().empty()) return ConnectFrom(OverridePath().c_str(), client, status);
  char path[kClientPathSize];
  return ConnectFrom(GetClientDLL(path), client, status);
}

void Disconnect(Connection* connection) {
  LinkweaveDestroyFn destroy = gDestroy.load(std::memory_order_relaxed);
  if (destroy && connection && connection != GetDummyConnection()) destroy(connection);
}
}  // namespace Linkweave

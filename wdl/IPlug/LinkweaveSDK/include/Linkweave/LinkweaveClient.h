#pragma once
// The plug-in's side of the controller-mapping link: the records that cross it and the Client
// interface that the plug-in implements and the mapping server calls.
//
// Threads: the server calls a client from threads of its own choice. A client serialises what
// changes state; its read-only answers (names, parameter information and values) take no lock.
#include <cstdint>

namespace Linkweave {
class Connection;

// Every text buffer the server hands to a client's name and value operations holds at least this
// many bytes; a client never writes more (the longest answer, the save name, needs 258).
constexpr int kTextBufferSize = 260;

// Four 32-bit words; all zero is the null GUID.
struct GUID {
  uint32_t mWords[4] = {0, 0, 0, 0};

  GUID() = default;
  GUID(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3) : mWords{w0, w1, w2, w3} {}
  // Reads a UUID text ("XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", hex digits in either case; at most
  // 255 characters are looked at). Its 16 bytes fill the four words in order, the first byte the
  // top of the first word. Null or a text that is no UUID gives the null GUID.
  explicit GUID(const char* text);

  bool IsNull() const { return !mWords[0] && !mWords[1] && !mWords[2] && !mWords[3]; }
  bool operator==(const GUID& o) const {
    return mWords[0] == o.mWords[0] && mWords[1] == o.mWords[1] && mWords[2] == o.mWords[2] &&
           mWords[3] == o.mWords[3];
  }
};

// The record the server hands to GetParamInfo for the client to fill.
struct ParamInfo {
  char name[36];  // zero-terminated
  int32_t minimum;
  int32_t maximum;
  int32_t steps;
};
static_assert(sizeof(ParamInfo) == 48);

// A transport event; the plug-in passes it on and never inspects it.
struct _Transport {
  int32_t mType = 0;
};

class Client {
 public:
  virtual ~Client() = default;
  virtual void GetName(char* name) const = 0;
  virtual void GetMfr(char* name) const = 0;
  virtual void GetType(char* type) const = 0;
  virtual GUID GetGUID() const = 0;
  virtual void GetSaveName(char* name) const = 0;
  virtual void GetInstanceName(char* name) const = 0;
  virtual void SaveInstanceName(const char* name) = 0;
  virtual int GetNumParams() const = 0;
  virtual bool GetParamInfo(int index, ParamInfo& info) = 0;
  virtual float GetParamValue(int index, char* text) = 0;
  virtual void SetParamValue(int index, float value) = 0;
  virtual int GetNumPresets() const { return 0; }
  virtual int GetCurrentPreset(char* /*name*/) const { return -1; }
  virtual void SetCurrentPreset(int /*index*/) {}
  virtual bool SupportsTransport(_Transport /*transport*/) const { return false; }
  virtual void OnTransport(_Transport /*transport*/, float /*value*/) {}
  virtual Connection* GetConnection() = 0;
  virtual void* GetEditor() { return nullptr; }
  virtual int GetVersion() const { return 5; }
  virtual void TouchParam(int /*index*/, bool /*touched*/) {}
  virtual int GetParamControlHint(int /*index*/) const { return 0; }
};
}  // namespace Linkweave

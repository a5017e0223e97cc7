// The wrapper end to end, as a host sees it: the test plug-in file is loaded with dlopen, the
// effect record comes from VSTPluginMain, and every request goes through the record's function
// pointers.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/FakeHost.h"
#include "host/vsthost/ToolRunner.h"

namespace {
// The entry file registers its factory under the same number. This copy is compared with the
// record's uniqueID, so a change on one side needs the same change on the other.
constexpr VstInt32 kTestPlugID = 0x54705631;  // 'TpV1'

// gtest builds a new fixture for each test, so a test starts with a newly created instance:
// program 0, parameter 0 at 0.5, parameter 1 at its first entry. Nothing a test changes in its
// instance reaches the next one.
class PluginFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // RTLD_NOW resolves the file's symbols here, so an unresolved function fails the load and not
    // some later call. RTLD_LOCAL keeps the file's symbols out of the lookups of libraries loaded
    // afterwards.
    mLib = dlopen(TEST_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    // A fatal failure in SetUp skips the test body but TearDown still runs, which is why TearDown
    // checks both pointers before it uses them.
    ASSERT_NE(mLib, nullptr) << dlerror();
    void* sym = dlsym(mLib, "VSTPluginMain");
    ASSERT_NE(sym, nullptr);
    VstPluginMainProc entry;
    // dlsym returns an object pointer. Copying its bytes into the function pointer avoids a cast
    // between the two kinds, which C++ supports only conditionally.
    std::memcpy(&entry, &sym, sizeof(entry));
    e = entry(&FakeHost::Callback);
    ASSERT_NE(e, nullptr);
    Call(effOpen);
  }
  void TearDown() override {
    // Null when SetUp failed early or when the test closed the instance itself. The close has to
    // come before dlclose, since the dispatcher's code lives in the loaded file.
    if (e) {
      EXPECT_EQ(Call(effClose), 0);
    }
    if (mLib) dlclose(mLib);
  }
  // Goes through the fixture's own record, so it must not be used once a test has closed the
  // instance and set e to null.
  VstIntPtr Call(VstInt32 op, VstInt32 idx = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f) {
    return e->dispatcher(e, op, idx, value, ptr, opt);
  }
  // Index 0 asks for the bank and 1 for the current program. The plug-in stores the address of its
  // data in the pointer passed and answers the byte count. The bytes are copied, so a test can
  // hold two chunks side by side whatever the plug-in later does with its own memory.
  std::vector<unsigned char> Chunk(VstInt32 idx) {
    void* data = nullptr;
    VstIntPtr n = Call(effGetChunk, idx, 0, &data);
    // A failed request becomes an empty vector, so the callers' size checks report it and nothing
    // is read through a null pointer.
    if (n <= 0 || !data) return {};
    return std::vector<unsigned char>(static_cast<unsigned char*>(data),
                                      static_cast<unsigned char*>(data) + n);
  }

  // As a member it exists before SetUp creates the instance and is destroyed after TearDown, so it
  // is there for callbacks made during effOpen and effClose too.
  FakeHost host;
  void* mLib = nullptr;
  AEffect* e = nullptr;
};

TEST_F(PluginFile, ExportsOnlyTheEntryPoint) {
  // The mangled name of RegisterIPlugFactory(IPlugFactory*), and below it the type info of
  // IPlugVST. Both names follow the C++ signatures, so a renamed function or class would make
  // these lookups fail for the wrong reason; the nm listing below does not depend on names.
  EXPECT_EQ(dlsym(mLib, "_Z20RegisterIPlugFactoryP12IPlugFactory"), nullptr);
  EXPECT_EQ(dlsym(mLib, "_ZTI8IPlugVST"), nullptr);
  testing_tools::TempDir dir;
  testing_tools::RunResult nm =
      testing_tools::RunTool("/usr/bin/nm", {"-D", "--defined-only", TEST_PLUGIN}, dir);
  ASSERT_EQ(nm.exitCode, 0) << nm.err;
  // One line: "<address> T VSTPluginMain".
  ASSERT_EQ(nm.out.find('\n'), nm.out.size() - 1) << nm.out;
  // The address differs from build to build, so the comparison starts at the first space.
  EXPECT_EQ(nm.out.substr(nm.out.find(' ')), " T VSTPluginMain\n");
}

TEST_F(PluginFile, EffectRecord) {
  EXPECT_EQ(e->magic, kEffectMagic);
  EXPECT_EQ(e->numPrograms, 3);
  // Index 0 is the gain, 1 the mode with the entries Saw, Square and Noise, 2 the hidden parameter
  // that cannot be automated. The tests below use 3 and -1 as the nearest indexes outside the
  // list.
  EXPECT_EQ(e->numParams, 3);
  EXPECT_EQ(e->numInputs, 0);
  EXPECT_EQ(e->numOutputs, 2);
  // The whole flag word is compared, so an extra bit fails as well. The editor flag is absent,
  // which fits the editor requests that answer 0 in DispatcherAnswers.
  EXPECT_EQ(e->flags,
            effFlagsCanReplacing | effFlagsCanDoubleReplacing | effFlagsProgramChunks | effFlagsIsSynth);
  EXPECT_EQ(e->initialDelay, 0);
  EXPECT_EQ(e->ioRatio, 1.0f);
  EXPECT_EQ(e->uniqueID, kTestPlugID);
  EXPECT_EQ(e->version, 2300);
  EXPECT_NE(e->object, nullptr);
  EXPECT_NE(e->process, nullptr);
  EXPECT_NE(e->processReplacing, nullptr);
  EXPECT_NE(e->processDoubleReplacing, nullptr);
  EXPECT_NE(e->setParameter, nullptr);
  EXPECT_NE(e->getParameter, nullptr);
}

// Selects what the dispatcher's ptr points at and, after the call, which memory is searched for
// the answer's text. The '#' filling makes a write visible: even an empty text replaces the first
// '#' with its terminator.
enum class Arg {
  kNone,    // ptr null
  kBuffer,  // ptr: a 256-byte buffer filled with '#'
  kText,    // ptr: the case's text
  kPin,     // ptr: a VstPinProperties filled with '#'
  kKey,     // ptr: a MidiKeyName for the case's value as key number
};

struct Request {
  const char* what;
  VstInt32 opcode, index;
  // For kKey this is the key number; it travels in the MidiKeyName record and the dispatcher's
  // value argument is then 0.
  VstIntPtr value;
  Arg arg;
  const char* text;  // kText: the request's text
  float opt;
  VstIntPtr answer;
  // Null and "" are different expectations: null means the first byte is still '#', "" means a
  // terminator was written there. "param name 3" expects the former, "program name 3" the latter.
  const char* out;  // kBuffer/kPin/kKey: the text written (null: buffer untouched)
  VstInt32 pinFlags = 0;
};

// The rows share one instance and run in order, so a row that changes state affects those after
// it. The display rows, for example, rely on the parameters still having their starting values.
TEST_F(PluginFile, DispatcherAnswers) {
  // In the effVendorSpecific rows the index holds the request meant, value the parameter and opt
  // the normalised position to format. With parameter 1 and opt 0.5 the expected text is "Square",
  // although the parameter itself stands at "Saw".
  const Request requests[] = {
      {"vst version", effGetVstVersion, 0, 0, Arg::kNone, nullptr, 0, 2400, nullptr},
      {"tail size", effGetTailSize, 0, 0, Arg::kNone, nullptr, 0, 1024, nullptr},
      {"vendor version", effGetVendorVersion, 0, 0, Arg::kNone, nullptr, 0, 2300, nullptr},
      {"category", effGetPlugCategory, 0, 0, Arg::kNone, nullptr, 0, kPlugCategSynth, nullptr},
      {"identify", effIdentify, 0, 0, Arg::kNone, nullptr, 0, 0x57714566, nullptr},
      {"effect name", effGetEffectName, 0, 0, Arg::kBuffer, nullptr, 0, 1, "Test Plug"},
      {"vendor", effGetVendorString, 0, 0, Arg::kBuffer, nullptr, 0, 1, "Thrummel Tests"},
      {"product", effGetProductString, 0, 0, Arg::kBuffer, nullptr, 0, 1, "Test Plug Product"},
      {"effect name without buffer", effGetEffectName, 0, 0, Arg::kNone, nullptr, 0, 0, nullptr},
      {"vendor without buffer", effGetVendorString, 0, 0, Arg::kNone, nullptr, 0, 0, nullptr},
      {"product without buffer", effGetProductString, 0, 0, Arg::kNone, nullptr, 0, 0, nullptr},
      {"canDo receiveVstEvents", effCanDo, 0, 0, Arg::kText, "receiveVstEvents", 0, 1, nullptr},
      {"canDo receiveVstMidiEvent", effCanDo, 0, 0, Arg::kText, "receiveVstMidiEvent", 0, 1, nullptr},
      {"canDo sendVstEvents", effCanDo, 0, 0, Arg::kText, "sendVstEvents", 0, 1, nullptr},
      {"canDo sendVstMidiEvent", effCanDo, 0, 0, Arg::kText, "sendVstMidiEvent", 0, 1, nullptr},
      {"canDo receiveVstTimeInfo", effCanDo, 0, 0, Arg::kText, "receiveVstTimeInfo", 0, 1, nullptr},
      {"canDo hasCockosExtensions", effCanDo, 0, 0, Arg::kText, "hasCockosExtensions", 0, 0xbeef0000,
       nullptr},
      {"canDo hasCockosViewAsConfig", effCanDo, 0, 0, Arg::kText, "hasCockosViewAsConfig", 0, 0xbeef0000,
       nullptr},
      {"canDo differs in case", effCanDo, 0, 0, Arg::kText, "ReceiveVstEvents", 0, 0, nullptr},
      {"canDo unknown", effCanDo, 0, 0, Arg::kText, "bypass", 0, 0, nullptr},
      {"canDo empty", effCanDo, 0, 0, Arg::kText, "", 0, 0, nullptr},
      {"canDo without text", effCanDo, 0, 0, Arg::kNone, nullptr, 0, 0, nullptr},
      {"output 1", effGetOutputProperties, 0, 0, Arg::kPin, nullptr, 0, 1, "Output 1",
       kVstPinIsActive | kVstPinIsStereo},
      {"output 2", effGetOutputProperties, 1, 0, Arg::kPin, nullptr, 0, 1, "Output 2", kVstPinIsActive},
      {"output 3", effGetOutputProperties, 2, 0, Arg::kPin, nullptr, 0, 0, nullptr},
      {"output -1", effGetOutputProperties, -1, 0, Arg::kPin, nullptr, 0, 0, nullptr},
      {"output without record", effGetOutputProperties, 0, 0, Arg::kNone, nullptr, 0, 0, nullptr},
      {"input 1 of none", effGetInputProperties, 0, 0, Arg::kPin, nullptr, 0, 0, nullptr},
      {"param name 0", effGetParamName, 0, 0, Arg::kBuffer, nullptr, 0, 0, "Gain"},
      {"param name 2", effGetParamName, 2, 0, Arg::kBuffer, nullptr, 0, 0, "Hidden"},
      {"param name 3", effGetParamName, 3, 0, Arg::kBuffer, nullptr, 0, 0, nullptr},
      {"param name -1", effGetParamName, -1, 0, Arg::kBuffer, nullptr, 0, 0, nullptr},
      {"param label 0", effGetParamLabel, 0, 0, Arg::kBuffer, nullptr, 0, 0, "x"},
      {"param label 1", effGetParamLabel, 1, 0, Arg::kBuffer, nullptr, 0, 0, ""},
      {"param display 0", effGetParamDisplay, 0, 0, Arg::kBuffer, nullptr, 0, 0, "0.50"},
      {"param display 1", effGetParamDisplay, 1, 0, Arg::kBuffer, nullptr, 0, 0, "Saw"},
      {"param display 3", effGetParamDisplay, 3, 0, Arg::kBuffer, nullptr, 0, 0, nullptr},
      {"vendor display 0 at 0.25", effVendorSpecific, effGetParamDisplay, 0, Arg::kBuffer, nullptr, 0.25f,
       0xbeef, "0.25"},
      {"vendor display 1 at 0.5", effVendorSpecific, effGetParamDisplay, 1, Arg::kBuffer, nullptr, 0.5f,
       0xbeef, "Square"},
      {"vendor display 1 at 1", effVendorSpecific, effGetParamDisplay, 1, Arg::kBuffer, nullptr, 1.0f, 0xbeef,
       "Noise"},
      {"vendor display of no parameter", effVendorSpecific, effGetParamDisplay, 3, Arg::kBuffer, nullptr,
       0.5f, 0xbeef, nullptr},
      {"vendor display without buffer", effVendorSpecific, effGetParamDisplay, 0, Arg::kNone, nullptr, 0.5f,
       0, nullptr},
      {"vendor other index", effVendorSpecific, 6, 0, Arg::kBuffer, nullptr, 0.5f, 0, nullptr},
      {"automatable 0", effCanBeAutomated, 0, 0, Arg::kNone, nullptr, 0, 1, nullptr},
      {"automatable 1", effCanBeAutomated, 1, 0, Arg::kNone, nullptr, 0, 1, nullptr},
      {"not automatable 2", effCanBeAutomated, 2, 0, Arg::kNone, nullptr, 0, 0, nullptr},
      {"automatable 3", effCanBeAutomated, 3, 0, Arg::kNone, nullptr, 0, 0, nullptr},
      {"automatable -1", effCanBeAutomated, -1, 0, Arg::kNone, nullptr, 0, 0, nullptr},
      {"program name 0", effGetProgramNameIndexed, 0, 0, Arg::kBuffer, nullptr, 0, 1, "- 0 -"},
      {"program name 2", effGetProgramNameIndexed, 2, 0, Arg::kBuffer, nullptr, 0, 1, "- 2 -"},
      {"program name 3", effGetProgramNameIndexed, 3, 0, Arg::kBuffer, nullptr, 0, 0, ""},
      {"program name -1", effGetProgramNameIndexed, -1, 0, Arg::kBuffer, nullptr, 0, 0, ""},
      {"program name without buffer", effGetProgramNameIndexed, 0, 0, Arg::kNone, nullptr, 0, 0, nullptr},
      {"current program", effGetProgram, 0, 0, Arg::kNone, nullptr, 0, 0, nullptr},
      {"current program name", effGetProgramName, 0, 0, Arg::kBuffer, nullptr, 0, 0, "- 0 -"},
      {"key name 60", effGetMidiKeyName, 0, 60, Arg::kKey, nullptr, 0, 1, "Middle C"},
      {"key name 61", effGetMidiKeyName, 0, 61, Arg::kKey, nullptr, 0, 0, ""},
      {"key name without record", effGetMidiKeyName, 0, 0, Arg::kNone, nullptr, 0, 0, nullptr},
      {"edit rect without editor", effEditGetRect, 0, 0, Arg::kBuffer, nullptr, 0, 0, nullptr},
      {"edit open without editor", effEditOpen, 0, 0, Arg::kNone, nullptr, 0, 0, nullptr},
      {"edit close without editor", effEditClose, 0, 0, Arg::kNone, nullptr, 0, 0, nullptr},
      {"idle", effIdle, 0, 0, Arg::kNone, nullptr, 0, 0, nullptr},
      {"edit idle", effEditIdle, 0, 0, Arg::kNone, nullptr, 0, 0, nullptr},
      {"string to parameter", effString2Parameter, 0, 0, Arg::kText, "0.7", 0, 0, nullptr},
      {"bypass", effSetBypass, 0, 1, Arg::kNone, nullptr, 0, 0, nullptr},
      {"opcode 70", 70, 0, 0, Arg::kBuffer, nullptr, 0, 0, nullptr},
      {"opcode 1000", 1000, 0, 0, Arg::kBuffer, nullptr, 0, 0, nullptr},
      {"opcode -3", -3, 0, 0, Arg::kBuffer, nullptr, 0, 0, nullptr},
  };
  for (const Request& r : requests) {
    char buffer[256];
    // The targets are filled again for each row, so text left by one row cannot satisfy the next.
    std::memset(buffer, '#', sizeof(buffer));
    VstPinProperties pin;
    std::memset(&pin, '#', sizeof(pin));
    MidiKeyName key;
    std::memset(&key, '#', sizeof(key));
    // This record is input as well as output: the program and key number have to replace the
    // filling before the call, or the plug-in would look up a key number made of '#' bytes.
    key.thisProgramIndex = 0;
    key.thisKeyNumber = static_cast<VstInt32>(r.value);
    void* ptr = nullptr;
    switch (r.arg) {
      case Arg::kNone:
        break;
      case Arg::kBuffer:
        ptr = buffer;
        break;
      case Arg::kText:
        ptr = const_cast<char*>(r.text);
        break;
      case Arg::kPin:
        ptr = &pin;
        break;
      case Arg::kKey:
        ptr = &key;
        break;
    }
    const VstIntPtr value = r.arg == Arg::kKey ? 0 : r.value;
    EXPECT_EQ(Call(r.opcode, r.index, value, ptr, r.opt), r.answer) << r.what;
    // Rows with kNone and kText fall through to the buffer too, but they expect no text, so it is
    // not examined for them.
    const char* written = r.arg == Arg::kPin ? pin.label : r.arg == Arg::kKey ? key.keyName : buffer;
    if (r.out) {
      EXPECT_STREQ(written, r.out) << r.what;
    } else if (r.arg == Arg::kBuffer || r.arg == Arg::kPin) {
      // Checking the first byte is enough to notice a text, since any string written, even an
      // empty one, changes it.
      EXPECT_EQ(written[0], '#') << r.what << ": buffer touched";
    }
    if (r.arg == Arg::kPin && r.out) {
      EXPECT_EQ(pin.flags, r.pinFlags) << r.what;
    }
  }
  // None of these requests calls the host back.
  EXPECT_EQ(host.Count(audioMasterAutomate), 0);
  EXPECT_EQ(host.Count(audioMasterProcessEvents), 0);
}

TEST_F(PluginFile, SpeakerArrangements) {
  VstSpeakerArrangement* in = nullptr;
  VstSpeakerArrangement* out = nullptr;
  // The request has two results: the address of the input pointer travels as an integer in value,
  // that of the output pointer in ptr. The plug-in sets both pointers to arrangements of its own.
  EXPECT_EQ(Call(effGetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&in), &out), 1);
  ASSERT_NE(in, nullptr);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(in->numChannels, 0);
  EXPECT_EQ(out->numChannels, 2);
  VstSpeakerArrangement mono{};
  mono.numChannels = 1;
  // One channel does not match the plug-in's two outputs, yet the request is answered with 1, and
  // so is one with no arrangement.
  EXPECT_EQ(Call(effSetSpeakerArrangement, 0, 0, &mono), 1);
  EXPECT_EQ(Call(effSetSpeakerArrangement, 0, 0, nullptr), 1);
}

TEST_F(PluginFile, ParametersGetAndSetWithoutInformingTheHost) {
  EXPECT_EQ(e->getParameter(e, 0), 0.5f);
  e->setParameter(e, 0, 0.25f);
  // 0.25 has an exact binary form, so it survives the trip through the plug-in unchanged and can
  // be compared without a tolerance.
  EXPECT_EQ(e->getParameter(e, 0), 0.25f);
  char text[256] = {};
  Call(effGetParamDisplay, 0, 0, text);
  EXPECT_STREQ(text, "0.25");
  e->setParameter(e, 1, 1.0f);
  Call(effGetParamDisplay, 1, 0, text);
  EXPECT_STREQ(text, "Noise");
  // Outside the list: nothing happens, the getter answers 0.
  e->setParameter(e, 3, 1.0f);
  e->setParameter(e, -1, 1.0f);
  EXPECT_EQ(e->getParameter(e, 3), 0.0f);
  EXPECT_EQ(e->getParameter(e, -1), 0.0f);
  // Shows that the writes to 3 and -1 did not land on a neighbouring parameter.
  EXPECT_EQ(e->getParameter(e, 0), 0.25f);
  // A value that is no number counts as 0, as in a state chunk; out-of-range values are clamped.
  const struct {
    float in, out;
    const char* display;
  } values[] = {
      {std::numeric_limits<float>::quiet_NaN(), 0.0f, "0"},
      {-std::numeric_limits<float>::quiet_NaN(), 0.0f, "0"},
      {2.0f, 1.0f, "1.00"},
      {-std::numeric_limits<float>::infinity(), 0.0f, "0"},
      {0.75f, 0.75f, "0.75"},
  };
  // The first row starts from 0.25 and the one with -infinity from 1, so the 0 they expect shows
  // that a value was stored and the request not just ignored. At exactly 0 the display is "0",
  // without the two decimals of the other values.
  for (const auto& v : values) {
    e->setParameter(e, 0, v.in);
    // NaN compares unequal to everything, so one that got through to the getter would fail here.
    EXPECT_EQ(e->getParameter(e, 0), v.out) << v.in;
    Call(effGetParamDisplay, 0, 0, text);
    EXPECT_STREQ(text, v.display) << v.in;
  }
  // The enum parameter too: a host value far beyond 0..1 selects the last or the first entry,
  // never a value outside the parameter's range.
  const struct {
    float in, out;
    const char* display;
  } modes[] = {
      {1e6f, 1.0f, "Noise"},
      {std::numeric_limits<float>::infinity(), 1.0f, "Noise"},
      {-5.0f, 0.0f, "Saw"},
      {0.5f, 0.5f, "Square"},
  };
  // The three entries sit at 0, 0.5 and 1. The row with -5 follows two that select "Noise", so
  // "Saw" proves the change.
  for (const auto& v : modes) {
    SCOPED_TRACE(v.in);
    e->setParameter(e, 1, v.in);
    EXPECT_EQ(e->getParameter(e, 1), v.out);
    Call(effGetParamDisplay, 1, 0, text);
    EXPECT_STREQ(text, v.display);
  }
  e->setParameter(e, 0, 0.25f);
  // Covers each write made in this test: changes that come from the host are not reported back to
  // it as automation or as an edit.
  EXPECT_EQ(host.Count(audioMasterAutomate), 0);
  EXPECT_EQ(host.Count(audioMasterBeginEdit), 0);
}

TEST_F(PluginFile, Programs) {
  // The program number goes in value, not in index.
  EXPECT_EQ(Call(effSetProgram, 0, 1), 0);
  EXPECT_EQ(Call(effGetProgram), 1);
  char name[256];
  std::memset(name, '#', sizeof(name));
  Call(effGetProgramName, 0, 0, name);
  // Once selected, program 1 has a name of this form and not the "- n -" that programs 0 and 2
  // show in DispatcherAnswers.
  EXPECT_STREQ(name, "user preset 1");
  EXPECT_EQ(Call(effSetProgramName, 0, 0, const_cast<char*>("Bright")), 0);
  // effSetProgramName carries no program number and renames the current program. Reading it back
  // by index shows that both requests reach the same name.
  EXPECT_EQ(Call(effGetProgramNameIndexed, 1, 0, name), 1);
  EXPECT_STREQ(name, "Bright");
  // A program outside the list changes nothing.
  Call(effSetProgram, 0, 3);
  Call(effSetProgram, 0, -1);
  EXPECT_EQ(Call(effGetProgram), 1);
  // Names are handed out within the protocol's 24 bytes.
  Call(effSetProgramName, 0, 0, const_cast<char*>("A program name far longer than twenty-four"));
  std::memset(name, '#', sizeof(name));
  Call(effGetProgramName, 0, 0, name);
  // 23 characters remain, so with the terminator at name[23] the text fills exactly 24 bytes. The
  // '#' still standing in name[24] shows that nothing was written past them.
  EXPECT_STREQ(name, "A program name far long");
  EXPECT_EQ(name[24], '#');
  std::memset(name, '#', sizeof(name));
  EXPECT_EQ(Call(effGetProgramNameIndexed, 1, 0, name), 1);
  EXPECT_STREQ(name, "A program name far long");
  EXPECT_EQ(name[24], '#');
}

// Events in a host list longer than the record's two slots.
struct EventList {
  // The members repeat the order and types of VstEvents, because the plug-in receives the list as
  // a plain pointer and reads it as that record. numEvents must not exceed the slots below.
  VstInt32 numEvents;
  VstIntPtr reserved;
  VstEvent* events[8];
};

TEST_F(PluginFile, MidiInIsEchoedAndOtherEventsHandedBack) {
  VstMidiEvent on{}, off{};
  on.type = off.type = kVstMidiType;
  on.byteSize = off.byteSize = sizeof(VstMidiEvent);
  on.deltaFrames = 5;
  // midiData holds char, where 0x91 may be negative; the cast makes the conversion explicit. The
  // host's copies are compared as unsigned bytes.
  on.midiData[0] = char(0x91);
  on.midiData[1] = 60;
  on.midiData[2] = 100;
  on.midiData[3] = 77;  // not part of a three-byte message: never echoed
  off.deltaFrames = 300;
  off.midiData[0] = char(0x81);
  off.midiData[1] = 60;
  VstMidiSysexEvent sysex{};
  sysex.type = kVstSysExType;
  sysex.byteSize = sizeof(sysex);
  sysex.deltaFrames = 7;
  char dump[] = {char(0xf0), 0x01, char(0xf7)};
  sysex.dumpBytes = 3;
  sysex.sysexDump = dump;
  EventList list{};
  // The count includes the null entry in slot 2. The plug-in has to step over it and go on to slot
  // 3, so four entries lead to three events at the host.
  list.numEvents = 4;
  list.events[0] = reinterpret_cast<VstEvent*>(&on);
  list.events[1] = reinterpret_cast<VstEvent*>(&sysex);
  list.events[2] = nullptr;
  list.events[3] = reinterpret_cast<VstEvent*>(&off);
  EXPECT_EQ(Call(effProcessEvents, 0, 0, &list), 1);
  ASSERT_EQ(host.events.size(), 3u);
  EXPECT_EQ(host.events[0].type, kVstMidiType);
  EXPECT_EQ(host.events[0].byteSize, 32);
  EXPECT_EQ(host.events[0].deltaFrames, 5);
  EXPECT_EQ(host.events[0].bytes, (std::vector<unsigned char>{0x91, 60, 100, 0}));
  // The sysex event comes back as the very record that was sent in, so the pointer is compared.
  // The MIDI events are compared by content.
  EXPECT_EQ(host.events[1].original, reinterpret_cast<VstEvent*>(&sysex));
  EXPECT_EQ(host.events[1].type, kVstSysExType);
  EXPECT_EQ(host.events[1].deltaFrames, 7);
  // The offsets arrive as 5, 7, 300: list order is kept across the two kinds of event, and the
  // offset is passed on unchanged.
  EXPECT_EQ(host.events[2].deltaFrames, 300);
  EXPECT_EQ(host.events[2].bytes, (std::vector<unsigned char>{0x81, 60, 0, 0}));
  for (const HostCall& c : host.Calls(audioMasterProcessEvents)) {
    EXPECT_EQ(c.effect, e);
    EXPECT_EQ(c.index, 0);
    EXPECT_EQ(c.value, 0);
  }
  // No list is refused with 0, while an empty list is a valid request that answers 1. Neither adds
  // an event at the host.
  EXPECT_EQ(Call(effProcessEvents, 0, 0, nullptr), 0);
  list.numEvents = 0;
  EXPECT_EQ(Call(effProcessEvents, 0, 0, &list), 1);
  EXPECT_EQ(host.events.size(), 3u);
}

TEST_F(PluginFile, ProcessEntries) {
  VstMidiEvent on{};
  on.type = kVstMidiType;
  on.byteSize = sizeof(on);
  on.midiData[0] = char(0x90);
  on.midiData[1] = 64;
  on.midiData[2] = 1;
  EventList list{};
  list.numEvents = 1;
  list.events[0] = reinterpret_cast<VstEvent*>(&on);
  Call(effProcessEvents, 0, 0, &list);
  // Drops what the event request left in the host's log, so the count at the end covers the audio
  // blocks alone.
  host.Clear();

  // The left channel carries the gain, the right one 1 + note / 127, so with note 64 about 1.504.
  // This shows that the event reached the audio code. The sum is formed in double and then rounded
  // to float, as the samples are compared exactly.
  const float gain = 0.5f, second = static_cast<float>(1.0 + 64 / 127.0);
  // The 9.0 is a value the plug-in does not produce here, so a sample that was skipped or added to
  // would show.
  std::vector<float> l(16, 9.0f), r(16, 9.0f);
  float* outs[2] = {l.data(), r.data()};
  float* ins[1] = {nullptr};
  e->processReplacing(e, ins, outs, 16);
  EXPECT_EQ(l, std::vector<float>(16, gain));
  EXPECT_EQ(r, std::vector<float>(16, second));

  // The accumulating entry adds to what is there.
  std::fill(l.begin(), l.end(), 1.0f);
  std::fill(r.begin(), r.end(), 1.0f);
  e->process(e, ins, outs, 16);
  EXPECT_EQ(l, std::vector<float>(16, 1.0f + gain));
  EXPECT_EQ(r, std::vector<float>(16, 1.0f + second));

  std::vector<double> dl(16, 9.0), dr(16, 9.0);
  double* douts[2] = {dl.data(), dr.data()};
  double* dins[1] = {nullptr};
  e->processDoubleReplacing(e, dins, douts, 16);
  EXPECT_EQ(dl, std::vector<double>(16, 0.5));
  // Compared in double: a right channel that had been rendered in float and widened would differ
  // in the low digits.
  EXPECT_EQ(dr, std::vector<double>(16, 1.0 + 64 / 127.0));

  // A host block longer than the announced block size is still rendered whole.
  Call(effSetBlockSize, 0, 8);
  std::vector<float> ll(20, 9.0f), rr(20, 9.0f);
  float* louts[2] = {ll.data(), rr.data()};
  e->processReplacing(e, ins, louts, 20);
  EXPECT_EQ(ll, std::vector<float>(20, gain));

  // Every block asked the host for MIDI: index 0, value 1.
  std::vector<HostCall> want = host.Calls(audioMasterWantMidi);
  // One request for each of the four calls: replacing, accumulating, double and the 20-frame one.
  // The last exceeds the announced 8 frames and still asks just once.
  ASSERT_EQ(want.size(), 4u);
  for (const HostCall& c : want) {
    EXPECT_EQ(c.index, 0);
    EXPECT_EQ(c.value, 1);
    EXPECT_EQ(c.ptr, nullptr);
    EXPECT_EQ(c.opt, 0.0f);
  }
}

TEST_F(PluginFile, StateChunks) {
  e->setParameter(e, 0, 0.75f);
  e->setParameter(e, 1, 1.0f);
  const unsigned char header[8] = {0x74, 0x66, 0x66, 0x70, 0x00, 0x00, 0x01, 0x00};
  std::vector<unsigned char> bank = Chunk(0), program = Chunk(1);
  // 8 header bytes plus three parameters of 8 bytes each, as doubles.
  ASSERT_EQ(bank.size(), 32u);
  ASSERT_EQ(program.size(), 32u);
  EXPECT_TRUE(std::equal(header, header + 8, bank.begin()));
  EXPECT_TRUE(std::equal(header, header + 8, program.begin()));
  // The chunk stores real values, not normalised ones: the mode was set to 1.0, the end of its
  // range, and is saved as 2.0, the position of "Noise" counted from 0.
  const double values[3] = {0.75, 2.0, 0.0};
  EXPECT_EQ(std::memcmp(bank.data() + 8, values, 24), 0);
  EXPECT_EQ(bank, program);

  // Moves both parameters away from the saved state, so the values read after effSetChunk can only
  // come from the chunk.
  e->setParameter(e, 0, 0.0f);
  e->setParameter(e, 1, 0.0f);
  EXPECT_EQ(Call(effSetChunk, 0, VstIntPtr(bank.size()), bank.data()), 1);
  EXPECT_EQ(e->getParameter(e, 0), 0.75f);
  EXPECT_EQ(e->getParameter(e, 1), 1.0f);

  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
    // Because -1 is taken as "use the bytes' size", the case for a negative size uses -5.
    VstIntPtr size;  // -1: the bytes' size
    VstIntPtr answer;
    float gainAfter;  // parameter 0 after the request, starting from 0
  };
  std::vector<unsigned char> bare(bank.begin() + 8, bank.end());
  // The header and two of the three doubles. At 24 bytes it is as long as the bare state, so the
  // length alone cannot tell the two apart. The request answers 0, yet the gain ends at 0.75:
  // values read before the data ran out stay applied.
  std::vector<unsigned char> shortState(bank.begin(), bank.begin() + 24);
  // Not a number for the gain, infinity for the mode: 0 and the mode's maximum.
  std::vector<unsigned char> odd(bank);
  const double oddValues[3] = {std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity(), 0.0};
  std::memcpy(odd.data() + 8, oddValues, 24);
  const Case cases[] = {
      {"whole chunk", bank, -1, 1, 0.75f},
      {"program chunk", program, -1, 1, 0.75f},
      {"bare state without header", bare, -1, 1, 0.75f},
      {"header alone, no state", std::vector<unsigned char>(header, header + 8), -1, 0, 0.0f},
      {"header cut to 4 bytes", std::vector<unsigned char>(header, header + 4), -1, 0, 0.0f},
      {"header cut to 7 bytes", std::vector<unsigned char>(header, header + 7), -1, 0, 0.0f},
      {"state cut short", shortState, -1, 0, 0.75f},
      {"values out of every range", odd, -1, 1, 0.0f},
      {"negative size", bank, -5, 0, 0.0f},
      {"empty", {0}, 0, 0, 0.0f},
  };
  for (const Case& c : cases) {
    // Sets back the gain alone. The mode keeps what the accepted chunks gave it, which the check
    // after the loop relies on.
    e->setParameter(e, 0, 0.0f);
    // The request takes a pointer to writable memory, so each case hands over a copy. The "empty"
    // case holds one byte to have a valid pointer along with its size of 0.
    std::vector<unsigned char> bytes = c.bytes;
    const VstIntPtr size = c.size == -1 ? VstIntPtr(bytes.size()) : c.size;
    EXPECT_EQ(Call(effSetChunk, 0, size, bytes.data()), c.answer) << c.what;
    EXPECT_EQ(e->getParameter(e, 0), c.gainAfter) << c.what;
  }
  // The last accepted chunk held infinity for the mode; it was limited to the maximum 2.0, which
  // reads as 1.0 normalised.
  EXPECT_EQ(e->getParameter(e, 1), 1.0f);
  EXPECT_EQ(Call(effSetChunk, 0, 32, nullptr), 0);
  EXPECT_EQ(Call(effGetChunk, 0, 0, nullptr), 0);
}

TEST_F(PluginFile, CloseDeletesTheInstanceAndAnotherOneWorks) {
  EXPECT_EQ(Call(effClose), 0);
  // effClose deleted the object behind the record. Null keeps TearDown from sending a second close
  // through it.
  e = nullptr;
  void* sym = dlsym(mLib, "VSTPluginMain");
  VstPluginMainProc entry;
  std::memcpy(&entry, &sym, sizeof(entry));
  // Two instances from the one factory in the file live at the same time. Setting the gain of the
  // first must leave the second at its default 0.5, so parameter values may not be shared between
  // instances.
  AEffect* a = entry(&FakeHost::Callback);
  AEffect* b = entry(&FakeHost::Callback);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  a->setParameter(a, 0, 0.1f);
  EXPECT_EQ(b->getParameter(b, 0), 0.5f);
  // Closed through their own records, as the fixture knows only e, and before TearDown unloads the
  // code they run.
  EXPECT_EQ(a->dispatcher(a, effClose, 0, 0, nullptr, 0.0f), 0);
  EXPECT_EQ(b->dispatcher(b, effClose, 0, 0, nullptr, 0.0f), 0);
}

}  // namespace

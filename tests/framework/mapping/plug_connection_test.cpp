// The plug-in base as the mapping server's client, over a recording connection.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/RecordingBasePlug.h"
#include "framework/mapping/bundle_log.h"

namespace {
// Each test gets a new plug-in connected through the recording bundle. The counters live in a
// global inside that bundle, so a test reads through `log` what reached the connection and never
// has to ask the connection itself.
class PlugWithServer : public ::testing::Test {
 protected:
  void SetUp() override {
    // Loading an already loaded path yields the same library, so this handle leads to the log the
    // connection writes to. It stays open, which keeps the log readable after the plug-in is gone
    // but also carries counts from test to test, hence the reset before the plug-in is built.
    void* h = dlopen(LW_BUNDLE_V10_REC, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr);
    log = reinterpret_cast<BundleLogFn>(dlsym(h, "TestBundleLog"))();
    *log = BundleLog();
    Linkweave::SetClientDLLPath(LW_BUNDLE_V10_REC);
    PlugArgs a;
    a.mapping = true;
    a.nParams = 3;
    plug = std::make_unique<RecordingBasePlug>(a);
    // The path matters only while the constructor connects; left set, it would reach the later
    // test that expects no bundle.
    Linkweave::SetClientDLLPath(nullptr);
    plug->GetParam(0)->InitDouble("Cutoff", 0.5, 0.0, 1.0, 0.01);
    plug->GetParam(1)->InitInt("Octave", 0, -2, 2);
    plug->GetParam(2)->InitBool("Sync", false);
  }

  BundleLog* log = nullptr;
  std::unique_ptr<RecordingBasePlug> plug;
};

TEST_F(PlugWithServer, ConnectsInitialisesAndFocusesOnce) {
  EXPECT_EQ(log->creates, 1);
  EXPECT_EQ(log->lastClient, static_cast<Linkweave::Client*>(plug.get()));
  EXPECT_EQ(log->initializes, 1);
  EXPECT_EQ(log->autoFocus, 1);
  EXPECT_NE(plug->GetConnection(), nullptr);
  EXPECT_NE(plug->GetConnection(), Linkweave::GetDummyConnection());
}

TEST_F(PlugWithServer, EveryParameterChangeIsAnEventAndEveryBlockAnUpdate) {
  plug->SetBlockSize(16);
  plug->OnParamChange(2);
  plug->SetParameterFromGUI(0, 0.25, WDL_String("x"));
  plug->SetParamValue(1, 1.0f);
  plug->SetParamValue(7, 1.0f);  // outside the list: nothing
  EXPECT_EQ(log->events, (std::vector<int>{2, 0, 1}));
  EXPECT_EQ(log->touchedEvents, 0);

  float out0[40] = {}, out1[40] = {};
  float* outs[2] = {out0, out1};
  plug->AttachOutputBuffers(0, 2, outs);
  // With a block size of 16, the 40 frames split into 16 + 16 + 8. The double-precision call below
  // adds the second update.
  plug->ProcessBuffers(0.0f, 40);  // one host block, three sub-blocks: one update
  double d0[4], d1[4];
  double* douts[2] = {d0, d1};
  plug->AttachOutputBuffers(0, 2, douts);
  plug->ProcessBuffers(0.0, 4);
  EXPECT_EQ(log->updates, 2);

  plug->OnParamReset();
  EXPECT_EQ(log->events, (std::vector<int>{2, 0, 1, 0, 1, 2}));
}

TEST_F(PlugWithServer, DestructionDisconnects) {
  Linkweave::Connection* conn = plug->GetConnection();
  // `conn` is taken beforehand because the plug-in is gone after this. The bundle deletes the
  // connection, so the pointer may only be compared, not used.
  plug.reset();
  EXPECT_EQ(log->destroys, 1);
  EXPECT_EQ(log->lastDestroyed, conn);
}

TEST_F(PlugWithServer, ServerQueries) {
  char text[Linkweave::kTextBufferSize];
  plug->GetName(text);
  EXPECT_STREQ(text, "ThrummelStereo");
  plug->GetInstanceName(text);
  EXPECT_STREQ(text, "ThrummelStereo");
  plug->GetMfr(text);
  EXPECT_STREQ(text, "Quillmar");
  plug->GetType(text);
  EXPECT_STREQ(text, "Inst");
  plug->GetSaveName(text);
  EXPECT_STREQ(text, "Quillmar - ThrummelStereo");
  EXPECT_EQ(plug->GetGUID(), Linkweave::GUID(0xf2aee70d, 0x00de4f4e, 0x514c4d52, 0x57717435));
  EXPECT_EQ(plug->GetNumParams(), 3);

  Linkweave::ParamInfo info;
  // The filler bytes make a field that GetParamInfo leaves unset show up as a wrong value.
  std::memset(&info, 0x55, sizeof(info));
  EXPECT_TRUE(plug->GetParamInfo(1, info));
  EXPECT_STREQ(info.name, "Octave");
  EXPECT_EQ(info.minimum, -2);
  EXPECT_EQ(info.maximum, 2);
  EXPECT_EQ(info.steps, 1);
  EXPECT_TRUE(plug->GetParamInfo(0, info));
  EXPECT_EQ(info.minimum, 0);
  EXPECT_EQ(info.maximum, 1);
  EXPECT_EQ(info.steps, 0);  // 0.01 truncated
  EXPECT_FALSE(plug->GetParamInfo(3, info));
  EXPECT_FALSE(plug->GetParamInfo(-1, info));

  plug->GetParam(1)->Set(1.0);
  // Values cross this interface normalised: +1 in the range -2 to 2 is (1 + 2) / 4 = 0.75.
  EXPECT_EQ(plug->GetParamValue(1, text), 0.75f);
  EXPECT_STREQ(text, "+1");
  plug->GetParam(2)->Set(1.0);
  EXPECT_EQ(plug->GetParamValue(2, text), 1.0f);
  EXPECT_STREQ(text, "On");
  std::strcpy(text, "keep");
  EXPECT_EQ(plug->GetParamValue(5, text), 0.0f);
  EXPECT_STREQ(text, "keep");

  plug->SetParamValue(0, 0.25f);
  EXPECT_EQ(plug->GetParam(0)->Value(), 0.25);
  // A single entry shows that the direct Set calls above bypass both automation and OnParamChange;
  // SetParamValue goes through both.
  ASSERT_EQ(plug->automation.size(), 1u);
  EXPECT_EQ(plug->automation[0].first, 0);
  EXPECT_EQ(plug->automation[0].second, 0.25);
  EXPECT_EQ(plug->paramChanges, std::vector<int>{0});
}

TEST(PlugWithoutServer, MappingDisabledHasNoConnection) {
  RecordingBasePlug plug;  // mapping off
  EXPECT_EQ(plug.GetConnection(), nullptr);
  plug.OnParamChange(0);  // nothing to send to
  plug.SetBlockSize(8);
  plug.ProcessBuffers(0.0, 0);
}

TEST(PlugWithoutServer, AbsentServerGivesTheDummy) {
  PlugArgs a;
  a.mapping = true;
  RecordingBasePlug plug(a);  // the fixed path has no bundle here
  // A failed load gives the shared dummy, not null, while disabled mapping gives null.
  EXPECT_EQ(plug.GetConnection(), Linkweave::GetDummyConnection());
  plug.OnParamChange(1);
}
}  // namespace

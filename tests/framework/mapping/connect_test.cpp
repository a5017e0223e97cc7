// Connect and Disconnect against real client bundles loaded with dlopen.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "tests/support/RecordingBasePlug.h"
#include "framework/mapping/bundle_log.h"
#include "wdl/IPlug/LinkweaveSDK/include/Linkweave/LinkweaveConnection.h"

namespace {
// The log of a bundle, reset; loading it here shares the handle Connect gets.
BundleLog* Log(const char* path) {
  // The handle is never closed, so the bundle stays loaded and the returned log can still be read
  // after Disconnect.
  void* h = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!h) return nullptr;
  auto fn = reinterpret_cast<BundleLogFn>(dlsym(h, "TestBundleLog"));
  BundleLog* log = fn ? fn() : nullptr;
  // The counters outlast a single test, so they are zeroed here and each caller counts from its
  // own start.
  if (log) *log = BundleLog();
  return log;
}

// One failing connection attempt and what it must report; creates is compared only when the bundle
// hands out a log.
struct StatusCase {
  const char* what;
  const char* path;
  LinkweaveConnectionStatus status;
  int creates;  // calls of "DLLCreate"
};

// Each row must end in the dummy connection, whatever the reason for failing. The successful
// status has its own test below.
TEST(LinkweaveConnect, EveryStatusIsReachable) {
  RecordingBasePlug client;
  const StatusCase cases[] = {
      {"no bundle", "/nonexistent/LinkweaveClient.bundle", kLinkweaveNotFound, 0},
      {"empty path", "", kLinkweaveNotFound, 0},
      {"version 9", LW_BUNDLE_V9, kLinkweaveVersionTooOld, 0},
      {"version 11", LW_BUNDLE_V11, kLinkweaveVersionTooNew, 0},
      {"no version entry", LW_BUNDLE_NOVERSION, kLinkweaveVersionTooOld, 0},
      {"creator answers null", LW_BUNDLE_V10_NULL, kLinkweaveCreateFailed, 1},
      {"no creator", LW_BUNDLE_V10_NOCREATE, kLinkweaveCreateFailed, 0},
  };
  for (const StatusCase& c : cases) {
    // The empty path never reaches dlopen here. With no log, as for the nonexistent bundle, the
    // creator count goes unchecked.
    BundleLog* log = c.path[0] ? Log(c.path) : nullptr;
    // Set anew for each row, so a status left from the row before can't satisfy the check.
    auto status = static_cast<LinkweaveConnectionStatus>(-1);
    Linkweave::Connection* conn = Linkweave::ConnectFrom(c.path, &client, &status);
    EXPECT_EQ(status, c.status) << c.what;
    EXPECT_EQ(conn, Linkweave::GetDummyConnection()) << c.what;
    if (log) {
      // Two rows share kLinkweaveCreateFailed and differ only here: a creator that answers null
      // was called once, a missing one never. The count is read before the second ConnectFrom,
      // which may call the creator again.
      EXPECT_EQ(log->creates, c.creates) << c.what;
    }
    // A null status pointer is allowed.
    EXPECT_EQ(Linkweave::ConnectFrom(c.path, &client, nullptr), Linkweave::GetDummyConnection()) << c.what;
  }
}

TEST(LinkweaveConnect, Version10MakesARealConnectionAndDisconnectDestroysIt) {
  RecordingBasePlug client;
  BundleLog* log = Log(LW_BUNDLE_V10_REC);
  ASSERT_NE(log, nullptr);
  LinkweaveConnectionStatus status = kLinkweaveNotFound;
  Linkweave::Connection* conn = Linkweave::ConnectFrom(LW_BUNDLE_V10_REC, &client, &status);
  EXPECT_EQ(status, kLinkweaveConnected);
  ASSERT_NE(conn, Linkweave::GetDummyConnection());
  EXPECT_EQ(log->creates, 1);
  EXPECT_EQ(log->lastClient, &client);
  conn->SendEvent(4, false);
  EXPECT_EQ(log->events, std::vector<int>{4});

  Linkweave::Disconnect(Linkweave::GetDummyConnection());  // after a load, still nothing
  Linkweave::Disconnect(nullptr);
  EXPECT_EQ(log->destroys, 0);
  Linkweave::Disconnect(conn);
  EXPECT_EQ(log->destroys, 1);
  // Only the address is compared; conn must not be dereferenced after Disconnect.
  EXPECT_EQ(log->lastDestroyed, conn);
}

// The override outlives the call that sets it, so the order matters: fixed path, override, then
// null to bring the fixed path back for whatever runs later.
TEST(LinkweaveConnect, FixedPathAndOverride) {
  char path[Linkweave::kClientPathSize];
  EXPECT_STREQ(Linkweave::GetClientDLL(path),
               "/Applications/LinkweaveServer.app/Contents/Resources/LinkweaveClient.bundle");
  RecordingBasePlug client;
  LinkweaveConnectionStatus status = kLinkweaveConnected;
  EXPECT_EQ(Linkweave::Connect(&client, &status), Linkweave::GetDummyConnection());
  EXPECT_EQ(status, kLinkweaveNotFound);  // nothing installed at the fixed path here

  Linkweave::SetClientDLLPath(LW_BUNDLE_V11);
  Linkweave::Connect(&client, &status);
  // The fixed path just gave kLinkweaveNotFound, so this status shows that the override was used.
  EXPECT_EQ(status, kLinkweaveVersionTooNew);
  Linkweave::SetClientDLLPath(nullptr);
  Linkweave::Connect(&client, &status);
  EXPECT_EQ(status, kLinkweaveNotFound);
}

// Initialize succeeds while the mapping and learning calls answer false, so code holding the dummy
// can run without a null check.
TEST(LinkweaveDummy, EveryCallIsHarmless) {
  Linkweave::Connection* d = Linkweave::GetDummyConnection();
  EXPECT_TRUE(d->Initialize());
  d->Update();
  d->SendEvent(3, true);
  d->SetAutoFocus();
  EXPECT_FALSE(d->SaveMappingAs("x"));
  EXPECT_FALSE(d->LoadMapping("x"));
  EXPECT_FALSE(d->Learn());
  EXPECT_FALSE(d->Clear());
  EXPECT_FALSE(d->Linkweave());
  EXPECT_FALSE(d->LearnOnce());
  EXPECT_FALSE(d->ClearOnce());
  EXPECT_EQ(d->GetLastEventTime(), 0);
}

TEST(LinkweaveGUID, FromText) {
  EXPECT_TRUE(Linkweave::GUID(nullptr).IsNull());
  const Linkweave::GUID g("F2AEE70D-00DE-4f4e-514C-4D5257717435");
  // The digits fill four 32-bit words in reading order, across the dashes: 00DE-4f4e becomes
  // 0x00de4f4e, and 514C-4D52 becomes 0x514c4d52. Letter case doesn't matter.
  EXPECT_EQ(g, Linkweave::GUID(0xf2aee70d, 0x00de4f4e, 0x514c4d52, 0x57717435));
  // Empty, without dashes, one digit short, one character too long, and a non-hexadecimal G: each
  // gives the null GUID, not a partly filled one.
  for (const char* bad : {"", "F2AEE70D00DE4F4E514C4D5257717435", "F2AEE70D-00DE-4F4E-514C-4D525771743",
                          "F2AEE70D-00DE-4F4E-514C-4D5257717435x", "G2AEE70D-00DE-4F4E-514C-4D5257717435"})
    EXPECT_TRUE(Linkweave::GUID(bad).IsNull()) << bad;
}

TEST(LinkweaveClientDefaults, AnswersOfAClientThatOverridesNothing) {
  RecordingBasePlug plug;
  Linkweave::Client& c = plug;
  char text[8] = "keep";
  EXPECT_EQ(c.GetNumPresets(), 0);
  // With no preset the answer is -1 and the caller's buffer stays as it was.
  EXPECT_EQ(c.GetCurrentPreset(text), -1);
  EXPECT_STREQ(text, "keep");
  EXPECT_FALSE(c.SupportsTransport(Linkweave::_Transport{}));
  EXPECT_EQ(c.GetEditor(), nullptr);
  EXPECT_EQ(c.GetVersion(), 5);
}
}  // namespace

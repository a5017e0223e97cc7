// The instrument's preferences: defaults on first start, stored values, the decimal texts, the
// broadcast to every instance (own preference objects included), and store failures. Plug-in
// instances are stood in for by recording receivers.

#include "instrument/Preferences.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

namespace {

// Equality is memberwise, with the receiver compared by address, so comparing two vectors of these
// checks who was called, in what order, with what value and under what lock state in one step.
struct Call {
  const void* receiver;
  int id;
  float value;
  bool listLocked;
  bool operator==(const Call&) const = default;
};

// It is shared by all receivers because the order across instances matters, which separate lists
// could not show. The fixture empties it before a test, and tests clear it again after start-up so
// that start-up calls don't count.
std::vector<Call> gCalls;  // every receiver's calls, in the order they happened

class RecordingReceiver : public PreferenceReceiver {
 public:
  void OnParamChange(int id, float value) override {
    // The lock state is sampled inside the call because it tells a broadcast (true) from a default
    // applied directly to the starting instance (false).
    gCalls.push_back({this, id, value, CCPreferenceManager::GlobalListLockedByThisThread()});
    // The hook runs after the record is added, so it can look at gCalls.back() for the call that
    // triggered it, and calls it causes are listed after that one.
    if (onCall) onCall();
  }
  std::function<void()> onCall;
};

// One plug-in instance as its preferences see it.
struct Instance {
  explicit Instance(std::shared_ptr<PreferenceStore> store)
      : prefs(PreferenceLocation, engine, std::move(store)) {}
  // Must stay above prefs: members are built in declaration order and destroyed in reverse, so the
  // receiver exists for the whole life of the preferences that refer to it.
  RecordingReceiver engine;
  Preferences prefs;
};

// In creation order, so index i here matches index i in a list of the setting names.
const unsigned short kIds[] = {55, 56, 57, 67};

class PreferencesTest : public ::testing::Test {
 protected:
  void SetUp() override { gCalls.clear(); }
  std::shared_ptr<PreferenceStore> NewStore() {
    return std::make_shared<PreferenceStore>(folder.Path(), PreferenceLocation);
  }
  // What another process (or the disk) holds, read by a store of its own.
  std::optional<std::string> OnDisk(const std::string& key) {
    // A fresh store has to get its answer from the folder, so a value held in memory by the
    // fixture's store but not yet written is not mistaken for a stored one. An absent key gives
    // nullopt.
    return PreferenceStore(folder.Path(), PreferenceLocation).CopyData(key);
  }
  void PutOnDisk(const std::string& key, const std::string& value) {
    PreferenceStore other(folder.Path(), PreferenceLocation);
    other.SetData(key, value);
    // A fatal assertion in a helper leaves just the helper; the calling test records the failure
    // and carries on.
    ASSERT_TRUE(other.Synchronize());
  }
  TempFolder folder;
  // Initialised through NewStore(), which reads folder, so it has to be declared after folder.
  std::shared_ptr<PreferenceStore> store = NewStore();
};

TEST_F(PreferencesTest, FirstStartWritesTheFourDefaultsAndAppliesThemToItsOwnInstanceOnly) {
  Instance a(store), b(store);
  // b is constructed and therefore already in the list of managers, but it is not started, so a
  // call to it could come from nothing but a broadcast by a.
  a.prefs.CreatePrefs();

  EXPECT_EQ(OnDisk("Pot Control"), "0");
  EXPECT_EQ(OnDisk("Always write to Memeory"), "0");
  EXPECT_EQ(OnDisk("Always keypad entry"), "1");
  EXPECT_EQ(OnDisk("Mapping select"), "0");
  EXPECT_EQ(a.prefs.GetIntValue(Preferences::kAlwaysKeypadEntry), 1);  // keypad entry is on

  const std::vector<Call> expected = {
      {&a.engine, 55, 0.0f, false},
      {&a.engine, 56, 0.0f, false},
      {&a.engine, 57, 1.0f, false},
      {&a.engine, 67, 0.0f, false},
  };
  EXPECT_EQ(gCalls, expected);  // b heard nothing: no broadcast for a missing value
}

TEST_F(PreferencesTest, TheSettingsAreCreatedInTableOrderWithTheirNamesAndKind) {
  Instance a(store);
  a.prefs.CreatePrefs();
  ASSERT_EQ(a.prefs.PreferenceCount(), 4);
  const char* names[] = {"Pot Control", "Always write to Memeory", "Always keypad entry", "Mapping select"};
  for (int i = 0; i < 4; ++i) {
    CCPreference* pref = a.prefs.GetPrefByID(kIds[i]);
    ASSERT_NE(pref, nullptr);
    EXPECT_STREQ(pref->Name(), names[i]);
    EXPECT_EQ(pref->Kind(), 0);
    EXPECT_EQ(pref->Manager(), &a.prefs);
  }
  EXPECT_EQ(a.prefs.Domain(), "com.orvex.quillmar.thrummelV1");
}

TEST_F(PreferencesTest, BeforeCreatePrefsEverythingReadsZeroAndNothingIsWritten) {
  Instance a(store);
  for (unsigned short id : kIds) {
    EXPECT_EQ(a.prefs.GetIntValue(id), 0) << id;  // so keypad entry is off and no auto-write
    EXPECT_EQ(a.prefs.GetPrefByID(id), nullptr);
  }
  // Asking for the value to be stored makes no difference while the preference object does not
  // exist: the call is refused before anything is sent or written.
  EXPECT_FALSE(a.prefs.SetValue(57, 1, true));
  EXPECT_TRUE(gCalls.empty());
  EXPECT_EQ(OnDisk("Always keypad entry"), std::nullopt);
}

TEST_F(PreferencesTest, StoredValuesReachEveryInstanceAndItsOwnPreferenceObjects) {
  Instance b(store);
  b.prefs.CreatePrefs();  // defaults written
  // The fixture's store already holds "0" for these two keys from b's start-up. That a, using the
  // same store object, reads 1 below shows that start-up picks up what another store has written
  // meanwhile.
  PutOnDisk("Pot Control", "1");
  PutOnDisk("Mapping select", "1");
  gCalls.clear();

  Instance a(store);
  a.prefs.CreatePrefs();
  EXPECT_EQ(a.prefs.GetIntValue(55), 1);
  EXPECT_EQ(a.prefs.GetIntValue(56), 0);
  EXPECT_EQ(a.prefs.GetIntValue(57), 1);
  EXPECT_EQ(a.prefs.GetIntValue(67), 1);
  // Found values are broadcast, in list order (b entered the list first), with the list locked.
  const std::vector<Call> expected = {
      {&b.engine, 55, 1.0f, true}, {&a.engine, 55, 1.0f, true}, {&b.engine, 56, 0.0f, true},
      {&a.engine, 56, 0.0f, true}, {&b.engine, 57, 1.0f, true}, {&a.engine, 57, 1.0f, true},
      {&b.engine, 67, 1.0f, true}, {&a.engine, 67, 1.0f, true},
  };
  EXPECT_EQ(gCalls, expected);
  // b shows what it now acts on.
  EXPECT_EQ(b.prefs.GetIntValue(55), 1);
  // b set this to 0 in its own start-up and has not read the store since; the 1 came with a's
  // broadcast.
  EXPECT_EQ(b.prefs.GetIntValue(67), 1);
}

TEST_F(PreferencesTest, AChangeInOneInstanceIsStoredAndBroadcastToAll) {
  Instance a(store), b(store), c(store);
  for (Instance* i : {&a, &b, &c}) i->prefs.CreatePrefs();
  gCalls.clear();

  // The change starts at b, yet b is called second: the sender gets no special turn and is served
  // at its place in the list, a, b, c.
  EXPECT_TRUE(b.prefs.SetValue(Preferences::kMappingSelect, 1, true));
  const std::vector<Call> expected = {
      {&a.engine, 67, 1.0f, true},
      {&b.engine, 67, 1.0f, true},
      {&c.engine, 67, 1.0f, true},
  };
  EXPECT_EQ(gCalls, expected);
  for (Instance* i : {&a, &b, &c}) EXPECT_EQ(i->prefs.GetIntValue(67), 1);
  EXPECT_EQ(OnDisk("Mapping select"), "1");

  // The text form goes the same way; store = false writes nothing.
  gCalls.clear();
  // Going through the preference object instead of the manager still reaches all three instances.
  // The disk keeps the "0" written at start-up.
  EXPECT_TRUE(a.prefs.GetPrefByID(55)->SetValue("1", false));
  EXPECT_EQ(gCalls.size(), 3u);
  for (Instance* i : {&a, &b, &c}) EXPECT_EQ(i->prefs.GetIntValue(55), 1);
  EXPECT_EQ(OnDisk("Pot Control"), "0");
}

TEST_F(PreferencesTest, UnknownIdentifiersAreRefusedQuietly) {
  Instance a(store);
  a.prefs.CreatePrefs();
  gCalls.clear();
  EXPECT_FALSE(a.prefs.SetValue(99, 1, true));
  EXPECT_EQ(a.prefs.GetIntValue(99), 0);
  EXPECT_EQ(a.prefs.GetPrefByID(99), nullptr);
  a.prefs.SendPrefChanged(nullptr);
  EXPECT_TRUE(gCalls.empty());
}

TEST_F(PreferencesTest, ValuesAreStoredAsTheBytesOfTheirDecimalText) {
  Instance a(store);
  a.prefs.CreatePrefs();
  const std::pair<int, const char*> cases[] = {
      {0, "0"}, {1, "1"}, {-1, "-1"}, {42, "42"}, {INT_MAX, "2147483647"}, {INT_MIN, "-2147483648"},
  };
  // The extremes check that the text is made from the int: a float has 24 significant bits, so
  // INT_MAX sent to receivers becomes 2147483648 and could not give back "2147483647".
  for (const auto& [value, text] : cases) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(a.prefs.SetValue(57, value, true));
    EXPECT_EQ(OnDisk("Always keypad entry"), text);
    EXPECT_EQ(a.prefs.GetPrefByID(57)->GetStringValue(), text);
  }
}

TEST_F(PreferencesTest, StoredTextsReadAsTheNumberTheyStartWith) {
  // Leading blanks and one sign are accepted, digits are read up to the first other byte, no
  // digits give 0, and values out of range stop at the int limits. With 254 blanks the 7 is byte
  // 255 and counts; with 255 it is byte 256 and is lost. The last text needs its explicit length
  // 3, since a plain literal would end at the zero byte.
  const std::pair<std::string, int> cases[] = {
      {"1", 1},
      {"0", 0},
      {"  7x", 7},
      {"-3", -3},
      {"+4", 4},
      {"abc", 0},
      {"", 0},
      {"99999999999", INT_MAX},
      {"-99999999999", INT_MIN},
      {std::string(254, ' ') + "7", 7},
      {std::string(255, ' ') + "7", 0},  // only the first 255 bytes are read
      {std::string("5\0"
                   "9",
                   3),
       5},
  };
  for (const auto& [text, value] : cases) {
    SCOPED_TRACE("\"" + text + "\"");
    // A folder per row keeps one row's stored text from being found by the next.
    TempFolder own;
    PreferenceStore other(own.Path(), PreferenceLocation);
    other.SetData("Pot Control", text);
    ASSERT_TRUE(other.Synchronize());
    Instance a(std::make_shared<PreferenceStore>(own.Path(), PreferenceLocation));
    a.prefs.CreatePrefs();
    EXPECT_EQ(a.prefs.GetIntValue(55), value);
  }
}

TEST_F(PreferencesTest, ANullTextLeavesTheValueAlone) {
  Instance a(store);
  a.prefs.CreatePrefs();
  // This setting suits the check because its default is 1: a null treated like an empty text would
  // turn it into 0.
  CCPreference* keypad = a.prefs.GetPrefByID(57);
  keypad->SetValueX(static_cast<const char*>(nullptr));
  EXPECT_EQ(keypad->GetIntValue(), 1);
}

TEST_F(PreferencesTest, AStoreFailureAnswersFalseButTheValueIsSetAndBroadcast) {
  auto broken = std::make_shared<PreferenceStore>("", PreferenceLocation);  // no folder at all
  Instance a(broken), b(broken);
  a.prefs.CreatePrefs();
  b.prefs.CreatePrefs();
  EXPECT_EQ(a.prefs.GetIntValue(57), 1);  // defaults all the same
  gCalls.clear();
  // False here means that storing failed, not that nothing changed: both instances already hold
  // the 1. For an unknown identifier the same answer comes with no change at all.
  EXPECT_FALSE(a.prefs.SetValue(55, 1, true));
  EXPECT_EQ(a.prefs.GetIntValue(55), 1);
  EXPECT_EQ(b.prefs.GetIntValue(55), 1);
  EXPECT_EQ(gCalls.size(), 2u);
  EXPECT_FALSE(a.prefs.GetPrefByID(55)->WriteToStore());
}

TEST_F(PreferencesTest, ManagersLeaveTheListWhenDestroyedEvenDuringABroadcast) {
  // The list belongs to the process, so the counts are taken relative to whatever is registered
  // already.
  const int before = CCPreferenceManager::GlobalManagerCount();
  Instance a(store);
  // Held by pointer so it can be destroyed early, and created between a and c so that it is next
  // in line when a's receiver removes it. The broadcast must then skip it and still reach c, and
  // b's removal must not wait for the lock this thread already holds.
  auto b = std::make_unique<Instance>(store);
  Instance c(store);
  EXPECT_EQ(CCPreferenceManager::GlobalManagerCount(), before + 3);
  for (Instance* i : {&a, b.get(), &c}) i->prefs.CreatePrefs();
  gCalls.clear();

  // a's receiver destroys b while the broadcast is under way on this thread.
  a.engine.onCall = [&] { b.reset(); };
  EXPECT_TRUE(c.prefs.SetValue(56, 1, false));
  a.engine.onCall = nullptr;
  EXPECT_EQ(CCPreferenceManager::GlobalManagerCount(), before + 2);
  const std::vector<Call> expected = {{&a.engine, 56, 1.0f, true}, {&c.engine, 56, 1.0f, true}};
  EXPECT_EQ(gCalls, expected);
  EXPECT_FALSE(CCPreferenceManager::GlobalListLockedByThisThread());
}

TEST_F(PreferencesTest, ABroadcastFromAReceiverNestsWithoutDeadlock) {
  Instance a(store), b(store);
  a.prefs.CreatePrefs();
  b.prefs.CreatePrefs();
  gCalls.clear();
  // b's plug-in answers a change of 67 by setting 55 (as a control bound to both might).
  b.engine.onCall = [&] {
    // The test on 67 ends the recursion: the nested broadcast calls this receiver again with 55,
    // which sets nothing. As b is last in the list, both calls for 67 come before those for 55.
    if (gCalls.back().id == 67) b.prefs.SetValue(55, 1, false);
  };
  a.prefs.SetValue(67, 1, false);
  b.engine.onCall = nullptr;
  const std::vector<Call> expected = {
      {&a.engine, 67, 1.0f, true},
      {&b.engine, 67, 1.0f, true},
      {&a.engine, 55, 1.0f, true},
      {&b.engine, 55, 1.0f, true},
  };
  EXPECT_EQ(gCalls, expected);
}

TEST_F(PreferencesTest, TheDefaultStoreIsTheSharedOneOfTheDomain) {
  PreferenceStore::SetFolderForTesting(folder.Path());
  {
    // A null store selects the domain's shared one. The inner block destroys both instances before
    // the testing folder is reset.
    Instance a(nullptr);
    a.prefs.CreatePrefs();
    EXPECT_EQ(a.prefs.Store().FilePath(), folder / "com.orvex.quillmar.thrummelV1.prefs");
    Instance b(nullptr);
    EXPECT_EQ(&a.prefs.Store(), &b.prefs.Store());
  }
  PreferenceStore::SetFolderForTesting("");
  EXPECT_EQ(OnDisk("Always keypad entry"), "1");
}

TEST(CCPreferenceNames, AreHeldInTheObjectAndCutAt33Characters) {
  // This test does not use the fixture, so it has to empty the shared record itself.
  gCalls.clear();
  TempFolder folder;
  RecordingReceiver engine;
  Preferences prefs(PreferenceLocation, engine,
                    std::make_shared<PreferenceStore>(folder.Path(), PreferenceLocation));
  std::string name = "a-name-that-is-longer-than-thirty-three-characters";
  // Built directly rather than by CreatePrefs, and declared after prefs so that it is destroyed
  // before the manager it points to.
  CCIntPreference pref(1, name.c_str(), &prefs, 5);
  name.assign(name.size(), 'x');  // the preference keeps its own copy
  EXPECT_STREQ(pref.Name(), "a-name-that-is-longer-than-thirty");
  EXPECT_EQ(std::string(pref.Name()).size(), 33u);
  EXPECT_EQ(pref.ID(), 1);
  EXPECT_EQ(pref.GetIntValue(), 5);
  CCIntPreference unnamed(2, nullptr, &prefs, 0);
  EXPECT_STREQ(unnamed.Name(), "");
}

}  // namespace

namespace {

// A manager of another domain with the base behaviour: it only takes values into its own
// preference of the same identifier, and hears nothing before it starts listening.
class PlainManager : public CCPreferenceManager {
 public:
  PlainManager(std::shared_ptr<PreferenceStore> store, bool listen)
      : CCPreferenceManager("com.example.other", std::move(store)) {
    AddPreference(new CCIntPreference(55, "Pot Control", this, 0));
    // Listening starts after the preference is added, so a broadcast from then on finds somewhere
    // to put its value.
    if (listen) StartListening();
  }
  // Leaves the list while this class is still whole, before the base destructor runs. It also runs
  // for a manager that never started listening.
  ~PlainManager() override { StopListening(); }
  void CreatePrefs() override {}
};

TEST_F(PreferencesTest, TheBaseManagerCopiesBroadcastValuesIntoItsOwnPreferenceOnly) {
  Instance a(store);
  a.prefs.CreatePrefs();
  auto otherStore = std::make_shared<PreferenceStore>(folder.Path(), "com.example.other");
  PlainManager listening(otherStore, true), deaf(otherStore, false);
  gCalls.clear();
  // Identifier 55 exists in both domains, and the broadcast is matched by identifier, so a manager
  // of the other domain takes the value too.
  EXPECT_TRUE(a.prefs.SetValue(55, 1, true));
  EXPECT_EQ(listening.GetIntValue(55), 1);
  EXPECT_EQ(deaf.GetIntValue(55), 0);
  EXPECT_EQ(gCalls.size(), 1u);                                  // only a's receiver
  EXPECT_EQ(otherStore->CopyData("Pot Control"), std::nullopt);  // copied, not written
  EXPECT_EQ(listening.PreferenceCount(), 1);
}

}  // namespace

// A manager that defers its writes: values and broadcasts take effect at once, the store is
// written only by WritePending (once per pending preference, with its latest value), and what is
// still pending when the manager goes is written then.
TEST_F(PreferencesTest, DeferredWritesTakeEffectAtOnceAndReachTheStoreLater) {
  int scheduled = 0;
  auto a = std::make_unique<Instance>(store);
  Instance b(store);
  a->prefs.DeferWrites([](void* n) { ++*static_cast<int*>(n); }, &scheduled);
  PutOnDisk("Pot Control", "0");
  a->prefs.CreatePrefs();  // three defaults missing from the store: their writes are deferred
  EXPECT_EQ(scheduled, 3);
  EXPECT_EQ(OnDisk("Always keypad entry"), std::nullopt);
  EXPECT_EQ(a->prefs.GetIntValue(Preferences::kAlwaysKeypadEntry), 1);
  EXPECT_TRUE(a->prefs.WritePending());
  EXPECT_EQ(OnDisk("Always keypad entry"), "1");
  EXPECT_EQ(OnDisk("Mapping select"), "0");

  b.prefs.CreatePrefs();
  gCalls.clear();
  EXPECT_TRUE(a->prefs.SetValue(Preferences::kAlwaysWriteToMemory, 1, true));
  EXPECT_TRUE(a->prefs.SetValue(Preferences::kAlwaysWriteToMemory, 5, true));
  EXPECT_EQ(scheduled, 5);
  EXPECT_EQ(a->prefs.GetIntValue(Preferences::kAlwaysWriteToMemory), 5);
  EXPECT_EQ(b.prefs.GetIntValue(Preferences::kAlwaysWriteToMemory), 5);  // the broadcast went out
  ASSERT_EQ(gCalls.size(), 4u);
  EXPECT_EQ(OnDisk("Always write to Memeory"), "0");
  EXPECT_TRUE(a->prefs.GetPrefByID(Preferences::kAlwaysWriteToMemory)->WritePending());
  EXPECT_TRUE(a->prefs.WritePending());
  EXPECT_EQ(OnDisk("Always write to Memeory"), "5");
  EXPECT_FALSE(a->prefs.GetPrefByID(Preferences::kAlwaysWriteToMemory)->WritePending());

  EXPECT_TRUE(a->prefs.SetValue(Preferences::kMappingSelect, 1, true));
  EXPECT_EQ(OnDisk("Mapping select"), "0");
  a.reset();
  EXPECT_EQ(OnDisk("Mapping select"), "1");
}

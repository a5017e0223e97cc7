// The preference store: file format, round trips, missing and corrupt files, merging of several
// writers (also across processes), I/O errors, and where the files go.

#include "platform/PreferenceStore.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"

namespace {

// Also the stem of the file name: the fixture joins it with ".prefs" to find the file a store
// should use.
const std::string kDomain = "com.orvex.quillmar.thrummelV1";

// A file that cannot be opened yields an empty string, the same as an empty file, so tests about
// existence call access() instead.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

class Store : public ::testing::Test {
 protected:
  // Built here from folder and domain rather than asked of the store, so comparing it with
  // PreferenceStore::FilePath() checks two separate derivations.
  std::string FilePath() const { return folder / (kDomain + ".prefs"); }
  // GoogleTest constructs a new fixture for each test, so no two tests share this object.
  TempFolder folder;
};

TEST_F(Store, WritesTheDocumentedFormatExactly) {
  PreferenceStore store(folder.Path(), kDomain);
  EXPECT_EQ(store.FilePath(), FilePath());
  // Keys go in as Pot, First, Always but are expected in the file in sorted order, so the output
  // does not depend on the order of the calls.
  store.SetData("Pot Control", "1");
  store.SetBool("FirstUseDialogShow", true);
  store.SetData("Always keypad entry", "0");
  ASSERT_TRUE(store.Synchronize());
  // Each record is a type letter, key length and value length, a newline, then key and value with
  // nothing between them, and a closing newline. "d 11 1" therefore means that the first 11 bytes,
  // "Pot Control", are the key and the next one, "1", is the value.
  EXPECT_EQ(ReadWholeFile(FilePath()),
            "THRUMMEL-PREFS 1\n"
            "d 19 1\nAlways keypad entry0\n"
            "b 18 1\nFirstUseDialogShow1\n"
            "d 11 1\nPot Control1\n");
  struct stat st;
  ASSERT_EQ(stat(FilePath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_NE(access((FilePath() + ".tmp").c_str(), F_OK), 0);  // renamed, not left behind
}

TEST_F(Store, ValuesOfAnyBytesSurviveARoundTrip) {
  // The strings with a NUL carry an explicit length of 7, since construction from a plain literal
  // would stop at the NUL and leave just "nul" and "a". The fake record header works as a key
  // because lengths, not newlines, mark where the data ends.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Pot Control", "0"},
      {"empty value", ""},
      {"", "empty key"},
      {std::string("nul\0key", 7), std::string("a\0b\nc\n\xff", 7)},
      {"d 3 4\nfake", "d 1 1\nxy\n"},  // looks like a record header
      {"long", std::string(70000, 'z')},
  };
  {
    PreferenceStore writer(folder.Path(), kDomain);
    for (const auto& [key, value] : cases) writer.SetData(key, value);
    writer.SetBool("on", true);
    writer.SetBool("off", false);
    ASSERT_TRUE(writer.Synchronize());
  }
  // A second object has none of the writer's memory, so what it returns must have come from the
  // file.
  PreferenceStore reader(folder.Path(), kDomain);
  for (const auto& [key, value] : cases) {
    SCOPED_TRACE(key);
    EXPECT_EQ(reader.CopyData(key), value);
  }
  EXPECT_EQ(reader.CopyBool("on"), true);
  // An absent key gives nullopt, which does not equal false, so this tells a stored false from a
  // lost one.
  EXPECT_EQ(reader.CopyBool("off"), false);
}

TEST_F(Store, TypesAreKeptApartAndPendingChangesReadBack) {
  PreferenceStore store(folder.Path(), kDomain);
  store.SetBool("flag", true);
  store.SetData("bytes", "1");
  EXPECT_EQ(store.CopyBool("flag"), true);  // before any synchronisation
  // Asking for the wrong type answers as if the key were absent; nothing is converted, although
  // both entries stand for a 1.
  EXPECT_EQ(store.CopyData("flag"), std::nullopt);
  EXPECT_EQ(store.CopyBool("bytes"), std::nullopt);
  EXPECT_EQ(store.CopyData("bytes"), "1");
  ASSERT_TRUE(store.Synchronize());
  // The value is already in the file here, so the pending removal has to hide it from reads until
  // the next Synchronize() takes it out of the file.
  store.Remove("bytes");
  EXPECT_EQ(store.CopyData("bytes"), std::nullopt);
  ASSERT_TRUE(store.Synchronize());
  EXPECT_EQ(PreferenceStore(folder.Path(), kDomain).CopyData("bytes"), std::nullopt);
  EXPECT_EQ(PreferenceStore(folder.Path(), kDomain).CopyBool("flag"), true);
}

TEST_F(Store, AMissingFileHoldsNothingAndReadingCreatesNoFile) {
  PreferenceStore store(folder.Path(), kDomain);
  EXPECT_EQ(store.CopyData("Pot Control"), std::nullopt);
  EXPECT_EQ(store.CopyBool("FirstUseDialogShow"), std::nullopt);
  EXPECT_TRUE(store.Synchronize());  // nothing to write
  EXPECT_NE(access(FilePath().c_str(), F_OK), 0);
}

TEST(StoreFormat, AnythingButACompleteWellFormedFileReadsAsEmpty) {
  // One record with key "k" and value "1". Most cases below alter a single part of this text, so
  // each has one reason to be refused.
  const std::string good = "THRUMMEL-PREFS 1\nd 1 1\nk1\n";
  // The huge length, 20 nines, exceeds the largest 64-bit number and must be refused rather than
  // wrapped, while 99999999 fits an integer but runs past the end of the text. The last two uses
  // of a valid first record show that one bad part voids the whole file instead of keeping what
  // came before it.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty file", ""},
      {"other header", "THRUMMEL-PREFS 2\nd 1 1\nk1\n"},
      {"header only, cut", "THRUMMEL-PREFS"},
      {"unknown type", "THRUMMEL-PREFS 1\nx 1 1\nk1\n"},
      {"missing final newline", "THRUMMEL-PREFS 1\nd 1 1\nk1"},
      {"value longer than the file", "THRUMMEL-PREFS 1\nd 1 9\nk1\n"},
      {"key longer than the file", "THRUMMEL-PREFS 1\nd 99999999 1\nk1\n"},
      {"leading zero", "THRUMMEL-PREFS 1\nd 01 1\nk1\n"},
      {"signed length", "THRUMMEL-PREFS 1\nd -1 1\nk1\n"},
      {"no length", "THRUMMEL-PREFS 1\nd  1\nk1\n"},
      {"huge length", "THRUMMEL-PREFS 1\nd 99999999999999999999 1\nk1\n"},
      {"Boolean that is not 0 or 1", "THRUMMEL-PREFS 1\nb 1 1\nk2\n"},
      {"duplicate key", good + "d 1 1\nk2\n"},
      {"good record then garbage", good + "garbage"},
      {"binary noise", std::string("\x00\xff\x10\n\n\n", 6)},
  };
  for (const auto& [what, text] : cases) {
    SCOPED_TRACE(what);
    // Starting with a stale entry makes the emptiness check meaningful: Parse has to clear the map
    // on failure, not just leave it alone.
    PreferenceStore::Values values{{"stale", {'d', "x"}}};
    EXPECT_FALSE(PreferenceStore::Parse(text, values));
    EXPECT_TRUE(values.empty());
  }
  PreferenceStore::Values values;
  EXPECT_TRUE(PreferenceStore::Parse(good, values));
  EXPECT_EQ(values, (PreferenceStore::Values{{"k", {'d', "1"}}}));
  // The map still holds "k" from the previous call, so this also shows that a successful Parse
  // replaces the contents. A header without records is a valid, empty file.
  EXPECT_TRUE(PreferenceStore::Parse("THRUMMEL-PREFS 1\n", values));
  EXPECT_TRUE(values.empty());
}

TEST_F(Store, ACorruptFileReadsAsMissingAndIsReplacedOnTheNextWrite) {
  WriteWholeFile(FilePath(), "THRUMMEL-PREFS 1\nd 11 1\nPot Control1\nd 3");  // cut short
  PreferenceStore store(folder.Path(), kDomain);
  // The first record is complete, yet it is not salvaged from the damaged file.
  EXPECT_EQ(store.CopyData("Pot Control"), std::nullopt);
  EXPECT_TRUE(store.Synchronize());
  store.SetData("Mapping select", "1");
  ASSERT_TRUE(store.Synchronize());
  EXPECT_EQ(ReadWholeFile(FilePath()), "THRUMMEL-PREFS 1\nd 14 1\nMapping select1\n");
}

TEST_F(Store, WritersOfOneDomainMergeInsteadOfOverwriting) {
  PreferenceStore a(folder.Path(), kDomain);
  PreferenceStore b(folder.Path(), kDomain);
  a.SetData("Pot Control", "0");
  a.SetData("Mapping select", "0");
  ASSERT_TRUE(a.Synchronize());
  EXPECT_EQ(b.CopyData("Pot Control"), "0");  // b has read the file

  // b has by now seen both keys as "0". If its later write put back everything it had seen, Pot
  // Control would return to "0".
  a.SetData("Pot Control", "1");
  ASSERT_TRUE(a.Synchronize());
  b.SetData("Mapping select", "1");  // b changes only its own key
  ASSERT_TRUE(b.Synchronize());

  PreferenceStore fresh(folder.Path(), kDomain);
  EXPECT_EQ(fresh.CopyData("Pot Control"), "1");  // a's change survived b's write
  EXPECT_EQ(fresh.CopyData("Mapping select"), "1");
  EXPECT_EQ(a.CopyData("Mapping select"), "1");  // and a sees b's change at once
}

// Two processes write different keys as fast as they can, each synchronising after every key,
// while this process keeps reading a large value that both rewrite: no key is lost and no value
// is ever seen half written.
TEST_F(Store, TwoProcessesWritingConcurrentlyLoseAndTearNothing) {
  constexpr int kKeys = 40;
  constexpr size_t kBig = 32768;
  std::vector<pid_t> children;
  for (char who : {'a', 'b'}) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      PreferenceStore store(folder.Path(), kDomain);
      bool ok = true;
      for (int i = 0; i < kKeys; ++i) {
        store.SetData(std::string(1, who) + std::to_string(i), std::to_string(i * 7));
        // The value is one letter repeated, 'a' to 't' from one child and 'b' to 'u' from the
        // other, so two different letters in one read betray a mixed write.
        store.SetData("big", std::string(kBig, static_cast<char>(who + (i % 20))));
        // Synchronize() stands first so that it still runs after an earlier failure; with ok in
        // front, && would skip it.
        ok = store.Synchronize() && ok;
      }
      // The child reports through its exit status because a GoogleTest failure recorded here would
      // stay in its own copy of memory. _exit also skips the destructors of the copied fixture and
      // keeps the child from going on to run the remaining tests.
      _exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  int torn = 0, seen = 0;
  for (int i = 0; i < 400; ++i) {
    PreferenceStore reader(folder.Path(), kDomain);
    // Reads made before either child's first write find no value and are not counted in seen.
    if (auto big = reader.CopyData("big")) {
      ++seen;
      // The size is compared first, so an empty value counts as torn without its first character
      // being looked at.
      if (big->size() != kBig || big->find_first_not_of((*big)[0]) != std::string::npos) ++torn;
    }
  }
  // Both children must have ended before the final contents are checked, and WEXITSTATUS means
  // something only after a normal exit.
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  EXPECT_EQ(torn, 0) << "of " << seen << " reads";
  PreferenceStore result(folder.Path(), kDomain);
  for (char who : {'a', 'b'})
    for (int i = 0; i < kKeys; ++i)
      EXPECT_EQ(result.CopyData(std::string(1, who) + std::to_string(i)), std::to_string(i * 7)) << who << i;
  ASSERT_TRUE(result.CopyData("big").has_value());
  // Either child may have written last, so only the size is predictable, not the letter.
  EXPECT_EQ(result.CopyData("big")->size(), kBig);
}

TEST_F(Store, AnIOErrorAnswersFalseAndKeepsTheChangeForLater) {
  struct Case {
    const char* what;
    std::string folder;
    std::string domain;
  };
  // Gives the first two cases a path component that exists but is not a directory, so no folder
  // can be created there.
  WriteWholeFile(folder / "plain-file", "x");
  const Case cases[] = {
      {"folder below a plain file", folder / "plain-file/prefs", kDomain},
      {"folder is a plain file", folder / "plain-file", kDomain},
      {"no folder at all", "", kDomain},
      {"domain that is no file name", folder.Path(), "../escape"},
      {"domain that is a dot", folder.Path(), "."},
      {"empty domain", folder.Path(), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PreferenceStore store(c.folder, c.domain);
    store.SetData("Pot Control", "1");
    EXPECT_FALSE(store.Synchronize());
    EXPECT_EQ(store.CopyData("Pot Control"), "1");  // still pending in memory
  }
  // This is where "../escape" would land if it were simply joined to the folder: next to the
  // temporary folder, not in it.
  EXPECT_EQ(access((folder.Path() + "/../escape.prefs").c_str(), F_OK), -1);

  // A folder standing where the file belongs: unreadable, unwritable; once it is gone the
  // pending change goes through.
  ASSERT_EQ(mkdir(FilePath().c_str(), 0700), 0);
  PreferenceStore store(folder.Path(), kDomain);
  EXPECT_EQ(store.CopyData("Pot Control"), std::nullopt);
  store.SetData("Pot Control", "1");
  EXPECT_FALSE(store.Synchronize());
  ASSERT_EQ(rmdir(FilePath().c_str()), 0);
  // The same object retries without another SetData, so the value must have been kept through the
  // failed attempt.
  EXPECT_TRUE(store.Synchronize());
  EXPECT_EQ(PreferenceStore(folder.Path(), kDomain).CopyData("Pot Control"), "1");
}

TEST_F(Store, AReadOnlyFolderAnswersFalseAndKeepsTheOldFile) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  {
    PreferenceStore first(folder.Path(), kDomain);
    first.SetData("Pot Control", "0");
    ASSERT_TRUE(first.Synchronize());
  }
  // Without write permission on the folder no entry can be created or renamed in it, while the
  // existing file stays readable.
  ASSERT_EQ(chmod(folder.Path().c_str(), 0500), 0);
  PreferenceStore store(folder.Path(), kDomain);
  store.SetData("Pot Control", "1");
  // EXPECT rather than ASSERT lets the test go on to restore the folder's permissions even if this
  // fails.
  EXPECT_FALSE(store.Synchronize());
  EXPECT_EQ(PreferenceStore(folder.Path(), kDomain).CopyData("Pot Control"), "0");
  ASSERT_EQ(chmod(folder.Path().c_str(), 0700), 0);
  EXPECT_TRUE(store.Synchronize());
  EXPECT_EQ(PreferenceStore(folder.Path(), kDomain).CopyData("Pot Control"), "1");
}

TEST_F(Store, AFolderThatDoesNotExistYetIsCreatedPrivate) {
  // None of the three levels exists, so the store has to create the parents as well.
  const std::string nested = folder / "a/b/config";
  PreferenceStore store(nested, kDomain);
  store.SetData("k", "v");
  ASSERT_TRUE(store.Synchronize());
  struct stat st;
  ASSERT_EQ(stat(nested.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(PreferenceStore(nested + "/", kDomain).CopyData("k"), "v");  // trailing slash
}

TEST_F(Store, OneSharedStorePerDomainInTheTestingFolder) {
  // This setting is static and outlives the test, which is why the empty string at the end has to
  // undo it.
  PreferenceStore::SetFolderForTesting(folder.Path());
  EXPECT_EQ(PreferenceStore::CurrentFolder(), folder.Path());
  auto a = PreferenceStore::ForDomain(kDomain);
  auto b = PreferenceStore::ForDomain(kDomain);
  auto other = PreferenceStore::ForDomain("com.quillmar.vst.ThrummelStereo");
  EXPECT_EQ(a.get(), b.get());
  EXPECT_NE(a.get(), other.get());
  EXPECT_EQ(a->FilePath(), FilePath());
  EXPECT_EQ(other->FilePath(), folder / "com.quillmar.vst.ThrummelStereo.prefs");
  // Nothing is synchronised between these two calls, so b can see the value only because both
  // pointers lead to one store.
  a->SetData("k", "pending");
  EXPECT_EQ(b->CopyData("k"), "pending");
  PreferenceStore::SetFolderForTesting("");
  EXPECT_EQ(PreferenceStore::CurrentFolder(), PreferenceStore::DefaultFolder());
}

TEST(StoreFolder, FollowsXdgConfigHomeElseHomeDotConfig) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* expected;
  };
  // XDG_CONFIG_HOME is used as it stands, whereas HOME gets "/.config" appended. An empty value
  // counts as not set.
  const Case cases[] = {
      {"/tmp/xdg-config", "/home/someone", "/tmp/xdg-config"},
      {nullptr, "/home/someone", "/home/someone/.config"},
      {"", "/home/someone", "/home/someone/.config"},
      {"relative/config", "/home/someone", "/home/someone/.config"},  // not absolute: ignored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // Both variables must stay in force until DefaultFolder() has run, so the guards are named
    // objects that live to the end of the iteration.
    ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(PreferenceStore::DefaultFolder(), c.expected);
  }
}

}  // namespace

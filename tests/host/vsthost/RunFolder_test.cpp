// The stress mode's own temp folder: made fresh under $TMPDIR, removed with everything in it by
// the process that made it, and never by a child forked from that process.

#include "tools/vsthost/RunFolder.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"

namespace {
namespace fs = std::filesystem;

TEST(RunFolder, IsMadeFreshInTheTempFolderAndRemovedWithAllItHolds) {
  TempFolder temp;
  ScopedEnv tmpdir("TMPDIR", temp.Path().c_str());
  vsthost::RunFolder a, b;
  std::string error;
  ASSERT_TRUE(a.Make("thrummel-stress-", error)) << error;
  ASSERT_TRUE(b.Make("thrummel-stress-", error)) << error;
  EXPECT_NE(a.Path(), b.Path());
  EXPECT_EQ(fs::path(a.Path()).parent_path(), fs::path(temp.Path()));
  // The prefix is 16 characters long, so whatever makes the name unique comes after it.
  EXPECT_EQ(fs::path(a.Path()).filename().string().substr(0, 16), "thrummel-stress-");
  // An exact match with mode 0700: one group or other bit would fail it.
  EXPECT_EQ(fs::status(a.Path()).permissions(), fs::perms::owner_all);
  // Nested content, so a removal that handles only an empty folder or its top level fails.
  fs::create_directories(a.Path() + "/config/thrummel");
  std::ofstream(a.Path() + "/config/thrummel/x.prefs") << "kept";
  a.Remove();
  EXPECT_TRUE(a.Path().empty());
  EXPECT_TRUE(fs::is_directory(b.Path()));
  {
    // No call removes this one: its destructor must, or the emptiness check at the end fails.
    vsthost::RunFolder c;
    ASSERT_TRUE(c.Make("thrummel-stress-", error)) << error;
  }
  b.Remove();
  EXPECT_TRUE(fs::is_empty(temp.Path()));
}

TEST(RunFolder, AChildForkedFromTheMakerRemovesNothing) {
  TempFolder temp;
  ScopedEnv tmpdir("TMPDIR", temp.Path().c_str());
  vsthost::RunFolder folder;
  std::string error;
  ASSERT_TRUE(folder.Make("thrummel-stress-", error)) << error;
  // Copied now, since Remove empties Path() and the last check still needs the name.
  const std::string path = folder.Path();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    folder.Remove();
    // _exit runs no destructors, so the child doesn't also destroy its copy of temp, which names
    // the parent's folder.
    _exit(0);
  }
  int status = 0;
  // Waiting first means the child's Remove has finished before the folder is looked for.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(fs::is_directory(path));
  folder.Remove();
  EXPECT_FALSE(fs::exists(path));
}

TEST(RunFolder, ATempFolderThatIsNoFolderIsReportedAndNothingIsMade) {
  TempFolder temp;
  const std::string missing = temp / "missing";
  ScopedEnv tmpdir("TMPDIR", missing.c_str());
  vsthost::RunFolder folder;
  std::string error;
  EXPECT_FALSE(folder.Make("thrummel-stress-", error));
  // rfind from position 0 matches only at the start, leaving the rest of the message open.
  EXPECT_EQ(error.rfind("no temp folder: ", 0), 0u) << error;
  EXPECT_TRUE(folder.Path().empty());
  // Also shows that Make did not create the missing folder itself.
  EXPECT_TRUE(fs::is_empty(temp.Path()));
}
}  // namespace

/*
 * Runs the module loader against the real dynamic loader, with the C library as the module that
 * opens, and checks that input it cannot use is answered with null or an empty string instead of a
 * crash.
 */
#include "platform/ModuleLoader.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {
struct OpenCase {
  const char* name;
  const char* path;
  bool loads;
};

TEST(ModuleLoader, OpensWhatExistsAndAnswersNullOtherwise) {
  const OpenCase cases[] = {
      {"null path", nullptr, false},
      {"empty path", "", false},
      {"missing file", "/nonexistent/folder/client.so", false},
      {"not a shared object", "/etc/hostname", false},
      {"the C library", "libc.so.6", true},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ModuleLoader::Open(c.path) != nullptr, c.loads);
  }
}

TEST(ModuleLoader, FindsSymbolsOfALoadedModuleOnly) {
  void* libc = ModuleLoader::Open("libc.so.6");
  ASSERT_NE(libc, nullptr);
  EXPECT_NE(ModuleLoader::Symbol(libc, "strlen"), nullptr);
  EXPECT_EQ(ModuleLoader::Symbol(libc, "no_such_symbol_anywhere"), nullptr);
  EXPECT_EQ(ModuleLoader::Symbol(libc, nullptr), nullptr);
  EXPECT_EQ(ModuleLoader::Symbol(nullptr, "strlen"), nullptr);
}

TEST(ModuleLoader, NamesTheFileCodeWasLoadedFrom) {
  // Linked statically into this test program, so the program is the file.
  const std::filesystem::path self = std::filesystem::canonical("/proc/self/exe");
  // Both sides are made canonical, so a relative path or a symbolic link on either side still
  // compares equal.
  EXPECT_EQ(std::filesystem::canonical(ModuleLoader::ThisFile()), self);
  EXPECT_EQ(ModuleLoader::FileContaining(nullptr), "");
  // A stack address is readable memory but belongs to no loaded file, so it gets the same answer
  // as null.
  int onTheStack = 0;
  EXPECT_EQ(ModuleLoader::FileContaining(&onTheStack), "");
}
}  // namespace

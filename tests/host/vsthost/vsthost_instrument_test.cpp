// thrummel_vsthost on the instrument's own plug-in files, as a host's user runs it: a program
// renamed through the host, saved with the state and shown again after a reload.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "host/vsthost/ToolRunner.h"

namespace {

using testing_tools::RunTool;
using testing_tools::TempDir;

// While it lives, the tool's plug-in keeps its preferences in the test's folder and finds no
// display (no dialog can wait for a click).
class PluginEnvironment {
 public:
  explicit PluginEnvironment(const TempDir& dir) {
    if (const char* display = std::getenv("DISPLAY")) mDisplay = display;
    unsetenv("DISPLAY");
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  }
  ~PluginEnvironment() {
    unsetenv("XDG_CONFIG_HOME");
    if (!mDisplay.empty()) setenv("DISPLAY", mDisplay.c_str(), 1);
  }
  PluginEnvironment(const PluginEnvironment&) = delete;
  PluginEnvironment& operator=(const PluginEnvironment&) = delete;

 private:
  std::string mDisplay;
};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(VstHostInstrument, AProgramRenamedByTheHostIsSavedAndShownAfterAReload) {
  const struct {
    const char* file;
    const char* program;
    const char* given;
    const char* shown;
  } cases[] = {
      {STEREO_PLUGIN, "5", "Renamed", "Renamed"},
      {MONO_PLUGIN, "42", "A name of 24 characters!", "A name of 24 charac"},  // 19 characters kept
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TempDir dir;
    PluginEnvironment environment(dir);
    const std::string state = dir / "state.bin";
    const std::string listed = std::string("  ") + c.program + " \"" + c.shown + "\"\n";
    const std::string current = std::string("programs: 100 (current ") + c.program + ")\n";

    testing_tools::RunResult saved = RunTool(
        VSTHOST_EXE,
        {c.file, "--program", c.program, "--program-name", c.given, "--save-state", state, "--info"}, dir);
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    EXPECT_TRUE(Has(saved.out, current)) << saved.out;
    EXPECT_TRUE(Has(saved.out, listed)) << saved.out;

    testing_tools::RunResult reloaded = RunTool(VSTHOST_EXE, {c.file, "--load-state", state, "--info"}, dir);
    ASSERT_EQ(reloaded.exitCode, 0) << reloaded.err;
    EXPECT_TRUE(Has(reloaded.out, "effSetChunk answered 1\n")) << reloaded.out;
    EXPECT_TRUE(Has(reloaded.out, current)) << reloaded.out;
    EXPECT_TRUE(Has(reloaded.out, listed)) << reloaded.out;
  }
}

}  // namespace

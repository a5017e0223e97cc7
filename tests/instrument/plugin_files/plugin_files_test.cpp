// The two plug-in files as a host sees them: loaded with dlopen side by side in one process,
// several instances each, exporting nothing but VSTPluginMain, playing a riff on several factory
// programs, and keeping their state. Each test copies the files into a temporary folder beside a
// stand-in resource folder; one test loads them from the build tree with their real resources.
#include <gtest/gtest.h>
#include <pthread.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/Eventually.h"
#include "tests/support/FakeDialogProgram.h"
#include "tests/support/PluginFile.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ThrummelComponent.h"

namespace {

struct Build {
  const char* name;
  const char* file;  // the built file
  VstInt32 uniqueID;
  int outputs;
};
const Build kBuilds[] = {{"ThrummelStereo", STEREO_PLUGIN, 0x57717435, 2},
                         {"Thrummel", MONO_PLUGIN, 0x57715435, 1}};

std::string RunText(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return out;
  std::array<char, 256> buffer{};
  while (fgets(buffer.data(), static_cast<int>(buffer.size()), pipe.get())) out += buffer.data();
  return out;
}

// Waits until the instance's deferred start-up has run: from then on host changes reach the
// engine, which the saved state shows (before, they move the host parameter only). Edits the
// current program's filter cutoff on the way.
bool WaitForStartUp(AEffect* e) {
  float value = 0.1f;
  return EventuallyTrue([&] {
    e->setParameter(e, 16, value);
    const std::vector<uint8_t> before = GetChunk(e);
    value = value < 0.5f ? 0.9f : 0.1f;
    e->setParameter(e, 16, value);
    return GetChunk(e) != before;
  });
}

// While it lives, message boxes cannot reach a dialog program or a display: they go to stderr
// and answer 0 (a box on the virtual display would wait for a click forever).
class NoDialogs {
 public:
  NoDialogs() {
    Save("DISPLAY", mDisplay);
    Save("PATH", mPath);
    unsetenv("DISPLAY");
    setenv("PATH", "/nonexistent", 1);
  }
  ~NoDialogs() {
    Restore("DISPLAY", mDisplay);
    Restore("PATH", mPath);
  }

 private:
  static void Save(const char* name, std::string& out) {
    const char* v = getenv(name);
    out = v ? v : std::string(1, '\0');
  }
  static void Restore(const char* name, const std::string& value) {
    if (value == std::string(1, '\0'))
      unsetenv(name);
    else
      setenv(name, value.c_str(), 1);
  }
  std::string mDisplay, mPath;
};

struct Level {
  float peak = 0.0f;
  double rms = 0.0;
  bool finite = true;
};

Level Measure(const std::vector<float>& samples) {
  Level l;
  double sum = 0.0;
  for (float s : samples) {
    if (!std::isfinite(s)) l.finite = false;
    l.peak = std::max(l.peak, std::fabs(s));
    sum += static_cast<double>(s) * s;
  }
  l.rms = samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
  return l;
}

class PluginFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_CONFIG_HOME", (tmp / "config").c_str(), 1);
    RecordingHost::Get().Clear();
  }
  void TearDown() override {
    for (AEffect* e : open) Dispatch(e, effClose);
    unsetenv("XDG_CONFIG_HOME");
  }

  // A copy of the build's file in this test's folder, with a stand-in resource folder beside it.
  PluginMain Copy(const Build& b, const ComponentOptions& options = {}, bool withResources = true) {
    const std::string dir = tmp / ("copy" + std::to_string(copies++));
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/" + b.name + ".so";
    std::filesystem::copy_file(b.file, path);
    if (withResources) component::Write(dir, b.name, options);
    std::string error;
    PluginMain main = LoadPluginMain(path, error);
    EXPECT_NE(main, nullptr) << error;
    return main;
  }

  AEffect* New(PluginMain main) {
    AEffect* e = main ? main(RecordingHost::Callback) : nullptr;
    if (e) {
      open.push_back(e);
      OpenEffect(e);
    }
    return e;
  }

  TempFolder tmp;
  int copies = 0;
  std::vector<AEffect*> open;
};

}  // namespace

TEST(PluginFileExports, OnlyTheEntryPointLeavesEitherFile) {
  for (const Build& b : kBuilds) {
    SCOPED_TRACE(b.name);
    const std::string symbols =
        RunText(std::string("nm -D --defined-only ") + b.file + " | awk '{print $3}'");
    EXPECT_EQ(symbols, "VSTPluginMain\n");
  }
}

TEST_F(PluginFilesTest, BothBuildsLoadSideBySideWithSeveralInstancesEach) {
  std::vector<AEffect*> effects;
  for (const Build& b : kBuilds) {
    PluginMain main = Copy(b);
    for (int i = 0; i < 2; ++i) effects.push_back(New(main));
  }
  ASSERT_EQ(effects.size(), 4u);
  for (size_t i = 0; i < effects.size(); ++i) {
    const Build& b = kBuilds[i / 2];
    AEffect* e = effects[i];
    SCOPED_TRACE(std::string(b.name) + " instance " + std::to_string(i % 2));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->magic, kEffectMagic);
    EXPECT_EQ(e->uniqueID, b.uniqueID);
    EXPECT_EQ(e->numInputs, 0);
    EXPECT_EQ(e->numOutputs, b.outputs);
    EXPECT_EQ(e->numParams, 68);
    EXPECT_EQ(e->numPrograms, 100);
    EXPECT_NE(e->flags & effFlagsIsSynth, 0);
    EXPECT_NE(e->flags & effFlagsProgramChunks, 0);
    EXPECT_EQ(DispatchText(e, effGetEffectName), b.name);
    EXPECT_EQ(DispatchText(e, effGetVendorString), "Quillmar");
    EXPECT_EQ(e->version, 2300);
    EXPECT_EQ(Dispatch(e, effGetVendorVersion), 2300);  // 515 = version 2.3, in the decimal form
    EXPECT_EQ(DispatchText(e, effGetParamName, 16), "Filter Cutoff");
    EXPECT_FALSE(DispatchText(e, effGetProgramNameIndexed, 7).empty());
  }
  // The instances are independent: a program change in one leaves the others alone.
  Dispatch(effects[0], effSetProgram, 0, 5);
  Dispatch(effects[2], effSetProgram, 0, 9);
  EXPECT_EQ(Dispatch(effects[0], effGetProgram), 5);
  EXPECT_EQ(Dispatch(effects[1], effGetProgram), 0);
  EXPECT_EQ(Dispatch(effects[2], effGetProgram), 9);
  EXPECT_EQ(Dispatch(effects[3], effGetProgram), 0);
}

TEST_F(PluginFilesTest, AFileWithoutItsResourcesAnswersNull) {
  for (const Build& b : kBuilds) {
    SCOPED_TRACE(b.name);
    PluginMain main = Copy(b, {}, false);
    ASSERT_NE(main, nullptr);
    testing::internal::CaptureStderr();
    {
      NoDialogs quiet;
      EXPECT_EQ(main(RecordingHost::Callback), nullptr);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(std::string("Quillmar - ") + b.name), std::string::npos) << err;
  }
}

TEST_F(PluginFilesTest, ABrokenDescriptionAnswersNullAfterItsErrorBox) {
  ComponentOptions broken;
  broken.extraControls =
      "<control class=\"PresetName\" x=\"1\" y=\"1\" spacing=\"0\" align=\"Left\">"
      "<resource fn=\"lcd_font.png\" stacks=\"96\"/></control>";
  PluginMain main = Copy(kBuilds[0], broken);
  testing::internal::CaptureStderr();
  {
    NoDialogs quiet;
    EXPECT_EQ(main(RecordingHost::Callback), nullptr);
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Quillmar - ThrummelStereo: attribute num_chars not found for element control"),
            std::string::npos)
      << err;
}

// A description whose every level is written "<g>&#x</g>x;", closed again at the end: the parser
// reads each "&#x</g>x;" as one character reference, so every <g> lies inside the one before. On a
// host's thread with a small stack the file refuses it (the background it cannot read) and answers
// null; the thread, and the host, go on.
TEST_F(PluginFilesTest, ADescriptionNestedThroughReferencesIsRefusedOnAHostsStack) {
  struct Case {
    const Build& build;
    int levels;
    size_t stack;  // bytes
  } cases[] = {{kBuilds[1], 6000, size_t{1} << 20}, {kBuilds[0], 200000, size_t{8} << 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.levels) + " levels on " + std::to_string(c.stack >> 20) + " MB");
    ComponentOptions deep;
    for (int i = 0; i < c.levels; ++i) deep.extraControls += "<g>&#x</g>x;";
    for (int i = 0; i < c.levels; ++i) deep.extraControls += "</g>";
    PluginMain main = Copy(c.build, deep);
    ASSERT_NE(main, nullptr);
    struct Scan {
      PluginMain main;
      AEffect* effect = reinterpret_cast<AEffect*>(1);
    } scan{main};
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, c.stack), 0);
    pthread_t thread;
    testing::internal::CaptureStderr();
    {
      NoDialogs quiet;
      ASSERT_EQ(pthread_create(
                    &thread, &attr,
                    [](void* arg) -> void* {
                      Scan* s = static_cast<Scan*>(arg);
                      s->effect = s->main(RecordingHost::Callback);
                      return nullptr;
                    },
                    &scan),
                0);
      ASSERT_EQ(pthread_join(thread, nullptr), 0);
    }
    pthread_attr_destroy(&attr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(scan.effect, nullptr);
    EXPECT_NE(err.find(std::string("Quillmar - ") + c.build.name +
                       ": There was an error loading a resource, please re-install this software"),
              std::string::npos)
        << err;
  }
}

// A damaged install on a machine with a display: the file shows its error box through the dialog
// program it finds in PATH and answers null at once, while the box is still up.
TEST_F(PluginFilesTest, ABrokenDescriptionDoesNotWaitForItsErrorBox) {
  ComponentOptions broken;
  broken.extraControls =
      "<control class=\"PresetName\" x=\"1\" y=\"1\" spacing=\"0\" align=\"Left\">"
      "<resource fn=\"lcd_font.png\" stacks=\"96\"/></control>";
  PluginMain main = Copy(kBuilds[0], broken);
  ASSERT_NE(main, nullptr);
  FakeDialogProgram zenity(true);
  const char* path = getenv("PATH");
  const std::string savedPath = path ? path : "";
  setenv("PATH", zenity.Folder().c_str(), 1);
  std::atomic<bool> answered{false};
  AEffect* effect = reinterpret_cast<AEffect*>(1);
  std::thread scan([&] {
    effect = main(RecordingHost::Callback);
    answered = true;
  });
  const bool atOnce = EventuallyTrue([&] { return answered.load(); });
  zenity.Release();  // lets an entry point that waits for the box go on
  scan.join();
  setenv("PATH", savedPath.c_str(), 1);
  EXPECT_TRUE(atOnce);
  EXPECT_EQ(effect, nullptr);
  ASSERT_TRUE(EventuallyTrue([&] { return zenity.Ran(); }));
  EXPECT_EQ(zenity.Recorded(),
            (std::vector<std::string>{"--info", "--no-markup", "--title=Quillmar - ThrummelStereo",
                                      "--text=attribute num_chars not found for element control"}));
}

TEST_F(PluginFilesTest, ARiffOnSeveralFactoryProgramsPlaysCleanlyThroughEachBuild) {
  const int programs[] = {3, 17, 42, 68, 99};  // not program 0, which the start-up wait edits
  const unsigned char riff[] = {36, 48, 43, 46};
  constexpr int kBlock = 512, kBlocksPerNote = 8;
  for (const Build& b : kBuilds) {
    AEffect* e = New(Copy(b));
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(WaitForStartUp(e));
    for (int program : programs) {
      SCOPED_TRACE(std::string(b.name) + " program " + std::to_string(program));
      Dispatch(e, effSetProgram, 0, program);
      std::vector<std::vector<float>> all(static_cast<size_t>(b.outputs));
      for (unsigned char note : riff) {
        for (int i = 0; i < kBlocksPerNote; ++i) {
          if (i == 0) SendMidi(e, {{0x90, note, 100}}, {0});
          if (i == kBlocksPerNote - 2) SendMidi(e, {{0x80, note, 0}}, {kBlock / 2});
          auto block = RenderBlock(e, kBlock);
          for (size_t c = 0; c < block.size(); ++c)
            all[c].insert(all[c].end(), block[c].begin(), block[c].end());
        }
      }
      for (size_t c = 0; c < all.size(); ++c) {
        SCOPED_TRACE("output " + std::to_string(c));
        const Level l = Measure(all[c]);
        EXPECT_TRUE(l.finite);
        EXPECT_GT(l.rms, 0.001);
        EXPECT_LT(l.peak, 1.0f);
      }
      if (b.outputs == 2) {
        EXPECT_EQ(all[0], all[1]);
      }
      Dispatch(e, effMainsChanged, 0, 0);  // silence between programs
      Dispatch(e, effMainsChanged, 0, 1);
    }
  }
}

TEST_F(PluginFilesTest, StateMovesBetweenTheBuildsByteForByte) {
  AEffect* stereo = New(Copy(kBuilds[0]));
  AEffect* mono = New(Copy(kBuilds[1]));
  ASSERT_TRUE(stereo && mono);
  ASSERT_TRUE(WaitForStartUp(stereo));
  stereo->setParameter(stereo, 16, 0.25f);
  Dispatch(stereo, effSetProgram, 0, 33);
  const std::vector<uint8_t> chunk = GetChunk(stereo);
  ASSERT_EQ(chunk.size(), 8u + 5505u);
  EXPECT_EQ(std::vector<uint8_t>(chunk.begin(), chunk.begin() + 8),
            (std::vector<uint8_t>{0x74, 0x66, 0x66, 0x70, 0x00, 0x00, 0x01, 0x00}));
  Dispatch(mono, effSetChunk, 0, static_cast<VstIntPtr>(chunk.size()), const_cast<uint8_t*>(chunk.data()));
  EXPECT_EQ(Dispatch(mono, effGetProgram), 33);
  EXPECT_EQ(GetChunk(mono), chunk);
  // A restored state before start-up keeps its program once start-up runs.
  ASSERT_TRUE(WaitForStartUp(mono));
  EXPECT_EQ(Dispatch(mono, effGetProgram), 33);
}

TEST_F(PluginFilesTest, HostMidiIsEchoedBackToTheHost) {
  AEffect* e = New(Copy(kBuilds[1]));
  ASSERT_NE(e, nullptr);
  RecordingHost::Get().Clear();
  SendMidi(e, {{0x92, 60, 90}, {0xE0, 0, 64}}, {0, 10});
  const auto sent = RecordingHost::Get().Calls(audioMasterProcessEvents, e);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].midi, (std::vector<unsigned char>{0x92, 60, 90}));
  EXPECT_EQ(sent[1].midi, (std::vector<unsigned char>{0xE0, 0, 64}));
}

// The files in the build tree with the resources the build put beside them.
TEST_F(PluginFilesTest, TheBuiltFilesLoadWithTheirOwnResources) {
  for (const Build& b : kBuilds) {
    SCOPED_TRACE(b.name);
    const std::filesystem::path file(b.file);
    const auto description =
        file.parent_path() / (std::string(b.name) + ".component/Contents/Resources/Thrummel.xml");
    if (!std::filesystem::exists(description)) GTEST_SKIP() << "no description built into " << description;
    std::string error;
    PluginMain main = LoadPluginMain(b.file, error);
    ASSERT_NE(main, nullptr) << error;
    AEffect* e = New(main);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->numParams, 68);
    EXPECT_EQ(e->numOutputs, b.outputs);
    ERect* rect = nullptr;
    ASSERT_EQ(Dispatch(e, effEditGetRect, 0, 0, &rect), 1);
    EXPECT_GE(rect->right - rect->left, 1067);
    EXPECT_GE(rect->bottom - rect->top, 600);
  }
}

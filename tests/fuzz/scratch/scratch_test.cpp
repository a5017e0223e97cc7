// A fuzz target whose loader reads files by name leaves none behind, however its process ends:
// the replay takes one input, then waits on a FIFO and is ended there by SIGTERM, which runs no
// exit handler (libFuzzer's time limit and crash exits run none either). No file holding the
// input may remain in the temp folder it was given, nor in /tmp.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"

namespace {
namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The files named thrummel-* in folder, or inside a folder so named (but mine), that hold exactly text.
std::string FilesHolding(const fs::path& folder, const std::string& text, const fs::path& mine) {
  std::string found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (entry.path().filename().string().rfind("thrummel-", 0) != 0 || entry.path() == mine) continue;
    std::vector<fs::path> files;
    if (entry.is_directory(error)) {
      for (const auto& inner : fs::directory_iterator(entry.path(), error))
        if (inner.is_regular_file(error)) files.push_back(inner.path());
    } else if (entry.is_regular_file(error)) {
      files.push_back(entry.path());
    }
    for (const fs::path& file : files)
      if (Slurp(file) == text) found += file.string() + "\n";
  }
  return found;
}

// Spawns replay on input then fifo; answers once it has taken input and opened fifo, or -1.
pid_t StartAndWaitAtFifo(const std::string& replay, const std::string& input, const std::string& fifo,
                         int& writer) {
  std::vector<std::string> all = {replay, input, fifo};
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, replay.c_str(), nullptr, nullptr, argv.data(), ::environ) != 0) return -1;
  // A writer can open the FIFO without blocking once its reader has begun to open it, which the
  // replay does only after it has taken the first input.
  for (;;) {
    writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) return pid;
    int status = 0;
    if (errno != ENXIO || waitpid(pid, &status, WNOHANG) == pid) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

TEST(FuzzScratch, AReplayEndedByASignalLeavesNoFileHoldingItsInput) {
  struct Target {
    const char* name;
    const char* replay;
  };
  const Target targets[] = {{"png_load", PNG_LOAD_REPLAY}, {"description_load", DESCRIPTION_LOAD_REPLAY}};
  for (const Target& t : targets) {
    SCOPED_TRACE(t.name);
    TempFolder dir;
    const std::string temp = dir / "temp", input = dir / "input", fifo = dir / "fifo";
    fs::create_directory(temp);
    // Text no other process writes: a file holding it was made by this replay.
    const std::string text =
        std::string("not an image nor a description, test ") + std::to_string(getpid()) + " " + t.name;
    std::ofstream(input, std::ios::binary) << text;
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int writer = -1;
    pid_t pid;
    {
      ScopedEnv tmpdir("TMPDIR", temp.c_str());
      pid = StartAndWaitAtFifo(t.replay, input, fifo, writer);
    }
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    close(writer);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(FilesHolding(temp, text, dir.Path()), "");
    EXPECT_EQ(FilesHolding("/tmp", text, dir.Path()), "");
  }
}
}  // namespace

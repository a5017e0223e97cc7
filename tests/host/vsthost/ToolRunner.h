/*
 * Starts a program with its standard output and error sent to two files in the caller's folder,
 * waits for it to end, then reads both files back into the result. The wait has no time limit, so
 * a program that hangs holds up its test. Each run truncates the two files, so a folder can serve
 * several runs in turn but not two at once.
 */
#pragma once
// Runs a program with a fixed argument vector (no shell) and collects its exit code and output.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

namespace testing_tools {

struct RunResult {
  int exitCode = -1;  // -1: did not exit normally (crashed or was killed)
  std::string out, err;
};

inline std::string Slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

using TempDir = TempFolder;

inline RunResult RunTool(const std::string& exe, const std::vector<std::string>& args, const TempDir& dir) {
  std::string outPath = dir / "stdout.txt", errPath = dir / "stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> all = {exe};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of "all", which must stay unchanged until the spawn; the
  // list must end with a null.
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  RunResult r;
  pid_t pid;
  // If the program cannot be started, exitCode also stays -1.
  if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), ::environ) == 0) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {}
    if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  r.out = Slurp(outPath);
  r.err = Slurp(errPath);
  return r;
}

}  // namespace testing_tools

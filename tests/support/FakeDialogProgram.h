#pragma once
// A small shell script named zenity standing in for the dialog program (hand Script() to
// dialogs::SetProgramsForTesting, or put Folder() first in PATH), with DISPLAY set to a name for
// the life of this object (only its presence matters to the dialogs). Each run writes its
// arguments, one a line, to args.txt (complete once the file is there), then either answers at
// once (prints the answer, exits 0) or, when holding, waits until Release() before doing so: a
// dialog nobody clicks. The object releases a held run when it goes.
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

class FakeDialogProgram {
 public:
  explicit FakeDialogProgram(bool hold = false, const std::string& answer = "") {
    {
      std::ofstream s(mScript);
      s << "#!/bin/sh\nPATH=/usr/bin:/bin\nd=$(dirname \"$0\")\n: > \"$d/args.tmp\"\nfor a in \"$@\"; do "
           "printf '%s\\n' \"$a\" "
           ">> "
           "\"$d/args.tmp\"; done\nmv \"$d/args.tmp\" \"$d/args.txt\"\n";
      // A held run also ends when its folder goes: a run nobody waited for must not outlive the
      // test (it would hold the test's output open).
      if (hold) s << "while [ ! -e \"$d/release\" ] && [ -d \"$d\" ]; do sleep 0.02; done\n";
      s << "printf '%s' '" << answer << "'\nexit 0\n";
    }
    chmod(mScript.c_str(), 0755);
    const char* d = std::getenv("DISPLAY");
    mSavedDisplay = d ? d : "";
    setenv("DISPLAY", mSavedDisplay.empty() ? ":99" : mSavedDisplay.c_str(), 1);
  }
  ~FakeDialogProgram() {
    Release();
    if (mSavedDisplay.empty()) unsetenv("DISPLAY");
  }
  FakeDialogProgram(const FakeDialogProgram&) = delete;
  FakeDialogProgram& operator=(const FakeDialogProgram&) = delete;

  const std::string& Script() const { return mScript; }
  const std::string& Folder() const { return mFolder.Path(); }
  // A held run answers now (and so do later ones).
  void Release() { std::ofstream(mFolder / "release").put('x'); }
  // A run has written its arguments.
  bool Ran() const {
    struct stat st;
    return stat((mFolder / "args.txt").c_str(), &st) == 0;
  }
  // The arguments of the last run (after the program's own name).
  std::vector<std::string> Recorded() const {
    std::ifstream in(mFolder / "args.txt");
    std::vector<std::string> args;
    for (std::string line; std::getline(in, line);) args.push_back(line);
    return args;
  }

 private:
  TempFolder mFolder;
  std::string mScript = mFolder / "zenity";
  std::string mSavedDisplay;
};

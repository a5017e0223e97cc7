// Dialogs through helper programs: the argument vectors, the answers, a fake helper standing in
// for zenity and xdg-open, and the fall-backs without a display or a helper.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/UILoop.h"
#include "tests/support/Eventually.h"
#include "tests/support/FakeDialogProgram.h"
#include "tests/support/TempFolder.h"

using namespace dialogs;
using Args = std::vector<std::string>;

// Types 0 and 2 give a plain information box; 1, 3 and 4 ask a question. For the three choices of
// type 3, zenity needs an extra button for No, while kdialog has a form of its own. The icon
// argument appears only when a path is given.
TEST(DialogArgs, MessageBoxesPerToolAndType) {
  struct Case {
    Tool tool;
    unsigned type;
    Args args;
  } cases[] = {
      {kZenity, 0, {"z", "--info", "--no-markup", "--title=C", "--text=T"}},
      {kZenity, 2, {"z", "--info", "--no-markup", "--title=C", "--text=T"}},
      {kZenity,
       1,
       {"z", "--question", "--no-markup", "--title=C", "--text=T", "--ok-label=OK", "--cancel-label=Cancel"}},
      {kZenity,
       3,
       {"z", "--question", "--no-markup", "--title=C", "--text=T", "--ok-label=Yes", "--cancel-label=Cancel",
        "--extra-button=No"}},
      {kZenity,
       4,
       {"z", "--question", "--no-markup", "--title=C", "--text=T", "--ok-label=Yes", "--cancel-label=No"}},
      {kKdialog, 0, {"k", "--title", "C", "--msgbox", "T"}},
      {kKdialog, 1, {"k", "--title", "C", "--yes-label", "OK", "--no-label", "Cancel", "--yesno", "T"}},
      {kKdialog, 3, {"k", "--title", "C", "--yesnocancel", "T"}},
      {kKdialog, 4, {"k", "--title", "C", "--yesno", "T"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.tool) + " type " + std::to_string(c.type));
    EXPECT_EQ(MessageBoxArgs(c.tool, c.tool == kZenity ? "z" : "k", "C", "T", "", c.type), c.args);
  }
  EXPECT_EQ(MessageBoxArgs(kZenity, "z", "C", "T", "/r/icon.png", 0),
            (Args{"z", "--info", "--no-markup", "--title=C", "--text=T", "--window-icon=/r/icon.png"}));
}

// The answers are 1 for the accepting button, 7 for the refusing one, 2 for Cancel among three
// buttons and 0 for no usable answer. In a two-button box, exit 1 gives 7 even for type 1, whose
// button reads Cancel. Zenity exits with 1 for both No and Cancel in type 3, so the printed label
// decides: "No" gives 7 and no output gives 2. Kdialog tells them apart by exit code, 1 or 2.
TEST(DialogArgs, MessageBoxAnswers) {
  struct Case {
    Tool tool;
    unsigned type;
    bool started;
    int exit;
    const char* out;
    int answer;
  } cases[] = {
      {kZenity, 1, true, 0, "", 1},     {kZenity, 1, true, 1, "", 7},   {kZenity, 3, true, 0, "", 1},
      {kZenity, 3, true, 1, "No\n", 7}, {kZenity, 3, true, 1, "", 2},   {kZenity, 4, true, 1, "", 7},
      {kZenity, 0, true, 0, "", 1},     {kZenity, 0, true, 1, "", 0},   {kZenity, 1, true, 5, "", 0},
      {kZenity, 1, true, -1, "", 0},    {kZenity, 1, false, -1, "", 0}, {kKdialog, 3, true, 2, "", 2},
      {kKdialog, 3, true, 1, "", 7},    {kKdialog, 1, true, 1, "", 7},  {kKdialog, 4, true, 0, "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.tool) + " type " + std::to_string(c.type) + " exit " +
                 std::to_string(c.exit));
    HelperResult r;
    r.started = c.started;
    r.exitCode = c.exit;
    r.output = c.out;
    EXPECT_EQ(MessageBoxAnswer(c.tool, c.type, r), c.answer);
  }
}

TEST(DialogArgs, FilePanels) {
  EXPECT_EQ(FilePanelArgs(kZenity, "z", "Import", false, ""),
            (Args{"z", "--file-selection", "--title=Import"}));
  EXPECT_EQ(FilePanelArgs(kZenity, "z", "", true, "a.syx"),
            (Args{"z", "--file-selection", "--save", "--confirm-overwrite", "--filename=a.syx"}));
  EXPECT_EQ(FilePanelArgs(kKdialog, "k", "T", true, "-a.syx"),
            (Args{"k", "--title", "T", "--getsavefilename", "./-a.syx"}));
  EXPECT_EQ(FilePanelArgs(kKdialog, "k", "", false, ""), (Args{"k", "--getopenfilename", "."}));
  // An open panel given file types offers them as its first filter, with all files beside them.
  struct TypeCase {
    Tool tool;
    const char* types;
    Args args;
  } typeCases[] = {
      {kZenity,
       "mid",
       {"z", "--file-selection", "--title=Import", "--file-filter=*.mid | *.mid",
        "--file-filter=All files | *"}},
      {kZenity,
       ".mid *.syx",
       {"z", "--file-selection", "--title=Import", "--file-filter=*.mid *.syx | *.mid *.syx",
        "--file-filter=All files | *"}},
      {kZenity, "", {"z", "--file-selection", "--title=Import"}},
      {kKdialog, "mid", {"k", "--title", "Import", "--getopenfilename", ".", "*.mid|*.mid\n*|All files"}},
      {kKdialog, "", {"k", "--title", "Import", "--getopenfilename", "."}},
  };
  for (const TypeCase& c : typeCases) {
    SCOPED_TRACE(std::to_string(c.tool) + " '" + c.types + "'");
    EXPECT_EQ(FilePanelArgs(c.tool, c.tool == kZenity ? "z" : "k", "Import", false, "", c.types), c.args);
  }
  struct Case {
    int exit;
    const char* out;
    bool ok;
    const char* path;
  } cases[] = {
      {0, "/home/u/a b.syx\n", true, "/home/u/a b.syx"},
      {0, "/home/u/\xc3\xbc.mid\n", true, "/home/u/\xc3\xbc.mid"},  // UTF-8 bytes pass as they are
      {0, "/x\n\n", true, "/x\n"},                                  // only the final newline goes
      {0, "", false, ""},
      {1, "/x\n", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    HelperResult r;
    r.started = true;
    r.exitCode = c.exit;
    r.output = c.out;
    std::string path = "unchanged";
    EXPECT_EQ(FilePanelAnswer(r, &path), c.ok);
    EXPECT_EQ(path, c.ok ? c.path : "unchanged");
  }
}

// Text containing "http" anywhere is passed on unchanged. Other text is taken as a path and
// becomes a file URL, with bytes outside the plain set percent-encoded: a space gives %20, and the
// two UTF-8 bytes of an accented letter give %C3%A9. Slashes stay.
TEST(DialogArgs, UrlTargets) {
  struct Case {
    const char* text;
    bool ok;
    const char* target;
  } cases[] = {
      {"http://www.example.com/x", true, "http://www.example.com/x"},
      {"https://example.com", true, "https://example.com"},
      {"see http here", true, "see http here"},
      {"/usr/share/doc/manual.pdf", true, "file:///usr/share/doc/manual.pdf"},
      {"/a b/\xc3\xa9#?.txt", true, "file:///a%20b/%C3%A9%23%3F.txt"},
      {"ftp://example.com", true, nullptr},  // no "http": a file path, made absolute
      {"-http://x", false, nullptr},         // would read as an option of the opener
      {"", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string target;
    EXPECT_EQ(UrlTarget(c.text, &target), c.ok);
    if (c.ok && c.target) {
      EXPECT_EQ(target, c.target);
    } else if (c.ok) {
      // The absolute path depends on the directory the test runs in, so only the prefix and the
      // 20-character tail are compared.
      EXPECT_EQ(target.rfind("file:///", 0), 0u);
      EXPECT_EQ(target.substr(target.size() - 20), "/ftp%3A//example.com");
    }
  }
}

// --- through a fake helper program ---------------------------------------------------------------

namespace {
// A shell script standing in for the helper: it writes its arguments (one per line) to args.txt,
// prints out.txt and exits with the number in exit.txt.
struct FakeHelper {
  // Declared before the script path, which is built from it; members are initialised in this
  // order.
  TempFolder folder;
  std::string script = folder / "helper";
  // Empty means that DISPLAY was unset or empty before, and the destructor then unsets it.
  std::string saved;
  FakeHelper() {
    std::ofstream s(script);
    // The script finds its folder from its own path, so the working directory does not matter. It
    // empties args.txt first, so a recording holds the latest run alone, and exits with 0 if
    // exit.txt is missing.
    s << "#!/bin/sh\nd=$(dirname \"$0\")\n: > \"$d/args.txt\"\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> "
         "\"$d/args.txt\"; done\n[ -f \"$d/out.txt\" ] && cat \"$d/out.txt\"\nexit $(cat \"$d/exit.txt\" "
         "2>/dev/null "
         "|| echo 0)\n";
    // Closing writes out the buffered text, and Linux refuses to execute a file that is still open
    // for writing.
    s.close();
    chmod(script.c_str(), 0755);
    const char* d = std::getenv("DISPLAY");
    saved = d ? d : "";
    setenv("DISPLAY", ":99", 1);  // any name: only its presence matters to the helpers' choice
  }
  // The chosen programs and DISPLAY outlive a single test, so both are put back for the tests that
  // follow in this process.
  ~FakeHelper() {
    SetProgramsForTesting(nullptr);
    if (saved.empty())
      unsetenv("DISPLAY");
    else
      setenv("DISPLAY", saved.c_str(), 1);
  }
  // Each temporary stream closes at the end of its statement, so both files are complete before a
  // helper starts.
  void Answer(int exit, const std::string& out) {
    std::ofstream(folder / "exit.txt") << exit;
    std::ofstream(folder / "out.txt") << out;
  }
  // Gives one entry per line, so an argument containing a newline would come back as several.
  Args Recorded() {
    std::ifstream in(folder / "args.txt");
    Args args;
    for (std::string line; std::getline(in, line);) args.push_back(line);
    return args;
  }
};
}  // namespace

TEST(DialogHelpers, MessageBoxAnswersThroughTheHelper) {
  FakeHelper fake;
  // The first slot is the zenity program and the empty ones count as not installed, so the zenity
  // arguments and exit codes apply.
  Programs p{fake.script, "", ""};
  SetProgramsForTesting(&p);
  struct Case {
    unsigned type;
    int exit;
    const char* out;
    int answer;
  } cases[] = {{1, 0, "", 1}, {1, 1, "", 7}, {3, 1, "No\n", 7}, {3, 1, "", 2}, {4, 0, "", 1}, {0, 0, "", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.exit));
    fake.Answer(c.exit, c.out);
    EXPECT_EQ(ShowMessageBox("Caption", "Text", "", c.type, nullptr), c.answer);
  }
  // Texts pass as single arguments, never through a shell; markup is off.
  fake.Answer(0, "");
  // If a shell ever saw this caption, its command substitution would create a file called pwned in
  // the working directory; the stat call below checks that none exists.
  ShowMessageBox("$(touch pwned) 'a\" b", "-x; rm -rf / <b>bold</b>", "", 0, nullptr);
  EXPECT_EQ(fake.Recorded(), (Args{"--info", "--no-markup", "--title=$(touch pwned) 'a\" b",
                                   "--text=-x; rm -rf / <b>bold</b>"}));
  struct stat st;
  EXPECT_NE(stat("pwned", &st), 0);
}

TEST(DialogHelpers, PanelsAndUrlsThroughTheHelper) {
  FakeHelper fake;
  Programs p{fake.script, "", fake.script};
  SetProgramsForTesting(&p);
  std::string path;
  fake.Answer(0, "/tmp/chosen \xc3\xa9.syx\n");
  ASSERT_TRUE(ShowFilePanel("Export", true, "Bass.syx", &path, nullptr));
  EXPECT_EQ(path, "/tmp/chosen \xc3\xa9.syx");
  EXPECT_EQ(fake.Recorded(), (Args{"--file-selection", "--title=Export", "--save", "--confirm-overwrite",
                                   "--filename=Bass.syx"}));
  fake.Answer(1, "");
  EXPECT_FALSE(ShowFilePanel("Import", false, "", &path, nullptr));
  fake.Answer(0, "/tmp/a.mid\n");
  ASSERT_TRUE(ShowFilePanel("Import", false, "", &path, nullptr, nullptr, "mid"));
  EXPECT_EQ(fake.Recorded(), (Args{"--file-selection", "--title=Import", "--file-filter=*.mid | *.mid",
                                   "--file-filter=All files | *"}));
  fake.Answer(0, "");
  EXPECT_TRUE(OpenUrl("http://www.example.com/", nullptr));
  EXPECT_EQ(fake.Recorded(), (Args{"http://www.example.com/"}));
  fake.Answer(4, "");
  EXPECT_FALSE(OpenUrl("http://www.example.com/", nullptr));
  EXPECT_FALSE(OpenUrl("", nullptr));
}

// Two separate causes must lead to the same fall-back: no helper with a display present, then a
// helper present without a display. Each time the box answers 0 and prints caption and text on
// stderr, while panels and URLs answer false.
TEST(DialogHelpers, WithoutADisplayOrAHelperTheMessageGoesToStderr) {
  FakeHelper fake;
  Programs none{"", "", ""};
  SetProgramsForTesting(&none);
  testing::internal::CaptureStderr();
  EXPECT_EQ(ShowMessageBox("Caption", "No helper", "", 1, nullptr), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Caption: No helper\n");
  std::string path = "kept";
  EXPECT_FALSE(ShowFilePanel("t", false, "", &path, nullptr));
  EXPECT_EQ(path, "kept");
  EXPECT_FALSE(OpenUrl("http://x/", nullptr));

  Programs p{fake.script, "", fake.script};
  SetProgramsForTesting(&p);
  // The helper is set again by now, so the missing display alone must stop it from being used. The
  // fixture's destructor restores the variable.
  unsetenv("DISPLAY");
  testing::internal::CaptureStderr();
  EXPECT_EQ(ShowMessageBox("Caption", "No display", "", 0, nullptr), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Caption: No display\n");
  EXPECT_FALSE(ShowFilePanel("t", false, "", &path, nullptr));
  EXPECT_FALSE(OpenUrl("http://x/", nullptr));
}

TEST(DialogHelpers, AMessageNobodyWaitsForReturnsAtOnceAndIsReapedLater) {
  FakeDialogProgram zenity(true);
  const Programs p{zenity.Script(), "", ""};
  SetProgramsForTesting(&p);
  // The helper does not answer until released; the call returns all the same. It holds none of
  // the caller's descriptors: a pipe that is the caller's stderr (as a plug-in scanner's output
  // is) and also open under a descriptor of its own ends once the caller closes it.
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const int savedStderr = dup(2);
  dup2(pipeFds[1], 2);
  ShowMessageWithoutWaiting("Caption", "Damaged", "");
  dup2(savedStderr, 2);
  close(savedStderr);
  close(pipeFds[1]);
  ASSERT_TRUE(EventuallyTrue([&] { return zenity.Ran(); }));
  EXPECT_EQ(zenity.Recorded(), (Args{"--info", "--no-markup", "--title=Caption", "--text=Damaged"}));
  EXPECT_EQ(ReapFinishedHelpers(), 1);
  pollfd end{pipeFds[0], POLLIN, 0};
  ASSERT_EQ(poll(&end, 1, 0), 1);  // the running helper does not keep the pipe open
  EXPECT_NE(end.revents & POLLHUP, 0);
  close(pipeFds[0]);
  zenity.Release();
  EXPECT_TRUE(EventuallyTrue([] { return ReapFinishedHelpers() == 0; }));

  // Without a display, or without a helper, the message goes to stderr.
  unsetenv("DISPLAY");
  testing::internal::CaptureStderr();
  ShowMessageWithoutWaiting("Caption", "No display", "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Caption: No display\n");
  setenv("DISPLAY", ":99", 1);
  const Programs none{"", "", ""};
  SetProgramsForTesting(&none);
  testing::internal::CaptureStderr();
  ShowMessageWithoutWaiting("Caption", "No helper", "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Caption: No helper\n");
  const Programs missing{"/nonexistent/zenity", "", ""};
  SetProgramsForTesting(&missing);
  testing::internal::CaptureStderr();
  ShowMessageWithoutWaiting("Caption", "Cannot start", "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Caption: Cannot start\n");
  EXPECT_EQ(ReapFinishedHelpers(), 0);
  SetProgramsForTesting(nullptr);
}

// A plug-in shares its process with a host, so running a child must not replace the SIGCHLD
// handler. Passing null as the new action makes sigaction just report the current one. Getting
// exit code 3 back requires that the child was waited for. A program that can't be run and an
// empty argument list both report not started.
TEST(HelperPrograms, ChildIsReapedAndSigchldIsLeftAlone) {
  struct sigaction before, after;
  sigaction(SIGCHLD, nullptr, &before);
  HelperResult r = RunHelperProgram({"/bin/sh", "-c", "printf 'a b'; exit 3"}, nullptr);
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.output, "a b");
  sigaction(SIGCHLD, nullptr, &after);
  EXPECT_EQ(before.sa_handler, after.sa_handler);
  EXPECT_FALSE(RunHelperProgram({"/nonexistent/helper"}, nullptr).started);
  EXPECT_FALSE(RunHelperProgram({}, nullptr).started);
}

// A host that ignores SIGCHLD has its children reaped by the kernel: the wait still ends, and
// with the helper's status gone a box answers 0 (never "OK"), a panel false.
TEST(HelperPrograms, AHostThatIgnoresSigchldGetsNoAnswerButTheWaitEnds) {
  struct sigaction ignored {
  }, before;
  ignored.sa_handler = SIG_IGN;
  sigaction(SIGCHLD, &ignored, &before);
  const HelperResult r = RunHelperProgram({"/bin/sh", "-c", "printf '/tmp/a.syx'; exit 0"}, nullptr);
  FakeDialogProgram zenity;
  const Programs p{zenity.Script(), "", ""};
  SetProgramsForTesting(&p);
  ShowMessageWithoutWaiting("Caption", "Damaged", "");
  const bool allReaped = EventuallyTrue([] { return ReapFinishedHelpers() == 0; });
  SetProgramsForTesting(nullptr);
  sigaction(SIGCHLD, &before, nullptr);
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.output, "/tmp/a.syx");
  EXPECT_EQ(r.exitCode, -1);
  EXPECT_EQ(MessageBoxAnswer(kZenity, 1, r), 0);
  std::string path = "unchanged";
  EXPECT_FALSE(FilePanelAnswer(r, &path));
  EXPECT_TRUE(allReaped);
}

// The helper is run from a callback of the loop, which is therefore busy until the child ends.
// Passing the loop lets the wait dispatch its events, so the repeating timer still fires during
// the 0.3 seconds.
TEST(HelperPrograms, TheLoopKeepsRunningWhileAHelperRuns) {
  UILoop loop;
  int fired = 0;
  UILoopTimer timer(
      loop, 5 * 1000 * 1000, true, [](void* d) { ++*static_cast<int*>(d); }, &fired);
  timer.Start();
  HelperResult r;
  loop.Post([&] { r = RunHelperProgram({"/bin/sh", "-c", "sleep 0.3; echo done"}, &loop); });
  // One turn is enough: it runs the posted call, which returns after the helper has finished, so
  // the output can be checked at once. The newline is kept here; stripping it is left to
  // FilePanelAnswer.
  loop.RunOnce(0);
  EXPECT_EQ(r.output, "done\n");
  EXPECT_GT(fired, 0);  // timers fired during the wait, on this (the dispatching) thread
}

// A wait the caller gives up (the editor closing): the helper is ended by its pid and reaped,
// also one that ignores SIGTERM, and the result says so; the loop ticked meanwhile.
TEST(HelperPrograms, ACancelledWaitEndsTheHelper) {
  TempFolder folder;
  const std::string pidFile = folder.Path() + "/pid";
  const std::string writePid =
      "echo $$ > '" + pidFile + ".tmp'; mv '" + pidFile + ".tmp' '" + pidFile + "'; ";
  const std::pair<const char*, std::string> helpers[] = {
      {"ends on SIGTERM", writePid + "exec sleep 1000"},
      {"ignores SIGTERM", "trap '' TERM; " + writePid + "while :; do sleep 0.05; done"},
  };
  for (const auto& [name, script] : helpers) {
    SCOPED_TRACE(name);
    std::remove(pidFile.c_str());
    UILoop loop;
    int fired = 0;
    UILoopTimer timer(
        loop, 5 * 1000 * 1000, true, [](void* d) { ++*static_cast<int*>(d); }, &fired);
    timer.Start();
    int pid = 0;
    HelperResult r;
    loop.Post([&] {
      r = RunHelperProgram({"/bin/sh", "-c", script}, &loop, [&] {
        std::ifstream in(pidFile);
        return fired >= 3 && static_cast<bool>(in >> pid);
      });
    });
    loop.RunOnce(0);
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.exitCode, -1);
    ASSERT_GT(pid, 0);
    errno = 0;
    EXPECT_NE(kill(pid, 0), 0);
    EXPECT_EQ(errno, ESRCH);  // reaped: no zombie left behind
    EXPECT_EQ(MessageBoxAnswer(kZenity, 1, r), 0);
    std::string path = "unchanged";
    EXPECT_FALSE(FilePanelAnswer(r, &path));
    EXPECT_EQ(path, "unchanged");
  }
}

// --- a host that reaps its own children ------------------------------------------------------------

namespace {
constexpr int kCannotIsolate = 77;

// Runs body in a child process, as pid 1 of a new pid namespace with its own /proc when
// newPidNamespace (so that writing /proc/sys/kernel/ns_last_pid chooses the pid of the next child).
// Answers what body reported ("" when it found nothing wrong); *isolated is false when the
// namespace cannot be made or body leaves with kCannotIsolate.
std::string RunInChild(const std::function<std::string()>& body, bool newPidNamespace, bool* isolated) {
  *isolated = true;
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return "no pipe";
  const pid_t outer = fork();
  if (outer == 0) {
    close(report[0]);
    if (newPidNamespace && unshare(CLONE_NEWPID | CLONE_NEWNS) != 0) _exit(kCannotIsolate);
    const pid_t init = newPidNamespace ? fork() : 0;  // pid 1 of the new namespace
    if (init == 0) {
      if (newPidNamespace && (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                              mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0))
        _exit(kCannotIsolate);
      const std::string text = body();
      if (!text.empty() && write(report[1], text.data(), text.size()) < 0) _exit(1);
      _exit(0);  // ends every process left in the namespace
    }
    close(report[1]);
    int status = 0;
    if (init < 0 || waitpid(init, &status, 0) != init) _exit(kCannotIsolate);
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
  }
  close(report[1]);
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = read(report[0], buffer, sizeof(buffer))) != 0;) {
    if (n > 0) text.append(buffer, static_cast<size_t>(n));
    if (n < 0 && errno != EINTR) break;
  }
  close(report[0]);
  int status = 0;
  if (outer < 0 || waitpid(outer, &status, 0) != outer) return "lost the child process";
  if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotIsolate) *isolated = false;
  if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != kCannotIsolate))
    text += " (the child ended badly)";
  return text;
}

// From here on this process and its children work as under a kernel without pidfds: clone3 is
// unknown and clone refuses CLONE_PIDFD (the C library's spawn still works). Leaves with
// kCannotIsolate when the filter cannot be set.
void RefusePidfds() {
  constexpr unsigned kClonePidfd = 0x1000;
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone3, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),  // the flags' low word
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, kClonePidfd, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EINVAL),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(sizeof(filter) / sizeof(filter[0])), filter};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
    _exit(kCannotIsolate);
}

// How many pidfds this process holds.
int OpenPidfds() {
  int count = 0;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ignored))
    if (std::filesystem::read_symlink(entry.path(), ignored).string() == "anon_inode:[pidfd]") ++count;
  return count;
}

// A host that reaps its children takes SIGCHLD (here its handler only notes it; the reaping is
// done where the host's loop would do it).
void TakeSigchld() {
  struct sigaction taken {};
  taken.sa_handler = [](int) {};
  taken.sa_flags = SA_RESTART;
  sigaction(SIGCHLD, &taken, nullptr);
}

// The host's own child, given the pid that `pid` had (free again): it waits until its release
// descriptor is closed, then exits with exitCode.
struct HostChild {
  pid_t pid = -1;
  int release = -1;
  HostChild(pid_t wanted, int exitCode) {
    std::ofstream("/proc/sys/kernel/ns_last_pid") << wanted - 1;
    int fds[2];
    if (pipe(fds) != 0) return;
    pid = fork();
    if (pid == 0) {
      close(fds[1]);
      char c;
      while (read(fds[0], &c, 1) < 0 && errno == EINTR) {}
      _exit(exitCode);
    }
    close(fds[0]);
    release = fds[1];
  }
  void Release() {
    if (release >= 0) close(release);
    release = -1;
  }
  // What the host's own wait for it finds: "exit N", "signal N" or the wait's error.
  std::string Wait() {
    Release();
    int status = 0;
    pid_t w;
    while ((w = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {}
    if (w != pid) return std::string("waitpid: ") + std::strerror(errno);
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return "exit " + std::to_string(WEXITSTATUS(status));
  }
};

bool IsZombie(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// A message nobody waits for: its helper ends and the host reaps it (waitpid(-1)); the host's
// next child takes its pid and ends too. The plug-in's next reap must leave that child's status to
// the host.
std::string UnwaitedMessageTheHostReaps(bool pidfds) {
  FakeDialogProgram zenity;  // answers at once
  const Programs p{zenity.Script(), "", ""};
  SetProgramsForTesting(&p);
  ShowMessageWithoutWaiting("Caption", "Damaged", "");
  std::string report;
  if (OpenPidfds() != (pidfds ? 1 : 0)) report += "pidfds held: " + std::to_string(OpenPidfds()) + "; ";
  int status = 0;
  const pid_t helper = waitpid(-1, &status, 0);
  if (helper <= 0) return "the helper did not start";
  HostChild child(helper, 42);
  if (child.pid != helper) return "the pid was not reused";
  child.Release();
  if (!EventuallyTrue([&] { return IsZombie(child.pid); })) return "the host's child did not end";
  const int running = ReapFinishedHelpers();
  if (running != 0) report += "helpers still running: " + std::to_string(running) + "; ";
  const std::string host = child.Wait();
  if (host != "exit 42") report += "the host's wait found " + host;
  SetProgramsForTesting(nullptr);
  return report;
}

// A box the user has not answered yet: its helper ends (its output stays open through a child of
// its own) and the host reaps it; the host's next child takes its pid. Then either the editor
// closes (the wait is cancelled) or the helper's output ends; the box answers 0 and the host's
// child is neither signalled nor reaped by the plug-in.
std::string BoxWhoseHelperTheHostReaps(bool editorCloses) {
  TempFolder folder;
  const std::string script = folder / "zenity";
  {
    std::ofstream s(script);
    s << "#!/bin/sh\nd=$(dirname \"$0\")\n( while [ ! -e \"$d/go\" ]; do sleep 0.02; done ) &\n"
         "echo $$ > \"$d/pid.tmp\"; mv \"$d/pid.tmp\" \"$d/pid\"\nexit 0\n";
  }
  chmod(script.c_str(), 0755);
  const Programs p{script, "", ""};
  SetProgramsForTesting(&p);
  setenv("DISPLAY", ":99", 1);
  UILoop loop;
  int fired = 0;
  UILoopTimer timer(
      loop, 5 * 1000 * 1000, true, [](void* d) { ++*static_cast<int*>(d); }, &fired);
  timer.Start();
  std::unique_ptr<HostChild> child;
  std::string report;
  int answer = -1;
  loop.Post([&] {
    answer = ShowMessageBox("Caption", "Text", "", 1, &loop, [&] {
      if (child) return editorCloses;
      pid_t helper = 0;
      std::ifstream in(folder / "pid");
      if (!(in >> helper) || !IsZombie(helper)) return false;
      int status = 0;
      waitpid(helper, &status, 0);  // the host reaps every child that ends
      child = std::make_unique<HostChild>(helper, editorCloses ? 42 : 0);
      if (child->pid != helper) report += "the pid was not reused; ";
      if (editorCloses) return true;
      child->Release();
      std::ofstream(folder / "go").put('x');  // the helper's output ends
      return false;
    });
  });
  loop.RunOnce(0);
  std::ofstream(folder / "go").put('x');
  SetProgramsForTesting(nullptr);
  if (!child) return report + "the wait ended before the helper did";
  if (answer != 0) report += "the box answered " + std::to_string(answer) + "; ";
  const std::string host = child->Wait();
  if (host != (editorCloses ? "exit 42" : "exit 0")) report += "the host's wait found " + host;
  return report;
}
}  // namespace

// Only the helper itself is ever signalled or reaped: a host that reaps its children frees the
// helper's pid, and the host's next child that takes it keeps its own status and is never ended.
TEST(HelperPrograms, AHostsChildThatTakesAReapedHelpersPidIsLeftToTheHost) {
  if (geteuid() != 0) GTEST_SKIP() << "pid reuse is forced in a pid namespace, which needs root";
  const std::pair<const char*, std::function<std::string(bool)>> cases[] = {
      {"a message nobody waits for, reaped later", UnwaitedMessageTheHostReaps},
      {"a box whose editor closes", [](bool) { return BoxWhoseHelperTheHostReaps(true); }},
      {"a box whose helper's output ends", [](bool) { return BoxWhoseHelperTheHostReaps(false); }},
  };
  for (const bool pidfds : {true, false}) {
    for (const auto& [name, body] : cases) {
      SCOPED_TRACE(std::string(name) + (pidfds ? "" : ", without pidfds"));
      bool isolated = true;
      const std::string report = RunInChild(
          [&, body = body] {
            if (!pidfds) RefusePidfds();
            TakeSigchld();
            return body(pidfds);
          },
          true, &isolated);
      if (!isolated) GTEST_SKIP() << "cannot make a pid namespace with its own /proc, or refuse pidfds";
      EXPECT_EQ(report, "");
    }
  }
}

// Without pidfds, a host that leaves SIGCHLD alone reaps nothing but its own children: the helper
// is reaped by its pid and its answer comes through. A wait the editor gives up leaves the helper
// running, never signalled by a pid that may not be its own, and reaped once it has ended.
TEST(HelperPrograms, WithoutPidfdsAHostThatLeavesSigchldAloneStillGetsAnswersAndNoZombies) {
  bool isolated = true;
  const std::string report = RunInChild(
      [] {
        RefusePidfds();
        std::string problems;
        const HelperResult r = RunHelperProgram({"/bin/sh", "-c", "echo $$; exit 3"}, nullptr);
        const pid_t helper = static_cast<pid_t>(std::atoi(r.output.c_str()));
        if (!r.started || r.exitCode != 3 || helper <= 0)
          problems += "the run answered " + std::to_string(r.exitCode) + " '" + r.output + "'; ";
        if (helper > 0 && kill(helper, 0) == 0) problems += "the helper was not reaped; ";
        if (OpenPidfds() != 0) problems += "pidfds held; ";

        TempFolder folder;
        const std::string pidFile = folder / "pid";
        UILoop loop;
        int fired = 0;
        UILoopTimer timer(
            loop, 5 * 1000 * 1000, true, [](void* d) { ++*static_cast<int*>(d); }, &fired);
        timer.Start();
        HelperResult cancelled;
        const std::string script = "echo $$ > '" + pidFile + ".tmp'; mv '" + pidFile + ".tmp' '" + pidFile +
                                   "'; while [ ! -e '" + folder / "go" + "' ]; do sleep 0.02; done";
        pid_t running = 0;
        loop.Post([&] {
          cancelled = RunHelperProgram({"/bin/sh", "-c", script}, &loop, [&] {
            std::ifstream in(pidFile);
            return static_cast<bool>(in >> running);
          });
        });
        loop.RunOnce(0);
        if (!cancelled.cancelled || running <= 0) return problems + "the wait was not cancelled";
        if (kill(running, 0) != 0) problems += "the helper was signalled; ";
        if (ReapFinishedHelpers() != 1) problems += "the helper is not kept; ";
        std::ofstream(folder / "go").put('x');
        if (!EventuallyTrue([] { return ReapFinishedHelpers() == 0; }))
          problems += "the helper was not reaped; ";
        if (kill(running, 0) == 0) problems += "a zombie is left; ";
        return problems;
      },
      false, &isolated);
  if (!isolated) GTEST_SKIP() << "cannot refuse pidfds";
  EXPECT_EQ(report, "");
}

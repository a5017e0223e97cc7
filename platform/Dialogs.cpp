#include "platform/Dialogs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/UILoop.h"

extern char** environ;

namespace {
void ReadAvailable(int fd, std::string* out, bool* eof) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof(buffer));
    if (n > 0) {
      out->append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n == 0) *eof = true;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) *eof = true;
    return;
  }
}

std::string FindInPath(const char* name) {
  const char* path = std::getenv("PATH");
  std::string p = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  // With "/a::/b" the entries are "/a", "." and "/b"; then start is 7, past the size of 6, and the
  // search ends. The test is <= so that a trailing colon still yields its empty last entry.
  while (start <= p.size()) {
    size_t end = p.find(':', start);
    if (end == std::string::npos) end = p.size();
    // An empty entry means the current folder.
    std::string candidate(end > start ? p.substr(start, end - start) : std::string(1, '.'));
    candidate.push_back('/');
    candidate.append(name);
    struct stat st;
    // Folders carry execute permission too, so access alone would accept a folder of that name.
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
      return candidate;
    start = end + 1;
  }
  return "";
}

// A helper we started. The host owns SIGCHLD and may reap any child of the process (waitpid(-1)
// in its handler, or SIGCHLD ignored), after which the helper's pid can belong to the host's next
// child. So a helper is signalled and reaped only through its pidfd, which refers to that one
// process however its pid is reused. Without a pidfd (a kernel without them) it is never
// signalled, and it is reaped by pid only while the host leaves its children to us (see
// HostLeavesChildrenToUs).
struct Child {
  pid_t pid = -1;
  int pidfd = -1;
};

// waitid's "wait for the child a pidfd refers to" (P_PIDFD), which older C libraries do not name.
constexpr idtype_t kByPidfd = static_cast<idtype_t>(3);
constexpr int kClonePidfd = 0x1000;                            // CLONE_PIDFD
constexpr unsigned kCloseRangeCloexec = 1u << 2;               // CLOSE_RANGE_CLOEXEC
constexpr unsigned long kSigsetBytes = sizeof(unsigned long);  // the kernel's signal set
constexpr size_t kChildStackBytes = 64 * 1024;

// The kernel's sigaction on x86-64; the handler 0 is SIG_DFL, 1 SIG_IGN.
struct KernelSigaction {
  unsigned long handler, flags, restorer, mask;
};

// Everything the child needs, made before it exists. It shares this process's memory until its
// exec, on a stack of its own, while other threads run on (and may hold locks, the allocator's
// among them): it calls no library function but syscall() and touches no memory but this.
struct ExecPlan {
  const char* path = nullptr;
  char* const* argv = nullptr;
  char* const* envp = nullptr;
  const sigset_t* mask = nullptr;  // the calling thread's signal mask, the helper's
  int stdoutFd = -1;               // the helper's standard output; -1: /dev/null
  bool quiet = false;              // standard error on /dev/null, nothing inherited from 3 up
  int error = 0;                   // set by the child when it cannot exec
};

// fd becomes the helper's descriptor target (inherited across exec).
__attribute__((no_sanitize("address", "undefined", "thread"), noinline)) bool MoveDescriptor(int fd,
                                                                                             int target) {
  if (fd == target) return syscall(SYS_fcntl, fd, F_SETFD, 0) == 0;
  return syscall(SYS_dup3, fd, target, 0) == target;
}

__attribute__((no_sanitize("address", "undefined", "thread"), noinline)) bool NullOn(int target, int mode) {
  const long fd = syscall(SYS_openat, AT_FDCWD, "/dev/null", mode | O_CLOEXEC);
  return fd >= 0 && MoveDescriptor(static_cast<int>(fd), target);
}

// The child's side of the spawn, up to exec. The host's signal handlers are not ours to run (one
// run here would work on the host's memory), so every handled signal goes back to its default
// before the signal mask, blocked across the clone, is restored.
__attribute__((no_sanitize("address", "undefined", "thread"), noinline)) int ExecChild(void* argument) {
  ExecPlan& plan = *static_cast<ExecPlan*>(argument);
  for (int sig = 1; sig <= 64; ++sig) {
    KernelSigaction old{};
    if (syscall(SYS_rt_sigaction, sig, nullptr, &old, kSigsetBytes) == 0 && old.handler > 1) {
      const KernelSigaction byDefault{};
      syscall(SYS_rt_sigaction, sig, &byDefault, nullptr, kSigsetBytes);
    }
  }
  syscall(SYS_rt_sigprocmask, SIG_SETMASK, plan.mask, nullptr, kSigsetBytes);
  bool ok = plan.stdoutFd >= 0 ? MoveDescriptor(plan.stdoutFd, 1) : NullOn(1, O_WRONLY);
  ok = ok && NullOn(0, O_RDONLY);
  if (ok && plan.quiet) {
    ok = NullOn(2, O_WRONLY);
    // Everything from 3 up closes at exec; a kernel without that flag closes them one by one.
    if (ok && syscall(SYS_close_range, 3u, ~0u, kCloseRangeCloexec) != 0)
      for (int fd = 3; fd < 65536; ++fd) syscall(SYS_close, fd);
  }
  int error = EBADF;
  if (ok) {
    syscall(SYS_execve, plan.path, plan.argv, plan.envp);
    error = errno;
  }
  plan.error = error;  // set on failure alone: the parent reads it once we have exec'd or ended
  syscall(SYS_exit_group, 127);
  return 127;
}
}  // namespace

// The C library's clone under the name sanitizers do not intercept (their clone treats every
// clone as a fork, which a child sharing our memory is not).
extern "C" int __clone(int (*fn)(void*), void* stack, int flags, void* arg, ...);

namespace {
// Without a pidfd, the helper's pid stays ours until we reap it only while the host does not take
// SIGCHLD: a host with a handler, or one that ignores it, reaps its children itself (and so the
// helper too).
bool HostLeavesChildrenToUs() {
  struct sigaction current;
  if (sigaction(SIGCHLD, nullptr, &current) != 0) return false;
  return (current.sa_flags & (SA_SIGINFO | SA_NOCLDWAIT)) == 0 && current.sa_handler == SIG_DFL;
}

// Reaps the helper once it has ended, waiting for that when `wait`; false while it runs. *exitCode:
// its exit status, -1 when it died by a signal or the host reaped it (ECHILD: its status is gone).
// A helper held by pid alone that the host may reap counts as ended at once: we cannot tell.
bool ReapHelper(const Child& child, bool wait, int* exitCode) {
  *exitCode = -1;
  if (child.pidfd >= 0) {
    siginfo_t info{};
    int rc;
    while ((rc = waitid(kByPidfd, static_cast<id_t>(child.pidfd), &info, WEXITED | (wait ? 0 : WNOHANG))) <
               0 &&
           errno == EINTR) {}
    if (rc == 0 && info.si_pid == 0) return false;
    if (rc == 0 && info.si_code == CLD_EXITED) *exitCode = info.si_status;
    return true;
  }
  if (!HostLeavesChildrenToUs()) return true;
  int status = 0;
  pid_t w;
  while ((w = waitpid(child.pid, &status, wait ? 0 : WNOHANG)) < 0 && errno == EINTR) {}
  if (w == 0) return false;
  if (w == child.pid && WIFEXITED(status)) *exitCode = WEXITSTATUS(status);
  return true;
}

void Release(Child* child) {
  if (child->pidfd >= 0) close(child->pidfd);
  child->pidfd = -1;
}

// Starts argv[0] (looked up in PATH unless it holds a '/') with standard input on /dev/null,
// standard output on stdoutFd (-1: /dev/null) and, when quiet, standard error on /dev/null and no
// other descriptor of ours. Never a shell: the arguments reach the program as they are. A pid -1
// when it cannot be started.
//
// The child is made as the C library's spawn makes it (sharing our memory, this thread suspended
// until the exec, so a large host copies nothing), and its pidfd is made with it: opening one by
// pid afterwards could open another process, as the child may have ended, been reaped by the
// host and its pid reused before the open. A kernel whose clone does not know CLONE_PIDFD ignores
// it (the child is then held by pid); one that refuses it gets the C library's spawn, also held
// by pid.
Child Spawn(const std::vector<std::string>& argv, int stdoutFd, bool quiet) {
  Child child;
  const std::string path = argv[0].find('/') != std::string::npos ? argv[0] : FindInPath(argv[0].c_str());
  if (path.empty()) return child;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  void* stack =
      mmap(nullptr, kChildStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (stack != MAP_FAILED) {
    sigset_t all, mask;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &mask);
    ExecPlan plan;
    plan.path = path.c_str();
    plan.argv = args.data();
    plan.envp = environ;
    plan.mask = &mask;
    plan.stdoutFd = stdoutFd;
    plan.quiet = quiet;
    int pidfd = -1;
    const pid_t pid = __clone(ExecChild, static_cast<char*>(stack) + kChildStackBytes,
                              CLONE_VM | CLONE_VFORK | kClonePidfd | SIGCHLD, &plan, &pidfd);
    pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    munmap(stack, kChildStackBytes);  // the child has exec'd or ended: its stack is free
    if (pid > 0) {
      child.pid = pid;
      child.pidfd = pidfd;
      if (plan.error == 0) return child;
      int exitCode;
      ReapHelper(child, true, &exitCode);
      Release(&child);
      return Child{};
    }
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (stdoutFd >= 0)
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
  else
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (quiet) {
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  }
  pid_t spawned = -1;
  const int rc = posix_spawn(&spawned, path.c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc == 0) child.pid = spawned;
  return child;
}

// Helpers not waited for, not yet reaped (each holds its pidfd). Never freed: a helper may
// outlive the unload of this file's static objects.
struct Unwaited {
  std::mutex mutex;
  std::vector<Child> children;
};
Unwaited& UnwaitedHelpers() {
  static Unwaited* helpers = new Unwaited;
  return *helpers;
}

void KeepUnwaited(const Child& child) {
  Unwaited& helpers = UnwaitedHelpers();
  std::lock_guard<std::mutex> lock(helpers.mutex);
  helpers.children.push_back(child);
}

// Ends a helper we no longer wait for and reaps it. SIGTERM first (dialog programs close their
// windows on it); one that outlives a second is killed. One held by pid alone is never signalled
// (its pid may be the host's child's by now): it is left running and reaped later, as a message
// nobody waits for is.
void EndHelper(Child* child) {
  if (child->pidfd < 0) {
    KeepUnwaited(*child);
    return;
  }
  int exitCode;
  // ESRCH: it has ended already. Readable: it has ended (or the host reaped it).
  syscall(SYS_pidfd_send_signal, child->pidfd, SIGTERM, nullptr, 0u);
  pollfd ended{child->pidfd, POLLIN, 0};
  while (poll(&ended, 1, 1000) < 0 && errno == EINTR) {}
  if (!ReapHelper(*child, false, &exitCode)) {
    syscall(SYS_pidfd_send_signal, child->pidfd, SIGKILL, nullptr, 0u);
    ReapHelper(*child, true, &exitCode);
  }
  Release(child);
}
}  // namespace

HelperResult RunHelperProgram(const std::vector<std::string>& argv, UILoop* loop,
                              const CancelCheck& cancelled) {
  HelperResult result;
  if (argv.empty() || argv[0].empty()) return result;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return result;
  Child child = Spawn(argv, fds[1], false);
  close(fds[1]);
  if (child.pid < 0) {
    close(fds[0]);
    return result;
  }
  result.started = true;
  const int flags = fcntl(fds[0], F_GETFL);
  fcntl(fds[0], F_SETFL, flags | O_NONBLOCK);
  bool eof = false;
  if (loop && loop->OnLoopThread()) {
    const UILoop::WatchId watch = loop->WatchFd(fds[0], [&] { ReadAvailable(fds[0], &result.output, &eof); });
    while (!eof && !loop->Stopped()) {
      if (cancelled && cancelled()) {
        result.cancelled = true;
        break;
      }
      loop->RunOnce(-1);
    }
    loop->UnwatchFd(watch);
  }
  if (result.cancelled) {
    close(fds[0]);
    EndHelper(&child);
    return result;
  }
  while (!eof) {
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, -1) < 0 && errno != EINTR) break;
    ReadAvailable(fds[0], &result.output, &eof);
  }
  close(fds[0]);
  // -1 also when the host reaped it first (it reaps its children, or ignores SIGCHLD): the answer
  // is then unknown, and every dialog reads -1 as no answer.
  ReapHelper(child, true, &result.exitCode);
  Release(&child);
  return result;
}

namespace dialogs {
namespace {
std::mutex gProgramsMutex;
const Programs* gTestPrograms = nullptr;
Programs gTestCopy;

bool HaveDisplay() {
  const char* d = std::getenv("DISPLAY");
  return d && *d;
}

void ToStderr(const std::string& caption, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

// Starts argv with standard input and output on /dev/null; the child is not waited for.
bool StartUnwaited(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) return false;
  // The helper outlives the call: it must hold none of the host's descriptors open (a plug-in
  // scanner's output pipe would not end while the box stays).
  const Child child = Spawn(argv, -1, true);
  if (child.pid < 0) return false;
  KeepUnwaited(child);
  return true;
}

// Picks the dialog program: zenity, else kdialog.
Tool PickTool(const Programs& programs, std::string* program) {
  if (!programs.zenity.empty()) {
    *program = programs.zenity;
    return kZenity;
  }
  if (!programs.kdialog.empty()) {
    *program = programs.kdialog;
    return kKdialog;
  }
  return kNoTool;
}
}  // namespace

// The lock covers just the override; PATH is searched outside it, anew at each call.
Programs FindPrograms() {
  {
    std::lock_guard<std::mutex> lock(gProgramsMutex);
    if (gTestPrograms) return gTestCopy;
  }
  return Programs{FindInPath("zenity"), FindInPath("kdialog"), FindInPath("xdg-open")};
}

void SetProgramsForTesting(const Programs* programs) {
  std::lock_guard<std::mutex> lock(gProgramsMutex);
  // The pointer serves only as a flag that the override is on. The strings are copied, so the
  // caller's struct need not outlive the call.
  gTestPrograms = programs;
  if (programs) gTestCopy = *programs;
}

// For kNoTool the vector is empty, which RunHelperProgram answers with started still false.
std::vector<std::string> MessageBoxArgs(Tool tool, const std::string& program, const std::string& caption,
                                        const std::string& text, const std::string& iconPath, unsigned type) {
  std::vector<std::string> a{program};
  if (tool == kZenity) {
    a.push_back(type == 1 || type == 3 || type == 4 ? "--question" : "--info");
    a.push_back("--no-markup");
    a.push_back("--title=" + caption);
    a.push_back("--text=" + text);
    if (!iconPath.empty()) a.push_back("--window-icon=" + iconPath);
    if (type == 1) {
      a.push_back("--ok-label=OK");
      a.push_back("--cancel-label=Cancel");
    } else if (type == 3) {
      a.push_back("--ok-label=Yes");
      a.push_back("--cancel-label=Cancel");
      a.push_back("--extra-button=No");
    } else if (type == 4) {
      a.push_back("--ok-label=Yes");
      a.push_back("--cancel-label=No");
    }
    return a;
  }
  if (tool == kKdialog) {
    a.push_back("--title");
    a.push_back(caption);
    if (!iconPath.empty()) {
      a.push_back("--icon");
      a.push_back(iconPath);
    }
    if (type == 1) {
      // A yes/no box relabelled as OK/Cancel: Cancel exits with 1, which MessageBoxAnswer reports
      // as 7, not 2.
      a.push_back("--yes-label");
      a.push_back("OK");
      a.push_back("--no-label");
      a.push_back("Cancel");
      a.push_back("--yesno");
    } else if (type == 3) {
      a.push_back("--yesnocancel");
    } else if (type == 4) {
      a.push_back("--yesno");
    } else {
      a.push_back("--msgbox");
    }
    a.push_back(text);
    return a;
  }
  return {};
}

int MessageBoxAnswer(Tool tool, unsigned type, const HelperResult& r) {
  if (!r.started || r.cancelled) return 0;
  const bool question = type == 1 || type == 3 || type == 4;
  if (r.exitCode == 0) return 1;
  if (!question) return 0;
  if (r.exitCode == 1) {
    if (tool == kZenity && type == 3) {
      // The extra button prints its label; Cancel (or closing the window) prints nothing.
      std::string out = r.output;
      while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
      return out == "No" ? 7 : 2;
    }
    return 7;
  }
  if (r.exitCode == 2 && tool == kKdialog && type == 3) return 2;
  return 0;
}

namespace {
// The glob patterns of the file types ("mid syx" -> "*.mid", "*.syx").
std::vector<std::string> TypePatterns(const std::string& fileTypes) {
  std::vector<std::string> patterns;
  size_t start = 0;
  while (start < fileTypes.size()) {
    size_t end = fileTypes.find(' ', start);
    if (end == std::string::npos) end = fileTypes.size();
    std::string type = fileTypes.substr(start, end - start);
    if (type.rfind("*.", 0) == 0) type.erase(0, 2);
    if (!type.empty() && type.front() == '.') type.erase(0, 1);
    if (!type.empty()) patterns.push_back("*." + type);
    start = end + 1;
  }
  return patterns;
}

std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& w : words) text += (text.empty() ? "" : " ") + w;
  return text;
}
}  // namespace

std::vector<std::string> FilePanelArgs(Tool tool, const std::string& program, const std::string& title,
                                       bool save, const std::string& proposedName,
                                       const std::string& fileTypes) {
  std::vector<std::string> a{program};
  const std::string patterns = Joined(TypePatterns(fileTypes));
  if (tool == kZenity) {
    a.push_back("--file-selection");
    if (!title.empty()) a.push_back("--title=" + title);
    // The first filter is the one chosen when the panel opens.
    if (!patterns.empty()) {
      a.push_back("--file-filter=" + patterns + " | " + patterns);
      a.push_back("--file-filter=All files | *");
    }
    if (save) {
      a.push_back("--save");
      a.push_back("--confirm-overwrite");
      if (!proposedName.empty()) a.push_back("--filename=" + proposedName);
    }
    return a;
  }
  if (tool == kKdialog) {
    if (!title.empty()) {
      a.push_back("--title");
      a.push_back(title);
    }
    a.push_back(save ? "--getsavefilename" : "--getopenfilename");
    // The start folder (and proposed name); "./" keeps a name beginning with '-' from reading as
    // an option.
    a.push_back(save && !proposedName.empty()
                    ? (proposedName.front() == '/' ? proposedName : "./" + proposedName)
                    : ".");
    // Filters as "patterns|description" lines, the first one chosen when the panel opens.
    if (!patterns.empty()) a.push_back(patterns + "|" + patterns + "\n*|All files");
    return a;
  }
  return {};
}

bool FilePanelAnswer(const HelperResult& r, std::string* path) {
  if (!r.started || r.cancelled || r.exitCode != 0) return false;
  std::string out = r.output;
  if (!out.empty() && out.back() == '\n') out.pop_back();
  if (!out.empty() && out.back() == '\r') out.pop_back();
  if (out.empty()) return false;
  *path = out;
  return true;
}

bool UrlTarget(const std::string& text, std::string* target) {
  if (text.empty()) return false;
  if (text.find("http") != std::string::npos) {
    if (text.front() == '-') return false;
    *target = text;
    return true;
  }
  std::string path = text;
  // Making the path absolute also disarms a leading '-', which is refused above only for web
  // addresses.
  if (path.front() != '/') {
    char cwd[4096];
    if (!getcwd(cwd, sizeof(cwd))) return false;
    path = std::string(cwd) + "/" + path;
  }
  static const char* hex = "0123456789ABCDEF";
  std::string url = "file://";
  for (unsigned char c : path) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      url.push_back(static_cast<char>(c));
    } else {
      url.push_back('%');
      url.push_back(hex[c >> 4]);
      url.push_back(hex[c & 15]);
    }
  }
  *target = url;
  return true;
}

int ReapFinishedHelpers() {
  Unwaited& helpers = UnwaitedHelpers();
  std::lock_guard<std::mutex> lock(helpers.mutex);
  std::vector<Child> running;
  for (Child& child : helpers.children) {
    int exitCode;
    if (ReapHelper(child, false, &exitCode))
      Release(&child);
    else
      running.push_back(child);
  }
  helpers.children.swap(running);
  return static_cast<int>(helpers.children.size());
}

void ShowMessageWithoutWaiting(const std::string& caption, const std::string& text,
                               const std::string& iconPath) {
  ReapFinishedHelpers();
  std::string program;
  const Tool tool = HaveDisplay() ? PickTool(FindPrograms(), &program) : kNoTool;
  if (tool == kNoTool || !StartUnwaited(MessageBoxArgs(tool, program, caption, text, iconPath, 0)))
    ToStderr(caption, text);
}

int ShowMessageBox(const std::string& caption, const std::string& text, const std::string& iconPath,
                   unsigned type, UILoop* loop, const CancelCheck& cancelled) {
  ReapFinishedHelpers();
  std::string program;
  const Tool tool = HaveDisplay() ? PickTool(FindPrograms(), &program) : kNoTool;
  if (tool == kNoTool) {
    ToStderr(caption, text);
    return 0;
  }
  const HelperResult r =
      RunHelperProgram(MessageBoxArgs(tool, program, caption, text, iconPath, type), loop, cancelled);
  if (!r.started) ToStderr(caption, text);
  return MessageBoxAnswer(tool, type, r);
}

bool ShowFilePanel(const std::string& title, bool save, const std::string& proposedName, std::string* path,
                   UILoop* loop, const CancelCheck& cancelled, const std::string& fileTypes) {
  ReapFinishedHelpers();
  std::string program;
  const Tool tool = HaveDisplay() ? PickTool(FindPrograms(), &program) : kNoTool;
  if (tool == kNoTool) return false;
  return FilePanelAnswer(
      RunHelperProgram(FilePanelArgs(tool, program, title, save, proposedName, fileTypes), loop, cancelled),
      path);
}

bool OpenUrl(const std::string& text, UILoop* loop, const CancelCheck& cancelled) {
  ReapFinishedHelpers();
  std::string target;
  if (!UrlTarget(text, &target) || !HaveDisplay()) return false;
  const std::string program = FindPrograms().xdgOpen;
  if (program.empty()) return false;
  const HelperResult r = RunHelperProgram({program, target}, loop, cancelled);
  return r.started && !r.cancelled && r.exitCode == 0;
}
}  // namespace dialogs

#include "platform/Dialogs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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

// Ends a helper we no longer wait for and reaps it. SIGTERM first (dialog programs close their
// windows on it); one that outlives a second is killed.
void EndHelper(pid_t pid) {
  kill(pid, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    int status = 0;
    const pid_t w = waitpid(pid, &status, WNOHANG);
    if (w == pid || (w < 0 && errno != EINTR)) return;  // reaped, or not ours to reap (ECHILD)
    usleep(10000);
  }
  kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
}

// Starts argv[0] (looked up in PATH) with the given descriptor actions, which it destroys; -1
// when it cannot be started. Never a shell: the arguments reach the program as they are.
pid_t Spawn(const std::vector<std::string>& argv, posix_spawn_file_actions_t* actions) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(actions);
  return rc == 0 ? pid : -1;
}
}  // namespace

HelperResult RunHelperProgram(const std::vector<std::string>& argv, UILoop* loop,
                              const CancelCheck& cancelled) {
  HelperResult result;
  if (argv.empty() || argv[0].empty()) return result;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  const pid_t pid = Spawn(argv, &actions);
  close(fds[1]);
  if (pid < 0) {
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
    EndHelper(pid);
    return result;
  }
  while (!eof) {
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, -1) < 0 && errno != EINTR) break;
    ReadAvailable(fds[0], &result.output, &eof);
  }
  close(fds[0]);
  int status = 0;
  pid_t w;
  do {
    w = waitpid(pid, &status, 0);
  } while (w < 0 && errno == EINTR);
  // ECHILD: the host ignores SIGCHLD or reaped the child itself; its status is unknown.
  if (w == pid && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

namespace dialogs {
namespace {
std::mutex gProgramsMutex;
const Programs* gTestPrograms = nullptr;
Programs gTestCopy;

std::string FindInPath(const char* name) {
  const char* path = std::getenv("PATH");
  std::string p = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= p.size()) {
    size_t end = p.find(':', start);
    if (end == std::string::npos) end = p.size();
    // An empty entry means the current folder.
    std::string candidate(end > start ? p.substr(start, end - start) : std::string(1, '.'));
    candidate.push_back('/');
    candidate.append(name);
    struct stat st;
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
      return candidate;
    start = end + 1;
  }
  return "";
}

bool HaveDisplay() {
  const char* d = std::getenv("DISPLAY");
  return d && *d;
}

void ToStderr(const std::string& caption, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

// Helpers started without waiting, not yet reaped. Never freed: a helper may outlive the unload
// of this file's static objects.
struct Unwaited {
  std::mutex mutex;
  std::vector<pid_t> pids;
};
Unwaited& UnwaitedHelpers() {
  static Unwaited* helpers = new Unwaited;
  return *helpers;
}

// Starts argv with standard input and output on /dev/null; the child is not waited for.
bool StartUnwaited(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The helper outlives the call: it must hold none of the host's descriptors open (a plug-in
  // scanner's output pipe would not end while the box stays).
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  const pid_t pid = Spawn(argv, &actions);
  if (pid < 0) return false;
  Unwaited& helpers = UnwaitedHelpers();
  std::lock_guard<std::mutex> lock(helpers.mutex);
  helpers.pids.push_back(pid);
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

Programs FindPrograms() {
  {
    std::lock_guard<std::mutex> lock(gProgramsMutex);
    if (gTestPrograms) return gTestCopy;
  }
  return Programs{FindInPath("zenity"), FindInPath("kdialog"), FindInPath("xdg-open")};
}

void SetProgramsForTesting(const Programs* programs) {
  std::lock_guard<std::mutex> lock(gProgramsMutex);
  gTestPrograms = programs;
  if (programs) gTestCopy = *programs;
}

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
  std::vector<pid_t> running;
  for (pid_t pid : helpers.pids) {
    int status = 0;
    pid_t w;
    do {
      w = waitpid(pid, &status, WNOHANG);
    } while (w < 0 && errno == EINTR);
    // 0: still running. ECHILD: the host ignores SIGCHLD or reaped the child itself.
    if (w == 0) running.push_back(pid);
  }
  helpers.pids.swap(running);
  return static_cast<int>(helpers.pids.size());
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

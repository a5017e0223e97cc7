#pragma once
// Message boxes, file panels and opening web pages through helper programs: zenity (else
// kdialog) and xdg-open, started with a fixed argument vector and exec (never a shell;
// texts pass as single arguments, zenity's in --option=value form so no text reads as an
// option). The child's standard output comes back through a pipe. Each child is held by a pidfd
// made with it, and only through that is it signalled or reaped, so a host's own child that has
// taken a pid the host freed (reaping every child, or ignoring SIGCHLD) is never touched; the
// process's SIGCHLD disposition is left alone. A helper the host reaped first has no status: its
// dialog answers as without a helper. Where the kernel gives no pidfds a helper is never
// signalled, and is reaped by its pid only while SIGCHLD has its default disposition.
//
// Threads: any thread but the audio thread. Called on the dispatching thread of the given loop,
// the wait runs that loop (nested) so that its timers and windows keep going; elsewhere it
// blocks the calling thread. A wait in the loop ends early when its cancel check (asked on the
// loop's thread after every pass) answers true: the helper is ended and reaped (without pidfds
// it is left running and reaped once it has ended), and the dialog answers as if cancelled (a
// box 0, a panel false, a page false).
#include <functional>
#include <string>
#include <vector>

class UILoop;

struct HelperResult {
  bool started = false;    // the program ran
  bool cancelled = false;  // ended by us when the cancel check answered true
  int exitCode = -1;       // its exit status; -1 when it died by a signal or could not be reaped
  std::string output;      // everything it wrote to its standard output
};

// True when the wait for a helper is to end without its answer.
using CancelCheck = std::function<bool()>;

// Runs argv (argv[0] looked up in PATH unless it holds a '/'); standard input is /dev/null.
// exitCode is -1 also when the host reaped the helper before us.
HelperResult RunHelperProgram(const std::vector<std::string>& argv, UILoop* loop,
                              const CancelCheck& cancelled = nullptr);

namespace dialogs {
enum Tool { kNoTool, kZenity, kKdialog };

// The programs used: zenity, kdialog, xdg-open found in PATH, or the ones tests set. An empty
// path means "not there".
struct Programs {
  std::string zenity, kdialog, xdgOpen;
};
Programs FindPrograms();
// Tests: use these programs instead of searching PATH (null restores the search).
void SetProgramsForTesting(const Programs* programs);

// The argument vectors and the reading of the answers (pure).
// Message box types: 1 OK/Cancel, 3 Yes/No/Cancel, 4 Yes/No, any other OK alone. Answers: the
// default button 1, the alternate 7, the other 2, anything else 0.
std::vector<std::string> MessageBoxArgs(Tool tool, const std::string& program, const std::string& caption,
                                        const std::string& text, const std::string& iconPath, unsigned type);
int MessageBoxAnswer(Tool tool, unsigned type, const HelperResult& result);
// fileTypes: the extensions offered as a filter, separated by spaces ("mid", "mid syx"; a leading
// "." or "*." is allowed); the panel then offers them and "All files" beside them. Empty: no
// filter.
std::vector<std::string> FilePanelArgs(Tool tool, const std::string& program, const std::string& title,
                                       bool save, const std::string& proposedName,
                                       const std::string& fileTypes = "");
// The chosen path (the output without its final newline); false when cancelled or empty.
bool FilePanelAnswer(const HelperResult& result, std::string* path);
// What xdg-open is given for a text: a text holding "http" as it is (a web address), any other
// text as a file: URL of its absolute path. False when no address can be formed (an empty
// text, or one that would read as an option).
bool UrlTarget(const std::string& text, std::string* target);

// The whole dialogs. Without a display or a helper the message goes to stderr and the box
// answers 0; a panel answers false; OpenUrl answers false.
int ShowMessageBox(const std::string& caption, const std::string& text, const std::string& iconPath,
                   unsigned type, UILoop* loop, const CancelCheck& cancelled = nullptr);
bool ShowFilePanel(const std::string& title, bool save, const std::string& proposedName, std::string* path,
                   UILoop* loop, const CancelCheck& cancelled = nullptr, const std::string& fileTypes = "");
bool OpenUrl(const std::string& text, UILoop* loop, const CancelCheck& cancelled = nullptr);

// An OK-only message box that nobody waits for: the helper is started and left running, and this
// returns at once (a caller that must not block, such as a failing plug-in construction inside a
// host's scan). The helper is reaped later, once it has ended, by the next dialog call or by
// ReapFinishedHelpers. Without a display or a helper, or when it cannot start, the message goes
// to stderr. Any thread but the audio thread.
void ShowMessageWithoutWaiting(const std::string& caption, const std::string& text,
                               const std::string& iconPath);
// Reaps every helper started without waiting that has ended; never waits. Answers how many are
// still running. Any thread but the audio thread.
int ReapFinishedHelpers();
}  // namespace dialogs

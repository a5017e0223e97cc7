// thrummel_vsthost: a command-line VST 2.4 host for tests, benchmarks and demos.
//
//   thrummel_vsthost PLUGIN.so [options]
//
// Loads the plug-in, opens it, sets the sample rate and block size, then (in this order) restores
// a state chunk, selects a program, renames it, sets parameters, prints the report, renders MIDI
// to a WAV file, writes the events the plug-in sent back, saves a state chunk, and closes the
// plug-in.
// Every failure prints one line starting with "thrummel_vsthost: " on stderr and exits non-zero.

#include <sndfile.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/vsthost/EditorHost.h"
#include "tools/vsthost/NoteList.h"
#include "tools/vsthost/PluginHost.h"
#include "tools/vsthost/StandardMidiFile.h"
#include "tools/vsthost/Stress.h"

// Plug-ins that draw text through fontconfig leave its matched patterns for the life of the
// process, out of LeakSanitizer's sight; in a sanitizer build of this host that is no leak of ours.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  // The leak checker matches the text after "leak:" against the function, file and module names in
  // a leak's stack, so only leaks with a frame in that library are dropped.
  return "leak:libfontconfig.so\n";
}

namespace {

// Exit code 2 means the command line was wrong and nothing was loaded; 1 means a step of the run
// itself failed. Scripts can tell the two apart.
constexpr int kUsageError = 2;
constexpr int kFailure = 1;
// Longest program name a host may hand to effSetProgramName (without its terminating NUL).
constexpr size_t kMaxProgramName = kVstMaxProgNameLen;

// The limits quoted here are repeated by hand in the option checks in main (for example 1 to 8192
// for --block), so a changed limit has to be changed in both places.
const char kUsage[] =
    "usage: thrummel_vsthost PLUGIN.so [options]\n"
    "  --info               print what the plug-in answers (the default without --out)\n"
    "  --rate HZ            sample rate (default 44100)\n"
    "  --block FRAMES       block size (default 512, 1 to 8192)\n"
    "  --midi FILE.mid      play a Standard MIDI File\n"
    "  --notes LIST         play NOTE:START:LENGTH[:VELOCITY],... (seconds)\n"
    "  --length SECONDS     render length (default: last event + tail)\n"
    "  --tail SECONDS       time rendered after the last event (default 1)\n"
    "  --out FILE.wav       write the output (32-bit float WAV)\n"
    "  --double             render with processDoubleReplacing\n"
    "  --midi-out FILE      write the events the plug-in sent back, one per line:\n"
    "                       FRAME midi|sysex|typeN HEX-BYTES (FRAME from the render's start)\n"
    "  --program N          select program N before rendering\n"
    "  --program-name NAME  rename the current program (effSetProgramName, after --program)\n"
    "  --param I=V          set parameter I to the normalised value V (repeatable)\n"
    "  --load-state FILE    restore a state chunk from FILE (effSetChunk; its answer is printed)\n"
    "  --save-state FILE    save the state chunk to FILE (effGetChunk) before closing\n"
    "  --program-chunk      use the program chunk (index 1) instead of the bank chunk (index 0)\n"
    "  --screenshot FILE    open the plug-in's editor in a window on the current X display, let it\n"
    "                       draw, and write the window's pixels as read back from the X server to\n"
    "                       FILE as PNG (after the parameters are set, before rendering)\n"
    "  --gui                open the plug-in's editor in a window of its own and run until that\n"
    "                       window is closed\n"
    "\n"
    "usage: thrummel_vsthost --stress SECONDS [stress options] PLUGIN.so [PLUGIN.so ...]\n"
    "  validation under stress: several instances of each file, rendered on an audio thread while\n"
    "  other threads set parameters (NaN and infinities too), send MIDI storms (events at and beyond\n"
    "  the end of their block, blocks of 10,000+ events), change and rename programs, read texts,\n"
    "  get and set good and bad chunks, open and click through editors (when DISPLAY is set),\n"
    "  change rate (1e-30 Hz to 1 MHz) and block size, process blocks longer than announced and\n"
    "  reopen instances; every block must be finite, below +12 dBFS, allocation-free and within\n"
    "  100x real time. The run goes in phases; after each, every instance must keep the program\n"
    "  selected on opening, keep its program names and bank chunk unless the phase wrote, restored\n"
    "  or selected one, read back a rename, and pass a probe: a note sounds at its offset, falls\n"
    "  silent after its note-off, all-notes-off silences a held note (at an ordinary rate, and\n"
    "  at 8-9 kHz no louder than at 22.05 kHz). At the end a saved state must restore byte for\n"
    "  byte after a storm of refused chunks. Prints a report; exits 1 on the first failure,\n"
    "  naming the thread, step and seed.\n"
    "  --seed N             seed of every thread's actions (default 1)\n"
    "  --instances N        instances of each file (default 2, at most 16)\n"
    "  --no-allocation-check  count allocations on the audio thread but do not fail on them\n"
    "  --no-editor          never open editors\n"
    "  --no-probe           no liveness probe (for a plug-in that plays no notes)\n"
    "  --no-program-check   no check that a phase kept programs (for a plug-in whose refused\n"
    "                       chunks still change its state)\n";

// Returns the exit code it is given, so a caller can print the message and leave in one statement:
// return Fail(...).
int Fail(const std::string& text, int code = kFailure) {
  std::fprintf(stderr, "thrummel_vsthost: %s\n", text.c_str());
  return code;
}

// Accepts s only when the whole of it is one finite number. strtod also reads "nan" and "inf",
// which isfinite turns away; "1e999" sets errno, "" leaves end at s, and "12x" leaves end on the
// x. v is overwritten even when the answer is false.
bool ToDouble(const char* s, double& v) {
  char* end = nullptr;
  errno = 0;
  v = std::strtod(s, &end);
  return errno == 0 && end != s && *end == '\0' && std::isfinite(v);
}

bool ToInt(const char* s, long& v) {
  char* end = nullptr;
  errno = 0;
  v = std::strtol(s, &end, 10);
  return errno == 0 && end != s && *end == '\0';
}

// Replaces whatever bytes held. An empty file counts as read and gives an empty vector.
bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Closes the stream before asking for its state: buffered bytes may reach the disk only at close,
// so a full disk might otherwise go unnoticed.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  out.close();
  return !out.fail();
}

// Expects every channel to be as long as the first, whose length is taken as the frame count. On
// false, error holds the text for the user.
bool WriteWav(const std::string& path, const std::vector<std::vector<float>>& channels, double rate,
              std::string& error) {
  SF_INFO info{};
  // The header holds whole hertz, so a fractional rate is cut: 44100.5 is written as 44100.
  info.samplerate = int(rate);
  info.channels = int(channels.size());
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) {
    // With no file handle to ask, sf_strerror(nullptr) gives the reason for the failed open.
    error = "cannot write " + path + ": " + sf_strerror(nullptr);
    return false;
  }
  size_t frames = channels.empty() ? 0 : channels[0].size();
  // One frame's samples lie side by side: with 2 channels, frame 3 of channel 1 goes to index 3 *
  // 2 + 1 = 7.
  std::vector<float> interleaved(frames * channels.size());
  for (size_t i = 0; i < frames; ++i)
    for (size_t c = 0; c < channels.size(); ++c) interleaved[i * channels.size() + c] = channels[c][i];
  // The writef call counts frames, not samples, so its answer is compared with frames whatever the
  // number of channels.
  sf_count_t written = sf_writef_float(f, interleaved.data(), sf_count_t(frames));
  // The file is closed even after a short write, and the result of closing counts too, since the
  // last data and the header may be written only then.
  int closeResult = sf_close(f);
  if (written != sf_count_t(frames) || closeResult != 0) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

// Formats one line of the --midi-out file: a note-on of three bytes at frame 480 becomes "480 midi
// 90 3c 64". An event of another type keeps its number, as in "type7", so nothing is dropped.
std::string EventLine(const vsthost::RecordedEvent& e) {
  std::string line = std::to_string(e.frame);
  line += e.type == kVstMidiType    ? " midi"
          : e.type == kVstSysExType ? " sysex"
                                    : " type" + std::to_string(e.type);
  // Room for a space, two hex digits and the terminating NUL; a uint8_t never needs more digits.
  char hex[4];
  for (uint8_t b : e.bytes) {
    std::snprintf(hex, sizeof hex, " %02x", b);
    line += hex;
  }
  return line + "\n";
}

// Opens the editor in a host window (effEditOpen with the window's id), shows or photographs it,
// and closes it again (effEditClose, then the window goes).
int RunEditor(vsthost::PluginHost& host, bool gui, const std::string& screenshot) {
  AEffect* effect = host.Effect();
  if (!(effect->flags & effFlagsHasEditor)) return Fail("the plug-in has no editor");
  // The plug-in points rect at a rectangle of its own, so it is only read here and not freed. Both
  // the answer and the pointer are checked before use.
  ERect* rect = nullptr;
  if (host.Dispatch(effEditGetRect, 0, 0, &rect) == 0 || !rect)
    return Fail("the plug-in gives no editor size");
  const int w = rect->right - rect->left, h = rect->bottom - rect->top;
  vsthost::EditorHost window;
  std::string error;
  std::string title = host.DispatchText(effGetEffectName);
  if (title.empty()) title = "thrummel_vsthost";
  // The window has to exist before effEditOpen, which takes its id as the parent for the editor.
  if (!window.Open(w, h, title, error)) return Fail(error);
  // The pointer argument carries the window id itself, not the address of one; uintptr_t widens it
  // to pointer size first.
  if (host.Dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(static_cast<uintptr_t>(window.WindowId()))) ==
      0)
    return Fail("the plug-in's editor did not open");
  // Plug-ins may draw and handle input only when the host calls effEditIdle, so both waits below
  // are given this callback.
  auto idle = [&host] { host.Dispatch(effEditIdle); };
  int result = 0;
  if (!screenshot.empty()) {
    // A second: long enough for plug-ins that finish starting up on a timer after they open
    // (the instrument shows its program half a second in) and for the editor to draw that.
    window.RunFor(1000, idle);
    // A failure is kept in result rather than returned at once, so that the editor and the window
    // are still closed below.
    if (!window.SaveScreenshot(screenshot, error)) result = Fail(error);
  }
  // With both --screenshot and --gui the picture is taken first and the window then stays open;
  // after a failed screenshot it does not wait for the user.
  if (gui && result == 0) window.RunUntilClosed(idle);
  // The editor goes first because its window is a child of the host's: destroying the parent would
  // destroy the child while the plug-in still uses it.
  host.Dispatch(effEditClose);
  window.Close();
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  // --stress is looked for at every position and before any other parsing, so the stress options
  // may stand on either side of it and the option loop below never sees them.
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--stress") == 0) return vsthost::StressMain(argc, argv);
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0) {
    // Without arguments the usage is an error (stderr, exit code 2); when asked for with --help it
    // is the result (stdout, 0).
    std::fputs(kUsage, argc < 2 ? stderr : stdout);
    return argc < 2 ? kUsageError : 0;
  }
  std::string plugin = argv[1];
  bool info = false, useDouble = false, programChunk = false, gui = false;
  std::string screenshot;
  // A length of -1, like a program of -1 below, means "not given". The option checks refuse
  // negative values, so the user cannot enter either.
  double rate = 44100, tail = 1.0, length = -1;
  long block = 512, program = -1;
  std::string midiPath, notes, outPath, midiOutPath, loadState, saveState, programName;
  std::vector<std::pair<long, double>> params;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the next argument as the option's value and moves i past it, so the loop does not read
    // it as an option. It is taken whatever it looks like: "--out --info" names a file "--info".
    auto value = [&](const char*& v) {
      if (i + 1 >= argc) return false;
      v = argv[++i];
      return true;
    };
    const char* v = nullptr;
    if (a == "--info")
      info = true;
    else if (a == "--double")
      useDouble = true;
    else if (a == "--program-chunk")
      programChunk = true;
    else if (a == "--gui")
      gui = true;
    else if (a == "--screenshot") {
      if (!value(v)) return Fail("--screenshot wants a file", kUsageError);
      screenshot = v;
    } else if (a == "--rate") {
      if (!value(v) || !ToDouble(v, rate) || rate < 8000 || rate > 384000)
        return Fail("--rate wants a sample rate from 8000 to 384000", kUsageError);
    } else if (a == "--block") {
      if (!value(v) || !ToInt(v, block) || block < 1 || block > 8192)
        return Fail("--block wants a block size from 1 to 8192", kUsageError);
    } else if (a == "--tail") {
      if (!value(v) || !ToDouble(v, tail) || tail < 0 || tail > 3600)
        return Fail("--tail wants seconds from 0 to 3600", kUsageError);
    } else if (a == "--length") {
      if (!value(v) || !ToDouble(v, length) || length < 0 || length > 3600)
        return Fail("--length wants seconds from 0 to 3600", kUsageError);
    } else if (a == "--program") {
      // Only the lower bound can be checked here; how many programs there are is known once the
      // plug-in is loaded.
      if (!value(v) || !ToInt(v, program) || program < 0)
        return Fail("--program wants a program number", kUsageError);
    } else if (a == "--program-name") {
      // strlen counts bytes, so a name with multi-byte characters reaches the limit earlier. This
      // check is what keeps the copy into the fixed name buffer further down within bounds.
      if (!value(v) || !*v || std::strlen(v) > kMaxProgramName)
        return Fail("--program-name wants a name of 1 to " + std::to_string(kMaxProgramName) + " characters",
                    kUsageError);
      programName = v;
    } else if (a == "--param") {
      long index;
      double pv;
      const char* eq = nullptr;
      // Relies on left-to-right evaluation: v is set before strchr reads it, and eq before the
      // text is split. "3=0.25" gives index 3 and value 0.25; "=0.25" fails on its empty index.
      // Whether the index exists is left to SetParameter.
      if (!value(v) || !(eq = std::strchr(v, '=')) || !ToInt(std::string(v, size_t(eq - v)).c_str(), index) ||
          !ToDouble(eq + 1, pv))
        return Fail("--param wants INDEX=VALUE", kUsageError);
      params.emplace_back(index, pv);
    } else if (a == "--midi") {
      if (!value(v)) return Fail("--midi wants a file", kUsageError);
      midiPath = v;
    } else if (a == "--notes") {
      if (!value(v)) return Fail("--notes wants a note list", kUsageError);
      notes = v;
    } else if (a == "--out") {
      if (!value(v)) return Fail("--out wants a file", kUsageError);
      outPath = v;
    } else if (a == "--midi-out") {
      if (!value(v)) return Fail("--midi-out wants a file", kUsageError);
      midiOutPath = v;
    } else if (a == "--load-state") {
      if (!value(v)) return Fail("--load-state wants a file", kUsageError);
      loadState = v;
    } else if (a == "--save-state") {
      if (!value(v)) return Fail("--save-state wants a file", kUsageError);
      saveState = v;
    } else {
      return Fail("unknown option " + a + " (see --help)", kUsageError);
    }
  }
  if (!midiPath.empty() && !notes.empty()) return Fail("give --midi or --notes, not both", kUsageError);
  // --midi or --notes alone also renders: no file is written, but the peak and the event count are
  // printed.
  bool render = !outPath.empty() || !midiOutPath.empty() || !midiPath.empty() || !notes.empty();
  const bool editor = gui || !screenshot.empty();
  if (!render && saveState.empty() && loadState.empty() && !editor) info = true;

  // Read every input before loading the plug-in, so a bad file costs no plug-in start-up.
  std::vector<vsthost::HostEvent> events;
  // Read only after the whole command line, because event times become frames at the chosen rate
  // and --rate may follow --midi or --notes.
  if (!midiPath.empty()) {
    vsthost::MidiFileResult r = vsthost::ReadStandardMidiFile(midiPath, rate);
    if (!r.ok) return Fail(r.error);
    events = std::move(r.events);
  } else if (!notes.empty()) {
    vsthost::NoteListResult r = vsthost::ParseNoteList(notes, rate);
    if (!r.ok) return Fail(r.error);
    events = std::move(r.events);
  }
  std::vector<uint8_t> stateIn;
  if (!loadState.empty() && !ReadFile(loadState, stateIn)) return Fail("cannot read state file " + loadState);

  // Takes the last event in the list as the latest one, so the list must be in frame order.
  int64_t lastFrame = events.empty() ? 0 : events.back().frame;
  // An explicit --length wins, even 0, and may cut events off. Otherwise a last event at frame
  // 88200 at 44100 Hz with a tail of 1 gives 2 + 1 = 3 seconds, or 132300 frames.
  double seconds = length >= 0 ? length : double(lastFrame) / rate + tail;
  // --length and --tail are limited on their own, but a long MIDI file plus its tail can still
  // pass the hour.
  if (seconds > 3600) return Fail("the render would last more than an hour");
  int64_t totalFrames = int64_t(std::llround(seconds * rate));

  vsthost::PluginHost host;
  std::string error;
  if (!host.Load(plugin, error)) return Fail(error);
  host.Open(rate, int(block));
  if (!loadState.empty())
    std::printf("effSetChunk answered %lld\n", static_cast<long long>(host.SetChunk(programChunk, stateIn)));
  // Comes after the state chunk, which may bring a current program of its own, so that the program
  // asked for on the command line wins. Parameters follow later for the same reason: selecting a
  // program can replace their values.
  if (program >= 0 && !host.SetProgram(int(program), error)) return Fail(error);
  if (!programName.empty()) {
    // One byte longer than the longest name and zeroed, so the copied name always ends in a NUL.
    char name[kMaxProgramName + 1] = {};
    std::memcpy(name, programName.data(), programName.size());
    host.Dispatch(effSetProgramName, 0, 0, name);
  }
  // Applied in command-line order, so when an index is repeated its last value stands. The first
  // refusal ends the run.
  for (const auto& [index, pv] : params)
    if (!host.SetParameter(int(index), float(pv), error)) return Fail(error);
  if (info) std::fputs(host.Report().c_str(), stdout);
  if (editor) {
    const int result = RunEditor(host, gui, screenshot);
    if (result != 0) {
      host.Close();
      return result;
    }
  }

  if (render) {
    std::vector<std::vector<float>> output;
    if (!host.Render(events, totalFrames, useDouble, output, error)) return Fail(error);
    host.Suspend();
    double peak = 0;
    int64_t nonFinite = 0;
    for (const auto& ch : output)
      for (float s : ch) {
        // NaN and infinities are counted apart, as an infinity would swallow the peak. They are
        // reported below but do not change the exit code.
        if (!std::isfinite(s))
          ++nonFinite;
        else
          peak = std::max(peak, double(std::fabs(s)));
      }
    std::printf("rendered %lld frames, %zu channels\n", static_cast<long long>(totalFrames), output.size());
    // Full scale is 1.0, so a peak of 0.5 prints as -6.02 dBFS. Silence has its own text because
    // log10(0) has no finite value.
    if (peak > 0)
      std::printf("peak: %.2f dBFS\n", 20.0 * std::log10(peak));
    else
      std::printf("peak: -inf dBFS\n");
    if (nonFinite) std::printf("non-finite samples: %lld\n", static_cast<long long>(nonFinite));
    std::printf("events sent back: %zu\n", host.SentEvents().size());
    if (!outPath.empty()) {
      if (output.empty()) return Fail("the plug-in has no outputs to write");
      if (!WriteWav(outPath, output, rate, error)) return Fail(error);
    }
    if (!midiOutPath.empty()) {
      std::ofstream out(midiOutPath, std::ios::trunc);
      for (const auto& e : host.SentEvents()) out << EventLine(e);
      out.close();
      // Tested after the close, so a failed open, write or final flush all end up here.
      if (!out) return Fail("cannot write " + midiOutPath);
    }
  }
  // Saved after rendering, so the file holds the state as the rendered events left it, not as it
  // was loaded.
  if (!saveState.empty()) {
    std::vector<uint8_t> state;
    if (!host.GetChunk(programChunk, state, error)) return Fail(error);
    if (!WriteFile(saveState, state)) return Fail("cannot write state file " + saveState);
  }
  host.Close();
  return 0;
}

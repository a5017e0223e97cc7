#include "tools/vsthost/StressProbe.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

namespace vsthost {
namespace {

// Levels (sample magnitudes): below kQuiet counts as silence, a sounding note reaches kLoud. A
// released note is silent again once it is kReleased below its held peak (or below kQuiet).
constexpr float kQuiet = 1e-4f;
constexpr float kLoud = 1e-3f;
constexpr float kReleased = 1e-3f;  // -60 dB
// An event may take effect up to one engine chunk late; a note's attack may take a little more
// before it is heard.
constexpr int kChunkFrames = 64;
constexpr double kAttackSeconds = 0.005;
// How long a released note (or one ended by all-notes-off) may still be heard: its release, and
// the output stage's DC blocker letting go (a time constant of about 23 ms).
constexpr double kReleaseSeconds = 0.25;
constexpr int kFloodEvents = 10000;
constexpr uint8_t kUnassignedController = 3;

struct TimedEvent {
  int64_t frame;
  std::array<uint8_t, 3> bytes;
};

VstIntPtr Dispatch(AEffect* e, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                   float opt = 0.0f) {
  return e->dispatcher(e, opcode, index, value, ptr, opt);
}

// The fundamental is looked for between these frequencies (Hz).
constexpr double kLowestPitch = 40.0;
constexpr double kHighestPitch = 2000.0;
// How far into the held note the pitch is taken (its attack and the plug-in's latency over).
constexpr double kPitchSettleSeconds = 0.01;

int64_t Frames(double seconds, double rate) { return std::max<int64_t>(1, std::llround(seconds * rate)); }

// The fundamental of x[from, to) in Hz, or 0 when it holds no periodic sound: the shortest lag at
// which the normalised autocorrelation has a peak of at least 0.85 of its highest (so no octave
// below), sharpened at the peak nearest the most whole periods that fit in half the span.
double Fundamental(const std::vector<float>& x, int64_t from, int64_t to, double rate) {
  const int64_t n = to - from;
  const int64_t shortest = std::max<int64_t>(2, static_cast<int64_t>(rate / kHighestPitch));
  const int64_t longest = std::min<int64_t>(n / 2, static_cast<int64_t>(std::ceil(rate / kLowestPitch)));
  if (from < 0 || longest <= shortest + 2) return 0.0;
  const auto r = [&](int64_t lag) {
    double xy = 0.0, xx = 0.0, yy = 0.0;
    for (int64_t i = from; i + lag < to; ++i) {
      const double a = x[static_cast<size_t>(i)], b = x[static_cast<size_t>(i + lag)];
      xy += a * b;
      xx += a * a;
      yy += b * b;
    }
    return xx > 0.0 && yy > 0.0 ? xy / std::sqrt(xx * yy) : 0.0;
  };
  std::vector<double> c(static_cast<size_t>(longest + 2), 0.0);
  double highest = 0.0;
  for (int64_t lag = shortest - 1; lag <= longest + 1; ++lag) {
    c[static_cast<size_t>(lag)] = r(lag);
    if (lag >= shortest && lag <= longest) highest = std::max(highest, c[static_cast<size_t>(lag)]);
  }
  if (highest < 0.5) return 0.0;
  // The peak's position between whole lags, from the parabola through it and its neighbours.
  const auto vertex = [](double left, double mid, double right) {
    const double d = left - 2.0 * mid + right;
    return d < 0.0 ? 0.5 * (left - right) / d : 0.0;
  };
  for (int64_t lag = shortest; lag <= longest; ++lag) {
    const double v = c[static_cast<size_t>(lag)];
    if (v < 0.85 * highest || v < c[static_cast<size_t>(lag - 1)] || v < c[static_cast<size_t>(lag + 1)])
      continue;
    const double period = static_cast<double>(lag) +
                          vertex(c[static_cast<size_t>(lag - 1)], v, c[static_cast<size_t>(lag + 1)]);
    const int64_t periods = std::max<int64_t>(1, static_cast<int64_t>(static_cast<double>(n / 2) / period));
    int64_t best = std::llround(static_cast<double>(periods) * period);
    double bestValue = -2.0;
    for (int64_t k = best - 2; k <= best + 2; ++k)
      if (k > 1 && r(k) > bestValue) {
        bestValue = r(k);
        best = k;
      }
    const double sharp = static_cast<double>(best) + vertex(r(best - 1), bestValue, r(best + 1));
    return rate * static_cast<double>(periods) / sharp;
  }
  return 0.0;
}

std::string FrameText(int64_t frame) { return "frame " + std::to_string(frame); }

}  // namespace

std::string DescribeProbe(const ProbePlan& p) {
  char text[200];
  std::snprintf(text, sizeof text, "probe at %g Hz, blocks of %d (announced %d), %s%s%s", p.rate, p.hostBlock,
                p.announcedBlock, p.useDouble ? "double" : "float",
                p.flood == 1   ? ", 10,000 notes before the note-on"
                : p.flood == 2 ? ", 10,000 controllers before the note-off"
                               : "",
                p.lateEvent ? ", an event beyond the block before the note-on" : "");
  return text;
}

ProbeOutcome RunProbe(AEffect* e, const ProbePlan& plan) {
  ProbeOutcome out;
  const double rate = plan.rate;
  const int block = std::max(1, plan.hostBlock);

  // The phrase, in frames from the first block.
  const int64_t settle = Frames(0.6, rate);
  const int64_t on1 = (settle + block - 1) / block * block + plan.noteOffset % block;
  const int64_t off1 = on1 + Frames(0.12, rate);
  const int64_t on2 = off1 + Frames(0.35, rate);
  const int64_t allOff = on2 + Frames(0.12, rate);
  const int64_t total = allOff + Frames(0.35, rate);
  const int64_t late = std::max<int64_t>(0, (on1 / block - 1) * block);  // start of the block before

  std::vector<TimedEvent> events;
  for (uint8_t c = 0; c < 16; ++c) {
    const auto status = [c](uint8_t s) { return static_cast<uint8_t>(s | c); };
    for (const std::array<uint8_t, 3>& b :
         {std::array<uint8_t, 3>{status(0xB0), 123, 0}, std::array<uint8_t, 3>{status(0xB0), 120, 0},
          std::array<uint8_t, 3>{status(0xB0), 64, 0}, std::array<uint8_t, 3>{status(0xB0), 1, 0},
          std::array<uint8_t, 3>{status(0xB0), 2, 0}, std::array<uint8_t, 3>{status(0xE0), 0, 64},
          std::array<uint8_t, 3>{status(0xD0), 0, 0}})
      events.push_back({0, b});
  }
  if (plan.flood == 1)
    for (int i = 0; i < kFloodEvents / 2; ++i) {
      events.push_back({on1, {0x90, 48, 100}});
      events.push_back({on1, {0x80, 48, 0}});
    }
  events.push_back({on1, {0x90, 60, 100}});
  if (plan.flood == 2)
    for (int i = 0; i < kFloodEvents; ++i)
      events.push_back({off1, {0xB0, kUnassignedController, static_cast<uint8_t>(i & 0x7F)}});
  events.push_back({off1, {0x80, 60, 0}});
  events.push_back({on2, {0x90, 62, 100}});
  events.push_back({allOff, {0xB0, 123, 0}});

  Dispatch(e, effMainsChanged, 0, 0);
  Dispatch(e, effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
  Dispatch(e, effSetBlockSize, 0, plan.announcedBlock);
  Dispatch(e, effMainsChanged, 0, 1);

  const int outs = e->numOutputs;
  const bool dbl = plan.useDouble && (e->flags & effFlagsCanDoubleReplacing) && e->processDoubleReplacing;
  std::vector<std::vector<float>> fbuf(static_cast<size_t>(std::max(outs, 1)),
                                       std::vector<float>(static_cast<size_t>(block)));
  std::vector<std::vector<double>> dbuf(static_cast<size_t>(std::max(outs, 1)),
                                        std::vector<double>(static_cast<size_t>(block)));
  std::vector<float*> fptr;
  std::vector<double*> dptr;
  for (auto& b : fbuf) fptr.push_back(b.data());
  for (auto& b : dbuf) dptr.push_back(b.data());
  std::vector<float> level(static_cast<size_t>(total), 0.0f);
  std::vector<float> signal(static_cast<size_t>(total), 0.0f);  // channel 0
  std::vector<VstMidiEvent> midi;
  std::vector<VstIntPtr> list;  // a VstEvents header (count, reserved) and its event pointers

  size_t next = 0;
  for (int64_t start = 0; start < total; start += block) {
    const int n = static_cast<int>(std::min<int64_t>(block, total - start));
    midi.clear();
    while (next < events.size() && events[next].frame < start + n) {
      VstMidiEvent m{};
      m.type = kVstMidiType;
      m.byteSize = static_cast<VstInt32>(sizeof(VstMidiEvent));
      m.deltaFrames = static_cast<VstInt32>(events[next].frame - start);
      for (int b = 0; b < 3; ++b)
        m.midiData[b] = static_cast<char>(events[next].bytes[static_cast<size_t>(b)]);
      midi.push_back(m);
      ++next;
    }
    if (plan.lateEvent && start == late) {
      VstMidiEvent m{};
      m.type = kVstMidiType;
      m.byteSize = static_cast<VstInt32>(sizeof(VstMidiEvent));
      m.deltaFrames = n + 1 + plan.noteOffset % n;
      m.midiData[0] = static_cast<char>(0xB0);
      m.midiData[1] = static_cast<char>(kUnassignedController);
      midi.push_back(m);
    }
    if (!midi.empty()) {
      list.assign(2 + std::max<size_t>(midi.size(), 2), 0);
      VstEvents* header = reinterpret_cast<VstEvents*>(list.data());
      header->numEvents = static_cast<VstInt32>(midi.size());
      for (size_t i = 0; i < midi.size(); ++i) list[2 + i] = reinterpret_cast<VstIntPtr>(&midi[i]);
      Dispatch(e, effProcessEvents, 0, 0, header);
    }
    if (dbl) {
      for (auto& b : dbuf) std::fill(b.begin(), b.end(), 0.0);
      e->processDoubleReplacing(e, dptr.data(), dptr.data(), n);
    } else {
      for (auto& b : fbuf) std::fill(b.begin(), b.end(), 0.0f);
      e->processReplacing(e, fptr.data(), fptr.data(), n);
    }
    for (int c = 0; c < outs; ++c)
      for (int i = 0; i < n; ++i) {
        const double v = dbl ? dbuf[static_cast<size_t>(c)][static_cast<size_t>(i)]
                             : fbuf[static_cast<size_t>(c)][static_cast<size_t>(i)];
        if (!std::isfinite(v)) {
          out.failure = DescribeProbe(plan) + ": " + FrameText(start + i) + " of channel " +
                        std::to_string(c) + " is " + std::to_string(v);
          return out;
        }
        if (c == 0) signal[static_cast<size_t>(start + i)] = static_cast<float>(v);
        float& l = level[static_cast<size_t>(start + i)];
        l = std::max(l, static_cast<float>(std::fabs(v)));
      }
  }

  const auto peak = [&](int64_t from, int64_t to) {
    float p = 0.0f;
    for (int64_t i = std::max<int64_t>(0, from); i < std::min(to, total); ++i)
      p = std::max(p, level[static_cast<size_t>(i)]);
    return p;
  };
  const auto firstAbove = [&](int64_t from, int64_t to, float threshold) {
    for (int64_t i = std::max<int64_t>(0, from); i < std::min(to, total); ++i)
      if (level[static_cast<size_t>(i)] > threshold) return i;
    return int64_t(-1);
  };
  // The phrase's own peak: what sounds before its note-on is what the reset ended.
  out.peak = peak(on1, total);
  const int64_t onsetLimit = kChunkFrames + Frames(kAttackSeconds, rate);
  const int64_t release = kChunkFrames + Frames(kReleaseSeconds, rate);
  const std::string what = DescribeProbe(plan) + ": ";
  char text[240];

  // Silence after the reset, in the 0.1 s before the note-on. (Once a flood overflows its queue,
  // a plug-in may apply the flood's own notes, which come with the note-on, anywhere in the block.)
  const int64_t quietEnd = plan.flood == 1 ? on1 / block * block : on1;
  if (const int64_t early = firstAbove(on1 - Frames(0.1, rate), quietEnd, kQuiet); early >= 0) {
    std::snprintf(text, sizeof text,
                  "sound (%g) at %s, before the note-on at %s: a note still sounds after the reset",
                  static_cast<double>(level[static_cast<size_t>(early)]), FrameText(early).c_str(),
                  FrameText(on1).c_str());
    out.failure = what + text;
    return out;
  }
  // The note starts where it was sent and holds.
  const int64_t onset = firstAbove(on1, off1, kQuiet);
  if (onset < 0 || peak(on1 + onsetLimit, off1) < kLoud) {
    out.failure = what + "the note-on at " + FrameText(on1) + " never sounded (deaf)";
    return out;
  }
  if (onset > on1 + onsetLimit) {
    out.failure = what + "the note-on at " + FrameText(on1) + " sounded only from " + FrameText(onset) +
                  ", " + std::to_string(onset - on1) + " frames late";
    return out;
  }
  // The held note's pitch, from when its onset allowance and attack are over to its note-off.
  out.pitch = Fundamental(signal, on1 + onsetLimit + Frames(kPitchSettleSeconds, rate), off1, rate);
  if (plan.pitchHz > 0.0) {
    const double cents = out.pitch > 0.0 ? 1200.0 * std::log2(out.pitch / plan.pitchHz) : 0.0;
    if (!(out.pitch > 0.0)) {
      std::snprintf(text, sizeof text, "the note held from %s has no pitch, where it has %.2f Hz at 44.1 kHz",
                    FrameText(on1).c_str(), plan.pitchHz);
      out.failure = what + text;
      return out;
    }
    if (std::fabs(cents) > kPitchCents) {
      std::snprintf(text, sizeof text,
                    "the note held from %s plays at %.2f Hz, not at %.2f Hz as at 44.1 kHz (%+.0f cents)",
                    FrameText(on1).c_str(), out.pitch, plan.pitchHz, cents);
      out.failure = what + text;
      return out;
    }
  }
  if (plan.peakLimit > 0.0f && out.peak > plan.peakLimit) {
    std::snprintf(text, sizeof text, "peaks at %.1f dBFS, louder than %.1f dBFS allowed",
                  20.0 * std::log10(out.peak), 20.0 * std::log10(plan.peakLimit));
    out.failure = what + text;
    return out;
  }
  const float held = peak(on1, off1);
  const float released = std::max(kQuiet, held * kReleased);
  if (const int64_t stuck = firstAbove(off1 + release, on2, released); stuck >= 0) {
    std::snprintf(text, sizeof text, "the note released at %s still sounds (%g) at %s (stuck note)",
                  FrameText(off1).c_str(), static_cast<double>(level[static_cast<size_t>(stuck)]),
                  FrameText(stuck).c_str());
    out.failure = what + text;
    return out;
  }
  if (peak(on2 + onsetLimit, allOff) < kLoud) {
    out.failure = what + "the second note-on at " + FrameText(on2) + " never sounded (deaf)";
    return out;
  }
  if (const int64_t stuck =
          firstAbove(allOff + release, total, std::max(kQuiet, peak(on2, allOff) * kReleased));
      stuck >= 0) {
    std::snprintf(text, sizeof text, "a held note still sounds (%g) at %s after all-notes-off at %s",
                  static_cast<double>(level[static_cast<size_t>(stuck)]), FrameText(stuck).c_str(),
                  FrameText(allOff).c_str());
    out.failure = what + text;
    return out;
  }
  out.ok = true;
  return out;
}

}  // namespace vsthost

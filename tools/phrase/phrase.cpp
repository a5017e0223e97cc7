// Renders a short bass/lead phrase through the engine into a stereo WAV file and prints its peak
// and RMS level in dBFS. Usage: thrummel_phrase <output.wav>
//
// The phrase: a detuned two-oscillator 24 dB patch; detached notes, then legato notes that glide
// (single mode, 80 ms portamento), a held note with a glide back to it after a legato release,
// and a slow filter sweep over the whole phrase.
#include <cmath>
#include <cstdio>
#include <vector>

#include <sndfile.h>

#include "engine/engine.h"

namespace {
class PhraseEngine : public Thrummel {
 public:
  double GetTempoFromHost() override { return 120.0; }
  double GetBeatPosition() override { return 0.0; }
  bool IsHostPlaying() override { return false; }
};

struct STEP {
  double beat;  // position in beats at 120 bpm
  uint8 status;
  uint8 note;
  uint8 velocity;
};

// Engine parameter values (normalised 0..1) by identifier; the rest keep program 0's values.
void SetUpPatch(Thrummel& engine) {
  const struct {
    int id;
    float value;
  } patch[] = {
      {0, 0.5f},                                           // voice mode: single (glide on every note)
      {1, 0.0f},                                           // osc 1 sawtooth
      {6, 1.0f},                                           // osc 2 square
      {7, 0.0f},                                           // osc 2 one octave down
      {9, 0.53f},                                          // osc 2 slightly detuned
      {13, 0.35f},                                         // osc 2 pulse width
      {15, 0.45f},                                         // mix
      {17, 0.55f},                                         // resonance
      {18, 1.0f},                                          // 24 dB
      {19, 0.75f},                                         // mod env to cutoff
      {21, 0.1f},  {22, 0.45f}, {23, 0.25f}, {24, 0.4f},   // mod env
      {26, 0.0f},  {27, 0.6f},  {28, 0.85f}, {29, 0.45f},  // amp env
      {30, 0.5f},                                          // amp velocity
      {32, 0.6f},  {3, 0.55f},                             // a little vibrato
      {35, 0.5f},                                          // master level
      {36, 0.25f},                                         // portamento
  };
  for (const auto& p : patch) engine.SetParameter(p.id, p.value);
}

double ToDb(double x) { return x > 0.0 ? 20.0 * std::log10(x) : -INFINITY; }
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output.wav>\n", argv[0]);
    return 2;
  }
  constexpr int kRate = 44100;
  constexpr int kBlock = 256;
  constexpr double kSamplesPerBeat = kRate * 0.5;
  const STEP steps[] = {
      {0.0, 0x90, 36, 110}, {0.45, 0x80, 36, 0},  {0.5, 0x90, 36, 80}, {0.95, 0x80, 36, 0},
      {1.0, 0x90, 48, 100}, {1.45, 0x80, 48, 0},  {1.5, 0x90, 43, 90}, {2.0, 0x90, 46, 100},
      {2.02, 0x80, 43, 0},  {2.5, 0x90, 48, 100}, {2.52, 0x80, 46, 0}, {3.0, 0x80, 48, 0},
      {3.5, 0x90, 41, 120}, {4.0, 0x90, 53, 100}, {4.75, 0x80, 53, 0}, {5.5, 0x80, 41, 0},
      {6.0, 0x90, 36, 127}, {6.5, 0x90, 39, 100}, {6.52, 0x80, 36, 0}, {7.0, 0x90, 43, 100},
      {7.02, 0x80, 39, 0},  {7.5, 0x80, 43, 0},
  };
  const int total = static_cast<int>(8.5 * kSamplesPerBeat);

  PhraseEngine engine;
  engine.SetSampleRate(static_cast<float>(kRate));
  SetUpPatch(engine);

  std::vector<float> left(total, 0.0f), right(total, 0.0f);
  std::size_t next = 0;
  for (int start = 0; start < total; start += kBlock) {
    const int frames = std::min(kBlock, total - start);
    // A slow filter sweep: closed, open at the middle, half closed at the end.
    const double t = static_cast<double>(start) / total;
    engine.SetParameter(16, static_cast<float>(0.2 + 0.5 * std::sin(3.14159265 * t)));
    while (next < sizeof steps / sizeof steps[0]) {
      const int at = static_cast<int>(steps[next].beat * kSamplesPerBeat);
      if (at >= start + frames) break;
      engine.AddMidiEvent(MidiEvent{steps[next].status, steps[next].note, steps[next].velocity, at - start});
      ++next;
    }
    float* out[2] = {left.data() + start, right.data() + start};
    engine.Process(nullptr, out, frames);
  }

  double peak = 0.0, sum = 0.0;
  std::vector<float> interleaved(2 * static_cast<std::size_t>(total));
  for (int i = 0; i < total; ++i) {
    peak = std::max(peak, static_cast<double>(std::fabs(left[i])));
    sum += static_cast<double>(left[i]) * left[i];
    interleaved[2 * i] = left[i];
    interleaved[2 * i + 1] = right[i];
  }
  const double rms = std::sqrt(sum / total);

  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
  SNDFILE* file = sf_open(argv[1], SFM_WRITE, &info);
  if (file == nullptr) {
    std::fprintf(stderr, "cannot write %s: %s\n", argv[1], sf_strerror(nullptr));
    return 1;
  }
  sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  const sf_count_t written = sf_writef_float(file, interleaved.data(), total);
  sf_close(file);
  if (written != total) {
    std::fprintf(stderr, "short write to %s\n", argv[1]);
    return 1;
  }
  std::printf("wrote %s: %d frames at %d Hz, %.2f s\n", argv[1], total, kRate,
              static_cast<double>(total) / kRate);
  std::printf("peak %.2f dBFS, RMS %.2f dBFS\n", ToDb(peak), ToDb(rms));
  return peak > 0.0 ? 0 : 1;
}

// Host rates below 22.05 kHz: every pitch and every time in seconds as at 44.1 kHz, and a level
// no higher than at 22.05 kHz.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/decimator.h"
#include "engine_fixture.h"

namespace {

// A plain tone: oscillator 1's sawtooth alone, no modulation, the amplitude envelope open at
// once and held, the 24 dB filter half open.
void SetPlainTone(Thrummel& e, float cutoff, float slope, float resonance) {
  const struct {
    eParameter id;
    float value;
  } patch[] = {
      {kOsc1Waveform, 0.0f},         {kOsc1ModEnvDepth, 0.5f},   {kOsc1Lfo1Depth, 0.5f},
      {kMixerLevel, 0.0f},           {kFilterModEnvDepth, 0.5f}, {kFilterLfo2Depth, 0.5f},
      {kAmpEnvAttack, 0.0f},         {kAmpEnvDecay, 1.0f},       {kAmpEnvSustain, 1.0f},
      {kAmpEnvVelocity, 0.0f},       {kPortamentoTime, 0.0f},    {kOscVoiceMode, 1.0f},
      {kMasterLevel, 1.0f},          {kFilterSlope, slope},      {kFilterCutoff, cutoff},
      {kFilterResonance, resonance},
  };
  for (const auto& p : patch) e.SetParameter(p.id, p.value);
}

// `seconds` of a held note at velocity 127 on the plain tone, in host blocks of 512.
std::vector<float> RenderTone(float rate, int note, double seconds, float cutoff = 0.4f, float slope = 1.0f,
                              float resonance = 0.0f) {
  TestEngine e;
  e.SetSampleRate(rate);
  SetPlainTone(e, cutoff, slope, resonance);
  const int frames = std::max(1, static_cast<int>(std::lround(rate * seconds)));
  std::vector<float> left(static_cast<std::size_t>(frames), 0.0f), right(left);
  e.AddMidiEvent(MidiEvent{0x90, static_cast<uint8>(note), 127, 0});
  for (int start = 0; start < frames; start += 512) {
    float* out[2] = {left.data() + start, right.data() + start};
    e.Process(nullptr, out, std::min(512, frames - start));
  }
  return left;
}

// The fundamental from the rising crossings of the middle level after `skip` seconds (one per
// period: a crossing counts only after the signal has been in the lowest fifth of its range), each
// placed by linear interpolation; 0 when fewer than two are found. The middle of the range rather
// than zero, since a filtered sawtooth with its DC taken out is far from symmetric.
double Fundamental(const std::vector<float>& x, float rate, double skip) {
  const int from = static_cast<int>(skip * rate);
  const int count = static_cast<int>(x.size());
  float low = 0.0f, high = 0.0f;
  for (int i = from; i < count; ++i) {
    low = std::min(low, x[static_cast<std::size_t>(i)]);
    high = std::max(high, x[static_cast<std::size_t>(i)]);
  }
  const double middle = 0.5 * (low + high), arm = low + 0.2 * (high - low);
  bool armed = false;
  double first = -1.0, last = -1.0;
  int crossings = 0;
  for (int i = from + 1; i < count; ++i) {
    const double a = x[static_cast<std::size_t>(i - 1)] - middle, b = x[static_cast<std::size_t>(i)] - middle;
    if (b + middle < arm) armed = true;
    if (armed && a < 0.0 && b >= 0.0) {
      last = i - 1 + a / (a - b);
      if (first < 0.0) first = last;
      ++crossings;
      armed = false;
    }
  }
  return crossings < 2 ? 0.0 : (crossings - 1) * static_cast<double>(rate) / (last - first);
}

float Peak(const std::vector<float>& samples) {
  float peak = 0.0f;
  for (float s : samples) peak = std::max(peak, std::isfinite(s) ? std::fabs(s) : INFINITY);
  return peak;
}

// The rate the engine renders at: the smallest whole multiple of the host's rate from 22.05 kHz
// up, but never more than 64 samples per host sample. Its LFOs and amplitude envelopes tick once
// per 16 of those samples.
TEST(LowRate, TheEngineRendersAtAWholeMultipleOfTheHostsRate) {
  struct Case {
    float rate;
    int factor;
    float renderRate;
  };
  for (const Case& c : {Case{192000.0f, 1, 192000.0f}, Case{44100.0f, 1, 44100.0f},
                        Case{22050.0f, 1, 22050.0f}, Case{22049.0f, 2, 44098.0f}, Case{16000.0f, 2, 32000.0f},
                        Case{11025.0f, 2, 22050.0f}, Case{8000.0f, 3, 24000.0f}, Case{7350.0f, 3, 22050.0f},
                        Case{4000.0f, 6, 24000.0f}, Case{1000.0f, 23, 23000.0f}, Case{345.0f, 64, 22080.0f},
                        Case{344.0f, 64, 22016.0f}, Case{1.0f, 64, 64.0f}, Case{1e-30f, 64, 6.4e-29f}}) {
    SCOPED_TRACE(c.rate);
    TestEngine e;
    e.SetSampleRate(c.rate);
    EXPECT_EQ(e.GetSampleRate(), c.rate);
    EXPECT_EQ(e.GetOversampling(), c.factor);
    EXPECT_FLOAT_EQ(e.GetRateTables()->sampleRate, c.renderRate);
    EXPECT_FLOAT_EQ(e.GetVoiceManager().GetSampleRate(), c.renderRate);
    EXPECT_FLOAT_EQ(e.GetVoiceManager().GetLfo(0).GetTickRate(), c.renderRate / 16.0f);
    EXPECT_FLOAT_EQ(e.GetVoiceManager().GetAmpEnvelope(0).GetTickRate(), c.renderRate / 16.0f);
  }
}

// A held note's fundamental, measured in the output, at rates from 200 Hz to 1.536 MHz where the
// note lies well below the Nyquist frequency: within 3 cents of its pitch at 44.1 kHz.
TEST(LowRate, EveryNotePlaysAtItsPitchAt44100) {
  struct Case {
    float rate;
    int note;
    double hz;
  };
  for (const Case& c : {Case{44100.0f, 45, 110.0},  Case{22050.0f, 45, 110.0},   Case{16000.0f, 45, 110.0},
                        Case{16000.0f, 69, 440.0},  Case{11025.0f, 45, 110.0},   Case{11025.0f, 60, 261.626},
                        Case{9000.0f, 69, 440.0},   Case{8000.0f, 45, 110.0},    Case{8000.0f, 69, 440.0},
                        Case{4000.0f, 45, 110.0},   Case{4000.0f, 60, 261.626},  Case{1000.0f, 33, 55.0},
                        Case{1000.0f, 45, 110.0},   Case{300.0f, 24, 32.703},    Case{200.0f, 21, 27.5},
                        Case{48000.0f, 69, 440.0},  Case{96000.0f, 45, 110.0},   Case{96000.0f, 93, 1760.0},
                        Case{192000.0f, 45, 110.0}, Case{192000.0f, 21, 27.5},   Case{384000.0f, 69, 440.0},
                        Case{768000.0f, 45, 110.0}, Case{44100.0f, 105, 3520.0}, Case{192000.0f, 117, 7040.0},
                        Case{44100.0f, 9, 13.75},   Case{44100.0f, 0, 8.176},    Case{192000.0f, 0, 8.176},
                        Case{1536000.0f, 45, 110.0}}) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, note " << c.note);
    const double hz = Fundamental(RenderTone(c.rate, c.note, 2.0), c.rate, 0.3);
    ASSERT_GT(hz, 0.0);
    EXPECT_NEAR(1200.0 * std::log2(hz / c.hz), 0.0, 3.0) << hz << " Hz";
  }
  // Where no note lies below the Nyquist frequency (1 Hz: 64 Hz rendered), the oscillator's
  // phase step still gives the note's frequency at the rate it renders at.
  TestEngine e;
  e.SetSampleRate(1.0f);
  e.AddMidiEvent(MidiEvent{0x90, 0, 100, 0});  // 8.176 Hz
  std::vector<float> l(1), r(1);
  float* out[2] = {l.data(), r.data()};
  e.Process(nullptr, out, 1);
  e.Process(nullptr, out, 1);
  const double step = e.GetVoiceManager().GetVoice(0).GetOscillator(0).GetIncrement();
  EXPECT_NEAR(1200.0 * std::log2(step * 64.0 / 4294967296.0 / 8.1758), 0.0, 3.0);
}

// An engine at `rate` with a plain patch, a note started at the end of its first chunk; then
// Advance(seconds) renders that much more host time.
struct TimedEngine {
  explicit TimedEngine(float r) : rate(r) {
    e.SetSampleRate(rate);
    SetPlainPatch(e.GetVoiceManager());
  }
  void Start(uint8 note) {
    e.AddMidiEvent(MidiEvent{0x90, note, 100, 0});
    Frames(Thrummel::kChunkSize);  // the note takes effect at the end of the first chunk
  }
  void Advance(double seconds) { Frames(static_cast<int>(std::lround(seconds * rate))); }
  void Frames(int frames) {
    std::vector<float> l(static_cast<std::size_t>(frames)), r(l);
    float* out[2] = {l.data(), r.data()};
    e.Process(nullptr, out, frames);
  }
  const VOICE* Sounding(uint8 note) {
    for (int v = 0; v < 8; ++v)
      if (e.GetVoiceManager().GetVoice(v).GetNoteNumber() == note &&
          !e.GetVoiceManager().GetVoice(v).IsSilent())
        return &e.GetVoiceManager().GetVoice(v);
    return nullptr;
  }
  float rate;
  TestEngine e;
};

constexpr float kTimedRates[] = {192000.0f, 96000.0f, 44100.0f, 22050.0f,
                                 16000.0f,  11025.0f, 8000.0f,  1000.0f};

// Envelope, LFO, glide and LFO delay times are in seconds of host time from 1 kHz to 192 kHz.
TEST(LowRate, EnvelopeLfoGlideAndDelayTimesAreInSeconds) {
  for (float rate : kTimedRates) {
    SCOPED_TRACE(testing::Message() << rate << " Hz");
    {  // A 0.4 s linear attack is half-way after 0.2 s.
      TimedEngine t(rate);
      t.e.GetVoiceManager().SetAmpEnvAttackRate(0.4f);
      t.Start(60);
      t.Advance(0.2);
      const VOICE* voice = t.Sounding(60);
      ASSERT_NE(voice, nullptr);
      EXPECT_NEAR(voice->GetAmpEnvelope().GetLevel(), 0.5f, 0.02f);
    }
    {  // An LFO at 0.25 Hz turns a quarter of a cycle (2^30 of 2^32) in a second.
      TimedEngine t(rate);
      VOICE_MANAGER& vm = t.e.GetVoiceManager();
      vm.SetLfoSyncRate(0, 0.0f);
      vm.SetLfoSpeed(0, 0.25f);
      const uint32_t before = static_cast<uint32_t>(vm.GetLfo(0).GetPhase());
      t.Advance(1.0);
      const uint32_t turned = static_cast<uint32_t>(vm.GetLfo(0).GetPhase()) - before;
      EXPECT_NEAR(turned / 1073741824.0, 1.0, 0.01);
    }
    {  // A 0.2 s glide over an octave is half-way after 0.1 s.
      TimedEngine t(rate);
      t.e.GetVoiceManager().SetPortamentoTime(0.2f);
      t.Start(48);
      t.Start(60);
      const VOICE* voice = t.Sounding(60);
      ASSERT_NE(voice, nullptr);
      EXPECT_EQ(voice->GetGlideStart(), -12 * VOICE::kGlideUnitsPerSemitone);
      t.Advance(0.1);
      EXPECT_NEAR(static_cast<double>(voice->GetPortamentoOffset()) / voice->GetGlideStart(), 0.5, 0.03);
    }
    {  // A 0.3 s LFO delay: silent for 0.1 s, then faded in over 0.2 s.
      TimedEngine t(rate);
      VOICE_MANAGER& vm = t.e.GetVoiceManager();
      vm.SetLfoDelay(0, 0.3f);
      t.Start(60);
      t.Advance(0.08);
      EXPECT_EQ(vm.GetLfo(0).GetFadeLevel(), 0);
      t.Advance(0.12);
      EXPECT_NEAR(vm.GetLfo(0).GetFadeLevel() / 2147483648.0, 0.5, 0.05);
    }
  }
}

// A host at a low rate hears exactly what a host at the rate the engine renders at hears, through
// the decimator: the same note, taking effect at the same rendered sample (the end of the chunk
// that holds it), renders the same samples, none lost or repeated.
TEST(LowRate, TheOutputIsWhatTheRenderedRateGivesDecimated) {
  struct Case {
    float rate;
    int factor;
  };
  for (const Case& c : {Case{16000.0f, 2}, Case{8000.0f, 3}, Case{4000.0f, 6}, Case{1000.0f, 23}}) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz");
    constexpr int kBlock = 512;
    // Blocks of the same length in seconds. A chunk is 64 host frames: the events lie in the chunk
    // that ends at rendered sample 64 * factor of their block.
    const auto render = [](float rate, int block) {
      TestEngine e;
      e.SetPreset(4);
      e.SetSampleRate(rate);
      std::vector<float> all, l(static_cast<std::size_t>(block)), r(l);
      for (int b = 0; b < 4; ++b) {
        const int32 at = block == kBlock ? 0 : 64 * (block / kBlock) - 1;
        if (b == 0) e.AddMidiEvent(MidiEvent{0x90, 48, 127, at});
        if (b == 2) e.AddMidiEvent(MidiEvent{0x80, 48, 0, at});
        std::fill(l.begin(), l.end(), 0.0f);
        float* out[2] = {l.data(), r.data()};
        e.Process(nullptr, out, block);
        all.insert(all.end(), l.begin(), l.end());
      }
      return all;
    };
    const std::vector<float> low = render(c.rate, kBlock);
    const std::vector<float> rendered = render(c.rate * static_cast<float>(c.factor), kBlock * c.factor);
    DECIMATOR d;
    d.SetFactor(c.factor);
    std::vector<float> expected(low.size(), 0.0f), unused(low.size(), 0.0f);
    ASSERT_EQ(d.Run(rendered.data(), static_cast<int>(rendered.size()), expected.data(), unused.data()),
              static_cast<int>(low.size()));
    EXPECT_GT(Peak(low), 0.01f);
    EXPECT_EQ(low, expected);
  }
}

// A riff on a factory program: notes across the range, each stopped by all-notes-off.
float RiffPeak(int program, float rate) {
  TestEngine e;
  e.SetPreset(program);
  e.SetSampleRate(rate);
  std::vector<float> all;
  const int block = std::max(1, static_cast<int>(rate / 40.0f));  // 25 ms
  std::vector<float> l(static_cast<std::size_t>(block)), r(l);
  for (int b = 0; b < 96; ++b) {
    if (b % 16 == 0) e.AddMidiEvent(MidiEvent{0x90, static_cast<uint8>(28 + (7 * (b / 16)) % 60), 127, 0});
    if (b % 16 == 12) e.AddMidiEvent(MidiEvent{0xB0, 123, 0, 0});
    std::fill(l.begin(), l.end(), 0.0f);
    float* out[2] = {l.data(), r.data()};
    e.Process(nullptr, out, block);
    all.insert(all.end(), l.begin(), l.end());
  }
  return Peak(all);
}

constexpr float kLowRates[] = {16000.0f, 11025.0f, 9000.0f, 8000.0f, 4000.0f,
                               1000.0f,  300.0f,   1.0f,    1e-30f,  1e-45f};

// No louder than 2 dB above 22.05 kHz: factory programs and the plain tone, filter open.
TEST(LowRate, NoLouderThanAt22050) {
  for (int program : {0, 4, 21, 60}) {
    SCOPED_TRACE(testing::Message() << "program " << program);
    const float reference = RiffPeak(program, 22050.0f);
    ASSERT_GT(reference, 0.05f);
    for (float rate : kLowRates) {
      SCOPED_TRACE(testing::Message() << rate << " Hz");
      const float peak = RiffPeak(program, rate);
      EXPECT_TRUE(std::isfinite(peak));
      EXPECT_LE(20.0f * std::log10(peak / reference), 2.0f);
    }
  }
  for (int note : {36, 60}) {
    SCOPED_TRACE(testing::Message() << "note " << note);
    const float reference = Peak(RenderTone(22050.0f, note, 0.5, 1.0f, 0.0f, 0.0f));
    for (float rate : kLowRates) {
      SCOPED_TRACE(testing::Message() << rate << " Hz");
      EXPECT_LE(20.0f * std::log10(Peak(RenderTone(rate, note, 0.5, 1.0f, 0.0f, 0.0f)) / reference), 2.0f);
    }
  }
}

// Decimation adds no more than 1 dB to the peak of what the engine renders: at every cutoff,
// resonance and slope a low rate is no louder than a host at the rate the engine renders at.
TEST(LowRate, NoLouderThanAHostAtTheRenderedRate) {
  struct Case {
    float rate, rendered;
  };
  for (const Case& c : {Case{16000.0f, 32000.0f}, Case{11025.0f, 22050.0f}, Case{8000.0f, 24000.0f},
                        Case{1000.0f, 23000.0f}}) {
    for (float slope : {0.0f, 1.0f})
      for (int cutoff = 0; cutoff <= 16; cutoff += 2)
        for (float resonance : {0.0f, 0.5f, 1.0f}) {
          SCOPED_TRACE(testing::Message() << c.rate << " Hz, slope " << slope << ", cutoff " << cutoff / 16.0f
                                          << ", resonance " << resonance);
          const float rendered = Peak(RenderTone(c.rendered, 36, 0.3, cutoff / 16.0f, slope, resonance));
          const float peak = Peak(RenderTone(c.rate, 36, 0.3, cutoff / 16.0f, slope, resonance));
          EXPECT_LE(20.0f * std::log10(peak / rendered), 1.0f);
        }
  }
}

}  // namespace

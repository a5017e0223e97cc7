// Drives the DSP blocks with arbitrary parameter values (any float, NaN and infinities included)
// and rates, interleaved with rendering. Whatever the values, nothing may be undefined: every
// float-to-integer conversion saturates, every wrap-around is unsigned, no table is read outside.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "tests/support/DspChain.h"

namespace {

// Hands out the input front to back. Once it runs dry, further reads yield zero instead of
// touching memory past the end, so an operation cut off by the end of the input still runs, with
// zeros for its remaining operands.
struct Reader {
  const uint8_t* data;
  size_t size;
  bool Empty() const { return size == 0; }
  uint8_t Byte() {
    if (size == 0) return 0;
    --size;
    return *data++;
  }
  float Float() {
    // A braced list is evaluated left to right, so the bytes keep their input order. Copying them
    // gives every bit pattern a float can hold, NaN and infinities included, and needs no
    // alignment of the input.
    uint8_t b[4] = {Byte(), Byte(), Byte(), Byte()};
    float f;
    std::memcpy(&f, b, sizeof f);
    return f;
  }
};

float SampleRateFrom(uint8_t b) {
  static const float rates[] = {8000.0f, 22050.0f, 32000.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f};
  // The divisor must match the number of table entries. A byte of 9 picks index 2, 32000 Hz.
  return rates[b % 7];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  // Declared before the chain, which is given a raw pointer to these tables, so they are destroyed
  // after it. An empty input still gets here and picks 8000 Hz.
  std::unique_ptr<const RATE_TABLES> tables = RATE_TABLES::Create(SampleRateFrom(in.Byte()));
  DspChain chain(tables.get());
  // These names are references into the chain, so every setter below changes the blocks that the
  // rendering case runs.
  auto& [lfo1, lfo2, modEnv, ampEnv, glide, osc1, osc2, filter] = chain;

  // Only rendering spends this. The setting operations are bounded by the input's length, since
  // each takes at least one byte.
  int budget = 1 << 14;  // samples rendered per input
  while (!in.Empty() && budget > 0) {
    const uint8_t op = in.Byte();
    // Cases 0 to 38 change state and only remainder 39 reaches the default, which renders: op
    // bytes 39, 79, 119, 159, 199 and 239.
    switch (op % 40) {
      case 0:
        osc1.SetWaveType(in.Byte());
        break;
      case 1:
        osc2.SetWaveType(in.Byte());
        break;
      case 2:
        osc1.SetPitchModEnvDepth(in.Float());
        break;
      case 3:
        osc2.SetPitchLfo1Depth(in.Float());
        break;
      case 4:
        osc1.SetModWheelLfo1Depth(in.Float());
        break;
      case 5:
        osc1.SetAftertouchLfo1Depth(in.Float());
        break;
      case 6:
        osc2.SetBreathLfo1Depth(in.Float());
        break;
      case 7:
        osc2.SetPulseWidth(in.Float());
        break;
      case 8:
        osc2.SetPwmModSource(in.Byte());
        break;
      case 9:
        osc2.SetOctave(static_cast<int8_t>(in.Byte()));
        osc2.SetSemitone(static_cast<int8_t>(in.Byte()));
        osc2.SetDetune(static_cast<int16_t>(in.Byte() << 8 | in.Byte()));
        osc2._CalculateStaticTuning();
        break;
      case 10:
        for (OSCILLATOR* o : {&osc1, &osc2}) {
          o->SetNote(in.Byte() & 0x7F);
          o->SetMasterTune(static_cast<int8_t>(in.Byte()));
          o->_CalculateStaticTuning();
        }
        break;
      case 11:
        osc1.SetBendRange(static_cast<int8_t>(in.Byte()) * 128);
        // Sixteen bits less 8192 span -8192 to 57343, far more upward than downward.
        osc1.SetBend(static_cast<int32_t>(in.Byte() << 8 | in.Byte()) - 8192);
        osc1._CalculateStaticTuning();
        break;
      case 12:
        osc1.SetSyncSlave(in.Byte() & 1 ? &osc2 : nullptr);
        break;
      case 13:
        filter.SetCutoff(in.Float());
        break;
      case 14:
        filter.SetResonance(in.Float());
        break;
      case 15:
        // The remainder keeps the cast within 0 to 2.
        filter.SetFilterType(static_cast<FILTER_SECTION::FILTER_TYPE>(in.Byte() % 3));
        break;
      case 16:
        filter.SetEnvelopeDepth(in.Float());
        break;
      case 17:
        filter.SetLfo2ModDepth(in.Float());
        break;
      case 18:
        filter.SetModWheelLfoModDepth(in.Float());
        break;
      case 19:
        filter.SetBreathOffset(in.Float());
        filter.SetAftertouchOffset(in.Float());
        filter._CalculateStaticCutoff();
        break;
      case 20:
        filter.StartNote(in.Byte(), in.Byte() & 1);
        break;
      case 21:
        lfo1.SetFrequency(in.Float());
        break;
      case 22:
        lfo1.SetDelay(in.Float());
        break;
      case 23:
        lfo1.SetWaveType(in.Byte());
        break;
      case 24:
        // Any float goes in here, unlike the rate of the tables, which comes from the fixed list.
        lfo1.SetSampleRate(in.Float());
        break;
      case 25:
        lfo1.NoteOn();
        break;
      case 26:
        ampEnv.SetAttackRate(in.Float());
        break;
      case 27:
        ampEnv.SetDecayRate(in.Float());
        break;
      case 28:
        ampEnv.SetSustainLevel(in.Float());
        break;
      case 29:
        ampEnv.SetReleaseRate(in.Float());
        break;
      case 30:
        ampEnv.SetSampleRate(in.Float());
        break;
      case 31:
        modEnv.SetAttackRate(in.Float());
        break;
      case 32:
        modEnv.SetDecayRate(in.Float());
        break;
      case 33:
        modEnv.SetSustainLevel(in.Float());
        break;
      case 34:
        modEnv.SetReleaseRate(in.Float());
        break;
      case 35:
        modEnv.SetSampleRate(in.Float());
        break;
      case 36:
        modEnv.SetOutputLevel(in.Float());
        break;
      case 37:
        ampEnv.Start();
        modEnv.Start();
        break;
      case 38:
        if (in.Byte() & 1) {
          ampEnv.Release();
          modEnv.Release();
        } else {
          ampEnv.FastRelease();
          modEnv.FastRelease();
        }
        break;
      default: {
        glide = static_cast<int32_t>(in.Byte() << 24 | in.Byte() << 16);
        // From 1 to 1021 samples, so a block is never empty.
        const int n = 1 + in.Byte() * 4;
        float sink = 0.0f;
        for (int i = 0; i < n && budget > 0; ++i, --budget) {
          // The count restarts with each block, so even a one-sample block ticks everything once.
          // With n = 21 this branch runs at samples 0 and 16, and the modulation envelope ticks at
          // 0, 8 and 16.
          if ((i & 15) == 0) {
            filter.UpdateCutoff();
            lfo1.Calculate();
            lfo2.Calculate();
            ampEnv.Calculate();
          }
          if ((i & 7) == 0) modEnv.Calculate();
          const float y = filter.Process(osc1.Calculate() + osc2.Calculate());
          sink += y * ampEnv.Smooth();
        }
        // The volatile store makes the sum observable, so the optimiser cannot discard the
        // rendering as unused.
        volatile float keep = sink;
        (void)keep;
        break;
      }
    }
  }
  return 0;
}

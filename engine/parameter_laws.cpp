// The parameters' value laws and the tables they read.
#include <cmath>

#include "engine/parameters.h"

// Turns control values, nominally 0..1, into the units the voices work in: depths, cents,
// semitones, seconds, hertz and gain. Each law reduces its value to an integer step, then either
// computes the result from it or looks it up in a table and scales the entry. The parameter
// classes call the laws from SetValue, just before passing the result to their target. The run of
// 128s in the middle of PotTable is a dead zone: controls near their centre give exactly zero.
const std::array<uint8_t, 256> PotTable = {
    0,   0,   0,   1,   2,   3,   5,   6,   7,   8,   9,   10,  11,  13,  14,  15,  16,  17,  18,  20,
    21,  22,  23,  24,  25,  26,  28,  29,  30,  31,  32,  33,  34,  36,  37,  38,  39,  40,  41,  43,
    44,  45,  46,  47,  48,  49,  51,  52,  53,  54,  55,  56,  57,  59,  60,  61,  62,  63,  64,  66,
    67,  68,  69,  70,  71,  72,  74,  75,  76,  77,  78,  79,  80,  82,  83,  84,  85,  86,  87,  89,
    90,  91,  92,  93,  94,  95,  97,  98,  99,  100, 101, 102, 103, 105, 106, 107, 108, 109, 110, 111,
    113, 114, 115, 116, 117, 118, 120, 121, 122, 123, 124, 125, 125, 126, 126, 126, 127, 127, 127, 128,
    128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 129, 129,
    129, 130, 130, 130, 131, 131, 132, 133, 134, 135, 136, 137, 139, 140, 141, 142, 143, 144, 146, 147,
    148, 149, 150, 152, 153, 154, 155, 156, 157, 159, 160, 161, 162, 163, 164, 166, 167, 168, 169, 170,
    172, 173, 174, 175, 176, 177, 179, 180, 181, 182, 183, 184, 186, 187, 188, 189, 190, 192, 193, 194,
    195, 196, 197, 199, 200, 201, 202, 203, 204, 206, 207, 208, 209, 210, 212, 213, 214, 215, 216, 217,
    219, 220, 221, 222, 223, 224, 226, 227, 228, 229, 230, 232, 233, 234, 235, 236, 237, 239, 240, 241,
    242, 243, 244, 246, 247, 248, 249, 250, 252, 253, 254, 255, 255, 255, 255, 255,
};

// An alias, not a copy: an edit to PotTable changes the detune as well as the bipolar depths.
const std::array<uint8_t, 256>& OSC_CENTS_TUNE::TuningTable = PotTable;

// Indexed by sync rate 0..15. Entry 0 must stay the only zero, because LFO_SYNC_RATE::SetValue
// takes an encoded 0 to mean "not synced".
const std::array<uint8_t, 16> LFO_SYNC_RATE::ClockCounts = {0,  2,  3,  4,  6,  8,  9,  12,
                                                            16, 18, 24, 32, 36, 48, 72, 96};

namespace {

// Table look-ups clamp their index: values outside 0..1 never read outside a table.
size_t ClampIndex(int index, int last) {
  // Tested while still signed; a negative index cast to size_t would become huge.
  if (index < 0) return 0;
  if (index > last) return static_cast<size_t>(last);
  return static_cast<size_t>(index);
}

uint8_t Byte255(float v) { return PARAMETER::_FloatToByte(v, 255); }

// Times from the exponential table: 262.14 / entry seconds.
float TableSeconds(int entry) {
  // 262.14 is 65535 * 0.004, the same 4 ms units as in the LFO speed and portamento laws.
  return 262.14f / static_cast<float>(EXPONENTIAL_PARAMETER::ConversionTable[ClampIndex(entry, 255)]);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Laws

namespace ParameterLaw {

float BipolarDepth(float v) {
  const int b = PARAMETER::_FloatToInt(v, 255);
  return (static_cast<float>(PotTable[ClampIndex(b, 255)]) - 128.0f) / 128.0f;
}

int16_t DetuneCents(float v) {
  const int b = PARAMETER::_FloatToInt(v, 255);
  const int t = OSC_CENTS_TUNE::TuningTable[ClampIndex(b, 255)];
  // Entry 128 gives 12800 / 32 - 400 = 0 cents; the ends give -400 and 396.
  return static_cast<int16_t>((t * 100) / 32 - 400);
}

// Bytes 0..20 give 0 and 252..255 give 12, so the top step is much narrower than the others.
int8_t Semitones(float v) { return static_cast<int8_t>(Byte255(v) / 21); }

int8_t Octave(float v) { return static_cast<int8_t>(PARAMETER::_FloatToByte(v, 3) - 1); }

// The value is inverted: 0 reads entry 255 and 1 reads entry 84.
float AttackSeconds(float v) { return TableSeconds(84 + (171 * Byte255(1.0f - v)) / 255); }

float DecaySeconds(float v) { return TableSeconds(72 + (183 * Byte255(1.0f - v)) / 255); }

float LfoSpeedHz(float v) {
  if (v == 0.0f) return 0.0f;
  const unsigned entry =
      EXPONENTIAL_PARAMETER::ConversionTable[ClampIndex(72 + (156 * Byte255(v)) / 255, 255)];
  // Integer division keeps whole units only: an entry of 1000 gives 65, a period of 0.26 s. The
  // entry must not be 0.
  const unsigned q = 65535u / entry;  // period in 4 ms units
  return 1.0f / (static_cast<float>(q) * 0.004f);
}

float LfoDelaySeconds(float v) {
  if (v == 0.0f) return 0.0f;
  return TableSeconds(87 + (168 * Byte255(1.0f - v)) / 255);
}

float PortamentoSeconds(float v) {
  if (v == 0.0f) return 0.0f;
  const unsigned entry =
      EXPONENTIAL_PARAMETER::ConversionTable[ClampIndex(92 + (129 * Byte255(1.0f - v)) / 255, 255)];
  return (65535.0f / static_cast<float>(entry)) * 0.004f;
}

float AmpSustainLevel(float v) { return AMP_ENV_SUSTAIN::AmpSustainLevelTable()[Byte255(v)]; }

int8_t MasterTuneCents(float v) {
  // Maps 0..1 to -1..1 before scaling by 50, so 0.5 is 0 cents; the cast reads the returned byte
  // as signed.
  return static_cast<int8_t>(PARAMETER::_FloatToByte((v - 0.5f) * 2.0f, 50));
}

int8_t BendSemitones(float v) { return static_cast<int8_t>(PARAMETER::_FloatToByte(v, 12)); }

int SyncRateIndex(float v) { return static_cast<int>(ClampIndex(PARAMETER::_FloatToInt(v, 15), 15)); }

}  // namespace ParameterLaw

const std::array<float, 256>& AMP_ENV_SUSTAIN::AmpSustainLevelTable() {
  // Function-local static: built exactly once, and no thread sees it before it is complete.
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    t[0] = 0.0f;
    for (int i = 1; i < 256; ++i) {
      // Already divided by 20, so this is the exponent, not decibels. Step 255 gives gain 1, step
      // 1 about -54.2 dB; step 0 is set to true silence instead.
      const float db = static_cast<float>(i - 255) * 0.21354167f / 20.0f;
      t[i] = static_cast<float>(std::pow(10.0, static_cast<double>(db)));
    }
    return t;
  }();
  return table;
}

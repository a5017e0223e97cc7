// The preset manager's translation of stored programs into parameter values, the layouts of the
// two hardware products and the hardware controller map.
#include <cstring>

#include "engine/engine.h"
#include "engine/parameter.h"
#include "engine/preset.h"

namespace {

// Where each stored parameter lives in the 34-byte program.
struct PresetPlace {
  long id;
  uint8_t byte;
  // The mask applies to the byte before the shift: kOsc2Octave has 0x60 and 5, so a byte of 0x40
  // holds 2.
  uint8_t mask;
  uint8_t shift;
};

// Bytes 26 to 29, 32 and 33 each hold several parameters, so masks within one byte must not
// overlap. _TranslateRackPreset repeats these bit positions without reading the table; a field
// that moves has to be changed in both.
constexpr PresetPlace kPresetPlaces[] = {
    {kPortamentoTime, 0, 0xFF, 0},
    {kOsc2Detune, 1, 0xFF, 0},
    {kOsc2Semitone, 2, 0xFF, 0},
    {kMixerLevel, 3, 0xFF, 0},
    {kOsc1ModEnvDepth, 4, 0xFF, 0},
    {kOsc1Lfo1Depth, 5, 0xFF, 0},
    {kOsc1PulseWidth, 6, 0xFF, 0},
    {kLfoSpeed, 7, 0xFF, 0},
    {kLfoDelay, 8, 0xFF, 0},
    {kFilterCutoff, 9, 0xFF, 0},
    {kFilterResonance, 10, 0xFF, 0},
    {kFilterLfo2Depth, 11, 0xFF, 0},
    {kAmpEnvAttack, 12, 0xFF, 0},
    {kAmpEnvDecay, 13, 0xFF, 0},
    {kAmpEnvSustain, 14, 0xFF, 0},
    {kAmpEnvRelease, 15, 0xFF, 0},
    {kAmpEnvVelocity, 16, 0xFF, 0},
    {kModEnvAttack, 17, 0xFF, 0},
    {kModEnvDecay, 18, 0xFF, 0},
    {kModEnvSustain, 19, 0xFF, 0},
    {kModEnvRelease, 20, 0xFF, 0},
    {kModEnvVelocity, 21, 0xFF, 0},
    {kOsc2ModEnvDepth, 22, 0xFF, 0},
    {kOsc2Lfo1Depth, 23, 0xFF, 0},
    {kOsc2PulseWidth, 24, 0xFF, 0},
    {kFilterModEnvDepth, 25, 0xFF, 0},
    {kPitchModwheelDepth, 26, 0x0F, 0},
    {kFilterModwheelDepth, 26, 0xF0, 4},
    {kPitchBreathDepth, 27, 0x0F, 0},
    {kPitchAftertouchDepth, 27, 0xF0, 4},
    {kFilterBreathDepth, 28, 0x0F, 0},
    {kFilterAftertouchDepth, 28, 0xF0, 4},
    {kEnvBiasBreath, 29, 0x0F, 0},
    {kEnvBiasAftertouch, 29, 0xF0, 4},
    {kBendDepth, 30, 0xFF, 0},
    {kLfoSyncRate, 31, 0xFF, 0},
    {kLfoWaveform, 32, 0x03, 0},
    {kFilterSlope, 32, 0x04, 2},
    {kOsc2Waveform, 32, 0x10, 4},
    {kOsc2Octave, 32, 0x60, 5},
    {kOsc1Waveform, 32, 0x80, 7},
    {kOsc2PwmSource, 33, 0x03, 0},
    {kOsc1PwmSource, 33, 0x0C, 2},
    {kOscVoiceMode, 33, 0x30, 4},
    {kOscSync, 33, 0x40, 6},
};

// The identifiers of stored bytes 0..25, in byte order.
constexpr long kCommonIds[26] = {
    kPortamentoTime, kOsc2Detune,       kOsc2Semitone,  kMixerLevel,     kOsc1ModEnvDepth, kOsc1Lfo1Depth,
    kOsc1PulseWidth, kLfoSpeed,         kLfoDelay,      kFilterCutoff,   kFilterResonance, kFilterLfo2Depth,
    kAmpEnvAttack,   kAmpEnvDecay,      kAmpEnvSustain, kAmpEnvRelease,  kAmpEnvVelocity,  kModEnvAttack,
    kModEnvDecay,    kModEnvSustain,    kModEnvRelease, kModEnvVelocity, kOsc2ModEnvDepth, kOsc2Lfo1Depth,
    kOsc2PulseWidth, kFilterModEnvDepth};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Translation

void PRESET_MANAGER::_SetupParameterInfo() {
  PARAMETER_MANAGER* parameters = Parameters();
  if (parameters == nullptr) return;
  for (const PresetPlace& place : kPresetPlaces) {
    // Identifiers without a parameter are skipped. The place is set before _Decode, so that
    // decoding works with the new place.
    if (PARAMETER* p = parameters->Get(place.id)) {
      p->SetPresetInfo(place.byte, place.mask, place.shift);
      p->_Decode();
    }
  }
  // These two have no row in the place table, so they are decoded without being given a place.
  for (long id : {kMasterTune, kMidiClockSource})
    if (PARAMETER* p = parameters->Get(id)) p->_Decode();
}

// Turns bytes 0 to 25 into parameter values from 0 to 1. The loop index is both the byte's
// position and the index into kCommonIds, so the special cases below depend on that table's order:
// 3 is the mixer level, 6 and 24 are the pulse widths.
void PRESET_MANAGER::_TranslateCommonPreset(const unsigned char* program) {
  for (int i = 0; i < 26; ++i) {
    const unsigned b = program[i];
    float value;
    if (i == 3) {
      // The range 85..255 is stretched over 0..1: 85 gives 0, 86 gives 1/255 and 255 gives 1.
      // Smaller bytes are caught first because b is unsigned and b - 85 would wrap.
      value = b <= 84 ? 0.0f : static_cast<float>(static_cast<int>(1.5 * (b - 85))) / 255.0f;
    } else if (i == 6 || i == 24) {
      // Bytes 1..255 cover 10/255 to 1, with the integer division rounding down: 128 gives 122 +
      // 10, so 132/255. Zero is an exception and gives the full 1, not the low end.
      value = b == 0 ? 1.0f : static_cast<float>((245 * b) / 255 + 10) / 255.0f;
    } else {
      value = static_cast<float>(b) / 255.0f;
    }
    SetParameter(kCommonIds[i], value, true, false, false);
  }
}

// Expects the rack layout; a keyboard patch must pass through _ImportPatchDataToPreset first,
// since its bytes 26 to 28 mean something else.
void PRESET_MANAGER::_TranslateRackPreset(const unsigned char* program) {
  _TranslateCommonPreset(program);
  auto set = [this](long id, float value) { SetParameter(id, value, true, false, false); };
  // Breath and aftertouch depths for pitch and filter use three bits of their nibble, so 0x0F and
  // 0x07 both give 1. The wheel depths and the envelope biases use all four.
  const unsigned b26 = program[26], b27 = program[27], b28 = program[28], b29 = program[29];
  // The waveform and slope bits are inverted: a set bit gives 0. In each pulse-width source field
  // the low bit is tested first, so field values 1 and 3 both give 0.5, while 2 gives 0 and 0
  // gives 1.
  const unsigned b30 = program[30], b32 = program[32], b33 = program[33];
  set(kPitchModwheelDepth, static_cast<float>(b26 & 0x0F) / 15.0f);
  set(kFilterModwheelDepth, static_cast<float>(b26 >> 4) / 15.0f);
  set(kPitchBreathDepth, static_cast<float>(b27 & 0x07) / 7.0f);
  set(kPitchAftertouchDepth, static_cast<float>((b27 >> 4) & 0x07) / 7.0f);
  set(kFilterBreathDepth, static_cast<float>(b28 & 0x07) / 7.0f);
  set(kFilterAftertouchDepth, static_cast<float>((b28 >> 4) & 0x07) / 7.0f);
  set(kEnvBiasBreath, static_cast<float>(b29 & 0x0F) / 15.0f);
  set(kEnvBiasAftertouch, static_cast<float>(b29 >> 4) / 15.0f);
  set(kBendDepth, static_cast<float>(b30 & 0x0F) / 12.0f);
  set(kLfoSyncRate, static_cast<float>(_TranslateLfoSync(program[31])) / 15.0f);
  set(kOsc1Waveform, (b32 & 0x80) ? 0.0f : 1.0f);
  set(kOsc2Waveform, (b32 & 0x10) ? 0.0f : 1.0f);
  set(kOsc2Octave, static_cast<float>((b32 >> 5) & 0x03) / 3.0f);
  set(kFilterSlope, (b32 & 0x04) ? 0.0f : 1.0f);
  set(kLfoWaveform, static_cast<float>(b32 & 0x03) / 2.0f);
  set(kOsc2PwmSource, (b33 & 0x01) ? 0.5f : ((b33 & 0x02) ? 0.0f : 1.0f));
  set(kOsc1PwmSource, (b33 & 0x04) ? 0.5f : ((b33 & 0x08) ? 0.0f : 1.0f));
  // Modes 0, 1 and 2 give 1, 0.5 and 0. Mode 3 is caught before the subtraction, because 2 - 3
  // would wrap in unsigned arithmetic; it counts as mode 2.
  const unsigned mode = (b33 >> 4) & 0x03;
  set(kOscVoiceMode, mode == 3 ? 0.0f : static_cast<float>(2 - mode) / 2.0f);
  set(kOscSync, (b33 & 0x40) ? 1.0f : 0.0f);
}

// Maps a clock count to its position in a list of fifteen lengths, which the caller divides by 15.
// Only exact counts match: 24 gives 10, but 25 gives 0, not the nearest entry.
unsigned char PRESET_MANAGER::_TranslateLfoSync(unsigned char clocks) {
  switch (clocks) {
    case 2:
      return 1;
    case 3:
      return 2;
    case 4:
      return 3;
    case 6:
      return 4;
    case 8:
      return 5;
    case 9:
      return 6;
    case 12:
      return 7;
    case 16:
      return 8;
    case 18:
      return 9;
    case 24:
      return 10;
    case 32:
      return 11;
    case 36:
      return 12;
    case 48:
      return 13;
    case 72:
      return 14;
    case 96:
      return 15;
    default:
      return 0;
  }
}

// Converts a rack program to the keyboard layout in place; with another layout the data stays
// untouched. Bytes 0 to 25 are common to both apart from byte 3. The switches from bytes 32 and 33
// move into bytes 26 to 28, replacing the wheel, breath and aftertouch depths held there.
void PRESET_MANAGER::_ExportPresetDataToPatch(unsigned char* data, eProductType layout) {
  if (data == nullptr || layout != PRODUCT_KEYBOARD) return;
  // These bytes are read before anything is written, since bytes 3, 32 and 33 are all overwritten
  // below.
  const unsigned s3 = data[3], s32 = data[32], s33 = data[33];
  // The result is kept modulo 256: 170 stays 170, while 255 gives 3 * 127 - 85 = 296 and is stored
  // as 40. The shift drops the lowest bit, so neighbouring values can share one result.
  data[3] = static_cast<unsigned char>((3 * (s3 >> 1) - 85) & 0xFF);

  // The keyboard layout gives each waveform its own bit where the rack has a two-bit number. Field
  // value 3 sets no bit and so comes back as 0 on import.
  static constexpr uint8_t kLfoWave[4] = {0x04, 0x01, 0x02, 0x00};
  uint8_t k26 = kLfoWave[s32 & 0x03];
  if (s32 & 0x04) k26 |= 0x08;
  if (s32 & 0x08) k26 |= 0x10;

  // The octave bits skip 0x01 and 0x10, which carry the two oscillator waveforms in the same byte.
  static constexpr uint8_t kOctave[4] = {0x02, 0x04, 0x08, 0x20};
  uint8_t k27 = kOctave[(s32 >> 5) & 0x03];
  if (s32 & 0x10) k27 |= 0x01;
  if (s32 & 0x80) k27 |= 0x10;

  // Source field 3 is read as manual, so it goes out as manual.
  static constexpr uint8_t kOsc2Source[4] = {0x08, 0x02, 0x04, 0x02};
  // These are oscillator 2's bits moved up by four, so both sources fit into one byte.
  static constexpr uint8_t kOsc1Source[4] = {0x80, 0x20, 0x40, 0x20};
  // The voice mode has no place of its own in the keyboard layout; it is left out rather than
  // written over the bits of oscillator 1's pulse-width source.
  const uint8_t k28 = static_cast<uint8_t>(kOsc2Source[s33 & 0x03] | kOsc1Source[(s33 >> 2) & 0x03]);

  data[26] = k26;
  data[27] = k27;
  data[28] = k28;
  // Envelope bias, bend depth and LFO sync rate are not carried over; their bytes go out as zero.
  for (int i = 29; i < kPresetSize; ++i) data[i] = 0;
}

// Brings a patch of either layout into the rack layout used by the store and the edit buffer.
// Source must hold kPresetSize bytes for the rack layout; the keyboard branch reads up to byte 28.
void PRESET_MANAGER::_ImportPatchDataToPreset(unsigned char* destination, const unsigned char* source,
                                              eProductType layout) {
  if (destination == nullptr || source == nullptr) return;
  if (layout != PRODUCT_KEYBOARD) {
    // The two ranges may overlap here. The keyboard branch allows it too, by building the program
    // in a local array first.
    std::memmove(destination, source, kPresetSize);
    return;
  }
  // Bytes 26 to 31 keep this zero, so the depths, biases, bend and sync rate of an imported
  // keyboard patch are 0.
  uint8_t s[kPresetSize] = {};
  std::memcpy(s, source, 26);
  const unsigned k3 = source[3];
  // Values up to 40 are taken as wrapped by the export and are raised again: 40 becomes 295 and
  // then 760 / 3 = 253, while 170 gives 170. The largest result still fits a byte.
  const unsigned x = k3 <= 40 ? k3 + 255 : k3;
  s[3] = static_cast<uint8_t>((2 * x + 170) / 3);

  const unsigned k26 = source[26], k27 = source[27], k28 = source[28];
  unsigned s32 = 0;
  if ((k26 & 0x07) == 1)
    s32 |= 1;
  else if ((k26 & 0x07) == 2)
    s32 |= 2;
  if (k26 & 0x08) s32 |= 0x04;
  if (k26 & 0x10) s32 |= 0x08;
  if (k27 & 0x01) s32 |= 0x10;
  // The mask 0x2E picks the four octave bits. The lowest octave's 0x02, no bit at all and any
  // combination of bits leave the field at 0. For example, 0x05 gives octave 1 plus the waveform
  // bit, 0x30.
  switch (k27 & 0x2E) {
    case 0x04:
      s32 |= 1u << 5;
      break;
    case 0x08:
      s32 |= 2u << 5;
      break;
    case 0x20:
      s32 |= 3u << 5;
      break;
    default:
      break;
  }
  if (k27 & 0x10) s32 |= 0x80;

  // Each source is accepted only if exactly one of its bits is set; otherwise the field stays 0.
  // For example, 0x42 gives 1 for oscillator 2 and 2 for oscillator 1, so 0x09.
  unsigned s33 = 0;
  if ((k28 & 0x0E) == 0x02)
    s33 |= 1;
  else if ((k28 & 0x0E) == 0x04)
    s33 |= 2;
  if ((k28 & 0xE0) == 0x20)
    s33 |= 1u << 2;
  else if ((k28 & 0xE0) == 0x40)
    s33 |= 2u << 2;

  s[32] = static_cast<uint8_t>(s32);
  s[33] = static_cast<uint8_t>(s33);
  std::memcpy(destination, s, kPresetSize);
}

// ---------------------------------------------------------------------------------------------
// Hardware controller map

void PRESET_MANAGER::ProcessController(unsigned char controller, unsigned char value) {
  const unsigned v = value;
  // Stretches 0..127 to 0..255, rounding down: 64 gives 128 and 127 gives 255. Values from 128 are
  // capped, since the formula would give 257 for 128.
  const unsigned char d = v >= 128 ? 255 : static_cast<unsigned char>((255 * v) / 127);
  // Unlike the translation above, this passes bytes, not fractions. Switches and fields are given
  // at their place in the stored byte, such as 0x40 for sync.
  auto set = [this](long id, unsigned b) {
    SetParameter(id, static_cast<unsigned char>(b & 0xFF), true, false, true);
  };
  switch (controller) {
    case 5:
      set(kPortamentoTime, d);
      break;
    case 7:
      set(kMasterLevel, d);
      break;
    case 12:
      set(kOscSync, v >= 1 ? 0x40 : 0);
      break;
    case 13:
      set(kLfoWaveform, v > 2 ? 2 : v);
      break;
    case 14:
      set(kOsc1Waveform, v >= 1 ? 0x80 : 0);
      break;
    case 15:
    case 31:
      set(kOsc2Waveform, v >= 1 ? 0x10 : 0);
      break;
    case 16:
      set(kLfoSpeed, d);
      break;
    case 17:
      set(kLfoDelay, d);
      break;
    case 18:
      set(kLfoSyncRate, v > 15 ? 15 : v);
      break;
    case 20:
      set(kOsc1ModEnvDepth, d);
      break;
    case 21:
      set(kOsc1Lfo1Depth, d);
      break;
    // Controllers 22, 29 and 30 share one pulse width and differ in the source they select first,
    // so moving one of them also switches the source. Controllers 27, 36 and 37 do the same for
    // oscillator 2.
    case 22:
      set(kOsc1PwmSource, 0x04);
      set(kOsc1PulseWidth, d);
      break;
    case 23:
      set(kOsc2Semitone, d);
      break;
    case 24:
      set(kOsc2Detune, d);
      break;
    case 25:
      set(kOsc2Lfo1Depth, d);
      break;
    case 26:
      set(kOsc2ModEnvDepth, d);
      break;
    case 27:
      set(kOsc2PwmSource, 0x01);
      set(kOsc2PulseWidth, d);
      break;
    case 28:
      set(kMixerLevel, d);
      break;
    case 29:
      set(kOsc1PwmSource, 0x08);
      set(kOsc1PulseWidth, d);
      break;
    case 30:
      set(kOsc1PwmSource, 0x00);
      set(kOsc1PulseWidth, d);
      break;
    // Out-of-range values take the highest field value rather than spilling into other bits: 2
    // gives 0x20, and anything above 3 gives 0x30.
    case 34:
      set(kOscVoiceMode, v > 3 ? 0x30 : v << 4);
      break;
    case 35:
      set(kFilterLfo2Depth, d);
      break;
    case 36:
      set(kOsc2PwmSource, 0x02);
      set(kOsc2PulseWidth, d);
      break;
    case 37:
      set(kOsc2PwmSource, 0x00);
      set(kOsc2PulseWidth, d);
      break;
    case 40:
      set(kFilterSlope, v >= 1 ? 0x04 : 0);
      break;
    case 41:
      set(kOsc2Octave, v > 3 ? 0x60 : v << 5);
      break;
    case 105:
      set(kFilterCutoff, d);
      break;
    case 106:
      set(kFilterResonance, d);
      break;
    case 107:
      set(kFilterModEnvDepth, d);
      break;
    // The offset relies on the five amplitude envelope identifiers being consecutive from
    // kAmpEnvAttack; controller 110 sets the third. The modulation envelope below relies on the
    // same.
    case 108:
    case 109:
    case 110:
    case 111:
    case 112:
      set(kAmpEnvAttack + (controller - 108), d);
      break;
    case 114:
    case 115:
    case 116:
    case 117:
    case 118:
      set(kModEnvAttack + (controller - 114), d);
      break;
    default:
      break;
  }
}

bool PRESET_MANAGER::MapsController(unsigned char controller) {
  // The map's volume controller sets the level, which is also what every controller outside the
  // map falls to.
  return controller == 7 || GetIDForController(controller) != kMasterLevel;
}

// Mirrors the switch in ProcessController, so a controller added there needs a case here too, or
// MapsController will answer false for it. Controllers that also select a pulse-width source
// report only the width.
long PRESET_MANAGER::GetIDForController(unsigned char controller) {
  switch (controller) {
    case 5:
      return kPortamentoTime;
    case 12:
      return kOscSync;
    case 13:
      return kLfoWaveform;
    case 14:
      return kOsc1Waveform;
    case 15:
    case 31:
      return kOsc2Waveform;
    case 16:
      return kLfoSpeed;
    case 17:
      return kLfoDelay;
    case 18:
      return kLfoSyncRate;
    case 20:
      return kOsc1ModEnvDepth;
    case 21:
      return kOsc1Lfo1Depth;
    case 22:
    case 29:
    case 30:
      return kOsc1PulseWidth;
    case 23:
      return kOsc2Semitone;
    case 24:
      return kOsc2Detune;
    case 25:
      return kOsc2Lfo1Depth;
    case 26:
      return kOsc2ModEnvDepth;
    case 27:
    case 36:
    case 37:
      return kOsc2PulseWidth;
    case 28:
      return kMixerLevel;
    case 34:
      return kOscVoiceMode;
    case 35:
      return kFilterLfo2Depth;
    case 40:
      return kFilterSlope;
    case 41:
      return kOsc2Octave;
    case 105:
      return kFilterCutoff;
    case 106:
      return kFilterResonance;
    case 107:
      return kFilterModEnvDepth;
    case 108:
    case 109:
    case 110:
    case 111:
    case 112:
      return kAmpEnvAttack + (controller - 108);
    case 114:
    case 115:
    case 116:
    case 117:
    case 118:
      return kModEnvAttack + (controller - 114);
    default:
      return kMasterLevel;
  }
}

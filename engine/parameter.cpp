/*
 * Keeps each setting both as a float and as the byte a stored program holds, and finds settings by
 * number. SetValue stores the float and lets the virtual _Decode derive the byte; Encode goes the
 * other way, turning a byte into a float and then calling SetValue, so the byte ends up
 * recomputed. The subclasses differ in scale, bit field and display text. Constructors offer each
 * object to the manager's table and destructors take it out, so a manager must outlive its
 * parameters.
 */
#include "engine/parameter.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Nearest whole number to x * n (double), exact halves toward zero, as a 64-bit value. Values that
// do not fit (never produced by 0..1 settings) give 0 rather than an undefined conversion.
int64_t NearestTowardZeroOnTies(float x, double n) {
  const double y = static_cast<double>(x) * n;
  if (!std::isfinite(y) || y > 9.0e15 || y < -9.0e15) return 0;
  double whole = std::trunc(y);
  const double fraction = y - whole;
  // Strict comparisons leave an exact half at its truncated value: 127.5 gives 127, -2.5 gives -2,
  // while 127.6 gives 128.
  if (fraction > 0.5)
    whole += 1.0;
  else if (fraction < -0.5)
    whole -= 1.0;
  return static_cast<int64_t>(whole);
}

constexpr std::array<uint16_t, 256> BuildConversionTable() {
  // m[j] = 255 * 2^((j - 15) / 16), rounded.
  constexpr uint16_t mantissa[16] = {133, 139, 145, 152, 158, 165, 173, 180,
                                     188, 197, 205, 214, 224, 234, 244, 255};
  std::array<uint16_t, 256> table{};
  for (int i = 0; i < 256; ++i) {
    // Each row of 16 shifts the mantissas one bit further, with row 7 holding them unshifted:
    // entry 112 is 133, entry 128 is 266 and entry 255 is 255 << 8 = 65280. Below row 7 the right
    // shift drops bits, so entries repeat; the first 16 are all 1.
    const int shift = i / 16 - 7;
    const unsigned m = mantissa[i % 16];
    table[i] = static_cast<uint16_t>(shift >= 0 ? (m << shift) : (m >> -shift));
  }
  return table;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// PARAMETER

PARAMETER::PARAMETER(long id, PARAMETER_MANAGER* manager, float value, int intMin, int intMax, int step,
                     unsigned char type)
    : mManager(manager), mID(id), mValue(value), mIntMin(intMin), mIntMax(intMax), mStep(step), mType(type) {
  mName[0] = '\0';
  // A refused registration goes unreported; the object works but the manager cannot reach it. The
  // table holds it before derived constructors have run, so until then virtual calls through the
  // manager reach the PARAMETER versions.
  if (mManager != nullptr) mManager->_Register(this);
}

PARAMETER::~PARAMETER() {
  // Only clears the slot when it holds this parameter: a second parameter of the same id was never
  // entered and must not remove the first.
  if (mManager != nullptr) mManager->_Unregister(this);
}

void PARAMETER::SetValue(float value) {
  StoreValue(value);
  _Decode();
}

const char* PARAMETER::GetName() { return mName; }

void PARAMETER::Format(char* text, bool, unsigned char) {
  if (text != nullptr) text[0] = '\0';
}

void PARAMETER::Encode(unsigned char) {}

void PARAMETER::_Decode() { SetEncoded(0); }

void PARAMETER::OnEnableChange() {}

void PARAMETER::Enable(bool enabled) {
  if (enabled == mEnabled) return;
  mEnabled = enabled;
  OnEnableChange();
}

// Wraps instead of clamping: 1.0 with n 255 gives 255, but 2.0 gives 510, whose low byte is 254.
// Callers must keep x within 0..1.
unsigned char PARAMETER::_FloatToByte(float x, unsigned char n) {
  return static_cast<unsigned char>(NearestTowardZeroOnTies(x, n) & 0xFF);
}

short PARAMETER::_FloatToInt(float x, short n) {
  return static_cast<short>(static_cast<uint16_t>(NearestTowardZeroOnTies(x, n) & 0xFFFF));
}

void PARAMETER::SetPresetInfo(unsigned char presetByte, unsigned char mask, unsigned char shift) {
  mPresetByte = presetByte;
  mMask = mask;
  mShift = shift;
}

void PARAMETER::SetName(const char* format, int number) {
  // A name without %d is passed as an argument, so another percent sign in it is not taken for a
  // conversion. Longer names are cut at 31 characters.
  if (std::strstr(format, "%d") != nullptr)
    std::snprintf(mName, sizeof mName, format, number);
  else
    std::snprintf(mName, sizeof mName, "%s", format);
}

// ---------------------------------------------------------------------------------------------
// PARAMETER_SWITCH

PARAMETER_SWITCH::PARAMETER_SWITCH(long id, PARAMETER_MANAGER* manager, float value, int intMin, int intMax,
                                   int step, unsigned char type)
    : PARAMETER(id, manager, value, intMin, intMax, step, type) {}

// With mIntMax 3 and mShift 4, a value of 2/3 gives choice 2 and byte 0x20. mMask is not applied,
// so mIntMax has to fit the field.
void PARAMETER_SWITCH::_Decode() {
  const unsigned choice = _FloatToByte(GetValue(), static_cast<unsigned char>(mIntMax));
  SetEncoded(static_cast<unsigned char>((choice << mShift) & 0xFF));
}

// The byte may carry other fields, which the mask removes: 0xA5 with mask 0x30 and shift 4 gives
// 2. SetValue then runs _Decode, which replaces the byte stored on the first line with this field
// alone, here 0x20. mIntMax must not be 0, as it divides the field.
void PARAMETER_SWITCH::Encode(unsigned char byte) {
  SetEncoded(byte);
  const unsigned field = static_cast<unsigned>(byte & mMask) >> mShift;
  SetValue(static_cast<float>(field) / static_cast<float>(mIntMax));
}

void PARAMETER_SWITCH::Format(char* text, bool, unsigned char) {
  std::snprintf(text, kParameterTextSize, "%3.0f",
                static_cast<double>(static_cast<float>(mIntMax) * GetValue()));
}

// ---------------------------------------------------------------------------------------------
// PARAMETER_SYNC_RATE

const char* const PARAMETER_SYNC_RATE::FormatText[kRateCount] = {
    "OFF   ", "32nd T", "32nd  ", "16th T", "16th  ", "8th T ", "16th D", "8th   ",
    "4th T ", "8th D ", "4th   ", "2nd T ", "4th D ", "2nd   ", "2bar D", "1 bar "};

const float PARAMETER_SYNC_RATE::syncMultipliers[kRateCount] = {
    0.0f,        1.0f / 12.0f, 1.0f / 8.0f, 1.0f / 6.0f, 1.0f / 4.0f, 1.0f / 3.0f, 3.0f / 8.0f, 1.0f / 2.0f,
    2.0f / 3.0f, 3.0f / 4.0f,  1.0f,        4.0f / 3.0f, 3.0f / 2.0f, 2.0f,        3.0f,        4.0f};

PARAMETER_SYNC_RATE::PARAMETER_SYNC_RATE(long id, PARAMETER_MANAGER* manager, float value, int intMin,
                                         int intMax, int step, unsigned char type, unsigned char highestRate)
    : PARAMETER_SWITCH(id, manager, value, intMin, intMax, step, type), mHighestRate(highestRate) {}

float PARAMETER_SYNC_RATE::Multiplier(int rate) {
  if (rate < 0) rate = 0;
  if (rate >= kRateCount) rate = kRateCount - 1;
  return syncMultipliers[rate];
}

// Scales by mHighestRate where the base class uses mIntMax. The inherited _Decode still multiplies
// by mIntMax, so keep the two equal if a field is to come back unchanged.
void PARAMETER_SYNC_RATE::Encode(unsigned char byte) {
  SetEncoded(byte);
  const unsigned field = static_cast<unsigned>(byte & mMask) >> mShift;
  SetValue(static_cast<float>(field) / static_cast<float>(mHighestRate));
}

void PARAMETER_SYNC_RATE::Format(char* text, bool useGiven, unsigned char given) {
  const unsigned index = useGiven ? given : _FloatToByte(GetValue(), mHighestRate);
  if (index < static_cast<unsigned>(kRateCount))
    std::snprintf(text, kParameterTextSize, "%s", FormatText[index]);
  else
    text[0] = '\0';
}

// ---------------------------------------------------------------------------------------------
// PARAMETER_UNIPOLAR and EXPONENTIAL_PARAMETER

PARAMETER_UNIPOLAR::PARAMETER_UNIPOLAR(long id, PARAMETER_MANAGER* manager, float value, int intMin,
                                       int intMax, int step, unsigned char type)
    : PARAMETER(id, manager, value, intMin, intMax, step, type) {}

void PARAMETER_UNIPOLAR::_Decode() { SetEncoded(_FloatToByte(GetValue(), 255)); }

void PARAMETER_UNIPOLAR::Encode(unsigned char byte) {
  SetEncoded(byte);
  SetValue(static_cast<float>(byte) / 255.0f);
}

// The low byte is printed as signed, so mIntMax should stay within 127: a result of 200 would show
// as -56.
void PARAMETER_UNIPOLAR::Format(char* text, bool, unsigned char) {
  const short shown = _FloatToInt(GetValue(), static_cast<short>(mIntMax));
  std::snprintf(text, kParameterTextSize, "%3d", static_cast<int>(static_cast<signed char>(shown & 0xFF)));
}

const std::array<uint16_t, 256> EXPONENTIAL_PARAMETER::ConversionTable = BuildConversionTable();

EXPONENTIAL_PARAMETER::EXPONENTIAL_PARAMETER(long id, PARAMETER_MANAGER* manager, float value, int intMin,
                                             int intMax, int step, unsigned char type)
    : PARAMETER_UNIPOLAR(id, manager, value, intMin, intMax, step, type) {}

unsigned short EXPONENTIAL_PARAMETER::_GetConvertedValue(float x, unsigned char lo, unsigned char hi) {
  const int b = _FloatToByte(x, 255);
  // x = 0.5 gives b = 127; with lo 100 and hi 200 the index is 100 + 12700 / 255 = 149, whose
  // entry is 165 << 2 = 660. The division truncates towards lo, and x = 1 reaches hi exactly. With
  // hi below lo the curve falls.
  const int index = lo + ((hi - lo) * b) / 255;
  return ConversionTable[static_cast<size_t>(index < 0 ? 0 : (index > 255 ? 255 : index))];
}

// ---------------------------------------------------------------------------------------------
// PARAMETER_BIPOLAR

PARAMETER_BIPOLAR::PARAMETER_BIPOLAR(long id, PARAMETER_MANAGER* manager, float value, int intMin, int intMax,
                                     int step, unsigned char type)
    : PARAMETER(id, manager, value, intMin, intMax, step, type) {}

void PARAMETER_BIPOLAR::_Decode() { SetEncoded(_FloatToByte(GetValue(), 255)); }

void PARAMETER_BIPOLAR::Encode(unsigned char byte) {
  SetEncoded(byte);
  SetValue(static_cast<float>(byte) / 255.0f);
}

void PARAMETER_BIPOLAR::Format(char* text, bool, unsigned char) {
  // Halves round up here, unlike in _FloatToByte, so 0.5 shows as 0: 63.5 + 0.5 - 64. At the ends,
  // 0 shows as -64 and 1 as 63.
  const double shown = std::trunc(127.0 * static_cast<double>(GetValue()) + 0.5) - 64.0;
  std::snprintf(text, kParameterTextSize, "%3d", static_cast<int>(shown));
}

// ---------------------------------------------------------------------------------------------
// PARAMETER_MANAGER

PARAMETER_MANAGER::PARAMETER_MANAGER(long count)
    : mCount(count > 0 ? count : 0), mTable(new PARAMETER*[static_cast<size_t>(mCount)]()) {}

PARAMETER_MANAGER::~PARAMETER_MANAGER() { delete[] mTable; }

PARAMETER* PARAMETER_MANAGER::Get(long id) const {
  if (id < 0 || id >= mCount) return nullptr;
  return mTable[id];
}

bool PARAMETER_MANAGER::_Register(PARAMETER* parameter) {
  const long id = parameter->GetID();
  // Identifiers below 0 are refused like those above 51.
  if (id < 0 || id >= kParameterCount || id >= mCount) return false;
  if (mTable[id] != nullptr) return false;
  mTable[id] = parameter;
  return true;
}

void PARAMETER_MANAGER::_Unregister(PARAMETER* parameter) {
  const long id = parameter->GetID();
  if (id < 0 || id >= mCount) return;
  if (mTable[id] == parameter) mTable[id] = nullptr;
}

void PARAMETER_MANAGER::SetValue(long id, float value) {
  if (PARAMETER* p = Get(id)) p->SetValue(value);
}

float PARAMETER_MANAGER::GetValue(long id) const {
  const PARAMETER* p = Get(id);
  return p != nullptr ? p->GetValue() : 0.0f;
}

// Despite the name, this is the encoded byte. A 0 can be a real byte or a missing parameter.
unsigned char PARAMETER_MANAGER::GetDecodedValue(long id) const {
  const PARAMETER* p = Get(id);
  return p != nullptr ? p->GetEncoded() : 0;
}

const char* PARAMETER_MANAGER::GetName(long id) const {
  PARAMETER* p = Get(id);
  return p != nullptr ? p->GetName() : nullptr;
}

void PARAMETER_MANAGER::Format(long id, char* text, bool useGiven, unsigned char given) const {
  if (text == nullptr) return;
  text[0] = '\0';
  PARAMETER* p = Get(id);
  if (p == nullptr) return;
  // For a range 0..15, a given 20 becomes 15. The width is kept to eight bits, so a range wider
  // than 255 would wrap.
  const unsigned char span = static_cast<unsigned char>((p->GetIntMax() - p->GetIntMin()) & 0xFF);
  if (given > span) given = span;
  p->Format(text, useGiven, given);
}

// True means complete. A manager made with fewer than kParameterCount slots cannot pass, since Get
// returns null beyond its count.
bool PARAMETER_MANAGER::ScanUnregistered() const {
  for (long id = 0; id < kParameterCount; ++id) {
    if (id == kUnusedParameterId) continue;
    if (Get(id) == nullptr) return false;
  }
  return true;
}

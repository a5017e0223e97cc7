/*
 * Describes one parameter: its range, its texts and the mapping between plain values and
 * normalised positions from 0 to 1. The other Init methods pass through InitDouble, which stores
 * the range and then has ReComputeLawValues cache the constants of the current law. GetNormalized
 * and GetPlain read that cache, so it has to be rebuilt whenever the range or the law changes. A
 * law without its own case is converted by parameter type, possibly through the point curve. Host
 * texts come from an exact match in a list of texts, else from the formatted number.
 */
#include "wdl/IPlug/IParam.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "wdl/IPlug/PlugUtil.h"

namespace {
// Position of the range's midpoint on the decibel law: plain at normalised 0.5 lies at 75 %.
constexpr double kDBScaleMid = 0.75;

// NaN fails both comparisons and passes through unchanged.
double Clamp01(double n) { return n < 0.0 ? 0.0 : (n > 1.0 ? 1.0 : n); }
}  // namespace

IParam::IParam() = default;

void IParam::InitDouble(const char* name, double defaultVal, double minVal, double maxVal, double step,
                        bool automatable, bool meta, const char* label, const char* shortName) {
  // InitInt, InitEnum and InitBool set their type before calling here, so it is kept. For the same
  // reason a second Init of another kind does not change the type.
  if (mType == kTypeNone) mType = kTypeDouble;
  CopyText(mName, name, sizeof(mName));
  CopyText(mLabel, label, sizeof(mLabel));
  CopyText(mShortName, shortName, sizeof(mShortName));
  Set(defaultVal);
  mDefault = defaultVal;
  mMin = minVal;
  // Keeps the range at least one step wide: an enum with maxVal 0 becomes 0 to 1.
  mMax = std::max(maxVal, minVal + step);
  mStep = step;
  mCanAutomate = automatable;
  mIsMeta = meta;

  // Decimals shown: how many times the step must be multiplied by 10 to become whole.
  mDisplayPrecision = 0;
  // Step 0.25 goes to 2.5 and then 25, so two decimals. The tolerance absorbs binary rounding, and
  // kMaxPrecision ends the loop for steps such as 1/3 that do not become whole.
  double s = std::fabs(step);
  while (mDisplayPrecision < kMaxPrecision && std::fabs(s - std::round(s)) > 1e-9 * std::max(1.0, s)) {
    s *= 10.0;
    ++mDisplayPrecision;
  }
  // Must follow the assignments above, because it reads mMin and mMax.
  ReComputeLawValues();
}

void IParam::InitInt(const char* name, int defaultVal, int minVal, int maxVal, bool automatable, bool meta,
                     const char* label, const char* shortName) {
  if (mType == kTypeNone) mType = kTypeInt;
  InitDouble(name, defaultVal, minVal, maxVal, 1.0, automatable, meta, label, shortName);
}

void IParam::InitEnum(const char* name, int defaultVal, int maxVal, bool automatable, bool meta,
                      const char* label, const char* shortName) {
  if (mType == kTypeNone) mType = kTypeEnum;
  InitDouble(name, defaultVal, 0.0, maxVal, 1.0, automatable, meta, label, shortName);
}

void IParam::InitBool(const char* name, bool defaultVal, bool automatable, bool meta, const char* label,
                      const char* shortName) {
  if (mType == kTypeNone) mType = kTypeBool;
  InitDouble(name, defaultVal ? 1.0 : 0.0, 0.0, 1.0, 1.0, automatable, meta, label, shortName);
  // SetDisplayText replaces an entry with the same value, so calling InitBool again adds no
  // duplicates.
  SetDisplayText(0.0, "Off", true);
  SetDisplayText(1.0, "On", true);
}

void IParam::SetParamLaw(EParamLaw law) {
  mLaw = law;
  ReComputeLawValues();
}

void IParam::ReComputeLawValues() {
  // Cleared first, or a failed earlier law would keep forcing the linear mapping after a change to
  // a usable one.
  mLawOutOfDomain = false;
  switch (mLaw) {
    case kParamLawLog:
      mLawMin = std::log(mMin);
      mLawMax = std::log(mMax);
      break;
    case kParamLawLog2:
      mLawMin = std::log2(mMin);
      mLawMax = std::log2(mMax);
      break;
    case kParamLawLog10:
      mLawMin = std::log10(mMin);
      mLawMax = std::log10(mMax);
      break;
    case kParamLawExp:
      mLawMin = std::exp(mMin);
      mLawMax = std::exp(mMax);
      break;
    case kParamLawPower2:
      mLawMin = std::pow(2.0, mMin);
      mLawMax = std::pow(2.0, mMax);
      // Turns a natural logarithm into one of base 2 when GetPlain inverts this law.
      mInvLn2 = 1.0 / std::log(2.0);
      break;
    case kParamLawPower10:
      mLawMin = std::pow(10.0, mMin);
      mLawMax = std::pow(10.0, mMax);
      break;
    case kParamLawDiscrete: {
      // Smallest power of two not below the whole part of the range; 1 for ranges up to 1.
      const double whole = std::trunc(mMax - mMin);
      // A range of 5 counts 1, 2, 4, 8 and keeps 8, while a range of 4 keeps 4. The limit of 1 <<
      // 30 prevents the shift from overflowing int.
      int count = 1;
      while (count < whole && count < (1 << 30)) count <<= 1;
      mDiscreteCount = count;
      break;
    }
    case kParamLawSquare:
      mSquareRange = mMax - mMin;
      mSquareInvRange = 1.0 / mSquareRange;
      break;
    case kParamLawDB:
      ReComputeDBScale(kDBScaleMid);
      break;
    default:
      break;
  }
  // Relies on the enumerators from Log to Power10 being consecutive. A logarithmic law with
  // minimum 0 has log(0) = -infinity as its end, so the conversions use the linear law instead.
  if (mLaw >= kParamLawLog && mLaw <= kParamLawPower10)
    mLawOutOfDomain = !std::isfinite(mLawMin) || !std::isfinite(mLawMax);
}

void IParam::ReComputeDBScale(double p) {
  // k = (1/p - 1)^2 is 1 at p = 0.5, where ln k and k - 1 both vanish.
  if (!(p > 0.0 && p < 1.0) || p == 0.5) return;
  // For p = 0.75, r is 1/3 and k is 1/9. At position 0.5, k^0.5 is r, and (r - 1) / (k - 1) = 1 /
  // (r + 1) = 0.75, which is why k is the square of r.
  const double r = 1.0 / p - 1.0;
  const double k = r * r;
  if (k == 1.0) return;
  mDBk = k;
  mDBInvK = 1.0 / k;
  mDBkMinus1 = k - 1.0;
  mDBInvKMinus1 = 1.0 / mDBkMinus1;
  mDBInvLnK = 1.0 / bm_log(k);
  mDBRange = mMax - mMin;
  mDBInvRange = 1.0 / mDBRange;
}

// Both bounds are inclusive. NaN comes back unchanged.
double IParam::Clamp(double x) const { return x < mMin ? mMin : (x > mMax ? mMax : x); }

void IParam::GetBounds(double* pMin, double* pMax) const {
  if (pMin) *pMin = mMin;
  if (pMax) *pMax = mMax;
}

// --- single law formulas ---

double IParam::LogScaledToNormalised(double x) const {
  // With a range of 20 to 20000, 200 lies at ln 10 / ln 1000 = 1/3. Equal ends return 1 to avoid
  // dividing by zero. The base cancels out, so the log2 and log10 versions below give the same
  // positions up to rounding.
  return mLawMax == mLawMin ? 1.0 : (std::log(x) - mLawMin) / (mLawMax - mLawMin);
}
double IParam::Log2ScaledToNormalised(double x) const {
  return mLawMax == mLawMin ? 1.0 : (std::log2(x) - mLawMin) / (mLawMax - mLawMin);
}
double IParam::Log10ScaledToNormalised(double x) const {
  return mLawMax == mLawMin ? 1.0 : (std::log10(x) - mLawMin) / (mLawMax - mLawMin);
}
double IParam::ExpScaledToNormalised(double x) const {
  return mLawMax == mLawMin ? 1.0 : (std::exp(x) - mLawMin) / (mLawMax - mLawMin);
}
// With a range of 0 to 3, plain 2 lies at (4 - 1) / (8 - 1) = 3/7, so the upper part of the range
// takes up more of the travel.
double IParam::Pwr2ScaledToNormalised(double x) const {
  return mLawMax == mLawMin ? 1.0 : (std::pow(2.0, x) - mLawMin) / (mLawMax - mLawMin);
}
double IParam::Pwr10ScaledToNormalised(double x) const {
  return mLawMax == mLawMin ? 1.0 : (std::pow(10.0, x) - mLawMin) / (mLawMax - mLawMin);
}
double IParam::SquareToNormalised(double x) const { return bm_sqrt((x - mMin) * mSquareInvRange); }
double IParam::DBScaleToNormalised(double x) const {
  // t is the linear position. At t = 0 the logarithm is ln 1 = 0, and at t = 1 it is ln k, which
  // mDBInvLnK scales to 1, so both ends stay fixed.
  const double t = (x - mMin) * mDBInvRange;
  return bm_log(1.0 + t * mDBkMinus1) * mDBInvLnK;
}
double IParam::NormalisedToDBScale(double n) const {
  return mMin + mDBRange * (bm_pow(mDBk, n) - 1.0) * mDBInvKMinus1;
}

// --- conversions ---

double IParam::ByTypeNormalized(double x) const {
  // Handled before the clamp and the curve, so neither affects a switch.
  if (mType == kTypeBool) return x > 0.5 ? 1.0 : 0.0;
  x = Clamp(x);
  if (mUseCurve) return GetValueFromDisplay(x);
  return mMax == mMin ? 1.0 : (x - mMin) / (mMax - mMin);
}

double IParam::ByTypePlain(double n) const {
  switch (mType) {
    case kTypeBool:
      return n >= 0.5 ? 1.0 : 0.0;
    case kTypeInt:
    case kTypeEnum:
      // Rounds halves up: with a range of 0 to 3, n = 0.5 gives floor(1.5 + 0.5) = 2. n is not
      // clamped here, so it must lie within 0 to 1 for the result to stay in range.
      return std::floor(mMin + (mMax - mMin) * n + 0.5);
    default:
      if (mUseCurve) return GetValueFromCurve(n);
      // Computing min + (max - min) can land slightly above max in floating point; the outer min
      // removes that.
      return std::min(mMin + (mMax - mMin) * Clamp01(n), mMax);
  }
}

double IParam::GetNormalized(double x) const {
  // The same substitution is made in GetPlain, so both directions agree when the law's ends are
  // not finite.
  const EParamLaw law = mLawOutOfDomain ? kParamLawLinear : mLaw;
  switch (law) {
    case kParamLawLinear:
      x = Clamp(x);
      return mMax == mMin ? 1.0 : (x - mMin) / (mMax - mMin);
    case kParamLawLog:
      return LogScaledToNormalised(Clamp(x));
    case kParamLawLog2:
      return Log2ScaledToNormalised(Clamp(x));
    case kParamLawLog10:
      return Log10ScaledToNormalised(Clamp(x));
    case kParamLawExp:
      return ExpScaledToNormalised(Clamp(x));
    case kParamLawPower2:
      return Pwr2ScaledToNormalised(Clamp(x));
    case kParamLawPower10:
      return Pwr10ScaledToNormalised(Clamp(x));
    case kParamLawDiscrete:
      // Divided by the power of two and not by the range: with 0 to 5 the count is 8, so plain 5
      // lies at 0.625, and GetPlain(0.625) returns 5.
      return (Clamp(x) - mMin) / mDiscreteCount;
    case kParamLawSquare:
      return SquareToNormalised(Clamp(x));
    case kParamLawDB:
      return DBScaleToNormalised(Clamp(x));
    case kParamLawRoundedInt:
      return (Clamp(x) - mMin) / (mMax - mMin);
    default:
      return ByTypeNormalized(x);
  }
}

double IParam::GetPlain(double n) const {
  const EParamLaw law = mLawOutOfDomain ? kParamLawLinear : mLaw;
  switch (law) {
    case kParamLawLinear:
      return mMin + (mMax - mMin) * Clamp01(n);
    case kParamLawLog:
      // Interpolates between the logarithms: for 20 to 20000, n = 0.5 gives the geometric mean,
      // about 632.
      return std::exp(mLawMin + (mLawMax - mLawMin) * Clamp01(n));
    case kParamLawLog2:
      return std::pow(2.0, mLawMin + (mLawMax - mLawMin) * Clamp01(n));
    case kParamLawLog10:
      return std::pow(10.0, mLawMin + (mLawMax - mLawMin) * Clamp01(n));
    case kParamLawExp:
      return std::log(mLawMin + (mLawMax - mLawMin) * Clamp01(n));
    case kParamLawPower2:
      return std::log(mLawMin + (mLawMax - mLawMin) * Clamp01(n)) * mInvLn2;
    case kParamLawPower10:
      return std::log10(mLawMin + (mLawMax - mLawMin) * Clamp01(n));
    // May exceed max: the count is a power of two above the range.
    case kParamLawDiscrete:
      return std::trunc(mDiscreteCount * Clamp01(n) + mMin);
    case kParamLawSquare: {
      const double c = Clamp01(n);
      // With a range of 0 to 100, n = 0.5 gives 25, leaving finer control near the minimum.
      return mMin + mSquareRange * c * c;
    }
    case kParamLawDB:
      return NormalisedToDBScale(Clamp01(n));
    case kParamLawRoundedInt:
      // n is not clamped beforehand, so the outer Clamp keeps the result in range.
      return Clamp(std::floor(mMin + (mMax - mMin) * n + 0.5));
    default:
      return ByTypePlain(n);
  }
}

// --- curve ---

void IParam::AddPoint(Point p) {
  // Finds the first point whose x is not below the new one, which keeps the list sorted by x. A
  // point with an existing x goes in front of the older one, and GetValueFromCurve then finds the
  // new one first.
  auto it = std::find_if(mPoints.begin(), mPoints.end(), [&](const Point& q) { return !(q.x < p.x); });
  mPoints.insert(it, p);
}

double IParam::GetValueFromCurve(double n) const {
  // -1 signals that there is no usable curve.
  if (mPoints.size() < 2) return -1.0;
  for (size_t i = 0; i < mPoints.size(); ++i) {
    const Point& b = mPoints[i];
    if (!(b.x < n)) {
      if (b.x == n || i == 0) return b.y;
      const Point& a = mPoints[i - 1];
      // With neighbours (0.5, 10) and (1, 100), n = 0.75 gives 55. The divisor cannot be zero,
      // since a.x is below n and b.x above it. Positions outside the points return the y of the
      // nearest end.
      return a.y + (b.y - a.y) * (n - a.x) / (b.x - a.x);
    }
  }
  return mPoints.back().y;
}

// The same search with x and y exchanged. It inverts the curve only if y rises along with x,
// because the list is sorted by x alone.
double IParam::GetValueFromDisplay(double plain) const {
  if (mPoints.size() < 2) return -1.0;
  for (size_t i = 0; i < mPoints.size(); ++i) {
    const Point& b = mPoints[i];
    if (!(b.y < plain)) {
      if (b.y == plain || i == 0) return b.x;
      const Point& a = mPoints[i - 1];
      return a.x + (b.x - a.x) * (plain - a.y) / (b.y - a.y);
    }
  }
  return mPoints.back().x;
}

// --- texts ---

void IParam::SetDisplayText(double value, const char* text, bool showUnits) {
  bool found = false;
  for (DisplayText& d : mDisplayTexts) {
    // Values are matched by exact equality, so a text belongs to precisely the number it was
    // stored with.
    if (d.mValue == value) {
      CopyText(d.mText, text, sizeof(d.mText));
      d.mShowUnits = showUnits;
      found = true;
    }
  }
  if (!found) {
    DisplayText d{};
    d.mValue = value;
    CopyText(d.mText, text, sizeof(d.mText));
    d.mShowUnits = showUnits;
    mDisplayTexts.push_back(d);
  }
}

void IParam::SetDisplayTextShort(int value, const char* text) {
  const double v = value;
  bool found = false;
  for (DisplayTextShort& d : mDisplayTextsShort) {
    if (d.mValue == v) {
      CopyText(d.mText, text, sizeof(d.mText));
      found = true;
    }
  }
  if (!found) {
    DisplayTextShort d{};
    d.mValue = v;
    CopyText(d.mText, text, sizeof(d.mText));
    mDisplayTextsShort.push_back(d);
  }
}

// The pointer leads into the list itself, so adding another text may invalidate it. No match gives
// an empty string.
const char* IParam::GetDisplayText(double value) const {
  for (const DisplayText& d : mDisplayTexts)
    if (d.mValue == value) return d.mText;
  return "";
}

const char* IParam::GetDisplayTextShort(double value) const {
  for (const DisplayTextShort& d : mDisplayTextsShort)
    if (d.mValue == value) return d.mText;
  return "";
}

bool IParam::ShowDisplayTextUnits(double value) const {
  for (const DisplayText& d : mDisplayTexts)
    if (d.mValue == value) return d.mShowUnits;
  // A value without a text of its own is shown as a number, which keeps its unit.
  return true;
}

const char* IParam::GetLabelForHost() const {
  // The value is cut to its whole part, so 2.7 uses the setting stored for 2.
  return ShowDisplayTextUnits(std::trunc(Value())) ? mLabel : "";
}

void IParam::FormatNumber(double value, char* out, int size) const {
  // Zero is written without sign or decimals, even when the step calls for them.
  if (value == 0.0) {
    CopyText(out, "0", size);
    return;
  }
  // Once the range reaches below zero, positive values carry a plus sign as well.
  const bool sign = mMin < 0.0;
  if (mDisplayPrecision > 0) {
    std::snprintf(out, static_cast<size_t>(size), sign ? "%+.*f" : "%.*f", mDisplayPrecision, value);
    return;
  }
  double whole = std::trunc(value);
  if (whole == 0.0) whole = 0.0;  // no negative zero
  // Only a value that fits is cast to int; larger ones are printed as doubles without decimals.
  // The number was truncated, not rounded, so 2.9 is shown as 2.
  if (whole >= INT_MIN && whole <= INT_MAX)
    std::snprintf(out, static_cast<size_t>(size), sign ? "%+d" : "%d", static_cast<int>(whole));
  else
    std::snprintf(out, static_cast<size_t>(size), sign ? "%+.0f" : "%.0f", whole);
}

void IParam::GetDisplayForHost(double value, bool normalized, char* out, int size) const {
  if (!out || size <= 0) return;
  // A caller that wants the law applied must convert with GetPlain first and pass normalized as
  // false.
  if (normalized) value = mMin + (mMax - mMin) * value;  // linear, whatever the law
  // Non-double types lose their fraction so that they can match texts stored under whole numbers.
  if (mType != kTypeDouble) value = std::trunc(value);
  for (const DisplayText& d : mDisplayTexts) {
    if (d.mValue == value) {
      CopyText(out, d.mText, size);
      return;
    }
  }
  FormatNumber(value, out, size);
}

void IParam::GetDisplayForHostShort(double value, bool normalized, char* out, int size) const {
  if (!out || size <= 0) return;
  if (normalized) value = mMin + (mMax - mMin) * value;
  if (mType != kTypeDouble) value = std::trunc(value);
  // Searches the short texts only: a value with just a long text is formatted as a number here.
  for (const DisplayTextShort& d : mDisplayTextsShort) {
    if (d.mValue == value) {
      CopyText(out, d.mText, size);
      return;
    }
  }
  FormatNumber(value, out, size);
}

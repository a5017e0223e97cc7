#pragma once
// One host-visible parameter: type, plain value, range, step, default, value law, display texts
// and custom curve points, converting between the plain value and the normalised value 0..1 that
// hosts and controls exchange.
//
// Threads: set up once on the constructing thread (Init..., SetParamLaw, texts, points), then only
// the value changes. Value writers (host, editor, mapping server, engine reports) hold the plug-in
// instance mutex; the mapping server's read-only queries read the value without it, so the value
// is a relaxed atomic. Everything else is read-only after set-up.
#include <atomic>
#include <string>
#include <vector>

enum EParamLaw {
  kParamLawDefault = 0,  // by type
  kParamLawLinear = 1,
  kParamLawLog = 2,
  kParamLawLog2 = 3,
  kParamLawLog10 = 4,
  kParamLawExp = 5,
  kParamLawPower2 = 6,
  kParamLawPower10 = 7,
  kParamLawDiscrete = 8,
  kParamLawCustom = 9,  // by type
  kParamLawSquare = 10,
  kParamLawDB = 11,
  kParamLawStandard = 12,  // by type
  kParamLawRoundedInt = 13
};

class IParam {
 public:
  enum EParamType { kTypeNone = 0, kTypeBool = 1, kTypeInt = 2, kTypeEnum = 3, kTypeDouble = 4 };

  // A custom curve point: x normalised (0..1), y plain. Points are kept in ascending x.
  struct Point {
    double x;
    double y;
  };

  static constexpr int kNameLen = 32;         // name and label: at most 32 characters
  static constexpr int kShortNameLen = 8;     // short name: at most 8 characters
  static constexpr int kDisplayTextLen = 32;  // display texts: at most 32 characters
  static constexpr int kShortDisplayLen = 15;
  static constexpr int kMaxPrecision = 6;

  IParam();
  IParam(const IParam&) = delete;
  IParam& operator=(const IParam&) = delete;

  void InitBool(const char* name, bool defaultVal, bool automatable = true, bool meta = false,
                const char* label = "", const char* shortName = "");
  void InitEnum(const char* name, int defaultVal, int maxVal, bool automatable = true, bool meta = false,
                const char* label = "", const char* shortName = "");
  void InitInt(const char* name, int defaultVal, int minVal, int maxVal, bool automatable = true,
               bool meta = false, const char* label = "", const char* shortName = "");
  void InitDouble(const char* name, double defaultVal, double minVal, double maxVal, double step,
                  bool automatable = true, bool meta = false, const char* label = "",
                  const char* shortName = "");

  void SetParamLaw(EParamLaw law);
  void ReComputeLawValues();
  // Decibel-law constants for a value p of the range's midpoint position; p must lie in 0..1 and
  // not be 0.5 (which makes k = 1 and every denominator zero); otherwise nothing changes.
  void ReComputeDBScale(double p);

  // Plain value.
  double Value() const { return mValue.load(std::memory_order_relaxed); }
  int Int() const { return static_cast<int>(Value()); }
  bool Bool() const { return Value() >= 0.5; }
  void Set(double value) { mValue.store(value, std::memory_order_relaxed); }

  double GetNormalized() const { return GetNormalized(Value()); }
  double GetNormalized(double plain) const;
  void SetNormalized(double normalized) { Set(GetPlain(normalized)); }
  double GetPlain(double normalized) const;

  void GetBounds(double* pMin, double* pMax) const;
  double GetMin() const { return mMin; }
  double GetMax() const { return mMax; }
  double GetStep() const { return mStep; }
  double GetDefault() const { return mDefault; }
  double GetDefaultNormalized() const { return GetNormalized(mDefault); }
  // Plain default; controls reset to it on a double click.
  void SetDefault(double plain) { mDefault = plain; }
  // Exponent of a control's default mapping (min + range * x^shape); laws do the shaping here.
  double GetShape() const { return 1.0; }
  EParamType Type() const { return static_cast<EParamType>(mType); }
  EParamLaw GetLaw() const { return mLaw; }
  int GetPrecision() const { return mDisplayPrecision; }
  bool GetCanAutomate() const { return mCanAutomate; }
  bool IsMeta() const { return mIsMeta; }
  void SetUseCurve(bool use) { mUseCurve = use; }
  bool GetUseCurve() const { return mUseCurve; }

  // The text that the editor stored with the last value it set (may be empty).
  void SetText(const char* text) { mText = text ? text : ""; }
  const char* GetText() const { return mText.c_str(); }

  const char* GetNameForHost() const { return mName; }
  const char* GetShortName() const { return mShortName; }
  // The unit label, or "" when the display entry for the whole part of the value hides units.
  const char* GetLabelForHost() const;

  void SetDisplayText(double value, const char* text, bool showUnits = true);
  void SetDisplayTextShort(int value, const char* text);
  int GetNDisplayTexts() const { return static_cast<int>(mDisplayTexts.size()); }
  const char* GetDisplayText(double value) const;
  const char* GetDisplayTextShort(double value) const;
  bool ShowDisplayTextUnits(double value) const;

  // Writes the text shown for a value (plain, or normalised when the flag is set) into out, which
  // holds size bytes; the text is always terminated and never longer than size - 1.
  void GetDisplayForHost(double value, bool normalized, char* out, int size) const;
  void GetDisplayForHostShort(double value, bool normalized, char* out, int size) const;

  void AddPoint(Point p);
  int NPoints() const { return static_cast<int>(mPoints.size()); }
  const Point& GetPoint(int i) const { return mPoints[static_cast<size_t>(i)]; }
  // Plain value of a normalised value along the curve; -1 with fewer than two points.
  double GetValueFromCurve(double normalized) const;
  // Normalised value of a plain value along the curve; -1 with fewer than two points.
  double GetValueFromDisplay(double plain) const;

  // The single law formulas (no clamping of their own).
  double Pwr2ScaledToNormalised(double x) const;
  double Pwr10ScaledToNormalised(double x) const;
  double LogScaledToNormalised(double x) const;
  double Log2ScaledToNormalised(double x) const;
  double Log10ScaledToNormalised(double x) const;
  double ExpScaledToNormalised(double x) const;
  double SquareToNormalised(double x) const;
  double DBScaleToNormalised(double x) const;
  double NormalisedToDBScale(double n) const;

  int GetDiscreteCount() const { return mDiscreteCount; }

 private:
  struct DisplayText {
    double mValue;
    char mText[kDisplayTextLen + 1];
    bool mShowUnits;
  };
  struct DisplayTextShort {
    double mValue;
    char mText[kShortDisplayLen + 1];
  };

  double Clamp(double x) const;
  double ByTypeNormalized(double x) const;
  double ByTypePlain(double n) const;
  void FormatNumber(double value, char* out, int size) const;

  int mType = kTypeNone;
  EParamLaw mLaw = kParamLawDefault;
  std::atomic<double> mValue{0.0};
  double mMin = 0.0, mMax = 1.0, mStep = 1.0, mDefault = 0.0;
  double mLawMin = 0.0, mLawMax = 0.0;  // the bounds transformed by the law
  // Laws 2 to 7 with a bound outside their domain (log of 0 or less, a power that overflows)
  // map linearly instead of producing NaN.
  bool mLawOutOfDomain = false;
  double mInvLn2 = 0.0;  // 1 / ln 2 (power2 law)
  int mDiscreteCount = 1;
  // Decibel law: k, 1/k, k - 1, 1/(k - 1), 1/ln k, range, 1/range.
  double mDBk = 0.0, mDBInvK = 0.0, mDBkMinus1 = 0.0, mDBInvKMinus1 = 0.0, mDBInvLnK = 0.0;
  double mDBRange = 0.0, mDBInvRange = 0.0;
  double mSquareRange = 0.0, mSquareInvRange = 0.0;
  int mDisplayPrecision = 0;
  char mName[kNameLen + 1] = {};
  char mLabel[kNameLen + 1] = {};
  char mShortName[kShortNameLen + 1] = {};
  bool mCanAutomate = false;
  std::vector<DisplayText> mDisplayTexts;
  std::vector<DisplayTextShort> mDisplayTextsShort;
  std::vector<Point> mPoints;
  bool mUseCurve = false;
  bool mIsMeta = false;
  std::string mText;
};

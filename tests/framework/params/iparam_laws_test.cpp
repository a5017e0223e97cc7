// Value laws: plain <-> normalised for every law, the by-type conversions and the curve.
#include <gtest/gtest.h>

#include <cmath>

#include "wdl/IPlug/IParam.h"

namespace {
// Checks the mapping between plain and normalised values under the parameter laws, and the setup
// that feeds it. The law table runs each row through both directions and past both ends of the
// range; separate tests cover equal bounds, bounds a law cannot handle, whole-number laws, and
// conversion by type when no special law applies. A curve, once enabled and given two points,
// takes over the mapping. Whether out-of-range input is clamped depends on the law, the type and
// the direction, so the expected numbers differ on purpose between the tests.
struct LawCase {
  const char* what;
  EParamLaw law;
  double min, max;
  double plain;       // a plain value inside the range
  double normalised;  // its normalised value by the law
};

// Empty, because the rows carry the data; it gives TEST_P a fixture to hang on.
class LawTable : public ::testing::TestWithParam<LawCase> {};

TEST_P(LawTable, PlainToNormalisedAndBack) {
  const LawCase& c = GetParam();
  IParam p;
  p.InitDouble("p", c.min, c.min, c.max, 0.001);
  p.SetParamLaw(c.law);
  // Each curved law transforms the value and both bounds, then takes the position between them.
  // For exp that is (2 - 1) / (5 - 1) = 0.25; for power2 it is (4 - 1) / (8 - 1) = 3/7.
  EXPECT_NEAR(p.GetNormalized(c.plain), c.normalised, 1e-12) << c.what;
  // The tolerance grows with the size of the value but does not drop below 1e-9, so results near 0
  // are not held to an impossible bound.
  EXPECT_NEAR(p.GetPlain(c.normalised), c.plain, 1e-9 * std::max(1.0, std::fabs(c.plain))) << c.what;
  // Bounds map to 0 and 1, and values outside the range are clamped first.
  EXPECT_NEAR(p.GetNormalized(c.min), 0.0, 1e-12) << c.what;
  EXPECT_NEAR(p.GetNormalized(c.max), 1.0, 1e-12) << c.what;
  // Clamping has to come before the transform: for the log2 row this input is far below zero,
  // where a logarithm has no value.
  EXPECT_NEAR(p.GetNormalized(c.min - 100.0 * (c.max - c.min)), 0.0, 1e-12) << c.what;
  EXPECT_NEAR(p.GetNormalized(c.max + 100.0 * (c.max - c.min)), 1.0, 1e-12) << c.what;
  EXPECT_NEAR(p.GetPlain(-3.0), c.min, 1e-9 * std::max(1.0, std::fabs(c.min))) << c.what;
  EXPECT_NEAR(p.GetPlain(4.0), c.max, 1e-9 * std::max(1.0, std::fabs(c.max))) << c.what;
}

// Expected normalised values worked out by hand from each law's formula.
INSTANTIATE_TEST_SUITE_P(
    Laws, LawTable,
    ::testing::Values(LawCase{"linear", kParamLawLinear, -10.0, 30.0, 0.0, 0.25},
                      LawCase{"log", kParamLawLog, 1.0, std::exp(4.0), std::exp(1.0), 0.25},
                      LawCase{"log2", kParamLawLog2, 1.0, 256.0, 16.0, 0.5},
                      LawCase{"log10", kParamLawLog10, 10.0, 100000.0, 1000.0, 0.5},
                      LawCase{"exp", kParamLawExp, 0.0, std::log(5.0), std::log(2.0), 0.25},
                      LawCase{"power2", kParamLawPower2, 0.0, 3.0, 2.0, 3.0 / 7.0},
                      LawCase{"power10", kParamLawPower10, 0.0, 2.0, 1.0, 9.0 / 99.0},
                      LawCase{"square", kParamLawSquare, 0.0, 100.0, 25.0, 0.5},
                      LawCase{"db", kParamLawDB, 0.0, 100.0, 75.0, 0.5},
                      LawCase{"db-offset", kParamLawDB, -50.0, 50.0, 25.0, 0.5}),
    [](const ::testing::TestParamInfo<LawCase>& i) {
      std::string s = i.param.what;
      // GoogleTest allows letters, digits and underscores in generated names, so "db-offset" has
      // to become "db_offset".
      for (char& ch : s)
        if (ch == '-') ch = '_';
      return s;
    });

TEST(IParamLaws, TransformedBoundsEqualGiveOne) {
  // InitDouble with step 0 keeps max = min; the logarithmic laws then answer 1.
  for (EParamLaw law : {kParamLawLinear, kParamLawLog, kParamLawLog2, kParamLawLog10, kParamLawExp,
                        kParamLawPower2, kParamLawPower10}) {
    IParam p;
    p.InitDouble("p", 2.0, 2.0, 2.0, 0.0);
    p.SetParamLaw(law);
    // With equal bounds the usual position formula is 0 / 0, which would give not-a-number; 1 is
    // answered instead.
    EXPECT_EQ(p.GetNormalized(2.0), 1.0) << law;
  }
}

TEST(IParamLaws, BoundsOutsideTheLawsDomainMapLinearly) {
  struct {
    EParamLaw law;
    double min, max;
  } cases[] = {{kParamLawLog, 0.0, 10.0},   {kParamLawLog2, -5.0, 5.0},     {kParamLawLog10, 0.0, 10.0},
               {kParamLawExp, 0.0, 1000.0}, {kParamLawPower2, 0.0, 2000.0}, {kParamLawPower10, -1.0, 400.0}};
  for (auto& c : cases) {
    IParam p;
    p.InitDouble("p", c.min, c.min, c.max, 1.0);
    // These ranges break the transform: the logarithm of 0 or a negative bound is not finite, and
    // exp(1000), 2^2000 and 10^400 overflow a double. The law then gives way to a straight line
    // instead of passing on infinities.
    p.SetParamLaw(c.law);
    const double mid = 0.5 * (c.min + c.max);
    EXPECT_EQ(p.GetNormalized(mid), 0.5) << c.law;
    EXPECT_EQ(p.GetPlain(0.25), c.min + 0.25 * (c.max - c.min)) << c.law;
  }
  // Back inside the domain the law applies again.
  IParam p;
  p.InitDouble("p", 1.0, 1.0, 100.0, 1.0);
  p.SetParamLaw(kParamLawLog10);
  // log10 takes the bounds 1 and 100 to 0 and 2, and the value 10 to 1, which is halfway.
  EXPECT_NEAR(p.GetNormalized(10.0), 0.5, 1e-15);
}

TEST(IParamLaws, DiscreteUsesPowerOfTwoCountAndMayExceedMax) {
  IParam p;
  p.InitInt("d", 0, 0, 5);
  p.SetParamLaw(kParamLawDiscrete);
  EXPECT_EQ(p.GetDiscreteCount(), 8);
  // The maximum of 5 is raised to the next power of two, 8, and that count is the divisor: 3 / 8 =
  // 0.375.
  EXPECT_EQ(p.GetNormalized(3.0), 0.375);
  EXPECT_EQ(p.GetPlain(1.0), 8.0);  // beyond max 5: the law is not clamped
  EXPECT_EQ(p.GetPlain(0.3), 2.0);  // whole part of 2.4

  struct {
    int max;
    int count;
  } counts[] = {{1, 1}, {2, 2}, {3, 4}, {4, 4}, {8, 8}, {9, 16}, {127, 128}};
  // The count comes from the maximum itself, not from the number of values: a maximum of 4 stays
  // 4, while 9 goes up to 16.
  for (auto c : counts) {
    IParam q;
    q.InitInt("d", 0, 0, c.max);
    q.SetParamLaw(kParamLawDiscrete);
    EXPECT_EQ(q.GetDiscreteCount(), c.count) << c.max;
  }
}

TEST(IParamLaws, RoundedIntLaw) {
  IParam p;
  p.InitInt("r", 0, -24, 24);
  p.SetParamLaw(kParamLawRoundedInt);
  struct {
    double n, plain;
  } cases[] = {{1.2, 24.0},
               {0.5, 0.0},
               {-0.3, -24.0},
               {0.0, -24.0},
               {1.0, 24.0},
               // halves go up: -24 + 48 * 0.53125 = 1.5 -> 2
               {0.53125, 2.0},
               {0.46875, -1.0}};
  for (auto c : cases) {
    // Unlike the plain Int conversion in ByType, this law clamps its input, so 1.2 ends at 24.
    // Halves below zero also go up: -24 + 48 * 0.46875 = -1.5 gives -1.
    p.SetNormalized(c.n);
    EXPECT_EQ(p.Value(), c.plain) << c.n;
  }
  EXPECT_EQ(p.GetNormalized(12.0), 0.75);
}

TEST(IParamLaws, ByType) {
  IParam i;
  i.InitInt("i", 0, 0, 10);
  struct {
    double n, plain;
  } intCases[] = {{0.449, 4.0}, {0.45, 5.0}, {1.2, 12.0}, {-0.2, -2.0}, {0.0, 0.0}};
  for (auto c : intCases) {
    // An Int takes floor(n * range + 0.5) without clamping: 0.449 gives 4, 0.45 gives 5, and 1.2
    // goes past the maximum to 12. The opposite direction, checked below, does clamp.
    i.SetNormalized(c.n);
    EXPECT_EQ(i.Value(), c.plain) << c.n;
  }
  EXPECT_EQ(i.GetNormalized(15.0), 1.0);  // clamped

  IParam e;
  e.InitEnum("e", 1, 3);
  EXPECT_EQ(e.GetMin(), 0.0);
  // The last argument of InitEnum is the highest value, not a count, so this enum has four values,
  // 0 to 3.
  EXPECT_EQ(e.GetMax(), 3.0);
  e.SetNormalized(0.5);
  EXPECT_EQ(e.Value(), 2.0);  // floor(1.5 + 0.5)

  IParam b;
  b.InitBool("b", false);
  b.SetNormalized(0.5);
  EXPECT_EQ(b.Value(), 1.0);
  b.SetNormalized(0.4999);
  EXPECT_EQ(b.Value(), 0.0);
  // The two directions treat one half differently: a normalised 0.5 switches on, but a plain 0.5
  // still reads as off.
  EXPECT_EQ(b.GetNormalized(0.5), 0.0);
  EXPECT_EQ(b.GetNormalized(0.51), 1.0);

  IParam d;
  d.InitDouble("d", 0.0, 2.0, 4.0, 0.5);
  d.SetNormalized(1.5);
  // Doubles clamp on the way in, in contrast to the Int above.
  EXPECT_EQ(d.Value(), 4.0);
  d.SetNormalized(-1.0);
  EXPECT_EQ(d.Value(), 2.0);
  d.SetNormalized(0.25);
  EXPECT_EQ(d.Value(), 2.5);
  EXPECT_EQ(d.GetNormalized(3.0), 0.5);

  for (EParamLaw law : {kParamLawDefault, kParamLawCustom, kParamLawStandard}) {
    IParam q;
    q.InitInt("q", 0, 0, 10);
    q.SetParamLaw(law);
    q.SetNormalized(1.2);
    // These three laws leave the conversion to the type, so the unclamped 12 of a plain Int comes
    // out again.
    EXPECT_EQ(q.Value(), 12.0) << law;
  }
}

TEST(IParamLaws, UntypedParameterActsAsDouble) {
  IParam p;  // type 0, range 0..1
  EXPECT_EQ(p.Type(), IParam::kTypeNone);
  p.SetNormalized(0.25);
  EXPECT_EQ(p.Value(), 0.25);
  p.SetNormalized(7.0);
  EXPECT_EQ(p.Value(), 1.0);
}

TEST(IParamLaws, DBScaleGuardsDegenerateMidpoint) {
  IParam p;
  p.InitDouble("db", 0.0, 0.0, 100.0, 1.0);
  p.SetParamLaw(kParamLawDB);
  // The default scale puts the midpoint at 75 % of the range. It is asserted first because the
  // loop below measures against it.
  ASSERT_NEAR(p.GetPlain(0.5), 75.0, 1e-12);
  // p = 0.5 would make k = 1: ln k = 0 and k - 1 = 0. The constants stay as they were.
  for (double bad : {0.5, 0.0, 1.0, -0.2, 1.5, std::nan("")}) {
    // 0 and 1 would put the midpoint on a bound, and the other values lie outside the range or are
    // not numbers. A rejected midpoint must leave both directions working with the old constants.
    p.ReComputeDBScale(bad);
    EXPECT_NEAR(p.GetPlain(0.5), 75.0, 1e-12) << bad;
    EXPECT_NEAR(p.GetNormalized(75.0), 0.5, 1e-12) << bad;
    EXPECT_TRUE(std::isfinite(p.GetNormalized(30.0))) << bad;
  }
  // Another valid p moves the midpoint: p = 0.8 puts normalised 0.5 at 80 %.
  p.ReComputeDBScale(0.8);
  EXPECT_NEAR(p.GetPlain(0.5), 80.0, 1e-12);
}

TEST(IParamInit, InitDouble) {
  IParam p;
  p.InitDouble("a name that is far longer than thirty-two characters", 0.5, 0.0, 0.0, 1.0, false, true,
               "a label that is far longer than thirty-two characters", "shortname");
  // A range with no width would leave nothing to divide by, so a positive step widens it. The
  // tests with equal bounds pass a step of 0 to avoid this.
  EXPECT_EQ(p.GetMax(), 1.0);  // max raised to min + step
  EXPECT_EQ(p.Value(), 0.5);
  EXPECT_EQ(p.GetDefault(), 0.5);
  EXPECT_STREQ(p.GetNameForHost(), "a name that is far longer than t");
  EXPECT_STREQ(p.GetLabelForHost(), "a label that is far longer than ");
  // The short name is cut at 8 characters, the name and label at 32.
  EXPECT_STREQ(p.GetShortName(), "shortnam");
  EXPECT_FALSE(p.GetCanAutomate());
  EXPECT_TRUE(p.IsMeta());
  EXPECT_EQ(p.Type(), IParam::kTypeDouble);
  EXPECT_EQ(p.GetShape(), 1.0);

  struct {
    double step;
    int precision;
  } precisions[] = {{1.0, 0},   {0.5, 1}, {0.1, 1},       {0.01, 2}, {0.25, 2},
                    {0.001, 3}, {0.7, 1}, {0.0000001, 6}, {0.0, 0},  {2.0, 0}};
  for (auto c : precisions) {
    IParam q;
    q.InitDouble("q", 0.0, 0.0, 10.0, c.step);
    // The precision is the number of decimals needed to write the step, with a limit of 6: 0.25
    // needs 2, while 0.0000001 would need 7. A step of 0 gives none.
    EXPECT_EQ(q.GetPrecision(), c.precision) << c.step;
  }
}

TEST(IParamInit, TypeIsSetOnlyOnce) {
  IParam p;
  p.InitBool("b", true);
  EXPECT_EQ(p.Type(), IParam::kTypeBool);
  EXPECT_EQ(p.Value(), 1.0);
  p.InitInt("i", 3, 0, 9);  // a later Init keeps the first type
  // The type steers conversion and display, so this parameter goes on converting as a Bool after
  // InitInt.
  EXPECT_EQ(p.Type(), IParam::kTypeBool);

  IParam d;
  d.SetDefault(0.75);
  EXPECT_EQ(d.GetDefault(), 0.75);
}

TEST(IParamCurve, PointsStaySortedAndInterpolate) {
  IParam p;
  p.InitDouble("c", 0.0, 0.0, 20.0, 0.1);
  p.SetUseCurve(true);
  // With fewer than two points there is nothing to interpolate, and -1 says so in both directions.
  EXPECT_EQ(p.GetValueFromCurve(0.5), -1.0);  // fewer than two points
  p.AddPoint({0.5, 10.0});
  EXPECT_EQ(p.GetValueFromDisplay(10.0), -1.0);
  // Added after the middle point, yet expected at index 0: interpolation needs the points ordered
  // by x.
  p.AddPoint({0.0, 0.0});
  p.AddPoint({1.0, 20.0});
  ASSERT_EQ(p.NPoints(), 3);
  EXPECT_EQ(p.GetPoint(0).x, 0.0);
  EXPECT_EQ(p.GetPoint(1).x, 0.5);
  EXPECT_EQ(p.GetPoint(2).x, 1.0);

  struct {
    double n, plain;
  } cases[] = {{0.25, 5.0}, {0.5, 10.0}, {0.75, 15.0}, {0.0, 0.0}, {1.0, 20.0}, {-0.5, 0.0}, {1.5, 20.0}};
  // 0.25 lies halfway between the points at x 0 and 0.5, so y is halfway between 0 and 10. Inputs
  // beyond the end points take the end values instead of extending the line.
  for (auto c : cases) EXPECT_EQ(p.GetValueFromCurve(c.n), c.plain) << c.n;
  // x is normalised, y plain: the parameter normalises through the curve backwards.
  EXPECT_EQ(p.GetNormalized(5.0), 0.25);
  EXPECT_EQ(p.GetNormalized(15.0), 0.75);
  p.SetNormalized(0.75);
  EXPECT_EQ(p.Value(), 15.0);
  // A point with an x already present goes before it.
  p.AddPoint({0.5, 12.0});
  // The new y of 12 sits at index 1 and pushes the older 10 to index 2; neither replaces the
  // other.
  EXPECT_EQ(p.GetPoint(1).y, 12.0);
  EXPECT_EQ(p.GetPoint(2).y, 10.0);
}
}  // namespace

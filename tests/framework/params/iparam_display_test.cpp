// Display texts: numbers, signs, precision, exact-value texts, labels and bounded output.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "wdl/IPlug/IParam.h"

namespace {
// Checks how a parameter turns values into text for the host. A display text set for the value
// wins; otherwise the number is printed with a precision taken from the step and a plus sign if
// the range reaches below zero. The normalised flag first maps 0..1 linearly onto the range. This
// helper fills its buffer with a marker before the call, so a missing terminator shows up; the
// size passed must not exceed 64. Later tests cover short texts, label hiding, field limits and
// output bounds.
std::string Display(const IParam& p, double v, bool normalised = false, int size = 64) {
  char buf[64];
  std::memset(buf, 'x', sizeof(buf));
  p.GetDisplayForHost(v, normalised, buf, size);
  return buf;
}

TEST(IParamDisplay, Numbers) {
  IParam pos;
  pos.InitDouble("p", 0.0, 0.0, 1.0, 0.01);
  IParam sig;
  sig.InitDouble("s", 0.0, -1.0, 1.0, 0.01);
  IParam ipos;
  ipos.InitInt("i", 0, 0, 127);
  IParam isig;
  isig.InitInt("j", 0, -64, 63);
  IParam whole;
  // A step of 1 gives a double no decimals. The sign is then printed with the cut value, so 0.7
  // and -0.7 both read "+0", while an exact 0 reads "0" and an Int parameter at 0.4 is cut first
  // and reads "0" too.
  whole.InitDouble("w", 0.0, -10.0, 10.0, 1.0);

  struct {
    const IParam* p;
    double v;
    bool normalised;
    const char* text;
  } cases[] = {
      {&pos, 0.5, false, "0.50"},
      {&sig, 0.5, false, "+0.50"},
      {&sig, -0.25, false, "-0.25"},
      {&pos, 0.0, false, "0"},
      {&sig, 0.0, false, "0"},
      {&ipos, 64.0, false, "64"},
      {&isig, 12.0, false, "+12"},
      {&isig, -12.9, false, "-12"},
      {&ipos, 64.7, false, "64"},
      {&isig, 0.4, false, "0"},
      {&whole, 0.7, false, "+0"},
      {&whole, -0.7, false, "+0"},
      {&whole, -3.5, false, "-3"},
      // The normalised flag maps linearly whatever the law.
      {&sig, 0.75, true, "+0.50"},
      {&ipos, 0.5, true, "63"},
  };
  // Normalised rows by hand: -1 + 0.75 * 2 = 0.5, and 0.5 * 127 = 63.5, cut to 63.
  for (auto& c : cases) EXPECT_EQ(Display(*c.p, c.v, c.normalised), c.text) << c.v;
}

TEST(IParamDisplay, NormalisedDisplayIsLinearWhateverTheLaw) {
  IParam p;
  p.InitDouble("f", 20.0, 20.0, 20000.0, 1.0);
  p.SetParamLaw(kParamLawLog);
  // 20 + 0.5 * 19980 = 10010; the logarithmic law would have put the middle near 632.
  EXPECT_EQ(Display(p, 0.5, true), "10010");
}

TEST(IParamDisplay, TextsForExactValues) {
  IParam b;
  b.InitBool("b", false);
  b.SetNormalized(0.5);
  EXPECT_EQ(Display(b, b.Value()), "On");
  EXPECT_EQ(Display(b, 0.0), "Off");
  EXPECT_EQ(b.GetNDisplayTexts(), 2);

  IParam e;
  e.InitEnum("wave", 0, 2, true, false, "wf");
  e.SetDisplayText(0, "saw");
  // The false flag hides the unit label while this value is shown, which the ShowDisplayTextUnits
  // and label checks below rely on.
  e.SetDisplayText(1, "square", false);
  e.SetDisplayText(1, "pulse", false);  // replaces the text of the same value
  e.SetDisplayTextShort(0, "SAW");
  EXPECT_EQ(e.GetNDisplayTexts(), 2);
  EXPECT_EQ(Display(e, 1.6), "pulse");  // whole part for a non-double type
  EXPECT_EQ(Display(e, 2.0), "2");
  EXPECT_STREQ(e.GetDisplayText(1.0), "pulse");
  // Direct lookup needs an exact match, so 1.5 finds nothing, although the host display above cuts
  // 1.6 to 1 and finds "pulse".
  EXPECT_STREQ(e.GetDisplayText(1.5), "");
  EXPECT_STREQ(e.GetDisplayTextShort(0.0), "SAW");
  EXPECT_STREQ(e.GetDisplayTextShort(1.0), "");
  EXPECT_TRUE(e.ShowDisplayTextUnits(0.0));
  EXPECT_FALSE(e.ShowDisplayTextUnits(1.0));
  EXPECT_TRUE(e.ShowDisplayTextUnits(2.0));

  char shortText[16];
  e.GetDisplayForHostShort(0.0, false, shortText, sizeof(shortText));
  EXPECT_STREQ(shortText, "SAW");
  e.GetDisplayForHostShort(1.0, false, shortText, sizeof(shortText));
  // Value 1 has a long text but no short one; the short display then falls back to the number, not
  // to the long text.
  EXPECT_STREQ(shortText, "1");

  // The label hides when the display entry for the value's whole part says so.
  e.Set(0.0);
  EXPECT_STREQ(e.GetLabelForHost(), "wf");
  e.Set(1.0);
  EXPECT_STREQ(e.GetLabelForHost(), "");
  e.Set(2.0);
  EXPECT_STREQ(e.GetLabelForHost(), "wf");
}

TEST(IParamDisplay, TextsAreCutToTheirFields) {
  IParam e;
  e.InitEnum("e", 0, 1);
  e.SetDisplayText(0, "0123456789012345678901234567890123456789");
  e.SetDisplayTextShort(0, "0123456789012345678901234567890123456789");
  // Long texts keep 32 characters and short ones 15; the rest is dropped silently.
  EXPECT_STREQ(e.GetDisplayText(0.0), "01234567890123456789012345678901");
  EXPECT_STREQ(e.GetDisplayTextShort(0.0), "012345678901234");
}

TEST(IParamDisplay, NeverWritesPastTheGivenSize) {
  IParam big;
  big.InitDouble("big", 0.0, 0.0, 1e300, 0.000001);
  char buf[16];
  std::memset(buf, 'x', sizeof(buf));
  // Printed in full, this value has 301 digits before the point. A size of 8 leaves room for seven
  // characters and the terminator.
  big.GetDisplayForHost(1e300, false, buf, 8);
  EXPECT_EQ(std::string(buf), "1000000");
  EXPECT_EQ(buf[8], 'x');  // untouched

  IParam e;
  e.InitEnum("e", 0, 1);
  e.SetDisplayText(0, "a long display text");
  std::memset(buf, 'x', sizeof(buf));
  e.GetDisplayForHost(0.0, false, buf, 5);
  EXPECT_EQ(std::string(buf), "a lo");
  EXPECT_EQ(buf[5], 'x');

  std::memset(buf, 'x', sizeof(buf));
  e.GetDisplayForHost(0.0, false, buf, 0);  // no room: nothing written
  EXPECT_EQ(buf[0], 'x');

  // Values too large for an int are shown whole without an overflowing conversion.
  IParam huge;
  huge.InitDouble("h", 0.0, -1e12, 1e12, 1.0);
  // 5e9 is beyond the largest 32-bit int, 2147483647, even though a step of 1 asks for a whole
  // number.
  EXPECT_EQ(Display(huge, 5e9), "+5000000000");
}

TEST(IParamDisplay, StoredText) {
  IParam p;
  EXPECT_STREQ(p.GetText(), "");
  p.SetText("typed");
  EXPECT_STREQ(p.GetText(), "typed");
  p.SetText(nullptr);
  EXPECT_STREQ(p.GetText(), "");
}
}  // namespace

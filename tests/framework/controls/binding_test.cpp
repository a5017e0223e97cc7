// Parameter bindings: index resolution through selectors and tables, value refresh, defaults,
// on-ranges.
#include <gtest/gtest.h>

#include "tests/support/graphics_fakes.h"

namespace {
// Parameter 10 is a whole-number selector; parameter 11 can be negative or fractional, for the
// cases that test how an index is truncated.
struct BindingFixture : ::testing::Test {
  RecordingPlug plug{30};
  void SetUp() override {
    plug.GetParam(10)->InitInt("selector", 0, 0, 8);
    plug.GetParam(11)->InitDouble("negative", 0.0, -3.0, 3.0, 0.5);
  }
};
}  // namespace

TEST_F(BindingFixture, SelectorWithStrideOrTable) {
  // With a stride of 0 or more the index is paramIdx + stride * selector, as in 1 + 3 * 2 = 7. A
  // stride of -1 looks the selector up in the table instead, where anything outside gives -1.
  // Truncation applies to the sum: 20 + 1 * -2.5 = 17.5 becomes 17, whereas truncating the
  // selector first would give 18.
  struct Case {
    const char* name;
    int paramIdx, offsetIdx, stride;
    std::vector<int> table;
    int selectorParam;
    double selectorValue;
    int expected;
  } cases[] = {
      {"no selector", 20, -1, 1, {}, 10, 0, 20},
      {"stride 1, selector 2", 20, 10, 1, {}, 10, 2, 22},
      {"stride 3, selector 2", 1, 10, 3, {}, 10, 2, 7},
      {"stride 0", 5, 10, 0, {}, 10, 6, 5},
      {"table, selector 2", 0, 10, -1, {4, 9, 7}, 10, 2, 7},
      {"table, selector 0", 0, 10, -1, {4, 9, 7}, 10, 0, 4},
      {"table, selector outside", 0, 10, -1, {4, 9, 7}, 10, 3, -1},
      {"table empty", 0, 10, -1, {}, 10, 0, -1},
      {"negative selector value into the table", 0, 11, -1, {4, 9}, 11, -1, -1},
      {"selector -0.5 truncates toward zero to entry 0", 0, 11, -1, {4, 9}, 11, -0.5, 4},
      {"selector 1.5 truncates to entry 1", 0, 11, -1, {4, 9}, 11, 1.5, 9},
      {"selector 2.0 is past the table", 0, 11, -1, {4, 9}, 11, 2.0, -1},
      {"stride with a negative selector truncates toward zero", 20, 11, 1, {}, 11, -2.5, 17},
      {"selector parameter that does not exist", 20, 99, 1, {}, 10, 0, -1},
      {"unbound", -1, -1, 1, {}, 10, 0, -1},
  };
  for (const auto& c : cases) {
    plug.GetParam(c.selectorParam)->Set(c.selectorValue);
    ParamBinding b(&plug, c.paramIdx, 0.0, 1.0, c.offsetIdx, c.stride, false, c.table, false);
    EXPECT_EQ(b.GetParamIdx(0), c.expected) << c.name;
  }
  ParamBinding b(&plug, 20);
  EXPECT_EQ(b.GetParamIdx(1), -1);  // no such state
  EXPECT_EQ(b.GetParamIdx(-1), -1);
}

TEST_F(BindingFixture, ResolutionFollowsTheSelectorAndTheLastTableWins) {
  // The index is worked out on each call from the selector's current value, so 20 + 2 moves to 20
  // + 5 without touching the binding.
  ParamBinding b(&plug, 20, 0.0, 1.0, 10, 1);
  plug.GetParam(10)->Set(2);
  EXPECT_EQ(b.GetParamIdx(0), 22);
  plug.GetParam(10)->Set(5);
  EXPECT_EQ(b.GetParamIdx(0), 25);

  ParamBinding t(&plug, 0, 0.0, 1.0, 10, -1, false, {1, 2, 3});
  t.AddBinding(0, 0.0, 1.0, 10, -1, false, {});  // an empty table keeps the old one
  // The table belongs to the binding, not to a state: this one also replaces {1, 2, 3} for state
  // 0, so with selector 1 states 0 and 2 both give 7.
  t.AddBinding(0, 0.0, 1.0, 10, -1, false, {6, 7, 8, 9, 12, 13});
  plug.GetParam(10)->Set(1);
  EXPECT_EQ(t.GetParamIdx(0), 7);
  EXPECT_EQ(t.GetParamIdx(2), 7);
  EXPECT_EQ(t.GetIndexTable().size(), 6u);

  ParamBinding none(&plug);  // a binding without states
  EXPECT_EQ(none.NStates(), 0);
  EXPECT_EQ(none.GetParamIdx(0), -1);
  none.SetValue(0, 0.5);  // does nothing
  EXPECT_EQ(none.GetValue(0), 0.0);
  EXPECT_EQ(none.GetDefaultValue(0), -1.0);
}

TEST_F(BindingFixture, SettingASelectorStateRefreshesTheStatesItSelects) {
  plug.GetParam(22)->Set(0.75);
  plug.GetParam(22)->SetText("seventy-five");
  ParamBinding b(&plug, 10);          // state 0: the selector itself
  b.AddBinding(20, 0.0, 1.0, 10, 1);  // state 1: selected by parameter 10
  b.AddBinding(3);                    // state 2: unrelated
  b.SetValue(2, 0.1);
  // The parameter itself is moved first, because the index comes from its value and not from what
  // state 0 holds: 20 + 2 = 22.
  plug.GetParam(10)->Set(2);
  b.SetValue(0, 0.25);
  EXPECT_EQ(b.GetValue(0), 0.25);
  EXPECT_EQ(b.GetValue(1), 0.75);  // now shows parameter 22
  EXPECT_EQ(b.GetValue(2), 0.1);
  // The text overload refreshes too, but state 1 takes the text of parameter 22 and not the one
  // passed in.
  b.SetValue(0, WDL_String("two"));
  EXPECT_STREQ(b.GetStringValue(1).Get(), "seventy-five");
  EXPECT_STREQ(b.GetStringValue(0).Get(), "two");
  plug.GetParam(10)->Set(50);  // selects parameter 70, which does not exist: left alone
  b.SetValue(0, 0.5);
  EXPECT_EQ(b.GetValue(1), 0.75);
}

TEST_F(BindingFixture, DefaultsThroughTheLaw) {
  plug.GetParam(5)->InitDouble("d", 3.0, 0.0, 4.0, 0.1);
  ParamBinding b(&plug, 5);
  // 3.0 on 0..4 is 0.75; writing 0.5 back below gives 0.5 * 4 = 2.0 as the plain default. -1
  // stands for a state with no parameter to ask.
  EXPECT_DOUBLE_EQ(b.GetDefaultValue(0), 0.75);
  EXPECT_DOUBLE_EQ(b.GetState(0)->mDefaultValue.load(), 0.75);
  b.SetDefaultValue(0, 0.5);
  EXPECT_DOUBLE_EQ(plug.GetParam(5)->GetDefault(), 2.0);
  ParamBinding unbound(&plug, -1);
  EXPECT_EQ(unbound.GetDefaultValue(0), -1.0);
  EXPECT_EQ(unbound.GetState(0)->mDefaultValue.load(), -1.0);
  ParamBinding missing(&plug, 77);
  missing.SetDefaultValue(0, 0.5);  // nothing
  EXPECT_EQ(missing.GetDefaultValue(0), -1.0);
}

TEST(ParamStateRanges, OnRangesAndInvert) {
  struct Case {
    double valueOn, rangeOn;
    bool invert;
    double x;
    bool in;
  } cases[] = {
      {0.25, 0.25, false, 0.25, true},   {0.25, 0.25, false, 0.5, false},
      {0.25, 0.25, false, 0.4999, true}, {0.25, 0.25, false, 0.2, false},
      {0.5, 1.0, false, 1.0, true},      {0.5, 1.0, false, 0.49, false},
      {0.25, 0.25, true, 0.3, false},    {0.25, 0.25, true, 0.6, true},
      {0.5, 1.0, true, 1.0, false},      {0.5, 0.5, false, 1.0 - 1e-9, false},
  };
  for (const auto& c : cases) {
    ParamState s(1, c.valueOn, c.rangeOn, -1, 1, false, c.invert);
    EXPECT_EQ(s.ParameterInRange(c.x), c.in)
        << c.valueOn << " " << c.rangeOn << " " << c.invert << " " << c.x;
  }
}

// Atomic members such as mValue cannot be copied by default, so copying needs code of its own, and
// a field added later is easily left out of it.
TEST(ParamStateCopies, FieldByFieldWithTheText) {
  ParamState a(4, 0.1, 0.2, 6, -1, true, true);
  a.mValue = 0.3;
  a.mClampLo = 0.05;
  a.SetStringValue(WDL_String("hello"));
  ParamState b(a);
  EXPECT_EQ(b.mParamIdx, 4);
  EXPECT_EQ(b.mOffsetIdx, 6);
  EXPECT_EQ(b.mOffsetStride, -1);
  EXPECT_EQ(b.mValue.load(), 0.3);
  EXPECT_EQ(b.mClampLo, 0.05);
  EXPECT_TRUE(b.mReadOnly);
  EXPECT_TRUE(b.mInvert);
  EXPECT_STREQ(b.GetStringValue().Get(), "hello");
  ParamState c;
  c = a;
  EXPECT_STREQ(c.GetStringValue().Get(), "hello");
  a.SetStringValue(WDL_String("changed"));
  EXPECT_STREQ(c.GetStringValue().Get(), "hello");  // a copy, not shared
}

// Group controls: which group is shown for a value from the plug-in, hiding and showing the group
// control itself, nested groups, tab clicks, and groups without enough tabs.
#include <gtest/gtest.h>

#include <string>

#include "tests/framework/controls/control_classes_fixture.h"
#include "wdl/IPlug/IBitmapControls.h"
#include "wdl/IPlug/IGroupControls.h"

namespace {
using Pushes = std::vector<std::pair<int, double>>;

// Builds the controls that the groups show and hide, and reads their hidden flags back as a short
// string, so that a test can compare the state of all groups at once.
struct GroupControlsTest : ControlClassFixture {
  // n groups of two attached controls each; the controls are 10 x 10 at row y of the window.
  std::vector<std::vector<IControl*>> MakeGroups(int n, int y = 100) {
    std::vector<std::vector<IControl*>> groups;
    for (int g = 0; g < n; ++g) {
      std::vector<IControl*> group;
      for (int i = 0; i < 2; ++i) {
        // Group g covers x from 20 * g to 20 * g + 20, so group 2 is found at x = 45. The default
        // row of 100 keeps the controls below the group controls, whose rectangles end at 90 or
        // higher.
        IRECT r(g * 20 + i * 10, y, g * 20 + i * 10 + 10, y + 10);
        // Both controls of a group share parameter 20 + g, clear of parameters 1 and 2 that drive
        // the group controls.
        group.push_back(Add(new IInvisibleSwitchControl(&plug, &r, 20 + g)));
      }
      groups.push_back(group);
    }
    return groups;
  }
  // "SH-" for shown, hidden and hidden groups (a group counts as shown when all its controls
  // are, hidden when all are; mixed states show as ?).
  static std::string Visible(const std::vector<std::vector<IControl*>>& groups) {
    std::string s;
    for (const auto& g : groups) {
      int hidden = 0;
      for (IControl* c : g) hidden += c->mHide ? 1 : 0;
      // The test for no hidden controls comes first, so a group without controls would read as S.
      s += hidden == 0 ? 'S' : hidden == static_cast<int>(g.size()) ? '-' : '?';
    }
    return s;
  }
};
}  // namespace

TEST_F(GroupControlsTest, AddingGroupsShowsTheFirstAndHidesTheRest) {
  IRECT r(0, 0, 100, 90);
  IGroupControl* group = Add(new IGroupControl(&plug, &r, ParamBinding(&plug, 1)));
  EXPECT_EQ(group->mSelected, 0);
  EXPECT_EQ(group->GetBlend().mMethod, IChannelBlend::kBlendNone);
  auto groups = MakeGroups(3);
  group->AddGroup(groups[0]);
  // The first group is already shown when it is added, before there are others to choose from.
  EXPECT_EQ(Visible({groups[0]}), "S");
  group->AddGroup(groups[1]);
  group->AddGroup(groups[2]);
  EXPECT_EQ(Visible(groups), "S--");
  EXPECT_EQ(group->NGroups(), 3);
}

TEST_F(GroupControlsTest, TheValueChoosesTheGroupShown) {
  IRECT r(0, 0, 100, 90);
  IGroupControl* group = Add(new IGroupControl(&plug, &r, ParamBinding(&plug, 1)));
  auto groups = MakeGroups(3);
  for (const auto& g : groups) group->AddGroup(g);
  // The value is scaled by the number of groups less one and rounded: with three groups 0.24 * 2 =
  // 0.48 gives group 0, 0.25 * 2 = 0.5 gives group 1 and 0.75 * 2 = 1.5 gives group 2. Values
  // beyond the range stop at the first or last group.
  struct Case {
    double v;
    int selection;
    const char* visible;
  } cases[] = {
      {0.5, 1, "-S-"},  {1.0, 2, "--S"},  {0.0, 0, "S--"}, {0.24, 0, "S--"},
      {0.25, 1, "-S-"}, {0.75, 2, "--S"}, {7.0, 2, "--S"}, {-3.0, 0, "S--"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    group->SetValueFromPlug(c.v, 0);
    EXPECT_EQ(group->GetSelection(), c.selection);
    EXPECT_EQ(Visible(groups), c.visible);
  }
}

TEST_F(GroupControlsTest, ThePlugInSwitchesGroupsThroughTheEditor) {
  IRECT r(0, 0, 100, 90);
  IGroupControl* group = Add(new IGroupControl(&plug, &r, ParamBinding(&plug, 1)));
  auto groups = MakeGroups(3);
  for (const auto& g : groups) group->AddGroup(g);
  // Here the editor finds the control by its parameter number, 1, instead of the test calling the
  // control itself.
  editor->SetParameterFromPlug(1, 0.5, true);
  EXPECT_EQ(Visible(groups), "-S-");
  editor->SetParameterFromPlug(1, 1.0, true);
  EXPECT_EQ(Visible(groups), "--S");
  // The point 5, 105 lies in group 0, now hidden, and 45, 105 in group 2, now shown.
  EXPECT_EQ(editor->GetMouseControlIdx(5, 105), -1);  // hidden controls take no clicks
  EXPECT_GE(editor->GetMouseControlIdx(45, 105), 0);
}

TEST_F(GroupControlsTest, HidingTheGroupControlHidesEveryGroup) {
  IRECT r(0, 0, 100, 90);
  IGroupControl* group = Add(new IGroupControl(&plug, &r, ParamBinding(&plug, 1)));
  auto groups = MakeGroups(3);
  for (const auto& g : groups) group->AddGroup(g);
  group->SetValueFromPlug(1.0, 0);
  group->SetClean();
  group->Hide(true);
  EXPECT_TRUE(group->mHide);
  EXPECT_TRUE(group->IsDirty());
  EXPECT_EQ(Visible(groups), "---");
  group->SetValueFromPlug(0.0, 0);  // hidden: the groups stay hidden
  EXPECT_EQ(Visible(groups), "---");
  // The value may change while the control is hidden, and Hide(false) then shows just the group
  // for the current value, not every group.
  group->SetValueFromPlug(1.0, 0);
  group->Hide(false);
  EXPECT_FALSE(group->mHide);
  EXPECT_EQ(Visible(groups), "--S");
}

// A group control can itself be a member of a group. Hiding it has to reach its own groups too,
// since they are separate controls in the editor and would otherwise stay visible.
TEST_F(GroupControlsTest, NestedGroupControlsPassHidingOn) {
  IRECT r(0, 0, 100, 90);
  IGroupControl* outer = Add(new IGroupControl(&plug, &r, ParamBinding(&plug, 1)));
  auto inner = MakeGroups(2, 100);
  IGroupControl* nested = Add(new IGroupControl(&plug, &r, ParamBinding(&plug, 2)));
  for (const auto& g : inner) nested->AddGroup(g);
  nested->SetValueFromPlug(1.0, 0);
  // Row 110 keeps this group from overlapping the inner groups at row 100.
  auto plain = MakeGroups(1, 110);
  outer->AddGroup({nested});
  outer->AddGroup(plain[0]);
  EXPECT_EQ(Visible(inner), "-S");
  outer->SetValueFromPlug(1.0, 0);  // the outer group 0 (the nested control) is hidden
  EXPECT_TRUE(nested->mHide);
  EXPECT_EQ(Visible(inner), "--");
  EXPECT_EQ(Visible(plain), "S");
  // Showing the nested control again brings back its own choice, group 1, and leaves its group 0
  // hidden.
  outer->SetValueFromPlug(0.0, 0);
  EXPECT_FALSE(nested->mHide);
  EXPECT_EQ(Visible(inner), "-S");
  EXPECT_EQ(Visible(plain), "-");
}

TEST_F(GroupControlsTest, GroupControlsIgnoreTheMouse) {
  IRECT r(0, 0, 100, 90);
  IGroupControl* group = Add(new IGroupControl(&plug, &r, ParamBinding(&plug, 1)));
  auto groups = MakeGroups(2);
  for (const auto& g : groups) group->AddGroup(g);
  group->mBinding.SetValue(0, 0.0);
  // Drops whatever was sent so far, so that the later check sees only what the mouse calls cause.
  TakePushes();
  IMouseMod left(true);
  Click(5, 5);
  EXPECT_FALSE(editor->OnMouseDblClick(5, 5, &left));
  Wheel(5, 5, 3);
  EXPECT_TRUE(TakePushes().empty());
  EXPECT_EQ(group->mBinding.GetValue(0), 0.0);
  Clear();
  // Draw reports success yet paints nothing, so the background must still be there.
  EXPECT_TRUE(group->Draw(editor));
  EXPECT_EQ(Px(5, 5), kBackground);
}

TEST_F(GroupControlsTest, WithoutGroupsOrWithOneTheSelectionIsZero) {
  IRECT r(0, 0, 100, 90);
  IGroupControl* empty = Add(new IGroupControl(&plug, &r, ParamBinding(&plug, 1)));
  for (double v : {0.0, 0.5, 1.0, 9.0}) {
    SCOPED_TRACE(v);
    empty->SetValueFromPlug(v, 0);
    EXPECT_EQ(empty->GetSelection(), 0);
  }
  empty->Hide(true);
  empty->Hide(false);
  // Neither index names an existing group; both calls must be harmless when the list is empty.
  empty->ShowGroup(0);
  empty->HideGroup(-1);

  IGroupControl* one = Add(new IGroupControl(&plug, &r, ParamBinding(&plug, 2)));
  auto groups = MakeGroups(1);
  one->AddGroup(groups[0]);
  // With a single group the scale is zero, so even 1.0 selects group 0.
  one->SetValueFromPlug(1.0, 0);
  EXPECT_EQ(one->GetSelection(), 0);
  EXPECT_EQ(Visible(groups), "S");
}

TEST_F(GroupControlsTest, TabClicksChooseTheGroup) {
  IRECT r(0, 0, 90, 20);
  std::vector<IRECT> tabs{IRECT(0, 0, 30, 20), IRECT(30, 0, 60, 20), IRECT(60, 0, 90, 20)};
  IGroupControlSwitch* sw = Add(new IGroupControlSwitch(&plug, &r, tabs, ParamBinding(&plug, 1)));
  EXPECT_EQ(sw->mTargetAreas.size(), 3u);
  auto groups = MakeGroups(3);
  for (const auto& g : groups) sw->AddGroup(g);
  TakePushes();
  // A tab's value is its index divided by the number of tabs less one: x = 45 is in tab 1, giving
  // 1 / 2 = 0.5. The x values 0 and 89 are the outermost pixels that still belong to a tab.
  struct Case {
    int x;
    int selected;
    double v;
    const char* visible;
  } cases[] = {
      {75, 2, 1.0, "--S"},
      {45, 1, 0.5, "-S-"},
      {0, 0, 0.0, "S--"},
      {89, 2, 1.0, "--S"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    Click(c.x, 10);
    EXPECT_EQ(sw->mSelected, c.selected);
    EXPECT_EQ(sw->mBinding.GetValue(0), c.v);
    EXPECT_EQ(Visible(groups), c.visible);
    // Each click sends exactly one value, which is why the list is emptied before the loop and
    // again by every check.
    EXPECT_EQ(TakePushes(), (Pushes{{1, c.v}}));
  }

  // Outside every tab (but inside the control): the last selected group is shown again.
  sw->HideGroup(2);
  IMouseMod left(true);
  // The tabs end at y = 20, so 25 matches none of them. The handler is called directly, and it
  // sends the unchanged value 1.0 once more.
  sw->OnMouseDown(50, 25, &left);
  EXPECT_EQ(Visible(groups), "--S");
  EXPECT_EQ(TakePushes(), (Pushes{{1, 1.0}}));

  EXPECT_FALSE(editor->OnMouseDblClick(15, 10, &left));
  Wheel(15, 10, 2);
  EXPECT_TRUE(TakePushes().empty());
  EXPECT_EQ(sw->mBinding.GetValue(0), 1.0);
}

TEST_F(GroupControlsTest, TabsFewerThanGroupsOrASingleTabStayInRange) {
  IRECT r(0, 0, 90, 20);
  // The value follows the number of tabs, the shown group follows the tab's index: tab 1 of two
  // stores 1 / 1 = 1.0 but shows group 1 of three, where 1.0 from the plug-in would pick group 2.
  // A single tab stores 0.0, as there is no span to divide by. A press on no tab, or on a tab
  // without a group, leaves the value alone.
  struct Case {
    const char* name;
    std::vector<IRECT> tabs;
    int groups;
    int x;
    int selected;
    double v;
    const char* visible;
  } cases[] = {
      {"one tab", {IRECT(0, 0, 30, 20)}, 2, 10, 0, 0.0, "S-"},
      {"two tabs, three groups: tab 1", {IRECT(0, 0, 30, 20), IRECT(30, 0, 60, 20)}, 3, 40, 1, 1.0, "-S-"},
      {"two tabs, three groups: no tab", {IRECT(0, 0, 30, 20), IRECT(30, 0, 60, 20)}, 3, 70, 0, 0.3, "S--"},
      {"no tabs", {}, 2, 10, 0, 0.3, "S-"},
      {"more tabs than groups: a tab of no group",
       {IRECT(0, 0, 30, 20), IRECT(30, 0, 60, 20), IRECT(60, 0, 90, 20)},
       2,
       70,
       0,
       0.3,
       "S-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // This control lives on the stack and is not attached to the editor, so the press goes
    // straight to its handler.
    IGroupControlSwitch sw(&plug, &r, c.tabs, ParamBinding(&plug, 1));
    auto groups = MakeGroups(c.groups);
    for (const auto& g : groups) sw.AddGroup(g);
    // No tab in the table produces 0.3, so finding it afterwards proves that the press did not
    // write a value.
    sw.mBinding.SetValue(0, 0.3);
    IMouseMod left(true);
    sw.OnMouseDown(c.x, 10, &left);
    EXPECT_EQ(sw.mSelected, c.selected);
    EXPECT_EQ(sw.mBinding.GetValue(0), c.v);
    EXPECT_EQ(Visible(groups), c.visible);
    // Whatever the mismatch between tabs and groups, the selection has to remain a valid group
    // index.
    EXPECT_GE(sw.GetSelection(), 0);
    EXPECT_LT(sw.GetSelection(), c.groups);
    for (const auto& g : groups)
      for (IControl* ctl : g) ctl->Hide(true);  // out of the next case's way
  }
}

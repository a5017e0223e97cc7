// The parameter menu: its items from the parameter's display texts, the ticked item, the choice.
#include "instrument/Menu.h"
#include "tests/instrument/controls/controls_fixture.h"

namespace {
// Checks a Menu control by scripting the popup it opens. SetUp gives parameter 17 four choices, so
// choice k has the normalised value k / 3. A test queues the popup's answer in
// editor->menu.answers before it presses the mouse, then reads the items shown, the values pushed
// and the host's begin and end calls. The answer has to be in place first because the popup opens
// and returns within the press.
class MenuFixture : public ControlsFixture {
 protected:
  void SetUp() override {
    ControlsFixture::SetUp();
    IParam* p = plug.GetParam(17);
    p->InitEnum("lfo wave", 0, 3);
    const char* texts[] = {"random", "triangle", "sawtooth", "square"};
    for (int i = 0; i < 4; ++i) p->SetDisplayText(i, texts[i]);
  }
  // The rectangle covers (20, 20), the point at which the tests press to open this menu.
  Menu* Make() {
    IRECT r(10, 10, 60, 30);
    return Attach(new Menu(&plug, &r, 17));
  }
  // Folds the tick into the text, so that one comparison checks the order, the wording and the
  // ticked item.
  std::vector<std::string> Texts(const std::vector<MenuScript::Item>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i.text + (i.checked ? " *" : ""));
    return out;
  }
};
}  // namespace

TEST_F(MenuFixture, ItemsAreTheDisplayTexts) {
  Menu* m = Make();
  EXPECT_EQ(m->Items(), (std::vector<std::string>{"random", "triangle", "sawtooth", "square"}));
  IRECT r(0, 0, 5, 5);
  // Neither an index of -1 nor one without a parameter fails: both give an empty menu.
  Menu unbound(&plug, &r, -1);
  EXPECT_EQ(unbound.NItems(), 0);
  Menu missing(&plug, &r, 99);
  EXPECT_EQ(missing.NItems(), 0);
  plug.GetParam(18)->InitInt("plain", 0, 0, 5);  // no display texts
  Menu plain(&plug, &r, 18);
  EXPECT_EQ(plain.NItems(), 0);
  // The menu draws no bitmap frame of its own.
  EXPECT_TRUE(DrawnFrames(m).empty());
}

TEST_F(MenuFixture, ChoosingSetsTheValueAndDismissingPushesItUnchanged) {
  Menu* m = Make();
  // Answers count from 1 and 0 means dismissed, so answer 3 pushes (3 - 1) / 3 = 2/3.
  struct Case {
    double value;
    int answer;
    const char* ticked;
    double after;
  } cases[] = {
      {0.5, 1, "sawtooth", 0.0},  // the third item ticked at 0.5: floor(1.5 + 0.5) = 2
      {0.0, 4, "random", 1.0},           {1.0, 0, "square", 1.0},    // dismissed
      {1.0 / 3, 3, "triangle", 2.0 / 3}, {0.5, 9, "sawtooth", 0.5},  // a tag the menu never had
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    m->SetValueFromPlug(c.value, 0);
    editor->menu.answers = {c.answer};
    // Cleared so that entry 0 below is the popup of this case.
    editor->menu.shown.clear();
    editor->OnMouseDown(20, 20, &left);
    editor->OnMouseUp(20, 20);
    ASSERT_EQ(editor->menu.shown.size(), 1u);
    std::vector<std::string> expected;
    for (const std::string& item : m->Items()) expected.push_back(item + (item == c.ticked ? " *" : ""));
    EXPECT_EQ(Texts(editor->menu.shown[0]), expected);
    EXPECT_EQ(editor->menu.views[0], editor->GetWindow());
    const std::vector<double> pushed = Pushed();
    // The press pushes the one value, and the release adds none.
    ASSERT_EQ(pushed.size(), 1u);
    EXPECT_DOUBLE_EQ(pushed[0], c.after);
    EXPECT_EQ(HostCalls(), (std::vector<std::string>{"begin:17", "end:17"}));
  }
  // A right press opens the menu as well.
  editor->menu.answers = {2};
  editor->OnMouseDown(20, 20, &right);
  // Answer 2 gives (2 - 1) / 3.
  EXPECT_EQ(Pushed(), std::vector<double>{1.0 / 3});
}

TEST_F(MenuFixture, WithoutAMenuTheValueIsPushedUnchanged) {
  Menu* m = Make();
  editor->menuAvailable = false;
  m->SetValueFromPlug(0.5, 0);
  editor->OnMouseDown(20, 20, &left);
  // With no popup to open, the press still pushes the current value, once.
  EXPECT_EQ(Pushed(), std::vector<double>{0.5});
  EXPECT_TRUE(editor->menu.shown.empty());
}

TEST_F(MenuFixture, MenusOfFewerThanTwoItemsAreRefusedAndNeverDivideByZero) {
  EXPECT_EQ(Menu::kMinItems, 2);
  plug.GetParam(19)->InitEnum("one", 0, 0);
  plug.GetParam(19)->SetDisplayText(0, "only");
  IRECT r(100, 100, 120, 120);
  auto* m = Attach(new Menu(&plug, &r, 19));
  ASSERT_EQ(m->NItems(), 1);
  // A start other than 0 shows that the 0.0 pushed below comes from the choice.
  m->GetBinding().SetValue(0, 0.7);
  editor->menu.answers = {1};
  editor->OnMouseDown(110, 110, &left);
  ASSERT_EQ(editor->menu.shown.size(), 1u);
  EXPECT_EQ(Texts(editor->menu.shown[0]), std::vector<std::string>{"only *"});
  // With one item the divisor, items - 1, would be 0; the choice gives 0.0 instead.
  EXPECT_EQ(Pushed(), std::vector<double>{0.0});
}

TEST_F(MenuFixture, ItemsLeftInTheSharedMenuAreCleared) {
  Make();
  WDL_String stale("stale");
  editor->GetPopupMenu()->AddMenuItem(stale, true);
  editor->menu.answers = {0};
  editor->OnMouseDown(20, 20, &left);
  ASSERT_EQ(editor->menu.shown.size(), 1u);
  // Five items here would mean that the stale one had survived.
  EXPECT_EQ(editor->menu.shown[0].size(), 4u);
  EXPECT_EQ(editor->menu.shown[0][0].text, "random");
}

// The value-entry field's editing rules: how an entry ends, typing over the selection, moving and
// deleting by whole characters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/TextField.h"

namespace {
struct Key {
  unsigned long keysym;
  std::string chars;
  unsigned state = 0;
};
}  // namespace

// Return and keypad Enter share one code, and so do Tab and Shift+Tab: the code does not tell the
// direction. Other keys give kNoEnd, which means that the entry goes on.
TEST(TextFieldModel, EndCodesPerKey) {
  struct Case {
    const char* name;
    Key key;
    int end;
  } cases[] = {
      {"Return", {kKeyReturn, "\r"}, 16},
      {"keypad Enter", {kKeyKPEnter, "\r"}, 16},
      {"Tab", {kKeyTab, "\t"}, 17},
      {"Shift+Tab", {kKeyISOLeftTab, "", kWindowShift}, 17},
      {"Escape", {kKeyEscape, "\x1b"}, 23},
      {"a letter", {'x', "x"}, TextFieldModel::kNoEnd},
      {"Shift alone", {0xffe1, ""}, TextFieldModel::kNoEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextFieldModel m("12.5");
    EXPECT_EQ(m.Key(c.key.keysym, c.key.chars, c.key.state), c.end);
  }
}

// Each case begins with the whole text selected, so a first typed character replaces it all. In
// "Shift+Left extends", End moves the cursor to 3, Shift+Left selects "c" and X replaces it,
// giving "abX".
TEST(TextFieldModel, Editing) {
  struct Case {
    const char* name;
    std::string start;
    std::vector<Key> keys;
    std::string text;
    // Positions count bytes, not characters. The accented letter takes two bytes, so in "whole
    // characters" the cursor goes from 5 to 3 by backspace, then to 2 and 0 by Left, and Delete
    // removes two bytes at once.
    size_t cursor;
  } cases[] = {
      {"typing replaces the selected text", "12.5", {{'7', "7"}, {'0', "0"}}, "70", 2},
      {"backspace clears the selection", "12.5", {{kKeyBackSpace, "\b"}}, "", 0},
      {"End, then backspace", "12.5", {{kKeyEnd, ""}, {kKeyBackSpace, "\b"}}, "12.", 3},
      {"Home, Delete", "12.5", {{kKeyHome, ""}, {kKeyDelete, ""}}, "2.5", 0},
      {"Left collapses to the start", "ab", {{kKeyLeft, ""}, {'x', "x"}}, "xab", 1},
      {"Right collapses to the end", "ab", {{kKeyRight, ""}, {'x', "x"}}, "abx", 3},
      {"whole characters",
       "\xc3\xa9t\xc3\xa9",
       {{kKeyEnd, ""}, {kKeyBackSpace, ""}, {kKeyLeft, ""}, {kKeyLeft, ""}, {kKeyDelete, ""}},
       "t",
       0},
      {"Control+A selects all", "ab", {{kKeyEnd, ""}, {'a', "\x01", kWindowControl}, {'z', "z"}}, "z", 1},
      {"control characters are not typed", "", {{'a', "\x01"}, {'b', "b\x7f"}}, "b", 1},
      {"backspace at the start does nothing", "", {{kKeyBackSpace, "\b"}, {kKeyDelete, ""}}, "", 0},
      {"Shift+Left extends", "abc", {{kKeyEnd, ""}, {kKeyLeft, "", kWindowShift}, {'X', "X"}}, "abX", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextFieldModel m(c.start);
    EXPECT_EQ(m.SelectionStart(), 0u);
    EXPECT_EQ(m.SelectionEnd(), c.start.size());
    // Editing keys must not end the entry, whatever they do to the text.
    for (const Key& k : c.keys) EXPECT_EQ(m.Key(k.keysym, k.chars, k.state), TextFieldModel::kNoEnd);
    EXPECT_EQ(m.Text(), c.text);
    EXPECT_EQ(m.Cursor(), c.cursor);
  }
}

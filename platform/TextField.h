#pragma once
// A one-line text field for typing a value: a child window of the editor that the editor feeds
// with key presses, drawn with cairo (black text on white, the selection inverted).
//
// Threads: the UI loop thread, like the window it lives in.
#include <memory>
#include <string>

#include "platform/WindowSystem.h"

// The editing rules, without a window. Text is UTF-8; the cursor and the selection never split a
// character.
class TextFieldModel {
 public:
  // How an entry ends (the movement codes the editor's commit rule looks at).
  static constexpr int kEndFocusLost = 0;
  static constexpr int kEndReturn = 16;
  static constexpr int kEndTab = 17;
  static constexpr int kEndEscape = 23;
  static constexpr int kNoEnd = -1;

  // The whole text starts selected.
  explicit TextFieldModel(std::string text);

  // One key press: answers its end code, or kNoEnd when the entry goes on. Return and KP_Enter
  // end with kEndReturn, Tab (with or without Shift) with kEndTab, Escape with kEndEscape.
  int Key(unsigned long keysym, const std::string& chars, unsigned state);
  void SelectAll();

  const std::string& Text() const { return mText; }
  size_t Cursor() const { return mCursor; }
  // Selected bytes [SelectionStart, SelectionEnd); empty when equal.
  size_t SelectionStart() const { return mCursor < mAnchor ? mCursor : mAnchor; }
  size_t SelectionEnd() const { return mCursor < mAnchor ? mAnchor : mCursor; }

 private:
  void DeleteSelection();
  size_t Prev(size_t i) const;
  size_t Next(size_t i) const;

  std::string mText;
  size_t mCursor = 0;
  size_t mAnchor = 0;
};

class TextField : public WindowListener {
 public:
  // Opens the field's window at (x, y, w, h) inside parent; Valid() tells whether it opened.
  TextField(WindowSystem& system, unsigned long parent, int x, int y, int w, int h, const std::string& text);
  ~TextField() override;
  TextField(const TextField&) = delete;
  TextField& operator=(const TextField&) = delete;

  bool Valid() const { return mWindow != nullptr; }
  // A key press for the field: its end code or kNoEnd (then the field is drawn again).
  int Key(const WindowEvent& event);
  std::string Text() const { return mModel.Text(); }
  const TextFieldModel& Model() const { return mModel; }
  PlatformWindow* Window() const { return mWindow.get(); }
  void Draw();

  void OnWindowEvent(const WindowEvent& event) override;

 private:
  WindowSystem& mSystem;
  TextFieldModel mModel;
  std::unique_ptr<PlatformWindow> mWindow;
  int mW, mH;
};

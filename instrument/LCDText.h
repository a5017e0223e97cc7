#pragma once
// The character display: one line of a fixed number of character cells drawn from a bitmap font,
// like a hardware synthesizer's LCD. It shows a persistent text and can show a temporary text over
// it, which gives way to the persistent text again 2 s after the last change. The program name
// line can rename the current program: a double click opens a text entry whose result goes to the
// engine.
//
// Threads. SetText and SetValueFromPlug: any thread (the editor's, the host's, the audio thread
// through the plug-in's display operations); they copy texts under a short lock of their own and
// restart the revert timer, which never waits. Draw, the mouse and the text entry: the editor's
// thread. The revert fires on the UI loop's thread.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "instrument/Timer.h"
#include "wdl/IPlug/IControl.h"

class Thrummel;
class UILoop;

class LCDText : public IControl {
 public:
  static constexpr float kRevertSeconds = 2.0f;

  // The font holds one frame per character (frame k shows character k + 31). A null loop means
  // the process UI loop; tests pass a loop with a manual clock.
  LCDText(IPlugBase* plug, IRECT* rect, IBitmap bitmap, int spacing, int numChars, ParamBinding binding,
          IText::EAlign align, UILoop* loop = nullptr);
  ~LCDText() override;

  void OnMouseDrag(int, int, int, int, IMouseMod*) override {}
  // Opens the text entry, unless a text changed within the last 2 s.
  void OnMouseDblClick(int x, int y, IMouseMod* mod) override;
  void OnMouseWheel(int, int, IMouseMod*, int) override {}
  bool Draw(IGraphics* graphics) override;
  using IControl::SetValueFromPlug;
  // Shows the display text of state 0's parameter at its current value, as a persistent text.
  void SetValueFromPlug(double value, int state) override;
  using IControl::SetValueFromUserInput;
  // The text entry's result: renames the current program when an engine is set.
  void SetValueFromUserInput(const WDL_String& text, int state) override;
  void OnMouseDown(int, int, IMouseMod*) override {}
  void OnMouseUp(int, int) override {}
  // Font frame of a character: 0 for a blank (draws nothing), c - 31 otherwise with c taken as a
  // signed byte; a negative frame is not drawn.
  virtual int GetStackFromChar(char c);

  // Shows text (taken whole, NUL characters included); a persistent text also becomes the text
  // to return to. Restarts the 2 s revert in every case.
  // Allocates nothing (the audio thread shows program names through it).
  void SetText(std::string_view text, bool persistent);
  void SetText(const std::string& text, bool persistent) { SetText(std::string_view(text), persistent); }
  void SetText(const char* text, bool persistent) { SetText(std::string_view(text ? text : ""), persistent); }
  // Back to the persistent text.
  void RevertText();
  // The revert timer's callback; data is the display.
  static void TimedCallback(void* data);

  // The engine whose current program the name line renames; null for every other line. Set once
  // while the plug-in is built, before the editor opens.
  void SetEngine(Thrummel* engine) { mEngine = engine; }
  Thrummel* GetEngine() const { return mEngine; }

  // Copies, for any thread.
  std::string GetShownText() const;
  std::string GetPersistentText() const;
  bool IsBusy() const { return mBusy.load(std::memory_order_acquire); }
  int NumChars() const { return mNumChars; }
  IText::EAlign Align() const { return mAlign; }
  const IBitmap& Font() const { return mBitmap; }
  Timer& RevertTimer() { return *mRevertTimer; }

 private:
  // text cut or filled up with NUL characters to mNumChars cells, then blanks added in front
  // (and behind, when centred) so that the visible characters land where the alignment puts them.
  void BuildPadded(std::string_view text, std::string& out) const;

  IBitmap mBitmap;
  int mNumChars;
  int mSpacing;                   // pixels between two cells
  mutable std::mutex mTextMutex;  // guards the two texts: drawing never sees one half written
  std::string mShownText;
  std::string mPersistentText;
  std::string mScratch;   // the next shown text while it is built
  WDL_String mStateText;  // the persistent text up to its first NUL, for the binding's state
  IText::EAlign mAlign;
  std::unique_ptr<Timer> mRevertTimer;
  Thrummel* mEngine = nullptr;
  std::atomic<bool> mBusy{false};  // a text changed less than 2 s ago: no text entry
};

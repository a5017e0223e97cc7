#pragma once
// The on-screen keyboard: white and black keys laid out from bitmaps. Clicks and drags play notes
// that wait in a queue for the plug-in's audio call; notes from the host light keys without
// playing anything; the keys sit whole octaves up or down following the keyboard-octave
// parameter.
//
// Threads. Mouse operations and Draw: the editor's thread (the only producer of the note queue).
// PressKeyFromHost and SetValueFromPlug: the host's threads; they only set key flags and the
// octave (atomics) and mark the control for redrawing. TakeNote: the audio thread.
#include <atomic>
#include <vector>

#include "instrument/NoteQueue.h"
#include "wdl/IPlug/IControl.h"

// One key. pressed is written from the editor's and the host's threads.
struct KeyRect {
  IRECT rect;
  std::atomic<bool> pressed{false};
  int noteOffset = 0;     // semitones above the keyboard's lowest C
  int rightWhite = -1;    // black keys: index of the white key to their right
  int soundingNote = -1;  // editor's thread: the note its last note-on sent, until its note-off

  KeyRect(IRECT r, int offset, int right = -1) : rect(r), noteOffset(offset), rightWhite(right) {}
  KeyRect(const KeyRect& o)
      : rect(o.rect),
        pressed(o.pressed.load(std::memory_order_relaxed)),
        noteOffset(o.noteOffset),
        rightWhite(o.rightWhite),
        soundingNote(o.soundingNote) {}
  KeyRect& operator=(const KeyRect&) = delete;
};

class Keyboard : public IControl {
 public:
  // Bitmaps by index: 0 to 6 the white keys C to B of an octave (0 also sizes every white key),
  // 7 the top white key, 8 the black key (also its size), 9 the overlay of a pressed white key,
  // 10 to 13 the black key's shadows (pressed beside a pressed white key, pressed, up beside a
  // pressed white key, up). Keys and black key have frames 1 up and 2 pressed.
  static constexpr int kBitmapCount = 14;
  static constexpr int kLowestOctave = 1, kHighestOctave = 5, kStartOctave = 3;

  // Bitmaps missing from the list count as empty (nothing drawn, keys without size).
  Keyboard(IPlugBase* plug, IRECT* rect, ParamBinding binding, const std::vector<IBitmap>& bitmaps, int keys);
  ~Keyboard() override;

  void OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* mod) override;
  void OnMouseDblClick(int, int, IMouseMod*) override {}
  bool Draw(IGraphics* graphics) override;
  using IControl::SetValueFromPlug;
  // The octave parameter changed: when the octave is a new one, every key goes up (no note-off
  // is queued).
  void SetValueFromPlug(double value, int state) override;
  void OnMouseDown(int x, int y, IMouseMod* mod) override;
  void OnMouseUp(int x, int y) override;

  // Sets a key and queues its note message; an index outside the keys of that colour does nothing.
  void PressKey(int index, bool black, int velocity, bool on);
  // Lights or clears the key of a host note; queues nothing.
  void PressKeyFromHost(int note, bool on);
  // Index of the key under the point (black keys lie over white ones), or -1.
  int GetKeyForMousePosition(int x, int y, bool& black) const;
  // 0 at the top edge of a key to 126 at its bottom.
  int GetVelocity(int y, bool black) const;

  // Audio thread: the oldest queued note message; false when none waits.
  bool TakeNote(IMidiMsg& msg) { return mNoteQueue.Pop(msg); }
  NoteQueue& Notes() { return mNoteQueue; }

  int NumKeys() const { return mNumKeys; }
  int Octave() const { return mOctave.load(std::memory_order_relaxed); }
  const std::vector<KeyRect>& WhiteKeys() const { return mWhiteKeys; }
  const std::vector<KeyRect>& BlackKeys() const { return mBlackKeys; }
  const std::vector<IBitmap>& Bitmaps() const { return mBitmaps; }

  // The white and the black key last pressed by the mouse, shared by every keyboard of the
  // process (-1: none). Editor's thread.
  static std::atomic<int> mLastWhiteKey;
  static std::atomic<int> mLastBlackKey;

 private:
  std::vector<IBitmap> mBitmaps;
  std::vector<KeyRect> mWhiteKeys;
  std::vector<KeyRect> mBlackKeys;
  int mNumKeys;
  NoteQueue mNoteQueue;
  std::atomic<int> mOctave{kStartOctave};
};

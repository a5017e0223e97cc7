#include "instrument/Keyboard.h"

#include <cmath>

#include "wdl/IPlug/IGraphics.h"

std::atomic<int> Keyboard::mLastWhiteKey{-1};
std::atomic<int> Keyboard::mLastBlackKey{-1};

namespace {
constexpr int kWhiteOverlay = 9;
constexpr int kTopWhite = 7;
constexpr int kBlackKey = 8;
constexpr int kShadowPressedLit = 10, kShadowPressed = 11, kShadowUpLit = 12, kShadowUp = 13;
constexpr int kFrameUp = 1, kFramePressed = 2;
constexpr double kFiveTwelfths = 0.4166666666666667;  // black keys per semitone
constexpr int kShadowWidth = 7, kShadowDepth = 6;     // pixels beyond the black key's right and bottom
constexpr int kMaxVelocity = 127;

// Horizontal offset of a black key from the left edge of the white key before it, by the white
// key's position in its octave (C, D, F, G, A have a black key after them).
int BlackKeyOffset(int p) {
  switch (p) {
    case 0:
    case 3:
      return 13;  // C sharp, F sharp
    case 1:
    case 5:
      return 18;  // D sharp, A sharp
    default:
      return 15;  // G sharp
  }
}
}  // namespace

Keyboard::Keyboard(IPlugBase* plug, IRECT* rect, ParamBinding binding, const std::vector<IBitmap>& bitmaps,
                   int keys)
    : IControl(plug, rect, std::move(binding), IChannelBlend(IChannelBlend::kBlendNone, 1.0f)),
      mBitmaps(bitmaps),
      mNumKeys(keys) {
  mDblAsSingleClick = true;
  if (mBitmaps.size() < static_cast<size_t>(kBitmapCount)) mBitmaps.resize(kBitmapCount);
  const IBitmap& white = mBitmaps[0];
  const IBitmap& black = mBitmaps[kBlackKey];
  const int nWhite = keys > 0 ? static_cast<int>(keys - keys * kFiveTwelfths) : 0;
  mWhiteKeys.reserve(static_cast<size_t>(nWhite) + 1);
  mBlackKeys.reserve(static_cast<size_t>(nWhite));
  int x = mRECT.L, offset = 0;
  for (int i = 0; i < nWhite; ++i) {
    mWhiteKeys.emplace_back(IRECT(x, mRECT.T, &white), offset);
    const int p = i % 7;
    if (p == 2 || p == 6) {
      offset += 1;  // E and B: no black key follows
    } else {
      mBlackKeys.emplace_back(IRECT(x + BlackKeyOffset(p), mRECT.T, &black), offset + 1, i + 1);
      offset += 2;
    }
    x += white.FrameWidth();
  }
  mWhiteKeys.emplace_back(IRECT(x, mRECT.T, &white), offset);  // the top C
}

Keyboard::~Keyboard() = default;

int Keyboard::GetKeyForMousePosition(int x, int y, bool& black) const {
  int whiteHit = -1;
  for (size_t i = 0; i < mWhiteKeys.size(); ++i) {
    if (mWhiteKeys[i].rect.Contains(x, y)) {
      whiteHit = static_cast<int>(i);
      break;
    }
  }
  for (size_t i = 0; i < mBlackKeys.size(); ++i) {
    if (mBlackKeys[i].rect.Contains(x, y)) {
      black = true;
      return static_cast<int>(i);
    }
  }
  black = false;
  return whiteHit;
}

int Keyboard::GetVelocity(int y, bool black) const {
  const std::vector<KeyRect>& keys = black ? mBlackKeys : mWhiteKeys;
  if (keys.empty() || keys[0].rect.H() <= 0) return kMaxVelocity;
  const double v = double(y - mRECT.T) / keys[0].rect.H() * kMaxVelocity;
  if (!(v > 0.0)) return 0;
  return v >= kMaxVelocity ? kMaxVelocity : static_cast<int>(v);
}

void Keyboard::PressKey(int index, bool black, int velocity, bool on) {
  std::vector<KeyRect>& keys = black ? mBlackKeys : mWhiteKeys;
  // Keyboards of different sizes share the last keys: an index from a larger one may not fit.
  if (index < 0 || index >= static_cast<int>(keys.size())) return;
  KeyRect& key = keys[static_cast<size_t>(index)];
  key.pressed.store(on, std::memory_order_relaxed);
  IMidiMsg msg;
  if (on) {
    (black ? mLastBlackKey : mLastWhiteKey).store(index, std::memory_order_relaxed);
    key.soundingNote = key.noteOffset + 12 * Octave();
    msg.MakeNoteOnMsg(key.soundingNote, velocity, 0);
  } else {
    // The note its note-on sent, even when the octave changed since.
    const int note = key.soundingNote >= 0 ? key.soundingNote : key.noteOffset + 12 * Octave();
    key.soundingNote = -1;
    msg.MakeNoteOffMsg(note, 0);
  }
  mNoteQueue.Push(msg);
}

void Keyboard::PressKeyFromHost(int note, bool on) {
  const int k = note - 12 * Octave();
  if (k < 0 || k >= mNumKeys) return;
  const int pitchClass = k % 12;
  const bool black =
      pitchClass == 1 || pitchClass == 3 || pitchClass == 6 || pitchClass == 8 || pitchClass == 10;
  std::vector<KeyRect>& keys = black ? mBlackKeys : mWhiteKeys;
  const int index =
      black ? static_cast<int>(k * kFiveTwelfths) : k - static_cast<int>(std::floor(k * kFiveTwelfths + 0.5));
  if (index < 0 || index >= static_cast<int>(keys.size())) return;
  keys[static_cast<size_t>(index)].pressed.store(on, std::memory_order_relaxed);
  SetDirty(false);
  MarkDirtyAndRedraw();
}

void Keyboard::SetValueFromPlug(double value, int state) {
  IControl::SetValueFromPlug(value, state);
  const double o = value * 5.0 + 1.0;
  int octave = kStartOctave;
  if (std::isfinite(o))
    octave = o <= kLowestOctave ? kLowestOctave : o >= kHighestOctave ? kHighestOctave : static_cast<int>(o);
  // Only a new octave moves the keys off the notes they light; the echo of a pushed value (every
  // click pushes the bound parameter) leaves the pressed key lit.
  if (mOctave.exchange(octave, std::memory_order_relaxed) == octave) return;
  for (KeyRect& k : mWhiteKeys) k.pressed.store(false, std::memory_order_relaxed);
  for (KeyRect& k : mBlackKeys) k.pressed.store(false, std::memory_order_relaxed);
  SetDirty(false);
  MarkDirtyAndRedraw();
}

void Keyboard::OnMouseDown(int x, int y, IMouseMod* mod) {
  if (mod && mod->R) return;
  bool black = false;
  const int key = GetKeyForMousePosition(x, y, black);
  if (key < 0) return;
  PressKey(key, black, GetVelocity(y, black), true);
  SetDirty(true);
}

void Keyboard::OnMouseDrag(int x, int y, int, int, IMouseMod*) {
  bool black = false;
  const int key = GetKeyForMousePosition(x, y, black);
  if (key < 0) return;
  if (key == (black ? mLastBlackKey : mLastWhiteKey).load(std::memory_order_relaxed)) {
    SetDirty(true);
    return;
  }
  const int w = mLastWhiteKey.load(std::memory_order_relaxed);
  const int b = mLastBlackKey.load(std::memory_order_relaxed);
  // The new key sounds before the keys left go off: sliding plays legato on the mono engine.
  (black ? mLastWhiteKey : mLastBlackKey).store(-1, std::memory_order_relaxed);
  PressKey(key, black, GetVelocity(y, black), true);
  PressKey(w, false, kMaxVelocity, false);
  PressKey(b, true, kMaxVelocity, false);
  SetDirty(true);
}

void Keyboard::OnMouseUp(int, int) {
  PressKey(mLastBlackKey.load(std::memory_order_relaxed), true, kMaxVelocity, false);
  PressKey(mLastWhiteKey.load(std::memory_order_relaxed), false, kMaxVelocity, false);
  SetDirty(true);
}

bool Keyboard::Draw(IGraphics* graphics) {
  const size_t nWhite = mWhiteKeys.size();
  for (size_t j = 0; j + 1 < nWhite; ++j) {
    const KeyRect& key = mWhiteKeys[j];
    const bool pressed = key.pressed.load(std::memory_order_relaxed);
    IRECT r = key.rect;
    graphics->DrawBitmap(&mBitmaps[j % 7], &r, pressed ? kFramePressed : kFrameUp, nullptr);
    if (pressed && (j == 0 || !mWhiteKeys[j - 1].pressed.load(std::memory_order_relaxed)))
      graphics->DrawBitmap(&mBitmaps[kWhiteOverlay], &r, kFrameUp, nullptr);
  }
  if (nWhite > 0) {
    const KeyRect& top = mWhiteKeys[nWhite - 1];
    const bool pressed = top.pressed.load(std::memory_order_relaxed);
    IRECT r = top.rect;
    graphics->DrawBitmap(&mBitmaps[kTopWhite], &r, pressed ? kFramePressed : kFrameUp, nullptr);
    if (pressed) graphics->DrawBitmap(&mBitmaps[kWhiteOverlay], &r, kFrameUp, nullptr);
  }
  for (size_t k = 0; k < mBlackKeys.size(); ++k) {
    const KeyRect& key = mBlackKeys[k];
    const bool pressed = key.pressed.load(std::memory_order_relaxed);
    const size_t q = k % 5;  // 0 C sharp, 1 D sharp, 2 F sharp, 3 G sharp, 4 A sharp
    const bool lit = (q == 0 || q == 1 || q == 3) && key.rightWhite >= 0 &&
                     static_cast<size_t>(key.rightWhite) < nWhite &&
                     mWhiteKeys[static_cast<size_t>(key.rightWhite)].pressed.load(std::memory_order_relaxed);
    const int shadow =
        pressed ? (lit ? kShadowPressedLit : kShadowPressed) : (lit ? kShadowUpLit : kShadowUp);
    IRECT s(key.rect.L, key.rect.T, key.rect.R + kShadowWidth, key.rect.B + kShadowDepth);
    graphics->DrawBitmap(&mBitmaps[static_cast<size_t>(shadow)], &s, kFrameUp, nullptr);
    IRECT r = key.rect;
    graphics->DrawBitmap(&mBitmaps[kBlackKey], &r, pressed ? kFramePressed : kFrameUp, nullptr);
  }
  return true;
}

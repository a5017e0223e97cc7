// Small value types that every control and drawing call passes around: rectangles, bitmaps,
// colours, text styles, blends and mouse modifiers. Plain structures, copied by value; any
// thread may make and copy them.
#pragma once

#include <cstring>

class LICE_IBitmap;

// Direction of faders, knob drags and rows of radio buttons.
enum EDirection { kVertical = 0, kHorizontal = 1 };

// A loaded bitmap: N frames stacked side by side (horizontal) or top to bottom. The pixels
// belong to the editor's process-wide bitmap storage, never to an IBitmap or a control.
struct IBitmap {
  // The same names as EDirection's, on purpose: IBitmap::kVertical reads as what it is.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
  enum EStackDirection { kVertical = 0, kHorizontal = 1 };
#pragma GCC diagnostic pop

  LICE_IBitmap* mData;        // null when nothing is loaded
  int W, H;                   // size of the whole image, all frames
  int N;                      // number of frames, 1 or more
  bool mFramesAreHorizontal;  // frames side by side when true

  explicit IBitmap(LICE_IBitmap* data = nullptr, int w = 0, int h = 0, int n = 1, bool horizontal = false)
      : mData(data), W(w), H(h), N(n), mFramesAreHorizontal(horizontal) {}

  // Size of one frame (integer division).
  int FrameWidth() const { return mFramesAreHorizontal && N > 0 ? W / N : W; }
  int FrameHeight() const { return !mFramesAreHorizontal && N > 0 ? H / N : H; }
};

// Rectangle in editor pixels, y growing downward. Empty means all four coordinates are 0; a
// rectangle such as {5, 5, 5, 9} is not empty by that rule.
struct IRECT {
  int L = 0, T = 0, R = 0, B = 0;

  IRECT() = default;
  IRECT(int l, int t, int r, int b) : L(l), T(t), R(r), B(b) {}
  // The rectangle of one frame of the bitmap with its top-left corner at (x, y).
  IRECT(int x, int y, const IBitmap* bitmap)
      : L(x), T(y), R(x + bitmap->FrameWidth()), B(y + bitmap->FrameHeight()) {}

  bool Empty() const { return L == 0 && T == 0 && R == 0 && B == 0; }
  int W() const { return R - L; }
  int H() const { return B - T; }

  // Left and top inclusive, right and bottom exclusive; an empty rectangle contains nothing.
  bool Contains(int x, int y) const { return !Empty() && x >= L && x < R && y >= T && y < B; }

  // Deliberately asymmetric: a rectangle whose right or bottom edge only touches the other's
  // left or top edge meets it, while touching on the other sides does not.
  bool Intersects(const IRECT& o) const {
    return !Empty() && !o.Empty() && R >= o.L && L < o.R && B >= o.T && T < o.B;
  }

  // The clipped rectangle when the two meet (Intersects), else the empty rectangle.
  IRECT Intersect(const IRECT& o) const {
    if (!Intersects(o)) return IRECT();
    return IRECT(L > o.L ? L : o.L, T > o.T ? T : o.T, R < o.R ? R : o.R, B < o.B ? B : o.B);
  }

  IRECT Union(const IRECT& o) const {
    if (Empty()) return o;
    if (o.Empty()) return *this;
    return IRECT(L < o.L ? L : o.L, T < o.T ? T : o.T, R > o.R ? R : o.R, B > o.B ? B : o.B);
  }

  bool operator==(const IRECT& o) const { return L == o.L && T == o.T && R == o.R && B == o.B; }
  bool operator!=(const IRECT& o) const { return !(*this == o); }
};

// Colour components 0 to 255; A is opacity.
struct IColor {
  int A = 255, R = 0, G = 0, B = 0;

  IColor() = default;
  IColor(int a, int r, int g, int b) : A(a), R(r), G(g), B(b) {}
  bool operator==(const IColor& o) const { return A == o.A && R == o.R && G == o.G && B == o.B; }
  bool operator!=(const IColor& o) const { return !(*this == o); }
};

// How a bitmap or shape is combined with what lies below it, at what weight (0 to 1).
struct IChannelBlend {
  enum EBlendMethod : int  // any int may arrive from a description; unknown ones copy with alpha
  {
    kBlendNone = 0,
    kBlendClobber = 1,
    kBlendAdd = 2,
    kBlendColorDodge = 3
  };

  EBlendMethod mMethod;
  float mWeight;

  IChannelBlend(EBlendMethod method = kBlendNone, float weight = 1.0f) : mMethod(method), mWeight(weight) {}
};

// Style of drawn text.
struct IText {
  enum EStyle { kStyleNormal = 0, kStyleBold = 1, kStyleItalic = 2 };
  enum EAlign { kAlignNear = 0, kAlignCenter = 1, kAlignFar = 2 };

  char mFont[32];  // zero-terminated, at most 31 characters
  int mSize;
  IColor mColor;
  int mStyle;
  EAlign mAlign;
  int mOrientation;

  explicit IText(int size = 14, const IColor& color = IColor(255, 0, 0, 0), const char* font = nullptr,
                 int style = kStyleNormal, EAlign align = kAlignCenter, int orientation = 0)
      : mSize(size), mColor(color), mStyle(style), mAlign(align), mOrientation(orientation) {
    SetFont(font ? font : "Arial");
  }

  // Copies at most 31 characters of the name.
  void SetFont(const char* font) {
    std::memset(mFont, 0, sizeof(mFont));
    if (font) std::memcpy(mFont, font, strnlen(font, sizeof(mFont) - 1));
  }
};

// Mouse buttons and modifier keys of one event. L: left button; R: right button, or Command
// (Super) held with the left button; S: Shift; C: Control; A: Option (Alt).
struct IMouseMod {
  bool L, R, S, C, A;

  IMouseMod(bool l = false, bool r = false, bool s = false, bool c = false, bool a = false)
      : L(l), R(r), S(s), C(c), A(a) {}
};

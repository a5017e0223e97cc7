/*
 * Pins down the rules of the small value types the drawing code is built on. The rectangle tests
 * settle which edges count as inside and what empty rectangles do in comparisons, intersections
 * and unions. The frame test derives a rectangle from a bitmap strip, and the last one fixes the
 * default values and the limit on font names. No pixels are needed, so the bitmaps are made with
 * null data and just their sizes matter.
 */
#include <gtest/gtest.h>

#include "wdl/IPlug/IGraphicsStructs.h"

TEST(IRECTRules, EmptyContainsAndSizes) {
  EXPECT_TRUE(IRECT().Empty());
  // One side of zero length is enough to make a rectangle empty.
  EXPECT_FALSE(IRECT(5, 5, 5, 9).Empty());
  EXPECT_EQ(IRECT(2, 3, 12, 8).W(), 10);
  EXPECT_EQ(IRECT(2, 3, 12, 8).H(), 5);

  // Left and top belong to the rectangle, right and bottom do not: columns 10 to 29 and rows 20 to
  // 39 are inside.
  const IRECT r(10, 20, 30, 40);
  struct Case {
    int x, y;
    bool in;
  } cases[] = {
      {10, 20, true}, {29, 39, true}, {30, 20, false}, {10, 40, false}, {9, 25, false}, {15, 19, false},
  };
  for (const auto& c : cases) EXPECT_EQ(r.Contains(c.x, c.y), c.in) << c.x << "," << c.y;
  EXPECT_FALSE(IRECT().Contains(0, 0));
  EXPECT_TRUE(IRECT(0, 0, 0, 1).Contains(0, 0) == false);  // zero width contains nothing either
}

TEST(IRECTRules, IntersectsIsAsymmetricAtTouchingEdges) {
  // The other rectangle may start exactly at r's right or bottom edge (50 against 50 counts) but
  // must reach beyond r's left and top edges (0 against 0 does not). Swapping the two operands can
  // therefore change the answer.
  const IRECT r(0, 0, 50, 50);
  struct Case {
    IRECT other;
    bool meets;
  } cases[] = {
      {IRECT(50, 0, 60, 10), true},                                  // touches r's right edge
      {IRECT(0, 50, 10, 60), true},                                  // touches r's bottom edge
      {IRECT(51, 0, 60, 10), false}, {IRECT(-10, 0, 0, 10), false},  // touches r's left edge
      {IRECT(0, -10, 10, 0), false},                                 // touches r's top edge
      {IRECT(10, 10, 20, 20), true}, {IRECT(), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(r.Intersects(c.other), c.meets)
        << c.other.L << "," << c.other.T << "," << c.other.R << "," << c.other.B;
  EXPECT_FALSE(IRECT().Intersects(r));
  // Seen from the other side the touching cases swap.
  EXPECT_FALSE(IRECT(50, 0, 60, 10).Intersects(r));
  EXPECT_TRUE(IRECT(-10, 0, 0, 10).Intersects(r));
}

TEST(IRECTRules, IntersectUnionEquality) {
  EXPECT_EQ(IRECT(10, 10, 30, 30).Intersect(IRECT(20, 0, 100, 100)), IRECT(20, 10, 30, 30));
  EXPECT_EQ(IRECT(10, 10, 30, 30).Intersect(IRECT(40, 40, 50, 50)), IRECT());
  // Rectangles that touch give a zero-width strip, while disjoint ones give IRECT(). Both are
  // empty, so test a result with Empty() and not by comparing it with IRECT().
  EXPECT_EQ(IRECT(0, 0, 50, 50).Intersect(IRECT(50, 0, 60, 10)), IRECT(50, 0, 50, 10));
  EXPECT_EQ(IRECT(10, 10, 20, 20).Union(IRECT(30, 5, 40, 15)), IRECT(10, 5, 40, 20));
  // An empty operand is ignored; counting its zeros would stretch the union to the origin.
  EXPECT_EQ(IRECT().Union(IRECT(1, 2, 3, 4)), IRECT(1, 2, 3, 4));
  EXPECT_EQ(IRECT(1, 2, 3, 4).Union(IRECT()), IRECT(1, 2, 3, 4));
  EXPECT_TRUE(IRECT(1, 2, 3, 4) != IRECT(1, 2, 3, 5));
}

TEST(IRECTRules, FrameRectangles) {
  IBitmap horizontal(nullptr, 90, 30, 3, true);
  // One frame is 90 / 3 = 30 wide, so the right edge is 5 + 30 = 35. The height is not divided.
  EXPECT_EQ(IRECT(5, 6, &horizontal), IRECT(5, 6, 35, 36));
  IBitmap vertical(nullptr, 20, 100, 3, false);
  EXPECT_EQ(IRECT(0, 0, &vertical), IRECT(0, 0, 20, 33));  // truncating
  IBitmap single(nullptr, 7, 9, 1, false);
  EXPECT_EQ(IRECT(1, 1, &single), IRECT(1, 1, 8, 10));
}

TEST(ValueTypes, DefaultsAndFontField) {
  const IText t;
  EXPECT_STREQ(t.mFont, "Arial");
  EXPECT_EQ(t.mSize, 14);
  EXPECT_EQ(t.mColor, IColor(255, 0, 0, 0));
  EXPECT_EQ(t.mStyle, IText::kStyleNormal);
  EXPECT_EQ(t.mAlign, IText::kAlignCenter);
  EXPECT_EQ(t.mOrientation, 0);
  const IText longName(10, IColor(), "A font name that is much longer than thirty-one");
  // The font field keeps 31 characters and cuts off the rest, so two long names that differ after
  // that point become equal.
  EXPECT_EQ(std::string(longName.mFont), std::string("A font name that is much longer"));
  EXPECT_EQ(std::string(longName.mFont).size(), 31u);

  const IChannelBlend b;
  EXPECT_EQ(b.mMethod, IChannelBlend::kBlendNone);
  EXPECT_EQ(b.mWeight, 1.0f);
  EXPECT_EQ(int(IChannelBlend::kBlendColorDodge), 3);
  EXPECT_EQ(int(kHorizontal), 1);
  const IMouseMod m;
  EXPECT_FALSE(m.L || m.R || m.S || m.C || m.A);
}

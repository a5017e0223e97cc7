/*
 * Checks how doubles and 64-bit values are brought into 32 bits, where one family of helpers keeps
 * the low 32 bits and the other clamps to the int32 range.
 */
#include "engine/fixed_point.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace fixed_point;

// Both results pass through a saturating int64 step, with NaN giving 0. So -inf becomes the int64
// minimum, whose low 32 bits are 0, while the clamped result is the int32 minimum.
struct TruncCase {
  double x;
  int32_t low32;
  int32_t sat32;
};

TEST(FixedPoint, TruncationsWrapOrSaturateWithoutUndefinedConversions) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const TruncCase cases[] = {
      {0.0, 0, 0},
      {-1.9, -1, -1},
      {1.9, 1, 1},
      {2147483647.5, 2147483647, 2147483647},
      {2147483648.0, -2147483647 - 1, 2147483647},  // low 32 bits wrap to the sign bit
      {4294967296.0 + 5.0, 5, 2147483647},          // 2^32 + 5 keeps 5
      {-2147483649.0, 2147483647, -2147483647 - 1},
      {1e30, -1, 2147483647},  // int64 saturates: low bits all ones
      {-inf, 0, -2147483647 - 1},
      {inf, -1, 2147483647},
      {nan, 0, 0},
  };
  for (const TruncCase& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(TruncLow32(c.x), c.low32);
    EXPECT_EQ(TruncToInt32Sat(c.x), c.sat32);
  }
  EXPECT_EQ(TruncToInt64(1e30), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(TruncToInt64(-1e30), std::numeric_limits<int64_t>::min());
}

TEST(FixedPoint, ProductsWrapAndSumsSaturateOn32Bits) {
  // 65536 * 65536 is 2^32, whose low 32 bits are 0.
  EXPECT_EQ(MulWrap(65536, 65536), 0);
  EXPECT_EQ(MulWrap(32767, 1013904223),
            static_cast<int32_t>(static_cast<uint32_t>(33222599675041ull & 0xFFFFFFFFull)));
  EXPECT_EQ(MulWrap(-3, 7), -21);
  EXPECT_EQ(SatInt32(int64_t{1} << 40), 2147483647);
  EXPECT_EQ(SatInt32(-(int64_t{1} << 40)), -2147483647 - 1);
  EXPECT_EQ(SatInt32(-5), -5);
}

}  // namespace

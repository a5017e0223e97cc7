// Byte chunks: appends, position-driven reads, sizes.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "wdl/IPlug/IPlugStructs.h"

namespace {
// Checks a growable byte buffer that stores values as they lie in memory. Appends answer the new
// total size; reads take a position and answer the next one, or -1 on failure, so calls can be
// chained and checked once at the end. This helper copies the content out as ints for comparison
// and does not touch the null data of an empty chunk.
std::vector<int> Bytes(const ByteChunk& c) {
  std::vector<int> v;
  for (int i = 0; i < c.GetSize(); ++i) v.push_back(c.GetData()[i]);
  return v;
}

TEST(ByteChunk, AppendsInMemoryRepresentation) {
  ByteChunk c;
  EXPECT_EQ(c.GetSize(), 0);
  EXPECT_EQ(c.GetData(), nullptr);
  const int32_t magic = 0x70666674, version = 0x00010000;
  EXPECT_EQ(c.AppendValue(&magic), 4);
  EXPECT_EQ(c.AppendValue(&version), 8);
  // The lowest byte comes first, so this expectation holds on a little-endian machine.
  EXPECT_EQ(Bytes(c), (std::vector<int>{0x74, 0x66, 0x66, 0x70, 0x00, 0x00, 0x01, 0x00}));
  const double d = 1.0;
  EXPECT_EQ(c.AppendValue(&d), 16);
  // The double 1.0 is 0x3ff0000000000000, so its top two bytes end up last, at 14 and 15.
  EXPECT_EQ(Bytes(c)[15], 0x3f);
  EXPECT_EQ(Bytes(c)[14], 0xf0);

  const unsigned char raw[3] = {1, 2, 3};
  ByteChunk copy(raw, 3);
  EXPECT_EQ(Bytes(copy), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(c.AppendChunk(&copy), 19);
  EXPECT_EQ(Bytes(c)[18], 3);
  ByteChunk empty;
  EXPECT_EQ(c.AppendChunk(&empty), 19);
  // A null source makes an empty chunk whatever length is given.
  EXPECT_EQ(ByteChunk(nullptr, 5).GetSize(), 0);
}

TEST(ByteChunk, ReadsAreBoundedAndChained) {
  ByteChunk c;
  const double a = 0.25, b = -2.0;
  c.AppendValue(&a);
  c.AppendValue(&b);
  const int32_t tail = 7;
  c.AppendValue(&tail);  // 20 bytes
  double v = 99.0;
  // A double at 16 would need bytes up to 24, but the chunk ends at 20. The target must keep its
  // old value.
  EXPECT_EQ(c.ReadValue(&v, 16), -1);  // 4 bytes before the end
  EXPECT_EQ(v, 99.0);
  EXPECT_EQ(c.ReadValue(&v, 12), 20);  // 8 bytes before the end: the size
  EXPECT_EQ(c.ReadValue(&v, -1), -1);
  EXPECT_EQ(c.ReadValue(&v, 21), -1);
  // Adding 8 to the largest int would overflow, so the bounds check has to reject this position
  // without wrapping round.
  EXPECT_EQ(c.ReadValue(&v, 2147483647), -1);

  int pos = c.ReadValue(&v, 0);
  EXPECT_EQ(v, 0.25);
  pos = c.ReadValue(&v, pos);
  EXPECT_EQ(v, -2.0);
  int32_t t = 0;
  pos = c.ReadValue(&t, pos);
  EXPECT_EQ(t, 7);
  EXPECT_EQ(pos, 20);

  // One failed read fails every later one.
  v = 5.0;
  // The -1 is passed on as the next position, which is itself invalid. The last read would fit a
  // valid position, yet it fails too.
  pos = c.ReadValue(&v, 16);
  pos = c.ReadValue(&v, pos);
  pos = c.ReadValue(&t, pos);
  EXPECT_EQ(pos, -1);
  EXPECT_EQ(v, 5.0);
}

TEST(ByteChunk, SetSize) {
  const unsigned char raw[3] = {9, 8, 7};
  ByteChunk c(raw, 3);
  c.SetSize(10);
  EXPECT_EQ(Bytes(c), (std::vector<int>{9, 8, 7, 0, 0, 0, 0, 0, 0, 0}));
  c.SetSize(2);
  EXPECT_EQ(Bytes(c), (std::vector<int>{9, 8}));
  c.SetSize(0);
  EXPECT_EQ(c.GetSize(), 0);
  EXPECT_EQ(c.GetData(), nullptr);
  // A negative size counts as 0.
  c.SetSize(-4);
  EXPECT_EQ(c.GetSize(), 0);
  // Regrowth after shrinking zeroes the new bytes again.
  c.SetSize(3);
  EXPECT_EQ(Bytes(c), (std::vector<int>{0, 0, 0}));
}
}  // namespace

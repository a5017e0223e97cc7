#pragma once
// Conversions from floating point to the engine's fixed-point words. C++ leaves a conversion
// of an out-of-range (or NaN) value undefined; these saturate instead, and otherwise truncate
// toward zero exactly like a cast.

#include <cmath>
#include <cstdint>
#include <limits>

namespace fixed_point {

// trunc(x) as a 64-bit integer, saturated to the int64 range; NaN gives 0.
inline int64_t TruncToInt64(double x) noexcept {
  if (!(x == x)) return 0;
  if (x >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (x <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(x);
}

// The low 32 bits of a 64-bit truncation, read as signed: the wrap-around the phase and step
// words are defined with.
inline int32_t TruncLow32(double x) noexcept {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(TruncToInt64(x))));
}

// trunc(x) saturated to the int32 range; NaN gives 0.
inline int32_t TruncToInt32Sat(double x) noexcept {
  const int64_t v = TruncToInt64(x);
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// An int64 saturated to the int32 range.
inline int32_t SatInt32(int64_t v) noexcept {
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// 32-bit wrap-around product of two signed words (the low 32 bits), without signed overflow.
inline int32_t MulWrap(int32_t a, int32_t b) noexcept {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

}  // namespace fixed_point

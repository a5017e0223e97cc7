/*
 * Wraps standard maths calls and copies C texts, either lower-cased without a bound or cut to a
 * given size.
 */
#include "wdl/IPlug/PlugUtil.h"

#include <cctype>
#include <cmath>
#include <cstring>

double bm_sqrt(double x) { return std::sqrt(x); }
double bm_pow(double x, double y) { return std::pow(x, y); }
double bm_log(double x) { return std::log(x); }

void ToLower(char* dest, const char* src) {
  while (*src) {
    *dest++ = static_cast<char>(std::tolower(static_cast<unsigned char>(*src++)));
  }
  *dest = '\0';
}

void CopyText(char* dest, const char* src, int size) {
  if (!dest || size <= 0) return;
  if (!src) src = "";
  size_t n = std::strlen(src);
  // Size 4 and "abcdef" give n = 3: dest holds "abc" and its terminator.
  if (n > static_cast<size_t>(size - 1)) n = static_cast<size_t>(size - 1);
  std::memcpy(dest, src, n);
  dest[n] = '\0';
}

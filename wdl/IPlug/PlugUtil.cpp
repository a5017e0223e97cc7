/*
 * Copies C strings into caller-owned buffers, either lower-casing without a bound or truncating to
 * a size.
 */
#include "wdl/IPlug/PlugUtil.h"

#include <cctype>
#include <cstring>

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
  // With size 4, "hello" is cut to 3 bytes, leaving dest[3] for the terminator.
  if (n > static_cast<size_t>(size - 1)) n = static_cast<size_t>(size - 1);
  std::memcpy(dest, src, n);
  dest[n] = '\0';
}

// Short inputs that stand for long texts, so that a fuzzer reaches deep nesting and size limits
// without writing every level: an input that begins with a 0x01 byte is a recipe, 0x01, a repeat
// count n (two bytes, low first), then five parts separated by 0x01 bytes, head, open, middle,
// close and tail; the text is head, n times open, middle, n times close, tail (missing parts are
// empty), cut at maxText bytes. Any other input stands for itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline std::string RecipeText(const uint8_t* data, size_t size, size_t maxText) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  if (size < 3 || data[0] != 1) return input;
  const size_t count = data[1] | (static_cast<size_t>(data[2]) << 8);
  std::string parts[5];
  size_t part = 0;
  for (size_t i = 3; i < size; ++i) {
    if (data[i] == 1 && part < 4)
      ++part;
    else
      parts[part] += static_cast<char>(data[i]);
  }
  std::string text = parts[0];
  auto repeat = [&](const std::string& unit) {
    for (size_t i = 0; i < count && !unit.empty() && text.size() < maxText; ++i) text += unit;
  };
  repeat(parts[1]);
  text += parts[2];
  repeat(parts[3]);
  text += parts[4];
  if (text.size() > maxText) text.resize(maxText);
  return text;
}

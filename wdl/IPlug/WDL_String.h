#pragma once
// A growable text, the framework's string type in interfaces that pass texts between controls,
// the editor and the plug-in base. A thin layer over std::string; no thread safety of its own.
#include <cstring>
#include <string>

class WDL_String {
 public:
  WDL_String() = default;
  WDL_String(const char* text) { Set(text); }  // NOLINT: implicit, texts are passed as literals
  WDL_String(const WDL_String&) = default;
  WDL_String& operator=(const WDL_String&) = default;

  // Replaces the text; a maxLen above 0 keeps at most that many characters. Null empties it.
  void Set(const char* text, int maxLen = 0) {
    if (!text) {
      mText.clear();
      return;
    }
    size_t n = std::strlen(text);
    if (maxLen > 0 && n > static_cast<size_t>(maxLen)) n = static_cast<size_t>(maxLen);
    mText.assign(text, n);
  }
  void Append(const char* text) {
    if (text) mText.append(text);
  }
  const char* Get() const { return mText.c_str(); }
  int GetLength() const { return static_cast<int>(mText.size()); }

 private:
  std::string mText;
};

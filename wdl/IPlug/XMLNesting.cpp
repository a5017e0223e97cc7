#include "wdl/IPlug/XMLNesting.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// How the parser reads characters: byte by byte until the document says it is UTF-8 (a byte-order
// mark, or a first declaration with no encoding or a UTF-8 one), then in steps of a character's
// length wherever it reads text (attribute values, text between elements).
enum class Encoding { kUnknown, kUtf8, kLegacy };

// The parser sorts bytes with the C library's classes under the calling thread's locale (a host
// may have set one), so the walk asks the same functions the same questions.
bool IsSpace(unsigned char c) { return std::isspace(c) || c == '\n' || c == '\r'; }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(unsigned char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// The parser takes every byte from 127 up as a letter.
bool IsNameStart(unsigned char c) { return c >= 127 || std::isalpha(c) || c == '_'; }
bool IsNameChar(unsigned char c) {
  return c >= 127 || std::isalnum(c) || c == '_' || c == '-' || c == '.' || c == ':';
}
// A byte as the parser lowers it to match a word in any case: as a char, by tolower, but left as it
// is from 128 up in a UTF-8 document. (In a Turkish locale 'I' does not lower to 'i'.)
int Lower(unsigned char c, bool utf8) {
  const int v = static_cast<char>(c);
  return utf8 && v >= 128 ? v : std::tolower(v);
}

// The byte length of the character with this lead byte, as the parser steps over UTF-8 text.
size_t Utf8Length(unsigned char c) {
  if (c >= 0xC2 && c <= 0xDF) return 2;
  if (c >= 0xE0 && c <= 0xEF) return 3;
  if (c >= 0xF0 && c <= 0xF4) return 4;
  return 1;
}

enum class Node { kDeclaration, kComment, kCData, kUnknown, kElement };

// One walk through the text. Every reader returns false where the parser stops (an error, or the
// end of the text); the walk then ends with the depth reached so far.
class Walk {
 public:
  Walk(const char* text, size_t size, int limit)
      : mText(reinterpret_cast<const unsigned char*>(text)), mSize(size), mLimit(limit) {}

  int Run() {
    if (At(0) == 0xEF && At(1) == 0xBB && At(2) == 0xBF) mEncoding = Encoding::kUtf8;
    SkipSpace();
    while (At(mPos) && mDeepest <= mLimit) {
      if (mOpen.empty()) {
        // The document's own children; text there ends the document.
        if (At(mPos) != '<') break;
        const Node node = Identify();
        mEncodingValue = Value{};
        const bool read = ReadNode(node);
        if (node == Node::kDeclaration && mEncoding == Encoding::kUnknown) mEncoding = DeclaredEncoding();
        if (!read) break;
      } else if (At(mPos) != '<') {
        if (!ReadText("<")) break;
        --mPos;  // the text ends before the '<'
      } else if (Starts("</", false)) {
        if (!CloseElement()) break;
      } else if (!ReadNode(Identify())) {
        break;
      }
      SkipSpace();
    }
    return std::min(mDeepest, mLimit + 1);
  }

 private:
  // Where an attribute's value lies in the text (its raw bytes, without the quotes).
  struct Value {
    bool present = false;
    bool quoted = false;
    size_t begin = 0, end = 0;
  };

  // The byte at i; 0 at and beyond the end (the parser's multi-byte steps can pass the end).
  unsigned char At(size_t i) const { return i < mSize ? mText[i] : 0; }

  bool Starts(const char* tag, bool ignoreCase) const {
    const bool utf8 = mEncoding == Encoding::kUtf8;
    for (size_t k = 0; tag[k]; ++k) {
      const unsigned char c = At(mPos + k);
      const unsigned char t = static_cast<unsigned char>(tag[k]);
      if (!c || (ignoreCase ? Lower(c, utf8) != Lower(t, utf8) : c != t)) return false;
    }
    return true;
  }

  void SkipSpace() {
    while (At(mPos)) {
      if (mEncoding == Encoding::kUtf8 && At(mPos) == 0xEF &&
          ((At(mPos + 1) == 0xBB && At(mPos + 2) == 0xBF) ||
           (At(mPos + 1) == 0xBF && (At(mPos + 2) == 0xBE || At(mPos + 2) == 0xBF)))) {
        mPos += 3;  // byte-order marks count as space in UTF-8
      } else if (IsSpace(At(mPos))) {
        ++mPos;
      } else {
        break;
      }
    }
  }

  // Text up to and past endTag, in the parser's character steps; false when the text ends first,
  // nothing follows endTag, or a character reference stops the parser.
  bool ReadText(const char* endTag) {
    while (At(mPos) && !Starts(endTag, false)) {
      if (At(mPos) == '&') {
        const size_t next = EntityEnd(mPos);
        if (!next) return false;
        mPos = next;
      } else {
        mPos += mEncoding == Encoding::kUtf8 ? Utf8Length(At(mPos)) : 1;
      }
    }
    if (!At(mPos)) return false;
    mPos += std::strlen(endTag);
    return At(mPos) != 0;
  }

  // Where the parser goes on after the '&' at i in text or a quoted value; 0 where it stops with
  // an error. A character reference ("&#" or "&#x" and at least one more byte) runs to the first
  // ';' anywhere after it, over '<', quotes and end tags alike: the parser takes all of that as one
  // reference, provided that what lies between the last '#' (after "&#x", the last 'x') before the
  // ';' and the ';' is decimal (hexadecimal) digits, and stops otherwise, or when no ';' follows.
  // A named entity or any other '&' holds no markup: it is read over a byte at a time.
  size_t EntityEnd(size_t i) const {
    if (At(i + 1) != '#' || !At(i + 2)) return i + 1;
    const bool hex = At(i + 2) == 'x';
    const size_t from = i + (hex ? 3 : 2);
    if (!At(from)) return 0;
    const void* found = std::memchr(mText + from, ';', mSize - from);
    if (!found) return 0;
    const size_t semicolon = static_cast<size_t>(static_cast<const unsigned char*>(found) - mText);
    for (size_t k = semicolon - 1; mText[k] != (hex ? 'x' : '#'); --k)
      if (!(hex ? IsHexDigit(mText[k]) : IsDigit(mText[k]))) return 0;
    return semicolon + 1;
  }

  // Read byte by byte up to and past endTag (comments and CDATA); false when the text ends first.
  bool ReadRaw(const char* endTag) {
    while (At(mPos) && !Starts(endTag, false)) ++mPos;
    if (!At(mPos)) return false;
    mPos += std::strlen(endTag);
    return true;
  }

  // At a '<'.
  Node Identify() const {
    if (Starts("<?xml", true)) return Node::kDeclaration;
    if (Starts("<!--", false)) return Node::kComment;
    if (Starts("<![CDATA[", false)) return Node::kCData;
    if (Starts("<!", false)) return Node::kUnknown;
    if (IsNameStart(At(mPos + 1))) return Node::kElement;
    return Node::kUnknown;
  }

  bool ReadNode(Node node) {
    switch (node) {
      case Node::kDeclaration:
        return ReadDeclaration();
      case Node::kComment:
        mPos += 4;
        ReadRaw("-->");
        return true;
      case Node::kCData:
        mPos += 9;
        return ReadRaw("]]>") && At(mPos);
      case Node::kUnknown:
        while (At(mPos) && At(mPos) != '>') ++mPos;
        if (At(mPos)) ++mPos;
        return true;
      case Node::kElement:
        return OpenElement();
    }
    return false;
  }

  // The encoding a first declaration sets by its encoding attribute (the last attribute whose name
  // begins with "encoding", in any case): none, or a value that is empty or begins with "UTF-8" or
  // "UTF8" (in any case, and up to a first zero character), makes the document UTF-8, another value
  // not. A quoted value is read with its references, as the parser reads it while the encoding is
  // still unknown.
  Encoding DeclaredEncoding() const {
    if (!mEncodingValue.present) return Encoding::kUtf8;
    const std::string value = mEncodingValue.quoted ? Decoded(mEncodingValue) : Raw(mEncodingValue);
    const char* text = value.c_str();
    auto begins = [&](const char* word) {
      for (size_t k = 0; word[k]; ++k)
        if (Lower(static_cast<unsigned char>(text[k]), false) !=
            Lower(static_cast<unsigned char>(word[k]), false))
          return false;
      return true;
    };
    return !*text || begins("UTF-8") || begins("UTF8") ? Encoding::kUtf8 : Encoding::kLegacy;
  }

  std::string Raw(const Value& v) const {
    return std::string(reinterpret_cast<const char*>(mText) + v.begin, v.end - v.begin);
  }

  // A quoted value as the parser keeps it before the encoding is known: byte by byte, a character
  // reference as the low byte of its number, a named entity as its character, any other '&' as
  // nothing.
  std::string Decoded(const Value& v) const {
    static constexpr struct {
      const char* name;
      char c;
    } kNamed[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    for (size_t i = v.begin; i < v.end;) {
      if (mText[i] != '&') {
        out += static_cast<char>(mText[i++]);
        continue;
      }
      const size_t next = EntityEnd(i);
      if (!next) break;  // the parser stopped here, and reads nothing after this declaration
      if (next != i + 1) {
        // Digits back from the ';' to the '#' or 'x', the number taken modulo 2^64 as the parser does.
        const bool hex = mText[i + 2] == 'x';
        unsigned long number = 0, weight = 1;
        for (size_t k = next - 2; mText[k] != (hex ? 'x' : '#'); --k) {
          const unsigned char c = mText[k];
          const unsigned long digit = IsDigit(c) ? c - '0' : c >= 'a' ? c - 'a' + 10 : c - 'A' + 10;
          number += weight * digit;
          weight *= hex ? 16 : 10;
        }
        out += static_cast<char>(number);
        i = next;
        continue;
      }
      ++i;
      for (const auto& named : kNamed) {
        const size_t n = std::strlen(named.name);
        if (v.end - (i - 1) >= n && std::memcmp(mText + i - 1, named.name, n) == 0) {
          out += named.c;
          i += n - 1;
          break;
        }
      }
    }
    return out;
  }

  // Ends only at a '>' outside the values of its version, encoding and standalone attributes.
  bool ReadDeclaration() {
    mPos += 5;
    while (At(mPos)) {
      if (At(mPos) == '>') {
        ++mPos;
        return true;
      }
      SkipSpace();
      const bool encoding = Starts("encoding", true);
      if (encoding || Starts("version", true) || Starts("standalone", true)) {
        const bool read = ReadAttribute();
        if (encoding) mEncodingValue = mValue;
        if (!read) return false;
      } else {
        while (At(mPos) && At(mPos) != '>' && !IsSpace(At(mPos))) ++mPos;
      }
    }
    return false;
  }

  bool ReadName() {
    if (!IsNameStart(At(mPos))) return false;
    while (IsNameChar(At(mPos))) ++mPos;
    return true;
  }

  // name = "value", name = 'value' or name = value (a bare value ends at a space, '/' or '>').
  bool ReadAttribute() {
    SkipSpace();
    if (!ReadName() || !At(mPos)) return false;
    SkipSpace();
    if (At(mPos) != '=') return false;
    ++mPos;
    SkipSpace();
    const unsigned char quote = At(mPos);
    if (!quote) return false;
    if (quote == '"' || quote == '\'') {
      ++mPos;
      const char end[2] = {static_cast<char>(quote), 0};
      mValue = {true, true, mPos, mPos};
      const bool read = ReadText(end);
      mValue.end = std::min(mPos - (read ? 1 : 0), mSize);
      return read;
    }
    mValue = {true, false, mPos, mPos};
    for (unsigned char c = At(mPos); c && !IsSpace(c) && c != '/' && c != '>'; c = At(++mPos))
      if (c == '"' || c == '\'') return false;
    mValue.end = std::min(mPos, mSize);
    return true;
  }

  // From the '<' to the end of the start tag; an empty element is closed again at once. The element
  // counts from its '<' on: the parser has made it and entered its reading, and keeps it in the tree
  // even when its name cannot be read.
  bool OpenElement() {
    mDeepest = std::max(mDeepest, static_cast<int>(mOpen.size()) + 1);
    if (mDeepest > mLimit) return false;
    ++mPos;
    SkipSpace();
    const size_t name = mPos;
    if (!ReadName() || !At(mPos)) return false;
    mOpen.emplace_back(name, mPos - name);
    for (;;) {
      SkipSpace();
      const unsigned char c = At(mPos);
      if (!c) return false;
      if (c == '/') {
        if (At(++mPos) != '>') return false;
        ++mPos;
        mOpen.pop_back();
        return true;
      }
      if (c == '>') {
        ++mPos;
        return true;
      }
      if (!ReadAttribute() || !At(mPos)) return false;
    }
  }

  // At "</": the innermost open element's name, spaces, '>'.
  bool CloseElement() {
    const auto [name, length] = mOpen.back();
    mPos += 2;
    for (size_t k = 0; k < length; ++k)
      if (At(mPos + k) != mText[name + k]) return false;
    mPos += length;
    SkipSpace();
    if (At(mPos) != '>') return false;
    ++mPos;
    mOpen.pop_back();
    return true;
  }

  const unsigned char* mText;
  size_t mSize;
  int mLimit;
  Encoding mEncoding = Encoding::kUnknown;
  size_t mPos = 0;
  int mDeepest = 0;
  Value mValue;                                  // of the attribute read last
  Value mEncodingValue;                          // of the current top-level declaration's encoding attribute
  std::vector<std::pair<size_t, size_t>> mOpen;  // start and length of each open element's name
};

}  // namespace

int XMLNestingDepth(const char* text, int limit) {
  const size_t size = std::strlen(text);
  return Walk(text, size, limit).Run();
}

// The nesting scan against the parser it guards, on any text: the depth the scan finds is never
// below the depth of the tree the parser builds (else a text the loader lets through could nest
// deeper than the loader's limit and overflow the stack of the thread that parses it), and for a
// text the parser reads without an error the two are equal (else the loader refuses a text it
// could read). The limit the loader passes cuts the scan's answer and changes nothing else.
//
// Both read the text as the loader hands it over: up to its first zero byte, with zero bytes
// after it. The parser reads it twice, with white space condensed (its default) and kept (a
// process-wide switch another user of the parser in the host may turn), each time on a thread with
// a stack large enough for the deepest tree the text can make. Inputs may be recipes
// (fuzz/recipe.h).
#include <pthread.h>
#include <tinyxml.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/recipe.h"
#include "tests/support/XmlDepth.h"
#include "wdl/IPlug/IPlugXML.h"
#include "wdl/IPlug/XMLNesting.h"

namespace {
// Texts from recipes are cut here: far beyond the loader's nesting limit, and short enough for the
// parser, whose time grows with the square of the depth.
constexpr size_t kMaxText = 16 << 10;
// The parser's stack: a base and a share for every '<' (each element the parser enters begins with
// one), well above the few hundred bytes a level of its reading and of its tree's freeing takes.
constexpr size_t kStackBase = 1 << 20, kStackPerElement = 1 << 10;  // bytes
constexpr int kNoLimit = 1 << 30;

struct Parsed {
  const char* text;
  bool condense;
  int depth = 0;
  bool error = false;
};

void* ParseText(void* arg) {
  Parsed* p = static_cast<Parsed*>(arg);
  TiXmlBase::SetCondenseWhiteSpace(p->condense);
  {
    // Destroyed on this stack too: the document frees its tree recursively.
    TiXmlDocument document;
    document.Parse(p->text, nullptr, TIXML_DEFAULT_ENCODING);
    p->depth = ParsedDepth(&document);
    p->error = document.Error();
  }
  TiXmlBase::SetCondenseWhiteSpace(true);
  return nullptr;
}

Parsed ParseOnALargeStack(const std::vector<char>& text, bool condense) {
  Parsed parsed{text.data(), condense};
  const size_t stack =
      kStackBase + kStackPerElement * static_cast<size_t>(std::count(text.begin(), text.end(), '<'));
  pthread_attr_t attr;
  pthread_t thread;
  if (pthread_attr_init(&attr) != 0 || pthread_attr_setstacksize(&attr, stack) != 0 ||
      pthread_create(&thread, &attr, ParseText, &parsed) != 0 || pthread_join(thread, nullptr) != 0) {
    std::fprintf(stderr, "cannot run the parser on a thread of its own\n");
    std::abort();
  }
  pthread_attr_destroy(&attr);
  return parsed;
}

[[noreturn]] void Fail(const char* what, int scanned, const Parsed& parsed) {
  std::fprintf(stderr, "%s: the scan finds depth %d, the parser (white space %s) builds %d%s\n", what,
               scanned, parsed.condense ? "condensed" : "kept", parsed.depth,
               parsed.error ? " before an error" : "");
  std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input = RecipeText(data, size, kMaxText);
  std::vector<char> text(input.begin(), std::find(input.begin(), input.end(), '\0'));
  text.insert(text.end(), 4, '\0');
  const int scanned = XMLNestingDepth(text.data(), kNoLimit);
  const int limit = IPlugXML::kMaxNesting;
  const int cut = XMLNestingDepth(text.data(), limit);
  if (cut != std::min(scanned, limit + 1)) {
    std::fprintf(stderr, "the scan finds depth %d, and %d when cut at %d\n", scanned, cut, limit);
    std::abort();
  }
  for (const bool condense : {true, false}) {
    const Parsed parsed = ParseOnALargeStack(text, condense);
    if (parsed.depth > scanned) Fail("the parser nests deeper than the scan finds", scanned, parsed);
    if (!parsed.error && parsed.depth != scanned)
      Fail("the scan misreads a text the parser reads", scanned, parsed);
  }
  return 0;
}

// The nesting scan against the parser it guards, on any text: the depth the scan finds is never
// below the depth of the tree the parser builds (else a text the loader lets through could nest
// deeper than the loader's limit and overflow the stack of the thread that parses it), and for a
// text the parser reads without an error the two are equal (else the loader refuses a text it
// could read). The limit the loader passes cuts the scan's answer and changes nothing else.
//
// Both read the text as the loader hands it over: up to its first zero byte, with zero bytes
// after it. The parser reads it twice, with white space condensed (its default) and kept (a
// process-wide switch another user of the parser in the host may turn), on a thread of its own
// whose stack holds the deepest tree a text of kMaxText bytes can make. Inputs may be recipes
// (fuzz/recipe.h); every text is cut at kMaxText bytes.
#include <pthread.h>
#include <tinyxml.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "fuzz/recipe.h"
#include "tests/support/XmlDepth.h"
#include "wdl/IPlug/IPlugXML.h"
#include "wdl/IPlug/XMLNesting.h"

namespace {
// Far beyond the loader's nesting limit, and short enough for the parser, whose time grows with
// the square of the depth.
constexpr size_t kMaxText = 16 << 10;
// A base and a share for every byte (an element the parser enters begins with a '<'), well above
// the few hundred bytes a level of its reading and of its tree's freeing takes.
constexpr size_t kParserStack = (size_t{1} << 20) + kMaxText * 1024;  // bytes
constexpr int kNoLimit = 1 << 30;

struct Parsed {
  const char* text = nullptr;
  bool condense = true;
  int depth = 0;
  bool error = false;
};

// The thread that parses, started once: the fuzzer's thread hands it a text and waits.
class Parser {
 public:
  Parser() {
    pthread_attr_t attr;
    pthread_t thread;
    if (pthread_attr_init(&attr) != 0 || pthread_attr_setstacksize(&attr, kParserStack) != 0 ||
        pthread_create(&thread, &attr, Main, this) != 0 || pthread_detach(thread) != 0) {
      std::fprintf(stderr, "cannot start the parser's thread\n");
      std::abort();
    }
    pthread_attr_destroy(&attr);
  }

  Parsed Parse(const char* text, bool condense) {
    std::unique_lock<std::mutex> lock(mMutex);
    mJob = Parsed{text, condense};
    mPending = true;
    mChanged.notify_all();
    mChanged.wait(lock, [this] { return !mPending; });
    return mJob;
  }

 private:
  static void* Main(void* self) {
    static_cast<Parser*>(self)->Serve();
    return nullptr;
  }

  void Serve() {
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
      mChanged.wait(lock, [this] { return mPending; });
      TiXmlBase::SetCondenseWhiteSpace(mJob.condense);
      {
        // Freed on this stack too: the document frees its tree recursively.
        TiXmlDocument document;
        document.Parse(mJob.text, nullptr, TIXML_DEFAULT_ENCODING);
        mJob.depth = ParsedDepth(&document);
        mJob.error = document.Error();
      }
      TiXmlBase::SetCondenseWhiteSpace(true);
      mPending = false;
      mChanged.notify_all();
    }
  }

  std::mutex mMutex;
  std::condition_variable mChanged;
  Parsed mJob;
  bool mPending = false;
};

Parsed ParseOnItsThread(const std::vector<char>& text, bool condense) {
  // Never destroyed: its thread waits for the next text until the process ends.
  static Parser& parser = *new Parser;
  return parser.Parse(text.data(), condense);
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
  if (input.size() > kMaxText) input.resize(kMaxText);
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
    const Parsed parsed = ParseOnItsThread(text, condense);
    if (parsed.depth > scanned) Fail("the parser nests deeper than the scan finds", scanned, parsed);
    if (!parsed.error && parsed.depth != scanned)
      Fail("the scan misreads a text the parser reads", scanned, parsed);
  }
  return 0;
}

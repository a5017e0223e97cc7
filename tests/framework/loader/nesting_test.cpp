// The nesting measured before a description is parsed, against what the parser itself builds,
// and the loader's refusal of descriptions nested too deeply or too long, even on a small stack.
#include <gtest/gtest.h>
#include <locale.h>
#include <pthread.h>
#include <tinyxml.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/framework/loader/loader_fixture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/XmlDepth.h"
#include "wdl/IPlug/XMLNesting.h"

namespace {

std::string Repeat(const std::string& unit, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += unit;
  return text;
}

struct DepthCase {
  const char* what;
  std::string text;
  int depth;  // what the scan answers, cut at 256
};

// Each text's depth as the scan finds it, and never below what the parser builds; for a text the
// parser reads without an error, just what it builds.
void ExpectDepths(const std::vector<DepthCase>& cases) {
  for (const DepthCase& c : cases) {
    SCOPED_TRACE(c.what);
    const int depth = XMLNestingDepth(c.text.c_str(), 256);
    EXPECT_EQ(depth, c.depth);
    TiXmlDocument document;
    document.Parse(c.text.c_str());
    if (depth <= 256) {
      EXPECT_LE(ParsedDepth(&document), depth);
      if (!document.Error()) {
        EXPECT_EQ(ParsedDepth(&document), depth);
      }
    }
  }
}

TEST(XMLNesting, CountsWhatTheParserNests) {
  ExpectDepths({
      {"empty", "", 0},
      {"one empty element", "<a/>", 1},
      {"three levels", "<a><b><c/></b></a>", 3},
      {"siblings", "<a><b/><b><c x='1'/></b><b/></a>", 3},
      {"end tag with spaces", "<a><b></b  ><c><d/></c></a >", 3},
      {"markup in a comment", "<a><!-- <b><c> --><d/></a>", 2},
      {"markup in quoted values", "<a x=\"<b><c>\" y='/>'><d/></a>", 2},
      {"a bare value", "<a x=1><b/></a>", 2},
      {"markup in CDATA", "<a><![CDATA[<b><c>]]><d/></a>", 2},
      {"'>' in a declaration's value", "<?xml version=\"><b><c>\"?><a/>", 1},
      {"a declaration inside an element", "<a><?xml version='>'?><b/></a>", 2},
      {"a doctype", "<!DOCTYPE a><a><!ENTITY x><b/></a>", 2},
      {"a tag that is no element", "<a><1 <b>><c/></a>", 2},
      {"end tags at the top", "</x><a><b/></a>", 2},
      {"entities in text and values", "<a x='&#x3c;&quot;'>&lt;&#60;<b/></a>", 2},
      // A character reference runs to the next ';' over any markup, and is read back from there to
      // the last 'x' (the last '#' in a decimal one).
      {"references over end tags", "<g>&#x</g>x;<g>&#x</g>x;<g>&#x</g>x;", 3},
      {"references over end tags, closed", "<r><g>&#x</g>x;<g>&#x</g>x;</g></g></r>", 3},
      {"a decimal reference over an end tag", "<r><g>&#</g>#;</g></r>", 2},
      {"'&#X' is decimal", "<r>&#X</r>#;<g/></r>", 2},
      {"a reference over a quote", "<r a=\"&#x\"x;\"><g/></r>", 2},
      {"a reference over a declaration's quote", "<?xml version=\"&#x\"x;>\"?><r><g/></r>", 2},
      {"a reference with markup before its digits", "<r>&#x<g>1;<g/></r>", 1},
      {"a reference without a ';'", "<r>&#12<g/></r>", 1},
      {"'&#X' with a hexadecimal ending", "<r>&#X</r>x;<g/></r>", 1},
      {"named entities and a bare '&'", "<r>&amp;&bogus;&<g/></r>", 2},
      {"deep through references", "<r>" + Repeat("<g>&#x</g>x;", 300), 257},
      {"a UTF-8 encoding by reference", "<?xml encoding=\"&#x55;TF-8\"?><a>\xE0<b><c/></b></a>", 2},
      {"a legacy encoding by reference", "<?xml encoding=\"&#85;T&amp;8\"?><a>\xE0<b><c/></b></a>", 3},
      {"an element cut in its name", "<a><b", 2},
      {"whitespace after '<'", "<a>< b/><c/></a>", 2},
      // UTF-8 text: the parser steps over a character's bytes at once, '<' among them.
      {"a byte-order mark", "\xEF\xBB\xBF<a>\xE0<b><c/></a>", 2},
      {"a UTF-8 declaration", "<?xml version=\"1.0\"?><a>\xE0<b><c/></a>", 2},
      {"a legacy declaration", "<?xml encoding='ISO-8859-1'?><a>\xE0<b><c/></b></a>", 3},
      {"deep", Repeat("<a>", 300) + Repeat("</a>", 300), 257},
      {"deep, unclosed", Repeat("<e x='1'>", 1000), 257},
      {"deep in a comment", "<a><!--" + Repeat("<a>", 300) + "--></a>", 1},
      {"exactly at the limit", Repeat("<a>", 256) + Repeat("</a>", 256), 256},
  });
}

// The parser matches words in any case through the C library under the calling thread's locale, as
// a host may have set it. In a Turkish one 'I' does not lower to 'i': "VERSION" is no version
// attribute to the parser, which reads over it only up to a space, and the markup in what would be
// its value belongs to the document.
TEST(XMLNesting, MatchesWordsAsTheParserDoesInTheThreadsLocale) {
  TempFolder locales;
  const std::string make = "localedef -i tr_TR -f UTF-8 " + locales / "tr_TR.UTF-8" + " >/dev/null 2>&1";
  (void)std::system(make.c_str());  // it may warn and still make the locale
  const char* path = std::getenv("LOCPATH");
  const std::string savedPath = path ? path : "";
  setenv("LOCPATH", locales.Path().c_str(), 1);
  const locale_t turkish = newlocale(LC_ALL_MASK, "tr_TR.UTF-8", static_cast<locale_t>(nullptr));
  if (path)
    setenv("LOCPATH", savedPath.c_str(), 1);
  else
    unsetenv("LOCPATH");
  if (!turkish) GTEST_SKIP() << "no Turkish locale (localedef and the locales package make one)";
  const locale_t before = uselocale(turkish);
  ExpectDepths({
      {"'VERSION'", "<?xml VERSION=' <g><g>'?><a/>", 2},
      {"'ENCODING'", "<?xml ENCODING=' <g><g><g>'?><a/>", 3},
      {"'version'", "<?xml version=' <g><g>'?><a/>", 1},
  });
  uselocale(before);
  freelocale(turkish);
}

struct Refusing : DescriptionFixture {};

// The size and background of a description, and its parameter count.
std::string Summary(const IPlugXML& xml) {
  return std::to_string(xml.Width()) + "x" + std::to_string(xml.Height()) + " " + xml.BackgroundFileName() +
         " " + std::to_string(xml.NParams());
}

TEST_F(Refusing, DescriptionsNestedTooDeeplyOrTooLongAreEmpty) {
  const std::string head = "<thrummel w=\"640\" h=\"480\"><resource fn=\"bg.png\"/>";
  const std::string param = "<parameter id=\"0\" name=\"p\" type=\"bool\"/>";
  // The root and 255 levels below it hold the parameter at depth 256.
  const std::string deepest = head + Repeat("<g>", 254) + param + Repeat("</g>", 254) + "</thrummel>";
  const std::string tooDeep = head + Repeat("<g>", 255) + param + Repeat("</g>", 255) + "</thrummel>";
  const std::string padding(IPlugXML::kMaxFileSize, ' ');
  struct Case {
    const char* what;
    std::string text;
    const char* summary;
  } cases[] = {
      {"256 levels", deepest, "640x480 bg.png 1"},
      {"257 levels", tooDeep, "0x0  0"},
      {"deep markup in a comment", head + "<!--" + Repeat("<g>", 1000) + "-->" + param + "</thrummel>",
       "640x480 bg.png 1"},
      {"at the size limit",
       head + param + "</thrummel>" + padding.substr(0, padding.size() - head.size() - param.size() - 11),
       "640x480 bg.png 1"},
      {"one byte beyond it",
       head + param + "</thrummel>" + padding.substr(0, padding.size() - head.size() - param.size() - 10),
       "0x0  0"},
      {"CR LF line ends", head + "\r\n" + param + "\r</thrummel>\r\n", "640x480 bg.png 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto xml = Load(c.text);
    EXPECT_EQ(Summary(*xml), c.summary);
    EXPECT_EQ(xml->Root() == nullptr, std::string(c.summary) == "0x0  0");
  }
}

// 40,000 levels (about 280 KB) on a thread with a 1 MB stack, as a host's scanning thread may
// have: an empty description, no overflow.
TEST_F(Refusing, ADeepDescriptionOnASmallStackIsEmpty) {
  struct Run {
    std::string path;
    std::string summary;
    bool root = true;
  } run;
  run.path = folder / "deep.xml";
  WriteText(run.path, "<thrummel w=\"1\" h=\"1\"><resource fn=\"a.png\"/>" + Repeat("<g>", 40000) +
                          Repeat("</g>", 40000) + "</thrummel>");
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, 1 << 20), 0);
  pthread_t thread;
  ASSERT_EQ(pthread_create(
                &thread, &attr,
                [](void* arg) -> void* {
                  Run* r = static_cast<Run*>(arg);
                  IPlugXML xml(r->path.c_str());
                  r->summary = Summary(xml);
                  r->root = xml.Root() != nullptr;
                  return nullptr;
                },
                &run),
            0);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  pthread_attr_destroy(&attr);
  EXPECT_EQ(run.summary, "0x0  0");
  EXPECT_FALSE(run.root);
}

}  // namespace

// Description files and PNG bitmaps written by the loader tests into a fresh folder, and an
// editor without a window that loads its bitmaps from there.
#pragma once

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/lice/png/png_writer.h"
#include "tests/support/TempFolder.h"
#include "tests/support/BarePlug.h"
#include "tests/support/graphics_fakes.h"
#include "wdl/IPlug/IPlugXML.h"

// A w x h RGB PNG of one colour.
inline void WriteSolidPng(const std::string& path, int w, int h, int r, int g, int b) {
  PngFixture s;
  s.width = w;
  s.height = h;
  s.colourType = PNG_COLOR_TYPE_RGB;
  for (int y = 0; y < h; ++y) {
    std::vector<png_byte> row(static_cast<size_t>(w) * 3);
    for (size_t x = 0; x < row.size(); x += 3) {
      row[x] = png_byte(r);
      row[x + 1] = png_byte(g);
      row[x + 2] = png_byte(b);
    }
    s.rows.push_back(row);
  }
  ASSERT_TRUE(WritePng(path, s));
}

inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << text;
}

// Parses one element from text; the document lives as long as the parser.
class ElementParser {
 public:
  TiXmlElement* operator()(const std::string& xml) {
    mDocs.push_back(std::make_unique<TiXmlDocument>());
    mDocs.back()->Parse(xml.c_str());
    EXPECT_FALSE(mDocs.back()->Error()) << xml;
    return mDocs.back()->FirstChildElement();
  }

 private:
  std::vector<std::unique_ptr<TiXmlDocument>> mDocs;
};

// The exception text of f, or "no error".
template <typename F>
std::string ErrorText(F&& f) {
  try {
    f();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "no error";
}

// A description file in a fresh folder, with the folder for its bitmaps.
struct DescriptionFixture : ::testing::Test {
  TempFolder folder;
  int files = 0;

  // Writes the text as a description file and parses it.
  std::unique_ptr<IPlugXML> Load(const std::string& text) {
    const std::string path = folder / ("description" + std::to_string(files++) + ".xml");
    WriteText(path, text);
    return std::make_unique<IPlugXML>(path.c_str());
  }
};

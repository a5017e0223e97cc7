// Writes PNG fixtures for the loader tests with libpng, into a temporary folder.
#pragma once

#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

// The defaults describe a 1x1 RGBA image. The rows must number exactly as many as the height and
// each must hold a full packed row, because libpng reads that much without knowing the vectors'
// sizes.
struct PngFixture {
  int width = 1, height = 1;
  int colourType = PNG_COLOR_TYPE_RGB_ALPHA;
  int bitDepth = 8;
  bool interlaced = false;
  std::vector<png_color> palette;
  std::vector<png_byte> trnsAlpha;  // palette transparency
  bool trnsColour = false;          // grey or RGB colour key
  png_color_16 trnsKey{};
  std::vector<std::vector<png_byte>> rows;  // packed sample bytes as PNG stores them
};

// Returns false if the file can't be opened or libpng reports an error.
inline bool WritePng(const std::string& path, const PngFixture& fixture) {
  FILE* fp = std::fopen(path.c_str(), "wb");
  if (!fp) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here with a non-zero value, so this branch is the
  // clean-up for every failing call below it.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(fp);
    return false;
  }
  png_init_io(png, fp);
  png_set_IHDR(png, info, fixture.width, fixture.height, fixture.bitDepth, fixture.colourType,
               fixture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!fixture.palette.empty()) png_set_PLTE(png, info, fixture.palette.data(), int(fixture.palette.size()));
  if (!fixture.trnsAlpha.empty())
    png_set_tRNS(png, info, fixture.trnsAlpha.data(), int(fixture.trnsAlpha.size()), nullptr);
  if (fixture.trnsColour) png_set_tRNS(png, info, nullptr, 0, &fixture.trnsKey);
  // Palette and transparency must be set before this call, which writes the chunks that precede
  // the image data.
  png_write_info(png, info);
  std::vector<png_bytep> rows;
  // The pointers borrow the fixture's storage. The cast is there because libpng's row type is not
  // const.
  for (const auto& r : fixture.rows) rows.push_back(const_cast<png_bytep>(r.data()));
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(fp);
  return true;
}

// A file that can't be opened gives an empty vector.
inline std::vector<char> ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// An empty vector still creates the file, with length zero.
inline void WriteBytes(const std::string& path, const std::vector<char>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), std::streamsize(bytes.size()));
}

using TempDir = TempFolder;

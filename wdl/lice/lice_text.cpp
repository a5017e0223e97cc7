// Text with fontconfig (font matching) and cairo (shaping by its toy API and drawing).
#include "wdl/lice/lice_text.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <map>
#include <mutex>

namespace {
// Finds font families through fontconfig, then measures or draws a single line of text with cairo.
// Measuring and drawing both cut the text at its first line break and configure their context
// through SetFont, so they use the same font settings. SetFont asks LICE_ResolveFontFamily for the
// family, which runs the fontconfig lookup once per requested name and keeps the answer for the
// life of the process.
std::mutex gFontMutex;  // guards gResolved; fontconfig calls are made under it too

// The caller must hold gFontMutex. An empty result means that parsing, matching or reading the
// family failed.
std::string Resolve(const std::string& requested) {
  std::string family;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(requested.c_str()));
  if (!pattern) return family;
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  if (match) {
    FcChar8* name = nullptr;
    // The returned name points into match, so it is copied before match is destroyed.
    if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name)
      family = reinterpret_cast<const char*>(name);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return family;
}

std::string FirstLine(const char* text) {
  std::string s = text ? text : "";
  const size_t nl = s.find_first_of("\r\n");
  if (nl != std::string::npos) s.resize(nl);
  return s;
}

// When resolution yields nothing, the requested name goes to cairo unchanged.
void SetFont(cairo_t* cr, const LICE_Font& font) {
  std::string family = LICE_ResolveFontFamily(font.family);
  if (family.empty()) family = font.family;
  cairo_select_font_face(cr, family.c_str(), font.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                         font.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, font.pixelSize > 0 ? font.pixelSize : 1);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, font.antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
}
}  // namespace

std::string LICE_ResolveFontFamily(const std::string& requested) {
  std::lock_guard<std::mutex> lock(gFontMutex);
  // Never deleted, so the map stays usable while other static objects are being destroyed at exit.
  static std::map<std::string, std::string>* resolved = new std::map<std::string, std::string>();
  auto it = resolved->find(requested);
  if (it != resolved->end()) return it->second;
  std::string family = Resolve(requested);
  // Empty answers are stored too, so a failed lookup is not retried.
  resolved->emplace(requested, family);
  return family;
}

int LICE_MeasureText(const LICE_Font& font, const char* text) {
  const std::string line = FirstLine(text);
  if (line.empty()) return 0;
  // Nothing is drawn here; the 1x1 surface only gives cairo a context to measure with.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(s);
  SetFont(cr, font);
  cairo_text_extents_t ext;
  cairo_text_extents(cr, line.c_str(), &ext);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  return static_cast<int>(ext.x_advance);
}

void LICE_DrawText(LICE_IBitmap* dest, const char* text, int x, int y, int w, int h, const LICE_Font& font,
                   LICE_pixel colour, int align) {
  if (!dest || !dest->surface() || w <= 0 || h <= 0) return;
  const std::string line = FirstLine(text);
  if (line.empty()) return;
  // Tells cairo that pixels may have been changed directly through the bitmap's memory.
  cairo_surface_mark_dirty(dest->surface());
  cairo_t* cr = cairo_create(dest->surface());
  cairo_rectangle(cr, x, y, w, h);
  cairo_clip(cr);
  SetFont(cr, font);
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  cairo_text_extents_t te;
  cairo_text_extents(cr, line.c_str(), &te);
  // Centring w = 100 with an advance of 41 offsets the text by floor(29.5) = 29. Text wider than w
  // gets a negative offset and loses both ends to the clip.
  double tx = x;
  if (align == LICE_TEXT_ALIGN_CENTER)
    tx = x + std::floor((w - te.x_advance) / 2.0);
  else if (align == LICE_TEXT_ALIGN_RIGHT)
    tx = x + w - te.x_advance;
  cairo_set_source_rgba(cr, LICE_GETR(colour) / 255.0, LICE_GETG(colour) / 255.0, LICE_GETB(colour) / 255.0,
                        LICE_GETA(colour) / 255.0);
  cairo_move_to(cr, tx, y + std::round(fe.ascent));
  cairo_show_text(cr, line.c_str());
  cairo_destroy(cr);
  // Completes pending drawing so that direct pixel reads see the text.
  cairo_surface_flush(dest->surface());
}

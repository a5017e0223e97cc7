/*
 * Edits one line of UTF-8 text and paints it into a child window. Key presses go from
 * TextField::Key to the model, which updates the text, cursor and anchor and answers an end code;
 * while the entry goes on, the field redraws itself from the model. The selection is the span
 * between anchor and cursor. Draw renders the whole field into a memory buffer and then puts that
 * in the window.
 */
#include "platform/TextField.h"

#include <cairo.h>

#include <utility>
#include <vector>

namespace {
// Continuation bytes have the form 10xxxxxx: 0xA9 masks to 0x80, while the lead byte 0xC3 masks to
// 0xC0.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }
constexpr const char* kFont = "Liberation Sans";
constexpr double kFontSize = 12.0;
constexpr int kPad = 3;
}  // namespace

TextFieldModel::TextFieldModel(std::string text) : mText(std::move(text)) { SelectAll(); }

void TextFieldModel::SelectAll() {
  mAnchor = 0;
  mCursor = mText.size();
}

// In the bytes 61 C3 A9, Prev(3) steps back over A9 to C3 and answers 1.
size_t TextFieldModel::Prev(size_t i) const {
  if (i == 0) return 0;
  --i;
  while (i > 0 && IsContinuation(static_cast<unsigned char>(mText[i]))) --i;
  return i;
}

size_t TextFieldModel::Next(size_t i) const {
  if (i >= mText.size()) return mText.size();
  ++i;
  while (i < mText.size() && IsContinuation(static_cast<unsigned char>(mText[i]))) ++i;
  return i;
}

void TextFieldModel::DeleteSelection() {
  const size_t a = SelectionStart(), b = SelectionEnd();
  mText.erase(a, b - a);
  mCursor = mAnchor = a;
}

int TextFieldModel::Key(unsigned long keysym, const std::string& chars, unsigned state) {
  const bool shift = (state & kWindowShift) != 0;
  const bool control = (state & kWindowControl) != 0;
  switch (keysym) {
    case kKeyReturn:
    case kKeyKPEnter:
      return kEndReturn;
    case kKeyTab:
    case kKeyISOLeftTab:
      return kEndTab;
    case kKeyEscape:
      return kEndEscape;
    case kKeyBackSpace:
      // Without a selection, the character before the cursor becomes one; at the start Prev
      // answers 0 and nothing is erased.
      if (SelectionStart() == SelectionEnd()) mAnchor = Prev(mCursor);
      DeleteSelection();
      return kNoEnd;
    case kKeyDelete:
      if (SelectionStart() == SelectionEnd()) mAnchor = Next(mCursor);
      DeleteSelection();
      return kNoEnd;
    case kKeyLeft:
    case kKeyRight:
    case kKeyHome:
    case kKeyEnd: {
      // Without Shift, Left and Right collapse a selection to its edge on that side. With Shift
      // the anchor stays put, so the selection grows or shrinks.
      size_t to = mCursor;
      if (keysym == kKeyLeft)
        to = (!shift && SelectionStart() != SelectionEnd()) ? SelectionStart() : Prev(mCursor);
      else if (keysym == kKeyRight)
        to = (!shift && SelectionStart() != SelectionEnd()) ? SelectionEnd() : Next(mCursor);
      else if (keysym == kKeyHome)
        to = 0;
      else
        to = mText.size();
      mCursor = to;
      if (!shift) mAnchor = to;
      return kNoEnd;
    }
    default:
      break;
  }
  if (control) {
    if (keysym == 'a' || keysym == 'A') SelectAll();
    return kNoEnd;
  }
  // Printable characters only; control characters (other than those handled) are dropped.
  std::string insert;
  // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and be
  // dropped.
  for (char c : chars)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) insert.push_back(c);
  // Returns before DeleteSelection, so a key that brings no text leaves the selection alone.
  if (insert.empty()) return kNoEnd;
  DeleteSelection();
  mText.insert(mCursor, insert);
  mCursor += insert.size();
  mAnchor = mCursor;
  return kNoEnd;
}

// --- the window -------------------------------------------------------------------------------

TextField::TextField(WindowSystem& system, unsigned long parent, int x, int y, int w, int h,
                     const std::string& text)
    : mSystem(system), mModel(text), mW(w > 1 ? w : 1), mH(h > 1 ? h : 1) {
  mWindow = system.CreateWindow(PlatformWindow::kInner, parent, x, y, mW, mH, "", this);
  if (!mWindow) return;
  mWindow->Show();
  Draw();
}

TextField::~TextField() {
  // Destroyed here rather than with the members, so that the flush comes after it.
  mWindow.reset();
  mSystem.Flush();
}

int TextField::Key(const WindowEvent& event) {
  const int end = mModel.Key(event.keysym, event.text, event.state);
  if (end == TextFieldModel::kNoEnd) Draw();
  return end;
}

void TextField::OnWindowEvent(const WindowEvent& event) {
  if (event.kind == WindowEvent::kExpose) Draw();
}

void TextField::Draw() {
  if (!mWindow || !mWindow->Alive()) return;
  // Cairo draws straight into this buffer, so it must outlive the surface, and the surface is
  // flushed before Put reads it.
  std::vector<uint32_t> pixels(size_t(mW) * size_t(mH));
  cairo_surface_t* s = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                                           CAIRO_FORMAT_ARGB32, mW, mH, mW * 4);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0.4, 0.4, 0.4);
  cairo_set_line_width(cr, 1.0);
  // A stroke is centred on its path, so the half-pixel offsets make the one-pixel border fill
  // whole pixels.
  cairo_rectangle(cr, 0.5, 0.5, mW - 1.0, mH - 1.0);
  cairo_stroke(cr);
  cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, kFontSize);
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  const std::string& t = mModel.Text();
  auto advance = [&](size_t n) {
    cairo_text_extents_t te;
    cairo_text_extents(cr, t.substr(0, n).c_str(), &te);
    return te.x_advance;
  };
  // With mH 20, ascent 11 and descent 3 the baseline is 14, leaving 3 pixels above and below.
  const double baseline = (mH + fe.ascent - fe.descent) / 2.0;
  const double total = advance(t.size()), cursorX = advance(mModel.Cursor());
  // Keep the cursor in view in a text longer than the field.
  double scroll = 0.0;
  // With mW 100 the room is 94: a cursorX of 120 scrolls by 26, which puts the cursor at 97.
  if (cursorX > mW - 2.0 * kPad) scroll = cursorX - (mW - 2.0 * kPad);
  (void)total;
  const double x0 = kPad - scroll;
  cairo_rectangle(cr, 1, 1, mW - 2, mH - 2);
  cairo_clip(cr);
  const size_t a = mModel.SelectionStart(), b = mModel.SelectionEnd();
  if (a != b) {
    const double xa = x0 + advance(a), xb = x0 + advance(b);
    cairo_set_source_rgb(cr, 0.2, 0.35, 0.7);
    cairo_rectangle(cr, xa, 2, xb - xa, mH - 4);
    cairo_fill(cr);
  }
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_move_to(cr, x0, baseline);
  cairo_show_text(cr, t.c_str());
  if (a != b) {
    // The selected part again in white over its highlight.
    cairo_save(cr);
    // The same origin as the black text, clipped to the highlight, makes the white glyphs cover
    // the black ones exactly.
    const double xa = x0 + advance(a), xb = x0 + advance(b);
    cairo_rectangle(cr, xa, 0, xb - xa, mH);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_move_to(cr, x0, baseline);
    cairo_show_text(cr, t.c_str());
    cairo_restore(cr);
  } else {
    cairo_rectangle(cr, x0 + cursorX, 3, 1, mH - 6);
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  cairo_surface_flush(s);
  cairo_surface_destroy(s);
  mWindow->Put(pixels.data(), mW, 0, 0, mW, mH);
  mSystem.Flush();
}

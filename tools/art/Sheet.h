// One image file of the art: a canvas holding its frames stacked from the top down.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "tools/art/Canvas.h"

namespace art {

struct Sheet {
  std::unique_ptr<Canvas> canvas;
  int frames = 1;

  int FrameWidth() const { return canvas->Width(); }
  int FrameHeight() const { return canvas->Height() / frames; }
};

// Every sheet by file name; the panel and the preview look frame sizes up here.
using Catalogue = std::map<std::string, Sheet>;

// A strip of frames, each frameW x frameH, drawn by draw(canvas, frame index, top of the frame).
template <typename DrawFrame>
Sheet MakeStrip(int frameW, int frameH, int frames, DrawFrame draw) {
  Sheet s{std::make_unique<Canvas>(frameW, frameH * frames), frames};
  for (int i = 0; i < frames; ++i) {
    cairo_save(s.canvas->Cr());
    cairo_rectangle(s.canvas->Cr(), 0, frameH * i, frameW, frameH);
    cairo_clip(s.canvas->Cr());
    cairo_translate(s.canvas->Cr(), 0, frameH * i);
    draw(*s.canvas, i);
    cairo_restore(s.canvas->Cr());
  }
  return s;
}

}  // namespace art

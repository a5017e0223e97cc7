// The description loader on arbitrary bytes: it builds what it can or throws a runtime error,
// never crashes, never leaks; whatever it built can be drawn and used with the mouse, and what it
// parsed is never nested deeper than its limit. Inputs may be recipes (fuzz/recipe.h), up to a
// text beyond the loader's size limit.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/recipe.h"
#include "tests/lice/png/png_writer.h"
#include "tests/support/BarePlug.h"
#include "tests/support/MemoryFile.h"
#include "tests/support/XmlDepth.h"
#include "tests/support/graphics_fakes.h"
#include "wdl/IPlug/IPlugXML.h"

namespace {
constexpr int kEditorSize = 96;  // whatever size the description asks for
constexpr int kMaxParams = 256;  // more parameter elements than this are not worth building
constexpr size_t kMaxRecipeText = IPlugXML::kMaxFileSize + 4096;  // beyond the loader's size limit

void WritePngFile(const std::string& path, int w, int h, bool alpha) {
  PngFixture s;
  s.width = w;
  s.height = h;
  s.colourType = alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
  for (int y = 0; y < h; ++y) {
    std::vector<png_byte> row;
    for (int x = 0; x < w; ++x) {
      row.insert(row.end(), {png_byte(x * 9), png_byte(y * 5), png_byte(x ^ y)});
      if (alpha) row.push_back(png_byte((x + y) * 7));
    }
    s.rows.push_back(row);
  }
  WritePng(path, s);
}

using BitmapFiles = std::map<std::string, std::unique_ptr<MemoryFile>>;

// The bitmaps the descriptions name, each in a file in memory: no run leaves a file behind,
// however libFuzzer ends it (its time limit and crashes skip exit handlers).
const BitmapFiles& Bitmaps() {
  static const BitmapFiles files = [] {
    BitmapFiles made;
    auto add = [&](const char* name, int w, int h, bool alpha) {
      auto file = std::make_unique<MemoryFile>(name);
      WritePngFile(file->Path(), w, h, alpha);
      made.emplace(name, std::move(file));
    };
    add("bg.png", 40, 30, false);
    add("knob.png", 8, 48, true);   // 6 frames of 8 x 8, vertical
    add("strip.png", 24, 6, true);  // 4 frames of 6 x 6, horizontal
    add("handle.png", 6, 4, true);
    add("one.png", 1, 1, false);
    return made;
  }();
  return files;
}

// The test editor, finding the bitmaps a description names among those files (by the exact name,
// as in a folder holding only them).
class FuzzEditor : public TestEditor {
 public:
  explicit FuzzEditor(IPlugBase* plug) : TestEditor(plug, kEditorSize, kEditorSize) {}
  LICE_IBitmap* OSLoadBitmap(int, const char* name) override {
    ++osLoads;
    const BitmapFiles& files = Bitmaps();
    const auto found = name ? files.find(name) : files.end();
    return found == files.end() ? nullptr : LICE_LoadPNG(found->second->Path().c_str());
  }
};

void Exercise(TestEditor* editor) {
  IRECT all(0, 0, kEditorSize, kEditorSize);
  editor->IsDirty(&all);
  all = IRECT(0, 0, kEditorSize, kEditorSize);
  editor->Draw(&all);
  for (int i = 0; i < editor->NControls(); ++i) {
    IControl* c = editor->GetControl(i);
    const IRECT r = c->mRECT;
    const int x = r.L + r.W() / 2, y = r.T + r.H() / 2;
    IMouseMod left(true), right(false, true);
    c->HandleMouseDown(x, y, &left);
    c->OnMouseDrag(x + 3, y - 7, 3, -7, &left);
    c->OnMouseDrag(x - 20, y + 40, -23, 47, &right);
    c->HandleMouseUp(x, y);
    c->OnMouseWheel(x, y, &left, 1);
    c->OnMouseWheel(x, y, &left, -2);
    c->OnMouseDblClick(x, y, &left);
    c->Hide(true);
    c->Hide(false);
    c->SetValueFromPlug(0.37, 0);
  }
  all = IRECT(0, 0, kEditorSize, kEditorSize);
  editor->IsDirty(&all);
  all = IRECT(0, 0, kEditorSize, kEditorSize);
  editor->Draw(&all);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MemoryFile description("description-fuzz-input");
  const std::string text = RecipeText(data, size, kMaxRecipeText);
  if (!description.Assign(text.data(), text.size())) return 0;
  try {
    IPlugXML xml(description.Path().c_str());
    if (xml.Root() && ParsedDepth(xml.Root()->Parent()) > IPlugXML::kMaxNesting) {
      std::fprintf(stderr, "a description nested deeper than the limit was parsed\n");
      std::abort();
    }
    if (xml.NParams() > kMaxParams) return 0;
    BarePlug plug(xml.NParams());
    auto editor = std::make_unique<FuzzEditor>(&plug);
    xml.InitialiseParameters(&plug);
    xml.InitialiseControls(&plug, editor.get(), nullptr);
    // The plug-in owns the editor from here on, and the editor every control.
    plug.AttachGraphics(editor.get());
    TestEditor* attached = editor.release();
    for (int i = 0; i < plug.NParams(); ++i) attached->SetParameterFromPlug(i, 0.61, true);
    Exercise(attached);
  } catch (const std::runtime_error&) {
    // A refused description: what was built is freed with the plug-in and its editor.
  }
  return 0;
}

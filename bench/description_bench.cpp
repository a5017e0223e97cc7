// Loading an instrument-sized description: parsing the file, initialising its 70 parameters and
// building its 120 controls on an editor without a window. The bitmaps come from the editor's
// process-wide cache after the first round, as they do for every instance after the first.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "tests/lice/png/png_writer.h"
#include "tests/support/BarePlug.h"
#include "tests/support/TempFolder.h"
#include "tests/support/graphics_fakes.h"
#include "wdl/IPlug/IPlugXML.h"

namespace {
constexpr int kParams = 70;

// Red follows the column and green the row, each cut to a byte, so in the 2880-row knob strip
// green starts again every 256 rows. Alpha is fixed at 255, which makes every pixel opaque.
void WriteStrip(const std::string& path, int w, int h) {
  PngFixture s;
  s.width = w;
  s.height = h;
  s.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
  for (int y = 0; y < h; ++y) {
    std::vector<png_byte> row;
    for (int x = 0; x < w; ++x)
      row.insert(row.end(), {png_byte(x * 3), png_byte(y), png_byte(90), png_byte(255)});
    s.rows.push_back(row);
  }
  WritePng(path, s);
}

// The modulo keeps ids within the declared parameters, so later controls share them: control 114
// binds to parameter 44.
std::string Binding(int id) { return "<param_binding id=\"" + std::to_string(id % kParams) + "\"/>"; }

// Puts control i on a grid of 20 columns, 50 pixels apart, with rows 90 pixels apart: i = 114 is
// column 14 of row 5, so x = 710 and y = 460. The leading space lets callers append the result
// straight after another attribute.
std::string XY(int i) {
  return " x=\"" + std::to_string(10 + (i % 20) * 50) + "\" y=\"" + std::to_string(10 + (i / 20) * 90) + "\"";
}

std::string Rect(int i) { return XY(i) + " w=\"40\" h=\"14\""; }

const char* const kStyle =
    " A=\"255\" R=\"220\" G=\"220\" B=\"200\" font=\"Liberation Sans\" font_style=\"Bold\" "
    "font_align=\"Center\" font_orientation=\"0\" font_size=\"11\"";

// 70 parameters of every type and 120 controls: 115 at the top level and a tab switch with two
// groups of two.
std::string Description() {
  std::string d =
      "<?xml version=\"1.0\"?>\n<thrummel w=\"1067\" h=\"600\">\n<resource fn=\"bench_bg.png\"/>\n";
  for (int i = 0; i < kParams; ++i) {
    const std::string id = " id=\"" + std::to_string(i) + "\" name=\"Param " + std::to_string(i) + "\"";
    // The remainder deals the types out in turn: 18 double, 18 enum, 17 int and 17 bool
    // parameters.
    switch (i % 4) {
      case 0:
        d += "<parameter" + id +
             " type=\"double\" def=\"0.5\" min=\"0\" max=\"10\" step=\"0.01\" law=\"log10\" "
             "units=\"Hz\" name_short=\"P\"/>\n";
        break;
      case 1:
        d += "<parameter" + id +
             " type=\"enum\" def=\"1\" max=\"3\"><display value=\"0\" name=\"Saw\"/>"
             "<display value=\"1\" name=\"Square\" name_short=\"Sq\"/><display value=\"2\" name=\"Tri\"/>"
             "<display value=\"3\" name=\"Off\" show_units=\"false\"/></parameter>\n";
        break;
      case 2:
        d += "<parameter" + id + " type=\"int\" def=\"0\" min=\"-12\" max=\"12\" units_ascii=\"176\"/>\n";
        break;
      default:
        d += "<parameter" + id + " type=\"bool\" def=\"1\" automate=\"false\"/>\n";
        break;
    }
  }
  d += "<controls>\n";
  for (int i = 0; i < 115; ++i) {
    const std::string b = Binding(i);
    // 115 is 14 rounds of eight plus three, so remainders 0 to 2 come up 15 times and the others
    // 14. Knobs take two remainders, which makes 30 of them.
    switch (i % 8) {
      case 0:
      case 1:
        d += "<control class=\"IKnobMultiControl\"" + XY(i) +
             " direction=\"vertical\" gearing=\"4\"><resource fn=\"bench_knob.png\" stacks=\"60\"/>" + b +
             "</control>\n";
        break;
      case 2:
        d += "<control class=\"ISwitchControl\"" + XY(i) +
             "><resource fn=\"bench_switch.png\" stacks=\"2\"/>" + b + "</control>\n";
        break;
      case 3:
        d += "<control class=\"IFaderControl\"" + XY(i) +
             " length=\"80\" direction=\"vertical\"><resource fn=\"bench_handle.png\"/>" + b + "</control>\n";
        break;
      case 4:
        d += "<control class=\"ICaptionControl\" show_units=\"yes\"" + Rect(i) + kStyle + ">" + b +
             "</control>\n";
        break;
      case 5:
        // The one class here that leaves b unused: its text is fixed, so the element closes
        // without a child.
        d += "<control class=\"ITextControl\" text=\"Label\"" + Rect(i) + kStyle + "/>\n";
        break;
      case 6:
        d += "<control class=\"IRadioButtonsControl\" num_buttons=\"4\"" + XY(i) +
             " direction=\"horizontal\"><resource fn=\"bench_switch.png\" stacks=\"2\"/>" + b +
             "</control>\n";
        break;
      default:
        d += "<control class=\"IBitmapControl\"" + XY(i) +
             " hidden=\"0\"><resource fn=\"bench_switch.png\" "
             "stacks=\"2\"/>" +
             b + "</control>\n";
        break;
    }
  }
  // The switch binds to parameter 1, an enum, and has one target area per group below, side by
  // side from x = 10 to 50 and from 50 to 90.
  d += "<group_control class=\"IGroupControlSwitch\" x=\"10\" y=\"560\" w=\"80\" h=\"20\">"
       "<target_area x=\"10\" y=\"560\" w=\"40\" h=\"20\"/><target_area x=\"50\" y=\"560\" w=\"40\" "
       "h=\"20\"/>" +
       Binding(1);
  for (int g = 0; g < 2; ++g) {
    d += "<group>";
    // g * 2 + k binds the four knobs to parameters 0 to 3. Their x depends on k alone, so both
    // groups occupy the same places, x = 100 and 160.
    for (int k = 0; k < 2; ++k)
      d += "<control class=\"IKnobMultiControl\" x=\"" + std::to_string(100 + 60 * k) +
           "\" y=\"540\" direction=\"vertical\" gearing=\"4\"><resource fn=\"bench_knob.png\" "
           "stacks=\"60\"/>" +
           Binding(g * 2 + k) + "</control>";
    d += "</group>";
  }
  d += "</group_control>\n</controls>\n</thrummel>\n";
  return d;
}

void BM_LoadDescription(benchmark::State& state) {
  TempFolder folder;
  WriteStrip(folder / "bench_bg.png", 64, 36);
  // 48 x 2880 pixels hold the 60 square frames declared by the stacks attribute; the switch image
  // holds two of 20 x 20. The file names must equal the fn attributes in Description().
  WriteStrip(folder / "bench_knob.png", 48, 48 * 60);
  WriteStrip(folder / "bench_switch.png", 20, 40);
  WriteStrip(folder / "bench_handle.png", 20, 12);
  const std::string path = folder / "Thrummel.xml";
  {
    // The file is closed before the loop starts, so its buffered text is written out by the time
    // IPlugXML opens the path.
    FILE* f = std::fopen(path.c_str(), "wb");
    const std::string d = Description();
    std::fwrite(d.data(), 1, d.size(), f);
    std::fclose(f);
  }
  int controls = 0;
  for (auto _ : state) {
    // Parsing is timed and has to come first, because the plug-in is sized from the parsed
    // parameter count.
    IPlugXML xml(path.c_str());
    state.PauseTiming();
    auto plug = std::make_unique<BarePlug>(xml.NParams());
    auto editor = std::make_unique<TestEditor>(plug.get(), 1067, 600, folder.Path());
    state.ResumeTiming();
    // The controls' bindings name parameters by id, so the parameters are set up first.
    xml.InitialiseParameters(plug.get());
    xml.InitialiseControls(plug.get(), editor.get(), nullptr);
    state.PauseTiming();
    controls = editor->NControls();
    // The editor was given a raw pointer to the plug-in, so it is destroyed first. Timing resumes
    // before the scope ends, which means that destroying xml is measured too.
    editor.reset();
    plug.reset();
    state.ResumeTiming();
  }
  state.counters["controls"] = controls;
  state.counters["params"] = kParams;
}
BENCHMARK(BM_LoadDescription)->Unit(benchmark::kMicrosecond);
}  // namespace

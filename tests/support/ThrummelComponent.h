// A small stand-in for the instrument's resource folder: a description with all 68 parameters and
// a chosen set of the instrument's special controls, plus every image it and the plug-in load,
// drawn as flat PNGs. Tests build it in a temporary folder, as
// <folder>/<build>.component/Contents/Resources, beside a copy of a plug-in file or for a
// plug-in built in the test process.
#pragma once

#include <cairo.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

// The three flags and extraControls change only the controls section of the XML. All parameters
// and all images are written whatever is chosen, so a test can drop a control and still use the
// parameter it would have been bound to.
struct ComponentOptions {
  bool displayLines = true;  // PresetName and PresetNumber
  // When false, the Keyboard control goes but parameter 49, which it binds to, stays.
  bool keyboard = true;
  bool wheels = true;  // ModWheel (58) and PitchWheel (59)
  // Text put inside <controls> after everything else (a broken control, say).
  std::string extraControls;
};

namespace component {

// The one shade goes to red, green and blue with full alpha, giving an opaque grey. Cairo keeps a
// failed surface in an error state and turns later drawing on it into no-ops, so the single status
// check at the write also catches a failed creation. The surface is destroyed before the throw, so
// a failure leaks nothing.
inline void WritePNG(const std::string& path, int w, int h, double shade) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgba(cr, shade, shade, shade, 1.0);
  cairo_paint(cr);
  cairo_destroy(cr);
  const cairo_status_t status = cairo_surface_write_to_png(s, path.c_str());
  cairo_surface_destroy(s);
  if (status != CAIRO_STATUS_SUCCESS) throw std::runtime_error("cannot write " + path);
}

// One parameter element for identifier id, shaped like the instrument's.
inline std::string Parameter(int id) {
  const std::string head = "<parameter id=\"" + std::to_string(id) + "\" ";
  switch (id) {
    case 5:
      return head + "name=\"Osc 2 Detune\" type=\"int\" min=\"-64\" max=\"63\" def=\"0\"/>";
    case 6:
      return head + "name=\"Osc 2 Semitone\" type=\"int\" min=\"-12\" max=\"12\" def=\"0\"/>";
    case 7:
      return head + "name=\"Osc 2 Level\" type=\"int\" min=\"0\" max=\"127\" def=\"64\"/>";
    case 16:
      return head +
             "name=\"Filter Cutoff\" type=\"double\" min=\"0\" max=\"1\" step=\"0.01\" def=\"0.5\" "
             "units=\"%\"/>";
    case 17:
      return head +
             "name=\"Resonance\" type=\"double\" min=\"0\" max=\"1\" step=\"0.01\" def=\"0.5\" "
             "units_ascii=\"176\"/>";
    case 32:
      return head + "name=\"LFO Speed\" type=\"int\" min=\"0\" max=\"127\" def=\"64\"/>";
    case 34:
      return head +
             "name=\"LFO Sync Rate\" type=\"enum\" max=\"15\" def=\"0\"><display value=\"0\" name=\"Off\"/>"
             "<display value=\"10\" name=\"4th\"/></parameter>";
    case 48:
    case 53:
    case 54:
      return head + "name=\"Unused\" type=\"bool\" def=\"0\" automate=\"false\"/>";
    case 49:
      return head +
             "name=\"Keyboard Octave\" type=\"int\" min=\"0\" max=\"4\" def=\"2\" automate=\"false\"/>";
    case 50:
      return head + "name=\"LFO\" type=\"double\" min=\"0\" max=\"1\" def=\"0\" automate=\"false\"/>";
    case 51:
      return head + "name=\"MIDI\" type=\"double\" min=\"0\" max=\"6\" def=\"0\" automate=\"false\"/>";
    case 52:
      return head + "name=\"Restore\" type=\"int\" min=\"0\" max=\"2\" def=\"0\" automate=\"false\"/>";
    case 55:
      return head + "name=\"Pot Control\" type=\"bool\" def=\"0\" automate=\"false\"/>";
    case 56:
      return head + "name=\"Always Write\" type=\"bool\" def=\"0\" automate=\"false\"/>";
    case 57:
      return head + "name=\"Keypad Entry\" type=\"bool\" def=\"0\" automate=\"false\"/>";
    case 58:
      return head + "name=\"Mod Wheel\" type=\"int\" min=\"0\" max=\"127\" def=\"0\" automate=\"false\"/>";
    case 59:
      return head +
             "name=\"Pitch Wheel\" type=\"double\" min=\"-1\" max=\"1\" step=\"0.01\" def=\"0\" "
             "automate=\"false\"/>";
    case 60:
      return head + "name=\"Program Up\" type=\"int\" min=\"0\" max=\"2\" def=\"0\" automate=\"false\"/>";
    case 61:
      return head + "name=\"Program Down\" type=\"int\" min=\"0\" max=\"2\" def=\"0\" automate=\"false\"/>";
    case 62:
      return head + "name=\"Octave Up\" type=\"bool\" def=\"0\" automate=\"false\"/>";
    case 63:
      return head + "name=\"Octave Down\" type=\"bool\" def=\"0\" automate=\"false\"/>";
    case 64:
      return head + "name=\"Compare\" type=\"bool\" def=\"0\" automate=\"false\"/>";
    case 65:
      return head + "name=\"Write\" type=\"bool\" def=\"0\" automate=\"false\"/>";
    case 66:
      return head + "name=\"Store\" type=\"bool\" def=\"0\" automate=\"false\"/>";
    case 67:
      return head + "name=\"Mapping Select\" type=\"bool\" def=\"0\" automate=\"false\"/>";
    default:
      return head + "name=\"Param " + std::to_string(id) +
             "\" type=\"double\" min=\"0\" max=\"1\" step=\"0.01\" def=\"0.5\"/>";
  }
}

inline std::string Description(const ComponentOptions& options) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<thrummel w=\"1067\" h=\"600\">\n";
  xml += "<resource fn=\"background.png\"/>\n";
  // The upper bound is inclusive: 0 to 67 gives the 68 parameters, among them 49, 51, 58 and 59,
  // which controls below bind to.
  for (int id = 0; id <= 67; ++id) xml += Parameter(id) + "\n";
  xml += "<controls>\n";
  if (options.displayLines) {
    // Both text controls share one position and font, and their binding of -1 matches none of the
    // parameter ids written above.
    for (const char* cls : {"PresetName", "PresetNumber"}) {
      xml += std::string("<control class=\"") + cls +
             "\" x=\"815\" y=\"79\" num_chars=\"20\" spacing=\"0\" align=\"Left\">"
             "<resource fn=\"lcd_font.png\" stacks=\"96\" stack_direction=\"Vertical\"/>"
             "<param_binding id=\"-1\"/></control>\n";
    }
  }
  if (options.keyboard) {
    xml += "<control class=\"Keyboard\" x=\"330\" y=\"480\" w=\"700\" h=\"110\" keys=\"37\">";
    // White keys C to B and the top one, the black key, the pressed overlay, four shadows.
    for (int i = 0; i < 14; ++i) {
      // Indexes 0 to 7 are the eight white keys, 8 the black key, 9 the overlay (drawn with the
      // white image) and 10 to 13 the shadows (drawn with the black one). The position in this
      // list is all that tells them apart, so the order matters.
      const char* file = (i == 8 || i >= 10) ? "key_black.png" : "key_white.png";
      xml += std::string("<resource fn=\"") + file + "\" stacks=\"2\" stack_direction=\"Vertical\"/>";
    }
    xml += "<param_binding id=\"49\"/></control>\n";
  }
  if (options.wheels) {
    // Each string starts inside the class attribute's quotes and stops inside its last attribute's
    // value, so the literal appended next supplies the closing quote. PitchWheel thus ends as
    // autoReturn="true" followed by direction, and ModWheel as y="480" followed by direction.
    for (const char* wheel :
         {"PitchWheel\" x=\"250\" y=\"480\" autoReturn=\"true", "ModWheel\" x=\"286\" y=\"480"}) {
      xml += std::string("<control class=\"") + wheel +
             "\" direction=\"Vertical\" gearing=\"1\">"
             "<resource fn=\"wheel.png\" stacks=\"65\" stack_direction=\"Vertical\"/>";
      // The first letter picks the parameter: P gives 59, anything else 58. Another wheel added to
      // the list would need its own test here.
      xml += std::string("<param_binding id=\"") + (wheel[0] == 'P' ? "59" : "58") + "\"/></control>\n";
    }
  }
  xml +=
      "<control class=\"MidiIndicator\" x=\"1000\" y=\"150\">"
      "<resource fn=\"led_midi.png\" stacks=\"2\" stack_direction=\"Vertical\"/>"
      "<param_binding id=\"51\"/></control>\n";
  // Inserted without escaping or checking, so that malformed markup reaches the reader just as the
  // test wrote it.
  xml += options.extraControls;
  xml += "</controls>\n</thrummel>\n";
  return xml;
}

// Writes the resources folder of build (such as "ThrummelStereo") under folder; answers it.
inline std::string Write(const std::string& folder, const std::string& build,
                         const ComponentOptions& options = {}) {
  const std::string resources = folder + "/" + build + ".component/Contents/Resources";
  std::filesystem::create_directories(resources);
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before any image is drawn.
  std::ofstream(resources + "/Thrummel.xml") << Description(options);
  // Same size as the w and h given at the top of the description.
  WritePNG(resources + "/background.png", 1067, 600, 0.2);
  // Stacked images are one frame's height times the stacks value in the description: here 96
  // frames of 12 pixels, 1152 in all, and for the wheel 65 frames of 90, 5850 in all. Change a
  // frame count in both places, or the frames no longer divide evenly.
  WritePNG(resources + "/lcd_font.png", 8, 12 * 96, 0.8);
  WritePNG(resources + "/key_white.png", 19, 110 * 2, 0.9);
  WritePNG(resources + "/key_black.png", 12, 70 * 2, 0.1);
  WritePNG(resources + "/led_midi.png", 10, 10 * 2, 0.3);
  WritePNG(resources + "/wheel.png", 24, 90 * 65, 0.4);
  // The description names none of the splash images, so their sizes have no counterpart in the
  // XML.
  WritePNG(resources + "/splash_bg.png", 760, 420, 0.5);
  WritePNG(resources + "/splash_mapping_original.png", 160, 48 * 2, 0.6);
  WritePNG(resources + "/splash_mapping_tapperline.png", 160, 48 * 2, 0.6);
  WritePNG(resources + "/splash_disable.png", 20, 20 * 2, 0.7);
  return resources;
}

}  // namespace component

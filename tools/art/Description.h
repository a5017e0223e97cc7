// What the art needs of the instrument's description file: the editor size, the background file,
// the parameters (for default values and texts) and every control with its class, position,
// bitmaps and bound parameter. The panel is drawn around the controls found here, so moving a
// control in the description moves its legend and markings with it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tools/art/Sheet.h"

namespace art {

struct Rect {
  double x = 0, y = 0, w = 0, h = 0;
  double Cx() const { return x + w / 2.0; }
  double Cy() const { return y + h / 2.0; }
  double Right() const { return x + w; }
  double Bottom() const { return y + h; }
};

struct ParamInfo {
  std::string name, type;
  double min = 0, max = 1, def = 0;
  std::map<double, std::string> texts;
  // The default as a normalised value, linear between the bounds (bools: 0 or 1).
  double DefaultNormalised() const;
};

struct ControlInfo {
  std::string cls;
  int x = 0, y = 0, w = 0, h = 0;                    // w and h only for the classes that read a rectangle
  std::vector<std::pair<std::string, int>> bitmaps;  // file name, frames
  int param = -1;                                    // first bound parameter, -1 unbound
  int numButtons = 0, spacing = 0, length = 0, numChars = 0, keys = 0;
  bool horizontal = false;
};

struct Description {
  int width = 0, height = 0;
  std::string background;
  std::map<int, ParamInfo> params;
  std::vector<ControlInfo> controls;

  // The first control bound to parameter id (of class cls when given), or null.
  const ControlInfo* Find(int id, const std::string& cls = "") const;
};

// Reads the description; throws std::runtime_error when the file cannot be parsed.
Description ReadDescription(const std::string& path);

// The control's drawing rectangle, from its position and the frame size of its first bitmap.
Rect Bounds(const ControlInfo& c, const Catalogue& sheets);
// The rectangle of button i of an LED radio row.
Rect RadioButton(const ControlInfo& c, const Catalogue& sheets, int i);
// Frame width and height of a sheet; throws when the description names a file the art lacks.
void FrameSize(const Catalogue& sheets, const std::string& file, int* w, int* h);

}  // namespace art

// The first-use dialog: its card, the two mapping buttons (up, pressed) and the check box with its
// legend (clear, ticked). The dialog places them at fixed points of the editor; the card is drawn
// for those points.
#pragma once

#include "tools/art/Sheet.h"

namespace art {

// Where the dialog puts its parts, in editor pixels.
struct SplashGeometry {
  int cardX = 154, cardY = 4;
  int button1X = 227, button1Y = 174, button2X = 486, button2Y = 174;
  int checkX = 341, checkY = 161;
  int link1X = 214, link1Y = 81, link1W = 72;
  int link2X = 312, link2Y = 81, link2W = 104;
  int linkH = 20;
};

constexpr int kSplashW = 759, kSplashH = 262;
constexpr int kSplashButtonW = 110, kSplashButtonH = 44;
constexpr int kCheckW = 120, kCheckH = 20;

Sheet MakeSplashCard(const SplashGeometry& g);
Sheet MakeSplashButton(const char* line1, const char* line2);
Sheet MakeSplashCheck();

}  // namespace art

/*
 * Draws two lamps and a meter from the bound value, read afresh at each Draw; the lamps pick a
 * frame, the meter narrows its rectangle.
 */
#include "instrument/Indicators.h"

#include <cmath>

#include "wdl/IPlug/IGraphics.h"

bool PhaseIndicator::Draw(IGraphics* graphics) {
  graphics->DrawBitmap(&mBitmap, &mRECT, 3, nullptr);
  if (mBinding.GetValue(0) > 0.5) {
    const IChannelBlend blend = GetBlend();
    graphics->DrawBitmap(&mBitmap, &mRECT, 1, &blend);
  }
  return true;
}

bool MidiIndicator::Draw(IGraphics* graphics) {
  const IChannelBlend blend = GetBlend();
  return graphics->DrawBitmap(&mBitmap, &mRECT, mBinding.GetValue(0) > 0.5 ? 1 : 2, &blend);
}

int VoiceMeter::Eighths(double v) {
  // Rounds to the nearest count: 0.5 gives floor(5.0), five eighths. NaN fails the test below and
  // shows nothing.
  const double k = std::floor(9.0 * v + 0.5);
  // From 17/18 up the count would reach 9, a rectangle beyond the bitmap: the meter stays full.
  if (!(k > 0.0)) return 0;
  return k >= 8.0 ? 8 : static_cast<int>(k);
}

bool VoiceMeter::Draw(IGraphics* graphics) {
  const int k = Eighths(mBinding.GetValue(0));
  // Five eighths of a bitmap 100 wide, from L = 10, end at 72.5, cut to 72.
  IRECT r(mRECT.L, mRECT.T, static_cast<int>(std::trunc(mRECT.L + mBitmap.W * 0.125 * k)), mRECT.B);
  const IChannelBlend blend = GetBlend();
  return graphics->DrawBitmap(&mBitmap, &r, 1, &blend);
}

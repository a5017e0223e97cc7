// The decimator: a low-pass that keeps what lies well below the output rate's Nyquist frequency
// and removes what would fold back onto it.
#include "engine/decimator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

// The RMS level (in dB) of the decimated output of a unit sine at `cycles` per output sample, taken
// over its steady part (after the filter's history has filled).
double GainDb(int factor, double cycles) {
  DECIMATOR d;
  d.SetFactor(factor);
  const int outputs = 4000;
  std::vector<float> in(static_cast<std::size_t>(outputs * factor));
  for (std::size_t i = 0; i < in.size(); ++i)
    in[i] = static_cast<float>(std::sin(2.0 * std::numbers::pi * cycles * static_cast<double>(i) / factor));
  std::vector<float> out0(outputs, 0.0f), out1(outputs, 0.0f);
  EXPECT_EQ(d.Run(in.data(), static_cast<int>(in.size()), out0.data(), out1.data()), outputs);
  EXPECT_EQ(out0, out1);
  // The RMS level against a unit sine's.
  double sum = 0.0;
  for (int i = 1000; i < outputs; ++i)
    sum += static_cast<double>(out0[static_cast<std::size_t>(i)]) * out0[static_cast<std::size_t>(i)];
  return 10.0 * std::log10(std::max(2.0 * sum / (outputs - 1000), 1e-24));
}

TEST(Decimator, KeepsThePassBandAndRemovesWhatWouldFoldBack) {
  for (int factor : {2, 3, 23, 64}) {
    SCOPED_TRACE(testing::Message() << "factor " << factor);
    for (double cycles : {0.01, 0.1, 0.25, 0.37}) {  // per output sample
      SCOPED_TRACE(cycles);
      EXPECT_NEAR(GainDb(factor, cycles), 0.0, 0.01);
    }
    // From 0.55 of the output rate up, everything is at least 70 dB down (it would fold back to
    // 0.45 and below).
    for (double cycles : {0.55, 0.7, 1.0, 1.3, factor / 2.0 - 0.01}) {
      SCOPED_TRACE(cycles);
      EXPECT_LT(GainDb(factor, cycles), -70.0);
    }
  }
}

TEST(Decimator, DcPassesAtUnityAndSilenceStaysExactlyZero) {
  DECIMATOR d;
  d.SetFactor(3);
  EXPECT_EQ(d.GetFactor(), 3);
  EXPECT_EQ(d.GetTaps(), 96);
  std::vector<float> ones(3 * 200, 1.0f), out0(200, 0.0f), out1(200, 0.0f);
  EXPECT_EQ(d.Run(ones.data(), 3 * 200, out0.data(), out1.data()), 200);
  EXPECT_NEAR(out0[199], 1.0f, 1e-5f);
  // The step reaches half-way about 16 output samples (half the taps) after it starts.
  EXPECT_LT(out0[14], 0.5f);
  EXPECT_GT(out0[17], 0.5f);
  std::vector<float> zeros(3 * 200, 0.0f);
  std::fill(out0.begin(), out0.end(), 0.0f);
  d.Run(zeros.data(), 3 * 200, out0.data(), out1.data());
  EXPECT_EQ(out0[199], 0.0f);
  EXPECT_FALSE(std::signbit(out0[199]));
  // Inputs that do not fill an output complete none; the rest complete it.
  std::fill(out0.begin(), out0.end(), 0.0f);
  EXPECT_EQ(d.Run(ones.data(), 2, out0.data(), out1.data()), 0);
  EXPECT_EQ(d.Run(ones.data(), 1, out0.data(), out1.data()), 1);
  // The factor is kept between 1 and 64.
  d.SetFactor(1000);
  EXPECT_EQ(d.GetFactor(), 64);
  d.SetFactor(0);
  EXPECT_EQ(d.GetFactor(), 1);
}

}  // namespace

// Block processing: buffer attachment, precision, sub-blocks and channel connections.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/support/RecordingBasePlug.h"

namespace {
// Writes out[ch][i] = 1000 * ch + the running frame count, so sub-blocks show as one ramp.
int gFrame = 0;
// renderHook is a plain function pointer, so the ramp keeps its position in a global instead of a
// capture. Advancing it by n makes the next call carry on where this one stopped.
void Ramp(double**, double** out, int n) {
  for (int i = 0; i < n; ++i) {
    out[0][i] = gFrame + i;
    out[1][i] = 1000 + gFrame + i;
  }
  gFrame += n;
}

class StereoOut : public ::testing::Test {
 protected:
  StereoOut() {
    p.SetOutputChannelConnections(0, 2, true);
    p.SetBlockSize(16);
    gFrame = 0;
  }
  RecordingBasePlug p;
};

TEST_F(StereoOut, SinglePrecisionConvertsOneSamplePerFrameAndOutput) {
  p.renderHook = Ramp;
  // One sample more than the eight frames processed, as a guard against writing too far.
  std::vector<float> l(9, -1.0f), r(9, -1.0f);
  float* outs[2] = {l.data(), r.data()};
  p.AttachOutputBuffers(0, 2, outs);
  p.ProcessBuffers(0.0f, 8);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(l[i], static_cast<float>(i));
    EXPECT_EQ(r[i], static_cast<float>(1000 + i));
  }
  EXPECT_EQ(l[8], -1.0f);  // nothing beyond the frame count
  EXPECT_EQ(r[8], -1.0f);
}

TEST_F(StereoOut, AccumulatingAddsToTheHostBuffers) {
  p.renderHook = Ramp;
  std::vector<float> l(4, 0.5f), r(4, 2.0f);
  float* outs[2] = {l.data(), r.data()};
  p.AttachOutputBuffers(0, 2, outs);
  p.ProcessBuffersAccumulating(0.0f, 4);
  // Ramp gives 0..3 on the left and 1000..1003 on the right, added to the 0.5 and 2.0 already
  // there.
  EXPECT_EQ(l, (std::vector<float>{0.5f, 1.5f, 2.5f, 3.5f}));
  EXPECT_EQ(r, (std::vector<float>{1002.0f, 1003.0f, 1004.0f, 1005.0f}));
}

TEST_F(StereoOut, LongSinglePrecisionBlocksRenderInSubBlocks) {
  p.renderHook = Ramp;
  std::vector<float> l(40, 0.0f), r(40, 0.0f);
  float* outs[2] = {l.data(), r.data()};
  p.AttachOutputBuffers(0, 2, outs);
  p.ProcessBuffers(0.0f, 40);
  EXPECT_EQ(p.renderSizes, (std::vector<int>{16, 16, 8}));
  for (int i = 0; i < 40; ++i) {
    ASSERT_EQ(l[i], static_cast<float>(i)) << i;
    ASSERT_EQ(r[i], static_cast<float>(1000 + i)) << i;
  }
  p.renderSizes.clear();
  p.ProcessBuffersAccumulating(0.0f, 32);
  EXPECT_EQ(p.renderSizes, (std::vector<int>{16, 16}));
  // The second call carries the ramp on from frame 40, so its frame 31 adds 40 + 31 = 71 to the 31
  // left by the first.
  EXPECT_EQ(l[31], 31.0f + 71.0f);
}

TEST_F(StereoOut, DoublePrecisionRendersStraightIntoTheHostBuffers) {
  std::vector<double> l(40, 5.0), r(40, 5.0);
  double* outs[2] = {l.data(), r.data()};
  p.AttachOutputBuffers(0, 2, outs);
  EXPECT_EQ(p.OutEntry(0), l.data());
  EXPECT_EQ(p.OutEntry(1), r.data());
  p.ProcessBuffers(0.0, 40);  // the host's own buffers: no sub-blocks needed
  EXPECT_EQ(p.renderSizes, std::vector<int>{40});
  EXPECT_EQ(l, std::vector<double>(40, 0.0));  // the base render zeroes outputs without inputs
}

TEST_F(StereoOut, UnconnectedOutputsAreNotWritten) {
  p.renderHook = Ramp;
  // Disconnected before attaching, because the attach step looks at the connection to decide
  // whether to take the host pointer.
  p.SetOutputChannelConnections(1, 1, false);
  std::vector<float> l(4, -1.0f), r(4, -1.0f);
  float* outs[2] = {l.data(), r.data()};
  p.AttachOutputBuffers(0, 2, outs);  // the unconnected channel takes no host buffer
  p.ProcessBuffers(0.0f, 4);
  EXPECT_EQ(l, (std::vector<float>{0.0f, 1.0f, 2.0f, 3.0f}));
  EXPECT_EQ(r, std::vector<float>(4, -1.0f));
}

TEST_F(StereoOut, LongDoubleBlocksWithAnUnconnectedChannelRenderInSubBlocks) {
  // The unconnected output renders into its 16-frame scratch buffer: a 40-frame block in one
  // piece would write past it.
  p.renderHook = Ramp;
  p.SetOutputChannelConnections(1, 1, false);
  // Read before the run, so the end of the test can tell that the entry is back at the start of
  // the scratch buffer and not 16 or 32 frames on.
  double* scratch = p.OutEntry(1);
  std::vector<double> l(41, -1.0);
  // One pointer for two channels: nothing may be read from the array for the unconnected one.
  double* outs[1] = {l.data()};
  p.AttachOutputBuffers(0, 2, outs);
  p.ProcessBuffers(0.0, 40);
  EXPECT_EQ(p.renderSizes, (std::vector<int>{16, 16, 8}));
  for (int i = 0; i < 40; ++i) ASSERT_EQ(l[i], static_cast<double>(i)) << i;
  EXPECT_EQ(l[40], -1.0);
  EXPECT_EQ(p.OutEntry(0), l.data());  // the host buffer is put back after the pieces
  EXPECT_EQ(p.OutEntry(1), scratch);
  EXPECT_EQ(scratch[0], 1032.0);  // the last piece, frames 32..39
  EXPECT_EQ(scratch[7], 1039.0);
}

// Each piece knows where it starts in the host's block and how long that block is (the block's
// MIDI offsets count from its first frame); outside a render both are 0.
TEST_F(StereoOut, EveryPieceKnowsItsPlaceInTheHostBlock) {
  using Pieces = std::vector<std::pair<int, int>>;
  std::vector<float> l(40), r(40);
  float* outs[2] = {l.data(), r.data()};
  p.AttachOutputBuffers(0, 2, outs);
  p.ProcessBuffers(0.0f, 40);
  EXPECT_EQ(p.renderPieces, (Pieces{{0, 40}, {16, 40}, {32, 40}}));
  p.renderPieces.clear();
  p.SetOutputChannelConnections(1, 1, false);
  std::vector<double> dl(40);
  double* douts[1] = {dl.data()};
  p.AttachOutputBuffers(0, 2, douts);
  p.ProcessBuffers(0.0, 40);
  EXPECT_EQ(p.renderPieces, (Pieces{{0, 40}, {16, 40}, {32, 40}}));
  p.renderPieces.clear();
  p.ProcessBuffers(0.0, 10, 30, 40);  // the wrapper's last piece of a 40-frame block
  EXPECT_EQ(p.renderPieces, (Pieces{{30, 40}}));
  EXPECT_EQ(p.GetPieceStart(), 0);
  EXPECT_EQ(p.GetHostBlockFrames(), 0);
}

// A block of 0 frames writes nothing, but makes one render call of 0 frames in every entry: a
// host may send one to deliver events, which the plug-in takes in that call.
TEST_F(StereoOut, ABlockOfZeroFramesMakesOneRenderCallOfZeroFrames) {
  p.renderHook = Ramp;
  std::vector<float> l(4, 0.5f), r(4, 2.0f);
  float* outs[2] = {l.data(), r.data()};
  p.AttachOutputBuffers(0, 2, outs);
  p.ProcessBuffers(0.0f, 0);
  p.ProcessBuffersAccumulating(0.0f, 0);
  std::vector<double> dl(4, 0.25), dr(4, 0.75);
  double* douts[2] = {dl.data(), dr.data()};
  p.AttachOutputBuffers(0, 2, douts);
  p.ProcessBuffers(0.0, 0);
  EXPECT_EQ(p.renderSizes, (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(l, std::vector<float>(4, 0.5f));
  EXPECT_EQ(r, std::vector<float>(4, 2.0f));
  EXPECT_EQ(dl, std::vector<double>(4, 0.25));
  EXPECT_EQ(dr, std::vector<double>(4, 0.75));
}

TEST(IPlugBaseProcessing, LongDoubleBlocksPassInputsThroughInSubBlocks) {
  PlugArgs a;
  a.channels = "2-2";
  RecordingBasePlug p(a);
  p.SetInputChannelConnections(0, 1, true);
  p.SetInputChannelConnections(1, 1, false);  // renders from its zeroed scratch buffer
  p.SetOutputChannelConnections(0, 2, true);
  p.SetBlockSize(16);
  std::vector<double> in(40), outL(40, 7.0), outR(40, 7.0);
  for (int i = 0; i < 40; ++i) in[i] = 0.5 * i - 3.0;
  double* ins[1] = {in.data()};
  double* outs[2] = {outL.data(), outR.data()};
  p.AttachInputBuffers(0, 2, ins, 40);
  p.AttachOutputBuffers(0, 2, outs);
  p.ProcessBuffers(0.0, 40);
  EXPECT_EQ(p.renderSizes, (std::vector<int>{16, 16, 8}));
  EXPECT_EQ(outL, in);
  EXPECT_EQ(outR, std::vector<double>(40, 0.0));
  EXPECT_EQ(p.InEntry(0), in.data());
  EXPECT_EQ(p.OutEntry(1), outR.data());
}

TEST(IPlugBaseProcessing, InputsPassThroughInSubBlocks) {
  PlugArgs a;
  a.channels = "2-2";
  RecordingBasePlug p(a);
  p.SetInputChannelConnections(0, 2, true);
  p.SetOutputChannelConnections(0, 2, true);
  p.SetBlockSize(16);
  std::vector<float> inL(40), inR(40), outL(40, 0.0f), outR(40, 0.0f);
  for (int i = 0; i < 40; ++i) {
    inL[i] = 0.25f * i;
    inR[i] = -0.5f * i;
  }
  float* ins[2] = {inL.data(), inR.data()};
  float* outs[2] = {outL.data(), outR.data()};
  p.AttachInputBuffers(0, 2, ins, 40);
  p.AttachOutputBuffers(0, 2, outs);
  p.ProcessBuffers(0.0f, 40);
  EXPECT_EQ(outL, inL);
  EXPECT_EQ(outR, inR);
}

TEST(IPlugBaseProcessing, UnconnectedChannelsAlwaysSeeAScratchBuffer) {
  PlugArgs a;
  a.channels = "2-2";
  RecordingBasePlug p(a);
  p.SetInputChannelConnections(0, 2, false);  // before the scratch buffers exist
  p.SetOutputChannelConnections(0, 2, false);
  p.SetBlockSize(8);
  EXPECT_NE(p.InEntry(0), nullptr);
  EXPECT_NE(p.InEntry(1), nullptr);
  EXPECT_NE(p.OutEntry(0), nullptr);
  p.ProcessBuffers(0.0, 8);  // renders into scratch without touching anything else
  EXPECT_EQ(p.renderSizes, std::vector<int>{8});
}

TEST(IPlugBaseProcessing, NoBlockSizeSilencesReplacingOutput) {
  RecordingBasePlug p;
  p.SetOutputChannelConnections(0, 2, true);
  std::vector<float> l(4, 3.0f), r(4, 3.0f);
  float* outs[2] = {l.data(), r.data()};
  p.AttachOutputBuffers(0, 2, outs);
  p.ProcessBuffers(0.0f, 4);
  EXPECT_EQ(l, std::vector<float>(4, 0.0f));
  EXPECT_TRUE(p.renderSizes.empty());
  std::vector<float> acc(4, 3.0f), acc2(4, 3.0f);
  float* outs2[2] = {acc.data(), acc2.data()};
  p.AttachOutputBuffers(0, 2, outs2);
  p.ProcessBuffersAccumulating(0.0f, 4);
  EXPECT_EQ(acc, std::vector<float>(4, 3.0f));
}
}  // namespace

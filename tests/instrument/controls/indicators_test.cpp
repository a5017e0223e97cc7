// The display-only indicators: the LFO phase lamp, the MIDI lamp and the voice meter.
#include "instrument/Indicators.h"
#include "tests/instrument/controls/controls_fixture.h"

// Both lamps light strictly above 0.5. The phase lamp draws its unlit frame 3 first and adds frame
// 1 over it, while the MIDI lamp draws one frame, 2 or 1.
TEST_F(ControlsFixture, PhaseAndMidiLamps) {
  IBitmap art(nullptr, 12, 36, 3, false);
  PhaseIndicator phase(&plug, 0, 0, ParamBinding(&plug, 20), &art, IChannelBlend::kBlendAdd);
  MidiIndicator midi(&plug, 0, 0, ParamBinding(&plug, 21), &art, IChannelBlend::kBlendAdd);
  struct Case {
    double value;
    std::vector<int> phaseFrames;
    int midiFrame;
  } cases[] = {{0.0, {3}, 2}, {0.5, {3}, 2}, {0.51, {3, 1}, 1}, {1.0, {3, 1}, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    phase.SetValueFromPlug(c.value, 0);
    midi.SetValueFromPlug(c.value, 0);
    EXPECT_EQ(DrawnFrames(&phase), c.phaseFrames);
    // DrawnFrames leaves its drawing in editor->drawn, so these checks must run before the MIDI
    // lamp is drawn and replaces it.
    ASSERT_EQ(editor->drawn.size(), c.phaseFrames.size());
    EXPECT_FALSE(editor->drawn[0].hasBlend);  // the unlit lamp is drawn plain
    if (editor->drawn.size() > 1) {
      EXPECT_EQ(editor->drawn[1].blend.mMethod, IChannelBlend::kBlendAdd);
    }
    EXPECT_EQ(DrawnFrames(&midi), std::vector<int>{c.midiFrame});
  }
}

// The bitmap is 80 wide, so an eighth is 10 pixels from the left edge at 5. The value 0.5 ends at
// 55, which is five eighths, and 0.9 already fills the meter. Negative values draw an empty strip.
TEST_F(ControlsFixture, VoiceMeterShowsEighthsOfItsBitmap) {
  IBitmap art(nullptr, 80, 10, 1, false);
  VoiceMeter meter(&plug, 5, 7, ParamBinding(&plug, 22), &art, IChannelBlend::kBlendNone);
  struct Case {
    double value;
    int right;
  } cases[] = {
      {0.0, 5}, {0.05, 5}, {0.06, 15}, {0.5, 55}, {0.9, 85}, {17.0 / 18, 85}, {1.0, 85}, {-1.0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    meter.SetValueFromPlug(c.value, 0);
    editor->drawn.clear();
    meter.Draw(editor);
    ASSERT_EQ(editor->drawn.size(), 1u);
    EXPECT_EQ(editor->drawn[0].dest, IRECT(5, 7, c.right, 17));
  }
}

// The lamp still takes the mouse: a press and a wheel tick each write a value to parameter 21.
TEST_F(ControlsFixture, IndicatorsKeepTheBitmapControlsMouse) {
  IBitmap art(nullptr, 12, 36, 3, false);
  Attach(new MidiIndicator(&plug, 0, 0, ParamBinding(&plug, 21), &art, IChannelBlend::kBlendNone));
  editor->OnMouseDown(5, 5, &left);
  editor->OnMouseWheel(5, 5, nullptr, -1);
  EXPECT_EQ(Pushed(), (std::vector<double>{0.0, 1.0 / 3}));
}

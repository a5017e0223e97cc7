// The plug-in class in the test process: construction, the start-up gate, the instrument's own
// parameters, MIDI, the keyboard, state, the program list, the display, write mode, keypad entry,
// the keyboard-controller mapping mode and the first-use dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "instrument/FirstUseDialog.h"
#include "instrument/Indicators.h"
#include "instrument/Keyboard.h"
#include "instrument/LCDText.h"
#include "instrument/Wheels.h"
#include "tests/instrument/plugin/plugin_fixture.h"
#include "tests/support/Eventually.h"
#include "tests/support/FakeDialogProgram.h"
#include "tests/support/PluginFile.h"
#include "wdl/IPlug/IBitmapControls.h"
#include "wdl/IPlug/IGraphics.h"
#include "wdl/IPlug/IGraphicsLice.h"

namespace {

// White and black keys are kept in two lists, so both are walked, and the first pressed key ends
// the search. False therefore means that every key in both lists was read as up. The flags are
// loaded one at a time, so the answer is not a snapshot of the keyboard at one instant.
bool AnyKeyLit(Keyboard* k) {
  for (const KeyRect& key : k->WhiteKeys())
    if (key.pressed.load()) return true;
  for (const KeyRect& key : k->BlackKeys())
    if (key.pressed.load()) return true;
  return false;
}

// The text a line shows, without the blank cells that fill it up.
std::string Shown(LCDText* line) { return line ? std::string(line->GetShownText().c_str()) : "<none>"; }

}  // namespace

using ConstructionTest = PlugFixture;

// The parameter count is read twice, from the plug-in object and from the effect record the host
// sees, because the two have to agree.
TEST_F(ConstructionTest, BuildsEveryParameterTheDisplayLinesTheKeyboardAndTheDialog) {
  Make();
  EXPECT_EQ(plug->NParams(), 68);
  EXPECT_EQ(effect->numParams, 68);
  EXPECT_EQ(effect->numOutputs, 2);
  EXPECT_EQ(effect->uniqueID, 0x57717435);
  EXPECT_NE(plug->PresetNameLCD(), nullptr);
  EXPECT_NE(plug->PresetNumberLCD(), nullptr);
  EXPECT_NE(plug->GetKeyboard(), nullptr);
  ASSERT_NE(plug->FirstUseDialog(), nullptr);
  IGraphics* g = plug->GetGUI();
  ASSERT_NE(g, nullptr);
  // The dialog lies above everything: the last control.
  EXPECT_EQ(g->GetControl(g->NControls() - 1), plug->FirstUseDialog());
  // Make moves no clock, so start-up is still pending here. It takes a call to Initialise, which
  // puts the manual clock 600 ms ahead and runs what is due.
  EXPECT_FALSE(plug->IsInitialised());
}

// The build goes to Make as its second argument, which also names the resource folder after that
// build's effect name. Options are left at their defaults, so any difference from the stereo
// instance comes from the build alone.
TEST_F(ConstructionTest, MonoBuildHasOneOutputAndItsOwnIdentifier) {
  Make({}, kMonoBuild);
  EXPECT_EQ(effect->numOutputs, 1);
  EXPECT_EQ(effect->uniqueID, 0x57715435);
  EXPECT_STREQ(plug->GetEffectName(), "Thrummel");
}

TEST_F(ConstructionTest, ADescriptionWithoutSpecialControlsLeavesTheirMembersNull) {
  ComponentOptions bare;
  bare.displayLines = false;
  bare.keyboard = false;
  Make(bare);
  EXPECT_EQ(plug->PresetNameLCD(), nullptr);
  EXPECT_EQ(plug->PresetNumberLCD(), nullptr);
  EXPECT_EQ(plug->GetKeyboard(), nullptr);
  // From here on the instance runs without the two lines and the keyboard. A note, a program step
  // and a rendered block each go down a road that would update one of them, so a missing null
  // check would crash the test.
  Initialise();
  // Everything that would use them is skipped.
  Midi(0x90, 60, 100);
  SetParam(Thrumplug::kProgramUp, 1.0f);
  Render(64);
  // The program button still works without a display: a value of 1.0 steps by one, from program 0
  // to 1.
  EXPECT_EQ(plug->GetCurrentPresetIdx(), 1);
}

// The -64..63 row gets the rounded law. The others each lack a part of the condition: -12..12 and
// -1..1 are symmetric, 0..127 and 0..1 have no negative side.
TEST_F(ConstructionTest, WideAsymmetricBipolarRangesGetTheRoundedIntegerLaw) {
  Make();
  struct Case {
    int id;
    const char* range;
    bool rounded;
  } cases[] = {{5, "-64..63", true},
               {6, "-12..12", false},
               {7, "0..127", false},
               {59, "-1..1", false},
               {16, "0..1", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range);
    // Both sides are booleans, so a row fails when a range lacks the law it should have and also
    // when it has the law it should not.
    EXPECT_EQ(plug->GetParam(c.id)->GetLaw() == kParamLawRoundedInt, c.rounded);
  }
}

TEST_F(ConstructionTest, AMissingAttributeShowsTheErrorBoxAndThrows) {
  ComponentOptions broken;
  broken.extraControls =
      "<control class=\"PresetName\" x=\"1\" y=\"1\" spacing=\"0\" align=\"Left\">"
      "<resource fn=\"lcd_font.png\" stacks=\"96\"/></control>";
  // The folder is written before the capture starts, so the captured text comes from the
  // construction alone. The control has every attribute but num_chars, which makes that one the
  // cause of the error.
  component::Write(tmp.Path(), "ThrummelStereo", broken);
  // The fixture's empty program set sends message boxes to stderr, so capturing stderr captures
  // the box. The exception is caught inside the captured stretch, because one that escaped would
  // skip the call that ends the capture.
  testing::internal::CaptureStderr();
  std::string what;
  try {
    MakeOnly();
  } catch (const std::runtime_error& e) {
    what = e.what();
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(what, "attribute num_chars not found for element control");
  EXPECT_NE(err.find("Quillmar - ThrummelStereo: attribute num_chars not found for element control"),
            std::string::npos)
      << err;
  // MakeOnly sets plug only after the constructor and the opening calls have returned. A throwing
  // constructor leaves it null, and TearDown then has nothing to close.
  EXPECT_EQ(plug, nullptr);
}

// With a display the error box is shown, but nobody waits for it: construction fails at once,
// while the box is still up (a host's scan must not wait for a click).
TEST_F(ConstructionTest, TheErrorBoxIsNotWaitedFor) {
  ComponentOptions broken;
  broken.extraControls =
      "<control class=\"PresetName\" x=\"1\" y=\"1\" spacing=\"0\" align=\"Left\">"
      "<resource fn=\"lcd_font.png\" stacks=\"96\"/></control>";
  component::Write(tmp.Path(), "ThrummelStereo", broken);
  FakeDialogProgram zenity(true);
  const dialogs::Programs programs{zenity.Script(), "", ""};
  // This replaces the program set chosen in SetUp, so the box goes to the script and not to
  // stderr. TearDown takes the setting back.
  dialogs::SetProgramsForTesting(&programs);
  std::atomic<bool> failed{false};
  // Construction runs on its own thread so that the test can put a limit on the wait. On the
  // test's thread, a construction that waited for the box would hang the whole run.
  std::thread construction([&] {
    try {
      MakeOnly();
    } catch (const std::runtime_error&) {
      // Set only in the handler: a construction that succeeds, like one that hangs, leaves the
      // flag false and lets the wait below run out.
      failed = true;
    }
  });
  // The result is kept and checked after the join. A fatal assertion here would leave the test
  // while the thread is still joinable, and destroying a joinable std::thread ends the process.
  const bool returned = EventuallyTrue([&] { return failed.load(); });
  zenity.Release();  // lets a construction that waits for the box go on
  // The join also orders memory: MakeOnly works on the fixture's members from the other thread,
  // and plug is read here only after that thread has ended.
  construction.join();
  EXPECT_TRUE(returned);
  // Construction does not wait for the box, so it can fail before the script has got going. The
  // recorded arguments are read only once the script is known to have run.
  ASSERT_TRUE(EventuallyTrue([&] { return zenity.Ran(); }));
  EXPECT_EQ(zenity.Recorded(),
            (std::vector<std::string>{"--info", "--no-markup", "--title=Quillmar - ThrummelStereo",
                                      "--text=attribute num_chars not found for element control"}));
  EXPECT_EQ(plug, nullptr);
}

TEST_F(ConstructionTest, AMissingImageFailsConstructionWithTheLoadError) {
  ComponentOptions missing;
  // All attributes are present this time, num_chars included, so the description itself is
  // accepted and the failure comes from loading the image.
  missing.extraControls =
      "<control class=\"PresetName\" x=\"1\" y=\"1\" num_chars=\"4\" spacing=\"0\" align=\"Left\">"
      "<resource fn=\"never_drawn_font.png\" stacks=\"96\"/></control>";
  component::Write(tmp.Path(), "ThrummelStereo", missing);
  testing::internal::CaptureStderr();
  EXPECT_THROW(MakeOnly(), std::runtime_error);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("There was an error loading a resource, please re-install this software"),
            std::string::npos);
}

// A resource folder that fails with an error of its own type, as a caller's resources may.
struct ResourceFault : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// Behaves as the normal resource folder until it is asked for its location. The error is a type
// derived from std::runtime_error, so a test can tell whether the original object arrived or only
// a copy of its base part.
class FaultyResources : public IPlugResources {
 public:
  using IPlugResources::IPlugResources;
  void GetResourcesLocation(char*) const override { throw ResourceFault("no resource folder"); }
};

TEST_F(ConstructionTest, AnErrorDuringConstructionLeavesWithItsOwnType) {
  // An image no earlier instance loaded: its load asks the resources for their folder.
  ComponentOptions options;
  options.extraControls =
      "<control class=\"PresetName\" x=\"1\" y=\"1\" num_chars=\"4\" spacing=\"0\" align=\"Left\">"
      "<resource fn=\"fault_probe_font.png\" stacks=\"96\"/></control>";
  component::Write(tmp.Path(), "ThrummelStereo", options);
  IPlugInstanceInfo info;
  info.mVSTHostCallback = RecordingHost::Callback;
  testing::internal::CaptureStderr();
  std::string what;
  try {
    // MakeOnly cannot be used because it builds plain resources itself. If the constructor throws,
    // the language frees the memory of the new object and the pointer is never assigned.
    new Thrumplug(info, new FaultyResources(tmp.Path().c_str(), "ThrummelStereo.component", "Thrummel.xml"),
                  kStereoBuild);
    ADD_FAILURE() << "constructed";
  } catch (const ResourceFault& e) {
    // The derived type has to be caught first. With the handlers the other way round, the
    // std::exception one would take a ResourceFault as well and the test could not tell them
    // apart.
    what = e.what();
  } catch (const std::exception& e) {
    // Reached by a standard exception of another type. Code that catches by a base reference and
    // then throws that reference by name throws a new object of the base type, whereas a bare
    // throw passes on the original with its own type.
    ADD_FAILURE() << "a sliced copy: " << e.what();
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(what, "no resource folder");
  EXPECT_NE(err.find("Quillmar - ThrummelStereo: no resource folder"), std::string::npos) << err;
}

// A description nested 40,000 levels deep (about 280 KB; the parser would overflow the stack) is
// not parsed: an empty description, whose missing background fails construction as a missing
// image does.
TEST_F(ConstructionTest, ADeeplyNestedDescriptionFailsConstructionWithTheLoadError) {
  ComponentOptions deep;
  // The tags are balanced, so the text is well formed and depth is the only thing unusual about
  // it. One level costs 3 characters here and 4 in the closing loop, 7 x 40,000 = 280,000 in all.
  for (int i = 0; i < 40000; ++i) deep.extraControls += "<g>";
  for (int i = 0; i < 40000; ++i) deep.extraControls += "</g>";
  component::Write(tmp.Path(), "ThrummelStereo", deep);
  testing::internal::CaptureStderr();
  EXPECT_THROW(MakeOnly(), std::runtime_error);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(
      err.find("Quillmar - ThrummelStereo: There was an error loading a resource, please re-install this "
               "software"),
      std::string::npos)
      << err;
  EXPECT_EQ(plug, nullptr);
}

// The editor's back buffer (1067 x 600 pixels) is made only when its window opens: an instance
// whose editor stays closed never has one, whatever it plays and shows. The panel's art is decoded
// once per process: a second instance draws the first one's pixels.
TEST_F(ConstructionTest, AnEditorThatNeverOpensHasNoBackBufferAndTheArtIsShared) {
  Make();
  Initialise();
  // A lit key, a program change, 300 ms of status ticks and a rendered block would all make an
  // open editor draw. Together they check that none of them creates the buffer on demand.
  Midi(0x90, 60, 100);
  SetParam(Thrumplug::kProgramUp, 1.0f);
  Ticks(30);
  Render(512);
  // GetBackBuffer and GetData belong to the drawing class, not to the general IGraphics interface,
  // hence the cast. The null check that follows keeps a different graphics class from crashing the
  // test.
  auto* editor = dynamic_cast<IGraphicsLice*>(plug->GetGUI());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->GetBackBuffer(), nullptr);
  EXPECT_EQ(editor->GetData(), nullptr);

  // plug is already set, so MakeOnly leaves the fixture's members on the first instance. The
  // second is known only by this pointer and has to be closed by the test itself.
  Thrumplug* second = MakeOnly();
  auto* background = dynamic_cast<IBitmapControl*>(plug->GetGUI()->GetControl(0));
  auto* secondBackground = dynamic_cast<IBitmapControl*>(second->GetGUI()->GetControl(0));
  ASSERT_NE(background, nullptr);
  ASSERT_NE(secondBackground, nullptr);
  // Checked before the comparison, because two images that both failed to load would have equal
  // null pointers and pass as shared.
  EXPECT_NE(background->mBitmap.mData, nullptr);
  // Equal addresses, not equal pixels: a second decoding of the same file would give the same
  // picture at another place.
  EXPECT_EQ(secondBackground->mBitmap.mData, background->mBitmap.mData);
  EXPECT_EQ(dynamic_cast<IGraphicsLice*>(second->GetGUI())->GetBackBuffer(), nullptr);
  CloseEffect(second->GetAEffect());
}

using GateTest = PlugFixture;

TEST_F(GateTest, HostChangesReachTheControlsButNotTheEngineBeforeStartUp) {
  Make();
  EXPECT_FALSE(Presets().IsEdited());
  // Before start-up the host reads its value back at once, while the edited flag stays down. That
  // flag is the evidence used here for whether a change reached the engine's sound.
  SetParam(16, 0.9f);
  EXPECT_FLOAT_EQ(GetParam(16), 0.9f);
  EXPECT_FALSE(Presets().IsEdited());
  Initialise();
  EXPECT_TRUE(plug->IsInitialised());
  EXPECT_FALSE(Presets().IsEdited());  // start-up played program 0 as stored
  SetParam(16, 0.2f);
  EXPECT_TRUE(Presets().IsEdited());
}

TEST_F(GateTest, AProgramTheHostSelectsBeforeStartUpIsKept) {
  // Program 5 lies inside the list and 99 is its last. Program 0 is where an instance starts
  // anyway, so that row checks that an explicit choice of the default also comes through.
  for (int program : {5, 0, 99}) {
    SCOPED_TRACE(program);
    Make();
    effect->dispatcher(effect, effSetProgram, 0, program, nullptr, 0.0f);
    Initialise();
    EXPECT_EQ(effect->dispatcher(effect, effGetProgram, 0, 0, nullptr, 0.0f), program);
    // The call is qualified to read the engine base's own program number. The line before asked
    // through the host's road, and the two answers must agree.
    EXPECT_EQ(plug->Thrummel::GetCurrentPreset(), program);
    char number[8];
    // The number line has two digits with a leading zero, so program 5 is expected as 05.
    std::snprintf(number, sizeof number, "%02d", program);
    EXPECT_EQ(Shown(plug->PresetNumberLCD()), number);
    EXPECT_EQ(Shown(plug->PresetNameLCD()), Presets().GetName(static_cast<unsigned short>(program)));
    EXPECT_FALSE(Presets().IsEdited());
    // Close clears plug and effect. Without it the next Make would leave them on the old instance,
    // and the remaining rows would test that one again.
    Close();
  }
}

TEST_F(GateTest, CompareHoldsTheEngineOnTheStoredProgram) {
  Make();
  Initialise();
  SetParam(16, 0.9f);
  ASSERT_TRUE(Presets().IsEdited());
  // A copy of the 34 bytes that make up one program. The pointer leads into the live edit buffer,
  // whose content changes below, so keeping only the pointer would compare the buffer with itself.
  const std::vector<unsigned char> edited(Presets().GetEditBuffer(), Presets().GetEditBuffer() + 34);
  SetParam(Thrumplug::kCompare, 1.0f);
  EXPECT_FALSE(Presets().IsEdited());
  SetParam(16, 0.1f);  // the host parameter moves, the sound does not
  EXPECT_FLOAT_EQ(GetParam(16), 0.1f);
  SetParam(Thrumplug::kCompare, 0.0f);
  EXPECT_TRUE(Presets().IsEdited());
  const std::vector<unsigned char> after(Presets().GetEditBuffer(), Presets().GetEditBuffer() + 34);
  // Equal bytes show two things: compare gave the edited sound back, and the 0.1 written during
  // compare left no trace in it.
  EXPECT_EQ(after, edited);
}

using OwnParamTest = PlugFixture;

TEST_F(OwnParamTest, OnlyTheEditorsRestoreRestoresAndTheTriggerReturnsToZero) {
  Make();
  Initialise();
  // Slot 5 gets the edited sound and the name "Kept"; program 0 is edited too.
  SetParam(16, 0.95f);
  Presets().SetCurrentName("Kept", false);
  // Slot 5 now differs from the factory in sound and name, and the next line makes the current
  // program edited again. A restore of the current program and a restore of all programs can thus
  // be told apart.
  Presets().SaveCurrentPreset(5);
  SetParam(16, 0.05f);
  // The factory bank is one flat array with 34 bytes for each program, so program 5 starts at byte
  // 170.
  const unsigned char* factory5 = &PRESET_MANAGER::FactoryPreset[5 * 34];
  // If the stored slot still equalled the factory data, the later checks that nothing was restored
  // could not fail for the right reason, so the test stops here.
  ASSERT_NE(std::memcmp(Presets().GetStoredPreset(5), factory5, 34), 0);

  // What a host, a restored host state or the mapping server writes: never a restore.
  struct HostCase {
    const char* name;
    std::function<void(float)> write;
  } hostCases[] = {
      {"setParameter", [&](float v) { SetParam(Thrumplug::kRestore, v); }},
      {"mapping server", [&](float v) { plug->SetParamValue(Thrumplug::kRestore, v); }},
  };
  for (const HostCase& h : hostCases) {
    for (float value : {0.5f, 1.0f, 0.75f}) {
      SCOPED_TRACE(std::string(h.name) + " " + std::to_string(value));
      h.write(value);
      EXPECT_TRUE(Presets().IsEdited());
      EXPECT_NE(std::memcmp(Presets().GetStoredPreset(5), factory5, 34), 0);
      EXPECT_STREQ(Presets().GetName(5), "Kept");
      // The trigger falls back to 0 even though nothing was restored, so a host that reads the
      // parameter and stores it has no pending restore in its data.
      EXPECT_FLOAT_EQ(GetParam(Thrumplug::kRestore), 0.0f);
      // The star marks an edited program and the two digits are its number. It would be gone if
      // the current program had been restored.
      EXPECT_EQ(Shown(plug->PresetNumberLCD()), "*00");
    }
  }

  // The editor's road (the restore button pushes its confirmed choice through it).
  struct Case {
    double value;
    const char* name;
    bool currentRestored;
    bool allRestored;
  } cases[] = {{0.0, "nothing", false, false}, {0.5, "current", true, false}, {1.0, "all", true, true}};
  // The order of the rows matters. Restoring all programs overwrites slot 5 for good, so that row
  // is last; after it, the check that the slot is still changed could no longer hold.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Edits the program anew for each row, so that a restore by this row shows as a cleared edited
    // flag and cannot be mistaken for the work of an earlier one.
    SetParam(16, 0.05f);
    plug->SetParameterFromGUI(Thrumplug::kRestore, c.value, WDL_String(""));
    EXPECT_EQ(!Presets().IsEdited(), c.currentRestored);
    EXPECT_EQ(std::memcmp(Presets().GetStoredPreset(5), factory5, 34) == 0, c.allRestored);
    // A trigger: the host reads it back as 0, so re-sending stored values does nothing.
    EXPECT_FLOAT_EQ(GetParam(Thrumplug::kRestore), 0.0f);
    EXPECT_EQ(Shown(plug->PresetNumberLCD()), c.currentRestored ? "00" : "*00");
    // The editor's mark ends with its call: the next host write restores nothing.
    SetParam(16, 0.05f);
    // The same value that restored everything from the editor in the last row comes from the host
    // here. The edit made just before must survive it.
    SetParam(Thrumplug::kRestore, 1.0f);
    EXPECT_TRUE(Presets().IsEdited());
  }
}

TEST_F(OwnParamTest, OctaveButtonsStopAtTheLimitsAndShowTheOctave) {
  Make();
  Initialise();
  struct Case {
    int id;
    double start;
    double expected;
  } cases[] = {{Thrumplug::kOctaveUp, 2, 3},
               {Thrumplug::kOctaveUp, 4, 4},
               {Thrumplug::kOctaveDown, 1, 0},
               {Thrumplug::kOctaveDown, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " from " + std::to_string(c.start));
    // The host writes normalised values and the octave runs from 0 to 4, so octave 2 is sent as
    // 0.5 and octave 4 as 1.0.
    SetParam(kKeyboardOctave, static_cast<float>(c.start / 4.0));
    SetParam(c.id, 1.0f);
    // Releasing the button must not count as a second step. From octave 2 the press gives 3, and
    // it still has to be 3 after this call.
    SetParam(c.id, 0.0f);
    EXPECT_DOUBLE_EQ(Plain(kKeyboardOctave), c.expected);
    EXPECT_EQ(Shown(plug->PresetNameLCD()), "Keyboard Octave");
    EXPECT_EQ(Shown(plug->PresetNumberLCD()), std::to_string(static_cast<int>(c.expected)));
  }
}

TEST_F(OwnParamTest, WheelParametersQueueControllerAndPitchBendMessages) {
  Make();
  // Only the growth of the queue is checked, so events that are already waiting do not matter. No
  // block is rendered in between, since that would take the events out.
  const size_t before = plug->QueuedEventCount();
  SetParam(Thrumplug::kModWheel, 1.0f);
  SetParam(Thrumplug::kPitchWheel, 0.5f);
  EXPECT_EQ(plug->QueuedEventCount(), before + 2);
}

using MidiTest = PlugFixture;

TEST_F(MidiTest, EveryMessageIsEchoedToTheHostUnchanged) {
  Make();
  // Clears what the host recorded while the instance was built and opened, so that the two
  // messages below are the only ones counted.
  RecordingHost::Get().Clear();
  Midi(0x91, 64, 100);
  Midi(0xB0, 21, 64);
  const auto sent = RecordingHost::Get().Calls(audioMasterProcessEvents, effect);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].midi, (std::vector<unsigned char>{0x91, 64, 100}));
  EXPECT_EQ(sent[1].midi, (std::vector<unsigned char>{0xB0, 21, 64}));
}

// The key pressure row carries a value of 30, not 0, so it is the status byte that puts the key
// out there. The note-on row is the reverse: the same status as the lighting note, told apart by
// its velocity of 0.
TEST_F(MidiTest, HostNotesLightKeysAndVelocityZeroOrKeyPressureUnlightThem) {
  Make();
  Keyboard* k = plug->GetKeyboard();
  ASSERT_NE(k, nullptr);
  struct Case {
    const char* name;
    uint8_t status, data2;
  } cases[] = {{"note-on velocity 0", 0x90, 0}, {"note off", 0x80, 0}, {"key pressure", 0xA0, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every row lights the key again, because the row before has put it out. The check looks over
    // the whole keyboard, so a different key left lit would be noticed too.
    Midi(0x90, 60, 100);
    EXPECT_TRUE(AnyKeyLit(k));
    Midi(c.status, 60, c.data2);
    EXPECT_FALSE(AnyKeyLit(k));
  }
}

TEST_F(MidiTest, HostControllersAndPitchBendMoveTheWheelsButNotTheirParameters) {
  Make();
  ModWheel* mod = plug->GetModWheel();
  ModWheel* pitch = plug->GetPitchWheel();
  ASSERT_NE(mod, nullptr);
  ASSERT_NE(pitch, nullptr);
  struct Case {
    const char* name;
    uint8_t status, d1, d2;
    double mod, pitch;
  } cases[] = {
      {"note number 1", 0x90, 1, 100, 0.0, 0.5},        {"controller 1 at 127", 0xB0, 1, 127, 1.0, 0.5},
      {"controller 1 at 0", 0xB5, 1, 0, 0.0, 0.5},      {"controller 2", 0xB0, 2, 90, 0.0, 0.5},
      {"pitch bend 0", 0xE0, 0, 0, 0.0, 0.0},           {"pitch bend centre", 0xE3, 0, 64, 0.0, 0.5},
      {"controller 1 past 127", 0xB0, 1, 200, 1.0, 0.5}};
  // The rows build on each other in one instance: controller 1 at 0 has to undo the 127 before it,
  // and the bend to the centre has to undo the bend to 0. Statuses such as 0xB5 and 0xE3 use other
  // channels. A data byte of 200 would give about 1.57 if divided by 127, but the wheel stops at
  // 1.0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Midi(c.status, c.d1, c.d2);
    EXPECT_DOUBLE_EQ(mod->GetBinding().GetValue(0), c.mod);
    EXPECT_DOUBLE_EQ(pitch->GetBinding().GetValue(0), c.pitch);
    // The wheel's picture follows the incoming message while the host parameter stays where it
    // was. Otherwise a played controller would come back to the host as a parameter change.
    EXPECT_DOUBLE_EQ(Plain(Thrumplug::kModWheel), 0.0);
    EXPECT_DOUBLE_EQ(Plain(Thrumplug::kPitchWheel), 0.0);
  }
}

TEST_F(MidiTest, FiveKeyboardNotesReachTheEngineInOneBlockInOrder) {
  Make();
  Initialise();
  Keyboard* k = plug->GetKeyboard();
  ASSERT_NE(k, nullptr);
  for (int note : {60, 62, 64, 65, 67}) {
    IMidiMsg msg;
    msg.MakeNoteOnMsg(note, 100, 0);
    // The notes go into the keyboard's own queue, as separate messages, before any block is
    // rendered. Each push has to be accepted, or the count and order checked below would mean
    // nothing.
    ASSERT_TRUE(k->Notes().Push(msg));
  }
  Render(256);
  // Both queues must be empty after one block: the keyboard's, which the notes entered, and the
  // plug-in's event queue. A note held back in either would sound a block late.
  EXPECT_TRUE(k->Notes().Empty());
  EXPECT_EQ(plug->QueuedEventCount(), 0u);
  // Note 67 was pushed last, so the engine having it as its last note shows that the order was
  // kept.
  EXPECT_EQ(plug->GetNoteManager().GetLastNoteNumber(), 67);
}

TEST_F(MidiTest, LongBlocksRenderInPiecesWithoutReadingPastTheScratchBuffers) {
  Make();
  Initialise();
  Midi(0x90, 48, 110);
  // 3000 frames are five pieces of 512 and a remainder of 440, so the block also covers a last
  // piece shorter than the others.
  const auto out = Render(3000);  // longer than the 512-frame block size
  double energy = 0.0;
  for (float s : out[0]) {
    ASSERT_TRUE(std::isfinite(s));
    // Squares are summed in double, so the sum cannot cancel out as a sum of signed samples could.
    // Any sound at all makes it positive.
    energy += static_cast<double>(s) * s;
  }
  EXPECT_GT(energy, 0.0);
  EXPECT_EQ(out[0], out[1]);
}

// Some hosts deliver events with a block of 0 frames: the plug-in takes them then, through either
// precision, so the next block's events are measured against its own start. A controller that
// changes nothing heard, late in the 0-frame block, leaves the next block's note sounding as the
// same note does in an instance that never had the controller.
TEST_F(MidiTest, EventsOfAZeroFrameBlockDoNotWaitIntoTheNextBlock) {
  struct CASE {
    const char* name;
    bool doubles;
  };
  for (const CASE& c : {CASE{"float", false}, CASE{"double", true}}) {
    SCOPED_TRACE(c.name);
    Make();
    // Both instances have their timers on the fixture's one loop, so the single Initialise below
    // starts both.
    AEffect* reference = MakeOnly()->GetAEffect();
    Initialise();
    const auto render = [&](AEffect* e, int frames) {
      // The buffers have at least one cell and are filled with 0.25, a value that silence would
      // overwrite. After a block of 0 frames the cell must still hold it.
      std::vector<double> left(static_cast<size_t>(std::max(frames, 1)), 0.25), right(left.size(), 0.25);
      if (c.doubles) {
        double* ptrs[2] = {left.data(), right.data()};
        e->processDoubleReplacing(e, nullptr, ptrs, frames);
      } else {
        std::vector<float> l(left.size(), 0.25f), r(left.size(), 0.25f);
        float* ptrs[2] = {l.data(), r.data()};
        e->processReplacing(e, nullptr, ptrs, frames);
        std::copy(l.begin(), l.end(), left.begin());
      }
      return left;
    };
    // Offset 500 lies beyond a block without frames. If the event stayed queued, it would fall
    // into the middle of the next block, behind the note that is sent there at offset 0.
    SendMidi(effect, {{0xB0, 3, 90}}, {500});
    EXPECT_EQ(render(effect, 0), std::vector<double>(1, 0.25));  // nothing written
    EXPECT_EQ(plug->QueuedEventCount(), 0u);
    SendMidi(effect, {{0x90, 48, 110}}, {0});
    SendMidi(reference, {{0x90, 48, 110}}, {0});
    const std::vector<double> out = render(effect, 1024);
    const std::vector<double> alone = render(reference, 1024);
    // The first sample that is not exactly zero. It serves as the place where the note starts and
    // as the hint printed if the two outputs differ.
    size_t onset = 0;
    while (onset < out.size() && out[onset] == 0.0) ++onset;
    EXPECT_LE(onset, 64u + 64u);  // applied after the first chunk, heard within the next
    // The comparison is exact, sample by sample. It is reduced to one boolean so that a failure
    // prints the onset and not two lists of 1024 numbers.
    EXPECT_TRUE(out == alone) << "onset " << onset;
    CloseEffect(reference);
    Close();
  }
}

// A host block longer than the block size it announced is rendered in pieces; each piece takes
// the MIDI inside it, measured from the block's first frame, in both precisions.
TEST_F(MidiTest, ANoteInALongBlockSoundsAtItsOffsetInEveryPiece) {
  struct CASE {
    const char* name;
    int blockSize;
    bool doubles;
  };
  const CASE cases[] = {{"512, float", 512, false},
                        {"64, float", 64, false},
                        {"512, double", 512, true},
                        {"64, double", 64, true},
                        {"1000, double", 1000, true}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    Make();
    Initialise();
    // Replaces the 512 frames that Make announced, so the same host block of 4096 frames is cut
    // differently in each row.
    Dispatch(effect, effSetBlockSize, 0, c.blockSize);
    const auto render = [&](int frames) {
      std::vector<double> out(static_cast<size_t>(frames), 0.0);
      if (c.doubles) {
        std::vector<double> right(out.size());
        double* ptrs[2] = {out.data(), right.data()};
        effect->processDoubleReplacing(effect, nullptr, ptrs, frames);
      } else {
        const auto blocks = Render(frames);
        std::copy(blocks[0].begin(), blocks[0].end(), out.begin());
      }
      return out;
    };
    const auto onset = [](const std::vector<double>& out) {
      for (size_t i = 0; i < out.size(); ++i)
        if (out[i] != 0.0) return static_cast<int>(i);
      return -1;
    };
    // With pieces of 512 frames, offset 3000 is frame 440 of the sixth piece; with 64 it is frame
    // 56 of the 47th; with 1000 it is the first frame of the fourth. The rows thus cover a note
    // inside a piece and one exactly on a border.
    SendMidi(effect, {{0x90, 48, 110}}, {3000});
    const int first = onset(render(4096));
    EXPECT_GT(first, 3000);
    // The note may start at most 80 frames after its offset. An offset measured from the start of
    // a piece and not of the whole block would miss this window.
    EXPECT_LE(first, 3000 + 64 + 16);  // the chunk that holds it, then an envelope tick
    EXPECT_EQ(plug->QueuedEventCount(), 0u);
    // Released in a later long block, and a new note after it sounds again.
    SendMidi(effect, {{0x80, 48, 0}}, {10});
    render(4096);
    // The release gets 100 blocks of 512 frames, about 1.2 seconds at 44.1 kHz, to fade before the
    // level is checked.
    for (int block = 0; block < 100; ++block) render(512);
    const auto tail = render(512);
    EXPECT_LT(std::fabs(tail.back()), 1e-6);
    SendMidi(effect, {{0x90, 50, 110}}, {2100});
    const auto again = render(4096);
    // The fading note may leave tiny values behind, so the second onset is found by a threshold of
    // 1e-6 and not by the first sample other than zero. Crossing the threshold takes a little
    // longer, hence the 64 extra frames in the upper bound below.
    size_t loud = 0;
    while (loud < again.size() && std::fabs(again[loud]) < 1e-6) ++loud;
    EXPECT_GT(loud, 2100u);
    EXPECT_LE(loud, 2100u + 64 + 16 + 64);
    Close();
  }
}

// Whatever rate the host sets, odd or not a rate at all, every sample stays finite, and the
// ordinary rate again gives the sound back.
TEST_F(MidiTest, EveryRateAHostMaySetKeepsTheOutputFinite) {
  Make();
  Initialise();
  // Covers values that are not numbers, not finite, zero, negative or extremely small, and then
  // real but unusual rates up to 1 MHz. The rates run one after another on the same instance, so
  // whatever state one leaves is what the next starts with.
  const float rates[] = {std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(),
                         0.0f,
                         -44100.0f,
                         1e-30f,
                         0.5f,
                         1.0f,
                         1000.0f,
                         4000.0f,
                         8000.0f,
                         1e6f};
  for (float rate : rates) {
    SCOPED_TRACE(rate);
    Dispatch(effect, effSetSampleRate, 0, 0, nullptr, rate);
    for (int block = 0; block < 12; ++block) {
      // Within the 12 blocks, notes 30 and 36 start in blocks 0 and 6, and controller 123, all
      // notes off, follows in blocks 4 and 10. Each rate thus sees attack, held sound and release
      // twice.
      if (block % 6 == 0) SendMidi(effect, {{0x90, static_cast<unsigned char>(30 + block), 127}}, {5});
      if (block % 6 == 4) SendMidi(effect, {{0xB0, 123, 0}}, {5});
      for (const auto& channel : Render(512))
        for (float s : channel) ASSERT_TRUE(std::isfinite(s));
    }
  }
  // After all the odd rates the instance must still be usable. The lower bound on the peak catches
  // one that went silent, which the finite check alone would let pass, and the upper bound one
  // that became far too loud.
  Dispatch(effect, effSetSampleRate, 0, 0, nullptr, 44100.0f);
  SendMidi(effect, {{0x90, 48, 110}}, {0});
  float peak = 0.0f;
  for (int block = 0; block < 8; ++block) {
    const auto out = Render(512);
    for (float s : out[0]) peak = std::max(peak, std::fabs(s));
  }
  EXPECT_GT(peak, 0.01f);
  EXPECT_LT(peak, 2.0f);
}

// Two instances play the same notes at 48 kHz, one given a setting at 44.1 kHz before the host
// suspends it and changes the rate, the other given it after: both sound alike, bit for bit.
TEST_F(MidiTest, ASettingMadeBeforeARateChangeSoundsAsOneMadeAfterIt) {
  struct CASE {
    int id;
    float value;
  };
  for (const CASE& c : {CASE{36, 0.6f}, CASE{33, 0.6f}}) {  // portamento, LFO delay
    SCOPED_TRACE(c.id);
    Make();
    AEffect* after = MakeOnly()->GetAEffect();
    Initialise();
    // Only the first instance gets the setting here, still at 44.1 kHz. The other gets the same
    // value after the change, so a time kept in samples of the old rate would show as a
    // difference.
    SetParam(c.id, c.value);
    for (AEffect* e : {effect, after}) {
      // The host's usual order: suspend, set the rate, resume. Both instances go through the same
      // steps, which leaves the moment of the setting as the one thing that differs.
      Dispatch(e, effMainsChanged, 0, 0);
      Dispatch(e, effSetSampleRate, 0, 0, nullptr, 48000.0f);
      Dispatch(e, effMainsChanged, 0, 1);
    }
    SetParam(c.id, c.value, after);
    std::vector<float> outputs[2];
    for (int i = 0; i < 2; ++i) {
      AEffect* e = i == 0 ? effect : after;
      SetParam(0, 0.5f, e);  // single mode: every note glides
      SetParam(3, 0.9f, e);  // the LFO on oscillator 1's pitch
      for (int block = 0; block < 90; ++block) {
        if (block == 0) SendMidi(e, {{0x90, 48, 110}}, {0});
        // The second note starts 100 frames into block 30, at frame 15,460 of the output, while
        // the first is still held, so there is a pitch to glide from.
        if (block == 30) SendMidi(e, {{0x90, 60, 110}}, {100});
        const auto out = Render(512, e);
        outputs[i].insert(outputs[i].end(), out[0].begin(), out[0].end());
      }
    }
    // Finds the first frame that differs, so that a failure names the place. -1 means that the
    // outputs are equal throughout.
    int difference = -1;
    for (size_t i = 0; i < outputs[0].size() && difference < 0; ++i)
      if (outputs[0][i] != outputs[1][i]) difference = static_cast<int>(i);
    EXPECT_EQ(difference, -1);
    // Two silent outputs would also be equal, so the sound itself has to be shown to be there.
    EXPECT_GT(*std::max_element(outputs[0].begin(), outputs[0].end()), 0.01f);
    CloseEffect(after);
    Close();
  }
}

// A rate that is not a rate changes nothing anywhere: the plug-in and the engine keep 44.1 kHz,
// and asking for 44.1 kHz afterwards is no change, so a held note sounds on exactly as in an
// instance that was never asked.
TEST_F(MidiTest, ARefusedRateLeavesNoTraceAndTheHeldNoteSoundsOn) {
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), 0.0f, -44100.0f}) {
    SCOPED_TRACE(bad);
    Make();
    AEffect* untouched = MakeOnly()->GetAEffect();
    Initialise();
    std::vector<float> outputs[2];
    for (int block = 0; block < 40; ++block) {
      if (block == 0)
        for (AEffect* e : {effect, untouched}) SendMidi(e, {{0x90, 45, 110}}, {0});
      // By now both instances have played the note for ten blocks. The refused rate arrives while
      // it sounds, when a reset of voices or filters would be heard at once.
      if (block == 10) {
        Dispatch(effect, effSetSampleRate, 0, 0, nullptr, bad);
        // The plug-in base and the engine each keep a sample rate of their own, one in double and
        // one in float. Both are read by qualified access, since a refusal in just one of them
        // would let the two drift apart.
        EXPECT_EQ(plug->IPlugBase::GetSampleRate(), 44100.0);
        EXPECT_EQ(static_cast<Thrummel*>(plug)->GetSampleRate(), 44100.0f);
        Dispatch(effect, effSetSampleRate, 0, 0, nullptr, 44100.0f);
      }
      for (int i = 0; i < 2; ++i) {
        const auto out = Render(512, i == 0 ? effect : untouched);
        outputs[i].insert(outputs[i].end(), out[0].begin(), out[0].end());
      }
    }
    EXPECT_TRUE(outputs[0] == outputs[1]);
    // One sample of a sounding wave can happen to be zero, so two samples a few frames apart are
    // added up to show that the note is still heard at the end.
    EXPECT_GT(std::fabs(outputs[0].back()) + std::fabs(outputs[0][outputs[0].size() - 7]), 0.0f);
    CloseEffect(untouched);
    Close();
  }
}

// The loudest corner of the sound: eight voices through the 24 dB filter at full resonance ring
// at about +29 dBFS inside the engine. The host gets nothing above the ceiling just under +12 dBFS,
// and reaches it, so the ceiling is what holds the level.
TEST_F(MidiTest, NoOutputSamplePassesTheCeilingJustUnderTwelveDecibels) {
  Make();
  Initialise();
  const float settings[48] = {0.00f, 0.13f, 1.00f, 0.39f, 0.28f, 1.00f, 0.13f, 0.69f, 0.14f, 1.00f,
                              0.00f, 0.80f, 1.00f, 0.99f, 0.00f, 0.86f, 0.20f, 1.00f, 0.86f, 0.63f,
                              0.73f, 0.00f, 0.41f, 0.02f, 0.33f, 0.59f, 0.79f, 0.36f, 1.00f, 0.40f,
                              0.06f, 0.85f, 0.00f, 0.50f, 0.68f, 1.00f, 1.00f, 0.08f, 0.00f, 1.00f,
                              0.00f, 0.84f, 0.80f, 1.00f, 0.88f, 0.21f, 0.94f, 0.36f};
  // The values go straight to the engine and bypass the host's parameters, so no rounding to a
  // parameter's steps alters this particular sound.
  for (int id = 0; id < 48; ++id) static_cast<Thrummel*>(plug)->SetParameter(id, settings[id]);
  for (uint8_t note : {24, 31, 36, 43, 48, 55, 60, 67}) Midi(0x90, note, 127);
  float peak = 0.0f;
  for (int block = 0; block < 200; ++block)
    for (const auto& channel : Render(512))
      for (float s : channel) {
        ASSERT_TRUE(std::isfinite(s));
        peak = std::max(peak, std::fabs(s));
      }
  // Compared exactly: the peak must equal the ceiling, not just stay below it. A factor of 3.98 is
  // 20 log10(3.98), about 11.998 dB. A quieter sound would fail as well, because it would not show
  // that the ceiling is at work.
  EXPECT_EQ(peak, 3.98f);
}

TEST_F(MidiTest, MonoBuildWritesOnlyItsOneOutput) {
  Make({}, kMonoBuild);
  Initialise();
  Midi(0x90, 48, 110);
  // Render makes one buffer and one pointer for each output the effect record reports, so the mono
  // build gets an array with a single pointer in it.
  const auto out = Render(512);
  ASSERT_EQ(out.size(), 1u);
  double energy = 0.0;
  for (float s : out[0]) energy += static_cast<double>(s) * s;
  EXPECT_GT(energy, 0.0);
}

TEST_F(MidiTest, TheMidiIndicatorFollowsTheEngineCountdownOnePerStatusTick) {
  Make();
  Initialise();
  MidiIndicator* led = nullptr;
  IGraphics* g = plug->GetGUI();
  // The indicator has no accessor used here, so it is found by its type among the editor's
  // controls. The loop ends at the first match.
  for (int i = 0; i < g->NControls() && !led; ++i) led = dynamic_cast<MidiIndicator*>(g->GetControl(i));
  ASSERT_NE(led, nullptr);
  Midi(0x90, 50, 90);
  Render(64);  // the engine counts the event when it plays it
  std::vector<double> seen;
  for (int i = 0; i < 8; ++i) {
    Ticks(1);
    seen.push_back(led->GetBinding().GetValue(0));
  }
  // The first tick shows 5 and each further one is lower by one. After 0 the value stays at 0 and
  // does not go below, which the last two ticks check.
  EXPECT_EQ(seen, (std::vector<double>{5, 4, 3, 2, 1, 0, 0, 0}));
}

using StateTest = PlugFixture;

TEST_F(StateTest, ProgramListAnswersFromTheEngine) {
  Make();
  EXPECT_EQ(plug->NPresets(), 100);
  EXPECT_STREQ(plug->GetPresetName(7), Presets().GetName(7));
  for (int bad : {-1, 100, 1000}) {
    SCOPED_TRACE(bad);
    EXPECT_STREQ(plug->GetPresetName(bad), "");
  }
  EXPECT_TRUE(plug->RestorePreset(0));  // the current one: nothing reloads
  EXPECT_TRUE(plug->RestorePreset(9));
  EXPECT_EQ(plug->GetCurrentPresetIdx(), 9);
  // Programs the instrument does not have select nothing (the engine would wrap them round).
  for (VstIntPtr bad : {VstIntPtr{-1}, VstIntPtr{100}, VstIntPtr{150}, VstIntPtr{1} << 40}) {
    // The bad values fail in different ways. 150 would become 50 if wrapped at 100 programs. 1 <<
    // 40 has zeros in its lower 32 bits, so cutting it down to an int before the range check would
    // turn it into the valid program 0.
    SCOPED_TRACE(static_cast<long long>(bad));
    effect->dispatcher(effect, effSetProgram, 0, bad, nullptr, 0.0f);
    EXPECT_EQ(plug->GetCurrentPresetIdx(), 9);
  }
  EXPECT_FALSE(plug->RestorePreset(100));
}

TEST_F(StateTest, RefusedBlocksAndNegativePositionsAnswerMinusOne) {
  Make();
  ByteChunk good;
  ASSERT_TRUE(plug->SerializeState(&good, true));
  EXPECT_EQ(good.GetSize(), 5505);
  // The first 100 bytes of a good block, so the content is right as far as it goes and the length
  // is the reason for the refusal.
  ByteChunk shortBlock(good.GetData(), 100);
  struct Case {
    const char* name;
    ByteChunk* chunk;
    int start;
    int expected;
  } cases[] = {{"whole block", &good, 0, 5505},
               {"short block", &shortBlock, 0, -1},
               {"negative position", &good, -1, -1},
               {"position past the end", &good, 6000, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // On success the answer is the position after the block that was read, here 0 + 5505. A caller
    // can go on reading there, and -1 cannot be mistaken for such a position.
    EXPECT_EQ(plug->UnserializeState(c.chunk, c.start, true), c.expected);
  }
}

TEST_F(StateTest, AStateRestoredBeforeStartUpKeepsItsProgram) {
  Make();
  Initialise();
  SetParam(0, 0.0f);  // any edit: the second instance must not see it as program 0
  plug->RestorePreset(7);
  std::vector<uint8_t> chunk;
  {
    void* data = nullptr;
    const VstIntPtr size = effect->dispatcher(effect, effGetChunk, 0, 0, &data, 0.0f);
    ASSERT_GT(size, 0);
    // The data pointer is filled in by the plug-in. The bytes are copied out here because the
    // instance is closed before they are used.
    chunk.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  }
  EXPECT_EQ(chunk.size(), 8u + 5505u);
  Close();

  Make();
  // The state arrives between opening and start-up. Start-up would otherwise play program 0, so
  // program 7 being current after Initialise shows that the restored state takes precedence.
  effect->dispatcher(effect, effSetChunk, 0, static_cast<VstIntPtr>(chunk.size()), chunk.data(), 0.0f);
  EXPECT_TRUE(plug->IsStateRestored());
  Initialise();
  EXPECT_EQ(plug->GetCurrentPresetIdx(), 7);
  EXPECT_EQ(Shown(plug->PresetNumberLCD()), "07");
}

TEST_F(StateTest, AHostRenameNamesTheEnginesProgramInTheListTheDisplayAndTheState) {
  Make();
  Initialise();
  auto dispatch = [](AEffect* e, VstInt32 op, VstInt32 idx, VstIntPtr value, void* ptr) {
    return e->dispatcher(e, op, idx, value, ptr, 0.0f);
  };
  auto currentName = [&](AEffect* e) {
    char name[kVstMaxProgNameLen + 1] = {};
    dispatch(e, effGetProgramName, 0, 0, name);
    return std::string(name);
  };
  auto listedName = [&](AEffect* e, int idx) {
    char name[kVstMaxProgNameLen + 1] = {};
    dispatch(e, effGetProgramNameIndexed, idx, 0, name);
    return std::string(name);
  };
  dispatch(effect, effSetProgram, 0, 3, nullptr);
  const std::string before = currentName(effect);
  struct Case {
    const char* name;
    const char* given;
    std::string expected;
  } cases[] = {{"a name", "Renamed", "Renamed"},
               {"cut to 19 characters", "A name of twenty-six chars", "A name of twenty-si"},
               {"an empty text renames nothing", "", "A name of twenty-si"}};
  // The rows run in order on program 3, and the last one depends on the one before: an empty name
  // has to leave the shortened name in place.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char given[kVstMaxProgNameLen + 8] = {};
    std::snprintf(given, sizeof given, "%s", c.given);
    EXPECT_EQ(dispatch(effect, effSetProgramName, 0, 0, given), 0);
    EXPECT_EQ(currentName(effect), c.expected);
    EXPECT_EQ(listedName(effect, 3), c.expected);
    EXPECT_EQ(Shown(plug->PresetNameLCD()), c.expected);
    // The expected name must differ from the one the program had at first. Otherwise a rename that
    // did nothing could pass.
    EXPECT_NE(c.expected, before);
  }
  // The program keeps its name when the host leaves it and comes back; others keep theirs.
  dispatch(effect, effSetProgram, 0, 4, nullptr);
  EXPECT_EQ(listedName(effect, 4), Presets().GetName(4));
  dispatch(effect, effSetProgram, 0, 3, nullptr);
  EXPECT_EQ(currentName(effect), "A name of twenty-si");
  EXPECT_EQ(Shown(plug->PresetNameLCD()), "A name of twenty-si");

  // Saved and restored in another instance, as a host's project is.
  void* data = nullptr;
  const VstIntPtr size = dispatch(effect, effGetChunk, 0, 0, &data);
  ASSERT_GT(size, 0);
  std::vector<uint8_t> chunk(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  Close();
  Make();
  dispatch(effect, effSetChunk, 0, static_cast<VstIntPtr>(chunk.size()), chunk.data());
  Initialise();
  // Only the chunk connects the two instances, so both the program number and the new name must
  // have travelled in it.
  EXPECT_EQ(dispatch(effect, effGetProgram, 0, 0, nullptr), 3);
  EXPECT_EQ(currentName(effect), "A name of twenty-si");
  EXPECT_EQ(listedName(effect, 3), "A name of twenty-si");
  EXPECT_EQ(Shown(plug->PresetNameLCD()), "A name of twenty-si");
}

TEST_F(StateTest, TheStateChunkRoundTripsByteForByte) {
  Make();
  Initialise();
  SetParam(16, 0.3f);
  plug->RestorePreset(12);
  void* data = nullptr;
  VstIntPtr size = effect->dispatcher(effect, effGetChunk, 0, 0, &data, 0.0f);
  // Copied before the second instance is asked, because the same data variable is filled again
  // below.
  std::vector<uint8_t> first(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  AEffect* second = MakeOnly()->GetAEffect();
  // The second instance has not been through start-up, since no timer has run after it was made.
  // Taking a state and giving it back therefore has to work in that phase too.
  second->dispatcher(second, effSetChunk, 0, size, first.data(), 0.0f);
  size = second->dispatcher(second, effGetChunk, 0, 0, &data, 0.0f);
  std::vector<uint8_t> again(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  EXPECT_EQ(again, first);
  CloseEffect(second);
}

using DisplayTest = PlugFixture;

TEST_F(DisplayTest, ShowsNothingBeforeStartUpThenTheProgramAndItsEditedMark) {
  Make();
  // A value of 0.5 is the button's step of ten, so the program does change while the display stays
  // blank.
  SetParam(Thrumplug::kProgramUp, 0.5f);  // acts before start-up, shows nothing
  EXPECT_EQ(Shown(plug->PresetNumberLCD()), "");
  Initialise();
  plug->RestorePreset(7);
  EXPECT_EQ(Shown(plug->PresetNameLCD()), Presets().GetName(7));
  EXPECT_EQ(Shown(plug->PresetNumberLCD()), "07");
  SetParam(20, 0.1f);
  plug->UpdatePresetDisplay(-1);
  EXPECT_EQ(Shown(plug->PresetNumberLCD()), "*07");
}

TEST_F(DisplayTest, AfterAnImportTheNameLineReturnsToTheImportedProgram) {
  Make();
  Initialise();
  const std::string patch = tmp / "patch.mid";
  {
    // The presets are reached directly and not through one of the plug-in's own calls, so the test
    // takes the plug-in's mutex itself. The inner scope releases it as soon as the export is done.
    IPlugBase::IMutexLock lock(plug);
    Presets().ExportPreset(patch.c_str(), DUMP_SINGLE, PRODUCT_RACK);
  }
  // The stream is a temporary, so the file is closed and its text written out by the end of this
  // statement, before anything tries to import it.
  std::ofstream(tmp / "junk.mid") << "no patch";
  struct Case {
    const char* name;
    std::string path;
    const char* status;
    bool imported;
  } cases[] = {{"a patch", patch, "Import ok", true}, {"no patch", tmp / "junk.mid", "Invalid File", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The patch was exported from program 0. Program 7 is made current first so that the import
    // changes the name visibly. The failing row uses program 8, which must keep its own.
    plug->RestorePreset(c.imported ? 7 : 8);
    const std::string replaced = Presets().GetName(c.imported ? 7 : 8);
    {
      IPlugBase::IMutexLock lock(plug);
      Presets().ImportPreset(c.path.c_str());
    }
    const std::string playing = Presets().GetCurrentNameRecord();
    EXPECT_EQ(playing != replaced, c.imported) << playing;
    EXPECT_EQ(Shown(plug->PresetNameLCD()), c.status);
    // The status text only covers the line for a while. The text beneath it must already be the
    // new program's name, since that is what appears when the status ends.
    EXPECT_EQ(std::string(plug->PresetNameLCD()->GetPersistentText().c_str()), playing);
    At(clock->NowNs() / 1'000'000 + 2100);  // the status gives way
    EXPECT_EQ(Shown(plug->PresetNameLCD()), playing);
  }
}

TEST_F(DisplayTest, ProgramButtonsStepAndWrap) {
  Make();
  Initialise();
  struct Case {
    int start, id;
    float value;
    int expected;
  } cases[] = {{99, Thrumplug::kProgramUp, 1.0f, 0},    {0, Thrumplug::kProgramDown, 1.0f, 99},
               {95, Thrumplug::kProgramUp, 0.5f, 0},    {5, Thrumplug::kProgramDown, 0.5f, 99},
               {50, Thrumplug::kProgramDown, 0.5f, 40}, {40, Thrumplug::kProgramUp, 1.0f, 41},
               {40, Thrumplug::kProgramUp, 0.0f, 40}};
  // 1.0 steps by one and 0.5 by ten. A step past either end lands on the other end and carries
  // nothing over: 95 + 10 gives 0, not 5, and 5 - 10 gives 99. A step that stays inside is plain
  // arithmetic, as in 50 - 10 = 40.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.id) + " " + std::to_string(c.value));
    plug->RestorePreset(c.start);
    SetParam(c.id, c.value);
    SetParam(c.id, 0.0f);
    EXPECT_EQ(plug->GetCurrentPresetIdx(), c.expected);
  }
}

TEST_F(DisplayTest, WriteModeTakesTwoStorePressesAndSavesTheEditedSound) {
  Make();
  Initialise();
  plug->RestorePreset(12);
  SetParam(16, 0.77f);
  // Taken before write mode starts, so the stored program can be compared at the end with the
  // sound as it was edited.
  const std::vector<unsigned char> edited(Presets().GetEditBuffer(), Presets().GetEditBuffer() + 34);
  char name12[20] = {};
  Presets().GetName(12, name12);

  SetParam(Thrumplug::kWriteMode, 1.0f);
  EXPECT_EQ(Shown(plug->PresetNameLCD()), "Write to ?   12");
  EXPECT_EQ(Shown(plug->PresetNumberLCD()), name12);
  // The first press only arms the overwrite and changes the prompt. The release in between makes
  // the next 1.0 a second press.
  SetParam(Thrumplug::kStore, 1.0f);
  SetParam(Thrumplug::kStore, 0.0f);
  EXPECT_EQ(Shown(plug->PresetNameLCD()), "Overwrite ?   12");
  SetParam(Thrumplug::kStore, 1.0f);
  SetParam(Thrumplug::kStore, 0.0f);
  EXPECT_EQ(Shown(plug->PresetNameLCD()), "Program Saved");
  EXPECT_EQ(Shown(plug->PresetNumberLCD()), "");
  // Saving ends write mode, and the host must see its parameter go back to 0, or it would show a
  // mode that is no longer on.
  EXPECT_FLOAT_EQ(GetParam(Thrumplug::kWriteMode), 0.0f);
  EXPECT_EQ(std::vector<unsigned char>(Presets().GetStoredPreset(12), Presets().GetStoredPreset(12) + 34),
            edited);
  EXPECT_FALSE(Presets().IsEdited());
  At(clock->NowNs() / 1'000'000 + 2100);  // the temporary texts give way
  EXPECT_EQ(Shown(plug->PresetNameLCD()), name12);
  EXPECT_EQ(Shown(plug->PresetNumberLCD()), "12");
}

TEST_F(DisplayTest, WriteTargetWrapsAndAStorePressWithoutWriteModeDoesNothing) {
  Make();
  Initialise();
  SetParam(Thrumplug::kStore, 1.0f);
  EXPECT_FALSE(plug->OverwriteArmed());
  struct Case {
    int start, id, expected;
  } cases[] = {
      {95, Thrumplug::kProgramUp, 0}, {5, Thrumplug::kProgramDown, 99}, {40, Thrumplug::kProgramUp, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    plug->RestorePreset(c.start);
    SetParam(Thrumplug::kWriteMode, 0.0f);
    // The mode is switched off and on again for each row, because entering it is what sets the
    // target to the current program. The target left by the row before would otherwise remain.
    SetParam(Thrumplug::kWriteMode, 1.0f);
    EXPECT_EQ(plug->WriteTarget(), c.start);
    SetParam(c.id, 0.5f);  // a press: step 10
    SetParam(c.id, 0.0f);
    EXPECT_EQ(plug->WriteTarget(), c.expected);
    EXPECT_FALSE(plug->OverwriteArmed());
    // In write mode the program buttons move the target alone. The program that plays must stay,
    // since its edited sound is what is to be saved.
    EXPECT_EQ(plug->GetCurrentPresetIdx(), c.start);
  }
  // A held button steps by one.
  SetParam(Thrumplug::kProgramUp, 1.0f);
  // Write mode is still on from the last row, whose target was 50, so one step gives 51.
  EXPECT_EQ(plug->WriteTarget(), 51);
}

TEST_F(DisplayTest, KeypadEntrySelectsTwoDigitProgramsAndDropsALoneDigit) {
  Make();
  Initialise();
  SetParam(Thrumplug::kAlwaysKeypadEntry, 1.0f);
  EXPECT_TRUE(plug->OnKeyDown('4', nullptr));
  // The first digit is shown with a placeholder behind it and selects nothing yet. The second one
  // completes 42 and selects at once, without an enter key.
  EXPECT_EQ(Shown(plug->PresetNameLCD()), "Prog Number");
  EXPECT_EQ(Shown(plug->PresetNumberLCD()), "4_");
  plug->OnKeyDown('2', nullptr);
  EXPECT_EQ(plug->GetCurrentPresetIdx(), 42);
  EXPECT_EQ(Shown(plug->PresetNumberLCD()), "42");

  plug->OnKeyDown('7', nullptr);
  // A single 7 is waiting for its second digit. Once 2.1 seconds pass, it is dropped and the
  // display goes back to program 42.
  At(clock->NowNs() / 1'000'000 + 2100);
  EXPECT_EQ(plug->GetCurrentPresetIdx(), 42);
  EXPECT_EQ(Shown(plug->PresetNumberLCD()), "42");
  // Without the preference digits do nothing, but the editor passes no key on either way.
  SetParam(Thrumplug::kAlwaysKeypadEntry, 0.0f);
  EXPECT_TRUE(plug->OnKeyDown('1', nullptr));
  EXPECT_EQ(Shown(plug->PresetNameLCD()), Presets().GetName(42));
}

TEST_F(DisplayTest, ATouchedParameterShowsItsNameAndValueWithItsLabel) {
  Make();
  Initialise();
  struct Case {
    int id;
    const char* name;
    bool shown;
    bool labelled;
  } cases[] = {{16, "Filter Cutoff", true, true},
               {17, "Resonance", true, false},  // label byte above 126: not appended
               {kKeyboardOctave, "Keyboard Octave", true, false},
               {Thrumplug::kCompare, "Compare", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts the program's name and number back, so a text left by the row before cannot pass for
    // this row's, and Compare can be seen to change nothing.
    plug->UpdatePresetDisplay(-1);
    Thrumplug::UpdateDisplayCallback(plug, c.id);
    if (!c.shown) {
      EXPECT_EQ(Shown(plug->PresetNameLCD()), Presets().GetName(0));
      continue;
    }
    EXPECT_EQ(Shown(plug->PresetNameLCD()), c.name);
    const std::string value = Shown(plug->PresetNumberLCD());
    // The length is tested first, because size() - 2 on a shorter string would wrap round to a
    // huge unsigned position and substr would throw.
    EXPECT_EQ(value.size() >= 2 && value.substr(value.size() - 2) == " %", c.labelled) << value;
  }
  Thrumplug::UpdateDisplayCallback(nullptr, 16);  // null user data: nothing
}

using KnobClickTest = PlugFixture;

// The engine reports a program's value in its own resolution (byte / 255); the host sees the
// parameter's normalised value after its plain value was rounded to the parameter's steps. A
// click without movement pushes the knob's value: that must be the host's value, not the
// engine's, or a mere click writes automation.
TEST_F(KnobClickTest, AClickWithoutMovementSendsTheHostItsOwnValue) {
  // Has to come before Make, since an instance decides on the dialog when it is built. With the
  // dialog up, the click would reach it and not the knob.
  SkipFirstUseDialog();
  // Parameter 7 is an integer 0..127 in the stand-in description.
  const ComponentOptions options = WithKnob(7);
  Make(options);
  Initialise();
  IGraphics* g = plug->GetGUI();
  ASSERT_NE(g, nullptr);
  ASSERT_FALSE(g->IsModal());
  const float reports[] = {3.0f / 255.0f, 0.5f, 200.0f / 255.0f, 1.0f / 3.0f};
  for (const float report : reports) {
    SCOPED_TRACE(report);
    // Example: a report of 3/255 is 1.49 of the 127 steps and is rounded to 1, so the host reads
    // 1/127, about 0.0079, and not the reported 0.0118. A knob that kept the report would push the
    // wrong one of the two.
    plug->OnParamChange(7, report);  // as the engine reports a program's value
    const float hostValue = GetParam(7);
    RecordingHost::Get().Clear();
    IMouseMod left(true);
    // The knob lies at (100, 100) and is 24 x 90 pixels, so (112, 145) is its centre. The release
    // is at the same point, which makes this a click without a drag.
    g->OnMouseDown(112, 145, &left);
    g->OnMouseUp(112, 145);
    const std::vector<HostCall> sets = RecordingHost::Get().Calls(audioMasterAutomate, effect);
    ASSERT_FALSE(sets.empty());  // the knob pushes on press and release
    for (const HostCall& c : sets) {
      EXPECT_EQ(c.index, 7);
      // An exact comparison on purpose: a difference in the last bits would already be a new value
      // for a host that is recording automation.
      EXPECT_EQ(c.opt, hostValue);
    }
    EXPECT_EQ(GetParam(7), hostValue);
  }
}

// The LFO speed knob (32) takes no input while the LFO runs in time with the host (34 not 0),
// after every road that changes 34. Factory program 85 ("WowTalk Bass") runs in time with
// quarter notes (sync "4th", stored byte 24 clocks); programs 0, 1 and 84 do not (sync "Off").
class LFOSpeedGreyTest : public PlugFixture {
 protected:
  static constexpr int kSynced = 85, kFree = 84;
  static constexpr float kSync4th = 10.0f / 15.0f;  // the host's value of "4th"

  void SetUp() override {
    PlugFixture::SetUp();
    // Comes after the base SetUp, which points the preference store to the temporary folder, and
    // before any test makes an instance, which is when the flag is read.
    SkipFirstUseDialog();
  }

  // What a drag on the knob does, through the editor's hit test: whether the knob and the host
  // parameter move. It drags towards the middle, so a knob at either end moves as well.
  bool KnobTakesDrags() {
    IGraphics* g = plug->GetGUI();
    const float before = GetParam(Thrumplug::kLFOSpeed);
    // Starts at the knob's centre, 145, and moves 20 pixels: down to 165 from the upper half of
    // the range, up to 125 from the lower. A live knob that is tried leaves the LFO speed changed.
    const int to = before > 0.5f ? 165 : 125;
    IMouseMod left(true);
    g->OnMouseDown(112, 145, &left);
    g->OnMouseDrag(112, to, &left);
    g->OnMouseUp(112, to);
    return GetParam(Thrumplug::kLFOSpeed) != before;
  }

  void Program(int n) { effect->dispatcher(effect, effSetProgram, 0, n, nullptr, 0.0f); }
  // Plays what is queued: a MIDI message takes effect in the engine when a block is rendered, so
  // the MIDI roads need this before their result is checked.
  void Block() { Render(64); }
  // Index 0 asks for the whole bank and index 1 for the current program. The bytes are copied
  // because the memory belongs to the plug-in, and an answer without data gives an empty vector.
  std::vector<uint8_t> Chunk(int index) {
    void* data = nullptr;
    const VstIntPtr size = effect->dispatcher(effect, effGetChunk, index, 0, &data, 0.0f);
    return size > 0 ? std::vector<uint8_t>(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size)
                    : std::vector<uint8_t>();
  }
  // The chunk is taken by value because the dispatcher wants a pointer to writable memory, and the
  // saved chunks are used again by their callers.
  void SetChunk(int index, std::vector<uint8_t> chunk) {
    effect->dispatcher(effect, effSetChunk, index, static_cast<VstIntPtr>(chunk.size()), chunk.data(), 0.0f);
  }
  // The current program as a patch file.
  std::string Exported(const char* name) {
    const std::string path = tmp / name;
    IPlugBase::IMutexLock lock(plug);
    Presets().ExportPreset(path.c_str(), DUMP_SINGLE, PRODUCT_RACK);
    return path;
  }
  void Import(const std::string& path) {
    IPlugBase::IMutexLock lock(plug);
    Presets().ImportPreset(path.c_str());
  }
  void Editor(int id, double normalized) { plug->SetParameterFromGUI(id, normalized, WDL_String("")); }
  // Turns the keypad preference on first, as digits are ignored without it, and leaves it on. Two
  // digits are needed to select a program.
  void Keys(const char* digits) {
    SetParam(Thrumplug::kAlwaysKeypadEntry, 1.0f);
    for (const char* d = digits; *d; ++d) plug->OnKeyDown(*d, nullptr);
  }

  const ComponentOptions options = WithKnob(Thrumplug::kLFOSpeed);  // as the instrument has it
};

TEST_F(LFOSpeedGreyTest, TheKnobIsDeadWhileSyncIsOnAfterEveryRoadThatChangesIt) {
  // Sync is byte 31 of a program's 34, so for program 85 this is byte 2921 of the bank. The table
  // below relies on these four values, and a changed factory bank stops the test here and not in
  // some row.
  ASSERT_EQ(PRESET_MANAGER::FactoryPreset[kSynced * 34 + 31], 24);
  ASSERT_EQ(PRESET_MANAGER::FactoryPreset[kFree * 34 + 31], 0);
  ASSERT_EQ(PRESET_MANAGER::FactoryPreset[0 * 34 + 31], 0);
  ASSERT_EQ(PRESET_MANAGER::FactoryPreset[1 * 34 + 31], 0);
  // Each case starts on a new instance after start-up on program 0 (sync "Off", the knob live)
  // unless it says otherwise. Cases that end on "Off" first turn sync on through the host's
  // setParameter, so that the knob starts grayed out.
  struct Case {
    const char* road;
    std::function<void()> beforeStartUp;  // null: nothing
    bool startUp;
    std::function<void()> then;
    bool dead;
  } cases[] = {
      {"a new instance, sync at its default Off", nullptr, false, [] {}, false},
      {"start-up on program 0", nullptr, true, [] {}, false},
      {"start-up on the host's program 85", [&] { Program(kSynced); }, true, [] {}, true},
      {"start-up after the host's sync on, program 0", [&] { SetParam(Thrumplug::kLFOSyncRate, kSync4th); },
       true, [] {}, false},
      {"host setParameter on", nullptr, true, [&] { SetParam(Thrumplug::kLFOSyncRate, kSync4th); }, true},
      {"host setParameter off", nullptr, true,
       [&] {
         SetParam(Thrumplug::kLFOSyncRate, kSync4th);
         SetParam(Thrumplug::kLFOSyncRate, 0.0f);
       },
       false},
      {"editor's menu on", nullptr, true, [&] { Editor(Thrumplug::kLFOSyncRate, kSync4th); }, true},
      {"mapping server off", nullptr, true,
       [&] {
         SetParam(Thrumplug::kLFOSyncRate, kSync4th);
         plug->SetParamValue(Thrumplug::kLFOSyncRate, 0.0f);
       },
       false},
      {"host program 85", nullptr, true, [&] { Program(kSynced); }, true},
      {"host program 84", nullptr, true,
       [&] {
         SetParam(Thrumplug::kLFOSyncRate, kSync4th);
         Program(kFree);
       },
       false},
      {"keypad 85", nullptr, true, [&] { Keys("85"); }, true},
      {"keypad 84", nullptr, true,
       [&] {
         SetParam(Thrumplug::kLFOSyncRate, kSync4th);
         Keys("84");
       },
       false},
      {"program button up, 84 to 85", nullptr, true,
       [&] {
         Program(kFree);
         Editor(Thrumplug::kProgramUp, 1.0);
         Editor(Thrumplug::kProgramUp, 0.0);
       },
       true},
      {"program button up, 0 to 1", nullptr, true,
       [&] {
         SetParam(Thrumplug::kLFOSyncRate, kSync4th);
         Editor(Thrumplug::kProgramUp, 1.0);
         Editor(Thrumplug::kProgramUp, 0.0);
       },
       false},
      {"program button down, 95 to 85", nullptr, true,
       [&] {
         Program(95);
         // The step of ten takes 95 down to 85. The release that follows must not step again, or
         // the synced program would be left.
         Editor(Thrumplug::kProgramDown, 0.5);
         Editor(Thrumplug::kProgramDown, 0.0);
       },
       true},
      {"MIDI program change 85", nullptr, true,
       [&] {
         Midi(0xC0, kSynced, 0);
         Block();
       },
       true},
      {"MIDI program change 84", nullptr, true,
       [&] {
         SetParam(Thrumplug::kLFOSyncRate, kSync4th);
         Midi(0xC0, kFree, 0);
         Block();
       },
       false},
      {"MIDI sync controller 10", nullptr, true,
       [&] {
         Midi(0xB0, 18, 10);
         Block();
       },
       true},
      {"MIDI sync controller 0", nullptr, true,
       [&] {
         SetParam(Thrumplug::kLFOSyncRate, kSync4th);
         Midi(0xB0, 18, 0);
         Block();
       },
       false},
      {"bank chunk on program 85", nullptr, true,
       [&] {
         // The chunk is taken while program 85 plays, and then program 0 is selected. Loading it
         // therefore has to change sync from off to on, which a road that forgot the knob would
         // get wrong.
         Program(kSynced);
         const std::vector<uint8_t> chunk = Chunk(0);
         Program(0);
         SetChunk(0, chunk);
       },
       true},
      {"bank chunk on program 0", nullptr, true,
       [&] {
         const std::vector<uint8_t> chunk = Chunk(0);
         SetParam(Thrumplug::kLFOSyncRate, kSync4th);
         SetChunk(0, chunk);
       },
       false},
      {"program chunk on program 85", nullptr, true,
       [&] {
         Program(kSynced);
         const std::vector<uint8_t> chunk = Chunk(1);
         Program(0);
         SetChunk(1, chunk);
       },
       true},
      {"program chunk on program 0", nullptr, true,
       [&] {
         const std::vector<uint8_t> chunk = Chunk(1);
         SetParam(Thrumplug::kLFOSyncRate, kSync4th);
         SetChunk(1, chunk);
       },
       false},
      {"import of program 85", nullptr, true,
       [&] {
         Program(kSynced);
         const std::string patch = Exported("85.mid");
         Program(0);
         Import(patch);
       },
       true},
      {"import of program 0", nullptr, true,
       [&] {
         const std::string patch = Exported("0.mid");
         SetParam(Thrumplug::kLFOSyncRate, kSync4th);
         Import(patch);
       },
       false},
      {"restore of program 85", nullptr, true,
       [&] {
         Program(kSynced);
         // The host turns off the sync that program 85 has stored. Restoring the current program
         // brings the stored value back, so the knob has to go dead again.
         SetParam(Thrumplug::kLFOSyncRate, 0.0f);
         Editor(Thrumplug::kRestore, 0.5);
       },
       true},
      {"restore of program 0", nullptr, true,
       [&] {
         SetParam(Thrumplug::kLFOSyncRate, kSync4th);
         Editor(Thrumplug::kRestore, 0.5);
       },
       false},
      {"restore of all programs, to program 0", nullptr, true,
       [&] {
         Program(kSynced);
         SetParam(Thrumplug::kLFOSyncRate, kSync4th);
         // Restoring all programs also goes back to program 0. Had the instrument stayed on 85,
         // sync would be on again from the stored program and the knob would be dead.
         Editor(Thrumplug::kRestore, 1.0);
       },
       false},
      {"compare on program 85", nullptr, true,
       [&] {
         Program(kSynced);
         SetParam(Thrumplug::kLFOSyncRate, 0.0f);
         SetParam(Thrumplug::kCompare, 1.0f);
       },
       true},
      {"compare on program 0", nullptr, true,
       [&] {
         SetParam(Thrumplug::kLFOSyncRate, kSync4th);
         SetParam(Thrumplug::kCompare, 1.0f);
       },
       false},
      // While comparing, a change of 34 reaches the controls but not the sound; compare off plays
      // the edited sound again.
      {"compare off, edited on", nullptr, true,
       [&] {
         SetParam(Thrumplug::kLFOSyncRate, kSync4th);
         SetParam(Thrumplug::kCompare, 1.0f);
         // During compare the stored program 0 plays with sync off, and this write must not change
         // the edited sound kept aside. Leaving compare brings that sound back with sync on,
         // although the host's last write was 0.
         SetParam(Thrumplug::kLFOSyncRate, 0.0f);
         SetParam(Thrumplug::kCompare, 0.0f);
       },
       true},
      {"compare off, edited off", nullptr, true,
       [&] {
         Program(kSynced);
         SetParam(Thrumplug::kLFOSyncRate, 0.0f);
         SetParam(Thrumplug::kCompare, 1.0f);
         SetParam(Thrumplug::kLFOSyncRate, kSync4th);
         SetParam(Thrumplug::kCompare, 0.0f);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.road);
    Make(options);
    ASSERT_FALSE(plug->GetGUI()->IsModal());
    if (c.beforeStartUp) c.beforeStartUp();
    if (c.startUp) Initialise();
    c.then();
    // The host's value is checked first. It shows that the road had its intended effect on sync,
    // so a failure of the next check lies with the knob.
    EXPECT_EQ(GetParam(Thrumplug::kLFOSyncRate) != 0.0f, c.dead) << GetParam(Thrumplug::kLFOSyncRate);
    EXPECT_EQ(KnobTakesDrags(), !c.dead);
    Close();
  }
}

// A long walk of random roads on one instance: after every step the knob takes drags exactly
// when the value the host reads for 34 is 0 and, outside compare, the engine's own sync rate
// agrees with the host's.
TEST_F(LFOSpeedGreyTest, ARandomWalkOfRoadsKeepsTheKnobWithTheHostsValue) {
  Make(options);
  Initialise();
  Program(kSynced);
  // The bank and program chunks and the patches are taken once, from unedited programs 85 and 0.
  // The walk can then load them at any step with a known sync value.
  const std::vector<uint8_t> bank85 = Chunk(0), program85 = Chunk(1);
  const std::string patch85 = Exported("85.mid");
  Program(0);
  const std::vector<uint8_t> bank0 = Chunk(0), program0 = Chunk(1);
  const std::string patch0 = Exported("0.mid");
  const int programs[] = {0, 1, 84, 85, 94, 97};
  // The seed is fixed and the C++ standard lays down this generator's sequence. Taking remainders,
  // where a library distribution could differ between implementations, gives the same walk
  // everywhere, so a failing step can be repeated.
  std::mt19937 random(26);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  int synced = 0, free = 0;
  for (int step = 0; step < 400; ++step) {
    // Twelve roads: 0 to 10 have their own case and 11 falls to the default, which only renders.
    // The program and the rate are drawn at every step, whether or not the road uses them.
    const int road = pick(12);
    const int program = programs[pick(6)];
    // One of the sixteen positions k / 15. Only k = 0 means off, so most of the direct writes turn
    // sync on, while the programs and controller values bring it back to off.
    const float rate = static_cast<float>(pick(16)) / 15.0f;
    SCOPED_TRACE("step " + std::to_string(step) + " road " + std::to_string(road));
    switch (road) {
      case 0:
        Program(program);
        break;
      case 1: {
        const char digits[] = {static_cast<char>('0' + program / 10), static_cast<char>('0' + program % 10),
                               0};
        Keys(digits);
        break;
      }
      case 2: {
        const int id = pick(2) ? Thrumplug::kProgramUp : Thrumplug::kProgramDown;
        Editor(id, pick(2) ? 1.0 : 0.5);
        Editor(id, 0.0);
        break;
      }
      case 3:
        Midi(0xC0, static_cast<uint8_t>(program), 0);
        Block();
        break;
      case 4:
        Midi(0xB0, 18, static_cast<uint8_t>(pick(16)));
        Block();
        break;
      case 5:
        SetParam(Thrumplug::kLFOSyncRate, rate);
        break;
      case 6:
        Editor(Thrumplug::kLFOSyncRate, rate);
        break;
      case 7:
        // Flips compare, so the walk spends stretches of steps inside it, where the other roads
        // can meet it in either state.
        SetParam(Thrumplug::kCompare, GetParam(Thrumplug::kCompare) != 0.0f ? 0.0f : 1.0f);
        break;
      case 8:
        switch (pick(4)) {
          case 0:
            SetChunk(0, bank85);
            break;
          case 1:
            SetChunk(0, bank0);
            break;
          case 2:
            SetChunk(1, program85);
            break;
          default:
            SetChunk(1, program0);
            break;
        }
        break;
      case 9:
        Import(pick(2) ? patch85 : patch0);
        break;
      case 10:
        Editor(Thrumplug::kRestore, 0.5);
        break;
      default:
        Block();
        break;
    }
    const float host = GetParam(Thrumplug::kLFOSyncRate);
    (host != 0.0f ? synced : free) += 1;
    // Asserted at every step and fatal, because one mismatch would carry over into the following
    // steps and hide where it began.
    ASSERT_EQ(KnobTakesDrags(), host == 0.0f) << host;
    // While comparing, a host write moves the controls but not the sound, so the engine and the
    // host may rightly disagree. The engine's value is checked only outside that state.
    if (GetParam(Thrumplug::kCompare) == 0.0f) {
      IPlugBase::IMutexLock lock(plug);
      const float engine = plug->GetParameterManager().GetValue(Thrumplug::kLFOSyncRate);
      // Only zero against non-zero is compared. The engine and the host parameter have different
      // resolutions, so their exact numbers can differ for the same sync setting.
      ASSERT_EQ(engine != 0.0f, host != 0.0f) << engine << " " << host;
    }
  }
  // The walk went both ways many times.
  EXPECT_GT(synced, 50);
  EXPECT_GT(free, 50);
}

using MappingTest = PlugFixture;

TEST_F(MappingTest, ControllersPassUnchangedWhileTheModeIsOff) {
  Make();
  Initialise();
  RecordingHost::Get().Clear();
  Midi(0xB0, 21, 64);
  EXPECT_TRUE(RecordingHost::Get().EditTrail(effect).empty());
}

TEST_F(MappingTest, MappedControllersOpenOneEditGestureAndEndItAfterFiveQuietSeconds) {
  Make();
  Initialise();
  SetParam(Thrumplug::kMappingSelect, 1.0f);
  ASSERT_TRUE(plug->IsTapperlineMapping());
  RecordingHost::Get().Clear();
  Midi(0xB0, 21, 64);
  Midi(0xB3, 21, 127);
  Midi(0xB0, 7, 200);  // a malformed data byte still gives a value of at most 1
  // 64 / 127 is 0.504. The second message comes on another channel but moves the same parameter
  // 16, so it continues the open gesture and adds no second begin. Controller 7 moves parameter
  // 35, and its 200 is held at 1.
  EXPECT_EQ(
      RecordingHost::Get().EditTrail(effect),
      (std::vector<std::string>{"begin:16", "set:16=0.504", "set:16=1.000", "begin:35", "set:35=1.000"}));
  EXPECT_EQ(plug->TouchCountdown(16), Thrumplug::kTouchCountdown);
  // The countdown starts at the full value and loses one at each 10 ms tick. After 499 ticks one
  // is left, so the gestures must still be open and the trail unchanged.
  Ticks(499);
  EXPECT_EQ(RecordingHost::Get().EditTrail(effect).size(), 5u);
  Midi(0xB0, 22, 10);  // another parameter, its own gesture
  Ticks(1);
  const auto trail = RecordingHost::Get().EditTrail(effect);
  // Five earlier entries, then begin and set for parameter 17, then the ends of 16 and 35.
  // Parameter 17 has used up only one tick by then and stays open.
  ASSERT_EQ(trail.size(), 9u);
  EXPECT_EQ(trail[5], "begin:17");
  EXPECT_EQ(trail[7], "end:16");
  EXPECT_EQ(trail[8], "end:35");
  EXPECT_EQ(plug->TouchCountdown(16), 0);
  EXPECT_EQ(plug->TouchCountdown(17), Thrumplug::kTouchCountdown - 1);
  // Closing ends the gesture still open.
  const AEffect* e = effect;
  Close();
  EXPECT_EQ(RecordingHost::Get().EditTrail(e).back(), "end:17");
}

TEST_F(MappingTest, ProgramButtonsSelectProgramsAndOthersPassUnchanged) {
  Make();
  Initialise();
  SetParam(Thrumplug::kMappingSelect, 1.0f);
  RecordingHost::Get().Clear();
  struct Case {
    const char* name;
    uint8_t status, d1, d2;
    uint8_t expectedD1;
    int expectedProgram;
  } cases[] = {{"next", 0xB0, 104, 127, 0, 1},         {"next released", 0xB0, 104, 0, 0, 1},
               {"previous", 0xB0, 105, 127, 0, 0},     {"previous again", 0xB0, 105, 1, 0, 99},
               {"controller 30", 0xB0, 30, 5, 30, 99}, {"note", 0x90, 21, 64, 21, 99},
               {"pitch bend", 0xE0, 21, 64, 21, 99},   {"controller 41", 0xB0, 41, 64, 108, 99}};
  // The rows carry the program along: next gives 1, its release changes nothing, previous gives 0
  // and previous again wraps to 99. The note and the pitch bend hold 21, a mapped controller
  // number, yet pass unchanged because their status is not a controller's.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IMidiMsg msg(0, c.status, c.d1, c.d2);
    plug->ProcessTapperlineMsg(&msg);
    // The message is changed in place. A program button's number becomes 0, controller 41 becomes
    // 108, and a message the mapping does not know keeps its own.
    EXPECT_EQ(msg.mData1, c.expectedD1);
    EXPECT_EQ(plug->GetCurrentPresetIdx(), c.expectedProgram);
    Ticks(1);  // the display follows at the next status tick
    char number[4];
    std::snprintf(number, sizeof(number), "%02d", c.expectedProgram);
    EXPECT_EQ(Shown(plug->PresetNumberLCD()), number);
  }
  // The host heard of the three program changes.
  EXPECT_EQ(RecordingHost::Get().Calls(audioMasterUpdateDisplay, effect).size(), 3u);
}

TEST_F(MappingTest, TheModeFollowsThePreferenceAcrossInstances) {
  Make();
  Thrumplug* second = MakeOnly();
  // One call starts both instances, whose timers share the loop. Both must have started, as the
  // next test shows that a waiting instance ignores the broadcast.
  Initialise();
  ASSERT_TRUE(second->IsInitialised());
  plug->UseTapperlineMapping(true);
  EXPECT_TRUE(plug->IsTapperlineMapping());
  EXPECT_TRUE(second->IsTapperlineMapping());
  EXPECT_FLOAT_EQ(second->GetAEffect()->getParameter(second->GetAEffect(), Thrumplug::kMappingSelect), 1.0f);
  // A new instance starts in the mode last chosen.
  Thrumplug* third = MakeOnly();
  // The stored mode is taken up at start-up and not at construction, so the third instance is
  // still off here and on after the next call.
  EXPECT_FALSE(third->IsTapperlineMapping());
  Initialise();
  EXPECT_TRUE(third->IsTapperlineMapping());
  CloseEffect(second->GetAEffect());
  CloseEffect(third->GetAEffect());
}

// Counterpart to the test above: the late instance has been made but has not started when the mode
// changes. Neither its mode nor the parameter its host reads may move.
TEST_F(MappingTest, APreferenceBroadcastBeforeStartUpIsIgnored) {
  Make();
  Initialise();
  Thrumplug* late = MakeOnly();
  plug->UseTapperlineMapping(true);
  EXPECT_FALSE(late->IsTapperlineMapping());
  EXPECT_FLOAT_EQ(late->GetAEffect()->getParameter(late->GetAEffect(), Thrumplug::kMappingSelect), 0.0f);
  CloseEffect(late->GetAEffect());
}

using FirstUseTest = PlugFixture;

TEST_F(FirstUseTest, TheControllerMappingButtonTurnsTheModeOnAndClosesTheDialog) {
  Make();
  Initialise();
  IGraphics* g = plug->GetGUI();
  BitmapOverlayDialogChecked* dialog = plug->FirstUseDialog();
  ASSERT_NE(dialog, nullptr);
  IMouseMod left(true);
  // A click elsewhere on the editor reaches the dialog only.
  g->OnMouseDown(600, 500, &left);
  g->OnMouseUp(600, 500);
  EXPECT_FALSE(dialog->mHide.load());
  // Pressed and released outside: the button only pops up.
  g->OnMouseDown(490, 180, &left);
  EXPECT_TRUE(dialog->Button2Pressed());
  // The button went down under the press, but the release is far away from it. That lifts the
  // button without carrying out its action.
  g->OnMouseUp(20, 20);
  EXPECT_FALSE(dialog->Button2Pressed());
  EXPECT_FALSE(plug->IsTapperlineMapping());
  // Pressed and released over it.
  g->OnMouseDown(490, 180, &left);
  g->OnMouseUp(490, 180);
  EXPECT_TRUE(plug->IsTapperlineMapping());
  EXPECT_TRUE(dialog->mHide.load());
  // A closed dialog must also give the mouse back. If the editor stayed modal, the controls
  // beneath could not be used although the dialog is gone.
  EXPECT_FALSE(g->IsModal());
  loop.RunOnce(0);  // the preference's file follows on the UI loop
  auto store = PreferenceStore::ForDomain(PreferenceLocation);
  EXPECT_EQ(store->CopyData("Mapping select").value_or(""), "1");
}

TEST_F(FirstUseTest, TheCheckBoxStoresTheFlagAndTheNextInstanceLeavesTheDialogOut) {
  Make();
  IGraphics* g = plug->GetGUI();
  IMouseMod left(true);
  // This happens before start-up, as Initialise is not called here. The dialog has to take clicks
  // from the moment the instance exists.
  g->OnMouseDown(345, 165, &left);
  g->OnMouseUp(345, 165);
  auto store = PreferenceStore::ForDomain("com.quillmar.vst.ThrummelStereo");
  EXPECT_EQ(store->CopyBool("FirstUseDialogShow"), std::optional<bool>(true));

  Thrumplug* next = MakeOnly();
  ASSERT_NE(next->FirstUseDialog(), nullptr);
  // The dialog object still exists for the next instance but is disabled, and the loop below finds
  // it nowhere among the editor's controls, so it can neither draw nor take the mouse.
  EXPECT_TRUE(next->FirstUseDialog()->IsDisabled());
  IGraphics* ng = next->GetGUI();
  for (int i = 0; i < ng->NControls(); ++i) EXPECT_NE(ng->GetControl(i), next->FirstUseDialog());
  CloseEffect(next->GetAEffect());

  g->OnMouseDown(345, 165, &left);
  g->OnMouseUp(345, 165);
  // A second click clears the box. The optional tells a stored false from a missing entry, so the
  // flag has to be written as false and not removed.
  EXPECT_EQ(store->CopyBool("FirstUseDialogShow"), std::optional<bool>(false));
}

TEST_F(FirstUseTest, TheMonoBuildKeepsItsFlagUnderItsOwnDomain) {
  auto store = PreferenceStore::ForDomain("com.quillmar.vst.ThrummelStereo");
  // Sets the flag under the stereo build's domain only. The mono instance made next must still
  // show its dialog, which it would not if both builds read the same entry.
  store->SetBool("FirstUseDialogShow", true);
  store->Synchronize();
  Make({}, kMonoBuild);
  EXPECT_FALSE(plug->FirstUseDialog()->IsDisabled());
}

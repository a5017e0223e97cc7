#include "instrument/Thrumplug.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "engine/preset.h"
#include "instrument/FirstUseDialog.h"
#include "instrument/Keyboard.h"
#include "instrument/LCDText.h"
#include "instrument/ControlFactory.h"
#include "instrument/FileButtons.h"
#include "instrument/Knob.h"
#include "instrument/Wheels.h"
#include "platform/NetworkRoute.h"
#include "wdl/IPlug/IGraphicsLinux.h"
#include "wdl/IPlug/IPlugXML.h"

namespace {

// The maker's addresses handed to the framework: the instrument's own pages, nothing outside.
constexpr char kMfrWeb[] = "";
constexpr char kMfrSupport[] = "";

// Bitmaps of the first-use dialog: identifier, file, frames, stacking.
constexpr int kSplashBackgroundID = 2, kSplashButton1ID = 3, kSplashButton2ID = 4, kSplashCheckBoxID = 5;
constexpr char kSplashBackground[] = "splash_bg.png";
constexpr char kSplashButton1[] = "splash_mapping_original.png";
constexpr char kSplashButton2[] = "splash_mapping_tapperline.png";
constexpr char kSplashCheckBox[] = "splash_disable.png";

// Called from the initialiser list, before the constructor's body can look at the description, so
// null resources and a missing description must both give 0 here.
int ParamCount(const IPlugResources* resources) {
  const IPlugXML* xml = resources ? resources->GetXML() : nullptr;
  return xml ? xml->NParams() : 0;
}

// The first three words are the same for every build. Only mUniqueID tells builds apart, so two
// builds must not share one.
IPlugGUID GUIDFor(const ThrumplugBuild& build) {
  IPlugGUID guid;
  guid.mWords[0] = kThrummelGUIDWord0;
  guid.mWords[1] = kThrummelGUIDWord1;
  guid.mWords[2] = kThrummelMfrID;
  guid.mWords[3] = build.mUniqueID;
  return guid;
}

}  // namespace

Thrumplug::Thrumplug(IPlugInstanceInfo instanceInfo, const IPlugResources* resources,
                     const ThrumplugBuild& build)
    : IPlugVST(instanceInfo, resources, ParamCount(resources), build.mChannelIO, kThrummelPresets,
               build.mEffectName, "", kThrummelMfrName, kMfrWeb, kMfrSupport, kThrummelVendorVersion,
               static_cast<int>(build.mUniqueID), static_cast<int>(kThrummelMfrID), GUIDFor(build), 0, true,
               true, "Instrument", true),
      Thrummel(),
      mBuild(build),
      mPreferences(PreferenceLocation, *this),
      mStatusTimer(kStatusInterval, true, StatusTimerCallback, this),
      mInitialiseTimer(kInitialiseInterval, false, InitialiseTimerCallback, this),
      mKeyedPatchNumberTimer(kKeypadInterval, false, KeyedPatchNumberTimerCallback, this),
      mPreferenceWriteTimer(kPreferenceWriteInterval, false, PreferenceWriteTimerCallback, this) {
  // Preference parameters change on host threads (the audio thread too) under the instance
  // mutex: their store writes (file I/O under a file lock) follow on the UI loop.
  mPreferences.DeferWrites([](void* plug) { static_cast<Thrumplug*>(plug)->mPreferenceWriteTimer.Begin(); },
                           this);
  IPlugXML* xml = resources ? resources->GetXML() : nullptr;
  // Owned from here on: nothing leaks when the description throws.
  auto editor = std::make_unique<IGraphicsLinux>(this, xml ? xml->Width() : 0, xml ? xml->Height() : 0, 0);

  try {
    ControlFactory factory(UpdateDisplayCallback, this);
    editor->AttachBackground(xml ? xml->BackgroundID() : 0, xml ? xml->BackgroundFileName() : "", -1, 1,
                             false);
    if (xml) {
      xml->InitialiseParameters(this);
      xml->InitialiseControls(this, editor.get(), &factory);
    }

    // Wide bipolar ranges that are not symmetric (-64 to 63) move in whole steps.
    for (int i = 0; i < NParams(); ++i) {
      double lo = 0.0, hi = 0.0;
      GetParam(i)->GetBounds(&lo, &hi);
      if (lo < 0.0 && static_cast<double>(static_cast<int>(std::fabs(lo))) != hi)
        GetParam(i)->SetParamLaw(kParamLawRoundedInt);
    }

    mPresetNameLCD = factory.GetPresetNameLCD();
    if (mPresetNameLCD) mPresetNameLCD->SetEngine(this);
    mPresetNumberLCD = factory.GetPresetNumberLCD();
    if (ExportButton* exportButton = factory.GetExportButton()) exportButton->SetEngine(this);
    if (ImportButton* importButton = factory.GetImportButton()) importButton->SetEngine(this);
    mKeyboard = factory.GetKeyboard();
    mModWheel = factory.GetModWheel();
    mPitchWheel = factory.GetPitchWheel();

    IBitmap background =
        editor->LoadIBitmap(kSplashBackgroundID, kSplashBackground, 1, IBitmap::kHorizontal, true);
    IBitmap button1 = editor->LoadIBitmap(kSplashButton1ID, kSplashButton1, 2, IBitmap::kVertical, true);
    IBitmap button2 = editor->LoadIBitmap(kSplashButton2ID, kSplashButton2, 2, IBitmap::kVertical, true);
    IBitmap checkBox = editor->LoadIBitmap(kSplashCheckBoxID, kSplashCheckBox, 2, IBitmap::kVertical, true);
    auto dialog = std::make_unique<BitmapOverlayDialogChecked>(
        this, 154, 4, &background, &button1, &button2, &checkBox, 227, 174, 486, 174, 341, 161, 214, 81, 312,
        81, this, kFirstUsePrefName, build.mBundleID, NetworkRoute::HasDefaultRoute());
    mFirstUseDialog = dialog.get();
    dialog->ReadPreference();
    if (!dialog->IsDisabled())
      editor->AttachControl(dialog.release());  // last, so that it lies above every other control
    else
      mUnattachedDialog = std::move(dialog);
  } catch (const std::runtime_error& e) {
    const std::string caption = std::string(kThrummelMfrName) + build.mErrorSuffix;
    // Shown without waiting: a host scanning plug-ins must get its answer (null) at once, not
    // when someone closes the box.
    editor->ShowMessageWithoutWaiting(WDL_String(caption.c_str()), WDL_String(e.what()));
    throw;  // the error itself, of its own type
  }

  AttachGraphics(editor.release());
  GetGUI()->SetTrackMouseOver(true);
  if (mPresetNameLCD) mPresetNameLCD->SetText("", true);
  if (mPresetNumberLCD) mPresetNumberLCD->SetText("", true);
  Thrummel::SetSampleRate(static_cast<float>(IPlugBase::GetSampleRate()));
  SizeScratch();

  // Last: the timers fire on the UI loop, which must find a finished object.
  mStatusTimer.Begin();
  mInitialiseTimer.Begin();
}

Thrumplug::~Thrumplug() {
  // No callback starts after these; one already called does nothing once it holds the instance
  // mutex, and the timers' destructors (first of the members) wait for it to return. The host
  // released the instance mutex before deleting us.
  mClosing.store(true, std::memory_order_release);
  mStatusTimer.End();
  mInitialiseTimer.End();
  mKeyedPatchNumberTimer.End();
  mPreferenceWriteTimer.End();  // what is still pending is written by the preferences' destructor
  IMutexLock lock(this);
  EndAllTouches();
}

// --- parameters ---

void Thrumplug::UpdateSynthParameter(int id) {
  IParam* p = GetParam(id);
  // The engine receives the normalised value, not the one in the parameter's own units.
  if (p && p->GetCanAutomate()) SetParameter(id, static_cast<float>(p->GetNormalized()));
}

void Thrumplug::OnParamChange(int id) {
  IPlugBase::OnParamChange(id);
  IMutexLock lock(this);
  IParam* compare = GetParam(kCompare);
  if (!(compare && compare->Bool()) && IsInitialised()) UpdateSynthParameter(id);

  IParam* p = GetParam(id);
  if (!p) return;
  switch (id) {
    case kLFOSyncRate:
      FollowLFOSync();
      break;
    case kRestore: {
      // Only the editor's restore button, which asked first, restores. A host write (a generic
      // panel, a randomiser, an automation lane, a host's stored values) or the mapping server
      // only gets the trigger reset.
      const int what = p->Int();
      if (mRestoreFromEditor && what == 2)
        GetPresetManager()->RestoreFactoryPresets();
      else if (mRestoreFromEditor && what == 1)
        GetPresetManager()->RestoreCurrentPreset();
      if (what != 0) {
        // A trigger, not a setting: a host that sends its stored values again (after a state
        // restore, say) must not restore the programs a second time.
        p->Set(0.0);
        if (mGraphics) mGraphics->SetParameterFromPlug(kRestore, 0.0, true);
      }
      UpdatePresetDisplay(-1);
      break;
    }
    case kPotControl:
    case kAlwaysWriteToMemory:
    case kAlwaysKeypadEntry:
      PreferenceFromParam(id);
      break;
    case kModWheel: {
      IMidiMsg msg;
      msg.MakeControlChangeMsg(IMidiMsg::kModWheel, p->GetNormalized());
      AddMidiEvent(MidiEvent{msg.mStatus, msg.mData1, msg.mData2, 0});
      break;
    }
    case kPitchWheel: {
      IMidiMsg msg;
      msg.MakePitchWheelMsg(2.0 * p->GetNormalized() - 1.0);
      AddMidiEvent(MidiEvent{msg.mStatus, msg.mData1, msg.mData2, 0});
      break;
    }
    case kProgramUp:
    case kProgramDown:
      ProgramStep(id);
      break;
    case kOctaveUp:
      if (p->Bool()) OctaveStep(1);
      break;
    case kOctaveDown:
      if (p->Bool()) OctaveStep(-1);
      break;
    case kCompare: {
      // Only a change of state compares or ends comparing: the host's opening call (every
      // parameter once) must not mark the untouched program as edited.
      const bool on = p->Bool();
      if (mComparing.exchange(on) != on) GetPresetManager()->CompareCurrentPreset(on, -1);
      UpdatePresetDisplay(-1);
      break;
    }
    case kWriteMode:
      WriteModeChanged();
      break;
    case kStore:
      StorePressed();
      break;
    case kMappingSelect:
      PreferenceFromParam(id);
      if (IsInitialised()) mTapperlineMapping.store(p->Bool(), std::memory_order_relaxed);
      break;
    default:
      break;
  }
}

void Thrumplug::SetParameterFromGUI(int paramIdx, double normalizedValue, const WDL_String& text) {
  IMutexLock lock(this);
  // Nested calls (a store press ends write mode through here) keep the outer call's mark.
  const bool outer = mRestoreFromEditor;
  mRestoreFromEditor = paramIdx == kRestore;
  IPlugVST::SetParameterFromGUI(paramIdx, normalizedValue, text);
  mRestoreFromEditor = outer;
}

// The early return keeps the values of the host's opening call from overwriting the stored
// preferences.
void Thrumplug::PreferenceFromParam(int id) {
  if (!IsInitialised()) return;
  IParam* p = GetParam(id);
  // The parameter identifier doubles as the preference identifier, so the two numberings have to
  // stay equal.
  if (p) mPreferences.SetValue(static_cast<unsigned short>(id), p->Int(), true);
}

void Thrumplug::OctaveStep(int delta) {
  IParam* octave = GetParam(kKeyboardOctave);
  if (!octave) return;
  // Clamped in the parameter's own units and only then normalised for SetParameterFromGUI. In a
  // range of -2 to 2, a step up from 2 gives 3, is clamped back to 2 and is sent as the maximum.
  const double value = std::clamp(octave->Value() + delta, octave->GetMin(), octave->GetMax());
  SetParameterFromGUI(kKeyboardOctave, octave->GetNormalized(value), WDL_String(""));
  UpdatePresetDisplay(kKeyboardOctave);
}

void Thrumplug::OnParamChange(int id, float value) {
  if (!IsInitialised()) return;
  IParam* p = GetParam(id);
  const bool preference =
      id == kPotControl || id == kAlwaysWriteToMemory || id == kAlwaysKeypadEntry || id == kMappingSelect;
  if (p && (p->GetCanAutomate() || preference)) {
    if (static_cast<float>(p->GetNormalized()) != value) {
      p->SetNormalized(value);
      // The controls take the value the host now reads, the engine's value after the
      // parameter's rounding to its steps: a knob pushes what it holds on a mere click, and
      // that must not differ from the host's value.
      if (mGraphics) mGraphics->SetParameterFromGUI(id, p->GetNormalized());
    }
    if (id == kPotControl) StupidKnob::mRotary.store(value > 0.5f, std::memory_order_relaxed);
    if (id == kMappingSelect) mTapperlineMapping.store(value != 0.0f, std::memory_order_relaxed);
  }
  if (id == kLFOSyncRate) FollowLFOSync();
  if (id == kLFOIndicator) {
    if (p) p->SetNormalized(value);
    if (mGraphics) mGraphics->SetParameterFromGUI(kLFOIndicator, value >= 0.5f ? 0.0 : 1.0);
  }
}

void Thrumplug::FollowLFOSync() {
  const IParam* sync = GetParam(kLFOSyncRate);
  if (mGraphics && sync) mGraphics->GrayOutControl(kLFOSpeed, sync->GetNormalized() != 0.0);
}

// --- status, start-up ---

void Thrumplug::UpdateStatusIndicators() {
  Thrummel::UpdateStatusIndicators();
  if (mGraphics) mGraphics->SetParameterFromGUI(kMidiIndicator, static_cast<double>(GetMidiActivity()));
}

void Thrumplug::OnStatusTick() {
  IMutexLock lock(this);
  if (mClosing.load(std::memory_order_acquire)) return;
  UpdateStatusIndicators();
  for (size_t id = 0; id < mTouchTimers.size(); ++id) {
    // The first test keeps idle entries at 0. A count that went negative would stop TouchParam,
    // which looks for exactly 0, from opening the next gesture.
    if (mTouchTimers[id] > 0 && --mTouchTimers[id] == 0) EndInformHostOfParamChange(static_cast<int>(id));
  }
}

// A host that was told of a gesture's beginning must also be told of its end, even when the
// countdown has not run out.
void Thrumplug::EndAllTouches() {
  for (size_t id = 0; id < mTouchTimers.size(); ++id) {
    if (mTouchTimers[id] > 0) {
      mTouchTimers[id] = 0;
      EndInformHostOfParamChange(static_cast<int>(id));
    }
  }
}

// An identifier outside the table gives 0, the same answer as a parameter without an open gesture.
int Thrumplug::TouchCountdown(int id) const {
  return (id >= 0 && id < static_cast<int>(mTouchTimers.size())) ? mTouchTimers[static_cast<size_t>(id)] : 0;
}

void Thrumplug::OnInitialise() {
  IMutexLock lock(this);
  if (mClosing.load(std::memory_order_acquire)) return;
  // Set before the program is loaded, because OnParamChange(int, float) drops the engine's reports
  // until this flag is up.
  mInitialised.store(true, std::memory_order_release);
  mPreferences.CreatePrefs();
  // A state that the host restored before this timer fired keeps its program; otherwise program 0
  // is loaded.
  int program = 0;
  if (IsStateRestored())
    program = GetCurrentPresetIdx();
  else
    mStateRestored.store(true, std::memory_order_release);
  SetPreset(program, true, true, false);
  GetPresetManager()->SyncGlobals();
  UpdatePresetDisplay(-1);
}

// The timers' callbacks run on the UI loop as calls into the instance, counted in like a host
// call (non-virtually: a timer may fire while another thread takes the object apart): a host that
// answers one of their callbacks with effClose leaves the object to them until they return.
void Thrumplug::FromLoop(void* plug, void (*call)(void* plug)) {
  if (plug) static_cast<Thrumplug*>(plug)->IPlugVST::CallFromUILoop(call, plug);
}

void Thrumplug::PreferenceWriteTimerCallback(void* plug) {
  FromLoop(plug, [](void* self) { static_cast<Thrumplug*>(self)->mPreferences.WritePending(); });
}

void Thrumplug::StatusTimerCallback(void* plug) {
  FromLoop(plug, [](void* self) { static_cast<Thrumplug*>(self)->OnStatusTick(); });
}

void Thrumplug::InitialiseTimerCallback(void* plug) {
  FromLoop(plug, [](void* self) { static_cast<Thrumplug*>(self)->OnInitialise(); });
}

void Thrumplug::KeyedPatchNumberTimerCallback(void* plug) {
  FromLoop(plug, [](void* data) {
    Thrumplug* self = static_cast<Thrumplug*>(data);
    IMutexLock lock(self);
    if (self->mClosing.load(std::memory_order_acquire)) return;
    self->mKeyedPatchNumber.clear();
    self->UpdatePresetDisplay(-1);
  });
}

void Thrumplug::UpdateDisplayCallback(void* plug, int paramIdx) {
  if (plug) static_cast<Thrumplug*>(plug)->UpdatePresetDisplay(paramIdx);
}

// --- audio and MIDI ---

void Thrumplug::SizeScratch() {
  // At least 1, because ProcessDoubleReplacing advances by the smaller of the frames left and this
  // size, and would never finish with a size of 0.
  const int size = std::max(GetBlockSize(), 1);
  if (size == mScratchSize) return;
  for (auto& buffer : mScratch) buffer = std::make_unique<float[]>(static_cast<size_t>(size));
  mScratchSize = size;
}

void Thrumplug::ProcessDoubleReplacing(double** /*inputs*/, double** outputs, int nFrames) {
  if (mKeyboard) {
    IMidiMsg msg;
    while (mKeyboard->TakeNote(msg))
      AddMidiEvent(MidiEvent{msg.mStatus, msg.mData1, msg.mData2, msg.mOffset});
  }
  float* buffers[2] = {mScratch[0].get(), mScratch[1].get()};
  // A block of 0 frames renders nothing; the engine applies the events it carries at once.
  if (nFrames <= 0) {
    ProcessPiece(buffers, 0, 0, 0);
    return;
  }
  const int outputsWritten = std::min(mBuild.mOutputs, NOutChannels());
  // This call may be one piece of a longer host block (the framework renders those in pieces of
  // the block size): the engine measures the block's MIDI offsets from the block's first frame.
  // Called outside the framework's render, the call is a block of its own.
  int pieceStart = GetPieceStart();
  int blockFrames = GetHostBlockFrames();
  if (pieceStart < 0 || blockFrames < pieceStart + nFrames) {
    pieceStart = 0;
    blockFrames = nFrames;
  }
  // Blocks longer than the scratch buffers render in pieces: nothing is allocated here.
  for (int done = 0; done < nFrames;) {
    const int n = std::min(nFrames - done, mScratchSize);
    std::fill(buffers[0], buffers[0] + n, 0.0f);
    std::fill(buffers[1], buffers[1] + n, 0.0f);
    ProcessPiece(buffers, pieceStart + done, n, blockFrames);
    for (int c = 0; c < outputsWritten; ++c) {
      double* out = outputs[c] + done;
      const float* in = buffers[c];
      // A safety ceiling just under +12 dBFS: at full resonance the 24 dB filter rings far above
      // full scale (up to about +29 dBFS with the loudest settings), which no host should be
      // handed. Every sound below the ceiling passes unchanged.
      for (int i = 0; i < n; ++i)
        out[i] = static_cast<double>(std::clamp(in[i], -kOutputCeiling, kOutputCeiling));
    }
    done += n;
  }
}

// The order matters. The base class sees the message as it came; the mapping may then rewrite its
// controller number in place, and the engine and the wheel tests below work with the new number.
void Thrumplug::ProcessMidiMsg(IMidiMsg* msg) {
  if (!msg) return;
  IPlugBase::ProcessMidiMsg(msg);
  if (IsTapperlineMapping()) ProcessTapperlineMsg(msg);
  AddMidiEvent(MidiEvent{msg->mStatus, msg->mData1, msg->mData2, msg->mOffset});
  const IMidiMsg::EStatusMsg status = msg->StatusMsg();
  if (mKeyboard) {
    const int note = msg->NoteNumber();
    // A note-on with velocity 0 is a release in MIDI, so it lets the key go.
    if (note >= 0) mKeyboard->PressKeyFromHost(note, status == IMidiMsg::kNoteOn && msg->mData2 != 0);
  }
  if (status == IMidiMsg::kControlChange && msg->mData1 == IMidiMsg::kModWheel && mModWheel)
    mModWheel->SetValueFromPlug(std::min(1.0, msg->mData2 / 127.0), 0);
  // The inverse of the kPitchWheel case in OnParamChange: -1 to 1 becomes 0 to 1, with the centre
  // at 0.5.
  if (status == IMidiMsg::kPitchWheel && mPitchWheel)
    mPitchWheel->SetValueFromPlug((msg->PitchWheel() + 1.0) * 0.5, 0);
}

// --- state and programs ---

bool Thrumplug::SerializeState(ByteChunk* chunk, bool) {
  if (!chunk) return false;
  unsigned int size = 0;
  // The preset manager's block is the whole state, which is why the flag asking for parameters is
  // ignored.
  const unsigned char* block = GetPresetManager()->WriteStateInfoBuffer(&size);
  if (!block || size == 0) return false;
  chunk->AppendBytes(block, static_cast<int>(size));
  return chunk->GetSize() > 0;
}

int Thrumplug::UnserializeState(ByteChunk* chunk, int startPos, bool) {
  if (!chunk || startPos < 0 || startPos > chunk->GetSize()) return -1;
  const unsigned char* data = chunk->GetData();
  const unsigned int count = static_cast<unsigned int>(chunk->GetSize() - startPos);
  if (!data || !GetPresetManager()->ReadStateInfoBuffer(data + startPos, count)) return -1;
  // Set only once the block has been read. It makes OnInitialise keep the restored program and
  // lets the display draw even before start-up.
  mStateRestored.store(true, std::memory_order_release);
  UpdatePresetDisplay(-1);
  return static_cast<int>(GetPresetManager()->SizeOfStateInfo());
}

int Thrumplug::NPresets() { return GetPresetCount(); }

int Thrumplug::GetCurrentPresetIdx() { return GetPresetManager()->GetCurrentIndex(); }

bool Thrumplug::RestorePreset(int idx) {
  // No such program: the engine would wrap it round onto 0 or 99.
  if (idx < 0 || idx >= GetPresetCount()) return false;
  // The host chose this program: the deferred start-up keeps it, as it keeps a restored state's.
  mStateRestored.store(true, std::memory_order_release);
  if (idx != GetCurrentPresetIdx()) {
    SetPreset(idx, true, true, false);
    UpdatePresetDisplay(-1);
  }
  return true;
}

void Thrumplug::ModifyCurrentPreset(const char* name) {
  if (!name || !*name) {
    IPlugVST::ModifyCurrentPreset(name);
    return;
  }
  // A host's rename: every program name is the engine's, so the engine's current program takes
  // it (at most 19 characters) in its store too, where the host's program list, the state block
  // and the next selection of the program read it.
  IMutexLock lock(this);
  PRESET_MANAGER* presets = GetPresetManager();
  if (Thrummel::GetCurrentPreset() != presets->GetCurrentIndex()) return;
  presets->SetCurrentName(name, true);
  UpdatePresetDisplay(-1);
}

// An index outside the list gives an empty string, never null.
const char* Thrumplug::GetPresetName(int idx) {
  if (idx < 0 || idx >= GetPresetCount()) return "";
  return GetPresetManager()->GetName(static_cast<unsigned short>(idx));
}

void Thrumplug::OnSampleRateChanged() {
  Thrummel::SetSampleRate(static_cast<float>(IPlugBase::GetSampleRate()));
}

void Thrumplug::OnBlockSizeChanged() {
  Thrummel::SetBlockSize(IPlugBase::GetBlockSize());
  SizeScratch();
}

bool Thrumplug::OnKeyDown(char key, IMouseMod*) {
  if (mPreferences.GetIntValue(Preferences::kAlwaysKeypadEntry) != 0 && key >= '0' && key <= '9')
    UpdateKeyedPatchNumber(key);
  return true;
}

// --- engine callbacks ---

void Thrumplug::OnImportPreset(const char* text) {
  // The program texts first, so that the status gives way to the program the engine now plays.
  UpdatePresetDisplay(-1);
  UpdateLCDText(0, text ? text : "", false);
}

void Thrumplug::OnExportPreset(bool) {}

double Thrumplug::GetTempoFromHost() { return GetTempo(); }

double Thrumplug::GetBeatPosition() { return GetCurrentBeat(); }

bool Thrumplug::IsHostPlaying() { return IsPlaying(); }

bool Thrumplug::AlwaysWriteToMemory() {
  return mPreferences.GetIntValue(Preferences::kAlwaysWriteToMemory) != 0;
}

// --- display, programs, write mode, keypad ---

void Thrumplug::UpdateLCDText(int line, std::string_view text, bool persistent) {
  LCDText* lcd = line == 0 ? mPresetNameLCD : line == 1 ? mPresetNumberLCD : nullptr;
  if (lcd) lcd->SetText(text, persistent);
}

// A negative id draws the program, or the prompt in write mode, as persistent text. A parameter's
// id first draws that same text and then puts the parameter's name and value over it as
// non-persistent text.
void Thrumplug::UpdatePresetDisplay(int id) {
  if (!IsInitialised() && !IsStateRestored()) return;
  IMutexLock lock(this);
  PRESET_MANAGER* presets = GetPresetManager();
  char text[64];
  if (id < 0) {
    IParam* write = GetParam(kWriteMode);
    if (write && write->Bool()) {
      const int target = WriteTarget();
      char name[20] = {};
      presets->GetName(static_cast<unsigned short>(target), name);
      // For target 7 the line reads "Write to ?   07", and "Overwrite ?   07" after the first
      // press of store.
      std::snprintf(text, sizeof(text), OverwriteArmed() ? "Overwrite ?   %02d" : "Write to ?   %02d",
                    target);
      UpdateLCDText(0, text, true);
      UpdateLCDText(1, name, true);
    } else {
      // An edited program 5 is shown as "*05", an unedited one as "05".
      std::snprintf(text, sizeof(text), presets->IsEdited() ? "*%02d" : "%02d", Thrummel::GetCurrentPreset());
      UpdateLCDText(0, Thrummel::GetPresetName(), true);
      UpdateLCDText(1, text, true);
      // A redraw outside write mode withdraws a pending confirmation, so it cannot carry over into
      // the next use of write mode.
      mOverwriteArmed.store(false, std::memory_order_relaxed);
    }
    return;
  }
  IParam* p = GetParam(id);
  // The keyboard octave is let through by name, so it is shown even if it cannot be automated.
  if (!p || !(p->GetCanAutomate() || id == kKeyboardOctave)) return;
  UpdatePresetDisplay(-1);
  UpdateLCDText(0, p->GetNameForHost(), false);
  char display[32] = {};
  p->GetDisplayForHost(p->Value(), false, display, sizeof(display));
  const char* label = p->GetLabelForHost();
  // A label whose first byte lies above 126 is left off and the value stands alone. The cast is
  // needed: where char is signed, such bytes are negative and would pass the test.
  if (label && label[0] && static_cast<unsigned char>(label[0]) <= 126)
    std::snprintf(text, sizeof(text), "%s %s", display, label);
  else
    std::snprintf(text, sizeof(text), "%s", display);
  UpdateLCDText(1, text, false);
}

void Thrumplug::ProgramStep(int id) {
  IParam* p = GetParam(id);
  const int v = p ? p->Int() : 0;
  if (v == 0) return;
  // A value of 1 moves ten programs and any other non-zero value moves one. The 0 sent at the
  // release has already returned above.
  const int step = v == 1 ? 10 : 1;
  const int delta = id == kProgramUp ? step : -step;
  IParam* write = GetParam(kWriteMode);
  if (write && write->Bool()) {
    int target = WriteTarget() + delta;
    // Past either end the target lands on the opposite end, whatever the size of the step: 95 + 10
    // gives 0, not 5, and 3 - 10 gives 99.
    if (target > 99) target = 0;
    if (target < 0) target = 99;
    mWriteTarget.store(target, std::memory_order_relaxed);
    // A new target needs a confirmation of its own.
    mOverwriteArmed.store(false, std::memory_order_relaxed);
  } else {
    // The sum may leave 0 to 99 here, since the engine wraps it round onto 0 or 99.
    SetPreset(Thrummel::GetCurrentPreset() + delta, false, true, false);
    InformHostOfProgramChange();
  }
  UpdatePresetDisplay(-1);
}

void Thrumplug::WriteModeChanged() {
  IParam* write = GetParam(kWriteMode);
  // Entering write mode aims at the current program. Leaving it keeps the old target, which the
  // next entry replaces.
  if (write && write->Bool()) mWriteTarget.store(GetCurrentPresetIdx(), std::memory_order_relaxed);
  mOverwriteArmed.store(false, std::memory_order_relaxed);
  UpdatePresetDisplay(-1);
}

// Storing takes two presses in write mode: the first arms the overwrite and changes the prompt,
// the second saves. Releases, and presses outside write mode, do nothing.
void Thrumplug::StorePressed() {
  IParam* store = GetParam(kStore);
  IParam* write = GetParam(kWriteMode);
  if (!store || !store->Bool() || !write || !write->Bool()) return;
  if (!OverwriteArmed()) {
    mOverwriteArmed.store(true, std::memory_order_relaxed);
    UpdatePresetDisplay(-1);
    return;
  }
  // Copied to a local, so that the save and the load below use the same number even if the target
  // changes in between.
  const int target = WriteTarget();
  SetParameterFromGUI(kWriteMode, 0.0, WDL_String(""));
  GetPresetManager()->SaveCurrentPreset(static_cast<unsigned short>(target));
  SetPreset(target, true, false, false);
  UpdatePresetDisplay(-1);
  // Written after UpdatePresetDisplay, which would otherwise replace the message with the
  // program's name.
  UpdateLCDText(0, "Program Saved", false);
  UpdateLCDText(1, "", false);
  mOverwriteArmed.store(false, std::memory_order_relaxed);
}

void Thrumplug::UpdateKeyedPatchNumber(char digit) {
  IMutexLock lock(this);
  mKeyedPatchNumberTimer.Begin();
  mKeyedPatchNumber += digit;
  UpdateLCDText(0, "Prog Number", true);
  // After "4" the line shows "4_"; a "2" then completes 42 and loads that program. A single digit
  // only waits, so program 7 is typed as 07.
  char shown[3] = "__";
  for (size_t i = 0; i < 2 && i < mKeyedPatchNumber.size(); ++i) shown[i] = mKeyedPatchNumber[i];
  UpdateLCDText(1, shown, true);
  if (mKeyedPatchNumber.size() >= 2) {
    const int n = std::atoi(mKeyedPatchNumber.c_str());
    if (n >= 0 && n <= 99) {
      SetPreset(n, true, false, false);
      UpdatePresetDisplay(-1);
    }
    // Emptied at once, so that the next digit begins a new number. If the time-out still fires, it
    // finds nothing to drop and just redraws the display.
    mKeyedPatchNumber.clear();
  }
}

// --- keyboard-controller mapping mode ---

void Thrumplug::ProcessTapperlineMsg(IMidiMsg* msg) {
  if (!msg || msg->StatusMsg() != IMidiMsg::kControlChange) return;
  const int c = msg->mData1;
  // Incoming controller -> the controller of the engine's hardware map that reaches the same sound.
  static constexpr std::array<std::pair<uint8_t, uint8_t>, 17> kRenumber{{{7, 7},
                                                                          {21, 105},
                                                                          {22, 106},
                                                                          {23, 35},
                                                                          {24, 107},
                                                                          {25, 21},
                                                                          {26, 25},
                                                                          {27, 16},
                                                                          {28, 17},
                                                                          {41, 108},
                                                                          {42, 109},
                                                                          {43, 110},
                                                                          {44, 111},
                                                                          {45, 114},
                                                                          {46, 115},
                                                                          {47, 116},
                                                                          {48, 117}}};
  // These tests use the number as it came in, so a 21 that the table turns into 105 is not
  // mistaken for the program button that sends 105.
  if (c == 104) {
    ProcessTapperlinePatchChangeMsg(msg, true);
  } else if (c == 105) {
    ProcessTapperlinePatchChangeMsg(msg, false);
  } else {
    // Each number is replaced once: 25 becomes 21 and does not go on to 105. Controllers that are
    // not in the table are left unchanged.
    auto it = std::find_if(kRenumber.begin(), kRenumber.end(), [c](const auto& e) { return e.first == c; });
    if (it == kRenumber.end()) return;
    msg->mData1 = it->second;
  }
  const int id = static_cast<uint8_t>(PRESET_MANAGER::GetIDForController(msg->mData1));
  // The ranges cover exactly the table's 17 entries, so the program buttons move no parameter
  // here. A new entry in the table needs this test widened as well.
  if (c == 7 || (c >= 21 && c <= 28) || (c >= 41 && c <= 48)) {
    // The gesture has to be open before the host hears of the change that belongs to it.
    TouchParam(id);
    InformHostOfParamChange(id, std::min(1.0f, static_cast<float>(msg->mData2) / 127.0f));
  }
}

void Thrumplug::ProcessTapperlinePatchChangeMsg(IMidiMsg* msg, bool up) {
  if (msg->mData2 != 0) {
    SetPreset(Thrummel::GetCurrentPreset() + (up ? 1 : -1), false, true, false);
    InformHostOfProgramChange();
    UpdatePresetDisplay(-1);
  }
  // Done for the release too, so neither half of the button's press reaches the engine under its
  // original controller number.
  msg->mData1 = 0;
}

void Thrumplug::TouchParam(int id) {
  if (id < 0 || id >= static_cast<int>(mTouchTimers.size())) return;
  int& countdown = mTouchTimers[static_cast<size_t>(id)];
  // Only the first touch tells the host; later ones refill the countdown, so a whole turn of a
  // knob is one gesture.
  if (countdown == 0) BeginInformHostOfParamChange(id);
  countdown = kTouchCountdown;
}

// Unlike PreferenceFromParam this does not wait for start-up, so a choice made in the dialog's
// first moments counts at once. The flag comes first, which lets the next MIDI message use the new
// mapping.
void Thrumplug::UseTapperlineMapping(bool on) {
  mTapperlineMapping.store(on, std::memory_order_relaxed);
  if (mGraphics) mGraphics->SetParameterFromGUI(kMappingSelect, on ? 1.0 : 0.0);
  mPreferences.SetValue(Preferences::kMappingSelect, on ? 1 : 0, true);
}

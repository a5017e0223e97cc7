#include "engine/engine.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <type_traits>

#include "engine/preset.h"

namespace {
constexpr uint8 kMidiActivityReset = 6;  // status calls until the activity indicator goes dark

// A float whose exponent bits are zero and whose mantissa is not: a denormal.
inline bool IsDenormal(float x) {
  uint32 bits;
  std::memcpy(&bits, &x, sizeof bits);
  return (bits & 0x7F800000u) == 0 && (bits & 0x007FFFFFu) != 0;
}
}  // namespace

void HF_DAMP_FILTER::SetSampleRate(float rate) {
  mSampleRate = rate;
  constexpr double kPi = 3.14159265358979323846;
  const double c = 2.0 * std::cos(2.0 * kPi * 14000.0 / static_cast<double>(rate)) - 4.0;
  const double b = (-c - std::sqrt(c * c - 4.0)) / 2.0;
  mB = static_cast<float>(b);
  mOneMinusB = static_cast<float>(1.0 - b);
}

Thrummel::Thrummel() {
  // Members are built in declaration order: status bytes, preset count, sample rate, preset lock,
  // voice manager, note manager, process lock, empty queue, tempos, gains, output stage.
  mVoiceManager.SetNoteManager(&mNoteManager);
  try {
    _InstallParameterSystem();
    _CreatePresetManager();
    SetSampleRate(44100.0f);
    mVoiceManager.AllNotesOff();
    mVoiceManager.AllSoundsOff();
    SetPreset(0, false, false, false);
    _ScanUnregistered();
  } catch (...) {
    _DestroyPresetManager();
    _RemoveParameterSystem();
    throw;
  }
}

Thrummel::~Thrummel() {
  _DestroyPresetManager();
  _RemoveParameterSystem();
}

void Thrummel::Process(float** /*in*/, float** out, int frames) { ProcessPiece(out, 0, frames, frames); }

void Thrummel::ProcessPiece(float** out, int start, int frames, int blockFrames) {
  CRITICAL_REGION_GUARD lock(mProcessLock);
  // A piece of 0 frames renders nothing (a negative count is treated the same). A host may send a
  // block of 0 frames to deliver events: they take effect then, as at that block's end, rather
  // than wait for the next block and be measured against its start.
  if (frames <= 0) {
    if (std::max(start, 0) >= blockFrames) _DispatchAll();
    return;
  }
  DENORMAL_GUARD noDenormals;
  start = std::max(start, 0);
  const int64 blockEnd = std::max<int64>(blockFrames, static_cast<int64>(start) + frames);
  const bool oversampled = mDecimator.GetFactor() != 1;
  int chunkStart = 0;
  int remaining = frames;
  do {
    const int n = std::min(remaining, kChunkSize);
    if (!oversampled)
      _ProcessNoFx(out[0] + chunkStart, out[1] + chunkStart, n);
    else
      _ProcessOversampled(out[0] + chunkStart, out[1] + chunkStart, n);
    remaining -= n;
    // Events take effect at the end of the chunk that holds their offset (from the block's first
    // frame); an offset equal to the chunk's end belongs to it. Later events (and all behind them)
    // wait, but not past the block: its last chunk takes every event left, so an offset at or
    // beyond the block's end never holds the queue.
    const int64 chunkPos = static_cast<int64>(start) + chunkStart;
    const bool blockEnds = remaining == 0 && chunkPos + n >= blockEnd;
    MidiEvent event;
    while (mQueue.Peek(event)) {
      const int64 rel = std::min<int64>(event.mOffset, blockEnd) - chunkPos;
      if (rel > n && !blockEnds) break;
      mQueue.Pop();
      ProcessMidi(event, static_cast<long>(rel));
    }
    chunkStart += n;
  } while (remaining > 0);
}

void Thrummel::_ProcessNoFx(float* out0, float* out1, int frames) {
  // frames <= kChunkSize (Process splits blocks into chunks).
  const float target = mTargetGain.load(std::memory_order_relaxed);
  float gain = mGain;
  float xPrev = mDcInput;
  float yPrev = mDcOutput;
  float state = mDamp.mState;
  const float b = mDamp.mB;
  const float oneMinusB = mDamp.mOneMinusB;
  // The voices first, then the output stage over the chunk: the gain glide reads nothing the
  // voices change, so the result is the same as interleaving them sample by sample.
  float voices[kChunkSize];
  const bool sounded = mVoiceManager.Render(voices, frames);
  if (!sounded && _OutputStageAtRest(gain, target)) {
    // Silence in, nothing stored: every sample adds +0 (which still turns a -0 into +0).
    for (int i = 0; i < frames; ++i) out0[i] += 0.0f;
    for (int i = 0; i < frames; ++i) out1[i] += 0.0f;
    return;
  }
  // While the thread flushes denormal results to zero (Process makes sure it does where it can),
  // the DC blocker never produces one and its check can stay out of the recurrence.
  const auto run = [&](auto checked) {
    for (int i = 0; i < frames; ++i) {
      gain = 0.999f * gain + 0.001f * target;  // ~1000-sample time constant
      const float v = voices[i];
      const float x = v * gain;
      float y = 0.9995f * x - 0.9995f * xPrev + 0.999f * yPrev;  // DC blocker
      xPrev = x;
      if (decltype(checked)::value && IsDenormal(y)) y = 0.0f;
      yPrev = y;
      state = b * state + oneMinusB * y;  // 14 kHz damping
      out0[i] += state;
      out1[i] += state;
    }
  };
  if (DENORMAL_GUARD::FlushingDenormals())
    run(std::false_type{});
  else
    run(std::true_type{});
  // A sample that is not finite (a voice or a gain out of range) must not stay in the stage's
  // state, where it would turn every later sample into NaN: the stage starts again from rest.
  if (!(std::isfinite(gain) && std::isfinite(xPrev) && std::isfinite(yPrev) && std::isfinite(state))) {
    gain = std::isfinite(gain) ? gain : 1.0f;
    xPrev = 0.0f;
    yPrev = 0.0f;
    state = 0.0f;
  }
  mGain = gain;
  mDcInput = xPrev;
  mDcOutput = yPrev;
  mDamp.mState = state;
}

bool Thrummel::_OutputStageAtRest(float gain, float target) const {
  // With the gain at a fixed point of its glide, finite and not negative, and every state +0, a
  // chunk of +0 input leaves every state as it is and makes every output sample +0: the gain's
  // product is +0, the DC blocker's sum of +0 terms is +0 (never a denormal), and the damping's
  // products with its non-negative factors are +0.
  const auto positiveZero = [](float x) { return std::bit_cast<uint32>(x) == 0u; };
  const auto finiteNotNegative = [](float x) { return std::isfinite(x) && !std::signbit(x); };
  return positiveZero(mDcInput) && positiveZero(mDcOutput) && positiveZero(mDamp.mState) &&
         finiteNotNegative(gain) && finiteNotNegative(mDamp.mB) && finiteNotNegative(mDamp.mOneMinusB) &&
         std::bit_cast<uint32>(0.999f * gain + 0.001f * target) == std::bit_cast<uint32>(gain);
}

void Thrummel::ProcessMidi(const MidiEvent& event, long rel) {
  const uint8 data1 = event.mData1 & 0x7F;
  const uint8 data2 = event.mData2 & 0x7F;
  switch (event.mStatus & 0xF0) {
    case 0x80:
      mVoiceManager.NoteOff(data1, data2, rel);
      break;
    case 0x90:
      if (data2 == 0)
        mVoiceManager.NoteOff(data1, 0, rel);
      else
        mVoiceManager.NoteOn(data1, data2, rel);
      break;
    case 0xB0:
      _ProcessController(event.mData1, event.mData2);
      break;
    case 0xC0:
      _PresetProgramChange(event.mData1);
      break;
    case 0xD0:
      if (event.mData1 < 128) mVoiceManager.ProcessAftertouch(event.mData1);
      break;
    case 0xE0:
      mVoiceManager.SetPitchBend(static_cast<uint16>((data2 << 7) + data1));
      break;
    default:  // 0xA0 polyphonic pressure and every system message are ignored
      break;
  }
  mMidiActivity.store(kMidiActivityReset, std::memory_order_relaxed);
}

void Thrummel::_ProcessController(uint8 controller, uint8 value) {
  mVoiceManager.ProcessControlChange(controller, value);
  if (controller != 1) _PresetProcessController(controller, value);
}

void Thrummel::SetSampleRate(float rate) {
  if (!std::isfinite(rate) || rate <= 0.0f) return;
  // The rate the engine already has is no change: the sound goes on as it is. (The constructor's
  // call finds no tables yet and builds them.)
  if (mRateTables != nullptr && rate == mSampleRate.load(std::memory_order_relaxed)) return;
  // Below kMinRenderRate the tables (the oscillators' increments, the filters' coefficients)
  // would leave their working range: the engine renders at the smallest whole multiple of the
  // host's rate that reaches it (at most kMaxOversampling) and decimates to the host's rate, which
  // stays the reported one. Every pitch and time is then in seconds as at any other rate.
  const double multiple = std::ceil(static_cast<double>(kMinRenderRate) / static_cast<double>(rate));
  const int factor =
      multiple >= kMaxOversampling ? kMaxOversampling : std::max(1, static_cast<int>(multiple));
  const float renderRate = factor == 1 ? rate : static_cast<float>(static_cast<double>(rate) * factor);
  // Take the new tables (built whole, or shared with another instance at this rate) before any
  // voice can see them; swap them in while no block renders, then let go of the old set.
  std::shared_ptr<const RATE_TABLES> tables = RATE_TABLES::Shared(renderRate);
  {
    CRITICAL_REGION_GUARD lock(mProcessLock);
    mVoiceManager.SetRateTables(tables.get());
    mRateTables.swap(tables);
    mDamp.SetSampleRate(std::max(renderRate, kMinRenderRate));
    mDecimator.SetFactor(factor);
    mVoiceManager.SetSampleRate(renderRate);
    mSampleRate.store(rate, std::memory_order_relaxed);
    _ResetSound();
  }
}

void Thrummel::_ResetSound() {
  // As a new instance at this rate sounds: every voice silent, the output stage at its start.
  mVoiceManager.RestartSound();
  mGain = 1.0f;
  mDcInput = 0.0f;
  mDcOutput = 0.0f;
  mDamp.mState = 0.0f;
}

void Thrummel::SetBlockSize(int /*blockSize*/) {}

void Thrummel::OnParamChange(int /*id*/, float /*value*/) {}

void Thrummel::UpdateStatusIndicators() {
  // LFO indicator: lit during the first half of each cycle of the shared user LFO, dimmed above
  // 3 Hz, dark from 8 Hz up; reported only when the half changes.
  const INT_LFO& lfo = mVoiceManager.GetLfo(0);
  const uint8 sign = lfo.GetPhase() < 0 ? 1 : 0;
  if (sign != mLfoIndicatorSign) {
    const float frequency = lfo.GetFrequency();
    float value;
    if (frequency >= 8.0f || sign == 1)
      value = 0.0f;
    else if (frequency > 3.0f)
      value = 0.5f;
    else
      value = 1.0f;
    _PresetSetParameter(kLfoPhaseIndicator, value, true);
    mLfoIndicatorSign = sign;
  }
  const uint8 activity = mMidiActivity.load(std::memory_order_relaxed);
  if (activity == kMidiActivityReset)
    _PresetSetParameter(kMidiIndicator, 0.0f, true);
  else if (activity == 0)
    _PresetSetParameter(kMidiIndicator, 1.0f, true);
  if (activity > 0) mMidiActivity.store(static_cast<uint8>(activity - 1), std::memory_order_relaxed);
}

void Thrummel::OnImportPreset(const char* /*status*/) {}

void Thrummel::OnExportPreset(bool /*ok*/) {}

bool Thrummel::AlwaysWriteToMemory() { return false; }

int Thrummel::_CoalesceKey(const MidiEvent& event) {
  switch (event.mStatus & 0xF0) {
    case 0xB0: {
      // The sustain pedal releases notes and the other two stop them: each must keep its place.
      // A controller of the hardware controller map reports its parameter only when it changes the
      // stored byte, so what the host reads after a run depends on the values in between (two
      // values that store alike report only the first): each keeps its place too. The others set
      // the modulation wheel or breath from their own value, whatever the state, or do nothing.
      const uint8 controller = event.mData1;
      if (controller >= 128 || controller == 64 || controller == 120 || controller == 123 ||
          PRESET_MANAGER::MapsController(controller))
        return -1;
      return controller;
    }
    case 0xD0:
      return event.mData1 < 128 ? 128 : -1;  // pressure of 128 or more is ignored
    default:
      return -1;
  }
}

bool Thrummel::AddMidiEvent(const MidiEvent& event) {
  while (!mQueue.Push(event)) _MakeRoom();
  return true;
}

void Thrummel::_MakeRoom() {
  // The process lock makes this thread the queue's one consumer meanwhile.
  CRITICAL_REGION_GUARD lock(mProcessLock);
  // A block rendered meanwhile or another producer may have made room already.
  if (mQueue.Fill() < MIDI_EVENT_QUEUE::kCapacity) return;
  // Coalescing keeps what the events give when applied in order, and every kept event its offset.
  std::size_t freed = mQueue.Coalesce(&Thrummel::_CoalesceKey);
  // Taken in queue order, so the newest events keep their offsets; these take effect before the
  // next chunk renders.
  MidiEvent event;
  for (; freed < MIDI_EVENT_QUEUE::kCapacity / 4 && mQueue.Peek(event); ++freed) {
    mQueue.Pop();
    ProcessMidi(event, 0);
  }
}

void Thrummel::_DispatchAll() {
  MidiEvent event;
  while (mQueue.Peek(event)) {
    mQueue.Pop();
    ProcessMidi(event, 0);
  }
}

void Thrummel::SetParameter(int id, float value) {
  if (id > kMaxParameterId || id < 0) return;
  _PresetSetParameter(id, value, false);
}

void Thrummel::SetPreset(int index, bool, bool, bool noSave) {
  if (mPresetManager != nullptr && AlwaysWriteToMemory() && !noSave) _PresetSaveCurrent();
  if (index >= mPresetCount)
    index = 0;
  else if (index < 0)
    index = mPresetCount - 1;
  CRITICAL_REGION_GUARD presetLock(mPresetLock);
  mCurrentPreset.store(index, std::memory_order_relaxed);
  mVoiceManager.AllSoundsOff();
  mVoiceManager.AllNotesOff();
  _PresetSelect(index);
}

const char* Thrummel::GetPresetName() {
  mNameBuffer[0] = '\0';
  if (mPresetManager != nullptr) {
    const char* name = _PresetCurrentName();
    if (name != nullptr) {
      std::snprintf(mNameBuffer, sizeof mNameBuffer, "%.19s", name);  // at most 19 characters
    }
  }
  return mNameBuffer;
}

void Thrummel::SetPresetName(const char* name) {
  if (mPresetManager == nullptr || name == nullptr) return;
  if (GetCurrentPreset() == _PresetCurrentIndex()) _PresetSetCurrentName(name, AlwaysWriteToMemory());
}

void Thrummel::SetTempoExtSource(bool external) {
  mTempoExternal.store(external, std::memory_order_relaxed);
  if (external)
    SetExternalTempo(static_cast<float>(mExternalTempo.load(std::memory_order_relaxed)));
  else
    SetInternalTempo(static_cast<float>(mInternalTempo.load(std::memory_order_relaxed)));
}

void Thrummel::SetInternalTempo(float bpm) {
  if (!(bpm > 10.0f)) return;
  mInternalTempo.store(bpm, std::memory_order_relaxed);
  if (!mTempoExternal.load(std::memory_order_relaxed)) mVoiceManager.SetTempo(bpm);
}

void Thrummel::SetExternalTempo(float bpm) {
  if (!(bpm > 10.0f)) return;
  mExternalTempo.store(bpm, std::memory_order_relaxed);
  if (mTempoExternal.load(std::memory_order_relaxed)) mVoiceManager.SetTempo(bpm);
}

float Thrummel::GetSelectedTempo() const {
  return static_cast<float>(mTempoExternal.load(std::memory_order_relaxed)
                                ? mExternalTempo.load(std::memory_order_relaxed)
                                : mInternalTempo.load(std::memory_order_relaxed));
}

// ---- Engine parameters and preset manager -------------------------------------------------------
// Each step that needs the preset manager does nothing while it does not exist (during
// construction and tear-down).

void Thrummel::_InstallParameterSystem() {
  mParameterObjects.InstallOscillatorParameters(&mVoiceManager, &mParameterManager);
  mParameterObjects.InstallMixerParameters(&mVoiceManager, &mParameterManager);
  mParameterObjects.InstallFilterParameters(&mVoiceManager, &mParameterManager);
  mParameterObjects.InstallLfoParameters(&mVoiceManager, &mParameterManager);
  mParameterObjects.InstallEnvelopeParameters(&mVoiceManager, &mParameterManager);
  mParameterObjects.InstallGlobalParameters(&mVoiceManager, this, &mParameterManager);
}

void Thrummel::_RemoveParameterSystem() {
  mParameterObjects.RemoveAll();  // group by group: oscillator, mixer, filter, LFO, envelope, global
}

void Thrummel::_CreatePresetManager() { mPresetManager = new PRESET_MANAGER(this); }

void Thrummel::_DestroyPresetManager() {
  delete mPresetManager;
  mPresetManager = nullptr;
}

void Thrummel::_PresetSetParameter(int id, float value, bool notify) {
  if (mPresetManager != nullptr)
    mPresetManager->SetParameter(static_cast<long>(id), value, notify, false, true);
}

void Thrummel::_PresetProgramChange(uint8 program) {
  if (mPresetManager != nullptr) mPresetManager->ProgramChange(program);
}

void Thrummel::_PresetProcessController(uint8 controller, uint8 value) {
  if (mPresetManager != nullptr) mPresetManager->ProcessController(controller, value);
}

void Thrummel::_PresetSaveCurrent() {
  // Saves the preset manager's current program, only when it is a real slot (below 100).
  if (mPresetManager != nullptr && mPresetManager->GetCurrentIndex() < kPresetCount)
    mPresetManager->SaveCurrentPreset(mPresetManager->GetCurrentIndex());
}

void Thrummel::_PresetSelect(int index) {
  if (mPresetManager != nullptr) mPresetManager->SetCurrentPreset(static_cast<unsigned short>(index), true);
}

int Thrummel::_PresetCurrentIndex() const {
  if (mPresetManager == nullptr) return -1;
  const unsigned short current = mPresetManager->GetCurrentIndex();
  return current < kPresetCount ? current : -1;
}

const char* Thrummel::_PresetCurrentName() const {
  if (mPresetManager == nullptr) return nullptr;
  return mPresetManager->GetCurrentNameRecord();
}

void Thrummel::_PresetSetCurrentName(const char* name, bool store) {
  if (mPresetManager != nullptr) mPresetManager->SetCurrentName(name, store);
}

void Thrummel::_ScanUnregistered() {
  // Every identifier but kUnusedParameterId must have its parameter object.
  if (!mParameterManager.ScanUnregistered()) throw std::logic_error("engine parameter not registered");
}

void Thrummel::_ProcessOversampled(float* out0, float* out1, int frames) {
  // frames <= kChunkSize host samples: frames * factor rendered ones, in chunks of at most
  // kChunkSize, through the decimator, which completes exactly `frames` outputs (it completes one
  // at the end of every host sample).
  float rendered[kChunkSize];
  float unused[kChunkSize];
  int written = 0;
  for (int remaining = frames * mDecimator.GetFactor(); remaining > 0;) {
    const int m = std::min(remaining, kChunkSize);
    std::fill(rendered, rendered + m, 0.0f);
    std::fill(unused, unused + m, 0.0f);
    _ProcessNoFx(rendered, unused, m);
    written += mDecimator.Run(rendered, m, out0 + written, out1 + written);
    remaining -= m;
  }
}

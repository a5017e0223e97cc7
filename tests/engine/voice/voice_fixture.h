// A voice manager with its note manager and a plain sustaining patch, driven sample by sample.
#pragma once

#include <gtest/gtest.h>

#include "engine/midi.h"
#include "engine/voice.h"

class VoiceFixture : public ::testing::Test {
 protected:
  VoiceFixture() {
    vm.SetNoteManager(&notes);
    vm.SetAmpEnvAttackRate(0.004f);
    vm.SetAmpEnvDecayRate(1.0f);
    vm.SetAmpEnvSustainLevel(1.0f);
    vm.SetAmpEnvReleaseRate(0.05f);
    vm.SetModEnvAttackRate(0.01f);
    vm.SetModEnvSustainLevel(0.5f);
  }

  void Press(uint8 note, uint8 velocity = 100) { vm.NoteOn(note, velocity, 0); }
  void Release(uint8 note) { vm.NoteOff(note, 0, 0); }
  void Render(int samples) {
    for (int i = 0; i < samples; ++i) vm.CalculateOutput();
  }
  // Voice modes as the voice-mode parameter sets them: 0 auto-glide, 1 single, 2 multi.
  void SetMode(int mode) {
    vm.SetLegatoGlide(mode == 0);
    vm.SetAmpRetriggerMode(mode == 2 ? 1 : 0);
    vm.SetModRetriggerMode(mode == 2 ? 1 : 0);
  }
  int AmpStage(int voice) const { return vm.GetVoice(voice).GetAmpEnvelope().GetStage(); }
  int ModStage(int voice) const { return vm.GetVoice(voice).GetModEnvelope().GetStage(); }
  const VOICE& Voice(int i) const { return vm.GetVoice(i); }

  MIDI_MANAGER notes;
  VOICE_MANAGER vm;
};

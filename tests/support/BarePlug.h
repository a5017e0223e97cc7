// A plug-in for description and control tests that does nothing with its host traffic.
#pragma once

#include "wdl/IPlug/IPlugBase.h"

// The host as a plug-in base without a wrapper sees it: no transport, no time, no window to resize.
class HostlessPlugBase : public IPlugBase {
 public:
  using IPlugBase::IPlugBase;
  int GetSamplePos() override { return 0; }
  double GetTempo() override { return 0.0; }
  double GetCurrentBeat() override { return 0.0; }
  bool IsPlaying() override { return false; }
  void GetTimeSig(int* n, int* d) override { *n = *d = 0; }
  void ResizeGraphics(int, int) override {}
  void HostSpecificInit() override {}
};

// A plug-in whose nParams parameters are left as built (no type yet), for the loader to
// initialise, with nPresets preset slots.
class BarePlug : public HostlessPlugBase {
 public:
  explicit BarePlug(int nParams, int nPresets = 1)
      : HostlessPlugBase(nullptr, nParams, "0-2+0", nPresets, "Test", "Test", "Maker", "", "", 0x0100,
                         0x54657374, 0x4d616b72, IPlugGUID(), 0, true, true, "Instrument", false) {}

  void BeginInformHostOfParamChange(int) override {}
  void InformHostOfParamChange(int, double) override {}
  void EndInformHostOfParamChange(int) override {}
  void InformHostOfProgramChange() override {}
  bool SendMidiMsg(IMidiMsg*) override { return true; }
  bool SendMidiMsgs(WDL_TypedBuf<IMidiMsg>*) override { return true; }
};

#pragma once
// The editor: owns the controls of the plug-in's window, draws them and fans parameter values out
// to every control bound to a parameter. Abstract; drawing and the window belong to subclasses.
//
// Threads: drawing and events run on the editor's thread. SetParameterFromGUI and
// SetParameterFromPlug are also called from host threads, the audio thread and the mapping
// server's thread; they only store values in controls and mark them dirty.
class IPlugBase;

class IGraphics
{
public:
  IGraphics(IPlugBase* plug, int width, int height, int fps)
    : mPlug(plug), mWidth(width), mHeight(height), mFPS(fps > 0 ? fps : 24)
  {
  }
  IGraphics(const IGraphics&) = delete;
  IGraphics& operator=(const IGraphics&) = delete;
  virtual ~IGraphics() = default;

  // Makes the back buffer; the plug-in base calls it once the editor is attached.
  virtual void PrepDraw() = 0;
  // Opens the editor window inside the host's parent view; answers the native view or null.
  virtual void* OpenWindow(void* parentView) = 0;
  // Forgets queued external parameter events; the wrapper calls it when the host closes.
  virtual void RemoveExternalParameterEventHandler() {}

  // Every state bound to paramIdx receives the normalised value; the host is never informed.
  void SetParameterFromGUI(int /*paramIdx*/, double /*normalized*/) {}
  // The same, the value first normalised through the parameter's law unless normalized is set.
  void SetParameterFromPlug(int /*paramIdx*/, double /*value*/, bool /*normalized*/) {}

  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  int FPS() const { return mFPS; }
  IPlugBase* GetPlug() const { return mPlug; }

protected:
  IPlugBase* mPlug;
  int mWidth, mHeight;
  int mFPS;
};

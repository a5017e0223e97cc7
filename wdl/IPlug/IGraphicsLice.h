#pragma once
// The editor's drawing operations on the raster kit: every control draws into one off-screen
// back buffer that the window layer puts on the screen after each drawing pass. Also the
// loading of bitmaps and the process-wide stores that let every instance in the process share
// loaded, cropped and scaled bitmaps. Still abstract: the window layer loads the image files
// (OSLoad...) and implements the window, text, dialogs and menus.
//
// Pixels: colours are packed into the kit's words (cairo ARGB32 order, see wdl/lice/lice.h);
// the back buffer holds premultiplied pixels, so GetPoint answers premultiplied components
// (the same as straight ones for opaque pixels) and ForcePixel and the straight-line calls
// store the premultiplied form of their colour.
//
// Blend mapping (IChannelBlend -> kit mode, opacity): null -> copy with source alpha, 1.0;
// None -> copy with source alpha; Clobber -> copy ignoring source alpha; Add -> add; ColorDodge
// -> colour dodge; any other method -> copy with source alpha; the opacity is the weight.
//
// Threads: drawing runs on the editor's thread. The stores are shared by all instances: the
// identifier, crop and scale caches each have their own recursive mutex, held for one lookup,
// append or build; the bitmap storage has a plain mutex of its own (taken inside a cache lock,
// never the other way round). Retained bitmaps live until the plug-in file is unloaded (process
// exit or dlclose), when each is deleted exactly once.
#include "wdl/IPlug/IGraphics.h"

class LICE_IBitmap;
class LICE_MemBitmap;
class LICE_SysBitmap;

class IGraphicsLice : public IGraphics {
 public:
  // Text of the error thrown when a bitmap cannot be loaded.
  static constexpr const char* kLoadError =
      "There was an error loading a resource, please re-install this software";

  IGraphicsLice(IPlugBase* plug, int width, int height, int fps);
  ~IGraphicsLice() override;

  using IGraphics::DrawBitmap;  // the frame-number form

  void PrepDraw() override;
  bool DrawBitmap(IBitmap* bitmap, IRECT* dest, int srcX, int srcY, const IChannelBlend* blend) override;
  bool DrawRotatedBitmap(IBitmap* bitmap, int centreX, int centreY, double angle, int yOffsetZeroDeg,
                         const IChannelBlend* blend) override;
  // The base's colours where the mask (turned by angle degrees) is opaque, the top turned the same
  // way over them, at (x, y); a base of odd width turns about a centre half a pixel to the left.
  bool DrawRotatedMask(IBitmap* base, IBitmap* mask, IBitmap* top, int x, int y, double angle,
                       const IChannelBlend* blend) override;
  bool DrawPoint(const IColor* color, float x, float y, const IChannelBlend* blend, bool antiAlias) override;
  // Writes the pixel without blending; a point outside the back buffer, or no back buffer yet,
  // writes nothing and answers false.
  bool ForcePixel(const IColor* color, int x, int y) override;
  bool DrawLine(const IColor* color, float x1, float y1, float x2, float y2, const IChannelBlend* blend,
                bool antiAlias) override;
  bool DrawBitmapLine(IBitmap* target, const IColor* color, float x1, float y1, float x2, float y2,
                      const IChannelBlend* blend, bool antiAlias) override;
  void HueRotateBitmap(IBitmap* bitmap, float hue, float saturation, float value) override;
  bool DrawArc(const IColor* color, float cx, float cy, float r, float minAngle, float maxAngle,
               const IChannelBlend* blend, bool antiAlias) override;
  bool DrawCircle(const IColor* color, float cx, float cy, float r, const IChannelBlend* blend,
                  bool antiAlias) override;
  bool FillIRect(const IColor* color, IRECT* rect, const IChannelBlend* blend) override;
  IColor GetPoint(int x, int y) override;
  void* GetData() override;

  IBitmap LoadIBitmap(int id, const char* name, int nFrames = 1,
                      IBitmap::EStackDirection direction = IBitmap::kVertical, bool useCache = true) override;
  IBitmap LoadIcon(int id, const char* path, int size) override;
  IBitmap ExtractIconFromApplication(int id, const char* appPath, int size) override;
  IBitmap ScaleBitmap(IBitmap* bitmap, int w, int h) override;
  IBitmap CropBitmap(IBitmap* bitmap, IRECT* rect) override;
  bool DrawVerticalLine(const IColor* color, int x, int yLo, int yHi) override;
  bool DrawHorizontalLine(const IColor* color, int y, int xLo, int xHi) override;
  bool DrawQuadraticBezier(const IColor* color, float x1, float y1, float x2, float y2, float x3, float y3,
                           const IChannelBlend* blend, bool antiAlias) override;
  bool DrawCubicBezier(const IColor* color, float x1, float y1, float x2, float y2, float x3, float y3,
                       float x4, float y4, const IChannelBlend* blend, bool antiAlias) override;
  // Adds the pixels to the bitmap storage (again, if already there); null pixels are ignored.
  void RetainBitmap(IBitmap* bitmap) override;
  // Removes the first storage entry of the pixels; the kit bitmap is destroyed when no other
  // entry holds it. A pointer not in the storage: nothing.
  void ReleaseBitmap(IBitmap* bitmap) override;

  // Loading by the window layer: a new kit bitmap (owned by the caller), or null when it cannot
  // be read. The identifier plays no part.
  virtual LICE_IBitmap* OSLoadBitmap(int id, const char* name) = 0;
  virtual LICE_IBitmap* OSLoadIcon(int id, int size, const char* path) = 0;
  virtual LICE_IBitmap* OSExtractIconFromApplication(int id, int size, const char* appPath) = 0;

  // --- the identifier cache (process-wide) ---
  // Copies out the first entry with the identifier when its pixels are still stored; false when
  // there is none or it is not live (later entries of the identifier are never looked at).
  static bool GetBitmapFromCache(int id, IBitmap* result);
  // Appends an entry (empty, never live) for the identifier; entries never move, and are filled
  // under the cache's lock by SetBitmapCacheEntry.
  static IBitmap* MakeBitmapCacheEntry(int id);
  static void SetBitmapCacheEntry(IBitmap* entry, const IBitmap& value);
  // Whether the pixels are in the bitmap storage.
  static bool ExistsInStorage(const LICE_IBitmap* pixels);
  // Number of storage entries holding the pixels (for tests and diagnostics).
  static int StorageCount(const LICE_IBitmap* pixels);

  // The back buffer; null until PrepDraw or the first drawing operation makes it (reading
  // operations, GetPoint and GetData, and ForcePixel make nothing).
  LICE_SysBitmap* GetBackBuffer() const { return mBackBuffer; }

 protected:
  // The back buffer, made now (with the scratch bitmap) when there is none. Every drawing
  // operation draws through it, so a window layer that makes the buffer only when its window
  // opens, and frees it when the window closes, still draws wherever it is asked to.
  LICE_SysBitmap* BackBuffer();
  // Frees the back buffer and the scratch bitmap; the next drawing operation makes them again.
  void FreeBackBuffer();

  LICE_SysBitmap* mBackBuffer = nullptr;     // owned; made by PrepDraw or BackBuffer
  LICE_MemBitmap* mScratchBitmap = nullptr;  // owned; work bitmap of DrawRotatedMask

 private:
  // Fills a new cache entry with freshly loaded pixels (retained), or throws kLoadError for null.
  IBitmap FinishLoad(IBitmap* entry, LICE_IBitmap* pixels, int nFrames, bool horizontal);
};

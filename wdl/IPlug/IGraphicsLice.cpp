/*
 * Draws the editor's picture with LICE calls and keeps the bitmaps that all instances share.
 * Blended drawing goes through KitBlend, which turns an IChannelBlend into a LICE mode and
 * opacity, and normally lands on the buffer from BackBuffer, which is made on demand. Loaded
 * pixels pass through FinishLoad, which retains them in the bitmap storage and then fills the
 * identifier's entry; crops and scales are built and retained under the lock of their own cache.
 * The caches only remember pointers: a hit counts while the storage still holds the pixels, so
 * ReleaseBitmap leaves the caches alone.
 */
#include "wdl/IPlug/IGraphicsLice.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <unordered_set>
#include <vector>

#include "wdl/lice/lice.h"

namespace {
constexpr double kPi = 3.14159265358979323846;

// --- process-wide stores ---------------------------------------------------------------------

// Every bitmap loaded, cropped or scaled by any instance. At unload (the destruction of this
// static) each distinct bitmap is deleted once, from the last entry to the first.
struct BitmapStorage {
  std::mutex mutex;
  // The same pointer stands here once for each RetainBitmap; ReleaseBitmap takes out one entry and
  // deletes the pixels with the last.
  std::vector<LICE_IBitmap*> bitmaps;

  ~BitmapStorage() {
    // With the entries A, B, A the loop deletes A, then B, and the set makes it skip the remaining
    // A.
    std::unordered_set<LICE_IBitmap*> deleted;
    for (size_t i = bitmaps.size(); i-- > 0;)
      if (deleted.insert(bitmaps[i]).second) delete bitmaps[i];
    bitmaps.clear();
  }
};

BitmapStorage& Storage() {
  static BitmapStorage storage;
  return storage;
}

// Liveness test for the caches. It compares addresses and never reads the pixels, so it can be
// asked about a pointer whose bitmap has already been deleted.
bool InStorage(const LICE_IBitmap* pixels) {
  if (!pixels) return false;
  BitmapStorage& s = Storage();
  std::lock_guard<std::mutex> lock(s.mutex);
  for (LICE_IBitmap* b : s.bitmaps)
    if (b == pixels) return true;
  return false;
}

// Identifiers and their records; a deque so that an entry never moves once appended.
struct IdentifierCache {
  std::recursive_mutex mutex;
  // ids[i] belongs to entries[i]: both grow together under the mutex and nothing is removed, so
  // one index serves both.
  std::vector<int> ids;
  std::deque<IBitmap> entries;
};

IdentifierCache& IdCache() {
  static IdentifierCache cache;
  return cache;
}

// One crop, keyed by source pixels and rectangle. The entry stays when its result is released, and
// CropBitmap then fills it again.
struct CropEntry {
  LICE_IBitmap* source;
  IRECT area;
  IBitmap result;
};

struct ScaleEntry {
  LICE_IBitmap* source;
  int w, h;
  IBitmap result;
};

template <typename Entry>
struct DerivedCache {
  // Held through the whole lookup and build, so two editors asking for the same result at once
  // share one bitmap instead of building two.
  std::recursive_mutex mutex;
  std::deque<Entry> entries;
};

// Made on the first crop or scale.
DerivedCache<CropEntry>& CropCache() {
  static DerivedCache<CropEntry> cache;
  return cache;
}

DerivedCache<ScaleEntry>& ScaleCache() {
  static DerivedCache<ScaleEntry> cache;
  return cache;
}

// --- blends and colours --------------------------------------------------------------------------

void KitBlend(const IChannelBlend* blend, int* mode, float* opacity) {
  if (!blend) {
    *mode = LICE_BLIT_USE_ALPHA;
    *opacity = 1.0f;
    return;
  }
  *opacity = blend->mWeight;
  // Clobber alone leaves out LICE_BLIT_USE_ALPHA. A weight of 0.5 with kBlendAdd gives the add
  // mode at opacity 0.5.
  switch (blend->mMethod) {
    case IChannelBlend::kBlendClobber:
      *mode = LICE_BLIT_MODE_COPY;
      break;
    case IChannelBlend::kBlendAdd:
      *mode = LICE_BLIT_MODE_ADD | LICE_BLIT_USE_ALPHA;
      break;
    case IChannelBlend::kBlendColorDodge:
      *mode = LICE_BLIT_MODE_DODGE | LICE_BLIT_USE_ALPHA;
      break;
    default:
      *mode = LICE_BLIT_USE_ALPHA;
      break;
  }
}

// The result is straight, not premultiplied. Calls that store it raw through LICE_ClearRect must
// put it through LICE_Premultiply first; the blending calls take it as it is.
LICE_pixel Pack(const IColor* c) { return LICE_RGBA(c->R, c->G, c->B, c->A); }

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
}  // namespace

// --- construction -------------------------------------------------------------------------------

IGraphicsLice::IGraphicsLice(IPlugBase* plug, int width, int height, int fps)
    : IGraphics(plug, width, height, fps) {}

IGraphicsLice::~IGraphicsLice() { FreeBackBuffer(); }

// Replaces both bitmaps, so the old picture is lost and pointers from an earlier GetBackBuffer or
// GetData are stale.
void IGraphicsLice::PrepDraw() {
  delete mBackBuffer;
  mBackBuffer = new LICE_SysBitmap(mWidth, mHeight);
  delete mScratchBitmap;
  mScratchBitmap = new LICE_MemBitmap(0, 0, 4);
}

LICE_SysBitmap* IGraphicsLice::BackBuffer() {
  // The qualified call bypasses the virtual PrepDraw: the override in IGraphicsLinux makes nothing
  // while no window is open, and this would then return null.
  if (!mBackBuffer) IGraphicsLice::PrepDraw();
  return mBackBuffer;
}

void IGraphicsLice::FreeBackBuffer() {
  delete mBackBuffer;
  // Cleared because BackBuffer and DrawRotatedMask make a bitmap only where they find null, and
  // because the destructor frees again.
  mBackBuffer = nullptr;
  delete mScratchBitmap;
  mScratchBitmap = nullptr;
}

// --- drawing ------------------------------------------------------------------------------------

bool IGraphicsLice::DrawBitmap(IBitmap* bitmap, IRECT* dest, int srcX, int srcY, const IChannelBlend* blend) {
  // Only the part inside the clip rectangle is drawn, and the source origin moves with it: with
  // dest->L 10, a clip starting at 15 and srcX 100, source column 105 lands on x 15.
  const IRECT c = dest->Intersect(mClipRECT);
  if (c.W() <= 0 || c.H() <= 0 || !bitmap->mData) return true;
  int mode;
  float opacity;
  KitBlend(blend, &mode, &opacity);
  // Offsets in 64 bits: a frame offset plus a clip shift may not fit an int.
  const int64_t sx = int64_t(srcX) + c.L - dest->L, sy = int64_t(srcY) + c.T - dest->T;
  if (sx > INT32_MAX || sy > INT32_MAX) return true;  // wholly outside any bitmap
  LICE_Blit(BackBuffer(), bitmap->mData, c.L, c.T, int(sx), int(sy), c.W(), c.H(), opacity, mode);
  return true;
}

bool IGraphicsLice::DrawRotatedBitmap(IBitmap* bitmap, int centreX, int centreY, double angle,
                                      int yOffsetZeroDeg, const IChannelBlend* blend) {
  if (!bitmap->mData) return true;
  int mode;
  float opacity;
  KitBlend(blend, &mode, &opacity);
  const int W = bitmap->W, H = bitmap->H;
  // The angle goes to LICE as passed in, whereas DrawRotatedMask converts from degrees. The halves
  // are cut for odd sizes: a width of 31 centred at 100 starts at 85.
  LICE_RotatedBlit(BackBuffer(), bitmap->mData, centreX - W / 2, centreY - H / 2, W, H, 0.0f, 0.0f, float(W),
                   float(H), float(angle), false, opacity, mode | LICE_BLIT_FILTER_BILINEAR, 0.0f,
                   float(yOffsetZeroDeg));
  return true;
}

bool IGraphicsLice::DrawRotatedMask(IBitmap* base, IBitmap* mask, IBitmap* top, int x, int y, double angle,
                                    const IChannelBlend* blend) {
  if (!base->mData) return true;
  const float a = float(angle * kPi / 180.0);
  const int W = base->W, H = base->H;
  const float cx = (W % 2) ? -0.5f : 0.0f;
  if (!mScratchBitmap) mScratchBitmap = new LICE_MemBitmap(0, 0, 4);
  // The scratch starts 0 by 0 and takes its size from the base here. Working on a copy leaves the
  // base unchanged for the next angle.
  LICE_Copy(mScratchBitmap, base->mData);
  // Keep the base's colours, alpha 0; the turned mask's alpha becomes the alpha (a black mask
  // adds no colour), then the colours are weighted by it.
  LICE_ClearRect(mScratchBitmap, 0, 0, W, H, 0x00FFFFFF, 0);
  if (mask->mData)
    LICE_RotatedBlit(mScratchBitmap, mask->mData, 0, 0, W, H, 0.0f, 0.0f, float(W), float(H), a, true, 1.0f,
                     LICE_BLIT_MODE_ADD | LICE_BLIT_USE_ALPHA | LICE_BLIT_FILTER_BILINEAR, cx, 0.0f);
  // Must come after the mask has set the alpha and before the top is drawn: where the alpha is
  // still 0 the base's colours become 0, and the top is then laid over the cut-out without being
  // weighted itself.
  LICE_PremultiplyAll(mScratchBitmap);
  if (top->mData)
    LICE_RotatedBlit(mScratchBitmap, top->mData, 0, 0, W, H, 0.0f, 0.0f, float(W), float(H), a, true, 1.0f,
                     LICE_BLIT_MODE_COPY | LICE_BLIT_USE_ALPHA | LICE_BLIT_FILTER_BILINEAR, cx, 0.0f);
  const IRECT r(x, y, x + W, y + H);
  const IRECT c = r.Intersect(mClipRECT);
  if (c.W() <= 0 || c.H() <= 0) return true;
  int mode;
  float opacity;
  KitBlend(blend, &mode, &opacity);
  LICE_Blit(BackBuffer(), mScratchBitmap, c.L, c.T, c.L - x, c.T - y, c.W(), c.H(), opacity, mode);
  return true;
}

bool IGraphicsLice::DrawPoint(const IColor* color, float x, float y, const IChannelBlend* blend, bool) {
  int mode;
  float opacity;
  KitBlend(blend, &mode, &opacity);
  // Rounds to a pixel by adding a half and cutting: 2.4 gives 2 and 2.5 gives 3.
  const double px = std::trunc(double(x) + 0.5), py = std::trunc(double(y) + 0.5);
  // The comparisons are negated because a NaN fails both of them and must be turned away too; the
  // limit keeps the casts to int in range.
  if (!(std::fabs(px) < 1e9) || !(std::fabs(py) < 1e9)) return true;  // far outside (or NaN)
  LICE_PutPixel(BackBuffer(), int(px), int(py), Pack(color), opacity, mode);
  return true;
}

bool IGraphicsLice::ForcePixel(const IColor* color, int x, int y) {
  if (!mBackBuffer || x < 0 || y < 0 || x >= mBackBuffer->getWidth() || y >= mBackBuffer->getHeight())
    return false;
  // LICE_ClearRect keeps the bits of the mask and then sets the value. A mask of 0 keeps nothing,
  // so this is a plain store.
  LICE_ClearRect(mBackBuffer, x, y, 1, 1, 0, LICE_Premultiply(Pack(color)));
  return true;
}

bool IGraphicsLice::DrawLine(const IColor* color, float x1, float y1, float x2, float y2,
                             const IChannelBlend*, bool antiAlias) {
  // Both ends are cut to whole pixels, 12.9 to 12. The opacity is fixed at 1, so the colour's own
  // alpha does the weighting.
  LICE_Line(BackBuffer(), std::trunc(x1), std::trunc(y1), std::trunc(x2), std::trunc(y2), Pack(color), 1.0f,
            LICE_BLIT_USE_ALPHA, antiAlias);
  return true;
}

bool IGraphicsLice::DrawBitmapLine(IBitmap* target, const IColor* color, float x1, float y1, float x2,
                                   float y2, const IChannelBlend* blend, bool) {
  int mode;
  float opacity;
  KitBlend(blend, &mode, &opacity);
  // Draws into the target's own pixels, so no back buffer is made, and other IBitmap records
  // pointing at the same pixels show the line too.
  LICE_Line(target->mData, std::trunc(x1), std::trunc(y1), std::trunc(x2), std::trunc(y2), Pack(color),
            opacity, mode, true);
  return true;
}

void IGraphicsLice::HueRotateBitmap(IBitmap* bitmap, float hue, float saturation, float value) {
  LICE_AlterBitmapHSV(bitmap->mData, hue, saturation, value);
}

bool IGraphicsLice::DrawArc(const IColor* color, float cx, float cy, float r, float minAngle, float maxAngle,
                            const IChannelBlend* blend, bool antiAlias) {
  int mode;
  float opacity;
  KitBlend(blend, &mode, &opacity);
  LICE_Arc(BackBuffer(), cx, cy, r, minAngle, maxAngle, Pack(color), opacity, mode, antiAlias);
  return true;
}

bool IGraphicsLice::DrawCircle(const IColor* color, float cx, float cy, float r, const IChannelBlend* blend,
                               bool antiAlias) {
  int mode;
  float opacity;
  KitBlend(blend, &mode, &opacity);
  LICE_Circle(BackBuffer(), cx, cy, r, Pack(color), opacity, mode, antiAlias);
  return true;
}

bool IGraphicsLice::FillIRect(const IColor* color, IRECT* rect, const IChannelBlend* blend) {
  int mode;
  float opacity;
  KitBlend(blend, &mode, &opacity);
  LICE_FillRect(BackBuffer(), rect->L, rect->T, rect->W(), rect->H(), Pack(color), opacity, mode);
  return true;
}

IColor IGraphicsLice::GetPoint(int x, int y) {
  const LICE_pixel p = LICE_GetPixel(mBackBuffer, x, y);
  // IColor takes alpha first, while LICE_RGBA in Pack takes it last.
  return IColor(LICE_GETA(p), LICE_GETR(p), LICE_GETG(p), LICE_GETB(p));
}

void* IGraphicsLice::GetData() { return mBackBuffer ? mBackBuffer->getBits() : nullptr; }

bool IGraphicsLice::DrawVerticalLine(const IColor* color, int x, int yLo, int yHi) {
  LICE_SysBitmap* back = BackBuffer();
  // The buffer may differ in size from mWidth and mHeight, so the smaller of each bounds the
  // write. Positions outside are pulled to the edge: with w 100, x 120 draws column 99. Both ends
  // count, so yLo 2 and yHi 5 fill 4 pixels.
  const int w = std::min(mWidth, back->getWidth()), h = std::min(mHeight, back->getHeight());
  if (w <= 0 || h <= 0) return true;
  x = Clamp(x, 0, w - 1);
  yLo = Clamp(yLo, 0, h - 1);
  yHi = Clamp(yHi, 0, h - 1);
  if (yLo > yHi) return true;
  LICE_ClearRect(back, x, yLo, 1, yHi - yLo + 1, 0, LICE_Premultiply(Pack(color)));
  return true;
}

bool IGraphicsLice::DrawHorizontalLine(const IColor* color, int y, int xLo, int xHi) {
  LICE_SysBitmap* back = BackBuffer();
  const int w = std::min(mWidth, back->getWidth()), h = std::min(mHeight, back->getHeight());
  if (w <= 0 || h <= 0) return true;
  y = Clamp(y, 0, h - 1);
  xLo = Clamp(xLo, 0, w - 1);
  xHi = Clamp(xHi, 0, w - 1);
  // Tested after the clamping, as in DrawVerticalLine: ends still in the wrong order draw nothing.
  if (xLo > xHi) return true;
  LICE_ClearRect(back, xLo, y, xHi - xLo + 1, 1, 0, LICE_Premultiply(Pack(color)));
  return true;
}

bool IGraphicsLice::DrawQuadraticBezier(const IColor* color, float x1, float y1, float x2, float y2, float x3,
                                        float y3, const IChannelBlend* blend, bool antiAlias) {
  int mode;
  float opacity;
  KitBlend(blend, &mode, &opacity);
  LICE_DrawQBezier(BackBuffer(), x1, y1, x2, y2, x3, y3, Pack(color), opacity, mode, antiAlias, 0.0);
  return true;
}

bool IGraphicsLice::DrawCubicBezier(const IColor* color, float x1, float y1, float x2, float y2, float x3,
                                    float y3, float x4, float y4, const IChannelBlend* blend,
                                    bool antiAlias) {
  int mode;
  float opacity;
  KitBlend(blend, &mode, &opacity);
  LICE_DrawCBezier(BackBuffer(), x1, y1, x2, y2, x3, y3, x4, y4, Pack(color), opacity, mode, antiAlias, 0.0);
  return true;
}

// --- bitmap storage and caches ----------------------------------------------------------------------

void IGraphicsLice::RetainBitmap(IBitmap* bitmap) {
  if (!bitmap || !bitmap->mData) return;
  BitmapStorage& s = Storage();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.bitmaps.push_back(bitmap->mData);
}

void IGraphicsLice::ReleaseBitmap(IBitmap* bitmap) {
  if (!bitmap || !bitmap->mData) return;
  // The pixels are freed after the lock is gone, so other editors are not kept waiting. While
  // another entry still holds them this stays null, and deleting null does nothing.
  LICE_IBitmap* doomed = nullptr;
  {
    BitmapStorage& s = Storage();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = std::find(s.bitmaps.begin(), s.bitmaps.end(), bitmap->mData);
    if (it == s.bitmaps.end()) return;
    s.bitmaps.erase(it);
    if (std::find(s.bitmaps.begin(), s.bitmaps.end(), bitmap->mData) == s.bitmaps.end())
      doomed = bitmap->mData;
  }
  delete doomed;
}

bool IGraphicsLice::ExistsInStorage(const LICE_IBitmap* pixels) { return InStorage(pixels); }

int IGraphicsLice::StorageCount(const LICE_IBitmap* pixels) {
  BitmapStorage& s = Storage();
  std::lock_guard<std::mutex> lock(s.mutex);
  return int(std::count(s.bitmaps.begin(), s.bitmaps.end(), pixels));
}

bool IGraphicsLice::GetBitmapFromCache(int id, IBitmap* result) {
  IdentifierCache& c = IdCache();
  std::lock_guard<std::recursive_mutex> lock(c.mutex);
  for (size_t i = 0; i < c.ids.size(); ++i) {
    if (c.ids[i] != id) continue;
    if (!InStorage(c.entries[i].mData)) return false;  // only the first entry counts
    *result = c.entries[i];
    return true;
  }
  return false;
}

IBitmap* IGraphicsLice::MakeBitmapCacheEntry(int id) {
  IdentifierCache& c = IdCache();
  std::lock_guard<std::recursive_mutex> lock(c.mutex);
  c.ids.push_back(id);
  c.entries.emplace_back();
  // Appending to a deque leaves references to its entries valid, so the pointer can be used after
  // the lock is gone. The slow reading of the file then runs without holding the cache.
  return &c.entries.back();
}

// Written under the lock because another editor's GetBitmapFromCache may be copying the same entry
// and could otherwise read a half-written record.
void IGraphicsLice::SetBitmapCacheEntry(IBitmap* entry, const IBitmap& value) {
  IdentifierCache& c = IdCache();
  std::lock_guard<std::recursive_mutex> lock(c.mutex);
  *entry = value;
}

IBitmap IGraphicsLice::FinishLoad(IBitmap* entry, LICE_IBitmap* pixels, int nFrames, bool horizontal) {
  if (!pixels) throw std::runtime_error(kLoadError);  // the entry stays, empty and never live
  IBitmap record(pixels, pixels->getWidth(), pixels->getHeight(), nFrames, horizontal);
  // Retained before the entry is filled: a lookup that finds the pixels in the entry but not in
  // the storage would treat them as gone and load them again.
  RetainBitmap(&record);
  SetBitmapCacheEntry(entry, record);
  return record;
}

IBitmap IGraphicsLice::LoadIBitmap(int id, const char* name, int nFrames, IBitmap::EStackDirection direction,
                                   bool useCache) {
  IBitmap cached;
  // With useCache false the image is read again and a new entry appended. Lookups stop at the
  // first entry of an identifier, so the fresh copy is found later only if the identifier had no
  // entry before.
  if (GetBitmapFromCache(id, &cached) && useCache) return cached;
  IBitmap* entry = MakeBitmapCacheEntry(id);
  return FinishLoad(entry, OSLoadBitmap(id, name), nFrames, direction == IBitmap::kHorizontal);
}

IBitmap IGraphicsLice::LoadIcon(int id, const char* path, int size) {
  IBitmap cached;
  // The identifier alone is the key, so a hit ignores the path and the size.
  if (GetBitmapFromCache(id, &cached)) return cached;
  IBitmap* entry = MakeBitmapCacheEntry(id);
  return FinishLoad(entry, OSLoadIcon(id, size, path), 1, true);
}

IBitmap IGraphicsLice::ExtractIconFromApplication(int id, const char* appPath, int size) {
  IBitmap cached;
  if (GetBitmapFromCache(id, &cached)) return cached;
  IBitmap* entry = MakeBitmapCacheEntry(id);
  return FinishLoad(entry, OSExtractIconFromApplication(id, size, appPath), 1, true);
}

IBitmap IGraphicsLice::ScaleBitmap(IBitmap* bitmap, int w, int h) {
  DerivedCache<ScaleEntry>& c = ScaleCache();
  std::lock_guard<std::recursive_mutex> lock(c.mutex);
  ScaleEntry* entry = nullptr;
  for (ScaleEntry& e : c.entries)
    if (e.source == bitmap->mData && e.w == w && e.h == h) {
      entry = &e;
      break;
    }
  // After a ReleaseBitmap the entry is found but its pixels are not stored; it is then refilled
  // below, and the list does not grow for the same source and size.
  if (entry && InStorage(entry->result.mData)) return entry->result;
  if (!entry) {
    c.entries.push_back(ScaleEntry{bitmap->mData, w, h, IBitmap()});
    entry = &c.entries.back();
  }
  auto* scaled = new LICE_MemBitmap(w, h, 4);
  // Stretches the whole strip, so w and h cover all frames together: 4 stacked frames scaled to h
  // 80 are 20 high each.
  LICE_ScaledBlit(scaled, bitmap->mData, 0, 0, w, h, 0.0f, 0.0f, float(bitmap->W), float(bitmap->H), 1.0f,
                  LICE_BLIT_MODE_COPY | LICE_BLIT_FILTER_BILINEAR);
  IBitmap result(scaled, w, h, bitmap->N, bitmap->mFramesAreHorizontal);
  RetainBitmap(&result);
  entry->result = result;
  return result;
}

IBitmap IGraphicsLice::CropBitmap(IBitmap* bitmap, IRECT* rect) {
  DerivedCache<CropEntry>& c = CropCache();
  std::lock_guard<std::recursive_mutex> lock(c.mutex);
  CropEntry* entry = nullptr;
  for (CropEntry& e : c.entries)
    if (e.source == bitmap->mData && e.area == *rect) {
      entry = &e;
      break;
    }
  if (entry && InStorage(entry->result.mData)) return entry->result;
  if (!entry) {
    c.entries.push_back(CropEntry{bitmap->mData, *rect, IBitmap()});
    entry = &c.entries.back();
  }
  auto* cropped = new LICE_MemBitmap(rect->W(), rect->H(), 4);
  // A plain copy that carries the source alpha over. The rectangle's corner becomes 0, 0, so L 8
  // to R 24 gives a bitmap 16 wide.
  LICE_Blit(cropped, bitmap->mData, 0, 0, rect->L, rect->T, rect->W(), rect->H(), 1.0f, LICE_BLIT_MODE_COPY);
  IBitmap result(cropped, rect->W(), rect->H(), bitmap->N, bitmap->mFramesAreHorizontal);
  RetainBitmap(&result);
  entry->result = result;
  return result;
}

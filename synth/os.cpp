/*
 * Switches denormal flushing on and back through the SSE control register; elsewhere the guard
 * does nothing.
 */
#include "synth/os.h"

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define THRUMMEL_HAVE_MXCSR 1
#endif

namespace {
constexpr unsigned kFlushToZero = 0x8000;       // MXCSR FTZ
constexpr unsigned kDenormalsAreZero = 0x0040;  // MXCSR DAZ
}  // namespace

DENORMAL_GUARD::DENORMAL_GUARD() {
#ifdef THRUMMEL_HAVE_MXCSR
  mSaved = _mm_getcsr();
  // OR keeps the caller's rounding and exception bits.
  _mm_setcsr(mSaved | kFlushToZero | kDenormalsAreZero);
#endif
}

DENORMAL_GUARD::~DENORMAL_GUARD() {
#ifdef THRUMMEL_HAVE_MXCSR
  _mm_setcsr(mSaved);
#endif
}

bool DENORMAL_GUARD::FlushingDenormals() {
#ifdef THRUMMEL_HAVE_MXCSR
  const unsigned csr = _mm_getcsr();
  // Both bits must be set; one alone gives false.
  return (csr & (kFlushToZero | kDenormalsAreZero)) == (kFlushToZero | kDenormalsAreZero);
#else
  return false;
#endif
}

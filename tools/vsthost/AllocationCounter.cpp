/*
 * Tallies heap allocations through replaced allocation functions, chosen by macro: one build
 * replaces the C functions along with operator new and delete, another only operator new and
 * delete, and with neither macro the allocator is left alone and the total stays 0. Each replaced
 * allocating function calls Count before it forwards, and Count adds to one process-wide total
 * only while the calling thread's flag is on. Watch and Pause change that flag. The total is never
 * reset, so a caller measures a stretch of code by the difference of two Total readings. Freeing
 * memory is not counted.
 */
#include "tools/vsthost/AllocationCounter.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {
// Starts false in each new thread, so a thread's allocations stay uncounted until that thread
// itself calls Watch.
thread_local bool tWatching = false;
std::atomic<uint64_t> gTotal{0};
// THRUMMEL_TRAP_ALLOCATIONS=1 stops the process at the first counted allocation, so a debugger
// shows where it came from.
[[maybe_unused]] const bool gTrap = [] {
  const char* v = std::getenv("THRUMMEL_TRAP_ALLOCATIONS");
  return v && v[0] == '1';
}();

// Used only where this build replaces the allocator entry points.
[[maybe_unused]] inline void Count() {
  if (!tWatching) return;
  // Relaxed order is enough because no other data is published through this number. The add comes
  // before the trap, so a debugger already sees the stopping allocation in the total.
  gTotal.fetch_add(1, std::memory_order_relaxed);
  if (gTrap) __builtin_trap();
}
}  // namespace

namespace vsthost {
namespace allocation {

void Watch(bool on) { tWatching = on; }
bool Watching() { return tWatching; }
uint64_t Total() { return gTotal.load(std::memory_order_relaxed); }

// Makes one allocation with the watch forced on and checks that the total rose by exactly 1. A
// rise of 0 means that operator new is not the counting one here. The probe counts like any other
// allocation, so it also sets off the trap when that is enabled.
bool CountsThisThread() {
  const uint64_t before = Total();
  const bool was = tWatching;
  tWatching = true;
  // The volatile pointer keeps the compiler from dropping the new and delete as an unused pair,
  // which would leave nothing to count.
  int* volatile probe = new int(1);
  tWatching = was;
  delete probe;
  return Total() - before == 1;
}

// Saves the earlier state rather than assuming it was on, so pauses nest: an inner guard saves
// false and restores false, and only the outermost one turns the watch back on.
Pause::Pause() : mWas(tWatching) { tWatching = false; }
Pause::~Pause() { tWatching = mWas; }

#if defined(THRUMMEL_COUNT_ALLOCATIONS) || defined(THRUMMEL_COUNT_NEW_ONLY)
bool Available() { return true; }
#else
bool Available() { return false; }
#endif

}  // namespace allocation
}  // namespace vsthost

#if defined(THRUMMEL_COUNT_ALLOCATIONS)
// The process's allocator entry points, counting and forwarding to the C library's own. A plug-in
// loaded into this process binds to these (the program's definitions come first).
extern "C" {
// The C library's own names for its allocator. The replacements must forward to these: calling
// malloc from inside malloc would recurse without end, and calling it from operator new would
// count one allocation twice.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* p);

void* malloc(size_t size) {
  Count();
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  Count();
  return __libc_calloc(count, size);
}
// Counts one for each call, whether the block grows, shrinks or stays where it is.
void* realloc(void* p, size_t size) {
  Count();
  return __libc_realloc(p, size);
}
void* memalign(size_t alignment, size_t size) {
  Count();
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
  Count();
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
  Count();
  void* p = __libc_memalign(alignment, size);
  // This function reports failure through its return value, and *out keeps its old value then.
  if (!p) return 12;  // ENOMEM
  *out = p;
  return 0;
}
void free(void* p) { __libc_free(p); }
}

namespace {
// A size of 0 is raised to 1 because malloc may answer null for 0 bytes, which would be taken for
// exhausted memory and throw.
void* NewOrThrow(size_t size) {
  Count();
  void* p = __libc_malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  return p;
}
void* NewAligned(size_t size, std::align_val_t alignment) {
  Count();
  void* p = __libc_memalign(static_cast<size_t>(alignment), size ? size : 1);
  if (!p) throw std::bad_alloc();
  return p;
}
}  // namespace

void* operator new(size_t size) { return NewOrThrow(size); }
void* operator new[](size_t size) { return NewOrThrow(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  Count();
  return __libc_malloc(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  Count();
  return __libc_malloc(size ? size : 1);
}
void* operator new(size_t size, std::align_val_t alignment) { return NewAligned(size, alignment); }
void* operator new[](size_t size, std::align_val_t alignment) { return NewAligned(size, alignment); }
// Every delete form ends in the same free, which also accepts blocks from __libc_memalign. The
// size and alignment arguments are therefore not needed.
void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete[](void* p) noexcept { __libc_free(p); }
void operator delete(void* p, size_t) noexcept { __libc_free(p); }
void operator delete[](void* p, size_t) noexcept { __libc_free(p); }
void operator delete(void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { __libc_free(p); }
#endif

#if defined(THRUMMEL_COUNT_NEW_ONLY)
// Under a sanitizer, which owns malloc and friends: only C++ allocations are counted, through
// operator new and delete forwarding to the (sanitizer's) C allocator.
namespace {
void* NewOrNull(size_t size) {
  Count();
  return std::malloc(size ? size : 1);
}
// Rounds the size up to the alignment: 20 bytes at alignment 16 give (20 + 15) / 16 * 16 = 32, and
// 0 bytes count as 1 and give 16.
void* NewAlignedOrNull(size_t size, std::align_val_t alignment) {
  Count();
  const size_t a = static_cast<size_t>(alignment);
  // aligned_alloc wants a size that is a multiple of the alignment.
  return std::aligned_alloc(a, ((size ? size : 1) + a - 1) / a * a);
}
// Count runs inside NewOrNull, so adding it here as well would count each throwing new twice.
void* NewOrThrow(size_t size) {
  if (void* p = NewOrNull(size)) return p;
  throw std::bad_alloc();
}
void* NewAligned(size_t size, std::align_val_t alignment) {
  if (void* p = NewAlignedOrNull(size, alignment)) return p;
  throw std::bad_alloc();
}
}  // namespace

// The replacements pair malloc with free on purpose.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(size_t size) { return NewOrThrow(size); }
void* operator new[](size_t size) { return NewOrThrow(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return NewOrNull(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return NewOrNull(size); }
void* operator new(size_t size, std::align_val_t alignment) { return NewAligned(size, alignment); }
void* operator new[](size_t size, std::align_val_t alignment) { return NewAligned(size, alignment); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { std::free(p); }
#endif

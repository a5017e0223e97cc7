#pragma once
// Counts heap allocations made by one thread while it is inside a plug-in call. The test host's
// normal build replaces the process's allocator entry points (operator new and delete, malloc and
// friends) with counting ones that forward to the C library; sanitizer builds bring their own
// allocator, so there the counter reports that it is not available and counts nothing.
// The no-allocation tests link the same counter as a library (thrummel_allocation_counter); under
// a sanitizer that one counts C++ allocations only (operator new), forwarding to the sanitizer's
// malloc.
//
// Threads: Watch and the counts are per thread (the stress mode's audio thread watches itself);
// Total may be read from any thread.
#include <cstdint>

namespace vsthost {
namespace allocation {

// True when this build counts allocations.
bool Available();

// While watching, every allocation by the calling thread is counted. Nesting is not supported:
// the host's own callbacks pause the watch with a Pause guard.
void Watch(bool on);
bool Watching();

// Allocations counted on every thread since the process started.
uint64_t Total();

// True when an allocation this thread makes while it watches is counted: a self-check for the
// tests that expect a count of 0.
bool CountsThisThread();

// Counts this thread's allocations for the guard's life.
class Scope {
 public:
  Scope() : mStart(Total()) { Watch(true); }
  ~Scope() { Watch(false); }
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
  // Allocations counted since the guard began (on any watching thread).
  uint64_t Count() const { return Total() - mStart; }

 private:
  uint64_t mStart;
};

// Pauses this thread's watch for the guard's life (host code called back from the plug-in).
class Pause {
 public:
  Pause();
  ~Pause();
  Pause(const Pause&) = delete;
  Pause& operator=(const Pause&) = delete;

 private:
  bool mWas;
};

}  // namespace allocation
}  // namespace vsthost

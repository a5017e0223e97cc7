#pragma once
// Counts heap allocations made by one thread while it is inside a plug-in call. The test host's
// normal build replaces the process's allocator entry points (operator new and delete, malloc and
// friends) with counting ones that forward to the C library; sanitizer builds bring their own
// allocator, so there the counter reports that it is not available and counts nothing.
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

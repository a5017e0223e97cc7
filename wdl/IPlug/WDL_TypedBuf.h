#pragma once
// A growable array of plain values, the framework's buffer type in interfaces (lists of MIDI
// messages handed to the host). A thin layer over std::vector; no thread safety of its own.
#include <cstddef>
#include <vector>

template <class T>
class WDL_TypedBuf {
 public:
  T* Get() { return mBuf.empty() ? nullptr : mBuf.data(); }
  const T* Get() const { return mBuf.empty() ? nullptr : mBuf.data(); }
  int GetSize() const { return static_cast<int>(mBuf.size()); }
  // Sets the number of elements; new elements are value-initialised. Answers the new start.
  T* Resize(int n) {
    mBuf.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return Get();
  }
  void Add(const T& value) { mBuf.push_back(value); }

 private:
  std::vector<T> mBuf;
};

#pragma once
// A file in memory with no name in any folder (memfd_create): nothing of it is left behind however
// the process ends, _Exit, abort and signals included. Code that opens files by name reaches it
// through Path(), /proc/self/fd/<n>, which opens the same file afresh (with an offset of its own).
// Not copyable; one thread at a time.

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

class MemoryFile {
 public:
  // label: only shown in /proc/<pid>/fd. Aborts when no such file can be made or reached by its
  // path (no /proc): a fuzz target would otherwise only ever test its loader on a missing file.
  explicit MemoryFile(const char* label) : mFd(memfd_create(label, MFD_CLOEXEC)) {
    if (mFd >= 0) mPath = "/proc/self/fd/" + std::to_string(mFd);
    if (mFd < 0 || access(mPath.c_str(), R_OK | W_OK) != 0) {
      std::perror("cannot make a file in memory reachable by path");
      std::abort();
    }
  }
  ~MemoryFile() { close(mFd); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  // Replaces the whole content. False when it could not all be written.
  bool Assign(const void* data, size_t size) {
    if (ftruncate(mFd, 0) != 0) return false;
    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
      const ssize_t n = pwrite(mFd, bytes + done, size - done, static_cast<off_t>(done));
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }
  const std::string& Path() const { return mPath; }

 private:
  int mFd;
  std::string mPath;
};

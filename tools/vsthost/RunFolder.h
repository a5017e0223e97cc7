#pragma once
// A folder of one run's own under the temp folder ($TMPDIR, else /tmp), made with mkdtemp so that
// runs side by side never share one. Remove() (or the destructor) deletes it with everything in
// it, in the process that made it only: a child forked from that process removes nothing.
#include <sys/types.h>

#include <string>

namespace vsthost {

class RunFolder {
 public:
  RunFolder() = default;
  ~RunFolder() { Remove(); }
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;

  // Makes <temp folder>/<prefix>XXXXXX (mode 0700). False, with the reason in error, when it
  // cannot; nothing is made then.
  bool Make(const std::string& prefix, std::string& error);
  // Deletes the folder and all it holds; later calls do nothing. Not for a signal handler (it
  // allocates); for a way out that skips destructors (_Exit), call it first. One thread at a time.
  void Remove();
  const std::string& Path() const { return mPath; }

 private:
  std::string mPath;  // empty: none made, or removed
  pid_t mOwner = 0;
};

}  // namespace vsthost

/*
 * Ties one temp folder to the process that made it: Make records path and pid together, and Remove
 * compares the pid before deleting.
 */
#include "tools/vsthost/RunFolder.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace vsthost {

bool RunFolder::Make(const std::string& prefix, std::string& error) {
  // Any earlier folder goes first, so Path() is empty after a failed Make.
  Remove();
  std::error_code failed;
  const std::filesystem::path base = std::filesystem::temp_directory_path(failed);
  if (failed) {
    error = "no temp folder: " + failed.message();
    return false;
  }
  std::string pattern = (base / (prefix + "XXXXXX")).string();
  // mkdtemp overwrites the six X's in place, so pattern then holds the real name.
  if (!mkdtemp(pattern.data())) {
    error = "cannot make a folder " + pattern + ": " + std::strerror(errno);
    return false;
  }
  mPath = pattern;
  mOwner = getpid();
  return true;
}

void RunFolder::Remove() {
  if (mPath.empty()) return;
  if (getpid() == mOwner) {
    std::error_code ignored;
    std::filesystem::remove_all(mPath, ignored);
  }
  mPath.clear();
}

}  // namespace vsthost

#include "platform/FileBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {
// Opens without blocking (a pipe without a peer, a device) and keeps the descriptor only for a
// regular file; -1 otherwise. O_NONBLOCK changes nothing for regular files.
int OpenRegular(const std::string& path, int flags) {
  if (path.empty()) return -1;
  const int fd = open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}
}  // namespace

bool ReadRegularFile(const std::string& path, size_t maxBytes, std::vector<unsigned char>* bytes) {
  if (!bytes) return false;
  bytes->clear();
  const int fd = OpenRegular(path, O_RDONLY);
  if (fd < 0) return false;
  // Read to the end rather than trusting the size: the file may change meanwhile.
  bool ok = true;
  unsigned char chunk[4096];
  for (;;) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      ok = false;
      break;
    }
    if (got == 0) break;
    if (bytes->size() + static_cast<size_t>(got) > maxBytes) {
      ok = false;
      break;
    }
    bytes->insert(bytes->end(), chunk, chunk + got);
  }
  close(fd);
  if (!ok) bytes->clear();
  return ok;
}

bool WriteRegularFile(const std::string& path, const std::vector<unsigned char>& bytes) {
  const int fd = OpenRegular(path, O_WRONLY | O_CREAT);
  if (fd < 0) return false;
  // Emptied only once it is known to be a regular file.
  bool ok = ftruncate(fd, 0) == 0;
  size_t done = 0;
  while (ok && done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (close(fd) != 0) ok = false;
  return ok;
}

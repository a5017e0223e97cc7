/*
 * Keeps typed key-value pairs in one file per domain and holds changes in memory until they are
 * synchronised. Setters only fill mPending; lookups consult it first and then parse the file
 * afresh; Synchronize merges it into the file's current content and clears it once the write has
 * succeeded. ReadFile and WriteFile go through Parse and Serialize, which must stay mirror images
 * of each other. A process-wide registry with its own mutex hands out shared stores by path, while
 * each store's mMutex covers its pending changes and file access.
 */
#include "platform/PreferenceStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace {

constexpr char kHeader[] = "THRUMMEL-PREFS 1\n";
// sizeof counts the terminating null, which is not part of the file.
constexpr size_t kHeaderLength = sizeof kHeader - 1;

// A domain becomes one file name: nothing that could leave the folder.
bool UsableDomain(const std::string& domain) {
  if (domain.empty() || domain == "." || domain == "..") return false;
  for (char c : domain)
    if (c == '/' || c == '\0') return false;
  return true;
}

// Reads a decimal length without sign or leading zeros, ending at the given delimiter.
bool ReadLength(const std::string& text, size_t& pos, char delimiter, size_t& length) {
  const size_t start = pos;
  size_t value = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    // At most 15 digits keep value below 10^15, so the multiplication cannot overflow a 64-bit
    // size_t.
    if (pos - start >= 15) return false;  // no sensible file comes close
    value = value * 10 + static_cast<size_t>(text[pos] - '0');
    ++pos;
  }
  const size_t digits = pos - start;
  // "0" passes but an empty number and "07" fail, so each length has one spelling, the one
  // std::to_string writes.
  if (digits == 0 || (digits > 1 && text[start] == '0')) return false;
  if (pos >= text.size() || text[pos] != delimiter) return false;
  ++pos;
  length = value;
  return true;
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// mkdir -p with mode 0700 for what it creates (the XDG rule for the config folder).
bool MakeFolders(const std::string& folder) {
  if (folder.empty()) return false;
  // For "/a/b" the prefixes tried are "/a" and "/a/b": starting at 1 skips the root, and going up
  // to size() covers the last component.
  for (size_t i = 1; i <= folder.size(); ++i) {
    if (i != folder.size() && folder[i] != '/') continue;
    const std::string prefix = folder.substr(0, i);
    if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  // mkdir also answers EEXIST for a plain file, so only this check proves that the path is a
  // folder.
  struct stat st;
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

struct Registry {
  std::mutex mutex;
  std::string testingFolder;
  // Weak pointers, so the registry does not keep a store alive once its last user lets go.
  std::map<std::string, std::weak_ptr<PreferenceStore>> stores;  // by file path
};

// Never freed: no static destructor runs while a plug-in instance may still hold a store.
Registry& TheRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

}  // namespace

// Trailing slashes are dropped so that "/x/" and "/x" give the same path and thus the same
// registry key. An unusable folder or domain leaves mPath empty, which ReadFile and Synchronize
// test for.
PreferenceStore::PreferenceStore(std::string folder, std::string domain)
    : mFolder(std::move(folder)), mDomain(std::move(domain)) {
  while (mFolder.size() > 1 && mFolder.back() == '/') mFolder.pop_back();
  if (!mFolder.empty() && UsableDomain(mDomain)) mPath = mFolder + "/" + mDomain + ".prefs";
}

std::string PreferenceStore::DefaultFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.config";
  std::vector<char> buffer(16384);
  passwd pw;
  passwd* found = nullptr;
  // getpwuid_r returns 0 with found null when the user has no entry, so both are tested. pw_dir
  // points into buffer and is copied before that goes away.
  if (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/')
    return std::string(found->pw_dir) + "/.config";
  return std::string();
}

std::string PreferenceStore::CurrentFolder() {
  Registry& r = TheRegistry();
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    if (!r.testingFolder.empty()) return r.testingFolder;
  }
  return DefaultFolder();
}

void PreferenceStore::SetFolderForTesting(const std::string& folder) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.testingFolder = folder;
}

std::shared_ptr<PreferenceStore> PreferenceStore::ForDomain(const std::string& domain) {
  // CurrentFolder takes the registry's mutex itself, so it has to run before the lock below:
  // std::mutex is not recursive.
  const std::string folder = CurrentFolder();
  auto candidate = std::make_shared<PreferenceStore>(folder, domain);
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  // A store without a path still needs a registry key, so the folder and domain stand in for it.
  const std::string key = candidate->mPath.empty() ? folder + "\n" + domain : candidate->mPath;
  for (auto it = r.stores.begin(); it != r.stores.end();) {  // forget stores nobody holds
    if (it->second.expired())
      it = r.stores.erase(it);
    else
      ++it;
  }
  if (auto existing = r.stores[key].lock()) return existing;
  r.stores[key] = candidate;
  return candidate;
}

// A Boolean true under "vol" becomes "b 3 1\nvol1\n". The map's order makes equal values give
// identical text.
std::string PreferenceStore::Serialize(const Values& values) {
  std::string out(kHeader, kHeaderLength);
  for (const auto& [key, value] : values) {
    out += value.type;
    out += ' ';
    out += std::to_string(key.size());
    out += ' ';
    out += std::to_string(value.bytes.size());
    out += '\n';
    out += key;
    out += value.bytes;
    out += '\n';
  }
  return out;
}

bool PreferenceStore::Parse(const std::string& text, Values& values) {
  values.clear();
  if (text.compare(0, kHeaderLength, kHeader, kHeaderLength) != 0) return false;
  size_t pos = kHeaderLength;
  Values parsed;
  while (pos < text.size()) {
    const char type = text[pos];
    if ((type != 'd' && type != 'b') || pos + 1 >= text.size() || text[pos + 1] != ' ') return false;
    pos += 2;
    size_t keyLength, valueLength;
    if (!ReadLength(text, pos, ' ', keyLength) || !ReadLength(text, pos, '\n', valueLength)) return false;
    const size_t remaining = text.size() - pos;
    // Each subtraction is guarded by the test before it, so the unsigned arithmetic cannot wrap.
    // The last test keeps room for the closing newline: with 5 bytes remaining, lengths 3 and 1
    // just fit.
    if (keyLength > remaining || valueLength > remaining - keyLength ||
        remaining - keyLength - valueLength < 1)
      return false;
    std::string key = text.substr(pos, keyLength);
    std::string bytes = text.substr(pos + keyLength, valueLength);
    pos += keyLength + valueLength;
    if (text[pos] != '\n') return false;
    ++pos;
    if (type == 'b' && bytes != "0" && bytes != "1") return false;
    if (!parsed.emplace(std::move(key), Value{type, std::move(bytes)}).second) return false;
  }
  // Filled only once the whole text has parsed, so a failure halfway leaves values empty.
  values = std::move(parsed);
  return true;
}

PreferenceStore::ReadResult PreferenceStore::ReadFile(Values& values) const {
  values.clear();
  if (mPath.empty()) return ReadResult::kMissing;
  const int fd = open(mPath.c_str(), O_RDONLY | O_CLOEXEC);
  // Only ENOENT counts as missing, which lets Synchronize create the file; any other failure stops
  // it before it writes.
  if (fd < 0) return errno == ENOENT ? ReadResult::kMissing : ReadResult::kError;
  std::string text;
  char buffer[8192];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      close(fd);
      return ReadResult::kError;  // a folder in the file's place, an I/O error
    }
    text.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  Parse(text, values);  // corrupt: no values
  return ReadResult::kRead;
}

bool PreferenceStore::WriteFile(const Values& values) const {
  // The temporary file sits beside the target because rename works only within one file system.
  // Its fixed name relies on the caller holding the domain's lock.
  const std::string temp = mPath + ".tmp";
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // The data must reach the disk before the rename, or a crash could leave the final name on
  // incomplete content.
  bool ok = WriteAll(fd, Serialize(values)) && fsync(fd) == 0;
  // close stands first in the expression so that it runs even when the write failed.
  ok = close(fd) == 0 && ok;
  if (ok) ok = rename(temp.c_str(), mPath.c_str()) == 0;
  if (!ok) {
    unlink(temp.c_str());
    return false;
  }
  // Make the rename itself durable. Folders that cannot be synced (EINVAL) are accepted.
  const int dir = open(mFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return false;
  const bool synced = fsync(dir) == 0 || errno == EINVAL;
  close(dir);
  return synced;
}

// Expects mMutex to be held. A pending entry holding nullopt is a removal and answers nothing
// without a look at the file.
std::optional<PreferenceStore::Value> PreferenceStore::LookupLocked(const std::string& key) {
  auto pending = mPending.find(key);
  if (pending != mPending.end()) return pending->second;
  Values values;
  ReadFile(values);
  auto it = values.find(key);
  if (it == values.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> PreferenceStore::CopyData(const std::string& key) {
  std::lock_guard<std::mutex> lock(mMutex);
  auto value = LookupLocked(key);
  if (!value || value->type != 'd') return std::nullopt;
  return value->bytes;
}

std::optional<bool> PreferenceStore::CopyBool(const std::string& key) {
  std::lock_guard<std::mutex> lock(mMutex);
  auto value = LookupLocked(key);
  if (!value || value->type != 'b') return std::nullopt;
  return value->bytes == "1";
}

void PreferenceStore::SetData(const std::string& key, const std::string& bytes) {
  std::lock_guard<std::mutex> lock(mMutex);
  mPending[key] = Value{'d', bytes};
}

void PreferenceStore::SetBool(const std::string& key, bool value) {
  std::lock_guard<std::mutex> lock(mMutex);
  mPending[key] = Value{'b', value ? "1" : "0"};
}

// The entry is set to nullopt, not erased: without it the value in the file would show again and
// Synchronize would not know to drop it.
void PreferenceStore::Remove(const std::string& key) {
  std::lock_guard<std::mutex> lock(mMutex);
  mPending[key] = std::nullopt;
}

bool PreferenceStore::Synchronize() {
  std::lock_guard<std::mutex> lock(mMutex);
  if (mPath.empty()) return false;
  Values values;
  if (mPending.empty()) return ReadFile(values) != ReadResult::kError;

  if (!MakeFolders(mFolder)) return false;
  // The lock needs a file of its own because rename replaces the .prefs file: a flock on the
  // replaced one would not hold off a process that opens the new one.
  const std::string lockPath = mPath + ".lock";
  const int lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lockFd < 0) return false;
  int locked;
  do {
    locked = flock(lockFd, LOCK_EX);
  } while (locked != 0 && errno == EINTR);
  bool ok = locked == 0;
  // Under the lock: start from what is on disk now, so other processes' keys survive, and an
  // unreadable file is never replaced by one that would drop them.
  if (ok) ok = ReadFile(values) != ReadResult::kError;
  if (ok) {
    // With a=1 and b=2 on disk, and b removed and c=3 pending, the file ends up with a=1 and c=3.
    for (const auto& [key, change] : mPending) {
      if (change)
        values[key] = *change;
      else
        values.erase(key);
    }
    ok = WriteFile(values);
  }
  close(lockFd);  // releases the flock
  if (ok) mPending.clear();
  return ok;
}

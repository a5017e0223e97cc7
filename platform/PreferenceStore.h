#pragma once
// The per-user preference store: one file per domain, shared by every process of the user.
//
// Where. <folder>/<domain>.prefs, where folder is $XDG_CONFIG_HOME when that is an absolute path,
// else $HOME/.config (the home folder from the password database when HOME is unset). Tests give
// a folder of their own, to a store directly or process-wide (SetFolderForTesting).
//
// File format (version 1), bytes:
//     "THRUMMEL-PREFS 1\n"
//     then one record per key:  <type> ' ' <key length> ' ' <value length> '\n' <key> <value> '\n'
// type is 'd' (bytes) or 'b' (Boolean, value "0" or "1"); lengths are decimal byte counts
// without sign or leading zeros, so keys and values may hold any byte. Keys are unique and
// written in byte order. A file that does not parse completely reads as holding no value.
//
// Writing. Changes stay in memory until Synchronize, which takes an exclusive flock on
// <folder>/<domain>.prefs.lock, re-reads the file, applies only the keys this store changed
// since its last synchronisation, writes the result to <domain>.prefs.tmp, fsyncs it, renames it
// over the file and fsyncs the folder. Readers never lock: a rename is atomic, so they see the
// old file or the new one, never a torn one. So several processes sharing a domain never lose
// each other's keys nor see half a value.
//
// Reading. Every lookup reads the file again (it is small and read rarely), overlaid with this
// store's unsynchronised changes, so a value another process synchronised is seen at once. A
// missing, unreadable or corrupt file reads as missing values, never an error.
//
// Threads. Every method may be called from any thread but the audio thread (they lock, allocate
// and do file I/O); one store object is safe to share between threads.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class PreferenceStore {
 public:
  PreferenceStore(std::string folder, std::string domain);
  PreferenceStore(const PreferenceStore&) = delete;
  PreferenceStore& operator=(const PreferenceStore&) = delete;

  // The one store object of this process for a domain in the current folder (created on first
  // use). Instances of the plug-in that share a domain share its unsynchronised changes too.
  static std::shared_ptr<PreferenceStore> ForDomain(const std::string& domain);
  // The folder that ForDomain uses: the testing folder when set, else the XDG one (empty when
  // no home folder can be found; such a store holds nothing and never synchronises).
  static std::string CurrentFolder();
  static std::string DefaultFolder();
  // Tests: make ForDomain use this folder from now on (empty: back to the default one).
  static void SetFolderForTesting(const std::string& folder);

  // The bytes stored under key, or nothing when the key is missing or holds a Boolean.
  std::optional<std::string> CopyData(const std::string& key);
  // The Boolean stored under key, or nothing when the key is missing or holds bytes.
  std::optional<bool> CopyBool(const std::string& key);
  void SetData(const std::string& key, const std::string& bytes);
  void SetBool(const std::string& key, bool value);
  void Remove(const std::string& key);

  // Writes this store's changes through (see above) and reads the file again. Answers false on
  // any I/O error (no folder, unwritable folder, full disk...): the changes then stay pending
  // for the next call. With no change pending it only reads the file again.
  bool Synchronize();

  const std::string& FilePath() const { return mPath; }
  const std::string& Domain() const { return mDomain; }

  struct Value {
    char type;  // 'd' bytes, 'b' Boolean
    std::string bytes;
    bool operator==(const Value&) const = default;
  };
  using Values = std::map<std::string, Value>;
  // The file format, exposed for tests and tools. Parse answers false (and clears values) for
  // anything but a complete, well-formed file.
  static std::string Serialize(const Values& values);
  static bool Parse(const std::string& text, Values& values);

 private:
  enum class ReadResult { kRead, kMissing, kError };
  ReadResult ReadFile(Values& values) const;
  std::optional<Value> LookupLocked(const std::string& key);
  bool WriteFile(const Values& values) const;

  std::string mFolder;
  std::string mDomain;
  std::string mPath;  // empty when the folder or the domain is unusable
  std::mutex mMutex;  // guards the pending changes and serialises this process's I/O
  std::map<std::string, std::optional<Value>> mPending;  // nullopt: removed
};

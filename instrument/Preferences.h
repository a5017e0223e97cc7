#pragma once
// User preferences kept outside the host's project, in the per-user preference store, and kept
// in step across every instance of the process.
//
// CCPreference is one setting (CCIntPreference the integer kind), CCPreferenceManager the
// settings of one store domain, Preferences the instrument's manager with its four settings.
// Every manager enters one process-wide list; a change of a setting in one instance is
// broadcast to every manager of the list.
//
// Threads and locks.
// - Construction, destruction, CreatePrefs, SetValue, ReadFromStore, WriteToStore, WritePending
//   and the broadcast: any thread but the audio thread (the store does file I/O). In the
//   instrument: the editor's thread, the UI loop (deferred start-up), host threads.
// - A manager that defers its writes (DeferWrites) does no file I/O in SetValue or ReadFromStore:
//   the value and the broadcast take effect at once, the write is noted and scheduled, and
//   WritePending does it later (the instrument: on the UI loop, without the instance mutex).
// - GetIntValue, GetPrefByID and the integer value itself: any thread, the audio thread
//   included. Values are atomics and the setting table is published with release stores, so
//   these never lock, never allocate and never read the store.
// - The process-wide list of managers has its own recursive mutex. A broadcast holds it for its
//   whole run, so managers cannot come or go meanwhile (their constructors and destructors wait
//   for it). Lock order: instance mutex, then the manager list, then the store. Hence a
//   receiver (PreferenceReceiver::OnParamChange) must never take an instance mutex, nor wait for
//   a thread that might hold one, since it runs with the list locked.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/PreferenceStore.h"

class CCPreferenceManager;

// The store domain of the instrument's preferences, shared by the stereo and the mono build.
inline constexpr char PreferenceLocation[] = "com.orvex.quillmar.thrummelV1";

class CCPreference {
 public:
  static constexpr int kMaxNameLength = 33;       // the store key, held in the object
  static constexpr size_t kMaxStoredBytes = 255;  // of a stored value that are read

  // name: longer names are cut to kMaxNameLength characters. The manager does not own it until
  // it is handed to CCPreferenceManager::AddPreference.
  CCPreference(int kind, unsigned short id, const char* name, CCPreferenceManager* manager);

  virtual std::string GetStringValue() const = 0;
  virtual int GetIntValue() const = 0;
  virtual ~CCPreference() = default;
  // Set the value (SetValueX), write it to the store when store is set, then broadcast it to
  // every manager of the process. Answers whether the write succeeded (true when not storing);
  // the value is set and broadcast even when the write fails.
  virtual bool SetValue(const char* text, bool store);
  virtual bool SetValue(int value, bool store);
  // Set the value only: no store, no broadcast. Nothing in the base class.
  virtual void SetValueX(const char* /*text*/) {}
  virtual void SetValueX(int /*value*/) {}

  // Look the name up in the manager's domain. Found: the first kMaxStoredBytes bytes, as text,
  // become the value (SetValue without storing: the change is broadcast). Missing: the current
  // value (the default) is written to the store and applied to the own manager only. Answers
  // true when found, else whether the write succeeded.
  bool ReadFromStore();
  // Store the text of the value under the name and synchronise the domain; answers whether that
  // worked.
  bool WriteToStore();
  // The write that SetValue and ReadFromStore ask for: WriteToStore now, or, when the manager
  // defers its writes, noted for WritePending and scheduled (answers true then). Never waits nor
  // allocates when deferred.
  bool RequestWrite();
  // A deferred write of this preference is pending; taking it clears it.
  bool WritePending() const { return mWritePending.load(std::memory_order_acquire); }
  bool TakePendingWrite() { return mWritePending.exchange(false, std::memory_order_acq_rel); }

  int Kind() const { return mKind; }
  unsigned short ID() const { return mID; }
  const char* Name() const { return mName; }
  CCPreferenceManager* Manager() const { return mManager; }

 private:
  int mKind;
  unsigned short mID;
  char mName[kMaxNameLength + 1];
  CCPreferenceManager* mManager;
  std::atomic<bool> mWritePending{false};
};

// An integer setting, stored as the bytes of its decimal text ("0", "1", "-5").
class CCIntPreference : public CCPreference {
 public:
  static constexpr int kKind = 0;
  CCIntPreference(unsigned short id, const char* name, CCPreferenceManager* manager, int defaultValue);
  std::string GetStringValue() const override;
  int GetIntValue() const override { return mValue.load(std::memory_order_relaxed); }
  void SetValueX(int value) override { mValue.store(value, std::memory_order_relaxed); }
  // The decimal number at the start of text, after optional white space and sign, as atoi
  // reads it; 0 when text does not start with a number; out-of-range numbers are clamped to
  // the int range. A null text changes nothing.
  void SetValueX(const char* text) override;
  using CCPreference::SetValue;

 private:
  std::atomic<int> mValue;
};

class CCPreferenceManager {
 public:
  static constexpr int kMaxPreferences = 16;  // fixed room: the table is read lock-free

  // Enters the process-wide list (hearing broadcasts once StartListening is called). store: the domain's store; null means the process's shared
  // store for the domain (PreferenceStore::ForDomain).
  explicit CCPreferenceManager(const char* domain, std::shared_ptr<PreferenceStore> store = nullptr);
  // Leaves the list first (waiting for a broadcast in progress on another thread), does the
  // writes still pending, then deletes its preferences from the last to the first.
  virtual ~CCPreferenceManager();
  CCPreferenceManager(const CCPreferenceManager&) = delete;
  CCPreferenceManager& operator=(const CCPreferenceManager&) = delete;

  virtual void CreatePrefs() = 0;
  // A preference of some manager changed: when this manager has one with the same identifier,
  // it takes the value (SetValueX), without storing or broadcasting.
  virtual void OnPreferenceChanged(CCPreference* pref);

  // The first preference with this identifier, or null. Any thread.
  CCPreference* GetPrefByID(unsigned short id) const;
  // False when there is no such preference, else that preference's SetValue(value, store).
  bool SetValue(unsigned short id, int value, bool store);
  // 0 when there is no such preference. Any thread, the audio thread included.
  int GetIntValue(unsigned short id) const;

  // Deferred writes: from now on a write asked for by SetValue or ReadFromStore is only noted,
  // and schedule(data) is called on the asking thread (any thread, the audio thread included: it
  // must never wait nor allocate) so that someone calls WritePending soon. Set once, before any
  // preference is created; schedule must stay callable for the manager's life.
  using WriteScheduler = void (*)(void* data);
  void DeferWrites(WriteScheduler schedule, void* data);
  bool DefersWrites() const { return mSchedule != nullptr; }
  void ScheduleWrite() const {
    if (mSchedule) mSchedule(mScheduleData);
  }
  // Writes every preference whose write is pending, with its value now; answers false when one
  // of the writes failed (the store keeps such changes for its next synchronisation).
  bool WritePending();
  // Calls OnPreferenceChanged(pref) on every manager of the process, in list order, with the
  // list locked. Nothing for a null pref.
  void SendPrefChanged(CCPreference* pref);

  int PreferenceCount() const { return mCount.load(std::memory_order_acquire); }
  const std::string& Domain() const { return mDomain; }
  PreferenceStore& Store() const { return *mStore; }

  // The process-wide list, for tests: its length, and whether this thread holds its lock (as
  // every receiver of a broadcast does).
  static int GlobalManagerCount();
  static bool GlobalListLockedByThisThread();

 protected:
  // A manager hears broadcasts only between these two calls. The most derived class calls
  // StartListening at the end of its constructor and StopListening first in its destructor, so
  // that a broadcast on another thread never calls into a half-built or half-destroyed object.
  // StopListening waits for a broadcast in progress on another thread.
  void StartListening();
  void StopListening();
  // Takes ownership and appends in creation order. Throws std::length_error (deleting pref)
  // when the table is full. Not concurrent with itself for one manager.
  CCPreference* AddPreference(CCPreference* pref);

 private:
  std::atomic<CCPreference*> mPreferences[kMaxPreferences] = {};
  std::atomic<int> mCount{0};
  std::string mDomain;
  std::shared_ptr<PreferenceStore> mStore;
  bool mListening = false;  // under the list lock
  WriteScheduler mSchedule = nullptr;
  void* mScheduleData = nullptr;
};

// What a plug-in instance offers its preference manager: the engine's report of a parameter
// value, which the plug-in turns into its parameter, its controls and its modes.
//
// Called on the thread that changed or read the preference (the editor's thread, the UI loop's
// deferred start-up, a host thread): during a broadcast with the process-wide manager list
// locked, for every instance including ones not yet initialised (which ignore it); for a value
// missing from the store, on its own instance only. It must not take an instance mutex, nor wait
// for another thread that might hold one.
class PreferenceReceiver {
 public:
  // id: the preference's identifier (55, 56, 57, 67); value: its integer value as a float.
  virtual void OnParamChange(int id, float value) = 0;

 protected:
  virtual ~PreferenceReceiver() = default;
};

// The instrument's manager. The receiver must outlive it: a plug-in declares its Preferences
// after every member that its OnParamChange touches.
class Preferences final : public CCPreferenceManager {
 public:
  enum : unsigned short {
    kPotControl = 55,           // knob drag mode: rotary when on
    kAlwaysWriteToMemory = 56,  // program changes write the edited program first
    kAlwaysKeypadEntry = 57,    // digit keys select programs
    kMappingSelect = 67,        // keyboard-controller mapping mode
  };

  // The store keys, as they have always been spelled in users' stores.
  static constexpr char kPotControlName[] = "Pot Control";
  static constexpr char kAlwaysWriteToMemoryName[] = "Always write to Memeory";
  static constexpr char kAlwaysKeypadEntryName[] = "Always keypad entry";
  static constexpr char kMappingSelectName[] = "Mapping select";

  Preferences(const char* domain, PreferenceReceiver& engine,
              std::shared_ptr<PreferenceStore> store = nullptr);
  ~Preferences() override;

  // The deferred start-up (once per instance): creates the four settings in table order, each
  // read from the store at once (or written there with its default).
  void CreatePrefs() override;
  // The value reaches this instance's own setting (so what it shows and what it acts on agree)
  // and then the engine: OnParamChange(id, value as a float).
  void OnPreferenceChanged(CCPreference* pref) override;

 private:
  PreferenceReceiver& mEngine;
};

/*
 * Holds integer settings in memory and in a store, and passes a change in one manager on to the
 * others in the process. Setting a preference changes its value, then writes it or marks it for a
 * later write, then broadcasts it while the process-wide list lock is held. A listening manager
 * copies the value into its own preference with the same id, and Preferences also tells its
 * engine. Marked writes wait for WritePending, which the manager's destructor also runs.
 */
#include "instrument/Preferences.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Every manager of the process. Created on first use and never freed: instances may still be
// alive (and broadcasting) when static destructors run at unload.
struct ManagerList {
  // Recursive because a receiver called during a broadcast may set another preference, which locks
  // the list again on the same thread.
  std::recursive_mutex mutex;
  std::vector<CCPreferenceManager*> managers;
  std::atomic<std::thread::id> owner{};  // the thread holding mutex, for the lock check
  int depth = 0;                         // under mutex
};

ManagerList& GlobalPrefManagerList() {
  static ManagerList* list = new ManagerList;
  return *list;
}

class ListLock {
 public:
  ListLock() : mList(GlobalPrefManagerList()) {
    mList.mutex.lock();
    // Only the outermost lock records the owner. With two nested locks depth goes 1, 2, 1, 0, and
    // the owner stays set until the 0.
    if (mList.depth++ == 0) mList.owner.store(std::this_thread::get_id());
  }
  ~ListLock() {
    // Cleared while the mutex is still held; after the unlock this store could erase the id of the
    // next holder.
    if (--mList.depth == 0) mList.owner.store(std::thread::id());
    mList.mutex.unlock();
  }
  ListLock(const ListLock&) = delete;
  ListLock& operator=(const ListLock&) = delete;
  std::vector<CCPreferenceManager*>& Managers() { return mList.managers; }

 private:
  ManagerList& mList;
};

struct PreferenceRow {
  unsigned short id;
  const char* name;
  int defaultValue;
};

}  // namespace

// ---- CCPreference ----

CCPreference::CCPreference(int kind, unsigned short id, const char* name, CCPreferenceManager* manager)
    : mKind(kind), mID(id), mManager(manager) {
  std::snprintf(mName, sizeof mName, "%s", name ? name : "");
}

bool CCPreference::SetValue(const char* text, bool store) {
  // The value must change first, since both the write and the broadcast read it back from the
  // preference. The result covers only the write, or its queuing when writes are deferred.
  SetValueX(text);
  const bool result = store ? RequestWrite() : true;
  if (mManager) mManager->SendPrefChanged(this);
  return result;
}

bool CCPreference::SetValue(int value, bool store) {
  SetValueX(value);
  const bool result = store ? RequestWrite() : true;
  if (mManager) mManager->SendPrefChanged(this);
  return result;
}

bool CCPreference::WriteToStore() {
  if (!mManager) return false;
  const std::string text = GetStringValue();  // stored without a terminator
  PreferenceStore& store = mManager->Store();
  store.SetData(mName, text);
  return store.Synchronize();
}

bool CCPreference::RequestWrite() {
  if (!mManager) return false;
  if (!mManager->DefersWrites()) return WriteToStore();
  // Marked before scheduling, so that a write running at once already finds the mark.
  mWritePending.store(true, std::memory_order_release);
  mManager->ScheduleWrite();
  return true;
}

bool CCPreference::ReadFromStore() {
  if (!mManager) return false;
  if (auto bytes = mManager->Store().CopyData(mName)) {
    const std::string text = bytes->substr(0, kMaxStoredBytes);
    // Not stored again, as the value just came from there, but still broadcast to the listening
    // managers.
    SetValue(text.c_str(), false);
    return true;
  }
  // Nothing stored yet: the current value, the default at first load, is written out.
  const bool written = RequestWrite();
  mManager->OnPreferenceChanged(this);  // this instance only: no broadcast
  return written;
}

// ---- CCIntPreference ----

CCIntPreference::CCIntPreference(unsigned short id, const char* name, CCPreferenceManager* manager,
                                 int defaultValue)
    : CCPreference(kKind, id, name, manager), mValue(defaultValue) {}

std::string CCIntPreference::GetStringValue() const {
  char text[16];
  std::snprintf(text, sizeof text, "%d", GetIntValue());
  return text;
}

// Null keeps the old value. Parsing stops at the first character that is not a digit, so " -12x"
// gives -12, and text without digits gives 0.
void CCIntPreference::SetValueX(const char* text) {
  if (!text) return;
  // Unsigned, because isspace is undefined for negative char values.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (std::isspace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  long long magnitude = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    magnitude = magnitude * 10 + (*p - '0');
    // Capped at 2147483648, one above INT_MAX, so that INT_MIN can still be reached. A longer run
    // of digits stays at the cap and cannot overflow; without a minus sign the result then drops
    // to 2147483647.
    if (magnitude > static_cast<long long>(INT_MAX) + 1) magnitude = static_cast<long long>(INT_MAX) + 1;
  }
  const long long value = negative ? -magnitude : std::min<long long>(magnitude, INT_MAX);
  SetValueX(static_cast<int>(value));
}

// ---- CCPreferenceManager ----

CCPreferenceManager::CCPreferenceManager(const char* domain, std::shared_ptr<PreferenceStore> store)
    : mDomain(domain ? domain : "") {
  mStore = store ? std::move(store) : PreferenceStore::ForDomain(mDomain);
  ListLock lock;
  lock.Managers().push_back(this);
}

CCPreferenceManager::~CCPreferenceManager() {
  {
    ListLock lock;  // waits for a broadcast on another thread to finish
    auto& managers = lock.Managers();
    // Leaves the list before the preferences are deleted, so no later broadcast can reach them.
    managers.erase(std::remove(managers.begin(), managers.end(), this), managers.end());
  }
  // What was set last still reaches the store.
  WritePending();
  const int count = mCount.exchange(0, std::memory_order_acq_rel);
  for (int i = count - 1; i >= 0; --i) delete mPreferences[i].exchange(nullptr);
}

// Takes ownership of pref, even when it throws. Adds must not overlap: two at once could pick the
// same slot.
CCPreference* CCPreferenceManager::AddPreference(CCPreference* pref) {
  const int count = mCount.load(std::memory_order_relaxed);
  if (count >= kMaxPreferences) {
    delete pref;
    throw std::length_error("too many preferences in one manager");
  }
  mPreferences[count].store(pref, std::memory_order_release);
  // Raised only after the slot is filled, so a reader that sees the new count also finds the
  // pointer.
  mCount.store(count + 1, std::memory_order_release);
  return pref;
}

CCPreference* CCPreferenceManager::GetPrefByID(unsigned short id) const {
  const int count = mCount.load(std::memory_order_acquire);
  for (int i = 0; i < count; ++i) {
    CCPreference* pref = mPreferences[i].load(std::memory_order_acquire);
    // With duplicate ids the one added first wins.
    if (pref && pref->ID() == id) return pref;
  }
  return nullptr;
}

bool CCPreferenceManager::SetValue(unsigned short id, int value, bool store) {
  CCPreference* pref = GetPrefByID(id);
  return pref ? pref->SetValue(value, store) : false;
}

void CCPreferenceManager::DeferWrites(WriteScheduler schedule, void* data) {
  mScheduleData = data;
  mSchedule = schedule;
}

bool CCPreferenceManager::WritePending() {
  bool ok = true;
  const int count = mCount.load(std::memory_order_acquire);
  for (int i = 0; i < count; ++i) {
    CCPreference* pref = mPreferences[i].load(std::memory_order_acquire);
    // A failed write turns the result false, but the remaining preferences are still tried.
    if (pref && pref->TakePendingWrite() && !pref->WriteToStore()) ok = false;
  }
  return ok;
}

int CCPreferenceManager::GetIntValue(unsigned short id) const {
  const CCPreference* pref = GetPrefByID(id);
  // An unknown id gives 0, the same as a preference whose value is 0.
  return pref ? pref->GetIntValue() : 0;
}

void CCPreferenceManager::OnPreferenceChanged(CCPreference* pref) {
  if (!pref) return;
  CCPreference* own = GetPrefByID(pref->ID());
  // SetValueX neither stores nor broadcasts; SetValue here would start a new broadcast from within
  // each one. The sender's own preference already holds the value.
  if (own && own != pref) own->SetValueX(pref->GetIntValue());
}

void CCPreferenceManager::SendPrefChanged(CCPreference* pref) {
  if (!pref) return;
  ListLock lock;
  // A receiver may destroy a manager (on this thread: the recursive lock lets it): walk a copy
  // and skip managers that have left the list meanwhile.
  const std::vector<CCPreferenceManager*> snapshot = lock.Managers();
  for (CCPreferenceManager* manager : snapshot) {
    const auto& live = lock.Managers();
    if (std::find(live.begin(), live.end(), manager) == live.end()) continue;
    // The sending manager is in the list too and, if listening, is notified like the rest.
    if (manager->mListening) manager->OnPreferenceChanged(pref);
  }
}

void CCPreferenceManager::StartListening() {
  ListLock lock;
  mListening = true;
}

void CCPreferenceManager::StopListening() {
  ListLock lock;  // waits for a broadcast on another thread to finish
  mListening = false;
}

int CCPreferenceManager::GlobalManagerCount() {
  ListLock lock;
  return static_cast<int>(lock.Managers().size());
}

bool CCPreferenceManager::GlobalListLockedByThisThread() {
  // Takes no lock, so it never waits. Only the calling thread can have put its own id there, so
  // the answer holds for that thread.
  return GlobalPrefManagerList().owner.load() == std::this_thread::get_id();
}

// ---- Preferences ----

Preferences::Preferences(const char* domain, PreferenceReceiver& engine,
                         std::shared_ptr<PreferenceStore> store)
    : CCPreferenceManager(domain, std::move(store)), mEngine(engine) {
  // Starts here and not in the base constructor, because a broadcast needs mEngine and the
  // override below to be in place.
  StartListening();
}

// Must come before the base destructor, where a broadcast would no longer reach this class's
// override.
Preferences::~Preferences() { StopListening(); }

void Preferences::CreatePrefs() {
  static constexpr PreferenceRow kRows[] = {
      {kPotControl, kPotControlName, 0},
      {kAlwaysWriteToMemory, kAlwaysWriteToMemoryName, 0},
      {kAlwaysKeypadEntry, kAlwaysKeypadEntryName, 1},
      {kMappingSelect, kMappingSelectName, 0},
  };
  for (const PreferenceRow& row : kRows) {
    // Added before it is read, because reading notifies the engine, and a lookup by id at that
    // point should find the preference.
    CCPreference* pref = AddPreference(new CCIntPreference(row.id, row.name, this, row.defaultValue));
    pref->ReadFromStore();
  }
}

void Preferences::OnPreferenceChanged(CCPreference* pref) {
  if (!pref) return;
  // The own copy is updated first, so an engine that reads the preference back during the call
  // gets the new value.
  CCPreferenceManager::OnPreferenceChanged(pref);
  mEngine.OnParamChange(pref->ID(), static_cast<float>(pref->GetIntValue()));
}

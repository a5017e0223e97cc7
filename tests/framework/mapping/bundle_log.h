#pragma once
// What a test client bundle records, read by the tests through its "TestBundleLog" entry.
#include <vector>

namespace Linkweave {
class Client;
class Connection;
}  // namespace Linkweave

struct BundleLog {
  int creates = 0;
  int destroys = 0;
  Linkweave::Client* lastClient = nullptr;
  Linkweave::Connection* lastDestroyed = nullptr;
  int initializes = 0;
  int autoFocus = 0;
  int updates = 0;
  std::vector<int> events;  // parameter indexes of SendEvent, in order
  int touchedEvents = 0;    // SendEvent calls with touched set
};

typedef BundleLog* (*BundleLogFn)();

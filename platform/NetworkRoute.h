#pragma once
// Whether the computer is online, judged without sending anything: a default route exists in the
// kernel's routing table. Any thread; reads one small file.
#include <string>

namespace NetworkRoute {
// The IPv4 routing table as the kernel lists it ("/proc/net/route").
inline constexpr char kRouteTable[] = "/proc/net/route";

// True when the table at path holds a route that is up with destination 0.0.0.0 and mask 0.0.0.0.
// A missing or unreadable table answers false.
bool HasDefaultRoute(const std::string& path = kRouteTable);
}  // namespace NetworkRoute

/*
 * Scans a routing table line by line and stops at the first route that is up and whose destination
 * and mask are both all zeros.
 */
#include "platform/NetworkRoute.h"

#include <fstream>
#include <sstream>

namespace NetworkRoute {

bool HasDefaultRoute(const std::string& path) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  std::getline(in, line);                  // the column titles
  constexpr unsigned long kRouteUp = 0x1;  // RTF_UP
  while (std::getline(in, line)) {
    // Iface Destination Gateway Flags RefCnt Use Metric Mask ... (hexadecimal words)
    std::istringstream fields(line);
    std::string iface, destination, gateway, flags, refCount, use, metric, mask;
    if (!(fields >> iface >> destination >> gateway >> flags >> refCount >> use >> metric >> mask)) continue;
    unsigned long flagBits = 0;
    try {
      flagBits = std::stoul(flags, nullptr, 16);
    } catch (...) {
      continue;
    }
    // Flags of "0003" parse to 3, and 3 & 1 is nonzero, so that route counts; "0002" would not.
    if (destination == "00000000" && mask == "00000000" && (flagBits & kRouteUp)) return true;
  }
  return false;
}

}  // namespace NetworkRoute

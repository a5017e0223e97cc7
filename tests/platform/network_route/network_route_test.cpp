// The online check reads the kernel's routing table and sends nothing: tables written to a
// temporary folder, one case each.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/NetworkRoute.h"
#include "tests/support/TempFolder.h"

namespace {
const char kTitles[] =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
}

// Destination and mask must both be zero and the up bit, the lowest flag bit, must be set. Flags
// 0003 pass, while 0002 is a gateway route that is not up; destination 0 with mask 000000FF covers
// one network only, so it does not count.
TEST(NetworkRoute, OnlineMeansAnUpRouteToEverywhere) {
  struct Case {
    const char* name;
    std::string rows;
    bool online;
  } cases[] = {
      {"default route up", "eth0\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n", true},
      {"default route down", "eth0\t00000000\t0102A8C0\t0002\t0\t0\t100\t00000000\t0\t0\t0\n", false},
      {"local network only", "eth0\t0002A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n", false},
      {"destination 0 with a mask", "eth0\t00000000\t00000000\t0001\t0\t0\t0\t000000FF\t0\t0\t0\n", false},
      {"default among others",
       "lo\t0000007F\t00000000\t0001\t0\t0\t0\t000000FF\t0\t0\t0\n"
       "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n",
       true},
      {"no routes", "", false},
      {"short and garbled rows", "eth0 00000000\nnot a route at all\n", false},
      {"flags that are no number", "eth0\t00000000\t00000000\tzz\t0\t0\t0\t00000000\t0\t0\t0\n", false},
  };
  TempFolder tmp;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = tmp / "route";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read. Opening it again truncates the rows of the previous case.
    std::ofstream(path) << kTitles << c.rows;
    EXPECT_EQ(NetworkRoute::HasDefaultRoute(path), c.online);
  }
  EXPECT_FALSE(NetworkRoute::HasDefaultRoute(tmp / "missing"));
}

/*
 * Turns a host's product string into a host number: the text is cut to a fixed length, lower-cased
 * and searched for the table's texts, so "Cubase LE 5" gives kHostCubase.
 */
#include "wdl/IPlug/Hosts.h"

#include <cstring>

#include "wdl/IPlug/PlugUtil.h"

namespace {
struct HostText {
  const char* text;
  int host;
};

// Searched in this order, substrings not words: the first text found wins.
constexpr HostText kHosts[] = {
    {"cubase", kHostCubase},     {"reaper", kHostReaper},         {"nuendo", kHostNuendo},
    {"cakewalk", kHostSonar},    {"samplitude", kHostSamplitude}, {"fruity", kHostFL},
    {"live", kHostAbletonLive},  {"melodyne", kHostMelodyne},     {"vstmanlib", kHostVSTScanner},
    {"aulab", kHostAULab},       {"forte", kHostForte},           {"chainer", kHostChainer},
    {"audition", kHostAudition}, {"orion", kHostOrion},           {"sawstudio", kHostSAWStudio},
};
constexpr int kMaxProductLen = 255;
}  // namespace

int LookUpHost(const char* productString) {
  if (!productString) return kHostUnknown;
  char bounded[kMaxProductLen + 1];
  CopyText(bounded, productString, sizeof(bounded));
  char lower[kMaxProductLen + 1];
  ToLower(lower, bounded);
  // The search is case-sensitive and runs on the lower-cased copy, so a table text with a capital
  // letter could not match.
  for (const HostText& h : kHosts)
    if (std::strstr(lower, h.text)) return h.host;
  return kHostUnknown;
}

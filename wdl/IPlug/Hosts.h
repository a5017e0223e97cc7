#pragma once
// Host applications known to the framework, identified from the host's product string.

enum EHost {
  kHostUninit = -1,  // not asked yet
  kHostUnknown = 0,
  kHostReaper = 1,
  kHostCubase = 3,
  kHostNuendo = 4,
  kHostSonar = 5,  // "cakewalk"
  kHostFL = 7,     // "fruity"
  kHostSamplitude = 8,
  kHostMelodyne = 11,
  kHostVSTScanner = 12,  // "vstmanlib"
  kHostAULab = 13,
  kHostForte = 14,
  kHostChainer = 15,
  kHostAudition = 16,
  kHostOrion = 17,
  kHostSAWStudio = 19,
  kHostAbletonLive = 21
};

// Lower-cases the product string (at most 255 characters are used) and answers the first host of
// the table whose text it contains; 0 when none does (also for null or an empty string).
int LookUpHost(const char* productString);

/*
 * Anchors both generator classes' virtual destructors in one translation unit.
 */
#include "synth/noise.h"

CNoiseGeneratorInt::~CNoiseGeneratorInt() = default;
CNoiseGenLC1Int::~CNoiseGenLC1Int() = default;

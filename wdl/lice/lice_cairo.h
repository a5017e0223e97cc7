// Internal helpers shared by the kit's sources (not for users of the kit).
#pragma once

#include <cairo.h>

namespace lice_detail {
// The cairo operator of a kit mode word (see lice.h, "Blend modes").
cairo_operator_t OperatorFor(int mode);
// The opacity argument clamped to 0..1 (NaN gives 0).
double Opacity(float alpha);
}  // namespace lice_detail

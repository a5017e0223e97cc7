// A still of the editor as the description builds it, every control at its parameter's default,
// drawn from the same images the editor loads: a check of the art before any editor runs.
#pragma once

#include <memory>

#include "tools/art/Description.h"

namespace art {

// panel: the background; with splash, the first-use dialog lies on top as at the first start.
std::unique_ptr<Canvas> DrawPreview(const Description& d, const Catalogue& sheets, const Canvas& panel,
                                    bool splash);

}  // namespace art

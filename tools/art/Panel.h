// The editor's background: the panel with its cheeks, the maker's header, the section frames and
// every legend and marking, placed around the controls of the description.
#pragma once

#include <memory>

#include "tools/art/Description.h"

namespace art {

std::unique_ptr<Canvas> DrawPanel(const Description& d, const Catalogue& sheets);

}  // namespace art

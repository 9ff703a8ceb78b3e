#pragma once
// Text listing of a package's component models, for `dozeru list`.

#include <ostream>

#include "DozeruPackage.h"

namespace dozeru {

// Prints every model: version, threading mask, inputs (name, type filter, reader kind),
// outputs (name, type, vector size) and properties (name, kind, default, flags). Rows beyond a
// definition's count are prototypes that the component creates by name; those that an instance
// with default property values creates in its first Dynamic follow, with their rows.
void PrintModels(const Package& package, std::ostream& out);

}  // namespace dozeru

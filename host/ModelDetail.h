#pragma once
// One model in full, for `dozeru list MODEL`: its definition, an instance made with the default
// values as a diagram gets it (Dynamic run), and the property settings that change that
// instance's inputs, outputs or properties.

#include <ostream>
#include <string>

#include "DozeruPackage.h"

namespace dozeru {

// False, printing nothing, when the package has no model of that name. Instantiates the model
// on an engine of its own; the instance's reports are not shown.
bool PrintModel(const Package& package, const std::string& modelName, std::ostream& out);

}  // namespace dozeru

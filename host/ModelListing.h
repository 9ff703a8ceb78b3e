#pragma once
// Text listing of a package's component models, for `dozeru list`.

#include <cstdint>
#include <ostream>
#include <string>

#include "DODOPropertyValue.h"
#include "DozeruPackage.h"

struct DODOComponentDefinition;
struct DODOPropertyFlags;

namespace dozeru {

// Texts of one listing line: a reader kind ("FifoReader"), a property's flags ("must be set,
// fixed while running, read-only"), a default value (an enumeration with its choices and the
// selected one).
const char* ReaderKindName(std::int32_t kind);
std::string FlagsText(const DODOPropertyFlags& flags, DODOPropertyValue::Kind kind);
std::string DefaultText(const DODOPropertyValue& value);

// Prints one model's definition: version, threading mask and its rows, as PrintModels does.
void PrintDefinition(const DODOComponentDefinition& model, std::ostream& out);

// Prints every model: version, threading mask, inputs (name, type filter, reader kind),
// outputs (name, type, vector size) and properties (name, kind, default, flags). Rows beyond a
// definition's count are prototypes that the component creates by name.
void PrintModels(const Package& package, std::ostream& out);

}  // namespace dozeru

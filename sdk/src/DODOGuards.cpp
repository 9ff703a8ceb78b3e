/*
 * Reports access errors and throws, computes item addresses inside IO elements with optional type
 * and bounds checks, and ends a write according to whether an exception is unwinding.
 */
#include "DODOGuards.h"

namespace DODO {
namespace detail {

void FailIoAccess(const char* prefix, int line, const char* signature, const std::string& message) {
    // The message is prefixed, then tagged with the caller's line and signature; the throw follows
    // the report, so nothing after a call to this runs.
    ReportError(std::string(prefix) + "dodo_io_access:" + std::to_string(line) + " " + signature + ": " + message, 0);
    throw ErrorException;
}

// The address is data plus index × item size, e.g. index 3 lands 3 item sizes past the start;
// unchecked, it trusts the caller and sizes items by the requested code.
void* ElementItem(DODOIOElt* element, std::int64_t index, std::uint64_t typeCode, bool check) {
    if (!check) return static_cast<unsigned char*>(element->Data()) + index * static_cast<std::int64_t>(ItemSize(typeCode));
    if (element == nullptr) {
        ReportError("DODO::GetIOElementPointer: Assertion Failed: [ioElt == NULL]", 0);
        throw ErrorException;
    }
    const std::uint64_t actual = element->Type().typeCode;
    // Type code 0 skips the type check; otherwise only ElementTypeOf of each code must agree.
    if (typeCode != 0 && ElementTypeOf(actual) != ElementTypeOf(typeCode)) {
        ReportError(std::string("Element type mismatch. [requestedType:") + TypeName(typeCode) + "] != [elementType:" +
                        TypeName(actual) + "]",
                    0);
        throw ErrorException;
    }
    // Bounds are checked against the buffer capacity, not the current vector size.
    if (index < 0 || index >= element->BufferSize()) {
        ReportError("Element index is out of bounds. [elementIndex:" + std::to_string(index) +
                        "] >= [bufferElementCapacity:" + std::to_string(element->BufferSize()) + "]",
                    0);
        throw ErrorException;
    }
    // Checked access sizes items by the element's own type code.
    return static_cast<unsigned char*>(element->Data()) + index * static_cast<std::int64_t>(ItemSize(actual));
}

void FinishWriting(DODOModule* module, DODOIOElt* element, bool discard, int uncaughtAtConstruction) {
    if (module == nullptr || element == nullptr) return;
    // More uncaught exceptions than the caller counted earlier means the stack is unwinding; only
    // then may the write be discarded.
    if (std::uncaught_exceptions() > uncaughtAtConstruction) {
        try {
            module->StopWriting(element, discard);
        } catch (...) {
            // Already leaving by another exception: that one goes on.
        }
    } else {
        // On a normal exit the element is always published, whatever the discard argument says.
        module->StopWriting(element, false);
    }
}

}  // namespace detail
}  // namespace DODO

double& DODOIOElt::Float64(int index) {
    return *DODO::GetIOElementPointer<double>(this, index, true);
}

std::int32_t& DODOIOElt::Integer32(int index) {
    return *static_cast<std::int32_t*>(DODO::detail::ElementItem(this, index, DODO::TypeInteger32, true));
}

/*
 * Compares a requested byte count with half of physical memory. The count × size product
 * saturates, so an overflowing request is refused rather than wrapping to a small number.
 */
#include "MemoryBudget.h"

#include <limits>

#include "PhysicalMemory.h"

namespace pellmora {

namespace {

std::uint64_t SaturatedProduct(std::uint64_t a, std::uint64_t b) {
    constexpr std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
    // a > largest / b holds exactly when a·b would exceed largest; b = 0 gives a product of 0.
    return b != 0 && a > largest / b ? largest : a * b;
}
}  // namespace

bool FitsMemoryBudget(std::uint64_t count, std::uint64_t itemBytes) {
    const std::uint64_t physical = PhysicalMemoryBytes();
    return physical == 0 || SaturatedProduct(count, itemBytes) <= physical / 2;
}

std::optional<std::string> MemoryRefusal(const std::string& what, std::uint64_t count, std::uint64_t itemBytes) {
    if (FitsMemoryBudget(count, itemBytes)) return std::nullopt;
    return what + " " + std::to_string(SaturatedProduct(count, itemBytes)) +
           " bytes, more than half of the physical memory (" + std::to_string(PhysicalMemoryBytes()) + " bytes)";
}

}  // namespace pellmora

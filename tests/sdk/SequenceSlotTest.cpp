// The FIFO's division-free slot lookup agrees with sequence % slots on every walk a ring sees:
// one sequence after another across many turns, the same sequence again (an element written and
// discarded, or subsampled away), and a jump.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "SequenceSlot.h"

namespace {

TEST(SequenceSlot, AgreesWithTheRemainderOnEveryWalk) {
    for (const std::size_t slots : {std::size_t{1}, std::size_t{2}, std::size_t{130}}) {
        std::vector<std::int64_t> walk;
        for (std::int64_t s = 0; s < 3 * std::int64_t(slots) + 5; ++s) walk.insert(walk.end(), {s, s});
        walk.insert(walk.end(), {1000003, 1000004, 7, 8, 9});
        SequenceSlot lookup;
        for (const std::int64_t sequence : walk)
            ASSERT_EQ(lookup.Of(sequence, slots), std::size_t(sequence % std::int64_t(slots)))
                << "sequence " << sequence << " in " << slots << " slots";
    }
}

}  // namespace

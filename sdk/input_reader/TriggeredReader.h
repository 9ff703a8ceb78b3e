#pragma once
// The library's Triggered reader: one reading per trigger element, the other inputs sampled
// with it (semantics and results: dozeru_input_reader.h).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dozeru_input_reader.h"

struct dodo_input_reader {
    // The reader for a configuration, or nothing with the reason why it is refused.
    static dodo_input_reader* Create(const dodo_input_reader_interop_factory& interop,
                                     const dodo_input_reader_triggered_config& config);

    static constexpr const char* Policy = "Triggered by First Input";

    std::int32_t Read();

private:
    dodo_input_reader(const dodo_input_reader_interop_factory& interop,
                      const dodo_input_reader_triggered_config& config);
    // A reason to refuse the configuration; nothing when it is sound.
    static std::optional<std::string> Refusal(const dodo_input_reader_triggered_config& config);

    // Takes the trigger element, then the sampled ones; a negative result when the reading
    // cannot go on. The elements taken are in m_taken[0, m_takenCount) either way.
    std::int32_t TakeElements(std::int64_t& timestamp);
    // Runs the data callbacks; a negative result when one failed.
    std::int32_t Deliver(std::int64_t timestamp);
    void ReleaseTaken();

    const dodo_input_reader_interop_factory& m_interop;
    dodo_input_reader_input m_trigger;
    std::vector<dodo_input_reader_input> m_sampled;  // the other inputs, in list order
    dodo_input_reader_callback m_callbacks[2];
    dodo_input_reader_callback m_failureCallback;
    std::int64_t m_waitLimit;
    // Elements of the current reading; sized once, so a reading allocates nothing.
    std::vector<dodo_input_reader_taken> m_taken;
    std::int32_t m_takenCount = 0;
};

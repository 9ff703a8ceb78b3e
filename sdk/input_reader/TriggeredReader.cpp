/*
 * Implements the Triggered reader. Create runs Refusal first and, on a refused configuration,
 * reports the reason through the interop and returns null. The constructor keeps the trigger, both
 * data callbacks, the failure callback, the wait limit and the other inputs. Each Read has three
 * steps that share m_taken and m_takenCount: TakeElements fills them, Deliver hands them to the
 * callbacks, and ReleaseTaken empties them. Because m_taken is sized to the input count at
 * construction, a reading only overwrites slots and never grows the vector.
 */
#include "TriggeredReader.h"

#include <algorithm>

namespace {

// The read result for a data callback's status.
std::int32_t ResultOfCallback(std::int32_t status) {
    // Only non-OK statuses reach this switch. Any status other than STOP or ERROR, CALLBACK_OTHER
    // (-1) included, becomes -1.
    switch (status) {
        case DODO_INPUT_READER_CALLBACK_STOP:
            return DODO_INPUT_READER_STOPPING;
        case DODO_INPUT_READER_CALLBACK_ERROR:
            return DODO_INPUT_READER_READING_REFUSED;
        default:
            return DODO_INPUT_READER_CALLBACK_FAILED;
    }
}

// The read result for a take status other than TAKE_OK.
std::int32_t ResultOfTake(std::int32_t status) {
    // TAKE_FAILED, and any status this library does not know, becomes ENGINE_FAILED (-2).
    switch (status) {
        case DODO_INPUT_READER_TAKE_STOPPING:
            return DODO_INPUT_READER_STOPPING;
        case DODO_INPUT_READER_TAKE_NOTHING:
            return DODO_INPUT_READER_NOTHING_TO_READ;
        default:
            return DODO_INPUT_READER_ENGINE_FAILED;
    }
}

}  // namespace

std::optional<std::string> dodo_input_reader::Refusal(const dodo_input_reader_triggered_config& config) {
    // The checks run in order and the first one that fails gives the reason, so a configuration
    // with several faults reports only the earliest.
    if (config.abi_version != DODO_INPUT_READER_ABI_VERSION)
        return "its ABI version " + std::to_string(config.abi_version) + " is not " +
               std::to_string(DODO_INPUT_READER_ABI_VERSION);
    if (config.component == nullptr) return std::string("no component is given");
    if (config.trigger_kind != DODO_INPUT_READER_TRIGGER_EACH_ELEMENT)
        return "trigger kind " + std::to_string(config.trigger_kind) +
               " is not supported (1: every element of the trigger input)";
    if (config.sampling_behavior != DODO_INPUT_READER_SAMPLE_NEWEST)
        return "sampling behaviour " + std::to_string(config.sampling_behavior) +
               " is not supported (0: the newest element, without waiting)";
    // A count below 1 also catches a negative input_count before it is used to compute end.
    if (config.inputs == nullptr || config.input_count < 1) return std::string("the input list is empty");
    const auto* end = config.inputs + config.input_count;
    if (std::find(config.inputs, end, nullptr) != end) return std::string("the input list holds a null input");
    // Each input is compared with every input after it. For {a, b, a}, the search from index 0
    // finds a at index 2.
    for (const auto* input = config.inputs; input != end; ++input)
        if (std::find(input + 1, end, *input) != end) return std::string("an input appears twice in the input list");
    // Together with the duplicate check, this means m_sampled ends up with input_count - 1
    // entries. The trigger plus every sampled input then fits exactly in m_taken.
    if (config.trigger == nullptr || std::find(config.inputs, end, config.trigger) == end)
        return std::string("the trigger input is not in the input list");
    // Any value below -1 is refused; -1 itself and 0 or more are accepted.
    if (config.wait_limit_us < DODO_INPUT_READER_NO_TIME_LIMIT)
        return "the wait limit " + std::to_string(config.wait_limit_us) +
               " is neither -1 (no limit) nor 0 or more microseconds";
    if (config.event_count != 0)
        return std::to_string(config.event_count) + " events are given; this reader waits on none";
    if (config.cloner_count != 0)
        return std::to_string(config.cloner_count) + " data cloners are given; this reader reads in place";
    return std::nullopt;
}

dodo_input_reader* dodo_input_reader::Create(const dodo_input_reader_interop_factory& interop,
                                             const dodo_input_reader_triggered_config& config) {
    if (const auto refusal = Refusal(config)) {
        const std::string text = "Triggered input reader refused: " + *refusal;
        interop.report(interop.engine, DODO_INPUT_READER_REPORT_ERROR, text.c_str());
        return nullptr;
    }
    // A bad_alloc thrown here is caught at the C entry point and becomes a null reader.
    return new dodo_input_reader(interop, config);
}

dodo_input_reader::dodo_input_reader(const dodo_input_reader_interop_factory& interop,
                                     const dodo_input_reader_triggered_config& config)
    : m_interop(interop),
      m_trigger(config.trigger),
      m_callbacks{config.first_callback, config.second_callback},
      m_failureCallback(config.failure_callback),
      m_waitLimit(config.wait_limit_us),
      m_taken(static_cast<std::size_t>(config.input_count)) {
    // Inputs are unique and hold the trigger, so exactly one entry is skipped and list order is
    // kept for sampling.
    for (std::int32_t i = 0; i < config.input_count; ++i)
        if (config.inputs[i] != m_trigger) m_sampled.push_back(config.inputs[i]);
}

std::int32_t dodo_input_reader::Read() {
    // The timestamp stays 0 when no trigger element is taken, and that 0 is what the failure
    // callback receives.
    std::int64_t timestamp = 0;
    std::int32_t result = TakeElements(timestamp);
    if (result >= 0) result = Deliver(timestamp);
    // Released whatever happened: nothing stays held between readings.
    ReleaseTaken();
    // STOPPING is excluded from the failure callback; every other negative result calls it, after
    // the release.
    if (result < 0 && result != DODO_INPUT_READER_STOPPING && m_failureCallback != nullptr)
        m_interop.reading_failed(m_interop.engine, m_failureCallback, result, timestamp);
    return result;
}

std::int32_t dodo_input_reader::TakeElements(std::int64_t& timestamp) {
    dodo_input_reader_element element = nullptr;
    // m_takenCount is 0 here because each Read ends in ReleaseTaken, so an early return leaves
    // nothing to release.
    const std::int32_t status = m_interop.take(m_interop.engine, m_trigger, m_waitLimit, &element);
    if (status != DODO_INPUT_READER_TAKE_OK) return ResultOfTake(status);
    // The trigger element always takes slot 0, ahead of the sampled ones.
    m_taken[0] = {m_trigger, element};
    m_takenCount = 1;
    timestamp = m_interop.timestamp(m_interop.engine, element);
    for (dodo_input_reader_input input : m_sampled) {
        const std::int32_t sampled = m_interop.take(m_interop.engine, input, 0, &element);
        if (sampled == DODO_INPUT_READER_TAKE_NOTHING) continue;  // nothing received yet: absent
        // On this early return, the elements already taken stay counted, so Read still releases
        // them.
        if (sampled != DODO_INPUT_READER_TAKE_OK) return ResultOfTake(sampled);
        // At most 1 + m_sampled.size() slots are written, which equals input_count, the size of
        // m_taken.
        m_taken[static_cast<std::size_t>(m_takenCount++)] = {input, element};
    }
    return m_takenCount;
}

std::int32_t dodo_input_reader::Deliver(std::int64_t timestamp) {
    // The callbacks run in order, and the first non-OK status returns at once, which skips the
    // second callback.
    for (dodo_input_reader_callback callback : m_callbacks) {
        if (callback == nullptr) continue;
        const std::int32_t status =
            m_interop.deliver(m_interop.engine, callback, timestamp, m_taken.data(), m_takenCount);
        if (status != DODO_INPUT_READER_CALLBACK_OK) return ResultOfCallback(status);
    }
    // With both callbacks null, the reading still counts as a success with the number of elements
    // taken.
    return m_takenCount;
}

void dodo_input_reader::ReleaseTaken() {
    // Release goes by input rather than by element: the interop releases whatever that input
    // holds.
    for (std::int32_t i = 0; i < m_takenCount; ++i)
        m_interop.release(m_interop.engine, m_taken[static_cast<std::size_t>(i)].input);
    m_takenCount = 0;
}

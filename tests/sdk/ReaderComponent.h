#pragma once
// "Reader": a small component that reads through the SDK's input reader, and the script that
// tells each instance what its data callback does and records what it saw.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "DODOComponent.h"

namespace readertest {

// One reading as the data callback received it: the reading timestamp, and per element the
// short name of its input and its first value.
struct Reading {
    std::int64_t timestamp;
    std::vector<std::pair<std::string, double>> elements;
};

struct ReaderScript {
    // Set before start.
    std::int64_t waitLimit = -1;
    std::function<void()> onData;  // runs in the data callback after the reading is recorded

    // Recorded during the run, under `lock`.
    std::vector<Reading> readings;
    std::vector<std::int32_t> results;       // each read result, in order
    std::vector<std::uint32_t> statesAfter;  // DODO::GetState() right after each read
    std::vector<std::int32_t> failures;      // results given to the reading-failure callback

    // Waits (10 s at most) until `done` holds; false on timeout.
    bool WaitUntil(const std::function<bool(const ReaderScript&)>& done);
    template <class Field>
    Field Copy(const Field& field) {
        std::lock_guard<std::mutex> guard(lock);
        return field;
    }

    std::mutex lock;
    std::condition_variable changed;
};

ReaderScript& Script(const std::string& instance);
void ResetScripts();

// Inputs "trigger" (FIFO), "a" and "b" (sampling), all Float64; threaded only. Birth builds a
// Triggered reader over trigger, a, b; each Core reads once and records the result; -15 ends
// the run with the stop exception, every other result lets Core return.
DODOComponentDefinition& ReaderModel();

}  // namespace readertest

#pragma once
// Small components that exercise the engine's contracts: a relay with an adjustable pace,
// a component that blocks in a chosen host call, and one whose inputs come from Dynamic.

#include <atomic>
#include <string>
#include <thread>

#include "DODOComponent.h"

namespace enginetest {

// What every test component records about its runs.
struct RunRecord {
    std::atomic<int> births{0};
    std::atomic<int> deaths{0};
    std::atomic<int> stopExceptions{0};  // Core left by 57005
    std::atomic<int> cores{0};
    std::atomic<int> coresBegun{0};
    std::atomic<bool> coreOnWriterThread{false};
    std::thread::id writerThread;
};

// "Relay": copies each element of "input" (FIFO) to "output", after sleeping "pace_us"; mask 3.
// Its "gain" input (sampling) multiplies the value when connected.
DODOComponentDefinition& RelayModel();
// "Blocker": Core blocks in the call named by "mode": "read", "write" (its output is full and
// never read) or "wait"; or fails through Error with "fail"; mask 1.
DODOComponentDefinition& BlockerModel();
// "Dynamo": Dynamic creates "count" inputs "in<i>" from row "fifo" or "sampling" ("kind"), and
// the output "extra" when "with_extra" is true; it throws instead when "throws" is "int" (through
// Error), "std" (a std::runtime_error) or "other" (a double).
DODOComponentDefinition& DynamoModel();

RunRecord& Record(const std::string& instance);
void ResetRecords();

}  // namespace enginetest

/*
 * Implements the engine side of the interop table that the input reader library calls. Each
 * function gets the Connection back as its void* engine argument and is noexcept, so C++
 * exceptions are turned into result codes or reports. Take reads one element, either blocking or
 * by polling up to a wait limit, and Release gives it back. Deliver wraps taken elements as
 * InputElt values in the Connection's elements array and calls the stored data callback.
 */
#include "InputReaderConnection.h"

#include <algorithm>
#include <exception>
#include <string>

#include "DODOClock.h"
#include "DODOComponent.h"
#include "DODOReport.h"

namespace {

using Connection = DODO::InputReader::Connection;

// How often a reading with a wait limit looks for its trigger element: the engine offers no
// timed read, so it polls without holding anything, in engine-time steps of this many µs.
constexpr std::int64_t WaitLimitPollMicroseconds = 1000;

// The engine pointer is the this stored in the interop table by the Connection constructor.
Connection& Of(void* engine) { return *static_cast<Connection*>(engine); }

void ReportFailure(Connection& connection, const std::string& text) {
    connection.component.Report(text, DODO::ReportErrorLevel);
}

// The first element of the input within `limit` µs of engine time; null when none came.
DODOIOElt* TakeWithin(DODOComponent& component, DODOInput& input, std::int64_t limit) {
    const std::int64_t start = DODO::CurrentTime();
    // Saturates instead of overflowing: a start of 5000 with a limit of INT64_MAX gives a deadline
    // of INT64_MAX.
    const std::int64_t deadline = limit > INT64_MAX - start ? INT64_MAX : start + limit;
    for (;;) {
        if (DODOIOElt* element = component.TryStartReading(input)) return element;
        const std::int64_t now = DODO::CurrentTime();
        if (now >= deadline) return nullptr;
        // Sleeps to the next poll or to the deadline, whichever comes first. With a start of 0 and
        // a limit of 2500 it looks at 0, 1000, 2000 and 2500, then returns null if nothing came.
        component.Wait(std::min(deadline, now + WaitLimitPollMicroseconds));
    }
}

int32_t Take(void* engine, dodo_input_reader_input input, int64_t waitMicroseconds,
             dodo_input_reader_element* element) noexcept {
    Connection& connection = Of(engine);
    DODOInput& in = *static_cast<DODOInput*>(input);
    try {
        // A negative wait blocks until an element arrives. A wait of 0 tries once, then finds now
        // at or past the deadline and returns nothing.
        DODOIOElt* taken = waitMicroseconds < 0 ? connection.component.StartReading(in)
                                                : TakeWithin(connection.component, in, waitMicroseconds);
        if (taken == nullptr) return DODO_INPUT_READER_TAKE_NOTHING;
        *element = taken;
        return DODO_INPUT_READER_TAKE_OK;
    } catch (int code) {
        // A stopping engine is reported to the library as a code, not logged as a failure.
        if (code == DODO::StopException) return DODO_INPUT_READER_TAKE_STOPPING;
        ReportFailure(connection, "Input reader: reading " + std::string(in.Name()) + " failed (" +
                                      std::to_string(code) + ")");
    } catch (const std::exception& e) {
        ReportFailure(connection, "Input reader: reading " + std::string(in.Name()) + " failed: " + e.what());
    } catch (...) {
        ReportFailure(connection, "Input reader: reading " + std::string(in.Name()) + " failed");
    }
    // Reached only after a non-stop exception has been reported.
    return DODO_INPUT_READER_TAKE_FAILED;
}

void Release(void* engine, dodo_input_reader_input input) noexcept {
    // Ends the read started by Take on the same input.
    Of(engine).component.StopReading(*static_cast<DODOInput*>(input));
}

int64_t Timestamp(void*, dodo_input_reader_element element) noexcept {
    return static_cast<const DODOIOElt*>(element)->Timestamp();
}

// The callback trampoline: no exception crosses into the library.
int32_t Deliver(void* engine, dodo_input_reader_callback callback, int64_t timestamp,
                const dodo_input_reader_taken* taken, int32_t count) noexcept {
    Connection& connection = Of(engine);
    // Clamps count into [0, elements.size()]: -1 gives 0, and 5 taken items with 3 inputs gives 3.
    const std::size_t n = std::min(static_cast<std::size_t>(std::max(count, 0)), connection.elements.size());
    for (std::size_t i = 0; i < n; ++i)
        connection.elements[i] = DODO::InputElt<void>(static_cast<DODOInput*>(taken[i].input),
                                                      static_cast<DODOIOElt*>(taken[i].element));
    try {
        (*static_cast<DODO::InputReaderDataCallback*>(callback))(timestamp, {connection.elements.data(), n});
        return DODO_INPUT_READER_CALLBACK_OK;
    } catch (int code) {
        if (code == DODO::StopException) return DODO_INPUT_READER_CALLBACK_STOP;
        // ErrorException gets its own code; any other integer falls through to
        // DODO_INPUT_READER_CALLBACK_OTHER after a report.
        if (code == DODO::ErrorException) {
            ReportFailure(connection, "Input reader: the data callback ended with the error exception (-5)");
            return DODO_INPUT_READER_CALLBACK_ERROR;
        }
        ReportFailure(connection, "Input reader: the data callback threw the integer " + std::to_string(code));
    } catch (const std::exception& e) {
        ReportFailure(connection, std::string("Input reader: the data callback failed: ") + e.what());
    } catch (...) {
        ReportFailure(connection, "Input reader: the data callback threw an exception of unknown type");
    }
    return DODO_INPUT_READER_CALLBACK_OTHER;
}

void ReadingFailed(void* engine, dodo_input_reader_callback callback, int32_t result, int64_t timestamp) noexcept {
    Connection& connection = Of(engine);
    // Any exception from the failure callback is reported and swallowed, so the library never sees
    // it.
    try {
        (*static_cast<DODO::InputReaderFailureCallback*>(callback))({result, timestamp});
    } catch (...) {
        ReportFailure(connection, "Input reader: the reading-failure callback threw an exception; it is ignored");
    }
}

void Report(void* engine, int32_t level, const char* text) noexcept {
    // Even reporting may throw, so it is guarded to keep the noexcept promise.
    try {
        Of(engine).component.Report(text, level);
    } catch (...) {
        // The log could not take the text (out of memory): nothing else can be done here.
    }
}

}  // namespace

// The interop table stores this, so the Connection must keep its address; make_Triggered keeps it
// in a unique_ptr, which the reader then owns.
DODO::InputReader::Connection::Connection(DODOComponent& component,
                                          std::shared_ptr<const dozeru::InputReaderLibrary> library,
                                          std::size_t inputCount)
    : component(component),
      library(std::move(library)),
      elements(inputCount),
      interop{DODO_INPUT_READER_ABI_VERSION, this, Take, Release, Timestamp, Deliver, ReadingFailed, Report} {}

#pragma once
// The SDK's input reader: a reading policy of the input-reader library, run over a component's
// inputs. The component builds one reader (MakeInputReader::detail_::make_Triggered) and asks it
// for one reading at a time (dodo_input_reader_read); during the reading the library calls the
// component's data callbacks with the elements it took, then releases them.
//
// The library (libdozeru_input_reader) is found and loaded once per process, on the first
// reader made, from the first of these places that holds a loadable library with every entry
// point:
//   1. the path given by the host's "--dozeru_input_reader=PATH" argument
//      (SetInputReaderLibraryArgument);
//   2. the path in the environment variable DOZERU_INPUT_READER_SHARED_LIBRARY;
//   3. the library's file (libdozeru_input_reader.so on Linux) in the folder of the package
//      that holds the component.
// When none does, the error report names every place and why it failed. The library stays
// loaded until the process ends and the last reader is gone.
//
// The reading semantics and the read results are the library's: see
// sdk/input_reader/dozeru_input_reader.h.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "DODOArrayView.h"
#include "DODOEngineState.h"
#include "DODOIOElt.h"
#include "DODOTypes.h"

class DODOComponent;
class DODOEvent;
class DODOInput;
struct dodo_input_reader;

namespace DODO {

namespace detail {
// Reports "DODO::InputElt: no element [input_name:<name>]" at error level and throws -5.
[[noreturn]] void FailMissingInputElement(const DODOInput* input);
// Checked pointer to item `index` of an element (as GetIOElementPointer with checks).
const void* InputElementItem(DODOIOElt* element, std::int64_t index, std::uint64_t typeCode);
}  // namespace detail

template <class T>
class InputElt;

// One element of a reading, as the data callback receives it: a view of an element held by
// the reader until the callback returns. Every accessor reports at error level and throws -5
// when the view holds no element.
template <>
class InputElt<void> {
public:
    InputElt() = default;
    InputElt(DODOInput* input, DODOIOElt* element) : m_input(input), m_element(element) {}

    // The component input the element was read from.
    DODOInput* Input() const { return m_input; }

    std::int32_t VectorSize() const { return Held().VectorSize(); }  // valid items
    std::int64_t Timestamp() const { return Held().Timestamp(); }    // microseconds
    std::int64_t Frequency() const { return Held().Frequency(); }
    std::int32_t Quality() const { return Held().Quality(); }
    std::int32_t Misc1() const { return Held().Misc1(); }
    std::int32_t Misc2() const { return Held().Misc2(); }
    std::int32_t Misc3() const { return Held().Misc3(); }
    // The element's data, untyped.
    const void* DataPointer() const { return Held().Data(); }
    // Item `index` as T; the element type must be T's and the index below the element's
    // capacity, else the texts of GetIOElementPointer are reported and -5 is thrown.
    template <class T>
    const T* DataAs(std::int64_t index) const {
        return static_cast<const T*>(detail::InputElementItem(&Held(), index, ElementTypeCode<T>::value));
    }

private:
    DODOIOElt& Held() const {
        if (m_element == nullptr) detail::FailMissingInputElement(m_input);
        return *m_element;
    }

    DODOInput* m_input = nullptr;
    DODOIOElt* m_element = nullptr;
};

namespace InputReaderOption::Triggered {
// Which trigger elements start a reading.
enum TriggerKind : std::int32_t {
    EveryTriggerElement = 1,  // each one, in order, none lost
};
// How the other inputs are read at a trigger.
enum SamplingBehavior : std::int32_t {
    NewestWithoutWaiting = 0,  // the newest element of each, absent when it has none yet
};
}  // namespace InputReaderOption::Triggered

// What the reading-failure callback is told: the negative read result and the reading's
// timestamp (0 when no trigger element was taken).
struct InputReaderReadingFailureInfo {
    std::int32_t result;
    std::int64_t timestamp;
};

// Copies of elements taken ahead of a reading. This host reads elements in place, so no reader
// accepts any: the list must be empty.
struct InputReaderDataCloner;

// A data callback: the reading's timestamp (microseconds) and its elements. Exceptions it throws
// never reach the library; the trampoline turns them into a status and a report:
//   the int 0xDEAD (stop)         -> 0xDEAD, no report
//   the int -5 (error)            -> -5, reported at error level
//   any other int                 -> -1, reported at error level with its value
//   a std::exception              -> -1, reported at error level with its text
//   anything else                 -> -1, reported at error level
using InputReaderDataCallback = std::function<void(std::int64_t timestamp, ArrayView<InputElt<void>> elements)>;
using InputReaderFailureCallback = std::function<void(const InputReaderReadingFailureInfo& info)>;

namespace detail {
// The empty callback, for a data or reading-failure callback that is not wanted: a reader
// given it makes no call at all.
struct null_input_reader_callback_t {
    void operator()(std::int64_t, ArrayView<InputElt<void>>) const {}
    void operator()(const InputReaderReadingFailureInfo&) const {}
};
}  // namespace detail

// A reader of the library, owned by the component that made it. Destroying it deletes the
// library's reader (dodo_input_reader_delete_reader), then releases the interop factory and the
// callbacks. Used on the component's thread only; never between a reading's callbacks.
class InputReader {
public:
    ~InputReader();
    InputReader(const InputReader&) = delete;
    InputReader& operator=(const InputReader&) = delete;

    // The library's reader, for dodo_input_reader_read.
    dodo_input_reader* Handle() const { return m_handle; }
    // The reader's policy as the library names it ("Triggered by First Input").
    const char* Policy() const { return m_policy; }

    struct Connection;  // the interop factory and the callbacks (the SDK's side of the reader)

private:
    friend struct ReaderFactory;
    InputReader() = default;

    std::unique_ptr<Connection> m_connection;
    dodo_input_reader* m_handle = nullptr;
    const char* m_policy = nullptr;
};

namespace MakeInputReader::detail_ {
// Builds a Triggered reader over `inputs` (the trigger among them) of `component`. The callbacks
// run in order on each reading: `firstCallback`, then `secondCallback`; `failureCallback` on each
// failed reading. `waitLimit`: -1 waits for the trigger without limit (woken by the engine's
// stop); 0 or more waits at most that many microseconds of engine time (then the read gives -3),
// looking for the trigger element every millisecond meanwhile, and without counting as waiting
// for input while it does (a diagram whose reader has a limit does not go idle). The trigger
// input must be a FIFO input. `events` and `cloners` must be empty.
// Loads the library on first use. When the library cannot be loaded, refuses the arguments
// (the library reports why), or creates no reader or no policy, the cause is reported at error
// level and the int -5 is thrown.
std::unique_ptr<InputReader> make_Triggered(DODOComponent* component, DODOInput* trigger,
                                            InputReaderOption::Triggered::TriggerKind triggerKind,
                                            InputReaderOption::Triggered::SamplingBehavior samplingBehavior,
                                            ArrayView<DODOInput* const> inputs, InputReaderDataCallback firstCallback,
                                            InputReaderDataCallback secondCallback,
                                            InputReaderFailureCallback failureCallback, std::int64_t waitLimit,
                                            ArrayView<DODOEvent* const> events,
                                            ArrayView<const InputReaderDataCloner> cloners);
}  // namespace MakeInputReader::detail_

// The host's "--dozeru_input_reader=PATH" argument (an empty path: not given). Process-wide;
// it takes effect when the library has not been loaded yet.
void SetInputReaderLibraryArgument(const std::string& path);

// The environment variable that names the library.
constexpr const char* InputReaderEnvironmentVariable = "DOZERU_INPUT_READER_SHARED_LIBRARY";

}  // namespace DODO

// One reading of the reader: the library's dodo_input_reader_read on the handle. Returns the
// library's result (its header has the table); -20 when the handle is null. Called on the
// component's thread; the data callbacks run inside it.
std::int32_t dodo_input_reader_read(dodo_input_reader* reader);

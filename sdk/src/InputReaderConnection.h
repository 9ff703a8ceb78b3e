#pragma once
// The SDK's side of one input reader: the interop factory handed to the library, and the
// callbacks and component that its calls reach.

#include <memory>
#include <vector>

#include "DODOInputReader.h"
#include "InputReaderLibrary.h"

class DODOComponent;

struct DODO::InputReader::Connection {
    Connection(DODOComponent& component, std::shared_ptr<const dozeru::InputReaderLibrary> library,
               std::size_t inputCount);
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    DODOComponent& component;
    // Keeps the library loaded while its reader exists.
    std::shared_ptr<const dozeru::InputReaderLibrary> library;
    InputReaderDataCallback dataCallbacks[2];
    InputReaderFailureCallback failureCallback;
    // The views a data callback receives, sized once so that a reading allocates nothing.
    std::vector<InputElt<void>> elements;
    // Points at this connection; lives as long as the library's reader.
    dodo_input_reader_interop_factory interop;
};

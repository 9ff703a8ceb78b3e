// The library's C entry points. Nothing may throw across them: a reader that cannot be made
// (refused, or out of memory) is null.

#include <new>

#include "TriggeredReader.h"

extern "C" {

dodo_input_reader* dodo_input_reader_new_Triggered_reader(const dodo_input_reader_interop_factory* interop,
                                                           const dodo_input_reader_triggered_config* config) {
    if (interop == nullptr || interop->abi_version != DODO_INPUT_READER_ABI_VERSION) return nullptr;
    if (config == nullptr) {
        interop->report(interop->engine, DODO_INPUT_READER_REPORT_ERROR,
                        "Triggered input reader refused: no configuration is given");
        return nullptr;
    }
    try {
        return dodo_input_reader::Create(*interop, *config);
    } catch (const std::bad_alloc&) {
        interop->report(interop->engine, DODO_INPUT_READER_REPORT_ERROR, "Triggered input reader: out of memory");
        return nullptr;
    }
}

const char* dodo_input_reader_get_policy(const dodo_input_reader* reader) {
    return reader ? dodo_input_reader::Policy : nullptr;
}

int32_t dodo_input_reader_read(dodo_input_reader* reader) {
    return reader ? reader->Read() : DODO_INPUT_READER_NO_READER;
}

void dodo_input_reader_delete_reader(dodo_input_reader* reader) { delete reader; }

}  // extern "C"

// Libraries that look like the input-reader library but are not whole: built once without the
// read entry point (INPUT_READER_STUB_WITHOUT_READ), once with a reader that has no policy.
#include "dozeru_input_reader.h"

extern "C" {

dodo_input_reader* dodo_input_reader_new_Triggered_reader(const dodo_input_reader_interop_factory*,
                                                           const dodo_input_reader_triggered_config*) {
    static int reader;
    return reinterpret_cast<dodo_input_reader*>(&reader);
}

const char* dodo_input_reader_get_policy(const dodo_input_reader*) { return nullptr; }

#ifndef INPUT_READER_STUB_WITHOUT_READ
int32_t dodo_input_reader_read(dodo_input_reader*) { return DODO_INPUT_READER_NOTHING_TO_READ; }
#endif

void dodo_input_reader_delete_reader(dodo_input_reader*) {}
}

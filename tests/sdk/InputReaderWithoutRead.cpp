// A library that looks like the input-reader library but lacks its read entry point.
#include "dozeru_input_reader.h"

extern "C" {

dodo_input_reader* dodo_input_reader_new_Triggered_reader(const dodo_input_reader_interop_factory*,
                                                           const dodo_input_reader_triggered_config*) {
    return nullptr;
}

const char* dodo_input_reader_get_policy(const dodo_input_reader*) { return nullptr; }

void dodo_input_reader_delete_reader(dodo_input_reader*) {}
}

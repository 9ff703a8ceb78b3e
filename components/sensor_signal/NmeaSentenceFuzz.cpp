// libFuzzer target of the NMEA sentence layer: any bytes as a text sample through the search,
// the private copy, the splitting and the conversions of both layouts, and the splitter alone.
// Built with -DPELLMORA_FUZZ=ON (clang); run: NmeaSentenceFuzz [corpus directory].
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "NmeaLayouts.h"
#include "NmeaSentence.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pellmora::nmea;
    // An exact-size copy, so that a read past the sample is caught.
    std::vector<char> sample(data, data + size);
    for (const SentenceLayout* layout : {&GnsLayout, &RmcLayout}) {
        const Text text = BoundedText(sample.data(), sample.size());
        const char* tag = FindTag(text, layout->tag);
        if (tag == nullptr) continue;
        SentenceDecoder decoder;
        OutputValue values[OutputCount];
        decoder.Decode(*layout, text, tag, values);
    }
    std::vector<char> writable(sample);
    writable.push_back('\0');
    char* fields[FieldCount];
    const int count = SplitFields(writable.data(), Delimiters, fields);
    if (count < 1 || count > FieldCount) __builtin_trap();
    return 0;
}

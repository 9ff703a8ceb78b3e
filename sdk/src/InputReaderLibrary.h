#pragma once
// The input-reader library as the SDK loads it: where it is looked for, its entry points, and
// the one copy per process.

#include <memory>
#include <string>
#include <vector>

#include "dozeru_input_reader.h"
#include "platform/SharedLibrary.h"

namespace dozeru {

class InputReaderLibrary {
public:
    // One place where the library may be: its name in reports and the path it gives, or why it
    // gives none.
    struct Place {
        std::string name;
        std::string path;           // empty: the place gives no path
        std::string withoutPath;    // why, when it gives none ("not given", "not set")
    };

    // Opens the library at the first place that gives a path; a later place is looked at only
    // when the earlier ones give none. Null when that library does not load with every entry
    // point, or no place gives a path; `failures` then names each place looked at and why it
    // failed.
    static std::shared_ptr<const InputReaderLibrary> Open(const std::vector<Place>& places, std::string& failures);

    // The places in order: the host's argument, the environment variable (set and not empty),
    // the package folder (empty: not known).
    static std::vector<Place> PlacesFor(const std::string& packageFolder);

    // The process-wide library: loaded from PlacesFor(packageFolder) on the first successful
    // call, the same afterwards. Null with `failures` while none could be loaded.
    static std::shared_ptr<const InputReaderLibrary> Shared(const std::string& packageFolder, std::string& failures);

    // The read entry point of the process-wide library; null before it is loaded. Lock-free:
    // it is called once per reading.
    static dodo_input_reader_read_fn SharedRead();

    static void SetArgument(const std::string& path);

    const std::string& Path() const { return m_path; }

    dodo_input_reader_new_Triggered_reader_fn newTriggeredReader = nullptr;
    dodo_input_reader_get_policy_fn getPolicy = nullptr;
    dodo_input_reader_read_fn read = nullptr;
    dodo_input_reader_delete_reader_fn deleteReader = nullptr;

private:
    InputReaderLibrary(platform::SharedLibrary library, std::string path)
        : m_library(std::move(library)), m_path(std::move(path)) {}
    // The library at `place` with every entry point; null with the cause added to `failures`.
    static std::shared_ptr<const InputReaderLibrary> Load(const Place& place, std::string& failures);

    platform::SharedLibrary m_library;
    std::string m_path;
};

}  // namespace dozeru

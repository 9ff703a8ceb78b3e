/*
 * Finds, loads and keeps one process-wide copy of the input-reader library. PlacesFor lists the
 * candidate paths in order, Open takes the first place that gives a path, and Load opens that file
 * and resolves its four entry points. Shared runs the first load under g_loadLock and caches the
 * result; once a load succeeds, the read entry point is published to g_sharedRead so that
 * SharedRead needs no lock. An argument set after a successful load has no effect, since later
 * Shared calls return the cached copy.
 */
#include "InputReaderLibrary.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "DODOInputReader.h"

namespace dozeru {

namespace {

std::mutex g_loadLock;  // the first load and the argument: several components may start at once
std::string g_argument;
std::shared_ptr<const InputReaderLibrary> g_shared;
// g_shared's read entry point, published once it is loaded; a reader's handle exists only after.
std::atomic<dodo_input_reader_read_fn> g_sharedRead{nullptr};

// Records only the first missing name, so the failure text names one entry point; the later
// lookups still run and leave their pointers null.
template <class Function>
bool Resolve(const platform::SharedLibrary& library, const char* name, Function& function, std::string& missing) {
    function = reinterpret_cast<Function>(library.Symbol(name));
    if (function == nullptr && missing.empty()) missing = name;
    return function != nullptr;
}

}  // namespace

std::shared_ptr<const InputReaderLibrary> InputReaderLibrary::Open(const std::vector<Place>& places,
                                                                   std::string& failures) {
    failures.clear();
    for (const Place& place : places) {
        // The separator goes before every place after the first, including before the text that
        // Load adds.
        if (!failures.empty()) failures += "; ";
        // The first place that gives a path holds the library that the user named (or, with
        // none named, the package's): no later place stands in for it.
        if (!place.path.empty()) return Load(place, failures);
        failures += place.name + ": " + place.withoutPath;
    }
    return nullptr;
}

std::shared_ptr<const InputReaderLibrary> InputReaderLibrary::Load(const Place& place, std::string& failures) {
    failures += place.name + " " + place.path + ": ";
    std::string error;
    platform::SharedLibrary library = platform::SharedLibrary::Open(place.path, error);
    if (!library.IsOpen()) {
        failures += error;
        return nullptr;
    }
    std::shared_ptr<InputReaderLibrary> loaded(new InputReaderLibrary(std::move(library), place.path));
    std::string missing;
    Resolve(loaded->m_library, "dodo_input_reader_new_Triggered_reader", loaded->newTriggeredReader, missing);
    Resolve(loaded->m_library, "dodo_input_reader_get_policy", loaded->getPolicy, missing);
    Resolve(loaded->m_library, "dodo_input_reader_read", loaded->read, missing);
    Resolve(loaded->m_library, "dodo_input_reader_delete_reader", loaded->deleteReader, missing);
    if (missing.empty()) return loaded;
    failures += "it has no entry point " + missing;
    return nullptr;
}

std::vector<InputReaderLibrary::Place> InputReaderLibrary::PlacesFor(const std::string& packageFolder) {
    std::vector<Place> places;
    {
        std::lock_guard<std::mutex> lock(g_loadLock);
        // The argument is read under the lock because SetArgument may run at the same time on
        // another thread.
        places.push_back({"--dozeru_input_reader", g_argument, "not given"});
    }
    const char* environment = std::getenv(DODO::InputReaderEnvironmentVariable);
    places.push_back({DODO::InputReaderEnvironmentVariable, environment ? environment : "", "not set"});
    const std::string fileName = platform::SharedLibraryFileName("dozeru_input_reader");
    places.push_back({"package folder", packageFolder.empty() ? "" : packageFolder + "/" + fileName, "not known"});
    return places;
}

std::shared_ptr<const InputReaderLibrary> InputReaderLibrary::Shared(const std::string& packageFolder,
                                                                     std::string& failures) {
    // Built before taking the lock: PlacesFor locks g_loadLock itself, and std::mutex is not
    // recursive.
    std::vector<Place> places = PlacesFor(packageFolder);
    std::lock_guard<std::mutex> lock(g_loadLock);
    // After a failed load g_shared stays null, so the next call searches the places again.
    if (!g_shared) {
        g_shared = Open(places, failures);
        // The release store pairs with the acquire load in SharedRead, so a thread that sees the
        // pointer also sees the loaded library.
        if (g_shared) g_sharedRead.store(g_shared->read, std::memory_order_release);
    }
    return g_shared;
}

dodo_input_reader_read_fn InputReaderLibrary::SharedRead() { return g_sharedRead.load(std::memory_order_acquire); }

void InputReaderLibrary::SetArgument(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_loadLock);
    g_argument = path;
}

}  // namespace dozeru

void DODO::SetInputReaderLibraryArgument(const std::string& path) { dozeru::InputReaderLibrary::SetArgument(path); }

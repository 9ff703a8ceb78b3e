/*
 * Implements the test helpers shared by the host tests. `ScratchFolder` makes a directory with a
 * random name under the temporary folder, and its destructor removes the whole tree. Tests write
 * inputs into it with `Write`, run dozeru through `RunDozeru`, and read results back by `folder /
 * name` with `ReadFile`, `ReadLines` and `SplitCsv`. `WaitForContent` and `WaitForText` poll a
 * file every millisecond until a condition holds or a deadline passes. Callbacks use them to time
 * a signal to the child.
 */
#include "DozeruRun.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace pellmora::test {

ScratchFolder::ScratchFolder() {
    // A fresh name: create_directory says whether this call made the folder.
    std::random_device seed;
    // Seeded from `random_device`, so test processes running side by side pick different names.
    std::mt19937_64 names(seed());
    const std::filesystem::path temporary = std::filesystem::temp_directory_path();
    // At most 100 names are tried. A name that exists, or any other error, makes
    // `create_directory` report false, and the next name is tried.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path path = temporary / ("dozeru-test-" + std::to_string(names()));
        std::error_code error;
        if (std::filesystem::create_directory(path, error)) {
            m_path = path.string();
            return;
        }
    }
    throw std::runtime_error("cannot create a scratch folder");
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    // The `error_code` overload keeps the destructor from throwing. If removal fails, the folder
    // stays behind.
    std::filesystem::remove_all(m_path, ignored);
}

std::string ScratchFolder::Write(const std::string& name, const std::string& content) const {
    const std::filesystem::path path = std::filesystem::path(m_path) / name;
    // Creates intermediate folders, so "out/r.csv" makes "out". This overload throws on failure.
    std::filesystem::create_directories(path.parent_path());
    // Binary mode writes the bytes unchanged, with no CR LF on Windows. The temporary stream
    // closes at the end of the statement, so the file is complete when `Write` returns.
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
}

DozeruResult RunDozeru(const std::vector<std::string>& arguments, const WhileRunning& whileRunning) {
    return RunExecutable(DOZERU_EXECUTABLE, arguments, whileRunning);
}

namespace {

// Looks every millisecond until `holds()` or `limit` has passed; whether it holds.
template <class Holds>
bool WaitUntil(Holds holds, std::chrono::seconds limit) {
    // `steady_clock`, so a change of the wall clock cannot stretch or cut the wait.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // The condition is checked before the deadline, so one that already holds returns true
        // even with a limit of 0.
        if (holds()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace

bool WaitForContent(const std::string& path, std::chrono::seconds limit) {
    return WaitUntil(
        [&] {
            std::error_code error;
            // On error `file_size` returns `uintmax_t(-1)`, which is above 0. The final `!error`
            // keeps a file that vanished between the two calls from counting as content.
            return std::filesystem::exists(path, error) && std::filesystem::file_size(path, error) > 0 && !error;
        },
        limit);
}

bool WaitForText(const std::string& path, const std::string& text, std::chrono::seconds limit) {
    // A file that does not exist yet reads as empty, so the search simply fails until it appears.
    return WaitUntil([&] { return ReadFile(path).find(text) != std::string::npos; }, limit);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    // Copies the bytes unchanged. When the file cannot be opened, nothing is inserted and the
    // result is empty.
    content << in.rdbuf();
    return content.str();
}

std::vector<std::string> ReadLines(const std::string& path) {
    // Text mode: `getline` drops the '\n', and a last line without one still counts. An empty file
    // gives no lines.
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> SplitCsv(const std::string& row) {
    std::vector<std::string> fields;
    std::size_t begin = 0;
    // Each comma ends one field: "1,,2" gives "1", "", "2".
    for (std::size_t comma; (comma = row.find(',', begin)) != std::string::npos; begin = comma + 1)
        fields.push_back(row.substr(begin, comma - begin));
    // The text after the last comma is always added, so n commas give n+1 fields, and an empty row
    // gives one empty field.
    fields.push_back(row.substr(begin));
    return fields;
}

}  // namespace pellmora::test

#pragma once
// Test support for the command-line host: runs the real `dozeru` executable in a scratch
// folder of its own and collects its exit status and output.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace pellmora::test {

struct DozeruResult {
    int status = -1;     // exit status; 128 + signal number when a signal ended it
    std::string output;  // standard output and standard error together
};

// A fresh folder under the system's temporary folder, removed with its contents at the end.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }
    // Writes a file (folders above it created), returning its path.
    std::string Write(const std::string& name, const std::string& content) const;

private:
    std::string m_path;
};

// Called with a child's process id and the file its output goes to, right after it started (to
// send it a signal once it printed something, say).
using WhileRunning = std::function<void(pid_t child, const std::string& outputPath)>;

// Runs `dozeru ARGS...`.
DozeruResult RunDozeru(const std::vector<std::string>& arguments, const WhileRunning& whileRunning = {});
// A `whileRunning` that kills the child when it has not ended after a minute (blocked on a pipe,
// say), so that its test fails with status 137 instead of hanging; nothing on Windows.
WhileRunning KilledIfHanging();
// Runs `executable ARGS...` (a copy of dozeru elsewhere, say).
DozeruResult RunExecutable(const std::string& executable, const std::vector<std::string>& arguments,
                           const WhileRunning& whileRunning = {});

// Waits until the file exists and is not empty, for at most `limit`; whether it then has content.
bool WaitForContent(const std::string& path, std::chrono::seconds limit);
// Waits until the file holds `text`, for at most `limit`; whether it then does.
bool WaitForText(const std::string& path, const std::string& text, std::chrono::seconds limit);
std::string ReadFile(const std::string& path);
// The lines of a file, without their line ends.
std::vector<std::string> ReadLines(const std::string& path);
// A CSV row split at its commas (no quoting).
std::vector<std::string> SplitCsv(const std::string& row);

}  // namespace pellmora::test

/*
 * Runs an executable as a child process on Windows and returns its exit code and everything it
 * printed. Standard output and standard error both go to one inheritable file in a scratch folder.
 * The test's own standard input is passed on. `Wide` converts UTF-8 to the UTF-16 the W functions
 * take. `Quoted` escapes each argument so the C runtime's splitting yields it back unchanged. The
 * optional callback runs after the start and before the unbounded wait.
 */
#include <windows.h>

#include <stdexcept>

#include "DozeruRun.h"

namespace pellmora::test {

// An empty function: `RunExecutable` skips a callback that tests false, so nothing watches the
// child here.
WhileRunning KilledIfHanging() { return {}; }

namespace {

std::wstring Wide(const std::string& text) {
    // With a length of -1 the count includes the terminating zero: "ab" gives 3, and an empty
    // string gives 1.
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), length);
    wide.pop_back();  // the terminating 0 that the conversion counted
    return wide;
}

// One argument of a command line as the C runtime splits it: in quotes, with quotes and the
// backslashes before them escaped.
std::wstring Quoted(const std::wstring& argument) {
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count only before a quote. For a\"b the single backslash becomes 2*1+1 = 3,
        // giving a\\\"b inside the quotes. For a\b it stays as it is.
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, L'\\');
    return quoted + L"\"";
}

}  // namespace

DozeruResult RunExecutable(const std::string& executable, const std::vector<std::string>& arguments,
                           const WhileRunning& whileRunning) {
    ScratchFolder outputFolder;
    const std::string outputPath = outputFolder / "output.txt";
    // `bInheritHandle` TRUE, together with TRUE for inheritance in `CreateProcessW`, lets the
    // child write to this handle.
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    // `CREATE_ALWAYS` empties a leftover file. `FILE_SHARE_READ` lets the callback read the
    // output, as `WaitForText` does, while the child still has it open.
    HANDLE output = CreateFileW(Wide(outputPath).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (output == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create " + outputPath);

    std::wstring commandLine = Quoted(Wide(executable));
    for (const std::string& argument : arguments) commandLine += L" " + Quoted(Wide(argument));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output;
    startup.hStdError = output;
    PROCESS_INFORMATION child{};
    const BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                        &startup, &child);
    // The parent's copy is closed before the failure check, so it is released on both paths. The
    // child keeps its inherited handle.
    CloseHandle(output);
    if (!started) throw std::runtime_error("cannot start " + executable);

    // The callback blocks the wait below until it returns.
    if (whileRunning) whileRunning(static_cast<pid_t>(child.dwProcessId), outputPath);
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD exitCode = 0;
    GetExitCodeProcess(child.hProcess, &exitCode);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    DozeruResult result;
    // The exit code as the child returned it. Unlike the header's note, no signal mapping happens
    // here.
    result.status = static_cast<int>(exitCode);
    // A console program's text output ends its lines with CR LF: the tests read them as LF.
    for (const char c : ReadFile(outputPath))
        if (c != '\r') result.output += c;
    return result;
}

}  // namespace pellmora::test

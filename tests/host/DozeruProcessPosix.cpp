/*
 * Runs an executable as a child process whose standard output and error both go to one file in a
 * scratch folder, lets an optional callback watch the child while it runs, then reaps it and
 * returns its exit status with the file's text. KilledIfHanging supplies such a callback, which
 * polls every 10 ms for up to a minute and sends SIGKILL if the child has not ended.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "DozeruRun.h"

extern char** environ;

namespace pellmora::test {

WhileRunning KilledIfHanging() {
    return [](pid_t child, const std::string&) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (std::chrono::steady_clock::now() < deadline) {
            siginfo_t info{};
            // WNOWAIT leaves the ended child unreaped, so the waitpid below can still collect its
            // status.
            if (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0)
                return;  // ended; left for the caller to collect
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(child, SIGKILL);
    };
}

DozeruResult RunExecutable(const std::string& executable, const std::vector<std::string>& arguments,
                           const WhileRunning& whileRunning) {
    ScratchFolder outputFolder;
    const std::string outputPath = outputFolder / "output.txt";

    std::vector<std::string> words{executable};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Placed after the open, so standard error shares the file just opened as standard output.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + words[0]);

    if (whileRunning) whileRunning(child, outputPath);
    int wstatus = 0;
    waitpid(child, &wstatus, 0);
    DozeruResult result;
    // A child ended by a signal reports 128 plus its number: SIGKILL (9) gives 137.
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    result.output = ReadFile(outputPath);
    return result;
}

}  // namespace pellmora::test

#pragma once
// Busy processes beside a benchmark: child processes that spin on a core each until the object
// goes, the load other programs put on a shared machine. POSIX only (fork).

#include <sys/types.h>

#include <vector>

namespace bench {

class BusyProcesses {
public:
    // Starts `count` spinning children. Start them before the benchmark starts threads: a child
    // of a threaded process may only make system calls.
    explicit BusyProcesses(int count);
    // Kills and reaps them.
    ~BusyProcesses();
    BusyProcesses(const BusyProcesses&) = delete;
    BusyProcesses& operator=(const BusyProcesses&) = delete;

private:
    void KillAll();

    std::vector<pid_t> m_children;
};

}  // namespace bench

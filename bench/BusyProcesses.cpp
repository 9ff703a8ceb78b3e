#include "BusyProcesses.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace bench {

namespace {
// The child's whole life: it dies with the benchmark, also when that crashes or is killed.
[[noreturn]] void Spin(pid_t parent) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(0);  // the parent died before the line above
    for (volatile unsigned long turns = 0;; turns = turns + 1) {
    }
}
}  // namespace

BusyProcesses::BusyProcesses(int count) {
    const pid_t parent = getpid();
    for (int i = 0; i < count; ++i) {
        const pid_t child = fork();
        if (child == 0) Spin(parent);
        if (child < 0) {
            KillAll();
            throw std::runtime_error("cannot start a busy process");
        }
        m_children.push_back(child);
    }
}

BusyProcesses::~BusyProcesses() { KillAll(); }

void BusyProcesses::KillAll() {
    for (const pid_t child : m_children) kill(child, SIGKILL);
    for (const pid_t child : m_children) waitpid(child, nullptr, 0);
    m_children.clear();
}

}  // namespace bench

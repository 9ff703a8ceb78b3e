// The stop signals of `dozeru run`, each case in a child process of its own (the handlers are
// process-wide): what a signal does before and after the run starts, with and without the
// scanner driver's handlers installed on top of ours.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "InterruptSignal.h"
#include "ydlidar_os.h"

namespace {

// Columns: the case; whether the run has started; whether the scanner driver installs its
// handlers afterwards; the signals raised, one after the other.
struct SignalCase {
    const char* name;
    bool runStarted;
    bool scannerHandlers;
    int first;
    int second;  // 0: none
};

void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

void Raise(const SignalCase& c) {
    dozeru::CatchStopSignals();
    if (c.runStarted) dozeru::StopSignalsStopTheRun();
    if (c.scannerHandlers) ydlidar::os_init();
    std::raise(c.first);
    if (c.second != 0) std::raise(c.second);
}

class OrderlyStop : public ::testing::TestWithParam<SignalCase> {};

// The first signal of a started run is recorded and the process goes on.
TEST_P(OrderlyStop, RecordsTheSignalAndGoesOn) {
    const SignalCase& c = GetParam();
    EXPECT_EXIT(
        {
            Raise(c);
            std::exit(dozeru::StopSignal().load() == c.first ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    Signals, OrderlyStop,
    ::testing::Values(SignalCase{"Interrupt", true, false, SIGINT, 0}, SignalCase{"Terminate", true, false, SIGTERM, 0},
                      SignalCase{"HangUp", true, false, SIGHUP, 0},
                      SignalCase{"TerminateThroughScannerHandler", true, true, SIGTERM, 0},
                      SignalCase{"InterruptThroughScannerHandler", true, true, SIGINT, 0}),
    [](const ::testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

class EndsAtOnce : public ::testing::TestWithParam<SignalCase> {};

// Before the run, or the second signal: the default action ends the process.
TEST_P(EndsAtOnce, EndsByTheSignal) {
    const SignalCase& c = GetParam();
    const int ending = c.second != 0 ? c.second : c.first;
    EXPECT_EXIT(
        {
            Raise(c);
            std::exit(0);
        },
        ::testing::KilledBySignal(ending), "");
}

INSTANTIATE_TEST_SUITE_P(
    Signals, EndsAtOnce,
    ::testing::Values(SignalCase{"BeforeTheRun", false, false, SIGTERM, 0},
                      SignalCase{"SecondSignal", true, false, SIGINT, SIGTERM},
                      SignalCase{"SecondSignalThroughScannerHandler", true, true, SIGTERM, SIGTERM}),
    [](const ::testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

// nohup: a hang-up that dozeru inherited as ignored stays ignored.
TEST(StopSignalTest, InheritedIgnoredSignalStaysIgnored) {
    EXPECT_EXIT(
        {
            std::signal(SIGHUP, SIG_IGN);
            dozeru::CatchStopSignals();
            dozeru::StopSignalsStopTheRun();
            std::raise(SIGHUP);
            std::exit(dozeru::StopSignal().load() == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace

#pragma once
// `dozeru run`: a diagram description built on an engine, with its feeds and recorders, and
// its run.
//
// Building checks everything that can be checked before a run (models, instances, properties
// and their values, inputs, outputs, connection types, data files, recorder files) and fails
// with a DiagramError naming the diagram file and line; nothing has run then.
//
// Running: inputs that nothing feeds and sources that run by themselves under a plain `run` are
// pointed out as warnings; the feeds play; `run` ends when every feed has been played and the
// diagram has gone idle, `run for S` after S seconds; a stop signal ends either early. The
// diagram then stops in the orderly way (Death runs), every recorder file is flushed and closed,
// and a summary goes to standard error: duration, what each recorder wrote, warnings and errors
// (those reported during the run, and each recorder whose file could not be written).

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DiagramFile.h"
#include "DozeruEngine.h"
#include "DozeruPackage.h"
#include "FeedPlayers.h"
#include "Recorders.h"
#include "RunLog.h"

namespace dozeru {

// Exit statuses of `dozeru run`.
enum RunStatus {
    RunSucceeded = 0,
    RunComponentFailed = 1,  // a component ended in error, a recorder file could not be written, or an
                             // error was reported during the run
    RunBadDiagram = 2,       // a bad diagram, bad arguments or a package that cannot be loaded
    RunStoppedBySignal = 128,  // plus the signal's number, as shells report it (130 for Ctrl-C)
};

class DiagramRunner {
public:
    // Loads the package (`packagePath` when not empty, else the diagram's package statement,
    // else `defaultPackage`) and builds the diagram. Throws DiagramError.
    DiagramRunner(const Diagram& diagram, const std::string& packagePath, const std::string& defaultPackage);
    ~DiagramRunner();
    DiagramRunner(const DiagramRunner&) = delete;
    DiagramRunner& operator=(const DiagramRunner&) = delete;

    // Runs once: for `seconds` when given, else until the feeds are played and the diagram is
    // idle; a stop signal (`stopSignal` not 0) ends the run early. Reports failures on standard
    // error, and the summary unless `quiet`, and returns the exit status: a RunStatus, or
    // RunStoppedBySignal + the signal.
    int Run(std::optional<double> seconds, const std::atomic<int>& stopSignal, bool quiet = false);

private:
    struct PendingRecorder {
        int line;
        std::string path;
        HostProbe* probe;
        bool images;  // numbered image files beside its CSV
    };
    struct Feed {
        int line;
        std::string path;          // its data file
        const DODOOutput* output;  // of its host source
    };

    void Build(const DiagramStatement& statement);
    void AddComponent(int line, const ComponentStatement& statement);
    void SetProperty(int line, const SetStatement& statement);
    void AddFeed(int line, const FeedStatement& statement);
    void AddRecord(int line, const RecordStatement& statement);
    void Connect(int line, const ConnectStatement& statement);
    void CheckPropertiesSet() const;
    void CheckRecorderFiles() const;
    void OpenRecorders();
    void ClaimInput(int line, const DODOInput& input, const std::string& source);
    void WarnAboutUnfedInputs(bool runsUntilIdle) const;

    DODOComponent& Instance(int line, const std::string& name) const;
    DODOInput& InputOf(int line, const PortName& name) const;
    DODOOutput& OutputOf(int line, const PortName& name) const;
    [[noreturn]] void Fail(int line, const std::string& message) const;

    std::string FifoMemoryFailure(const FifoMemoryError& error) const;
    bool WaitForEnd(std::optional<double> seconds, const std::atomic<int>& stopSignal);
    int Finish(int stopSignal);
    void PrintSummary(double seconds) const;

    std::string m_file;
    RunLog m_log;
    std::unique_ptr<Package> m_package;
    std::vector<std::unique_ptr<OutputRecorder>> m_recorders;  // written by probes of m_engine: outlives it
    std::unique_ptr<Engine> m_engine;                    // its components come from m_package: dies first
    FeedPlayers m_players;                               // writes into m_engine's sources: joined first
    std::vector<std::pair<int, std::string>> m_componentLines;  // line and instance of each component
    std::vector<PendingRecorder> m_pendingRecorders;
    std::uint64_t m_failedRecorders = 0;  // errors of the run beside those of the log
    std::vector<Feed> m_feeds;
    // What feeds each fed or connected input: "the feed on line 3 (data/a.csv)", "a.output on line 4".
    std::vector<std::pair<const DODOInput*, std::string>> m_inputSources;
};

}  // namespace dozeru

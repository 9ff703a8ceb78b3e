#include "DiagramRunner.h"

#include <filesystem>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <new>
#include <system_error>
#include <thread>
#include <type_traits>

#include "DODOReport.h"
#include "DODOTypes.h"
#include "DozeruHostModules.h"
#include "EchoedText.h"
#include "ImageFiles.h"

namespace dozeru {

namespace {

constexpr auto PollInterval = std::chrono::milliseconds(10);

// Names of a module's inputs, outputs or properties that a message lists, at most.
constexpr std::size_t NamesListed = 20;

// The parts joined as a sentence joins them: "a, b and c" with `last` "and".
std::string Sentence(const std::vector<std::string>& parts, const std::string& last) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? "" : i + 1 == parts.size() ? " " + last + " " : ", ") + parts[i];
    return text;
}

// The names of a module's inputs, outputs or properties, for the message about a name it does
// not have: " (it has "a" and "b")", or the first NamesListed of them and how many more.
template <class Items>
std::string NamesItHas(const Items& items, const std::string& plural) {
    if (items.empty()) return " (it has no " + plural + ")";
    std::vector<std::string> parts;
    for (std::size_t i = 0; i < items.size() && i < NamesListed; ++i) parts.push_back(Quoted(items[i]->ShortName()));
    if (items.size() > NamesListed) parts.push_back(std::to_string(items.size() - NamesListed) + " more");
    return " (it has " + Sentence(parts, "and") + ")";
}

// The texts that Engine::SetProperty takes for a boolean or an enumeration, for the message
// about a value that does not fit; empty for the other kinds.
std::string AcceptedTexts(const DODOProperty& property) {
    if (property.GetKind() == DODOPropertyValue::Kind::Boolean)
        return Sentence({Quoted("true"), Quoted("false"), Quoted("1"), Quoted("0")}, "or");
    if (property.GetKind() != DODOPropertyValue::Kind::Enum) return "";
    std::vector<std::string> parts;
    for (const std::string& choice : property.Value().AsEnum().ChoiceList()) parts.push_back(Quoted(choice));
    parts.push_back("an index from 0 to " + std::to_string(parts.size() - 1));
    return Sentence(parts, "or");
}

}  // namespace

DiagramRunner::DiagramRunner(const Diagram& diagram, const std::string& packagePath, const std::string& defaultPackage)
    : m_file(diagram.file) {
    const bool fromDiagram = packagePath.empty() && diagram.package;
    try {
        m_package = std::make_unique<Package>(!packagePath.empty() ? packagePath : diagram.package.value_or(defaultPackage));
    } catch (const HostError& e) {
        if (fromDiagram) Fail(diagram.packageLine, e.what());
        throw;  // the --package argument or the default package: no diagram line to name
    }
    m_engine = std::make_unique<Engine>();
    for (const DiagramStatement& statement : diagram.statements) Build(statement);
    CheckRecorderFiles();
    CheckPropertiesSet();
    OpenRecorders();
}

DiagramRunner::~DiagramRunner() {
    m_engine->Stop();
    m_players.Join();
}

void DiagramRunner::Fail(int line, const std::string& message) const { throw DiagramError(m_file, line, message); }

void DiagramRunner::Build(const DiagramStatement& statement) {
    std::visit(
        [&](const auto& what) {
            using Kind = std::decay_t<decltype(what)>;
            if constexpr (std::is_same_v<Kind, ComponentStatement>) AddComponent(statement.line, what);
            if constexpr (std::is_same_v<Kind, SetStatement>) SetProperty(statement.line, what);
            if constexpr (std::is_same_v<Kind, FeedStatement>) AddFeed(statement.line, what);
            if constexpr (std::is_same_v<Kind, RecordStatement>) AddRecord(statement.line, what);
            if constexpr (std::is_same_v<Kind, ConnectStatement>) Connect(statement.line, what);
        },
        statement.what);
}

DODOComponent& DiagramRunner::Instance(int line, const std::string& name) const {
    DODOComponent* component = m_engine->FindComponent(name);
    if (component == nullptr) Fail(line, "unknown instance " + Quoted(name) + " (declare it with a component statement first)");
    return *component;
}

DODOInput& DiagramRunner::InputOf(int line, const PortName& name) const {
    DODOComponent& component = Instance(line, name.instance);
    DODOInput* input = component.FindInput(name.port.c_str());
    if (input == nullptr)
        Fail(line, name.instance + " has no input " + Quoted(name.port) + NamesItHas(component.Inputs(), "inputs"));
    return *input;
}

DODOOutput& DiagramRunner::OutputOf(int line, const PortName& name) const {
    DODOComponent& component = Instance(line, name.instance);
    DODOOutput* output = component.FindOutput(name.port.c_str());
    if (output == nullptr)
        Fail(line, name.instance + " has no output " + Quoted(name.port) + NamesItHas(component.Outputs(), "outputs"));
    return *output;
}

void DiagramRunner::AddComponent(int line, const ComponentStatement& statement) {
    DODOComponentDefinition* model = m_package->Find(statement.model);
    if (model == nullptr)
        Fail(line, "unknown model " + Quoted(statement.model) + " (dozeru list shows the models of the package)");
    // The engine's refusal quotes the name as given, which a NUL would cut: such a name is
    // refused here, echoed.
    const bool printable = std::all_of(statement.instance.begin(), statement.instance.end(),
                                       [](char c) { return c >= 0x20 && c < 0x7F; });
    if (!printable)
        Fail(line, "invalid instance name " + Quoted(statement.instance) +
                       ": it must begin with a letter followed by letters, digits or underscores");
    try {
        m_engine->AddComponent(*model, statement.instance);
    } catch (const HostError& e) {
        Fail(line, e.what());
    }
    m_componentLines.emplace_back(line, statement.instance);
}

void DiagramRunner::SetProperty(int line, const SetStatement& statement) {
    DODOComponent& component = Instance(line, statement.property.instance);
    DODOProperty* property = component.FindProperty(statement.property.port.c_str());
    if (property == nullptr)
        Fail(line, statement.property.instance + " has no property " + Quoted(statement.property.port) +
                       NamesItHas(component.Properties(), "properties"));
    m_log.Hold();
    const bool fits = m_engine->SetProperty(component, statement.property.port, statement.value);
    const std::vector<std::string> refusals = m_log.TakeHeldErrors();
    if (!refusals.empty() || component.IsInError()) {
        std::string message = statement.property.Text() + " " + Quoted(statement.value) + " refused";
        for (const std::string& refusal : refusals) message += ": " + refusal;
        Fail(line, message);
    }
    if (!fits) {
        std::string message = "the value " + Quoted(statement.value) + " does not fit " + statement.property.Text() +
                              " (" + DODOPropertyValue::KindName(property->GetKind());
        const std::string accepted = AcceptedTexts(*property);
        Fail(line, message + (accepted.empty() ? "" : ": " + accepted) + ")");
    }
}

namespace {
// Whether two paths name one file: where both exist, the same file (device and inode: a hard or
// symbolic link to it too); else the same path, however spelled ("out/a.csv", "./out/../out/a.csv").
bool SameFile(const std::string& a, const std::string& b) {
    std::error_code errorA;
    std::error_code errorB;
    if (std::filesystem::exists(a, errorA) && std::filesystem::exists(b, errorB)) {
        const bool same = std::filesystem::equivalent(a, b, errorA);
        if (!errorA) return same;
    }
    const auto canonicalA = std::filesystem::weakly_canonical(a, errorA);
    const auto canonicalB = std::filesystem::weakly_canonical(b, errorB);
    return errorA || errorB ? a == b : canonicalA == canonicalB;
}

// Whether `path` has the name of one of the numbered images of the recording to `csvPath`.
bool NamedAsImageOf(const std::string& path, const std::string& csvPath) {
    const std::filesystem::path stem(ImagePathStem(csvPath));
    const std::filesystem::path name = std::filesystem::path(path).filename();
    return IsNumberedImageName(name.string(), stem.filename().string()) &&
           SameFile(path, (stem.parent_path() / name).string());
}

const char* const RemovedByImages = ", which removes such files before it records";
}  // namespace

void DiagramRunner::AddFeed(int line, const FeedStatement& statement) {
    DODOInput& input = InputOf(line, statement.input);
    FeedData data;
    try {
        data = LoadFeedData(statement);
    } catch (const FeedDataError& e) {
        Fail(line, e.what());
    }
    if (!input.Filter().Accepts(data.typeCode))
        Fail(line, std::string("a feed of ") + DODO::TypeName(data.typeCode) + " elements cannot go into " +
                       statement.input.Text() + " (accepts " + input.Filter().name + ")");
    ClaimInput(line, input, "the feed on line " + std::to_string(line) + " (" + statement.path + ")");
    HostSource& source = m_engine->AddSource("feed", data.typeCode, data.capacity);
    try {
        m_engine->Connect(source.Out(), input);
    } catch (const HostError& e) {
        Fail(line, e.what());
    }
    m_players.Add(source, std::move(data), statement.periodMicroseconds);
    m_feeds.push_back({line, statement.path, &source.Out()});
}

void DiagramRunner::AddRecord(int line, const RecordStatement& statement) {
    DODOOutput& output = OutputOf(line, statement.output);
    const bool images = DODO::ElementTypeOf(output.TypeCode()) == DODO::TypeIplImage;
    if (!Recorder::CanRecord(output.TypeCode()) && !images)
        Fail(line, "cannot record " + statement.output.Text() + ": its " + DODO::TypeName(output.TypeCode()) +
                       " elements have no recorded form");
    for (const PendingRecorder& other : m_pendingRecorders)
        if (other.probe->In().ConnectedOutput() == &output)
            Fail(line, statement.output.Text() + " is already recorded on line " + std::to_string(other.line));
    HostProbe& probe = m_engine->AddProbe("recorder", output, DODO::FifoReader);
    m_pendingRecorders.push_back({line, statement.path, &probe, images});
}

void DiagramRunner::Connect(int line, const ConnectStatement& statement) {
    DODOOutput& output = OutputOf(line, statement.output);
    DODOInput& input = InputOf(line, statement.input);
    ClaimInput(line, input, statement.output.Text() + " on line " + std::to_string(line));
    try {
        m_engine->Connect(output, input);
    } catch (const HostError& e) {
        Fail(line, e.what());
    }
}

// An input takes one writer: a second feed or connection names the first one.
void DiagramRunner::ClaimInput(int line, const DODOInput& input, const std::string& source) {
    for (const auto& [claimed, first] : m_inputSources)
        if (claimed == &input) Fail(line, std::string(input.Name()) + " is already fed by " + first);
    m_inputSources.emplace_back(&input, source);
}

void DiagramRunner::CheckPropertiesSet() const {
    for (const auto& [line, instance] : m_componentLines)
        for (const auto& property : m_engine->FindComponent(instance)->Properties())
            if (property->Flags().mustBeSet && !property->WasSet())
                Fail(line, "property " + std::string(property->Name()) + " must be set");
}

// Once every statement is known, whatever their order: a recorder's file is none that the diagram
// reads or writes otherwise (a feed's data file, another recorder's file), and an image recorder's
// numbered image names are none of those either: it removes such files before it records.
void DiagramRunner::CheckRecorderFiles() const {
    for (auto recorder = m_pendingRecorders.begin(); recorder != m_pendingRecorders.end(); ++recorder) {
        const int line = recorder->line;
        const std::string& path = recorder->path;
        for (auto other = m_pendingRecorders.begin(); other != recorder; ++other) {
            const std::string otherLine = std::to_string(other->line);
            if (SameFile(other->path, path)) Fail(line, path + " is already written by the recorder on line " + otherLine);
            if (recorder->images && NamedAsImageOf(other->path, path))
                Fail(line, other->path + " is written by the recorder on line " + otherLine +
                               " and has the name of an image of this recorder" + RemovedByImages);
            if (other->images && NamedAsImageOf(path, other->path))
                Fail(line, path + " has the name of an image of the recorder on line " + otherLine + RemovedByImages);
            if (recorder->images && other->images && SameFile(ImagePathStem(path), ImagePathStem(other->path)))
                Fail(line, "the images of this recorder (" + ImagePathStem(path) +
                               "_NNNNNN.pgm, .ppm) take the names of those of the recorder on line " + otherLine);
        }
        for (const Feed& feed : m_feeds) {
            if (SameFile(feed.path, path))
                Fail(line, path + " is the data file of the feed on line " + std::to_string(feed.line));
            if (recorder->images && NamedAsImageOf(feed.path, path))
                Fail(line, feed.path + " is the data file of the feed on line " + std::to_string(feed.line) +
                               " and has the name of an image of this recorder" + RemovedByImages);
        }
    }
}

void DiagramRunner::OpenRecorders() {
    for (const PendingRecorder& pending : m_pendingRecorders) {
        try {
            m_recorders.push_back(OpenRecorder(pending.path, pending.probe->In().ConnectedOutput()->TypeCode()));
        } catch (const std::runtime_error& e) {
            Fail(pending.line, e.what());
        }
        m_recorders.back()->Attach(*pending.probe);
    }
}

// Warnings before the start: an input with no writer never gets an element, and a component
// without inputs runs by itself, so a plain `run` would not end on its own.
void DiagramRunner::WarnAboutUnfedInputs(bool runsUntilIdle) const {
    for (const auto& component : m_engine->Components()) {
        for (const auto& input : component->Inputs())
            if (input->ConnectedOutput() == nullptr)
                DODO::ReportWarning(std::string("input ") + input->Name() + " is neither fed nor connected");
        const DODOComponentDefinition& model = component->Definition();
        const bool hasInputRows = model.inputs != nullptr && model.inputs[0].name != nullptr;
        if (runsUntilIdle && !hasInputRows)
            DODO::ReportWarning(std::string(component->Name()) + " (" + model.name +
                                ") produces by itself: the run goes on until interrupted; use run for SECONDS");
    }
}

int DiagramRunner::Run(std::optional<double> seconds, const std::atomic<int>& stopSignal, bool quiet) {
    WarnAboutUnfedInputs(!seconds);
    const auto started = std::chrono::steady_clock::now();
    try {
        m_engine->Start();
    } catch (const FifoMemoryError& e) {  // before anything ran: the FIFOs are made first
        std::cerr << "dozeru: " << FifoMemoryFailure(e) << "\n";
        return RunComponentFailed;
    } catch (const StartError& e) {  // the engine stopped what had started
        std::cerr << "dozeru: " << e.what() << "\n";
        return RunComponentFailed;
    } catch (const HostError& e) {
        std::cerr << "dozeru: " << m_file << ": " << e.what() << "\n";
        return RunBadDiagram;
    } catch (const std::bad_alloc&) {
        std::cerr << "dozeru: cannot start the diagram: not enough memory\n";
        return RunComponentFailed;
    }
    try {
        m_players.Start();
    } catch (const std::system_error& e) {
        std::cerr << "dozeru: cannot start a feed: " << e.what() << "\n";
        Finish(0);
        return RunComponentFailed;
    }
    const bool ended = WaitForEnd(seconds, stopSignal);
    const int status = Finish(ended ? 0 : stopSignal.load());
    if (!quiet) PrintSummary(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    return status;
}

// A feed's FIFO is named by the feed's line: the engine knows it only as a host source's output.
std::string DiagramRunner::FifoMemoryFailure(const FifoMemoryError& error) const {
    const DODOOutput& output = error.Output();
    for (const Feed& feed : m_feeds) {
        if (feed.output != &output) continue;
        const std::size_t elementBytes =
            static_cast<std::size_t>(output.RowVectorSize()) * DODO::ItemSize(output.TypeCode());
        return m_file + ":" + std::to_string(feed.line) +
               ": cannot start the diagram: not enough memory for the FIFO of the feed (" +
               std::to_string(output.FifoSize()) + " elements of " + std::to_string(elementBytes) +
               " bytes, the size of its longest sample)";
    }
    return error.what();
}

// True when the run ended as its statement says, false when a stop signal ended it.
bool DiagramRunner::WaitForEnd(std::optional<double> seconds, const std::atomic<int>& stopSignal) {
    auto interrupted = [&] { return stopSignal.load() != 0; };
    if (seconds) {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point end =
            Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(*seconds));
        for (Clock::time_point now = Clock::now(); now < end; now = Clock::now()) {
            if (interrupted()) return false;
            std::this_thread::sleep_for(std::min<Clock::duration>(PollInterval, end - now));
        }
        return true;
    }
    // Playing feeds keep the diagram alive; a feed blocked by readers that will never read again
    // does not.
    while (!m_engine->WaitUntilIdle(std::chrono::milliseconds(50)))
        if (interrupted()) return false;
    for (const auto& [input, count] : m_engine->UnreadElements())
        std::cerr << count << (count == 1 ? " element on " : " elements on ") << input
                  << (count == 1 ? " was" : " were") << " never read\n";
    return true;
}

int DiagramRunner::Finish(int stopSignal) {
    m_engine->Stop();
    m_players.Join();
    bool failed = false;
    for (const auto& recorder : m_recorders) {
        std::string error;
        if (!recorder->Close(error)) {
            std::cerr << "dozeru: " << error << "\n";
            ++m_failedRecorders;
            failed = true;
        }
    }
    const std::vector<std::string> endedInError = m_engine->ComponentsEndedInError();
    if (!endedInError.empty()) {
        std::string names;
        for (const std::string& name : endedInError) names += (names.empty() ? "" : ", ") + name;
        std::cerr << "dozeru: ended in error: " << names << "\n";
        failed = true;
    }
    // An incomplete recording or a failed component outweighs an interrupt; an error report
    // alone does not: an interrupted run keeps the status that says so.
    if (failed) return RunComponentFailed;
    if (stopSignal != 0) return RunStoppedBySignal + stopSignal;
    return m_log.Errors() > 0 ? RunComponentFailed : RunSucceeded;
}

void DiagramRunner::PrintSummary(double seconds) const {
    char duration[32];
    std::snprintf(duration, sizeof duration, "%.3f", seconds);
    const auto counted = [](std::uint64_t count, const std::string& plural) {
        return std::to_string(count) + " " + (count == 1 ? plural.substr(0, plural.size() - 1) : plural);
    };
    std::cerr << "dozeru: ran " << duration << " s; " << counted(m_log.Warnings(), "warnings") << ", "
              << counted(m_log.Errors() + m_failedRecorders, "errors") << "\n";
    for (const auto& recorder : m_recorders) {
        std::cerr << "  " << recorder->Path() << ": " << counted(recorder->Count(), recorder->CountUnit());
        if (recorder->Count() == 0) std::cerr << "  <- nothing was recorded";
        std::cerr << "\n";
    }
}

}  // namespace dozeru

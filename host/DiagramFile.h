#pragma once
// The diagram file of `dozeru run`, read into a description; nothing is loaded or built here.
//
// Format: one statement per line, words separated by blanks, `#` starts a comment. A word in
// double quotes may hold blanks and `#` (`\"` and `\\` inside stand for " and \).
//
//     package PATH                          the package to load (optional)
//     component INSTANCE MODEL
//     set INSTANCE.PROPERTY VALUE
//     feed INSTANCE.INPUT KIND FILE [period=US]     KIND: text, bytes, bytes:N, float64, int32
//     record INSTANCE.OUTPUT FILE
//     connect INSTANCE.OUTPUT INSTANCE.INPUT
//     run | run for SECONDS                 exactly once, the last statement
//
// Paths are relative to the diagram file's folder; the description holds them resolved.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace dozeru {

// A diagram that cannot run; what() reads "<file>:<line>: <what is wrong>", or "<file>: <what is
// wrong>" for the file as a whole.
class DiagramError : public std::runtime_error {
public:
    DiagramError(const std::string& file, int line, const std::string& message);
    DiagramError(const std::string& file, const std::string& message);
};

// "INSTANCE.PORT": an input, output or property of an instance.
struct PortName {
    std::string instance;
    std::string port;
    std::string Text() const { return instance + "." + port; }
};

enum class FeedKind { Text, Bytes, Float64, Int32 };

struct ComponentStatement {
    std::string instance;
    std::string model;
};
struct SetStatement {
    PortName property;
    std::string value;
};
struct FeedStatement {
    PortName input;
    FeedKind kind;
    std::int32_t chunkBytes;  // bytes per sample of a bytes feed
    std::string path;
    std::int64_t periodMicroseconds;  // 0: as fast as the readers take
};
struct RecordStatement {
    PortName output;
    std::string path;
};
struct ConnectStatement {
    PortName output;
    PortName input;
};

struct DiagramStatement {
    int line;
    std::variant<ComponentStatement, SetStatement, FeedStatement, RecordStatement, ConnectStatement> what;
};

struct Diagram {
    std::string file;                    // as given
    std::optional<std::string> package;  // resolved path of the `package` statement
    int packageLine = 0;
    std::vector<DiagramStatement> statements;  // in file order
    std::optional<double> runSeconds;          // `run for S`; empty: until the feeds are done
};

// Bytes per sample of a `bytes` feed that gives no N.
constexpr std::int32_t DefaultChunkBytes = 256;

// Longest `run for` and `--for` duration, and longest feed period (the same span).
constexpr double MaxDurationSeconds = 1e9;
constexpr std::int64_t MaxPeriodMicroseconds = 1'000'000'000'000'000;

// A duration in seconds as `run for` and `--for` take it: a number above 0, at most
// MaxDurationSeconds. Returns what is wrong with `text`, or an empty text when it is a duration.
std::string ParseDurationSeconds(const std::string& text, double& seconds);

// Reads and checks the syntax of a diagram file. Throws DiagramError, or std::runtime_error
// when the file cannot be read.
Diagram ReadDiagramFile(const std::string& path);

}  // namespace dozeru

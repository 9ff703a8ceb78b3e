/*
 * Parses a diagram file line by line into a Diagram and stops at the first problem with the file
 * name and line. ReadDiagramFile sets the reader's line before each line, splits the line into
 * words, and dispatches on the first word. The helpers parse ports, feed kinds and periods, and
 * each one throws through DiagramReader::Fail, so every error names the line being read. Relative
 * paths are resolved against the diagram file's folder. A run statement must come last, and only
 * once.
 */
#include "DiagramFile.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "EchoedText.h"

namespace dozeru {

DiagramError::DiagramError(const std::string& file, int line, const std::string& message)
    : std::runtime_error(file + ":" + std::to_string(line) + ": " + message) {}

DiagramError::DiagramError(const std::string& file, const std::string& message)
    : std::runtime_error(file + ": " + message) {}

namespace {

// Reading position of one diagram file; fails with its name and the current line.
class DiagramReader {
public:
    explicit DiagramReader(const std::string& file) : m_file(file) {
        m_folder = std::filesystem::path(file).parent_path().string();
        // A bare file name has an empty parent; "." keeps resolved paths as "./in.csv" instead of
        // "/in.csv", which would point at the root.
        if (m_folder.empty()) m_folder = ".";
    }

    [[noreturn]] void Fail(const std::string& message) const { throw DiagramError(m_file, m_line, message); }
    void SetLine(int line) { m_line = line; }
    int Line() const { return m_line; }

    // A path from the root (on Windows also one with a drive) stands as it is.
    std::string Resolve(const std::string& path) const {
        const std::filesystem::path given(path);
        // An empty path stays empty; in folder "d", "in.csv" becomes "d/in.csv".
        return path.empty() || given.has_root_directory() || given.is_absolute() ? path : m_folder + "/" + path;
    }

    // Blank-separated words up to a `#` outside quotes.
    std::vector<std::string> Words(const std::string& text) const {
        std::vector<std::string> words;
        std::size_t i = 0;
        while (i < text.size()) {
            const char c = text[i];
            // Skipping '\r' lets files with CRLF line ends parse the same as LF files.
            if (c == ' ' || c == '\t' || c == '\r') {
                ++i;
            } else if (c == '#') {
                break;
            } else if (c == '"') {
                words.push_back(QuotedWord(text, i));
            } else {
                // An unquoted word ends at a blank, '#' or a quote, so a"b"c yields the three
                // words a, b and c.
                const std::size_t end = text.find_first_of(" \t\r#\"", i);
                words.push_back(text.substr(i, end - i));
                // npos means the word runs to the end of the line.
                i = end == std::string::npos ? text.size() : end;
            }
        }
        return words;
    }

    PortName Port(const std::string& word, const char* what) const {
        const std::size_t dot = word.find('.');
        // Only the first dot splits: "a.b.c" gives instance "a" and port "b.c", while ".x", "x."
        // and "x" fail.
        if (dot == std::string::npos || dot == 0 || dot + 1 == word.size())
            Fail(Quoted(word) + " is not INSTANCE." + what);
        return {word.substr(0, dot), word.substr(dot + 1)};
    }

private:
    // The quoted word starting at text[i]; leaves i after the closing quote.
    std::string QuotedWord(const std::string& text, std::size_t& i) const {
        std::string word;
        for (++i; i < text.size(); ++i) {
            if (text[i] == '"') {
                ++i;
                return word;
            }
            if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) ++i;
            word += text[i];
        }
        // Fail never returns, so running out of text without a closing quote throws instead of
        // falling off the end.
        Fail("a quoted word lacks its closing quote");
    }

    std::string m_file;
    std::string m_folder;
    int m_line = 0;
};

void ExpectWordCount(const DiagramReader& reader, const std::vector<std::string>& words, std::size_t low,
                     std::size_t high, const char* usage) {
    // Both bounds are inclusive; for example, feed accepts 4 or 5 words.
    if (words.size() < low || words.size() > high) reader.Fail("expected \"" + std::string(usage) + "\"");
}

FeedKind ParseFeedKind(const DiagramReader& reader, const std::string& word, std::int32_t& chunkBytes) {
    // The default is set first, so every kind, not only bytes, leaves chunkBytes with a defined
    // value.
    chunkBytes = DefaultChunkBytes;
    if (word == "text") return FeedKind::Text;
    if (word == "float64") return FeedKind::Float64;
    if (word == "int32") return FeedKind::Int32;
    if (word == "bytes") return FeedKind::Bytes;
    if (word.compare(0, 6, "bytes:") == 0) {
        const char* digits = word.c_str() + 6;
        char* end = nullptr;
        // errno is cleared so that a stale ERANGE from earlier code is not taken as an overflow
        // here.
        errno = 0;
        const long n = std::strtol(digits, &end, 10);
        // The first-character check rejects a sign or leading blank that strtol would accept; for
        // example, "bytes:+8" and "bytes: 8" fail, and the upper limit 1 << 24 is 16777216.
        if (*digits < '0' || *digits > '9' || *end != '\0' || errno != 0 || n < 1 || n > (1L << 24))
            reader.Fail(Quoted(word) + ": the chunk size of bytes:N must be a whole number from 1 to 16777216");
        chunkBytes = static_cast<std::int32_t>(n);
        return FeedKind::Bytes;
    }
    reader.Fail("unknown feed kind " + Quoted(word) + " (text, bytes, bytes:N, float64 or int32)");
}

std::int64_t ParsePeriod(const DiagramReader& reader, const std::string& word) {
    if (word.compare(0, 7, "period=") != 0) reader.Fail("unexpected " + Quoted(word) + " (expected period=US)");
    const char* digits = word.c_str() + 7;
    char* end = nullptr;
    errno = 0;
    // "period=" alone fails, because digits then points at the terminating NUL.
    const long long period = std::strtoll(digits, &end, 10);
    if (*digits < '0' || *digits > '9' || *end != '\0' || period < 1)
        reader.Fail(Quoted(word) + ": the period must be a whole number of microseconds, at least 1");
    // A number too large for long long comes back clamped with ERANGE and is reported as too large
    // rather than as malformed.
    if (errno == ERANGE || period > MaxPeriodMicroseconds)
        reader.Fail(Quoted(word) + " is too large: the period is at most " + std::to_string(MaxPeriodMicroseconds) +
                    " microseconds");
    return period;
}

}  // namespace

std::string ParseDurationSeconds(const std::string& text, double& seconds) {
    char* end = nullptr;
    seconds = std::strtod(text.c_str(), &end);
    // The empty check is needed because strtod leaves end at the start of an empty string, so *end
    // would read NUL; "nan" parses, so NaN is rejected here, while "inf" is caught by the maximum
    // below.
    if (text.empty() || *end != '\0' || std::isnan(seconds)) return Quoted(text) + " is not a number of seconds";
    // Zero and negative numbers parse, so they are rejected separately.
    if (seconds <= 0) return Quoted(text) + ": the duration must be above 0 seconds";
    if (seconds > MaxDurationSeconds)
        return Quoted(text) + " is too large: at most " + std::to_string(static_cast<long long>(MaxDurationSeconds)) +
               " seconds";
    return {};
}

Diagram ReadDiagramFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read the diagram file " + path + ": " + std::strerror(errno));

    Diagram diagram;
    diagram.file = path;
    DiagramReader reader(path);
    bool ran = false;
    // anyStatement separates an empty or comment-only file, which gets a whole-file error, from
    // one that lacks only run.
    bool anyStatement = false;
    std::string text;
    // Line numbers start at 1, and blank or comment-only lines still advance the count, so
    // reported lines match the file.
    for (int line = 1; std::getline(in, text); ++line) {
        reader.SetLine(line);
        const std::vector<std::string> words = reader.Words(text);
        if (words.empty()) continue;
        const std::string& keyword = words[0];
        anyStatement = true;
        // This check comes before dispatch, so a second run after the first also fails here.
        if (ran) reader.Fail(Quoted(keyword) + " after run: run must be the last statement");

        if (keyword == "package") {
            ExpectWordCount(reader, words, 2, 2, "package PATH");
            if (diagram.package) reader.Fail("a second package statement (the first is on line " +
                                             std::to_string(diagram.packageLine) + ")");
            diagram.package = reader.Resolve(words[1]);
            diagram.packageLine = line;
        } else if (keyword == "component") {
            ExpectWordCount(reader, words, 3, 3, "component INSTANCE MODEL");
            diagram.statements.push_back({line, ComponentStatement{words[1], words[2]}});
        } else if (keyword == "set") {
            ExpectWordCount(reader, words, 3, 3, "set INSTANCE.PROPERTY VALUE");
            diagram.statements.push_back({line, SetStatement{reader.Port(words[1], "PROPERTY"), words[2]}});
        } else if (keyword == "feed") {
            ExpectWordCount(reader, words, 4, 5, "feed INSTANCE.INPUT KIND FILE [period=US]");
            FeedStatement feed;
            feed.input = reader.Port(words[1], "INPUT");
            feed.kind = ParseFeedKind(reader, words[2], feed.chunkBytes);
            feed.path = reader.Resolve(words[3]);
            // With no period word the period is 0, which means as fast as the readers take the
            // data.
            feed.periodMicroseconds = words.size() == 5 ? ParsePeriod(reader, words[4]) : 0;
            diagram.statements.push_back({line, feed});
        } else if (keyword == "record") {
            ExpectWordCount(reader, words, 3, 3, "record INSTANCE.OUTPUT FILE");
            diagram.statements.push_back({line, RecordStatement{reader.Port(words[1], "OUTPUT"), reader.Resolve(words[2])}});
        } else if (keyword == "connect") {
            ExpectWordCount(reader, words, 3, 3, "connect INSTANCE.OUTPUT INSTANCE.INPUT");
            diagram.statements.push_back(
                {line, ConnectStatement{reader.Port(words[1], "OUTPUT"), reader.Port(words[2], "INPUT")}});
        } else if (keyword == "run") {
            // "run for S" stores S; a bare "run" leaves runSeconds empty, so the run goes until
            // the feeds are done.
            if (words.size() == 3 && words[1] == "for") {
                double seconds;
                const std::string problem = ParseDurationSeconds(words[2], seconds);
                if (!problem.empty()) reader.Fail(problem);
                diagram.runSeconds = seconds;
            } else if (words.size() != 1) {
                reader.Fail("expected \"run\" or \"run for SECONDS\"");
            }
            ran = true;
        } else {
            reader.Fail("unknown statement " + Quoted(keyword) +
                        " (package, component, set, feed, record, connect or run)");
        }
    }
    // getline also stops at end of file, so bad() separates a read failure from a normal end.
    if (in.bad()) throw std::runtime_error("cannot read the diagram file " + path + ": " + std::strerror(errno));
    if (!anyStatement) throw DiagramError(path, "no statements (a diagram ends with a run statement)");
    // reader.Line() is the last line read, blank lines included, so the error points at the end of
    // the file.
    if (!ran) throw DiagramError(path, reader.Line(), "the diagram has no run statement");
    return diagram;
}

}  // namespace dozeru

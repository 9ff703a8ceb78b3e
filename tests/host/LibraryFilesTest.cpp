// Library files that dozeru cannot load, the package and the input-reader library alike: cut
// short (a copy that did not finish), not a regular file, or not where it is named. Each is
// refused with a message that names the file: no signal, no waiting on a pipe.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <elf.h>
#include <sys/stat.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "DozeruRun.h"

namespace pellmora::test {
namespace {

const std::string Package = PELLMORA_PACKAGE_PATH;
const std::string ReaderLibrary = DOZERU_INPUT_READER_PATH;
const std::string ReaderFileName = std::filesystem::path(ReaderLibrary).filename().string();

const char* const ReaderVariable = "DOZERU_INPUT_READER_SHARED_LIBRARY";

// What stands where a library is looked for: the first `bytes` bytes of the real library, a
// named pipe, a folder, or nothing. `said`: what the message says after the path ("": the
// system's own text, which must not be empty).
enum class Stand { Cut, Pipe, Folder, Nothing };
struct BadFile {
    const char* name;
    Stand stand;
    std::size_t bytes;
    const char* said;
};

#ifdef _WIN32
// The loader refuses a cut-short image by itself.
const BadFile BadFiles[] = {
    {"cut in the DOS header", Stand::Cut, 40, ""},
    {"cut in the PE headers", Stand::Cut, 300, ""},
    {"cut in a section", Stand::Cut, 16000, ""},
    {"a folder", Stand::Folder, 0, "not a regular file"},
};
#else
const BadFile BadFiles[] = {
    {"cut in the ELF header", Stand::Cut, 40, "incomplete file: 40 bytes, less than an ELF header (64 bytes)"},
    {"cut in the program headers", Stand::Cut, 300,
     "incomplete or damaged file: 300 bytes, but its headers place the program header table of "},
    {"cut in a segment", Stand::Cut, 16000,
     "incomplete or damaged file: 16000 bytes, but its headers place a loadable segment of "},
    {"a named pipe", Stand::Pipe, 0, "not a regular file"},
    {"a folder", Stand::Folder, 0, "not a regular file"},
};
#endif

// Puts the bad file at `path`, standing for `library`.
void Put(const BadFile& bad, const std::string& library, const std::string& path) {
    switch (bad.stand) {
        case Stand::Cut:
            std::filesystem::copy_file(library, path);
            std::filesystem::resize_file(path, bad.bytes);
            break;
        case Stand::Pipe:
#ifndef _WIN32
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
#endif
            break;
        case Stand::Folder:
            std::filesystem::create_directory(path);
            break;
        case Stand::Nothing:
            break;
    }
}

// The variable's value for the dozeru runs that follow; "" unsets it.
void SetReaderVariable(const std::string& value) {
#ifdef _WIN32
    _putenv_s(ReaderVariable, value.c_str());
#else
    if (value.empty())
        unsetenv(ReaderVariable);
    else
        setenv(ReaderVariable, value.c_str(), 1);
#endif
}

// The output says `prefix` followed by `said`, or by a text of the system's when `said` is "".
void ExpectSaid(const DozeruResult& result, const std::string& prefix, const std::string& said) {
    const std::size_t at = result.output.find(prefix + said);
    ASSERT_NE(at, std::string::npos) << result.output;
    ASSERT_LT(at + prefix.size(), result.output.size()) << result.output;
    EXPECT_NE(result.output[at + prefix.size()], '\n') << result.output;
}

TEST(LibraryFiles, APackageThatCannotBeLoadedEndsListWithStatusTwo) {
    for (const BadFile& bad : BadFiles) {
        SCOPED_TRACE(bad.name);
        const ScratchFolder folder;
        const std::string path = folder / std::filesystem::path(Package).filename().string();
        Put(bad, Package, path);
        const DozeruResult result = RunDozeru({"list", "--package", path}, KilledIfHanging());
        EXPECT_EQ(result.status, 2) << result.output;
        ExpectSaid(result, "dozeru: cannot load package " + path + ": ", bad.said);
    }
}

#ifndef _WIN32
// Regression: a header whose offset and size pass 2^64 between them was told as a wrapped range
// ("at bytes 28672 to 28671") and called only incomplete. Columns: the case; patches a copy of
// the package's bytes and returns what the message says after the path.
TEST(LibraryFiles, HeadersThatPlaceAPartBeyondAnyFileAreToldWithoutAWrappedFigure) {
    struct Case {
        const char* name;
        std::function<std::string(std::string& bytes)> patch;
    };
    const auto place = [](const std::string& bytes, const std::string& part, std::uint64_t length,
                          std::uint64_t offset) {
        return "incomplete or damaged file: " + std::to_string(bytes.size()) + " bytes, but its headers place " + part +
               " of " + std::to_string(length) + " bytes at byte " + std::to_string(offset) + "\n";
    };
    const std::vector<Case> cases{
        {"a program header table near 2^64",
         [&](std::string& bytes) {
             Elf64_Ehdr header;
             std::memcpy(&header, bytes.data(), sizeof header);
             header.e_phoff = ~std::uint64_t{0} - 7;
             std::memcpy(bytes.data(), &header, sizeof header);
             return place(bytes, "the program header table", std::uint64_t{header.e_phnum} * sizeof(Elf64_Phdr),
                          header.e_phoff);
         }},
        {"a loadable segment of 2^64 - 1 bytes past its start",
         [&](std::string& bytes) {
             Elf64_Ehdr header;
             std::memcpy(&header, bytes.data(), sizeof header);
             for (std::size_t i = 0; i < header.e_phnum; ++i) {
                 Elf64_Phdr segment;
                 char* at = bytes.data() + header.e_phoff + i * sizeof segment;
                 std::memcpy(&segment, at, sizeof segment);
                 if (segment.p_type != PT_LOAD || segment.p_offset == 0) continue;
                 segment.p_filesz = ~std::uint64_t{0};
                 std::memcpy(at, &segment, sizeof segment);
                 return place(bytes, "a loadable segment", segment.p_filesz, segment.p_offset);
             }
             ADD_FAILURE() << "the package has no loadable segment past its first byte";
             return std::string();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScratchFolder folder;
        std::string bytes = ReadFile(Package);
        const std::string said = c.patch(bytes);
        const std::string path = folder.Write(std::filesystem::path(Package).filename().string(), bytes);
        const DozeruResult result = RunDozeru({"list", "--package", path}, KilledIfHanging());
        EXPECT_EQ(result.status, 2) << result.output;
        EXPECT_NE(result.output.find("dozeru: cannot load package " + path + ": " + said), std::string::npos)
            << result.output;
    }
}
#endif

// A diagram of the component that reads through the input-reader library, in `folder`, with a
// copy of the package beside it: the package folder where the SDK looks for the library.
std::string NoiseDiagram(const ScratchFolder& folder) {
    std::filesystem::copy_file(Package, folder / std::filesystem::path(Package).filename().string());
#ifdef _WIN32
    // The package's import that dozeru.exe does not load: the loader looks in the package's folder.
    std::filesystem::copy_file(std::filesystem::path(Package).parent_path() / "glibc_math.dll",
                               folder / "glibc_math.dll");
#endif
    folder.Write("one.csv", "1\n");
    return folder.Write("noise.diagram", "package " + std::filesystem::path(Package).filename().string() +
                                             "\n"
                                             "component noise GaussianNoiseGenerator\n"
                                             "feed noise.Covariance float64 one.csv\n"
                                             "record noise.GaussianNoise out/noise.csv\n"
                                             "run\n");
}

TEST(LibraryFiles, AReaderLibraryInThePackageFolderThatCannotBeLoadedKeepsTheComponentFromStarting) {
    SetReaderVariable("");
    for (const BadFile& bad : BadFiles) {
        SCOPED_TRACE(bad.name);
        const ScratchFolder folder;
        const std::string diagram = NoiseDiagram(folder);
        const std::string path = folder / ReaderFileName;
        Put(bad, ReaderLibrary, path);
        const DozeruResult result = RunDozeru({"run", diagram}, KilledIfHanging());
        EXPECT_EQ(result.status, 1) << result.output;
        EXPECT_NE(result.output.find("component noise: Input reader: cannot load the input reader library"),
                  std::string::npos)
            << result.output;
        ExpectSaid(result, "package folder " + path + ": ", bad.said);
    }
}

// Regression: a library named by the option or the variable that could not be loaded was passed
// over, without a word, for the one in the package folder.
TEST(LibraryFiles, ANamedReaderLibraryThatCannotBeLoadedKeepsTheComponentFromStarting) {
    std::vector<BadFile> badFiles(std::begin(BadFiles), std::end(BadFiles));
    badFiles.push_back({"missing", Stand::Nothing, 0, ""});
    for (const bool byOption : {true, false}) {
        for (const BadFile& bad : badFiles) {
            SCOPED_TRACE(std::string(bad.name) + (byOption ? " by the option" : " by the variable"));
            const ScratchFolder folder;
            const std::string diagram = NoiseDiagram(folder);
            std::filesystem::copy_file(ReaderLibrary, folder / ReaderFileName);  // not to be taken instead
            const std::string path = folder / ("named_" + ReaderFileName);
            Put(bad, ReaderLibrary, path);
            SetReaderVariable(byOption ? "" : path);
            std::vector<std::string> arguments{"run", diagram};
            if (byOption) arguments.push_back("--dozeru_input_reader=" + path);
            const DozeruResult result = RunDozeru(arguments, KilledIfHanging());
            SetReaderVariable("");
            EXPECT_EQ(result.status, 1) << result.output;
            EXPECT_NE(result.output.find("component noise: Input reader: cannot load the input reader library"),
                      std::string::npos)
                << result.output;
            ExpectSaid(result, (byOption ? "--dozeru_input_reader " : std::string(ReaderVariable) + " ") + path + ": ",
                       bad.said);
        }
    }
}

// The current folder of this process, and so of the dozeru runs it starts, for a scope.
class InFolder {
public:
    explicit InFolder(const std::string& path) : m_saved(std::filesystem::current_path()) {
        std::filesystem::current_path(path);
    }
    ~InFolder() { std::filesystem::current_path(m_saved); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    std::filesystem::path m_saved;
};

#ifdef _WIN32
const std::string SystemLibrary = "kernel32.dll";
const std::string NotFound = "";
#else
const std::string SystemLibrary = "libm.so.6";
const std::string NotFound = "No such file or directory";
#endif

// Regression: a bare name was looked for in the system's library path: a system library was
// loaded, a library in the current folder was not.
TEST(LibraryFiles, ABareNameIsAFileInTheCurrentFolder) {
    SetReaderVariable("");
    const ScratchFolder folder;
    const std::string diagram = NoiseDiagram(folder);
    const std::string readerCopy = "myreader" + std::filesystem::path(ReaderLibrary).extension().string();
    std::filesystem::copy_file(ReaderLibrary, folder / readerCopy);
    const std::string packageCopy = std::filesystem::path(Package).filename().string();  // beside the diagram
    // Columns: the arguments; the exit status; the message, as for ExpectSaid ("" for none).
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string prefix;
        std::string said;
    };
    const std::vector<Case> cases{
        {{"run", diagram, "--dozeru_input_reader=" + readerCopy}, 0, "", ""},
        {{"run", diagram, "--dozeru_input_reader=" + SystemLibrary}, 1, "--dozeru_input_reader " + SystemLibrary + ": ",
         NotFound},
        {{"list", "--package", packageCopy}, 0, "", ""},
        {{"list", "--package", SystemLibrary}, 2, "dozeru: cannot load package " + SystemLibrary + ": ", NotFound},
    };
    // The executable's path as a full one, before the current folder changes.
    const std::string dozeru = std::filesystem::absolute(DOZERU_EXECUTABLE).string();
    const InFolder inFolder(folder.Path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        const DozeruResult result = RunExecutable(dozeru, c.arguments);
        EXPECT_EQ(result.status, c.status) << result.output;
        if (!c.prefix.empty()) ExpectSaid(result, c.prefix, c.said);
    }
}

}  // namespace
}  // namespace pellmora::test

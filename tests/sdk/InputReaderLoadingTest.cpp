// Where the SDK finds the input-reader library, and the report when it finds none. A program of
// its own: the library is loaded once per process, and these tests need it not loaded yet.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "DODOInputReader.h"
#include "InputReaderLibrary.h"
#include "PackageFixture.h"
#include "ReaderComponent.h"

namespace {

using dozeru::InputReaderLibrary;

// A private folder with a text file posing as the library, removed with the folder.
class Scratch {
public:
    // mkdtemp replaces the XXXXXX in place with a unique name and creates the folder, so pattern
    // then holds its path; it throws on failure so no case runs with an empty folder. The fake.so
    // file exists but holds plain text, so loading it fails at the loader rather than for want of
    // a file.
    Scratch() {
        char pattern[] = "/tmp/input_reader_test_XXXXXX";
        if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
        folder = pattern;
        fakeLibrary = folder + "/fake.so";
        std::ofstream(fakeLibrary) << "not a shared library\n";
    }
    // The file is removed before the folder because std::remove only deletes a folder once it is
    // empty.
    ~Scratch() {
        std::remove(fakeLibrary.c_str());
        std::remove(folder.c_str());
    }
    std::string folder;
    std::string fakeLibrary;
};

// Regression: a named library that could not be loaded was passed over for the next place.
TEST(InputReaderLocating, TheFirstPlaceThatGivesAPathIsTheOnlyOneTried) {
    const Scratch scratch;
    const std::string real = DOZERU_INPUT_READER_PATH;
    // realFolder is everything before the last '/', the folder the real library was built in; the
    // package-folder cases append the library's file name to it.
    const std::string realFolder = real.substr(0, real.find_last_of('/'));
    const std::string withoutRead = INPUT_READER_WITHOUT_READ_PATH;
    using Place = InputReaderLibrary::Place;
    struct Case {
        const char* name;
        std::vector<Place> places;
        std::string loaded;                  // empty: none
        std::vector<std::string> failures;  // fragments of the failure text, in order
    };
    // Each place is {name, path, reason}, and Open tries them in order. For "environment not a
    // library", the argument gives no path and VAR names the text file, which fails to load. The
    // package folder holds the real library, yet nothing is loaded, and the failure text runs only
    // up to the VAR entry.
    const std::vector<Case> cases = {
        {"argument", {{"--dozeru_input_reader", real, ""}, {"VAR", "", "not set"}}, real, {}},
        {"environment", {{"--dozeru_input_reader", "", "not given"}, {"VAR", real, ""}}, real, {}},
        {"package folder", {{"--dozeru_input_reader", "", "not given"}, {"VAR", "", "not set"},
                            {"package folder", realFolder + "/libdozeru_input_reader.so", ""}},
         realFolder + "/libdozeru_input_reader.so", {}},
        {"missing argument file, environment given",
         {{"--dozeru_input_reader", scratch.folder + "/none.so", ""}, {"VAR", real, ""}},
         "",
         {"--dozeru_input_reader " + scratch.folder + "/none.so: ", "No such file"}},
        {"environment not a library, package folder known",
         {{"--dozeru_input_reader", "", "not given"}, {"VAR", scratch.fakeLibrary, ""},
          {"package folder", realFolder + "/libdozeru_input_reader.so", ""}},
         "",
         {"--dozeru_input_reader: not given; VAR " + scratch.fakeLibrary + ": "}},
        {"environment without an entry point",
         {{"--dozeru_input_reader", "", "not given"}, {"VAR", withoutRead, ""},
          {"package folder", realFolder + "/libdozeru_input_reader.so", ""}},
         "",
         {"--dozeru_input_reader: not given; VAR " + withoutRead + ": it has no entry point dodo_input_reader_read"}},
        {"none given", {{"--dozeru_input_reader", "", "not given"}, {"VAR", "", "not set"},
                        {"package folder", "", "not known"}},
         "", {"--dozeru_input_reader: not given; VAR: not set; package folder: not known"}},
    };
    // Open either returns a library and leaves the failures alone, or returns none and explains
    // each place it looked at in failures.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string failures;
        const auto library = InputReaderLibrary::Open(c.places, failures);
        // A missing library is compared as an empty path, which is what the cases use for "none".
        EXPECT_EQ(library ? library->Path() : "", c.loaded);
        std::size_t from = 0;
        for (const std::string& fragment : c.failures) {
            // Each search starts where the previous fragment was found, so the fragments must
            // appear in the listed order.
            from = failures.find(fragment, from);
            ASSERT_NE(from, std::string::npos) << "\"" << fragment << "\" in order in: " << failures;
        }
    }
}

TEST(InputReaderLocating, ThePlacesAreTheArgumentTheEnvironmentAndThePackageFolder) {
    // The argument and variable are reset before any assertion, so an early ASSERT return cannot
    // leave them set for later tests in this process.
    DODO::SetInputReaderLibraryArgument("/from/argument.so");
    setenv(DODO::InputReaderEnvironmentVariable, "/from/environment.so", 1);
    const auto places = InputReaderLibrary::PlacesFor("/package/folder");
    unsetenv(DODO::InputReaderEnvironmentVariable);
    DODO::SetInputReaderLibraryArgument("");
    // The places come in the order argument, environment, package folder, and the package-folder
    // path is the given folder plus the library's file name.
    ASSERT_EQ(places.size(), 3u);
    EXPECT_EQ(places[0].path, "/from/argument.so");
    EXPECT_EQ(places[1].name, "DOZERU_INPUT_READER_SHARED_LIBRARY");
    EXPECT_EQ(places[1].path, "/from/environment.so");
    EXPECT_EQ(places[2].path, "/package/folder/libdozeru_input_reader.so");
}

TEST(InputReaderLocating, ThePackageFolderIsFoundFromTheComponentsDefinition) {
    // The SDK takes the folder of the library whose image holds the component's definition.
    const DODOComponentDefinition* packaged = pellmora::test::ThePackage().Definitions().at(0);
    // The folder is taken from the image that holds the definition, so it is the package library's
    // own path. Because the input-reader library sits in that same folder, the package-folder
    // place can find it.
    EXPECT_EQ(dozeru::platform::PathOfLibraryContaining(packaged), PELLMORA_PACKAGE_PATH);
    EXPECT_EQ(dozeru::platform::FolderOf(PELLMORA_PACKAGE_PATH), dozeru::platform::FolderOf(DOZERU_INPUT_READER_PATH))
        << "the library is built beside the package";
}

TEST(InputReaderLoading, ABirthFailsWhenNoPlaceHoldsTheLibraryOrItsReaderHasNoPolicy) {
    pellmora::test::LogCapture log;
    // With the variable cleared, only the argument set in each case can name a library.
    unsetenv(DODO::InputReaderEnvironmentVariable);
    dozeru::Engine engine;
    engine.AddComponent(readertest::ReaderModel(), "reader");
    struct Case {
        std::string argument;
        std::vector<std::string> report;  // fragments of the one error report, in order
    };
    // In this order: the library stays loaded once a place held one.
    const std::vector<Case> cases = {
        {"/nonexistent/libdozeru_input_reader.so",
         {"component reader: Input reader: cannot load the input reader library: ",
          "--dozeru_input_reader /nonexistent/libdozeru_input_reader.so: ", "No such file"}},
        {INPUT_READER_WITHOUT_POLICY_PATH,
         {"component reader: Input reader: the library " INPUT_READER_WITHOUT_POLICY_PATH
          " gave no policy for its reader"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        log.Clear();
        // The argument is set before Start because the library is looked up when the reader
        // component starts.
        DODO::SetInputReaderLibraryArgument(c.argument);
        engine.Start();
        engine.Stop();
        // Only the reader ends in error. The engine itself starts and stops for each case.
        EXPECT_EQ(engine.ComponentsEndedInError(), std::vector<std::string>{"reader"});
        // Level 2 is the error level. Exactly one error report is expected per start, with its
        // fragments in order.
        const auto errors = log.Texts(2);
        ASSERT_EQ(errors.size(), 1u) << testing::PrintToString(errors);
        std::size_t from = 0;
        for (const std::string& fragment : c.report) {
            from = errors[0].find(fragment, from);
            ASSERT_NE(from, std::string::npos) << "\"" << fragment << "\" in order in: " << errors[0];
        }
    }
}

}  // namespace

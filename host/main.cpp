// dozeru: the command-line host. Lists the models of a package and runs diagram files.
#include <cstring>
#include <iostream>
#include <string>

#include "DiagramFile.h"
#include "DODOInputReader.h"
#include "DefaultPackage.h"
#include "DiagramRunner.h"
#include "DozeruEngine.h"
#include "DozeruPackage.h"
#include "EchoedText.h"
#include "InterruptSignal.h"
#include "ModelDetail.h"
#include "ModelListing.h"

namespace {

// The synopses, shared by the help texts and the hints after bad arguments.
const std::string ListSynopsis = "dozeru list [MODEL] [--package PATH]";
const std::string RunSynopsis =
    "dozeru run DIAGRAM [--package PATH] [--for SECONDS] [--quiet] [--dozeru_input_reader=PATH]";

// Built once at start-up from ListSynopsis and RunSynopsis; constants at namespace scope in one
// file are initialised in the order they are defined, so both synopses must stay defined above
// every text that uses them.
const std::string Usage =
    "usage: " + ListSynopsis + "\n"
    "       " + RunSynopsis + "\n"
    "       dozeru --help | dozeru list --help | dozeru run --help\n"
    "\n"
    "  list   print every component model of the package: inputs, outputs, properties,\n"
    "         threading mask and version; with MODEL, that model in full\n"
    "  run    run a diagram file (dozeru run --help describes the format)\n"
    "\n"
    "  --package PATH   the package to load (default: the Pellmora package built beside dozeru)\n";

const std::string ListUsage =
    "usage: " + ListSynopsis + "\n"
    "\n"
    "Without MODEL: every component model of the package, one line per input (name, type filter,\n"
    "reader kind), output (name, type, vector size) and property (name, kind, default, flags);\n"
    "[prototype] marks a row that the component instantiates by itself (in Dynamic).\n"
    "\n"
    "With MODEL: that model in full: its definition rows with every choice, then an instance made\n"
    "with the default values as a diagram gets it (Dynamic run), standard properties included,\n"
    "and the property settings that change its inputs, outputs or properties.\n"
    "\n"
    "  --package PATH   the package to load (default: the Pellmora package built beside dozeru)\n";

// The short hints follow an error message on standard error, while the full usage texts go to
// standard output only when help is asked for.
const std::string ListHint = "usage: " + ListSynopsis + "   (dozeru list --help tells more)\n";
const std::string RunHint = "usage: " + RunSynopsis + "   (dozeru run --help tells more)\n";

// Printed only for run --help; the format, options and exit statuses it describes are what the
// user reads, so it must change along with the diagram reader and the runner.
const std::string RunUsage =
    "usage: " + RunSynopsis + "\n"
    "\n"
    "Runs a diagram file: one statement per line, # starts a comment, a word in double quotes\n"
    "may hold blanks, paths are relative to the diagram file.\n"
    "\n"
    "  package PATH                       the package to load (optional)\n"
    "  component INSTANCE MODEL           an instance of a model\n"
    "  set INSTANCE.PROPERTY VALUE        a property value; a boolean takes true, false, 1 or 0,\n"
    "                                     an enum a choice or its index\n"
    "  feed INSTANCE.INPUT KIND FILE [period=US]\n"
    "                                     plays FILE (a regular file of at most 256 MiB) into an input:\n"
    "                                       text      one line per sample, as text ending in a 0 byte;\n"
    "                                                 \\r \\n \\t \\\\ \\xHH stand for those bytes\n"
    "                                       bytes     the file in chunks of 256 bytes; bytes:N in chunks\n"
    "                                                 of N bytes, N from 1 to 16777216\n"
    "                                       float64   one CSV row of numbers per sample (a vector)\n"
    "                                       int32     likewise, integers\n"
    "                                     period=US: one sample every US microseconds; without a\n"
    "                                     period as fast as the readers take, losing nothing\n"
    "  record INSTANCE.OUTPUT FILE        writes each element as a CSV row\n"
    "                                     timestamp,vector_size,v0,v1,...; an image output as\n"
    "                                     numbered PGM/PPM files beside the CSV of their headers;\n"
    "                                     missing folders of FILE are created\n"
    "  connect INSTANCE.OUTPUT INSTANCE.INPUT\n"
    "  run | run for SECONDS              the last statement: run until the feeds are played and\n"
    "                                     the diagram is idle, or for SECONDS\n"
    "\n"
    "  --package PATH   the package to load, instead of the diagram's package statement\n"
    "                   (default: the Pellmora package built beside dozeru)\n"
    "  --for SECONDS    run for SECONDS, whatever the run statement says\n"
    "  --dozeru_input_reader=PATH\n"
    "                   the input-reader library (default: $DOZERU_INPUT_READER_SHARED_LIBRARY,\n"
    "                   then the one in the package's folder); a library named here or in the\n"
    "                   variable that cannot be loaded keeps its components from starting\n"
    "  --quiet          no summary at the end\n"
    "\n"
    "Before the start, dozeru warns of inputs that nothing feeds and, under a plain run, of\n"
    "components that produce by themselves (the run would not end). At the end it prints a\n"
    "summary on standard error: the duration, what each recorder wrote, warnings and errors.\n"
    "\n"
    "Timestamps (the first column of a recording) are microseconds. A feed stamps each sample\n"
    "with the engine time it was written at (microseconds since the start of the run); a decoder,\n"
    "GeoDistance, SineCosineGenerator and the statistics pass on the timestamp of the input\n"
    "element they read; UnitDelay and StaticImageGenerator stamp microseconds since their own\n"
    "start (Birth); the scanner stamps the engine time at which it began waiting for the scan;\n"
    "GaussianNoiseGenerator stamps the timestamp of the reading its input reader hands it.\n"
    "\n"
    "Ctrl-C, SIGTERM and SIGHUP stop the run in the orderly way; recorded files are complete.\n"
    "A second one, or one that comes before the run starts, ends dozeru at once.\n"
    "Exit status: 0 success, 1 a component ended in error, a recorder file could not be written\n"
    "or an error was reported during the run (warnings do not count), 2 a bad diagram, bad\n"
    "arguments or a package that cannot be loaded, 128 + the signal's number when a signal\n"
    "stopped the run (130 for Ctrl-C), also after an error report; a component ended in error or\n"
    "a failed recorder file still gives 1.\n";

// Used both to recognise the option and, through its length, to strip it, so the option's spelling
// appears in one place.
const char* const InputReaderOption = "--dozeru_input_reader=";

// A package that cannot be loaded (the message names the path); for the default one, where
// dozeru looks and what to do.
void ReportPackageFailure(const dozeru::HostError& error, bool defaultPackage) {
    std::cerr << "dozeru: " << error.what() << "\n";
    // The hint about where dozeru looks is printed only when no --package was given, because then
    // the failing package was the default one.
    if (defaultPackage)
        std::cerr << "(without --package, dozeru loads " << dozeru::DefaultPackagePlace()
                  << "; give the package with --package PATH)\n";
}

// Arguments are read from index 2, past the program name and "list"; the first failing argument
// ends parsing, so "dozeru list --bogus --help" returns 2 without printing help.
int List(int argc, char** argv) {
    std::string packagePath;
    std::string model;
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::cout << ListUsage;
            return 0;
        }
        // The word after --package is taken as its path whatever it looks like, so "--package
        // --help" loads a package named "--help".
        if (argument == "--package" && i + 1 < argc) {
            packagePath = argv[++i];
        } else if (argument == "--package") {
            std::cerr << "dozeru list: --package needs a path\n" << ListHint;
            return 2;
        } else if (model.empty() && !argument.empty() && argument[0] != '-') {
            model = argument;
        } else {
            std::cerr << "dozeru list: unexpected argument " << dozeru::Quoted(argument) << "\n" << ListHint;
            return 2;
        }
    }
    try {
        // An empty packagePath means no --package was given, and the default path is loaded
        // instead.
        dozeru::Package package(packagePath.empty() ? dozeru::DefaultPackagePath() : packagePath);
        if (model.empty()) {
            dozeru::PrintModels(package, std::cout);
        } else if (!dozeru::PrintModel(package, model, std::cout)) {
            std::cerr << "dozeru list: the package has no model " << dozeru::Quoted(model)
                      << " (dozeru list shows them all)\n";
            return 2;
        }
    } catch (const dozeru::HostError& e) {
        ReportPackageFailure(e, packagePath.empty());
        return 2;
    }
    return 0;
}

int Run(int argc, char** argv) {
    // Installed before parsing, so that until StopSignalsStopTheRun below a stop signal takes its
    // default action and ends dozeru while the diagram and package are still being read.
    dozeru::CatchStopSignals();
    std::string diagramPath;
    std::string packagePath;
    std::optional<double> seconds;
    bool quiet = false;
    // Every bad argument gives a message, the run hint and the same exit status as a bad diagram,
    // so each check is a single return.
    const auto badArguments = [](const std::string& problem) {
        std::cerr << "dozeru run: " << problem << "\n" << RunHint;
        return dozeru::RunBadDiagram;
    };
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::cout << RunUsage;
            return 0;
        }
        // rfind from position 0 can only match at the start, so this tests for the prefix;
        // "--dozeru_input_reader=" with nothing after it leaves an empty path and is rejected.
        if (argument.rfind(InputReaderOption, 0) == 0) {
            const std::string path = argument.substr(std::strlen(InputReaderOption));
            if (path.empty()) return badArguments(std::string(InputReaderOption) + " needs a path");
            DODO::SetInputReaderLibraryArgument(path);
        } else if (argument == "--package" || argument == "--for") {
            // When --package or --for is the last argument, no value follows; otherwise the next
            // argument is taken as the value even when it starts with '-'.
            if (i + 1 == argc) return badArguments(argument + (argument == "--for" ? " needs a number of seconds" : " needs a path"));
            const std::string value = argv[++i];
            if (argument == "--package") {
                packagePath = value;
                continue;
            }
            double duration;
            // ParseDurationSeconds returns an empty text on success and the problem otherwise,
            // which is reported after "--for ".
            const std::string problem = dozeru::ParseDurationSeconds(value, duration);
            if (!problem.empty()) return badArguments("--for " + problem);
            seconds = duration;
        } else if (argument == "--quiet") {
            quiet = true;
        } else if (diagramPath.empty() && !argument.empty() && argument[0] != '-') {
            diagramPath = argument;
        } else {
            return badArguments("unexpected argument " + dozeru::Quoted(argument));
        }
    }
    // Parsing finished without a diagram path, for example "dozeru run --quiet".
    if (diagramPath.empty()) return badArguments("no diagram file given");
    try {
        const dozeru::Diagram diagram = dozeru::ReadDiagramFile(diagramPath);
        // Both the --package path, empty when absent, and the default path are passed on; the
        // choice between them and the diagram's own package statement is left to DiagramRunner.
        dozeru::DiagramRunner runner(diagram, packagePath, dozeru::DefaultPackagePath());
        // Only from here on, once the diagram is read and the runner built, do stop signals ask
        // for an orderly stop instead of ending the process.
        dozeru::StopSignalsStopTheRun();
        // A --for value takes precedence over the duration of the diagram's run statement; the
        // runner's result is dozeru's exit status.
        return runner.Run(seconds ? seconds : diagram.runSeconds, dozeru::StopSignal(), quiet);
    } catch (const dozeru::HostError& e) {  // the package of --package, or the default one
        ReportPackageFailure(e, packagePath.empty());
        return dozeru::RunBadDiagram;
    } catch (const std::runtime_error& e) {  // DiagramError, or an unreadable diagram file
        std::cerr << "dozeru: " << e.what() << "\n";
        return dozeru::RunBadDiagram;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Done first, before either command, so that it is in effect for every file a run later
    // writes; Recorders.h describes how a failed write ends a recording.
    dozeru::LetWritesBeyondTheFileSizeLimitFail();
    // Without a command, usage is printed and the status is 2 (a bad invocation); an explicit
    // "--help" or "-h" prints the same text and returns 0.
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::cout << Usage;
        return argc < 2 ? 2 : 0;
    }
    if (std::strcmp(argv[1], "list") == 0) return List(argc, argv);
    if (std::strcmp(argv[1], "run") == 0) return Run(argc, argv);
    // An unknown command gets the full usage on standard error and status 2, the same as other bad
    // arguments.
    std::cerr << "dozeru: unknown command " << dozeru::Quoted(argv[1]) << "\n" << Usage;
    return 2;
}

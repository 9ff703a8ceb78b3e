// dozeru: the command-line host. Lists the models of a package and runs diagram files.
#include <cstring>
#include <iostream>
#include <string>

#include "DiagramFile.h"
#include "DefaultPackage.h"
#include "DiagramRunner.h"
#include "DozeruEngine.h"
#include "DozeruPackage.h"
#include "InterruptSignal.h"
#include "ModelListing.h"

namespace {

const char* const Usage =
    "usage: dozeru list [--package PATH]\n"
    "       dozeru run DIAGRAM [--package PATH] [--for SECONDS]\n"
    "       dozeru --help | dozeru run --help\n"
    "\n"
    "  list   print every component model of the package: inputs, outputs, properties,\n"
    "         threading mask and version\n"
    "  run    run a diagram file (dozeru run --help describes the format)\n"
    "\n"
    "  --package PATH   the package to load (default: the Pellmora package built beside dozeru)\n";

const char* const RunUsage =
    "usage: dozeru run DIAGRAM [--package PATH] [--for SECONDS]\n"
    "\n"
    "Runs a diagram file: one statement per line, # starts a comment, a word in double quotes\n"
    "may hold blanks, paths are relative to the diagram file.\n"
    "\n"
    "  package PATH                       the package to load (optional)\n"
    "  component INSTANCE MODEL           an instance of a model\n"
    "  set INSTANCE.PROPERTY VALUE        a property value; an enum takes a choice or its index\n"
    "  feed INSTANCE.INPUT KIND FILE [period=US]\n"
    "                                     plays FILE into an input:\n"
    "                                       text      one line per sample, as text ending in a 0 byte;\n"
    "                                                 \\r \\n \\t \\\\ \\xHH stand for those bytes\n"
    "                                       bytes     the file in chunks of 256 bytes (bytes:N: N bytes)\n"
    "                                       float64   one CSV row of numbers per sample (a vector)\n"
    "                                       int32     likewise, integers\n"
    "                                     period=US: one sample every US microseconds; without a\n"
    "                                     period as fast as the readers take, losing nothing\n"
    "  record INSTANCE.OUTPUT FILE        writes each element as a CSV row\n"
    "                                     timestamp,vector_size,v0,v1,...; an image output as\n"
    "                                     numbered PGM/PPM files beside the CSV of their headers\n"
    "  connect INSTANCE.OUTPUT INSTANCE.INPUT\n"
    "  run | run for SECONDS              the last statement: run until the feeds are played and\n"
    "                                     the diagram is idle, or for SECONDS\n"
    "\n"
    "  --package PATH   the package to load, instead of the diagram's package statement\n"
    "                   (default: the Pellmora package built beside dozeru)\n"
    "  --for SECONDS    run for SECONDS, whatever the run statement says\n"
    "\n"
    "Ctrl-C stops the run in the orderly way; recorded files are complete.\n"
    "Exit status: 0 success, 1 a component ended in error, 2 a bad diagram or bad arguments,\n"
    "130 interrupted.\n";

int List(int argc, char** argv) {
    std::string packagePath = dozeru::DefaultPackagePath();
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--package") == 0 && i + 1 < argc) {
            packagePath = argv[++i];
        } else {
            std::cerr << "dozeru list: unexpected argument \"" << argv[i] << "\"\n" << Usage;
            return 2;
        }
    }
    try {
        dozeru::Package package(packagePath);
        dozeru::PrintModels(package, std::cout);
    } catch (const dozeru::HostError& e) {
        std::cerr << "dozeru: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

int Run(int argc, char** argv) {
    std::string diagramPath;
    std::string packagePath;
    std::optional<double> seconds;
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::cout << RunUsage;
            return 0;
        }
        double value;
        if (argument == "--package" && i + 1 < argc) {
            packagePath = argv[++i];
        } else if (argument == "--for" && i + 1 < argc && dozeru::ParseDurationSeconds(argv[i + 1], value)) {
            seconds = value;
            ++i;
        } else if (diagramPath.empty() && !argument.empty() && argument[0] != '-') {
            diagramPath = argument;
        } else {
            std::cerr << "dozeru run: unexpected argument \"" << argument << "\"\n" << RunUsage;
            return dozeru::RunBadDiagram;
        }
    }
    if (diagramPath.empty()) {
        std::cerr << "dozeru run: no diagram file given\n" << RunUsage;
        return dozeru::RunBadDiagram;
    }
    try {
        const dozeru::Diagram diagram = dozeru::ReadDiagramFile(diagramPath);
        dozeru::DiagramRunner runner(diagram, packagePath, dozeru::DefaultPackagePath());
        dozeru::CatchInterrupt();
        return runner.Run(seconds ? seconds : diagram.runSeconds, dozeru::Interrupted());
    } catch (const std::runtime_error& e) {  // DiagramError, or HostError for --package
        std::cerr << "dozeru: " << e.what() << "\n";
        return dozeru::RunBadDiagram;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::cout << Usage;
        return argc < 2 ? 2 : 0;
    }
    if (std::strcmp(argv[1], "list") == 0) return List(argc, argv);
    if (std::strcmp(argv[1], "run") == 0) return Run(argc, argv);
    std::cerr << "dozeru: unknown command \"" << argv[1] << "\"\n" << Usage;
    return 2;
}

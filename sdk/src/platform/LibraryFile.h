#pragma once
// The file check before a shared library goes to the system's loader. The loader maps the parts
// of the file that the library's headers name; a part beyond the end of a cut-short file
// (a half-finished copy, say) faults the process when it is touched (SIGBUS on Linux), and a
// file that is no regular file (a named pipe) keeps the loader waiting. Both are refused here.

#include <string>

namespace dozeru::platform {

// Empty when the file at `path` may be handed to the loader; otherwise what is wrong with it
// (the path itself is left to the caller's text). The file is opened once and its headers are
// read from that opening: it must be a regular file, and on Linux, when it is an ELF file of
// this process's class and byte order, the ELF header, the program header table and each
// loadable segment must lie within it. A file of another format passes: the loader refuses it
// with its own text. Windows' loader checks an image's sections against the file by itself, so
// there only the kind of file is checked.
std::string LibraryFileProblem(const std::string& path);

}  // namespace dozeru::platform

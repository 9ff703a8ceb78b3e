#pragma once
// Marks a package entry point as exported from the package library: the Windows DLL exports
// only what is declared so; the Linux shared object is built with hidden visibility, so the
// entry points are made visible.

#ifdef _WIN32
#define DODO_PACKAGE_EXPORT __declspec(dllexport)
#else
#define DODO_PACKAGE_EXPORT __attribute__((visibility("default")))
#endif

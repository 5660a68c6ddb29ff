// The shared library as a host process loads it, one implementation per platform:
// LibraryImagePosix.cpp (dlopen, the ELF dynamic symbol table) and LibraryImageWin32.cpp
// (LoadLibrary, the PE export directory of the loaded image).
#pragma once

#include <string>
#include <vector>

namespace quorlink_test {

// Loads the library (never unloaded); null with error set when it cannot be loaded.
void* openLibrary(const char* path, std::string* error);
// The address of an exported symbol, null when the library does not export it.
void* librarySymbol(void* library, const char* name);
// The names that the library exports.
std::vector<std::string> exportedSymbols(void* library, const char* path);

}  // namespace quorlink_test

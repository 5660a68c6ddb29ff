/*
 * Loads and looks up through LoadLibraryA and GetProcAddress, and lists exports from the loaded
 * module's own export directory, so exportedSymbols needs openLibrary's handle and ignores the
 * path.
 */
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "LibraryImage.h"
#include "PeImage.h"

namespace quorlink_test {

void* openLibrary(const char* path, std::string* error) {
    HMODULE library = ::LoadLibraryA(path);
    // GetLastError is read straight after the failed load, before another call can overwrite it.
    if (library == nullptr) *error = "LoadLibrary failed with error " + std::to_string(::GetLastError());
    return reinterpret_cast<void*>(library);
}

void* librarySymbol(void* library, const char* name) {
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name));
}

std::vector<std::string> exportedSymbols(void* library, const char*) {
    std::vector<std::string> names;
    for (const PeExport& entry : peExports(library)) names.push_back(entry.name);
    return names;
}

}  // namespace quorlink_test

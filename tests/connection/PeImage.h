// Reading a loaded Windows module's own headers: what it exports (by name and ordinal) and which
// DLLs it imports.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>
#include <vector>

namespace quorlink_test {

// One export reachable by name, paired with the ordinal that reaches the same entry.
struct PeExport {
    std::string name;
    unsigned ordinal;  // as GetProcAddress takes it: the export directory's base plus the index
};

// A module handle is the image's base address, where the DOS header sits; e_lfanew is the offset
// from there to the NT headers.
inline const IMAGE_NT_HEADERS* peHeaders(const void* module) {
    const auto* base = static_cast<const BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    return reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
}

inline std::vector<PeExport> peExports(const void* module) {
    std::vector<PeExport> exports;
    const auto* base = static_cast<const BYTE*>(module);
    const IMAGE_DATA_DIRECTORY& entry =
        peHeaders(module)->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    // A zero address means the module exports nothing, so the list stays empty.
    if (entry.VirtualAddress == 0) return exports;
    const auto* directory = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
    // Every address in the headers is relative to the base, so each is added to it before use.
    const auto* names = reinterpret_cast<const DWORD*>(base + directory->AddressOfNames);
    const auto* indexes = reinterpret_cast<const WORD*>(base + directory->AddressOfNameOrdinals);
    for (DWORD i = 0; i < directory->NumberOfNames; ++i) {
        // The name table and the name-ordinal table run in parallel for NumberOfNames entries;
        // each WORD is an index into the address table, so Base is added to make it an ordinal.
        exports.push_back({reinterpret_cast<const char*>(base + names[i]),
                           static_cast<unsigned>(directory->Base + indexes[i])});
    }
    return exports;
}

inline std::vector<std::string> peImports(const void* module) {
    std::vector<std::string> dlls;
    const auto* base = static_cast<const BYTE*>(module);
    const IMAGE_DATA_DIRECTORY& entry =
        peHeaders(module)->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (entry.VirtualAddress == 0) return dlls;
    // The descriptor array ends at an entry whose Name is zero; each Name is the address, relative
    // to the base, of a DLL name.
    for (const auto* import = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + entry.VirtualAddress);
         import->Name != 0; ++import) {
        dlls.emplace_back(reinterpret_cast<const char*>(base + import->Name));
    }
    return dlls;
}

}  // namespace quorlink_test

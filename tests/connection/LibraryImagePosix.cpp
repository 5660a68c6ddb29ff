/*
 * Opens the library with dlopen and looks up symbols with dlsym, but lists exports by reading the
 * library file from disk rather than the loaded image. It reads the file as a 64-bit ELF, walks
 * the section headers to each dynamic symbol table, and names every defined global or weak symbol
 * through that table's linked string table.
 */
#include <dlfcn.h>
#include <elf.h>

#include <fstream>
#include <iterator>

#include "LibraryImage.h"

namespace quorlink_test {

void* openLibrary(const char* path, std::string* error) {
    // RTLD_NOW resolves every symbol at load, so a missing dependency fails here rather than at a
    // first call; RTLD_LOCAL keeps the library's symbols from resolving later loads.
    void* library = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) *error = ::dlerror();
    return library;
}

void* librarySymbol(void* library, const char* name) {
    return ::dlsym(library, name);
}

// The defined, globally visible symbols of the file's dynamic symbol table.
std::vector<std::string> exportedSymbols(void*, const char* path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> names;
    // A file shorter than an ELF header gives an empty list.
    if (image.size() < sizeof(Elf64_Ehdr)) return names;
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(image.data());
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(image.data() + header->e_shoff);
    for (int i = 0; i < header->e_shnum; ++i) {
        if (sections[i].sh_type != SHT_DYNSYM) continue;
        // A dynamic symbol table's sh_link is the section index of the string table that holds its
        // names.
        const Elf64_Shdr& strings = sections[sections[i].sh_link];
        const auto* symbols = reinterpret_cast<const Elf64_Sym*>(image.data() + sections[i].sh_offset);
        const size_t count = sections[i].sh_size / sizeof(Elf64_Sym);
        for (size_t s = 0; s < count; ++s) {
            const unsigned binding = ELF64_ST_BIND(symbols[s].st_info);
            // Undefined entries are symbols the library imports, and local ones are invisible to
            // other modules, so neither counts as exported.
            if (symbols[s].st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK)) continue;
            names.emplace_back(image.data() + strings.sh_offset + symbols[s].st_name);
        }
    }
    return names;
}

}  // namespace quorlink_test

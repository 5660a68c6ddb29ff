/*
 * Keeps one static record of installed hooks that spMalloc, spFree and spReadFile consult on every
 * call, falling back to the C library's malloc and free when a hook is null.
 */
#include "spine/SpineExtension.h"

#include <cstdlib>

namespace spine {

namespace {

struct Hooks {
    MallocFunction malloc = nullptr;
    FreeFunction free = nullptr;
    FileReaderFunction readFile = nullptr;
};

Hooks& hooks() {
    // A function-local static, made on first use, so the hooks exist before any call reaches them.
    static Hooks installed;
    return installed;
}

}  // namespace

void* spMalloc(size_t size) {
    MallocFunction function = hooks().malloc;
    return function != nullptr ? function(size) : std::malloc(size);
}

void spFree(void* pointer) {
    FreeFunction function = hooks().free;
    if (function != nullptr) {
        function(pointer);
    } else {
        std::free(pointer);
    }
}

void spSetMalloc(MallocFunction function) {
    hooks().malloc = function;
}

void spSetFree(FreeFunction function) {
    hooks().free = function;
}

void spSetFileReader(FileReaderFunction function) {
    hooks().readFile = function;
}

char* spReadFile(const char* path, int* length) {
    int ignored = 0;
    // A null length is allowed: the count is then written to a local and dropped.
    int* out = length != nullptr ? length : &ignored;
    *out = 0;
    FileReaderFunction function = hooks().readFile;
    if (function == nullptr || path == nullptr) return nullptr;
    char* content = function(path, out);
    // A failed read always reports length 0, whatever the reader left there.
    if (content == nullptr) *out = 0;
    return content;
}

}  // namespace spine

#pragma once

// The hooks of the Spine layer: its allocator and its whole-file reader.
//
// Every buffer that the file reader returns comes from spMalloc and is given back with spFree; a program
// may route both to its own allocator with spSetMalloc / spSetFree (null restores malloc / free).
// The file reader is installed by the program (readDecryptedSpineFile reads the encrypted asset form);
// without one, every file read fails. Set the hooks once at start-up, on the main thread; the loaders use
// them on the main thread.

#include <cstddef>

namespace spine {

using MallocFunction = void* (*)(size_t size);
using FreeFunction = void (*)(void* pointer);
/// Returns the whole content of a file in a buffer from spMalloc and sets *length, or null with *length 0.
using FileReaderFunction = char* (*)(const char* path, int* length);

void* spMalloc(size_t size);
void spFree(void* pointer);
void spSetMalloc(MallocFunction function);
void spSetFree(FreeFunction function);

void spSetFileReader(FileReaderFunction function);
/// Reads a whole file through the installed reader; null with *length 0 when there is none or it fails.
char* spReadFile(const char* path, int* length);

}  // namespace spine

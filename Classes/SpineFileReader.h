#pragma once

// The Spine runtime's whole-file reader: every atlas and skeleton file (binary or JSON) is stored in the
// encrypted asset form and read through here. Texture images named by an atlas are not.

/// Reads a Spine file: resolves `path` with FileUtils::fullPathForFilename, reads it whole, decodes the
/// encrypted asset form under the asset key (AssetSettings.h) and returns the content in a buffer from the
/// Spine allocator (spine::spMalloc; the runtime frees it with spine::spFree), with *length set to its
/// size. No terminating zero is added. Returns null with *length 0 when there is no content: no file, an
/// empty file, a file not in the form, or content too large for an int length.
char* readDecryptedSpineFile(const char* path, int* length);

/// Makes the Spine loaders read through readDecryptedSpineFile (start-up calls it once).
void installSpineFileReader();

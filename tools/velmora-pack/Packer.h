#pragma once

// Packing of plain files into the encrypted asset form (lua/AssetCodec.h) under the asset key in force
// (lua/AssetSettings.h): one file to one file, or a folder tree to a folder tree of the same relative
// paths and names. Every regular file is packed; symbolic links are followed for the input itself and
// skipped inside a tree. Nothing is written when a check fails before packing starts.

#include <string>

namespace velmora {

struct PackResult {
    bool ok = false;
    int filesPacked = 0;
    std::string error;  // a message for the user when !ok; never contains the key
};

/// Packs INPUT (a file or a folder) into OUTPUT. Refuses to overwrite its own input: the same path, an
/// output folder inside the input folder (or the other way round), or an output file that is the input
/// file. A file goes to a file (missing parent folders are made); a folder goes to a folder.
PackResult packPath(const std::string& input, const std::string& output);

}  // namespace velmora

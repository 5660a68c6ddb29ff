#pragma once

// Skeleton data of the Spine layer and its two readers (JSON and binary), which read skeleton files
// through the Spine file reader. When the reader gives nothing they fail with the error
// "Unable to read skeleton file: " followed by the path.
//
// This layer keeps what the program needs to check a file: the JSON reader parses the document and keeps
// its bone names; the binary reader keeps the bytes. Animation playback is not part of it.

#include <memory>
#include <string>
#include <vector>

namespace spine {

struct SkeletonData {
    std::vector<std::string> boneNames;  // JSON skeletons: the "name" of each entry of "bones"
    std::vector<unsigned char> bytes;    // the file's content
};

class SkeletonJson {
public:
    /// Reads a JSON skeleton file; null on failure with getError() set.
    std::unique_ptr<SkeletonData> readSkeletonDataFile(const char* path);
    const std::string& getError() const { return _error; }

private:
    std::string _error;
};

class SkeletonBinary {
public:
    /// Reads a binary skeleton file; null on failure with getError() set.
    std::unique_ptr<SkeletonData> readSkeletonDataFile(const char* path);
    const std::string& getError() const { return _error; }

private:
    std::string _error;
};

}  // namespace spine

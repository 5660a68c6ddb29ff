/*
 * Both skeleton readers load the whole file into a new SkeletonData through readWhole, which
 * copies the reader's buffer and frees it with spFree. The JSON reader then parses those bytes and
 * gathers bone names, and the binary reader returns them unchecked. Each call clears the previous
 * error first and sets one only when it fails.
 */
#include "spine/SpineSkeletonData.h"

#include <rapidjson/document.h>

#include "spine/SpineExtension.h"

namespace spine {

namespace {

constexpr const char* kUnreadable = "Unable to read skeleton file: ";

// Reads a whole file through the Spine file reader into `bytes`; false when it gives nothing.
bool readWhole(const char* path, std::vector<unsigned char>* bytes) {
    int length = 0;
    char* content = spReadFile(path, &length);
    if (content == nullptr) return false;
    bytes->assign(content, content + length);
    spFree(content);
    return true;
}

}  // namespace

std::unique_ptr<SkeletonData> SkeletonJson::readSkeletonDataFile(const char* path) {
    // Cleared first, so a success after an earlier failure leaves getError() empty.
    _error.clear();
    std::unique_ptr<SkeletonData> data(new SkeletonData());
    if (!readWhole(path, &data->bytes)) {
        // A null path still gives the message, with nothing after the colon.
        _error = std::string(kUnreadable) + (path != nullptr ? path : "");
        return nullptr;
    }
    rapidjson::Document document;
    // The file comes from outside: the iterative parser keeps deep nesting off the call stack.
    document.Parse<rapidjson::kParseIterativeFlag>(reinterpret_cast<const char*>(data->bytes.data()),
                                                   data->bytes.size());
    // A root that is not an object, such as an array, counts as invalid even when it parses.
    if (document.HasParseError() || !document.IsObject()) {
        _error = std::string("Invalid skeleton JSON: ") + (path != nullptr ? path : "");
        return nullptr;
    }
    const auto bones = document.FindMember("bones");
    // A missing or non-array "bones" leaves boneNames empty and is still a success.
    if (bones != document.MemberEnd() && bones->value.IsArray()) {
        for (const auto& bone : bones->value.GetArray()) {
            // Entries that are not objects or lack a string "name" are skipped, so boneNames can
            // be shorter than the array.
            if (!bone.IsObject()) continue;
            const auto name = bone.FindMember("name");
            if (name != bone.MemberEnd() && name->value.IsString())
                data->boneNames.emplace_back(name->value.GetString());
        }
    }
    return data;
}

std::unique_ptr<SkeletonData> SkeletonBinary::readSkeletonDataFile(const char* path) {
    _error.clear();
    std::unique_ptr<SkeletonData> data(new SkeletonData());
    if (!readWhole(path, &data->bytes)) {
        _error = std::string(kUnreadable) + (path != nullptr ? path : "");
        return nullptr;
    }
    // The bytes are not examined, so any readable file succeeds, including an empty one.
    return data;
}

}  // namespace spine

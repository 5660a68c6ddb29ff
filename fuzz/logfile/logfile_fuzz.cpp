// Random bytes as an existing log file and a record. The result is always one JSON array: the old
// records and the new one when the old content was an array, the new one alone otherwise; and what was
// written loads again as a usable file.
//
// Input: byte 0 holds the flags (bit 0 timestamped, bit 1 pretty, bit 2 no existing file), byte 1 the
// record's length; the record's bytes follow, the rest is the existing file.

#include <rapidjson/document.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "LogFile.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const bool timestamped = data[0] & 1;
    const bool pretty = data[0] & 2;
    const bool noFile = data[0] & 4;
    const size_t textLength = data[1] < size - 2 ? data[1] : size - 2;
    const std::string text(reinterpret_cast<const char*>(data + 2), textLength);
    const std::string existing(reinterpret_cast<const char*>(data + 2 + textLength), size - 2 - textLength);

    rapidjson::Document old;
    old.Parse<rapidjson::kParseIterativeFlag>(existing.data(), existing.size());
    bool unusable = false;
    const std::string written = log_file::appendRecord(noFile ? nullptr : &existing, text, timestamped,
                                                       "2021/08/15 09:03:07", pretty, &unusable);
    if (noFile) check(!unusable);
    if (!noFile && (old.HasParseError() || !old.IsArray())) check(unusable);

    rapidjson::Document document;
    document.Parse<rapidjson::kParseIterativeFlag>(written.data(), written.size());
    check(!document.HasParseError() && document.IsArray());
    const rapidjson::SizeType expected = (noFile || unusable) ? 1 : old.Size() + 1;
    check(document.Size() == expected);
    const rapidjson::Value& last = document[document.Size() - 1];
    if (timestamped) check(last.IsObject() && last.MemberCount() == 2 && last.HasMember("logdata"));

    bool again = true;
    log_file::appendRecord(&written, text, timestamped, "2021/08/15 09:03:07", !pretty, &again);
    check(!again);
    return 0;
}

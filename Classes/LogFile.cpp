#include "LogFile.h"

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <utility>
#include <vector>

#include "base/StringUtils.h"

namespace log_file {

namespace {

// The iterative parser accepts exactly what the default one does, without recursing per level.
constexpr unsigned kParseFlags = rapidjson::kParseIterativeFlag;

// A file holds records one level down, wrapped in one more level when timestamped.
constexpr int kMaxFileDepth = kMaxLogDepth + 2;

// True when no array or object in `root` lies deeper than `maxDepth` (the root counts as level 1) and
// every number is finite: the parser reads a number too large for a double (1e310) as an infinity, which
// the writer cannot write, so such a document would leave a cut-off file. Walks with its own stack, so
// that a deep document cannot exhaust the thread's.
bool writable(const rapidjson::Value& root, int maxDepth) {
    std::vector<std::pair<const rapidjson::Value*, int>> pending{{&root, 1}};
    while (!pending.empty()) {
        const auto [value, depth] = pending.back();
        pending.pop_back();
        if (value->IsArray()) {
            if (depth > maxDepth) return false;
            for (const auto& element : value->GetArray()) pending.emplace_back(&element, depth + 1);
        } else if (value->IsObject()) {
            if (depth > maxDepth) return false;
            for (const auto& member : value->GetObject()) pending.emplace_back(&member.value, depth + 1);
        } else if (value->IsDouble() && !std::isfinite(value->GetDouble())) {
            return false;
        }
    }
    return true;
}

bool parse(const std::string& text, int maxDepth, rapidjson::Document* document) {
    document->Parse<kParseFlags>(text.data(), text.size());
    return !document->HasParseError() && writable(*document, maxDepth);
}

template <typename Writer>
std::string render(const rapidjson::Document& document) {
    rapidjson::StringBuffer buffer;
    Writer writer(buffer);
    document.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace

std::string minuteFolder(const std::string& base, const std::tm& when) {
    return cocos2d::StringUtils::format("%s/log/%d-%02d-%02d/%02d-%02d", base.c_str(), when.tm_year + 1900,
                                        when.tm_mon + 1, when.tm_mday, when.tm_hour, when.tm_min);
}

std::string logTime(const std::tm& when) {
    return cocos2d::StringUtils::format("%d/%02d/%02d %02d:%02d:%02d", when.tm_year + 1900, when.tm_mon + 1,
                                        when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
}

std::string appendRecord(const std::string* existing, const std::string& text, bool timestamped,
                         const std::string& logtime, bool pretty, bool* existingUnusable) {
    rapidjson::Document log;
    *existingUnusable = existing != nullptr && (!parse(*existing, kMaxFileDepth, &log) || !log.IsArray());
    if (existing == nullptr || *existingUnusable) log.SetArray();
    auto& allocator = log.GetAllocator();

    rapidjson::Value value;
    rapidjson::Document record;
    if (parse(text, kMaxLogDepth, &record)) {
        value.CopyFrom(record, allocator);
    } else {
        value.SetString(text.data(), static_cast<rapidjson::SizeType>(text.size()), allocator);
    }

    if (timestamped) {
        rapidjson::Value wrapped(rapidjson::kObjectType);
        rapidjson::Value time(logtime.data(), static_cast<rapidjson::SizeType>(logtime.size()), allocator);
        wrapped.AddMember("logtime", time, allocator);
        wrapped.AddMember("logdata", value, allocator);
        log.PushBack(wrapped, allocator);
    } else {
        log.PushBack(value, allocator);
    }
    return pretty ? render<rapidjson::PrettyWriter<rapidjson::StringBuffer>>(log)
                  : render<rapidjson::Writer<rapidjson::StringBuffer>>(log);
}

}  // namespace log_file

// The content of a log file, checked by parsing it back with a JSON parser: values by record text,
// wrapping with the time, both layouts, and existing contents that are kept or found unusable.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <ctime>
#include <string>

#include "CalendarTime.h"
#include "LogFile.h"

namespace {

// The time text is fixed, so every timestamped record carries "2021/08/15 09:03:07". A null
// existing means that no file exists yet. When the caller does not ask for the unusable flag, it
// goes to a local.
std::string append(const std::string* existing, const std::string& text, bool timestamped = false,
                   bool pretty = false, bool* unusable = nullptr) {
    bool ignored = false;
    return log_file::appendRecord(existing, text, timestamped, "2021/08/15 09:03:07", pretty,
                                  unusable != nullptr ? unusable : &ignored);
}

rapidjson::Document parsed(const std::string& content) {
    rapidjson::Document document;
    document.Parse(content.data(), content.size());
    EXPECT_FALSE(document.HasParseError()) << content;
    return document;
}

TEST(LogFile, EachTextBecomesTheValueItParsesToOrAString) {
    struct Case {
        std::string text;
        std::string element;  // the array's one element, written compact
    };
    // Only text that parses as one whole JSON value is stored as that value, rewritten compactly
    // with surrounding space dropped. Two values, trailing text, "NaN" and an overflowing number
    // all become escaped strings.
    const Case cases[] = {
        {"123", "123"},
        {"abc", "\"abc\""},
        {"", "\"\""},
        {"{\"a\": [1, 2.5, true, null]}", "{\"a\":[1,2.5,true,null]}"},
        {"  [ ]\n", "[]"},
        {"\"quoted\"", "\"quoted\""},
        {"1 2", "\"1 2\""},
        {"{\"a\":1} x", "\"{\\\"a\\\":1} x\""},
        {"line\nbreak\ttab", "\"line\\nbreak\\ttab\""},
        {"NaN", "\"NaN\""},
        // Read as an infinity, which no JSON file can hold: kept as its text.
        {"1000000000000000000002894930E0289", "\"1000000000000000000002894930E0289\""},
        {"\xE4\xB8\xAD", "\"\xE4\xB8\xAD\""},
    };
    for (const Case& c : cases) {
        const std::string content = append(nullptr, c.text);
        EXPECT_EQ(content, "[" + c.element + "]") << c.text;
        EXPECT_TRUE(parsed(content).IsArray());
    }
}

TEST(LogFile, RecordsAppendInOrderAndATimestampWrapsTheValue) {
    // Each call passes the previous result back as the existing content, the same way the file's
    // earlier content is passed.
    std::string content = append(nullptr, "123");
    content = append(&content, "abc");
    content = append(&content, "");
    content = append(&content, "{\"k\":\"v\"}", true);
    EXPECT_EQ(content, "[123,\"abc\",\"\",{\"logtime\":\"2021/08/15 09:03:07\",\"logdata\":{\"k\":\"v\"}}]");
    const rapidjson::Document document = parsed(content);
    ASSERT_EQ(document.Size(), 4u);
    // A timestamped record is an object with logtime as its first member and logdata after it.
    EXPECT_EQ(document[3].MemberBegin()->name.GetString(), std::string("logtime"));
}

TEST(LogFile, PrettyLayoutIndentsByFourSpacesWithoutAFinalLineBreak) {
    const std::string content = append(nullptr, "[1]", true, true);
    EXPECT_EQ(content,
              "[\n    {\n        \"logtime\": \"2021/08/15 09:03:07\",\n        \"logdata\": [\n"
              "            1\n        ]\n    }\n]");
    // A pretty file goes on in the other layout as the same array.
    EXPECT_EQ(append(&content, "2"), "[{\"logtime\":\"2021/08/15 09:03:07\",\"logdata\":[1]},2]");
}

TEST(LogFile, ExistingContentThatIsNoArrayIsReportedAndStartsAnew) {
    struct Case {
        std::string existing;
        bool unusable;
    };
    const Case cases[] = {
        {"", true},
        {"not json", true},
        {"{\"a\":1}", true},
        {"42", true},
        {"[1,2", true},
        {"[1] trailing", true},
        {"[]", false},
        {" [1] ", false},
        {std::string(100000, '['), true},
        {"[1000000000000000000002894930E0289]", true},
    };
    for (const Case& c : cases) {
        // The flag starts as the opposite of the expected answer, so the check also proves that
        // appendRecord set it.
        bool unusable = !c.unusable;
        const std::string content = append(&c.existing, "x", false, false, &unusable);
        EXPECT_EQ(unusable, c.unusable) << c.existing.substr(0, 20);
        if (c.unusable) {
            EXPECT_EQ(content, "[\"x\"]");
        }
    }
    // Space around a usable array is dropped when the file is rewritten in the compact layout.
    const std::string kept = " [1] ";
    EXPECT_EQ(append(&kept, "x"), "[1,\"x\"]");
}

TEST(LogFile, DeepNestingIsBoundedInRecordsAndFiles) {
    const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    // A record nested exactly kMaxLogDepth deep is stored as a value, even inside the timestamp
    // wrapper and the file's array.
    const std::string deepest = nested(log_file::kMaxLogDepth);
    std::string content = append(nullptr, deepest, true);
    EXPECT_NE(content.find(deepest), std::string::npos);  // kept as a value
    bool unusable = true;
    content = append(&content, nested(log_file::kMaxLogDepth), true, false, &unusable);
    EXPECT_FALSE(unusable);  // a file of such records stays usable
    const std::string tooDeep = nested(log_file::kMaxLogDepth + 1);
    EXPECT_EQ(append(nullptr, tooDeep), "[\"" + tooDeep + "\"]");  // a string instead
    const std::string huge = nested(200000);
    // 200000 levels become one string; the four extra characters are the brackets and the quotes,
    // since brackets need no escaping.
    EXPECT_EQ(append(nullptr, huge).size(), huge.size() + 4);
}

TEST(LogFile, FolderAndTimeTextsUseTheLocalCalendarFields) {
    const std::tm when = test_support::calendarTime(2021, 8, 15, 9, 3, 7);
    EXPECT_EQ(log_file::minuteFolder("/base", when), "/base/log/2021-08-15/09-03");
    // A trailing separator on the base is kept as it stands, which gives the doubled slash; every
    // date and time field is padded to two digits.
    EXPECT_EQ(log_file::minuteFolder("rel/", when), "rel//log/2021-08-15/09-03");
    EXPECT_EQ(log_file::logTime(when), "2021/08/15 09:03:07");
}

}  // namespace

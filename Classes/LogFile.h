#pragma once

// The content of a JSON log file ("data.log"): one JSON array, UTF-8, no byte-order mark and no final
// line break, one element per record in the order written. A record is a text stored as the JSON value
// it parses to (any value at the root, white space around it allowed), or as a JSON string holding the
// text when it does not parse; a timestamped record is wrapped as {"logtime": "...", "logdata": value}.
// Written compact (no white space) or indented by four spaces.
//
// Pure text in, text out, so that the file handling (LogAsset) stays apart. A record nested deeper
// than kMaxLogDepth is treated as not parsing (it is stored as a string), and so is a file nested
// deeper than its records can be; this keeps every later step free of deep recursion.
// Any thread.

#include <ctime>
#include <string>

namespace log_file {

/// The deepest nesting of arrays and objects that a record's value may have.
constexpr int kMaxLogDepth = 256;

/// The minute folder of a record handled at local time `when`: base + "/log/YYYY-MM-DD/HH-MM" (the base
/// is used unchanged).
std::string minuteFolder(const std::string& base, const std::tm& when);

/// The "logtime" text of a record handled at local time `when`: "YYYY/MM/DD HH:MM:SS".
std::string logTime(const std::tm& when);

/// The new content of a log file after one more record.
/// `existing`: the file's content, or null when there is no file. When it is not a JSON array (it does
/// not parse, or its root is another type), *existingUnusable is set and the new content holds the new
/// record alone; otherwise it is cleared and the new content is the old array with the record appended.
/// `logtime` is used for timestamped records only.
std::string appendRecord(const std::string* existing, const std::string& text, bool timestamped,
                         const std::string& logtime, bool pretty, bool* existingUnusable);

}  // namespace log_file

/*
 * Reads and writes XML property lists of value maps. Reading is a single pass: a Reader holds the
 * text and one position, parseDocument accepts an optional plist wrapper around a root dict, and
 * parseValue recurses through arrays and dicts with a depth count. Writing runs the other way:
 * writeDictionary emits the fixed header and hands the root to writeDict, which sorts the keys and
 * calls writeValue. writeValue recurses back into writeDict for nested maps.
 */
#include "base/Plist.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace cocos2d {
namespace plist {

namespace {

// --- Reading -------------------------------------------------------------------------------------------

/// A small pull parser over the document text. Every read checks the end of the text, so no input can
/// make it read past the buffer; recursion is bounded by kMaxDepth.
class Reader {
public:
    // Holds only a reference, so the text must stay alive and unchanged while parsing.
    explicit Reader(const std::string& text) : _s(text) {}

    bool parseDocument(ValueMap* out) {
        skipMisc();
        Tag tag;
        // The first tag must open an element; a document that starts with a closing tag, or has no
        // tag, fails.
        if (!readTag(&tag) || tag.closing) return false;
        bool wrapped = false;
        if (tag.name == "plist") {
            // <plist/> has no dict inside, so it is refused.
            if (tag.selfClosing) return false;
            wrapped = true;
            skipMisc();
            if (!readTag(&tag) || tag.closing) return false;
        }
        // Only a dict root is accepted, wrapped or not; an array root fails.
        if (tag.name != "dict") return false;
        Value root;
        // The root dict is depth 0, and each nested array or dict adds one.
        if (!parseValue(tag, &root, 0)) return false;
        skipMisc();
        if (wrapped) {
            Tag end;
            if (!readTag(&end) || !end.closing || end.name != "plist") return false;
            skipMisc();
        }
        // After the root and any closing plist tag, only white space, comments, processing
        // instructions or DOCTYPE may remain.
        if (_pos != _s.size()) return false;  // trailing content
        *out = std::move(root.asValueMap());
        return true;
    }

private:
    struct Tag {
        std::string name;
        bool closing = false;
        bool selfClosing = false;
    };

    bool atEnd() const { return _pos >= _s.size(); }
    // string::compare throws if _pos were past the end. Every step here keeps _pos at most the
    // size, and at the end the comparison against the empty tail simply fails.
    bool startsWith(const char* lit) const { return _s.compare(_pos, std::strlen(lit), lit) == 0; }

    // Only the four XML white-space characters count; other control characters are ordinary text.
    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    void skipSpace() {
        while (!atEnd() && isSpace(_s[_pos])) ++_pos;
    }

    // Skips white space, comments, processing instructions and DOCTYPE between elements.
    void skipMisc() {
        for (;;) {
            skipSpace();
            if (startsWith("<!--")) {
                // An unterminated comment, instruction or DOCTYPE consumes the rest of the text.
                const size_t end = _s.find("-->", _pos + 4);
                _pos = end == std::string::npos ? _s.size() : end + 3;
            } else if (startsWith("<?")) {
                const size_t end = _s.find("?>", _pos + 2);
                _pos = end == std::string::npos ? _s.size() : end + 2;
            } else if (startsWith("<!DOCTYPE")) {
                // The DOCTYPE ends at its first '>'.
                const size_t end = _s.find('>', _pos);
                _pos = end == std::string::npos ? _s.size() : end + 1;
            } else {
                return;
            }
        }
    }

    // Reads one tag at the current position (after optional white space): <name attr...>, </name> or
    // <name/>. Attributes are skipped (quoted values may hold '>').
    bool readTag(Tag* tag) {
        skipSpace();
        // Fails without consuming a tag when no '<' follows; any white space skipped stays
        // consumed.
        if (atEnd() || _s[_pos] != '<') return false;
        ++_pos;
        tag->closing = false;
        tag->selfClosing = false;
        if (!atEnd() && _s[_pos] == '/') {
            tag->closing = true;
            ++_pos;
        }
        const size_t nameStart = _pos;
        // Name characters are letters, digits, '_', '-', ':' and '.'. Input such as '<!' or '< x'
        // gives an empty name and fails.
        while (!atEnd() && (std::isalnum(static_cast<unsigned char>(_s[_pos])) || _s[_pos] == '_' ||
                            _s[_pos] == '-' || _s[_pos] == ':' || _s[_pos] == '.'))
            ++_pos;
        if (_pos == nameStart) return false;
        tag->name = _s.substr(nameStart, _pos - nameStart);
        // The quote state keeps a '>' inside an attribute value from ending the tag; for example,
        // <a x="1>2"> ends at its last '>'.
        char quote = 0;
        while (!atEnd()) {
            const char c = _s[_pos];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                // Self-closing is judged by the character just before '>', so <true/> and <true />
                // both count.
                tag->selfClosing = _pos > 0 && _s[_pos - 1] == '/';
                ++_pos;
                // A tag that is both closing and self-closing, such as </a/>, is refused.
                return !(tag->closing && tag->selfClosing);
            } else if (c == '<') {
                // A bare '<' before the tag ends is broken markup.
                return false;
            }
            ++_pos;
        }
        return false;
    }

    // Encodes one code point as 1 to 4 UTF-8 bytes; for example, 0xE9 gives 0xC3 0xA9. The only
    // caller passes values up to 0x10FFFF outside the surrogate range.
    static void appendUtf8(std::string* out, unsigned long cp) {
        if (cp < 0x80) {
            out->push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }

    // Reads character data up to the closing tag </name>, decoding entities and CDATA.
    bool readText(const std::string& name, std::string* out) {
        // The output is cleared first, so a failed read leaves partial text, never stale text.
        out->clear();
        while (!atEnd()) {
            const char c = _s[_pos];
            if (c == '<') {
                // CDATA content is copied verbatim, with entities and '<' left as they are.
                if (startsWith("<![CDATA[")) {
                    const size_t end = _s.find("]]>", _pos + 9);
                    if (end == std::string::npos) return false;
                    out->append(_s, _pos + 9, end - (_pos + 9));
                    _pos = end + 3;
                    continue;
                }
                // Comments inside text are dropped, so a<!--x-->b reads as ab.
                if (startsWith("<!--")) {
                    const size_t end = _s.find("-->", _pos + 4);
                    if (end == std::string::npos) return false;
                    _pos = end + 3;
                    continue;
                }
                Tag tag;
                // Any other tag ends the text and must be the matching close tag, so an element
                // nested inside a string fails.
                return readTag(&tag) && tag.closing && tag.name == name;
            }
            if (c == '&') {
                const size_t semi = _s.find(';', _pos);
                // The ';' must come within 12 characters of the '&', which bounds the entity name;
                // a bare '&' without one fails.
                if (semi == std::string::npos || semi - _pos > 12) return false;
                const std::string entity = _s.substr(_pos + 1, semi - _pos - 1);
                if (entity == "amp") {
                    out->push_back('&');
                } else if (entity == "lt") {
                    out->push_back('<');
                } else if (entity == "gt") {
                    out->push_back('>');
                } else if (entity == "quot") {
                    out->push_back('"');
                } else if (entity == "apos") {
                    out->push_back('\'');
                } else if (entity.size() >= 2 && entity[0] == '#') {
                    // &#65; and &#x41; both give 'A'; the digits go to strtoul in base 10 or 16.
                    const bool hex = entity[1] == 'x' || entity[1] == 'X';
                    const std::string digits = entity.substr(hex ? 2 : 1);
                    // At most 8 digits are allowed, so the number fits an unsigned long before the
                    // range check.
                    if (digits.empty() || digits.size() > 8) return false;
                    char* end = nullptr;
                    const unsigned long cp = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
                    // strtoul stops at the first non-digit, so any leftover character fails. Zero,
                    // values past 0x10FFFF and UTF-16 surrogates are refused.
                    if (*end != '\0' || cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
                        return false;
                    appendUtf8(out, cp);
                } else {
                    return false;
                }
                _pos = semi + 1;
                continue;
            }
            // Other bytes are copied as they are, so UTF-8 text passes through unchanged.
            out->push_back(c);
            ++_pos;
        }
        // Reaching the end of the text before the closing tag is an error.
        return false;
    }

    static std::string trimmed(const std::string& text) {
        size_t b = 0, e = text.size();
        while (b < e && isSpace(text[b])) ++b;
        while (e > b && isSpace(text[e - 1])) --e;
        return text.substr(b, e - b);
    }

    // Surrounding white space is trimmed first, and the rest must be consumed whole, so '12abc'
    // fails.
    static bool toNumber(const std::string& raw, bool integer, Value* out) {
        const std::string text = trimmed(raw);
        if (text.empty()) return false;
        char* end = nullptr;
        if (integer) {
            errno = 0;
            const long long v = std::strtoll(text.c_str(), &end, 10);
            if (*end != '\0') return false;
            // An integer in int range becomes INTEGER. For example, 3000000000 exceeds INT_MAX and
            // is read again below as the double 3e9; a long long overflow (ERANGE) takes the same
            // path.
            if (errno != ERANGE && v >= INT_MIN && v <= INT_MAX) {
                *out = Value(static_cast<int>(v));
                return true;
            }
            // Beyond 32 bits: kept as a double, the widest number a Value holds.
            *out = Value(std::strtod(text.c_str(), nullptr));
            return true;
        }
        const double v = std::strtod(text.c_str(), &end);
        if (*end != '\0') return false;
        *out = Value(v);
        return true;
    }

    // Parses the element whose opening tag was just read.
    bool parseValue(const Tag& open, Value* out, int depth) {
        // Depth is checked before anything is read, which bounds the recursion between parseValue
        // and the nested loops.
        if (depth > kMaxDepth) return false;
        const std::string& name = open.name;
        if (name == "true" || name == "false") {
            // <true/> needs no text; <true></true> may hold only white space.
            if (!open.selfClosing) {
                std::string text;
                if (!readText(name, &text) || !trimmed(text).empty()) return false;
            }
            *out = Value(name == "true");
            return true;
        }
        if (name == "string" || name == "date" || name == "data") {
            std::string text;
            // A self-closed string gives an empty value. Date and data text is kept undecoded.
            if (!open.selfClosing && !readText(name, &text)) return false;
            *out = Value(std::move(text));
            return true;
        }
        if (name == "integer" || name == "real") {
            std::string text;
            // Numbers need text, so <integer/> fails.
            if (open.selfClosing || !readText(name, &text)) return false;
            return toNumber(text, name == "integer", out);
        }
        if (name == "array") {
            ValueVector items;
            if (!open.selfClosing) {
                for (;;) {
                    // White space and comments may sit between items.
                    skipMisc();
                    Tag tag;
                    if (!readTag(&tag)) return false;
                    if (tag.closing) {
                        // A closing tag for another element, such as </dict> inside an array,
                        // fails.
                        if (tag.name != "array") return false;
                        break;
                    }
                    Value item;
                    if (!parseValue(tag, &item, depth + 1)) return false;
                    items.push_back(std::move(item));
                }
            }
            *out = Value(std::move(items));
            return true;
        }
        if (name == "dict") {
            ValueMap dict;
            if (!open.selfClosing) {
                for (;;) {
                    skipMisc();
                    Tag tag;
                    if (!readTag(&tag)) return false;
                    if (tag.closing) {
                        if (tag.name != "dict") return false;
                        break;
                    }
                    // Entries must alternate key and value, so a value without a key fails.
                    if (tag.name != "key") return false;
                    std::string key;
                    // <key/> gives the empty key.
                    if (!tag.selfClosing && !readText("key", &key)) return false;
                    skipMisc();
                    Tag valueTag;
                    // Every key must be followed by an opening value tag, so </dict> right after a
                    // key fails.
                    if (!readTag(&valueTag) || valueTag.closing) return false;
                    Value value;
                    if (!parseValue(valueTag, &value, depth + 1)) return false;
                    dict[key] = std::move(value);  // a repeated key keeps its last value
                }
            }
            *out = Value(std::move(dict));
            return true;
        }
        return false;  // an element this form does not know
    }

    const std::string& _s;
    // Only grows and never exceeds _s.size().
    size_t _pos = 0;
};

// --- Writing -------------------------------------------------------------------------------------------

void appendEscaped(std::string* out, const std::string& text) {
    // Only &, < and > are escaped. Quotes need none in element text, and the reader decodes all
    // three escapes.
    for (char c : text) {
        switch (c) {
            case '&':
                out->append("&amp;");
                break;
            case '<':
                out->append("&lt;");
                break;
            case '>':
                out->append("&gt;");
                break;
            default:
                out->push_back(c);
        }
    }
}

// One tab per nesting level.
void appendIndent(std::string* out, int depth) {
    out->append(static_cast<size_t>(depth), '\t');
}

void writeValue(std::string* out, const Value& value, int depth);

void writeDict(std::string* out, const ValueMap& dict, int depth) {
    // Pointers avoid copying entries, and the sort makes the output order depend only on the keys.
    std::vector<const ValueMap::value_type*> entries;
    entries.reserve(dict.size());
    for (const auto& entry : dict)
        if (!entry.second.isNull()) entries.push_back(&entry);
    // Keys compare as byte strings, so 'B' sorts before 'a'.
    std::sort(entries.begin(), entries.end(),
              [](const auto* a, const auto* b) { return a->first < b->first; });
    appendIndent(out, depth);
    out->append("<dict>\n");
    for (const auto* entry : entries) {
        appendIndent(out, depth + 1);
        out->append("<key>");
        appendEscaped(out, entry->first);
        out->append("</key>\n");
        // A value is indented at the same depth as its key.
        writeValue(out, entry->second, depth + 1);
    }
    appendIndent(out, depth);
    out->append("</dict>\n");
}

void writeValue(std::string* out, const Value& value, int depth) {
    switch (value.getType()) {
        case Value::Type::NONE:
            return;
        case Value::Type::BYTE:
        case Value::Type::INTEGER:
        case Value::Type::UNSIGNED:
            appendIndent(out, depth);
            // BYTE and UNSIGNED are also written as integer, so they read back as INTEGER, or as
            // DOUBLE beyond int range.
            out->append("<integer>" + value.asString() + "</integer>\n");
            return;
        case Value::Type::FLOAT:
        case Value::Type::DOUBLE:
            appendIndent(out, depth);
            // FLOAT is written as real and reads back as DOUBLE.
            out->append("<real>" + value.asString() + "</real>\n");
            return;
        case Value::Type::BOOLEAN:
            appendIndent(out, depth);
            // Uses the empty-element form that the reader accepts.
            out->append(value.asBool() ? "<true/>\n" : "<false/>\n");
            return;
        case Value::Type::STRING:
            appendIndent(out, depth);
            out->append("<string>");
            appendEscaped(out, value.asString());
            out->append("</string>\n");
            return;
        case Value::Type::VECTOR:
            appendIndent(out, depth);
            out->append("<array>\n");
            // Array items are not filtered, so a NONE item writes nothing and the array reads back
            // shorter.
            for (const Value& item : value.asValueVector()) writeValue(out, item, depth + 1);
            appendIndent(out, depth);
            out->append("</array>\n");
            return;
        case Value::Type::MAP:
            // writeDict writes its own indent and tags.
            writeDict(out, value.asValueMap(), depth);
            return;
    }
}

}  // namespace

bool parseDictionary(const std::string& text, ValueMap* out) {
    // A null output fails before any parsing.
    if (out == nullptr) return false;
    Reader reader(text);
    // parseDocument assigns out only after the whole text is accepted, so on failure out is
    // untouched.
    return reader.parseDocument(out);
}

std::string writeDictionary(const ValueMap& dict) {
    // The header is fixed, and the root dict starts at depth 0, directly under <plist>.
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n";
    writeDict(&out, dict, 0);
    out.append("</plist>\n");
    return out;
}

}  // namespace plist
}  // namespace cocos2d

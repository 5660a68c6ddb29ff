#pragma once

#include <string>

#include "base/Ref.h"

namespace cocos2d {

/// A reference-counted text, used where an engine API passes a `Ref` or a `void*` user datum
/// (the user data of a custom event, for instance). Main thread only, like every Ref.
class __String : public Ref {
public:
    /// A new autoreleased string holding `text`.
    static __String* create(const std::string& text);
    /// A new autoreleased string holding the printf-style formatted text.
    static __String* createWithFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

    explicit __String(const std::string& text = std::string()) : _string(text) {}

    const char* getCString() const { return _string.c_str(); }
    int length() const { return static_cast<int>(_string.size()); }
    /// strcmp-style comparison with `text`.
    int compare(const char* text) const;
    bool isEqual(const __String* other) const { return other != nullptr && _string == other->_string; }

    /// The text read as a number (as `Value` reads texts): "12abc" gives 12, no digits give 0.
    int intValue() const;
    unsigned int uintValue() const;
    float floatValue() const;
    double doubleValue() const;
    /// False for "", "0" and "false"; true otherwise.
    bool boolValue() const;

    std::string _string;
};

}  // namespace cocos2d

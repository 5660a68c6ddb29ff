/*
 * Wraps a std::string in a Ref so text can pass where a reference-counted object is expected. The
 * factories allocate without throwing, and the numeric and boolean readings reuse Value's text
 * parsing through a temporary Value.
 */
#include "base/StringObject.h"

#include <cstdarg>
#include <cstring>
#include <new>

#include "base/TextFormat.h"
#include "base/Value.h"

namespace cocos2d {

__String* __String::create(const std::string& text) {
    // On allocation failure the null result is returned as is, with no autorelease.
    auto* s = new (std::nothrow) __String(text);
    if (s) s->autorelease();
    return s;
}

__String* __String::createWithFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = formatTextV(format, args);
    va_end(args);
    return create(text);
}

int __String::compare(const char* text) const {
    // A null text compares as the empty string.
    return std::strcmp(_string.c_str(), text ? text : "");
}

int __String::intValue() const {
    return Value(_string).asInt();
}
unsigned int __String::uintValue() const {
    return Value(_string).asUnsignedInt();
}
float __String::floatValue() const {
    return Value(_string).asFloat();
}
double __String::doubleValue() const {
    return Value(_string).asDouble();
}
bool __String::boolValue() const {
    return Value(_string).asBool();
}

}  // namespace cocos2d

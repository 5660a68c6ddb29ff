/*
 * Implements the Value variant: a type tag selects which union member, or which of the text, list
 * and dictionary members, holds the content. Lists and dictionaries live behind unique_ptr, so
 * copying duplicates them deeply, while moving transfers them and leaves the source tagged NONE.
 * The as... readers switch on the tag. They convert floating values with saturating helpers and
 * texts with strtoll/strtod. The non-const list and dictionary accessors turn a value of another
 * kind into an empty container in place.
 */
#include "base/Value.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace cocos2d {

const Value Value::Null;

namespace {

// These shared empties are returned by the const accessors when the value holds another kind, so
// those accessors can return a reference without allocating.
const ValueVector emptyVector;
const ValueMap emptyMap;

// Clamps, then truncates toward zero: 3e9 gives INT_MAX, -2.7 gives -2 and NaN gives 0.
int saturateToInt(double v) {
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(v);
}

// Negative values give 0; -1.5 gives 0 and 4.9 gives 4.
unsigned int saturateToUnsigned(double v) {
    if (!(v > 0.0)) return 0;  // also NaN
    if (v >= static_cast<double>(UINT_MAX)) return UINT_MAX;
    return static_cast<unsigned int>(v);
}

long long textToInteger(const std::string& text) {
    errno = 0;
    // Reads leading decimal digits after optional whitespace and sign, stopping at the first other
    // character, so "12abc" gives 12 and "abc" gives 0.
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    return v;  // strtoll saturates at LLONG_MIN/LLONG_MAX on overflow
}

double textToDouble(const std::string& text) {
    // Reads floating text by the same prefix rule; text with no digits gives 0.0.
    return std::strtod(text.c_str(), nullptr);
}

template <class T>
std::string shortestText(T v, int maxDigits) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    char buffer[40];
    // Tries increasing precision until the printed text reads back to the same value after
    // conversion to T. For example, 0.1f prints "0.1" at one digit because strtod's 0.1 rounds to
    // the same float. If no shorter form round-trips, maxDigits is used.
    for (int digits = 1; digits < maxDigits; ++digits) {
        std::snprintf(buffer, sizeof(buffer), "%.*g", digits, static_cast<double>(v));
        if (static_cast<T>(std::strtod(buffer, nullptr)) == v) return buffer;
    }
    std::snprintf(buffer, sizeof(buffer), "%.*g", maxDigits, static_cast<double>(v));
    return buffer;
}

}  // namespace

Value::Value() {
    // The union is zeroed for kinds that do not use it, so copying _field never copies
    // indeterminate bytes.
    _field.doubleVal = 0.0;
}
Value::Value(unsigned char v) : _type(Type::BYTE) {
    _field.byteVal = v;
}
Value::Value(int v) : _type(Type::INTEGER) {
    _field.intVal = v;
}
Value::Value(unsigned int v) : _type(Type::UNSIGNED) {
    _field.unsignedVal = v;
}
Value::Value(float v) : _type(Type::FLOAT) {
    _field.floatVal = v;
}
Value::Value(double v) : _type(Type::DOUBLE) {
    _field.doubleVal = v;
}
Value::Value(bool v) : _type(Type::BOOLEAN) {
    _field.boolVal = v;
}
Value::Value(const char* v) : _type(Type::STRING), _string(v ? v : "") {
    _field.doubleVal = 0.0;
}
Value::Value(const std::string& v) : _type(Type::STRING), _string(v) {
    _field.doubleVal = 0.0;
}
Value::Value(std::string&& v) : _type(Type::STRING), _string(std::move(v)) {
    _field.doubleVal = 0.0;
}
Value::Value(const ValueVector& v) : _type(Type::VECTOR), _vector(new ValueVector(v)) {
    _field.doubleVal = 0.0;
}
Value::Value(ValueVector&& v) : _type(Type::VECTOR), _vector(new ValueVector(std::move(v))) {
    _field.doubleVal = 0.0;
}
Value::Value(const ValueMap& v) : _type(Type::MAP), _map(new ValueMap(v)) {
    _field.doubleVal = 0.0;
}
Value::Value(ValueMap&& v) : _type(Type::MAP), _map(new ValueMap(std::move(v))) {
    _field.doubleVal = 0.0;
}

// A deep copy: the list or dictionary is duplicated rather than shared between the two values.
Value::Value(const Value& other) : _type(other._type), _field(other._field), _string(other._string) {
    if (other._vector) _vector.reset(new ValueVector(*other._vector));
    if (other._map) _map.reset(new ValueMap(*other._map));
}

Value::Value(Value&& other) noexcept
    : _type(other._type),
      _field(other._field),
      _string(std::move(other._string)),
      _vector(std::move(other._vector)),
      _map(std::move(other._map)) {
    // The source is left holding nothing, since its text and containers have been moved out.
    other._type = Type::NONE;
}

Value::~Value() = default;

Value& Value::operator=(const Value& other) {
    if (this != &other) {
        // Copies first, then moves in: if duplicating a large list throws, *this is left
        // unchanged.
        Value copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Value& Value::operator=(Value&& other) noexcept {
    if (this != &other) {
        _type = other._type;
        _field = other._field;
        _string = std::move(other._string);
        _vector = std::move(other._vector);
        _map = std::move(other._map);
        other._type = Type::NONE;
    }
    return *this;
}

// Drops any text and containers as well as retagging, so a reused value keeps no stale content.
void Value::reset() {
    _type = Type::NONE;
    _field.doubleVal = 0.0;
    _string.clear();
    _vector.reset();
    _map.reset();
}

void Value::clear() {
    reset();
}

unsigned char Value::asByte() const {
    switch (_type) {
        case Type::BYTE:
            return _field.byteVal;
        case Type::INTEGER:
            // Keeps the low 8 bits: 300 gives 44 and -1 gives 255.
            return static_cast<unsigned char>(_field.intVal);
        case Type::UNSIGNED:
            return static_cast<unsigned char>(_field.unsignedVal);
        default:
            // Other kinds go through asInt, so 300.7 becomes 300 and then its low byte, 44.
            return static_cast<unsigned char>(asInt());
    }
}

int Value::asInt() const {
    switch (_type) {
        case Type::BYTE:
            return _field.byteVal;
        case Type::INTEGER:
            return _field.intVal;
        case Type::UNSIGNED:
            return static_cast<int>(_field.unsignedVal);  // wraps, as integer casts do
        case Type::FLOAT:
            return saturateToInt(_field.floatVal);
        case Type::DOUBLE:
            return saturateToInt(_field.doubleVal);
        case Type::BOOLEAN:
            return _field.boolVal ? 1 : 0;
        case Type::STRING: {
            const long long v = textToInteger(_string);
            // Clamps the 64-bit reading into int range: "99999999999" gives INT_MAX.
            return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
        }
        default:
            return 0;
    }
}

unsigned int Value::asUnsignedInt() const {
    switch (_type) {
        case Type::BYTE:
            return _field.byteVal;
        case Type::INTEGER:
            return static_cast<unsigned int>(_field.intVal);
        case Type::UNSIGNED:
            return _field.unsignedVal;
        case Type::FLOAT:
            return saturateToUnsigned(_field.floatVal);
        case Type::DOUBLE:
            return saturateToUnsigned(_field.doubleVal);
        case Type::BOOLEAN:
            return _field.boolVal ? 1u : 0u;
        case Type::STRING: {
            const long long v = textToInteger(_string);
            return v > static_cast<long long>(UINT_MAX) ? UINT_MAX : static_cast<unsigned int>(v);
        }
        default:
            return 0;
    }
}

float Value::asFloat() const {
    // Converts through asDouble, so texts are parsed as double and then rounded to float.
    return static_cast<float>(asDouble());
}

double Value::asDouble() const {
    switch (_type) {
        case Type::BYTE:
            return _field.byteVal;
        case Type::INTEGER:
            return _field.intVal;
        case Type::UNSIGNED:
            return _field.unsignedVal;
        case Type::FLOAT:
            return _field.floatVal;
        case Type::DOUBLE:
            return _field.doubleVal;
        case Type::BOOLEAN:
            return _field.boolVal ? 1.0 : 0.0;
        case Type::STRING:
            return textToDouble(_string);
        default:
            return 0.0;
    }
}

bool Value::asBool() const {
    switch (_type) {
        case Type::BYTE:
            return _field.byteVal != 0;
        case Type::INTEGER:
            return _field.intVal != 0;
        case Type::UNSIGNED:
            return _field.unsignedVal != 0;
        case Type::FLOAT:
            return _field.floatVal != 0.0f;
        case Type::DOUBLE:
            return _field.doubleVal != 0.0;
        case Type::BOOLEAN:
            return _field.boolVal;
        case Type::STRING:
            // Only these three exact spellings are false, so "False" and "0.0" read as true.
            return !(_string.empty() || _string == "0" || _string == "false");
        default:
            return false;
    }
}

std::string Value::asString() const {
    switch (_type) {
        case Type::BYTE:
            return std::to_string(_field.byteVal);
        case Type::INTEGER:
            return std::to_string(_field.intVal);
        case Type::UNSIGNED:
            return std::to_string(_field.unsignedVal);
        case Type::FLOAT:
            // Nine and seventeen significant digits are enough to round-trip a float and a double,
            // so the search stops there.
            return shortestText(_field.floatVal, 9);
        case Type::DOUBLE:
            return shortestText(_field.doubleVal, 17);
        case Type::BOOLEAN:
            return _field.boolVal ? "true" : "false";
        case Type::STRING:
            return _string;
        default:
            return std::string();
    }
}

const ValueVector& Value::asValueVector() const {
    // A list-typed value holds a non-null _vector, set by the constructors and by the mutable
    // accessor.
    return _type == Type::VECTOR ? *_vector : emptyVector;
}

ValueVector& Value::asValueVector() {
    // Any previous content, even a number or a dictionary, is discarded before the empty list is
    // created.
    if (_type != Type::VECTOR) {
        reset();
        _type = Type::VECTOR;
        _vector.reset(new ValueVector());
    }
    return *_vector;
}

const ValueMap& Value::asValueMap() const {
    return _type == Type::MAP ? *_map : emptyMap;
}

ValueMap& Value::asValueMap() {
    if (_type != Type::MAP) {
        reset();
        _type = Type::MAP;
        _map.reset(new ValueMap());
    }
    return *_map;
}

bool Value::operator==(const Value& other) const {
    // Kinds must match exactly, so Value(1) and Value(1.0) are unequal.
    if (_type != other._type) return false;
    switch (_type) {
        case Type::NONE:
            return true;
        case Type::BYTE:
            return _field.byteVal == other._field.byteVal;
        case Type::INTEGER:
            return _field.intVal == other._field.intVal;
        case Type::UNSIGNED:
            return _field.unsignedVal == other._field.unsignedVal;
        case Type::FLOAT:
            // This is a plain float comparison, so a NaN value is unequal even to a copy of
            // itself.
            return _field.floatVal == other._field.floatVal;
        case Type::DOUBLE:
            return _field.doubleVal == other._field.doubleVal;
        case Type::BOOLEAN:
            return _field.boolVal == other._field.boolVal;
        case Type::STRING:
            return _string == other._string;
        case Type::VECTOR:
            // Element-wise comparison recurses through Value::operator== for nested values.
            return *_vector == *other._vector;
        case Type::MAP:
            return *_map == *other._map;
    }
    return false;
}

}  // namespace cocos2d

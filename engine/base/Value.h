#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace cocos2d {

class Value;
/// An ordered list of values.
using ValueVector = std::vector<Value>;
/// A dictionary from texts to values (the root of a property-list file).
using ValueMap = std::unordered_map<std::string, Value>;

/// A variant value: nothing, a byte, an integer, an unsigned integer, a float, a double, a boolean,
/// a text, a list (`ValueVector`) or a dictionary (`ValueMap`).
///
/// The `as...` conversions never fail: numbers convert between each other (saturating where the target
/// cannot hold the value; NaN gives 0), texts are read as numbers ("12abc" gives 12, no digits give 0)
/// and "true"/"false" as booleans, and a list or dictionary converts to 0, false or "". Copying a
/// value copies its list or dictionary deeply. Plain value type; any thread may own one.
class Value {
public:
    enum class Type { NONE, BYTE, INTEGER, UNSIGNED, FLOAT, DOUBLE, BOOLEAN, STRING, VECTOR, MAP };

    /// The value holding nothing.
    static const Value Null;

    Value();
    explicit Value(unsigned char v);
    explicit Value(int v);
    explicit Value(unsigned int v);
    explicit Value(float v);
    explicit Value(double v);
    explicit Value(bool v);
    explicit Value(const char* v);  ///< null gives an empty text
    explicit Value(const std::string& v);
    explicit Value(std::string&& v);
    explicit Value(const ValueVector& v);
    explicit Value(ValueVector&& v);
    explicit Value(const ValueMap& v);
    explicit Value(ValueMap&& v);

    Value(const Value& other);
    Value(Value&& other) noexcept;
    ~Value();
    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;

    Type getType() const { return _type; }
    bool isNull() const { return _type == Type::NONE; }

    /// Integers give their low 8 bits; other kinds convert through `asInt` first.
    unsigned char asByte() const;
    int asInt() const;
    unsigned int asUnsignedInt() const;
    float asFloat() const;
    double asDouble() const;
    /// Numbers give "not zero"; texts give false for "", "0" and "false", true otherwise.
    bool asBool() const;
    /// Numbers in their shortest exact decimal form, booleans as "true"/"false".
    std::string asString() const;

    /// The list held; an empty list for every other kind.
    const ValueVector& asValueVector() const;
    /// The list held; a value of any other kind first becomes an empty list.
    ValueVector& asValueVector();
    /// The dictionary held; an empty dictionary for every other kind.
    const ValueMap& asValueMap() const;
    /// The dictionary held; a value of any other kind first becomes an empty dictionary.
    ValueMap& asValueMap();

    /// Same kind and same content (lists and dictionaries compared element by element).
    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

    /// Resets to nothing.
    void clear();

private:
    void reset();

    Type _type = Type::NONE;
    union {
        unsigned char byteVal;
        int intVal;
        unsigned int unsignedVal;
        float floatVal;
        double doubleVal;
        bool boolVal;
    } _field;
    std::string _string;
    std::unique_ptr<ValueVector> _vector;
    std::unique_ptr<ValueMap> _map;
};

}  // namespace cocos2d

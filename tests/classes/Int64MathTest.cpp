// Wrapping 64-bit arithmetic, the number conversions and the texts of Integer64.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "math/NumberConversion.h"
#include "Int64Math.h"

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// Each row gives an operator, two operands and the wrapped result the row expects: kMax + 1 comes
// back as kMin, division and remainder truncate toward zero (-7 / 2 is -3, -7 % 2 is -1), and a
// zero divisor gives 0 instead of trapping.
TEST(Int64Math, ArithmeticWrapsAndTruncates) {
    struct Row {
        char op;
        int64_t a, b, expected;
    };
    const Row rows[] = {
        {'+', kMax, 1, kMin},
        {'+', kMin, -1, kMax},
        {'-', kMin, 1, kMax},
        {'-', 0, kMin, kMin},
        {'*', kMax, 2, -2},
        {'*', kMin, -1, kMin},
        {'*', 1LL << 32, 1LL << 32, 0},
        {'/', -7, 2, -3},
        {'/', 7, -2, -3},
        {'/', kMin, -1, kMin},
        {'/', kMin, 1, kMin},
        {'/', 5, 0, 0},
        {'%', -7, 2, -1},
        {'%', 7, -2, 1},
        {'%', kMin, -1, 0},
        {'%', kMin, kMax, -1},
        {'%', kMin, 0, 0},
        {'^', 2, 63, kMin},
        {'^', 2, 64, 0},
        {'^', 3, 1, 3},
        {'^', 0, 0, 1},
        {'^', 7, 0, 1},
        {'^', -1, kMax, -1},
        {'^', -2, 3, -8},
        {'^', 3, 40, -6289078614652622815LL},
        {'^', 3, 41, -420491770248316829LL},
    };
    // An operator missing from the switch would leave got at 0, so every row must use one of the
    // six listed.
    for (const Row& r : rows) {
        // SCOPED_TRACE tags any failure with the row's operands, since the loop alone would not
        // say which row broke.
        SCOPED_TRACE(std::to_string(r.a) + " " + r.op + " " + std::to_string(r.b));
        int64_t got = 0;
        switch (r.op) {
            case '+':
                got = int64math::add(r.a, r.b);
                break;
            case '-':
                got = int64math::sub(r.a, r.b);
                break;
            case '*':
                got = int64math::mul(r.a, r.b);
                break;
            case '/':
                got = int64math::div(r.a, r.b);
                break;
            case '%':
                got = int64math::mod(r.a, r.b);
                break;
            case '^':
                got = int64math::powInt64(r.a, r.b);
                break;
        }
        EXPECT_EQ(got, r.expected);
    }
    // Negating kMin wraps back to kMin because +2^63 does not fit, just as kMin * -1 and kMin / -1
    // do in the table.
    EXPECT_EQ(int64math::neg(kMin), kMin);
    EXPECT_EQ(int64math::neg(5), -5);
}

// The expected power is a running product built with the wrapping mul, so powInt64 must agree with
// it modulo 2^64. Exponents up to 70 go well past the point where every base listed overflows.
TEST(Int64Math, PowerMatchesRepeatedMultiplication) {
    const int64_t bases[] = {3, -5, 7919, kMax, kMin + 1};
    for (int64_t base : bases) {
        int64_t expected = 1;
        for (int64_t e = 1; e <= 70; ++e) {
            expected = int64math::mul(expected, base);
            // ASSERT stops at the first mismatch, so one bad base does not flood the output with
            // seventy failures.
            ASSERT_EQ(int64math::powInt64(base, e), expected) << base << "^" << e;
        }
    }
}

// numberToInt64 drops the fraction toward zero and then wraps modulo 2^64. For example, 2^64 +
// 12288 leaves 12288, and 2^63 lands on kMin. NaN and both infinities give 0.
TEST(Int64Math, NumberConversions) {
    struct Row {
        double number;
        int64_t expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Row rows[] = {
        {12.9, 12},
        {-12.9, -12},
        {-0.5, 0},
        {9007199254740992.0, 9007199254740992LL},
        {-9223372036854775808.0, kMin},
        {9223372036854775808.0, kMin},                    // 2^63 wraps
        {18446744073709551616.0 + 4096.0 * 3, 4096 * 3},  // 2^64 + 12288 wraps
        {-18446744073709551616.0, 0},
        {1e300, 0},  // a multiple of 2^64
        {nan, 0},
        {inf, 0},
        {-inf, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.number);
        EXPECT_EQ(cocos2d::numberToInt64(r.number), r.expected);
    }
    // -1.0 wraps to all 64 bits set, the unsigned view of -1.
    EXPECT_EQ(cocos2d::numberToBits(-1.0), UINT64_MAX);
    // Only the low 32 bits are compared: 2^32 - 1 keeps them all set, while 2^32 clears them.
    EXPECT_EQ(cocos2d::numberToBits(4294967295.0) & 0xFFFFFFFFu, 0xFFFFFFFFu);
    EXPECT_EQ(cocos2d::numberToBits(4294967296.0) & 0xFFFFFFFFu, 0u);
}

// The float spacing at FLT_MAX is 2^104, so FLT_MAX + 2^103 lies exactly halfway to the next power
// of two. Round-to-nearest-even sends that point to infinity, and the double just below it back to
// FLT_MAX.
TEST(Int64Math, FloatConversionRoundsLikeIeee) {
    const double maxFloat = FLT_MAX;
    const double halfway = maxFloat + std::ldexp(1.0, 103);
    EXPECT_EQ(cocos2d::numberToFloat(1.5), 1.5f);
    EXPECT_EQ(cocos2d::numberToFloat(std::nextafter(halfway, 0.0)), FLT_MAX);
    EXPECT_TRUE(std::isinf(cocos2d::numberToFloat(halfway)));
    EXPECT_EQ(cocos2d::numberToFloat(-1e300), -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(cocos2d::numberToFloat(std::numeric_limits<double>::quiet_NaN())));
}

// Bases 10 and 0 give signed decimal. Bases 2, 8 and 16 give the unsigned two's-complement bits at
// a fixed width of 64, 22 and 16 digits. Any other base returns length 0, including one whose low
// 32 bits read 10.
TEST(Int64Math, Texts) {
    struct Row {
        int64_t value;
        int64_t base;
        const char* expected;  // null: unsupported base
    };
    const Row rows[] = {
        {0, 10, "0"},
        {0, 0, "0"},
        {-1, 10, "-1"},
        {kMin, 10, "-9223372036854775808"},
        {kMax, 0, "9223372036854775807"},
        {9007199254740993LL, 10, "9007199254740993"},
        {-1, 16, "FFFFFFFFFFFFFFFF"},
        {255, 16, "00000000000000FF"},
        {kMin, 16, "8000000000000000"},
        {-1, 2, "1111111111111111111111111111111111111111111111111111111111111111"},
        {5, 2, "0000000000000000000000000000000000000000000000000000000000000101"},
        {8, 8, "0000000000000000000010"},
        {-1, 8, "1777777777777777777777"},
        {kMin, 8, "1000000000000000000000"},
        {kMax, 8, "0777777777777777777777"},
        {1, 3, nullptr},
        {1, 1, nullptr},
        {1, -10, nullptr},
        {1, 17, nullptr},
        {1, 4294967306LL, nullptr},  // 10 in its low 32 bits, still not base 10
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.value) + " base " + std::to_string(r.base));
        // The buffer must hold the 64 binary digits plus the terminator checked below.
        char text[int64math::kInt64TextBufferSize];
        const size_t length = int64math::formatInt64(r.value, r.base, text);
        if (r.expected == nullptr) {
            // For an unsupported base, only the zero length is checked, not the buffer's contents.
            EXPECT_EQ(length, 0u);
        } else {
            EXPECT_EQ(std::string(text, length), r.expected);
            EXPECT_EQ(text[length], '\0');
        }
    }
}

// Decimal integer texts are read exactly and saturate; anything else is not one.
TEST(Int64Math, DecimalTexts) {
    struct Row {
        const char* text;
        bool isDecimal;
        int64_t value;
    };
    const Row rows[] = {
        {"0", true, 0},
        {"-0", true, 0},
        {"+17", true, 17},
        {"9007199254740993", true, 9007199254740993LL},
        {"9223372036854775807", true, kMax},
        {"9223372036854775808", true, kMax},
        {"99999999999999999999", true, kMax},
        {"-9223372036854775808", true, kMin},
        {"-9223372036854775809", true, kMin},
        {"-000000000000000000000000000042", true, -42},
        {"", false, 0},
        {"-", false, 0},
        {"+", false, 0},
        {" 5", false, 0},
        {"5 ", false, 0},
        {"1.0", false, 0},
        {"1e3", false, 0},
        {"0x10", false, 0},
        {"--1", false, 0},
        {"12a", false, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string("\"") + r.text + "\"");
        // Preloading 12345 shows that a rejected text leaves the output untouched.
        int64_t value = 12345;
        EXPECT_EQ(int64math::parseDecimalInt64(r.text, std::strlen(r.text), &value), r.isDecimal);
        EXPECT_EQ(value, r.isDecimal ? r.value : 12345);
    }
    int64_t value = 7;
    // A null text is refused even when a nonzero length is given.
    EXPECT_FALSE(int64math::parseDecimalInt64(nullptr, 3, &value));
    EXPECT_TRUE(int64math::parseDecimalInt64("123", 2, &value));  // the length bounds the text
    EXPECT_EQ(value, 12);
    // The NUL falls inside the given length, so it counts as a non-digit and the text is refused.
    EXPECT_FALSE(int64math::parseDecimalInt64("1\0", 2, &value));
}

}  // namespace

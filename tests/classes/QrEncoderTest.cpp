// The QR Code encoder against zbar, a reader written elsewhere: every symbol of the tables below must
// decode to the text it was made from. Beside that: the segmenting and version choice on known
// examples, the capacity at every version boundary, the mask choice and its penalty, bad input.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "QrDecode.h"
#include "QrEncoder.h"

namespace {

using Mode = QrEncoder::Mode;
constexpr int kL = QrEncoder::kLevelL, kM = QrEncoder::kLevelM, kQ = QrEncoder::kLevelQ,
              kH = QrEncoder::kLevelH;

// Encoders are large values: keep them on the heap in tests.
std::unique_ptr<QrEncoder> newEncoder() {
    return std::make_unique<QrEncoder>();
}

std::vector<std::string> decode(const QrEncoder& qr) {
    return test_support::decodeQrModules(qr.side(), [&qr](int x, int y) { return qr.module(x, y) == 1; });
}

// Shift JIS Kanji characters (two bytes each) used to build texts.
const char* const kKanji[] = {"\x88\x9F", "\x93\xFA", "\x96\x7B", "\x8C\xEA", "\xE4\xAA", "\x9F\xFC"};

std::string kanjiText(int characters) {
    std::string text;
    for (int i = 0; i < characters; ++i) text += kKanji[i % 6];
    return text;
}

// `count` characters of one mode, varied so that every codeword value turns up.
std::string textOf(Mode mode, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        switch (mode) {
            case QrEncoder::kModeNumeric:
                text += static_cast<char>('0' + (i * 7 + i / 10) % 10);
                break;
            case QrEncoder::kModeAlphanumeric:
                text += "ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:"[(i * 11) % 35];
                break;
            case QrEncoder::kModeByte:
                text += static_cast<char>('a' + (i * 5 + i / 26) % 26);
                break;
            default:
                text += kKanji[i % 6];
                break;
        }
    }
    return text;
}

// A text of several modes filling most of `bytes` codewords: words, numbers, capitals and Kanji.
std::string mixedText(int bytes) {
    static const std::string kPieces[] = {"http://example.org/a?b=",     "0123456789012", "HELLO WORLD ",
                                          "\x88\x9F\x93\xFA\x96\x7B",    "mixed text, ",  "3.14159 ",
                                          std::string("\x00\xFF\x80", 3)};
    std::string text;
    for (int i = 0; static_cast<int>(text.size()) < bytes; ++i) text += kPieces[(i * 3) % 7];
    text.resize(bytes);
    // Never end inside a Kanji pair that would change the meaning of the cut: a lone first byte is byte
    // mode anyway, so any cut decodes as the same bytes.
    return text;
}

// ---- Symbols a real reader reads --------------------------------------------------------------------------

struct DecodeCase {
    const char* name;
    std::string text;
    int level;
    int version;        // requested; 0 automatic
    int mask;           // requested; -1 automatic
    int expectVersion;  // 0: not checked
};

std::vector<DecodeCase> decodeCases() {
    std::vector<DecodeCase> cases = {
        {"numeric", "01234567890123456789", kM, 0, -1, 1},
        {"alphanumeric", "HELLO WORLD", kM, 0, -1, 1},
        {"byte", "hello, world", kL, 0, -1, 1},
        {"kanji", kanjiText(6), kQ, 0, -1, 1},
        {"kanji and bytes", kanjiText(2) + "abc", kH, 0, -1, 1},
        {"url", "https://example.com/velmora?id=1234567890", kM, 0, -1, 0},
        {"digits inside capitals", "ABC1234567DEF", kL, 0, -1, 1},
        {"zero bytes and high bytes", std::string("a\0b\xFE\x01", 5), kL, 0, -1, 1},
        {"numbers between words", "room 404 at 12345678901234 then 5", kQ, 0, -1, 0},
        {"padded version", "ABC", kL, 5, -1, 5},
    };
    // Every fixed mask once, on one text.
    for (int mask = 0; mask < 8; ++mask) {
        cases.push_back({"fixed mask", "MASK TEST 0123456789 masks", mask % 4, 0, mask, 0});
    }
    // Every version, its level and mask turning, with a mixed text that fills most of it.
    for (int v = 1; v <= 40; ++v) {
        const int level = v % 4;
        const int mask = v % 3 == 0 ? -1 : v % 8;
        // A tenth left free: mixed segments may cost a little more than plain bytes.
        const int data = QrEncoder::dataCodewords(v, level);
        cases.push_back({"version", mixedText(data - 3 - data / 10), level, v, mask, v});
    }
    return cases;
}

TEST(QrEncoderDecode, ATableOfTextsDecodesToTheSameBytes) {
    const auto start = std::chrono::steady_clock::now();
    auto qr = newEncoder();
    for (const DecodeCase& c : decodeCases()) {
        SCOPED_TRACE(std::string(c.name) + " v" + std::to_string(c.version) + " level " +
                     std::to_string(c.level) + " mask " + std::to_string(c.mask));
        ASSERT_TRUE(
            qr->encode(c.level, c.version, false, c.mask, c.text.data(), static_cast<int>(c.text.size())));
        if (c.expectVersion) {
            EXPECT_EQ(qr->version(), c.expectVersion);
        }
        EXPECT_EQ(qr->side(), 17 + 4 * qr->version());
        if (c.mask >= 0) {
            EXPECT_EQ(qr->mask(), c.mask);
        }
        const auto found = decode(*qr);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0], c.text);
    }
    // Bounded: the whole table stays well inside the time of one test.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

// The largest text of each mode that version 40 holds at each level (the standard's capacity table),
// readable; one character more does not fit.
TEST(QrEncoderDecode, LargestTextsOfVersion40) {
    struct Largest {
        Mode mode;
        int level;
        int characters;
    };
    const Largest largest[] = {
        {QrEncoder::kModeNumeric, kL, 7089},
        {QrEncoder::kModeAlphanumeric, kM, 3391},
        {QrEncoder::kModeByte, kQ, 1663},
        {QrEncoder::kModeKanji, kH, 784},
    };
    auto qr = newEncoder();
    for (const Largest& c : largest) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " level " + std::to_string(c.level));
        const std::string text = textOf(c.mode, c.characters);
        ASSERT_TRUE(qr->encode(c.level, 0, true, -1, text.data(), static_cast<int>(text.size())));
        EXPECT_EQ(qr->version(), 40);
        const auto found = decode(*qr);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0], text);
        const std::string more = textOf(c.mode, c.characters + 1);
        EXPECT_FALSE(qr->encode(c.level, 0, true, -1, more.data(), static_cast<int>(more.size())));
    }
}

// ---- Capacity at every version boundary ----------------------------------------------------------------

// The longest text of one mode that version v holds at a level, from its data codewords.
int capacity(Mode mode, int version, int level) {
    const int bits = QrEncoder::dataCodewords(version, level) * 8;
    const int group = QrEncoder::versionGroup(version);
    int n = 0;
    const int step = mode == QrEncoder::kModeKanji ? 2 : 1;
    while (QrEncoder::segmentBitLength(mode, n + step, group) <= bits) n += step;
    return mode == QrEncoder::kModeKanji ? n / 2 : n;
}

TEST(QrEncoderCapacity, MatchesTheStandardsTableAtItsCorners) {
    // numeric, alphanumeric, byte, Kanji for L, M, Q, H.
    const int v1[4][4] = {{41, 25, 17, 10}, {34, 20, 14, 8}, {27, 16, 11, 7}, {17, 10, 7, 4}};
    const int v10[4][4] = {
        {652, 395, 271, 167}, {513, 311, 213, 131}, {364, 221, 151, 93}, {288, 174, 119, 74}};
    const int v40[4][4] = {{7089, 4296, 2953, 1817},
                           {5596, 3391, 2331, 1435},
                           {3993, 2420, 1663, 1024},
                           {3057, 1852, 1273, 784}};
    for (int level = 0; level < 4; ++level) {
        for (int mode = 0; mode < 4; ++mode) {
            EXPECT_EQ(capacity(Mode(mode), 1, level), v1[level][mode]) << level << " " << mode;
            EXPECT_EQ(capacity(Mode(mode), 10, level), v10[level][mode]) << level << " " << mode;
            EXPECT_EQ(capacity(Mode(mode), 40, level), v40[level][mode]) << level << " " << mode;
        }
    }
}

TEST(QrEncoderCapacity, LongestTextOfEachVersionFitsItAndOneMoreNeedsTheNext) {
    auto qr = newEncoder();
    for (int level = 0; level < 4; ++level) {
        for (int mode = 0; mode < 4; ++mode) {
            for (int v = 1; v <= 40; ++v) {
                SCOPED_TRACE("level " + std::to_string(level) + " mode " + std::to_string(mode) + " v" +
                             std::to_string(v));
                const int n = capacity(Mode(mode), v, level);
                const std::string fits = textOf(Mode(mode), n);
                const std::string over = textOf(Mode(mode), n + 1);
                ASSERT_TRUE(qr->encode(level, 0, true, 0, fits.data(), static_cast<int>(fits.size())));
                ASSERT_EQ(qr->version(), v);
                if (v < 40) {
                    ASSERT_TRUE(qr->encode(level, 0, true, 0, over.data(), static_cast<int>(over.size())));
                    ASSERT_EQ(qr->version(), v + 1);
                } else {
                    ASSERT_FALSE(qr->encode(level, 0, true, 0, over.data(), static_cast<int>(over.size())));
                }
            }
        }
    }
}

// ---- Segmenting
// --------------------------------------------------------------------------------------------

struct Segment {
    int mode;
    int length;
    bool operator==(const Segment& o) const { return mode == o.mode && length == o.length; }
};
std::ostream& operator<<(std::ostream& out, const Segment& s) {
    return out << "{" << s.mode << "," << s.length << "}";
}

std::vector<Segment> segmentsOf(const std::string& text, int group = 0) {
    auto qr = newEncoder();
    EXPECT_TRUE(qr->encodeSegments(text.data(), static_cast<int>(text.size()), group));
    std::vector<Segment> segments;
    for (int i = 0; i < qr->segmentCount(); ++i)
        segments.push_back({qr->segmentMode(i), qr->segmentLength(i)});
    return segments;
}

constexpr int N = QrEncoder::kModeNumeric, A = QrEncoder::kModeAlphanumeric, B = QrEncoder::kModeByte,
              K = QrEncoder::kModeKanji;

TEST(QrEncoderSegments, DigitRunsJoinTheirNeighboursUntilTheyPayForThemselves) {
    for (int n = 1; n <= 12; ++n) {
        SCOPED_TRACE("n = " + std::to_string(n));
        const std::string digits(n, '7');
        using S = std::vector<Segment>;
        const S joined1 = {{A, n + 6}}, apart1 = {{A, 3}, {N, n}, {A, 3}};
        EXPECT_EQ(segmentsOf("ABC" + digits + "DEF"), n <= 6 ? joined1 : apart1);
        const S joined2 = {{A, n + 3}}, apart2 = {{N, n}, {A, 3}};
        EXPECT_EQ(segmentsOf(digits + "XYZ"), n <= 6 ? joined2 : apart2);
        const S joined3 = {{B, n + 6}}, apart3 = {{B, 3}, {N, n}, {B, 3}};
        EXPECT_EQ(segmentsOf("abc" + digits + "def"), n <= 5 ? joined3 : apart3);
        const std::string capitals(n, 'Q');
        const S apart4 = {{B, 3}, {A, n}, {B, 3}};
        EXPECT_EQ(segmentsOf("abc" + capitals + "def"), n <= 9 ? joined3 : apart4);
    }
}

TEST(QrEncoderSegments, KnownExamples) {
    using S = std::vector<Segment>;
    EXPECT_EQ(segmentsOf("HELLO WORLD"), (S{{A, 11}}));
    EXPECT_EQ(segmentsOf("0123456789ABCDEF"), (S{{N, 10}, {A, 6}}));
    EXPECT_EQ(segmentsOf(std::string(14, 'x') + "123"), (S{{B, 14}, {N, 3}}));  // a tie keeps them apart
    EXPECT_EQ(segmentsOf(std::string(14, 'x') + "12"), (S{{B, 16}}));
    EXPECT_EQ(segmentsOf("\x9F\xFC\xEB\xBF"), (S{{K, 4}}));
    EXPECT_EQ(segmentsOf("\x9F\xFD"), (S{{B, 2}}));
    EXPECT_EQ(segmentsOf("\xEB\xC0"), (S{{B, 2}}));
    EXPECT_EQ(segmentsOf("\xE0\x3F"), (S{{B, 2}}));
    EXPECT_EQ(segmentsOf(kanjiText(2) + "abc"), (S{{B, 7}}));
    // The count widths of the later groups make separate segments cheaper to keep.
    EXPECT_EQ(segmentsOf(std::string(300, 'x'), 1), (S{{B, 300}}));
}

TEST(QrEncoderSegments, CharacterHelpers) {
    const std::string alnum = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";
    for (int c = 0; c < 256; ++c) {
        const auto pos = alnum.find(static_cast<char>(c));
        EXPECT_EQ(QrEncoder::isAlnumChar(static_cast<uint8_t>(c)), pos != std::string::npos && c != 0) << c;
        if (pos != std::string::npos && c != 0) {
            EXPECT_EQ(QrEncoder::alnumValue(static_cast<uint8_t>(c)), int(pos));
        }
    }
    EXPECT_EQ(QrEncoder::kanjiValue(0x81, 0x40), 0);
    EXPECT_EQ(QrEncoder::kanjiValue(0x9F, 0xFC), 0x1E * 0xC0 + 0xBC);
    EXPECT_EQ(QrEncoder::kanjiValue(0xE0, 0x40), 0x1F * 0xC0);
    EXPECT_EQ(QrEncoder::kanjiValue(0xEB, 0xBF), 0x2A * 0xC0 + 0x7F);
}

// ---- Version choice, terminator and padding ---------------------------------------------------------

TEST(QrEncoderVersion, ChoiceExamples) {
    auto qr = newEncoder();
    ASSERT_TRUE(qr->encode(kM, 0, true, -1, "HELLO WORLD", 0));
    EXPECT_EQ(qr->version(), 1);
    EXPECT_EQ(qr->side(), 21);
    EXPECT_EQ(qr->mask(), 0);
    EXPECT_EQ(qr->segmentCount(), 1);
    EXPECT_EQ(qr->segmentMode(0), A);
    EXPECT_EQ(qr->segmentLength(0), 11);

    const std::string twenty(20, 'q');
    ASSERT_TRUE(qr->encode(kH, 0, true, -1, twenty.c_str(), 0));
    EXPECT_EQ(qr->version(), 3);
    ASSERT_TRUE(qr->encode(kH, 1, true, -1, twenty.c_str(), 0));
    EXPECT_EQ(qr->version(), 3);
    EXPECT_FALSE(qr->encode(kH, 1, false, -1, twenty.c_str(), 0));
    ASSERT_TRUE(qr->encode(kH, 4, false, -1, twenty.c_str(), 0));  // a larger version is kept
    EXPECT_EQ(qr->version(), 4);

    // 300 letters: 302 bytes in the first group, more than its 232; version 11 with a 16-bit count.
    const std::string letters(300, 'z');
    qr->setLevelForSegments(kL);
    ASSERT_TRUE(qr->encodeSegments(letters.data(), 300, 0));
    EXPECT_EQ((qr->dataBitCount() + 7) / 8, 302);
    EXPECT_EQ(QrEncoder::dataCodewords(9, kL), 232);
    ASSERT_TRUE(qr->encode(kL, 0, true, -1, letters.c_str(), 0));
    EXPECT_EQ(qr->version(), 11);
    EXPECT_EQ(qr->dataBitCount() - 4, 4 + 16 + 8 * 300);  // the terminator after the 16-bit count stream
    EXPECT_EQ(qr->dataCodeword(0), 0x40);                 // byte mode, count's high byte 0x01 ...
    EXPECT_EQ(qr->dataCodeword(1), 0x12);                 // ... 0x2C = 300
    EXPECT_EQ(qr->dataCodeword(2), 0xC7);
}

TEST(QrEncoderVersion, TerminatorAndPadCodewordsFillTheRest) {
    auto qr = newEncoder();
    ASSERT_TRUE(qr->encode(kL, 5, false, -1, "ABC", 0));
    EXPECT_EQ(qr->version(), 5);
    // 0010, count 000000011, "AB" in 11 bits, "C" in 6 bits, terminator 0000: 34 bits; padding from byte 5.
    const int stream[] = {0x20, 0x19, 0xCD, 0x30, 0x00};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(qr->dataCodeword(i), stream[i]) << i;
    const int data = QrEncoder::dataCodewords(5, kL);
    for (int i = 5; i < data; ++i) ASSERT_EQ(qr->dataCodeword(i), (i - 5) % 2 ? 17 : 236) << i;
    const auto found = decode(*qr);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], "ABC");
}

// ---- The finished matrix ---------------------------------------------------------------------------------

// The 15 format bits of the copy around the top-left finder, unmasked.
int formatBits(const QrEncoder& qr) {
    int bits = 0;
    for (int i = 0; i <= 5; ++i) bits |= qr.module(8, i) << i;
    bits |= qr.module(8, 7) << 6 | qr.module(8, 8) << 7 | qr.module(7, 8) << 8;
    for (int i = 9; i < 15; ++i) bits |= qr.module(14 - i, 8) << i;
    return bits ^ 0x5412;
}

// The same bits from the copy beside the top-right and bottom-left finders.
int secondFormatBits(const QrEncoder& qr) {
    const int n = qr.side();
    int bits = 0;
    for (int i = 0; i < 8; ++i) bits |= qr.module(n - 1 - i, 8) << i;
    for (int i = 8; i < 15; ++i) bits |= qr.module(8, n - 15 + i) << i;
    return bits ^ 0x5412;
}

TEST(QrEncoderMatrix, FormatVersionDarkModuleAndCells) {
    auto qr = newEncoder();
    const int levelBits[4] = {1, 0, 3, 2};  // L, M, Q, H
    for (int level = 0; level < 4; ++level) {
        for (int version : {6, 7, 21}) {
            SCOPED_TRACE("level " + std::to_string(level) + " v" + std::to_string(version));
            ASSERT_TRUE(qr->encode(level, version, false, -1, "FORMAT", 0));
            const int format = formatBits(*qr);
            EXPECT_EQ(format >> 13, levelBits[level]);
            EXPECT_EQ((format >> 10) & 7, qr->mask());
            EXPECT_EQ(secondFormatBits(*qr), format);
            const int n = qr->side();
            EXPECT_EQ(qr->module(8, n - 8), 1);
            for (int x = 0; x < QrEncoder::kMaxSide; ++x) {
                for (int y = 0; y < QrEncoder::kMaxSide; ++y) {
                    const int cell = qr->module(x, y);
                    ASSERT_TRUE(x < n && y < n ? (cell == 0 || cell == 1) : cell == 0) << x << "," << y;
                }
            }
            // Version information (versions 7 and up): 18 bits beside the top-right finder (bit i at
            // column n - 11 + i % 3, row i / 3) and the same transposed beside the bottom-left one.
            int versionBits = 0;
            int transposed = 0;
            for (int i = 0; i < 18; ++i) {
                versionBits |= qr->module(n - 11 + i % 3, i / 3) << i;
                transposed |= qr->module(i / 3, n - 11 + i % 3) << i;
            }
            if (version >= 7) {
                EXPECT_EQ(versionBits, version == 7 ? 0x07C94 : 0x15683);  // the standard's table
                EXPECT_EQ(transposed, versionBits);
            }
        }
    }
}

// ---- Masks and the penalty -------------------------------------------------------------------------------

// The penalty counted module by module, as plainly as it is defined.
int plainPenalty(const QrEncoder& qr) {
    const int n = qr.side();
    auto at = [&qr, n](bool row, int line, int k) {
        return k < 0 || k >= n ? 0 : (row ? qr.module(k, line) : qr.module(line, k));
    };
    int penalty = 0;
    for (int dir = 0; dir < 2; ++dir) {
        for (int line = 0; line < n; ++line) {
            int run = 1;
            for (int k = 1; k <= n; ++k) {
                if (k < n && at(dir, line, k) == at(dir, line, k - 1)) {
                    ++run;
                    continue;
                }
                if (run >= 5) penalty += run - 2;
                run = 1;
            }
            for (int j = 0; j + 7 <= n; ++j) {
                const int pattern[7] = {1, 0, 1, 1, 1, 0, 1};
                bool match = true;
                for (int k = 0; k < 7; ++k) match = match && at(dir, line, j + k) == pattern[k];
                if (!match || at(dir, line, j - 1) || at(dir, line, j + 7)) continue;
                const bool before = !at(dir, line, j - 2) && !at(dir, line, j - 3) && !at(dir, line, j - 4);
                const bool after = !at(dir, line, j + 8) && !at(dir, line, j + 9) && !at(dir, line, j + 10);
                if (before || after) penalty += 40;
            }
        }
    }
    int dark = 0;
    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) {
            dark += qr.module(x, y);
            if (x + 1 < n && y + 1 < n) {
                const int c = qr.module(x, y);
                if (qr.module(x + 1, y) == c && qr.module(x, y + 1) == c && qr.module(x + 1, y + 1) == c)
                    penalty += 3;
            }
        }
    }
    const int light = n * n - dark;
    int k = 50 - light * 100 / (n * n);
    if (k < 0) k = -k;
    return penalty + k / 5 * 10;
}

TEST(QrEncoderMask, PenaltyMatchesItsPlainCountAndTheFirstMinimumWins) {
    auto qr = newEncoder();
    struct Text {
        std::string text;
        int level;
    };
    const Text texts[] = {{"HELLO WORLD", kM},
                          {"https://example.com/?q=7", kM},
                          {mixedText(300), kQ},
                          {mixedText(2000), kL},
                          {std::string(60, '\0'), kH}};
    for (const Text& t : texts) {
        SCOPED_TRACE(t.text.size());
        int penalties[8];
        for (int mask = 0; mask < 8; ++mask) {
            ASSERT_TRUE(qr->encode(t.level, 0, true, mask, t.text.data(), static_cast<int>(t.text.size())));
            penalties[mask] = qr->maskPenalty();
            EXPECT_EQ(penalties[mask], plainPenalty(*qr)) << "mask " << mask;
        }
        int best = 0;
        for (int mask = 1; mask < 8; ++mask) {
            if (penalties[mask] < penalties[best]) best = mask;
        }
        ASSERT_TRUE(qr->encode(t.level, 0, true, -1, t.text.data(), static_cast<int>(t.text.size())));
        EXPECT_EQ(qr->mask(), best);
    }
}

// ---- Bad input
// ----------------------------------------------------------------------------------------------

TEST(QrEncoderBadInput, RefusedWithFalse) {
    auto qr = newEncoder();
    std::string alternating;
    for (int i = 0; i < 3000; ++i) alternating += (i % 2) ? 'A' : '1';
    const std::string tooLong = textOf(QrEncoder::kModeByte, 2954);
    struct Bad {
        const char* name;
        int level, version, mask;
        bool autoExtent;
        const char* text;
        int length;
    };
    const Bad bad[] = {
        {"empty", kL, 0, -1, true, "", 0},
        {"null", kL, 0, -1, true, nullptr, 5},
        {"level below", -1, 0, -1, true, "A", 0},
        {"level above", 4, 0, -1, true, "A", 0},
        {"version below", kL, -1, -1, true, "A", 0},
        {"version above", kL, 41, -1, true, "A", 0},
        {"mask below", kL, 0, -2, true, "A", 0},
        {"mask above", kL, 0, 8, true, "A", 0},
        {"too long for 40-L", kL, 0, -1, true, tooLong.c_str(), 0},
        {"too small without extent", kH, 1, -1, false, "aaaaaaaaaaaaaaaaaaaa", 0},
        {"more segments than the table", kL, 0, -1, true, alternating.c_str(), 0},
    };
    for (const Bad& b : bad) {
        EXPECT_FALSE(qr->encode(b.level, b.version, b.autoExtent, b.mask, b.text, b.length)) << b.name;
    }
    // The encoder stays usable.
    ASSERT_TRUE(qr->encode(kL, 0, true, -1, "AFTER", 0));
    EXPECT_EQ(decode(*qr), std::vector<std::string>{"AFTER"});
}

}  // namespace

#include "QrEncoder.h"

#include <array>
#include <cstring>

namespace {

// ---- Constant tables ----------------------------------------------------------------------------------

// Error-correction codewords per block, by level (L, M, Q, H) and version; the standard's block table.
constexpr int8_t kEcPerBlock[4][41] = {
    {0,  7,  10, 15, 20, 26, 18, 20, 24, 30, 18, 20, 24, 26, 30, 22, 24, 28, 30, 28, 28,
     28, 28, 30, 30, 26, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {0,  10, 16, 26, 18, 24, 16, 18, 22, 22, 26, 30, 22, 22, 24, 24, 28, 28, 26, 26, 26,
     26, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28},
    {0,  13, 22, 18, 26, 18, 24, 18, 22, 20, 24, 28, 26, 24, 20, 30, 24, 28, 28, 26, 30,
     28, 30, 30, 30, 30, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {0,  17, 28, 22, 16, 22, 28, 26, 26, 24, 28, 24, 28, 22, 24, 24, 30, 28, 28, 26, 28,
     30, 24, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
};

// Error-correction blocks, by level and version; the standard's block table.
constexpr int8_t kBlockCount[4][41] = {
    {0, 1, 1, 1,  1,  1,  2,  2,  2,  2,  4,  4,  4,  4,  4,  6,  6,  6,  6,  7, 8,
     8, 9, 9, 10, 12, 12, 12, 13, 14, 15, 16, 17, 18, 19, 19, 20, 21, 22, 24, 25},
    {0,  1,  1,  1,  2,  2,  4,  4,  4,  5,  5,  5,  8,  9,  9,  10, 10, 11, 13, 14, 16,
     17, 17, 18, 20, 21, 23, 25, 26, 28, 29, 31, 33, 35, 37, 38, 40, 43, 45, 47, 49},
    {0,  1,  1,  2,  2,  4,  4,  6,  6,  8,  8,  8,  10, 12, 16, 12, 17, 16, 18, 21, 20,
     23, 23, 25, 27, 29, 34, 34, 35, 38, 40, 43, 45, 48, 51, 53, 56, 59, 62, 65, 68},
    {0,  1,  1,  2,  4,  4,  4,  5,  6,  8,  8,  11, 11, 16, 16, 18, 16, 19, 21, 25, 25,
     25, 34, 30, 32, 35, 37, 40, 42, 45, 48, 51, 54, 57, 60, 63, 66, 70, 74, 77, 81},
};

// Fields of one record of the version table.
enum VersionField {
    kVersionNumber = 0,
    kTotalCodewords = 1,
    kDataCodewordsL = 2,  // then M, Q, H
    kAlignmentCount = 6,  // alignment centre coordinates other than 6
    kAlignmentFirst = 7,  // up to six coordinates, ascending
    kGroup1 = 13,         // per level: blocks, codewords per block, data codewords per block
    kGroup2 = 25,
    kVersionFields = 37,
};

using VersionTable = std::array<std::array<int32_t, kVersionFields>, 41>;

// The version table: record v describes version v (record 0 is all zero). The capacities follow from
// the symbol's layout (all modules less function patterns and format/version areas), the block
// structure from the block table above, and the alignment centres from their even spacing back from
// the far edge (version 32 has its own step).
constexpr VersionTable makeVersionTable() {
    VersionTable table{};
    for (int v = 1; v <= 40; ++v) {
        auto& r = table[v];
        int rawModules = (16 * v + 128) * v + 64;
        const int alignCount = v >= 2 ? v / 7 + 2 : 0;
        if (v >= 2) rawModules -= (25 * alignCount - 10) * alignCount - 55;
        if (v >= 7) rawModules -= 36;
        const int total = rawModules / 8;
        r[kVersionNumber] = v;
        r[kTotalCodewords] = total;
        if (v >= 2) {
            const int side = 17 + 4 * v;
            const int step = v == 32 ? 26 : (v * 4 + alignCount * 2 + 1) / (alignCount * 2 - 2) * 2;
            r[kAlignmentCount] = alignCount - 1;
            for (int i = 0; i < alignCount - 1; ++i) {
                r[kAlignmentFirst + alignCount - 2 - i] = side - 7 - i * step;
            }
        }
        for (int level = 0; level < 4; ++level) {
            const int blocks = kBlockCount[level][v];
            const int ec = kEcPerBlock[level][v];
            const int longBlocks = total % blocks;
            const int shortLength = total / blocks;
            r[kDataCodewordsL + level] = total - blocks * ec;
            r[kGroup1 + 3 * level] = blocks - longBlocks;
            r[kGroup1 + 3 * level + 1] = shortLength;
            r[kGroup1 + 3 * level + 2] = shortLength - ec;
            r[kGroup2 + 3 * level] = longBlocks;
            r[kGroup2 + 3 * level + 1] = longBlocks ? shortLength + 1 : 0;
            r[kGroup2 + 3 * level + 2] = longBlocks ? shortLength + 1 - ec : 0;
        }
    }
    return table;
}

constexpr VersionTable kVersionTable = makeVersionTable();

static_assert(kVersionTable[1][kTotalCodewords] == 26, "version 1 holds 26 codewords");
static_assert(kVersionTable[40][kTotalCodewords] == QrEncoder::kMaxCodewords, "version 40 total");
static_assert(kVersionTable[40][kDataCodewordsL] == QrEncoder::kMaxDataCodewords, "version 40-L data");
static_assert(kVersionTable[1][kDataCodewordsL + 1] == 16, "version 1-M data");
static_assert(kVersionTable[5][kGroup2 + 3 * 2] == 2 && kVersionTable[5][kGroup2 + 3 * 2 + 2] == 16,
              "version 5-Q second group");
static_assert(kVersionTable[7][kAlignmentFirst] == 22 && kVersionTable[7][kAlignmentFirst + 1] == 38,
              "version 7 alignment");
static_assert(kVersionTable[32][kAlignmentFirst] == 34, "version 32 alignment");

// The longest block, data and error correction, over every version and level.
constexpr int longestBlock() {
    int longest = 0;
    for (int v = 1; v <= 40; ++v) {
        for (int level = 0; level < 4; ++level) {
            const int second = kVersionTable[v][kGroup2 + 3 * level + 1];
            const int first = kVersionTable[v][kGroup1 + 3 * level + 1];
            longest = second > longest ? second : (first > longest ? first : longest);
        }
    }
    return longest;
}
static_assert(longestBlock() <= QrEncoder::kWorkAreaSize, "a block fits the work area");

// Character-count widths by mode (numeric, alphanumeric, byte, Kanji) and version group.
constexpr int kCountWidths[4][3] = {{10, 12, 14}, {9, 11, 13}, {8, 16, 16}, {8, 10, 12}};

// GF(256) over x^8 + x^4 + x^3 + x^2 + 1: exponent and logarithm tables.
struct GaloisTables {
    uint8_t exp[256];
    uint8_t log[256];
};

constexpr GaloisTables makeGaloisTables() {
    GaloisTables t{};
    int value = 1;
    for (int i = 0; i < 255; ++i) {
        t.exp[i] = static_cast<uint8_t>(value);
        t.log[value] = static_cast<uint8_t>(i);
        value <<= 1;
        if (value & 0x100) value ^= 0x11D;
    }
    t.exp[255] = t.exp[0];
    return t;
}

constexpr GaloisTables kGalois = makeGaloisTables();

constexpr int kMaxEcLength = 68;

// Generator polynomials (x - a^0)(x - a^1)...(x - a^(n-1)) for every error-correction length n used by
// a block (7, 10, 13, 15-18 and the even lengths 20-68), held as the exponents of a of the coefficients
// after the leading one, highest power first.
struct GeneratorTable {
    uint8_t exponents[kMaxEcLength + 1][kMaxEcLength];
};

constexpr GeneratorTable makeGeneratorTable() {
    GeneratorTable t{};
    for (int n = 1; n <= kMaxEcLength; ++n) {
        // coeff[0] is the leading one; coeff[k] the coefficient of x^(n-k).
        uint8_t coeff[kMaxEcLength + 1] = {1};
        for (int i = 0; i < n; ++i) {
            // Multiply by (x + a^i); in GF(2^8) minus is plus.
            for (int k = i + 1; k >= 1; --k) {
                const uint8_t times = coeff[k - 1] ? kGalois.exp[(kGalois.log[coeff[k - 1]] + i) % 255] : 0;
                coeff[k] = static_cast<uint8_t>(coeff[k] ^ times);
            }
        }
        for (int k = 1; k <= n; ++k) t.exponents[n][k - 1] = kGalois.log[coeff[k]];
    }
    return t;
}

constexpr GeneratorTable kGenerators = makeGeneratorTable();

// Rows of the finder and alignment patterns, most significant bit leftmost.
constexpr uint8_t kFinderRows[7] = {0x7F, 0x41, 0x5D, 0x5D, 0x5D, 0x41, 0x7F};
constexpr uint8_t kAlignmentRows[5] = {0x1F, 0x11, 0x15, 0x11, 0x1F};

// Format bits of the levels L, M, Q, H.
constexpr int kLevelFormatBits[4] = {1, 0, 3, 2};

int ceilDiv8(int bits) {
    return (bits + 7) / 8;
}

// ---- Packed lines for the penalty ---------------------------------------------------------------------
//
// A row or column of the symbol as bits: module k at bit k + kPad, light (0) around it, so that the
// light margin that the finder-like rule allows outside the symbol needs no special case. Lines of a
// symbol of side n take W = ceil((n + kPad) / 64) words; the work below is templated on W.

constexpr int kPad = 4;
constexpr int kMaxWords = 3;

struct Line {
    uint64_t w[kMaxWords];
};

// Bit p of the result is bit p + k of `a` (k from 1 to 63); zeros come in from the top.
template <int W>
inline Line shiftDown(const Line& a, int k) {
    Line r;
    for (int i = 0; i < W - 1; ++i) r.w[i] = a.w[i] >> k | a.w[i + 1] << (64 - k);
    r.w[W - 1] = a.w[W - 1] >> k;
    return r;
}

// Bit p of the result is bit p - k of `a`.
template <int W>
inline Line shiftUp(const Line& a, int k) {
    Line r;
    r.w[0] = a.w[0] << k;
    for (int i = 1; i < W; ++i) r.w[i] = a.w[i] << k | a.w[i - 1] >> (64 - k);
    return r;
}

// Bit count without relying on a processor instruction the build may not target.
inline int bitCount(uint64_t x) {
    x = x - ((x >> 1) & 0x5555555555555555ull);
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<int>((x * 0x0101010101010101ull) >> 56);
}

constexpr Line bitRange(int first, int last) {
    Line r{{0, 0, 0}};
    for (int p = first; p <= last; ++p) r.w[p >> 6] |= uint64_t{1} << (p & 63);
    return r;
}

inline void setBit(Line& line, int k) {
    line.w[(k + kPad) >> 6] |= uint64_t{1} << ((k + kPad) & 63);
}

// Runs of one colour of at least 5 in one line: each adds its length - 2. `same` marks the modules
// equal to their successor; a run of L modules is a group of L - 1 marks, and every group of g >= 4 marks
// leaves g - 3 marks in `four` (four marks in a row start there): L - 2 = (g - 3) + 2.
template <int W>
inline int runPenalty(const Line& a, const Line& compared) {
    const Line next = shiftDown<W>(a, 1);
    Line same;
    for (int i = 0; i < W; ++i) same.w[i] = ~(a.w[i] ^ next.w[i]) & compared.w[i];
    const Line s1 = shiftDown<W>(same, 1), s2 = shiftDown<W>(same, 2), s3 = shiftDown<W>(same, 3);
    Line four;
    for (int i = 0; i < W; ++i) four.w[i] = same.w[i] & s1.w[i] & s2.w[i] & s3.w[i];
    const Line before = shiftUp<W>(four, 1);
    int penalty = 0;
    for (int i = 0; i < W; ++i) {
        if (four.w[i] == 0) continue;
        penalty += bitCount(four.w[i]) + 2 * bitCount(four.w[i] & ~before.w[i]);
    }
    return penalty;
}

// Finder-like patterns (dark light dark dark dark light dark) with light (or the edge) on both ends and
// four light modules on at least one side: 40 each.
template <int W>
inline int finderPenalty(const Line& a) {
    const Line s1 = shiftDown<W>(a, 1), s2 = shiftDown<W>(a, 2), s3 = shiftDown<W>(a, 3),
               s4 = shiftDown<W>(a, 4), s5 = shiftDown<W>(a, 5), s6 = shiftDown<W>(a, 6);
    uint64_t any = 0;
    Line core;
    for (int i = 0; i < W; ++i) {
        core.w[i] = a.w[i] & ~s1.w[i] & s2.w[i] & s3.w[i] & s4.w[i] & ~s5.w[i] & s6.w[i];
        any |= core.w[i];
    }
    if (any == 0) return 0;  // the usual case: no 1:1:3:1:1 at all
    const Line s7 = shiftDown<W>(a, 7), s8 = shiftDown<W>(a, 8), s9 = shiftDown<W>(a, 9),
               s10 = shiftDown<W>(a, 10);
    const Line b1 = shiftUp<W>(a, 1), b2 = shiftUp<W>(a, 2), b3 = shiftUp<W>(a, 3), b4 = shiftUp<W>(a, 4);
    int count = 0;
    for (int i = 0; i < W; ++i) {
        const uint64_t framed = core.w[i] & ~b1.w[i] & ~s7.w[i];
        const uint64_t lightBefore = ~(b2.w[i] | b3.w[i] | b4.w[i]);
        const uint64_t lightAfter = ~(s8.w[i] | s9.w[i] | s10.w[i]);
        count += bitCount(framed & (lightBefore | lightAfter));
    }
    return 40 * count;
}

// 2 x 2 squares of one colour between two neighbouring lines: 3 each.
template <int W>
inline int blockPenalty(const Line& a, const Line& b, const Line& starts) {
    const Line an = shiftDown<W>(a, 1);
    const Line bn = shiftDown<W>(b, 1);
    int count = 0;
    for (int i = 0; i < W; ++i) {
        count += bitCount(~(a.w[i] ^ b.w[i]) & ~(an.w[i] ^ bn.w[i]) & ~(a.w[i] ^ an.w[i]) & starts.w[i]);
    }
    return 3 * count;
}

// The whole penalty of a symbol of side n given as its dark rows and columns.
template <int W>
int linesPenalty(const Line* rows, const Line* columns, int n) {
    const Line compared = bitRange(kPad, kPad + n - 2);  // every module but the last has a successor
    int penalty = 0;
    int dark = 0;
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < W; ++k) dark += bitCount(rows[i].w[k]);
        penalty += runPenalty<W>(rows[i], compared) + runPenalty<W>(columns[i], compared);
        penalty += finderPenalty<W>(rows[i]) + finderPenalty<W>(columns[i]);
        if (i + 1 < n) penalty += blockPenalty<W>(rows[i], rows[i + 1], compared);
    }
    const int total = n * n;
    int k = 50 - (total - dark) * 100 / total;
    if (k < 0) k = -k;
    return penalty + k / 5 * 10;
}

int linesPenalty(const Line* rows, const Line* columns, int n) {
    switch ((n + kPad + 63) / 64) {
        case 1:
            return linesPenalty<1>(rows, columns, n);
        case 2:
            return linesPenalty<2>(rows, columns, n);
        default:
            return linesPenalty<3>(rows, columns, n);
    }
}

// ---- Data masks ------------------------------------------------------------------------------------------

// Whether data mask `mask` inverts the module at column x, row y.
constexpr bool maskInverts(int mask, int x, int y) {
    switch (mask) {
        case 0:
            return (x + y) % 2 == 0;
        case 1:
            return y % 2 == 0;
        case 2:
            return x % 3 == 0;
        case 3:
            return (x + y) % 3 == 0;
        case 4:
            return (y / 2 + x / 3) % 2 == 0;
        case 5:
            return (x * y) % 2 + (x * y) % 3 == 0;
        case 6:
            return ((x * y) % 2 + (x * y) % 3) % 2 == 0;
        default:
            return ((x + y) % 2 + (x * y) % 3) % 2 == 0;
    }
}

// Every pattern repeats every 12 rows and every 12 columns: the lines of one period, as packed lines.
constexpr int kMaskPeriod = 12;
struct MaskLines {
    Line rows[8][kMaskPeriod];     // [mask][y % 12]: bit x + kPad set where the mask inverts (x, y)
    Line columns[8][kMaskPeriod];  // [mask][x % 12]: bit y + kPad set where the mask inverts (x, y)
};

constexpr MaskLines makeMaskLines() {
    MaskLines m{};
    for (int mask = 0; mask < 8; ++mask) {
        for (int r = 0; r < kMaskPeriod; ++r) {
            for (int k = 0; k < QrEncoder::kMaxSide; ++k) {
                const int bit = k + kPad;
                if (maskInverts(mask, k, r)) m.rows[mask][r].w[bit >> 6] |= uint64_t{1} << (bit & 63);
                if (maskInverts(mask, r, k)) m.columns[mask][r].w[bit >> 6] |= uint64_t{1} << (bit & 63);
            }
        }
    }
    return m;
}

constexpr MaskLines kMaskLines = makeMaskLines();

// The two places of format bit i (0 the least significant) in a symbol of side n: first the copy around
// the top-left finder, then the copy beside the other two.
void formatPositions(int i, int n, int* x, int* y) {
    if (i <= 5) {
        x[0] = 8, y[0] = i;
    } else if (i <= 7) {
        x[0] = 8, y[0] = i + 1;
    } else if (i == 8) {
        x[0] = 7, y[0] = 8;
    } else {
        x[0] = 14 - i, y[0] = 8;
    }
    if (i < 8) {
        x[1] = n - 1 - i, y[1] = 8;
    } else {
        x[1] = 8, y[1] = n - 15 + i;
    }
}

// The 15 format bits of a level's format bits and a mask: BCH(15,5) with generator 0x537, masked.
int formatBits(int levelBits, int mask) {
    const int data = levelBits << 3 | mask;
    int remainder = data;
    for (int i = 0; i < 10; ++i) remainder = (remainder << 1) ^ ((remainder >> 9) * 0x537);
    return (data << 10 | remainder) ^ 0x5412;
}

}  // namespace

// ---- Character helpers ------------------------------------------------------------------------------------

bool QrEncoder::isAlnumChar(uint8_t c) {
    if (isNumericChar(c) || (c >= 'A' && c <= 'Z')) return true;
    switch (c) {
        case ' ':
        case '$':
        case '%':
        case '*':
        case '+':
        case '-':
        case '.':
        case '/':
        case ':':
            return true;
        default:
            return false;
    }
}

int QrEncoder::alnumValue(uint8_t c) {
    if (isNumericChar(c)) return c - '0';
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    switch (c) {
        case ' ':
            return 36;
        case '$':
            return 37;
        case '%':
            return 38;
        case '*':
            return 39;
        case '+':
            return 40;
        case '-':
            return 41;
        case '.':
            return 42;
        case '/':
            return 43;
        default:
            return 44;  // ':'
    }
}

bool QrEncoder::isKanjiPair(uint8_t first, uint8_t second) {
    if (!((first >= 0x81 && first <= 0x9F) || (first >= 0xE0 && first <= 0xEB))) return false;
    if (second < 0x40) return false;
    if (first == 0x9F && second > 0xFC) return false;
    if (first == 0xEB && second > 0xBF) return false;
    return true;
}

int QrEncoder::kanjiValue(uint8_t first, uint8_t second) {
    const unsigned code = static_cast<unsigned>(first) << 8 | second;
    const unsigned low = (code - 0x8140u) & 0xFFFFu;
    const unsigned reduced = low <= 0x1EBCu ? low : ((code - 0xC140u) & 0xFFFFu);
    return static_cast<int>((reduced >> 8) * 0xC0 + (reduced & 0xFF));
}

// ---- Tables ---------------------------------------------------------------------------------------------

int QrEncoder::dataCodewords(int version, int level) {
    if (version < kMinVersion || version > kMaxVersion || level < kLevelL || level > kLevelH) return 0;
    return kVersionTable[version][kDataCodewordsL + level];
}

int QrEncoder::segmentBitLength(int mode, int length, int group) {
    if (mode < kModeNumeric || mode > kModeKanji || group < 0 || group > 2 || length < 0) return 0;
    const int header = 4 + kCountWidths[mode][group];
    switch (mode) {
        case kModeNumeric: {
            static constexpr int kTail[3] = {0, 4, 7};
            return header + 10 * (length / 3) + kTail[length % 3];
        }
        case kModeAlphanumeric:
            return header + 11 * (length / 2) + 6 * (length % 2);
        case kModeByte:
            return header + 8 * length;
        default:
            return header + 13 * (length / 2);
    }
}

// ---- Segments -------------------------------------------------------------------------------------------

bool QrEncoder::addSegment(int mode, int length) {
    if (m_segmentCount > 0 && m_segmentModes[m_segmentCount - 1] == mode) {
        m_segmentLengths[m_segmentCount - 1] += length;
        return true;
    }
    if (m_segmentCount == kMaxSegments) return false;
    m_segmentModes[m_segmentCount] = static_cast<uint8_t>(mode);
    m_segmentLengths[m_segmentCount] = length;
    ++m_segmentCount;
    return true;
}

void QrEncoder::removeSegment(int index) {
    const int after = m_segmentCount - index - 1;
    std::memmove(&m_segmentModes[index], &m_segmentModes[index + 1], after * sizeof(m_segmentModes[0]));
    std::memmove(&m_segmentLengths[index], &m_segmentLengths[index + 1], after * sizeof(m_segmentLengths[0]));
    --m_segmentCount;
}

int QrEncoder::segmentBits(int index, int group) const {
    return segmentBitLength(m_segmentModes[index], m_segmentLengths[index], group);
}

// Numeric and alphanumeric neighbours: one alphanumeric segment, or the short one folded into a byte
// neighbour, whichever is shorter than keeping them apart.
void QrEncoder::mergeNumericAlphanumeric(int group) {
    int i = 0;
    while (i < m_segmentCount - 1) {
        const int modeA = m_segmentModes[i];
        const int modeB = m_segmentModes[i + 1];
        const bool pair = (modeA == kModeNumeric && modeB == kModeAlphanumeric) ||
                          (modeA == kModeAlphanumeric && modeB == kModeNumeric);
        if (!pair) {
            ++i;
            continue;
        }
        const int a = segmentBits(i, group);
        const int b = segmentBits(i + 1, group);
        const int m =
            segmentBitLength(kModeAlphanumeric, m_segmentLengths[i] + m_segmentLengths[i + 1], group);
        if (m >= a + b) {
            ++i;
            continue;
        }
        bool left = false;
        bool right = false;
        int costLeft = 0;
        int costRight = 0;
        if (i > 0 && m_segmentModes[i - 1] == kModeByte) {
            const int p = m_segmentLengths[i - 1];
            costLeft = segmentBitLength(kModeByte, p + m_segmentLengths[i], group) + b;
            left = costLeft <= segmentBitLength(kModeByte, p, group) + m;
        }
        if (i + 2 < m_segmentCount && m_segmentModes[i + 2] == kModeByte) {
            const int q = m_segmentLengths[i + 2];
            costRight = segmentBitLength(kModeByte, m_segmentLengths[i + 1] + q, group) + a;
            right = costRight <= segmentBitLength(kModeByte, q, group) + m;
        }
        if (!left && !right) {
            if (i + 2 < m_segmentCount && m_segmentModes[i + 2] == kModeAlphanumeric) {
                m_segmentLengths[i + 1] += m_segmentLengths[i + 2];
                removeSegment(i + 2);
            }
            m_segmentModes[i] = kModeAlphanumeric;
            m_segmentLengths[i] += m_segmentLengths[i + 1];
            removeSegment(i + 1);
            if (i > 0 && m_segmentModes[i - 1] == kModeAlphanumeric) {
                m_segmentLengths[i - 1] += m_segmentLengths[i];
                removeSegment(i);
            }
        } else if (left && (!right || costLeft < costRight)) {
            m_segmentLengths[i - 1] += m_segmentLengths[i];
            removeSegment(i);
        } else {
            m_segmentModes[i + 1] = kModeByte;
            m_segmentLengths[i + 1] += m_segmentLengths[i + 2];
            removeSegment(i + 2);
        }
    }
}

// Neighbours that cost fewer bits as one byte segment (counting the headers a byte neighbour saves) are
// absorbed into byte mode.
void QrEncoder::absorbIntoBytes(int group) {
    const int byteHeader = 4 + kCountWidths[kModeByte][group];
    int i = 0;
    while (i < m_segmentCount - 1) {
        const int s = segmentBits(i, group) + segmentBits(i + 1, group);
        int m = segmentBitLength(kModeByte, m_segmentLengths[i] + m_segmentLengths[i + 1], group);
        if (i > 0 && m_segmentModes[i - 1] == kModeByte) m -= byteHeader;
        if (i + 2 < m_segmentCount && m_segmentModes[i + 2] == kModeByte) m -= byteHeader;
        if (s <= m) {
            ++i;
            continue;
        }
        if (i > 0 && m_segmentModes[i - 1] == kModeByte) {
            m_segmentLengths[i - 1] += m_segmentLengths[i];
            removeSegment(i);
            --i;
        }
        if (i + 2 < m_segmentCount && m_segmentModes[i + 2] == kModeByte) {
            m_segmentLengths[i + 1] += m_segmentLengths[i + 2];
            removeSegment(i + 2);
        }
        m_segmentModes[i] = kModeByte;
        m_segmentLengths[i] += m_segmentLengths[i + 1];
        removeSegment(i + 1);
        if (i > 0) --i;
    }
}

int QrEncoder::appendBits(int position, uint32_t value, int count) {
    if (position < 0 || position + count > kMaxDataBits) {
        m_dataBitCount = -1;
        return -1;
    }
    for (int k = count - 1; k >= 0; --k, ++position) {
        if ((value >> k) & 1) m_dataCodewords[position >> 3] |= static_cast<uint8_t>(0x80 >> (position & 7));
    }
    m_dataBitCount = position;
    return position;
}

bool QrEncoder::writeSegments(const char* text, int group) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    int pos = 0;
    int offset = 0;
    for (int s = 0; s < m_segmentCount && pos >= 0; ++s) {
        const int mode = m_segmentModes[s];
        const int length = m_segmentLengths[s];
        const uint8_t* p = bytes + offset;
        static constexpr uint32_t kIndicators[4] = {0x1, 0x2, 0x4, 0x8};
        pos = appendBits(pos, kIndicators[mode], 4);
        pos = appendBits(pos, static_cast<uint32_t>(mode == kModeKanji ? length / 2 : length),
                         kCountWidths[mode][group]);
        int k = 0;
        switch (mode) {
            case kModeNumeric:
                for (; k + 3 <= length; k += 3) {
                    pos =
                        appendBits(pos, (p[k] - '0') * 100u + (p[k + 1] - '0') * 10u + (p[k + 2] - '0'), 10);
                }
                if (length - k == 2) pos = appendBits(pos, (p[k] - '0') * 10u + (p[k + 1] - '0'), 7);
                if (length - k == 1) pos = appendBits(pos, p[k] - '0', 4);
                break;
            case kModeAlphanumeric:
                for (; k + 2 <= length; k += 2) {
                    pos = appendBits(pos, alnumValue(p[k]) * 45u + alnumValue(p[k + 1]), 11);
                }
                if (k < length) pos = appendBits(pos, alnumValue(p[k]), 6);
                break;
            case kModeByte:
                for (; k < length; ++k) pos = appendBits(pos, p[k], 8);
                break;
            default:
                for (; k + 2 <= length; k += 2) pos = appendBits(pos, kanjiValue(p[k], p[k + 1]), 13);
                break;
        }
        offset += length;
    }
    return pos >= 0;
}

bool QrEncoder::encodeSegments(const char* text, int length, int group) {
    m_segmentCount = 0;
    m_dataBitCount = 0;
    std::memset(m_dataCodewords, 0, sizeof(m_dataCodewords));
    if (text == nullptr || length < 1 || group < 0 || group > 2) return false;

    // 1. Classify.
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    for (int i = 0; i < length;) {
        int mode = kModeByte;
        int taken = 1;
        if (i + 1 < length && isKanjiPair(bytes[i], bytes[i + 1])) {
            mode = kModeKanji;
            taken = 2;
        } else if (isNumericChar(bytes[i])) {
            mode = kModeNumeric;
        } else if (isAlnumChar(bytes[i])) {
            mode = kModeAlphanumeric;
        }
        if (!addSegment(mode, taken)) {
            m_segmentCount = 0;
            return false;
        }
        i += taken;
    }
    // 2. and 3. Merge.
    mergeNumericAlphanumeric(group);
    absorbIntoBytes(group);
    // 4. Write.
    return writeSegments(text, group);
}

int QrEncoder::chooseVersion(int requestedVersion, const char* text, int length) {
    static constexpr int kGroupFirst[3] = {1, 10, 27};
    static constexpr int kGroupLast[3] = {9, 26, 40};
    for (int group = versionGroup(requestedVersion); group < 3; ++group) {
        if (!encodeSegments(text, length, group)) continue;
        const int bytes = ceilDiv8(m_dataBitCount);
        for (int v = kGroupFirst[group]; v <= kGroupLast[group]; ++v) {
            if (dataCodewords(v, m_level) >= bytes) return v;
        }
    }
    return 0;
}

// ---- Error correction -----------------------------------------------------------------------------------

void QrEncoder::reedSolomon(uint8_t* work, int dataLength, int ecLength) {
    const uint8_t* generator = kGenerators.exponents[ecLength];
    for (int i = 0; i < dataLength; ++i) {
        const uint8_t lead = work[i];
        if (lead == 0) continue;
        const int logLead = kGalois.log[lead];
        uint8_t* following = work + i + 1;
        for (int k = 0; k < ecLength; ++k) {
            following[k] ^= kGalois.exp[(logLead + generator[k]) % 255];
        }
    }
}

// ---- encode -----------------------------------------------------------------------------------------------

bool QrEncoder::encode(int level, int version, bool autoExtent, int mask, const char* text, int length) {
    m_version = 0;
    m_side = 0;
    if (level < kLevelL || level > kLevelH || version < 0 || version > kMaxVersion || mask < -1 || mask > 7 ||
        text == nullptr) {
        return false;
    }
    // 1.
    m_level = level;
    m_mask = mask;
    if (length < 1) length = static_cast<int>(strnlen(text, 0x7FFFFFFF));
    if (length < 1) return false;
    // 2. and 3.
    const int chosen = chooseVersion(version, text, length);
    if (chosen == 0) return false;
    if (version != 0 && version < chosen && !autoExtent) return false;
    m_version = (version != 0 && version >= chosen) ? version : chosen;
    const int32_t* record = kVersionTable[m_version].data();
    const int dataCount = record[kDataCodewordsL + level];

    // 4. Terminator (the data area was cleared, so the bits up to the byte boundary are 0).
    const int terminator = dataCount * 8 - m_dataBitCount < 4 ? dataCount * 8 - m_dataBitCount : 4;
    if (terminator > 0) appendBits(m_dataBitCount, 0, terminator);
    // 5. Pad codewords.
    for (int i = ceilDiv8(m_dataBitCount), k = 0; i < dataCount; ++i, ++k) {
        m_dataCodewords[i] = (k & 1) ? 17 : 236;
    }

    // 6. and 7. Blocks, error correction, interleaving.
    m_totalCodewords = record[kTotalCodewords];
    std::memset(m_codewords, 0, sizeof(m_codewords));
    const int blocks1 = record[kGroup1 + 3 * level];
    const int data1 = record[kGroup1 + 3 * level + 2];
    const int blocks2 = record[kGroup2 + 3 * level];
    const int blockCount = blocks1 + blocks2;
    const int ecLength = record[kGroup1 + 3 * level + 1] - data1;
    const int dataPart = dataCount;
    int offset = 0;
    for (int b = 0; b < blockCount; ++b) {
        const int dataLength = b < blocks1 ? data1 : data1 + 1;
        std::memset(m_rsWork, 0, sizeof(m_rsWork));
        std::memcpy(m_rsWork, m_dataCodewords + offset, dataLength);
        offset += dataLength;
        for (int k = 0; k < data1; ++k) m_codewords[k * blockCount + b] = m_rsWork[k];
        if (b >= blocks1) m_codewords[data1 * blockCount + (b - blocks1)] = m_rsWork[data1];
        reedSolomon(m_rsWork, dataLength, ecLength);
        for (int k = 0; k < ecLength; ++k)
            m_codewords[dataPart + k * blockCount + b] = m_rsWork[dataLength + k];
    }

    // 8.
    m_side = 17 + 4 * m_version;
    placeModules();
    return true;
}

// ---- Module placement -----------------------------------------------------------------------------------

void QrEncoder::setFunction(int x, int y, bool dark) {
    m_modules[x][y] = dark ? (kFunction | kFunctionDark) : kFunction;
}

void QrEncoder::placeFinderPattern(int left, int top) {
    for (int dy = -1; dy <= 7; ++dy) {
        for (int dx = -1; dx <= 7; ++dx) {
            const int x = left + dx;
            const int y = top + dy;
            if (x < 0 || y < 0 || x >= m_side || y >= m_side) continue;
            const bool inside = dx >= 0 && dx <= 6 && dy >= 0 && dy <= 6;
            setFunction(x, y, inside && ((kFinderRows[dy] >> (6 - dx)) & 1));
        }
    }
}

void QrEncoder::placeAlignmentPattern(int centreX, int centreY) {
    for (int dy = 0; dy < 5; ++dy) {
        for (int dx = 0; dx < 5; ++dx) {
            setFunction(centreX - 2 + dx, centreY - 2 + dy, (kAlignmentRows[dy] >> (4 - dx)) & 1);
        }
    }
}

void QrEncoder::placeVersionInfo() {
    if (m_version < 7) return;
    int remainder = m_version;
    for (int i = 0; i < 12; ++i) remainder = (remainder << 1) ^ ((remainder >> 11) * 0x1F25);
    const int bits = m_version << 12 | remainder;
    for (int i = 0; i < 18; ++i) {
        const bool dark = (bits >> i) & 1;
        const int a = m_side - 11 + i % 3;
        const int b = i / 3;
        setFunction(a, b, dark);
        setFunction(b, a, dark);
    }
}

void QrEncoder::placeFormatInfo(int mask) {
    const int bits = formatBits(kLevelFormatBits[m_level], mask);
    for (int i = 0; i < 15; ++i) {
        int x[2], y[2];
        formatPositions(i, m_side, x, y);
        setFunction(x[0], y[0], (bits >> i) & 1);
        setFunction(x[1], y[1], (bits >> i) & 1);
    }
    setFunction(8, m_side - 8, true);  // the dark module
}

void QrEncoder::placeFunctionPatterns() {
    const int n = m_side;
    placeFinderPattern(0, 0);
    placeFinderPattern(n - 7, 0);
    placeFinderPattern(0, n - 7);
    // Format areas, reserved as light until a mask's format information is written.
    for (int i = 0; i < 9; ++i) {
        setFunction(8, i, false);
        setFunction(i, 8, false);
    }
    for (int i = 0; i < 8; ++i) {
        setFunction(n - 1 - i, 8, false);
        setFunction(8, n - 1 - i, false);
    }
    placeVersionInfo();
    // Alignment patterns at every pair of centres, except where a finder already is.
    const int32_t* record = kVersionTable[m_version].data();
    int centres[7] = {6};
    const int centreCount = 1 + record[kAlignmentCount];
    for (int i = 1; i < centreCount; ++i) centres[i] = record[kAlignmentFirst + i - 1];
    if (m_version >= 2) {
        for (int i = 0; i < centreCount; ++i) {
            for (int j = 0; j < centreCount; ++j) {
                if (m_modules[centres[i]][centres[j]] & kFunction) continue;
                placeAlignmentPattern(centres[i], centres[j]);
            }
        }
    }
    // Timing patterns.
    for (int i = 8; i <= n - 9; ++i) {
        setFunction(i, 6, i % 2 == 0);
        setFunction(6, i, i % 2 == 0);
    }
}

void QrEncoder::placeCodewords() {
    const int n = m_side;
    const int totalBits = m_totalCodewords * 8;
    int index = 0;
    for (int right = n - 1; right >= 1; right -= 2) {
        if (right == 6) right = 5;  // the vertical timing pattern takes column 6
        const bool upward = ((right + 1) & 2) == 0;
        for (int step = 0; step < n; ++step) {
            const int y = upward ? n - 1 - step : step;
            for (int j = 0; j < 2; ++j) {
                const int x = right - j;
                if (m_modules[x][y] & kFunction) continue;
                if (index < totalBits && ((m_codewords[index >> 3] >> (7 - (index & 7))) & 1)) {
                    m_modules[x][y] = kDataRaw;
                }
                ++index;
            }
        }
    }
}

void QrEncoder::applyMask(int mask) {
    for (int x = 0; x < m_side; ++x) {
        const Line& pattern = kMaskLines.columns[mask][x % kMaskPeriod];
        uint8_t* column = m_modules[x];
        for (int y = 0; y < m_side; ++y) {
            const int bit = y + kPad;
            const uint8_t inverts = static_cast<uint8_t>((pattern.w[bit >> 6] >> (bit & 63)) & 1);
            const uint8_t c = column[y];
            // Function modules (0x20) keep bit 0x01 clear; data modules take their raw bit, inverted
            // where the pattern says.
            const uint8_t masked = static_cast<uint8_t>(((c >> 1) ^ inverts) & 1 & ~(c >> 5));
            column[y] = static_cast<uint8_t>((c & ~1) | masked);
        }
    }
}

// Every mask is scored on packed lines: the raw data bits, the data-module places and the dark function
// modules are packed once, and each mask's symbol is then put together a line at a time; the format
// information of the mask is added bit by bit. The result is the penalty that maskPenalty would give
// after applying the mask and writing its format information.
int QrEncoder::chooseMask() const {
    const int n = m_side;
    Line rawRows[kMaxSide], dataRows[kMaxSide], darkRows[kMaxSide];
    Line rawColumns[kMaxSide], dataColumns[kMaxSide], darkColumns[kMaxSide];
    std::memset(rawRows, 0, sizeof(Line) * n);
    std::memset(dataRows, 0, sizeof(Line) * n);
    std::memset(darkRows, 0, sizeof(Line) * n);
    std::memset(rawColumns, 0, sizeof(Line) * n);
    std::memset(dataColumns, 0, sizeof(Line) * n);
    std::memset(darkColumns, 0, sizeof(Line) * n);
    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) {
            const uint8_t c = m_modules[x][y];
            if (c & kFunction) {
                if (c & kFunctionDark) setBit(darkRows[y], x), setBit(darkColumns[x], y);
            } else {
                setBit(dataRows[y], x), setBit(dataColumns[x], y);
                if (c & kDataRaw) setBit(rawRows[y], x), setBit(rawColumns[x], y);
            }
        }
    }
    Line rows[kMaxSide], columns[kMaxSide];
    int best = 0;
    int bestPenalty = 0;
    for (int mask = 0; mask < 8; ++mask) {
        for (int i = 0; i < n; ++i) {
            const Line& rowPattern = kMaskLines.rows[mask][i % kMaskPeriod];
            const Line& columnPattern = kMaskLines.columns[mask][i % kMaskPeriod];
            for (int k = 0; k < kMaxWords; ++k) {
                rows[i].w[k] = darkRows[i].w[k] | ((rawRows[i].w[k] ^ rowPattern.w[k]) & dataRows[i].w[k]);
                columns[i].w[k] =
                    darkColumns[i].w[k] | ((rawColumns[i].w[k] ^ columnPattern.w[k]) & dataColumns[i].w[k]);
            }
        }
        // The format areas were reserved light: only their dark bits and the dark module are added.
        const int bits = formatBits(kLevelFormatBits[m_level], mask);
        for (int i = 0; i < 15; ++i) {
            if (!((bits >> i) & 1)) continue;
            int x[2], y[2];
            formatPositions(i, n, x, y);
            for (int copy = 0; copy < 2; ++copy)
                setBit(rows[y[copy]], x[copy]), setBit(columns[x[copy]], y[copy]);
        }
        setBit(rows[n - 8], 8), setBit(columns[8], n - 8);
        const int penalty = linesPenalty(rows, columns, n);
        if (mask == 0 || penalty < bestPenalty) {
            best = mask;
            bestPenalty = penalty;
        }
    }
    return best;
}

void QrEncoder::placeModules() {
    std::memset(m_modules, 0, sizeof(m_modules));
    placeFunctionPatterns();
    placeCodewords();
    if (m_mask < 0) m_mask = chooseMask();  // the first mask with the lowest penalty
    applyMask(m_mask);
    placeFormatInfo(m_mask);
    for (int x = 0; x < m_side; ++x) {
        for (int y = 0; y < m_side; ++y) {
            const uint8_t c = m_modules[x][y];
            m_modules[x][y] = static_cast<uint8_t>(((c >> 4) | c) & 1);
        }
    }
}

// ---- Penalty ----------------------------------------------------------------------------------------------

int QrEncoder::maskPenalty() const {
    const int n = m_side;
    if (n < 21 || n > kMaxSide) return 0;
    Line rows[kMaxSide];
    Line columns[kMaxSide];
    std::memset(rows, 0, sizeof(Line) * n);
    std::memset(columns, 0, sizeof(Line) * n);
    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) {
            const uint8_t c = m_modules[x][y];
            if ((c | c >> 4) & 1) setBit(rows[y], x), setBit(columns[x], y);
        }
    }
    return linesPenalty(rows, columns, n);
}

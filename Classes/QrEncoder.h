#pragma once

// QrEncoder: turns a text into a QR Code symbol (ISO/IEC 18004, Model 2) and leaves it as a square
// matrix of dark and light modules.
//
//   QrEncoder qr;                                  // a plain value of about 53 KB: mind small stacks
//   if (qr.encode(QrEncoder::kLevelM, 0, true, -1, "HELLO WORLD", 0)) {
//       for (int y = 0; y < qr.side(); ++y)
//           for (int x = 0; x < qr.side(); ++x) paint(x, y, qr.module(x, y));  // 1 dark, 0 light
//   }
//
// What it covers: versions 1 to 40, error-correction levels L, M, Q and H, the four modes numeric,
// alphanumeric, byte and Kanji (Kanji as Shift JIS byte pairs), with the standard's function patterns,
// Reed-Solomon error correction per block, block interleaving, zig-zag placement, the eight data masks,
// and format and version information.
//
// What is its own:
//   - the levels are numbered 0 = L, 1 = M, 2 = Q, 3 = H (the format bits are derived from that);
//   - the text is split into segments by fixed passes (see encodeSegments) rather than by an optimal
//     search, and the version is chosen group by group (see chooseVersion);
//   - the automatic mask is the first one with the lowest penalty (see maskPenalty).
//
// Storage: everything lives inside the object, in arrays of fixed size; encoding allocates nothing and
// touches no engine, script, file or thread. The constant tables are shared and read-only, so separate
// encoders may run on separate threads; one encoder is used by one thread at a time.
//
// Limits: a text of at most 2956 segments after classification (longer alternations of modes are
// refused), a data bit stream of at most 23648 bits (2956 bytes, the data capacity of version 40-L).

#include <cstdint>

class QrEncoder {
public:
    /// Error-correction levels, tolerating about 7, 15, 25 and 30 % of damaged codewords.
    enum Level { kLevelL = 0, kLevelM = 1, kLevelQ = 2, kLevelH = 3 };

    /// Segment modes, as they are stored in the segment table.
    enum Mode { kModeNumeric = 0, kModeAlphanumeric = 1, kModeByte = 2, kModeKanji = 3 };

    static constexpr int kMinVersion = 1;
    static constexpr int kMaxVersion = 40;
    static constexpr int kMaxSide = 177;            // 17 + 4 x 40
    static constexpr int kMaxDataCodewords = 2956;  // version 40-L
    static constexpr int kMaxCodewords = 3706;      // version 40, data and error correction
    static constexpr int kMaxSegments = 2956;
    static constexpr int kMaxDataBits = kMaxDataCodewords * 8;
    static constexpr int kWorkAreaSize = 153;  // the longest block with its error correction

    QrEncoder() = default;

    // ---- The one call ------------------------------------------------------------------------------

    /// Encodes `text` and fills the whole object; true when the symbol was built.
    ///
    ///   level       0 to 3 (L, M, Q, H)
    ///   version     0 to choose the smallest version that fits, or 1 to 40
    ///   autoExtent  whether a requested version that is too small may be replaced by the smallest one
    ///               that fits (false: the call fails instead)
    ///   mask        -1 to choose the mask by penalty, or 0 to 7 for that pattern
    ///   text        the bytes to encode; length < 1 means the text ends at its first zero byte, else
    ///               exactly `length` bytes are taken (zero bytes included, as byte mode)
    ///
    /// False when: the text is empty or null; level, version or mask is out of its range; the text
    /// classifies into more than kMaxSegments segments; its bit stream does not fit version 40 at the
    /// level; a requested version is too small and autoExtent is false. After a failure the matrix is
    /// of no use. After success: version(), mask() and side() tell what was built, and module(x, y)
    /// is 1 (dark) or 0 (light) for x, y below side(); every cell outside the square is 0.
    bool encode(int level, int version, bool autoExtent, int mask, const char* text, int length);

    int level() const { return m_level; }
    int version() const { return m_version; }
    /// The mask in use after encode (0 to 7); before, the requested one.
    int mask() const { return m_mask; }
    /// Modules per side: 17 + 4 x version (21 to 177).
    int side() const { return m_side; }
    /// Cell (x, y): x the column from the left, y the row from the top; 0 outside the matrix.
    int module(int x, int y) const {
        return (x >= 0 && y >= 0 && x < kMaxSide && y < kMaxSide) ? m_modules[x][y] : 0;
    }

    // ---- The steps beneath encode, public so they can be checked one by one -------------------------

    /// Classifies and merges the text into segments for version group `group` (0: versions 1-9,
    /// 1: 10-26, 2: 27-40) and writes the data bit stream (mode indicators, character counts, data);
    /// no terminator or padding. Clears the segment table, the data area and the bit count first.
    ///
    /// The passes:
    ///  1. Classify: a Kanji pair (first byte 0x81-0x9F or 0xE0-0xEB, second at least 0x40, at most
    ///     0xFC after 0x9F and at most 0xBF after 0xEB) is one Kanji character; else "0"-"9" are
    ///     numeric, the rest of the 45 alphanumeric characters alphanumeric, every other byte byte mode.
    ///     Neighbours of one mode form one segment.
    ///  2. Numeric and alphanumeric neighbours are joined into alphanumeric, or into a byte neighbour,
    ///     when that is shorter (ties keep them apart).
    ///  3. Neighbours that would be shorter as byte mode are absorbed into byte segments.
    /// False when the classification needs more than kMaxSegments segments, or the stream would end
    /// beyond kMaxDataBits (dataBitCount() is then -1). `length` must be at least 1. A segment longer
    /// than its count width can say gets the low bits of its count; no version of that group holds such
    /// a stream, so chooseVersion never takes it.
    bool encodeSegments(const char* text, int length, int group);

    /// The smallest version, starting in the group of `requestedVersion` (0 counts as the first), whose
    /// data codewords at the current level hold the stream that encodeSegments builds for its group;
    /// groups are tried in turn up to the third. 0 when none does. The stream of the group that
    /// answered is left in the object. Uses the level stored by encode (or setLevelForSegments).
    int chooseVersion(int requestedVersion, const char* text, int length);

    /// Sets the level that chooseVersion uses, for calls outside encode. Levels outside 0-3 are ignored.
    void setLevelForSegments(int level) {
        if (level >= kLevelL && level <= kLevelH) m_level = level;
    }

    /// Bits of one segment of `length` text bytes (a Kanji character counts 2) in version group `group`:
    /// the 4-bit mode indicator, the character count and the data.
    static int segmentBitLength(int mode, int length, int group);

    /// Data codewords of (version, level); 0 out of range.
    static int dataCodewords(int version, int level);
    /// Version group of a version: 0 for 1-9 (and 0), 1 for 10-26, 2 for 27-40.
    static int versionGroup(int version) { return version >= 27 ? 2 : (version >= 10 ? 1 : 0); }

    int segmentCount() const { return m_segmentCount; }
    /// Mode (Mode) and length in text bytes of segment i; -1 out of range.
    int segmentMode(int i) const { return (i >= 0 && i < m_segmentCount) ? m_segmentModes[i] : -1; }
    int segmentLength(int i) const { return (i >= 0 && i < m_segmentCount) ? m_segmentLengths[i] : -1; }
    /// Bits written into the data codewords; -1 after an overflow.
    int dataBitCount() const { return m_dataBitCount; }
    /// Data codeword i of the stream (after encode: with terminator and padding); 0 out of range.
    int dataCodeword(int i) const { return (i >= 0 && i < kMaxDataCodewords) ? m_dataCodewords[i] : 0; }

    /// The penalty of the symbol as it stands (any state in which dark = 0x10 or 0x01): the sum of
    ///  - runs: every maximal run of one colour of at least 5 modules in a row or a column adds its
    ///    length - 2;
    ///  - blocks: every 2 x 2 square of one colour adds 3 (squares overlap);
    ///  - finder-like: every 1:1:3:1:1 dark-light pattern in a row or column with a light module (or the
    ///    edge) on both ends and three more light modules (or the edge) on at least one side adds 40;
    ///  - balance: (|50 - light x 100 / n^2| / 5) x 10 with integer divisions.
    /// Evaluated on packed bit rows and columns.
    int maskPenalty() const;

    // ---- Character helpers --------------------------------------------------------------------------

    static bool isNumericChar(uint8_t c) { return c >= '0' && c <= '9'; }
    /// One of the 45 characters of the alphanumeric mode: 0-9, A-Z, space, $ % * + - . / :
    static bool isAlnumChar(uint8_t c);
    /// Value of an alphanumeric character: digits 0-9, A-Z 10-35, then space $ % * + - . / : as 36-44.
    static int alnumValue(uint8_t c);
    /// Whether bytes (first, second) form one Kanji character (see encodeSegments).
    static bool isKanjiPair(uint8_t first, uint8_t second);
    /// The 13-bit value of a Kanji pair.
    static int kanjiValue(uint8_t first, uint8_t second);

private:
    int appendBits(int position, uint32_t value, int count);
    void reedSolomon(uint8_t* work, int dataLength, int ecLength);
    void placeModules();
    void placeFunctionPatterns();
    void placeFinderPattern(int left, int top);
    void placeAlignmentPattern(int centreX, int centreY);
    void placeVersionInfo();
    void placeCodewords();
    void applyMask(int mask);
    int chooseMask() const;
    void placeFormatInfo(int mask);
    void setFunction(int x, int y, bool dark);
    bool addSegment(int mode, int length);
    void removeSegment(int index);
    int segmentBits(int index, int group) const;
    void mergeNumericAlphanumeric(int group);
    void absorbIntoBytes(int group);
    bool writeSegments(const char* text, int group);

    // Cell flags while the symbol is built.
    static constexpr uint8_t kFunction = 0x20;
    static constexpr uint8_t kFunctionDark = 0x10;
    static constexpr uint8_t kDataRaw = 0x02;
    static constexpr uint8_t kDataMasked = 0x01;

    int32_t m_level = 0;                              // 0 = L, 1 = M, 2 = Q, 3 = H
    int32_t m_version = 0;                            // version in use, 1 to 40
    int32_t m_mask = -1;                              // requested mask, then the mask in use
    int32_t m_side = 0;                               // modules per side
    uint8_t m_modules[kMaxSide][kMaxSide] = {};       // [x][y]: column, row
    int32_t m_dataBitCount = 0;                       // bits in the data codewords, -1 after overflow
    uint8_t m_dataCodewords[kMaxDataCodewords] = {};  // data bit stream, MSB first
    int32_t m_segmentCount = 0;                       // entries in the two segment tables
    uint8_t m_segmentModes[kMaxSegments] = {};        // Mode of each segment
    int32_t m_segmentLengths[kMaxSegments] = {};      // text bytes of each segment
    int32_t m_totalCodewords = 0;                     // codewords of the chosen version
    uint8_t m_codewords[kMaxCodewords] = {};          // interleaved data, then interleaved EC codewords
    uint8_t m_rsWork[kWorkAreaSize] = {};             // one block's data and room for its EC codewords
};

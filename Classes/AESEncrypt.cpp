/*
 * Implements single-block AES-128 encryption and decryption on a 4x4 byte state, plus conversion
 * between 16 bytes and comma-terminated decimal text. The substitution tables are computed at
 * compile time from finite-field arithmetic. The constructor copies them into the object and
 * expands the key into 11 round keys before any block is processed. Cipher and InvCipher load a
 * block column by column, run the round steps in opposite orders over the same round keys, and
 * write the state back in that layout. The byte-list helpers do not use the cipher.
 */
#include "AESEncrypt.h"

#include <cstdint>
#include <cstring>

namespace {

using Table = std::array<unsigned char, 256>;

constexpr unsigned char rotateLeft8(unsigned char x, unsigned n) {
    // Called only with n from 1 to 4, so both shifts stay within 0..7; the bits pushed past bit 7
    // are wrapped to the bottom by the right shift and cut off by the cast. Example: x = 0x81, n =
    // 1 gives 0x102 | 0x01, cast to 0x03.
    return static_cast<unsigned char>((x << n) | (x >> (8 - n)));
}

// Multiplication by x (that is, by 2) in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1.
constexpr unsigned char xtime(unsigned char x) {
    // Example: 0x80 shifts to 0x100, XOR 0x1B gives 0x11B, and the cast leaves 0x1B.
    return static_cast<unsigned char>((x << 1) ^ ((x & 0x80) ? 0x1B : 0x00));
}

constexpr unsigned char multiply(unsigned char a, unsigned char b) {
    unsigned char product = 0;
    // Shift-and-add: each set bit of b XORs in the matching doubling of a, and b empties after at
    // most 8 passes. Example: 0x57 x 0x13 = 0x57 ^ 0xAE ^ 0x07 = 0xFE.
    while (b != 0) {
        if (b & 1) product ^= a;
        a = xtime(a);
        b = static_cast<unsigned char>(b >> 1);
    }
    return product;
}

// The S-box of FIPS-197 section 5.1.1: the multiplicative inverse in GF(2^8) followed by the affine
// transformation. The inverses come from walking the powers of the generator 3 (p) and of its inverse
// (q) together, so that p x q = 1 at every step.
constexpr Table makeSbox() {
    Table sbox{};
    unsigned char p = 1;
    unsigned char q = 1;
    // Powers of 3 run through all 255 nonzero bytes before p returns to 1, so each nonzero index
    // of sbox is written exactly once.
    do {
        p = static_cast<unsigned char>(p ^ xtime(p));  // p x 3
        q = static_cast<unsigned char>(q ^ (q << 1));  // q / 3
        q = static_cast<unsigned char>(q ^ (q << 2));
        q = static_cast<unsigned char>(q ^ (q << 4));
        if (q & 0x80) q ^= 0x09;
        // The byte q XOR its left rotations by 1 to 4 bits; the constant 0x63 is then added when
        // storing.
        const unsigned char affine = static_cast<unsigned char>(q ^ rotateLeft8(q, 1) ^ rotateLeft8(q, 2) ^
                                                                rotateLeft8(q, 3) ^ rotateLeft8(q, 4));
        sbox[p] = static_cast<unsigned char>(affine ^ 0x63);
    } while (p != 1);
    sbox[0] = 0x63;  // 0 has no inverse; the affine transformation of 0
    return sbox;
}

constexpr Table invert(const Table& table) {
    Table inverse{};
    // Requires every value to occur once in table, as in the S-box, so that every entry of inverse
    // is written.
    for (size_t i = 0; i < table.size(); ++i) inverse[table[i]] = static_cast<unsigned char>(i);
    return inverse;
}

// Built at compile time, so the static_asserts below check sample entries before the program can
// build.
constexpr Table kSbox = makeSbox();
constexpr Table kInvSbox = invert(kSbox);
static_assert(kSbox[0x00] == 0x63 && kSbox[0x01] == 0x7C && kSbox[0x53] == 0xED && kSbox[0xFF] == 0x16,
              "FIPS-197 S-box");
static_assert(kInvSbox[0x63] == 0x00 && kInvSbox[0xED] == 0x53, "FIPS-197 inverse S-box");

// Round constants of the key schedule: x^(i-1) in GF(2^8), first byte of Rcon[i].
constexpr unsigned char kRcon[11] = {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x1B, 0x36};

}  // namespace

AESEncrypt::AESEncrypt(const unsigned char key[kKeySize]) {
    // Each object holds its own copies; SubBytes, InvSubBytes and KeyExpansion read these, not the
    // constants.
    std::memcpy(m_sbox, kSbox.data(), sizeof m_sbox);
    std::memcpy(m_invSbox, kInvSbox.data(), sizeof m_invSbox);
    // Must come after the copies, because the key schedule's substitution reads m_sbox.
    KeyExpansion(key);
}

AESEncrypt::~AESEncrypt() = default;

void AESEncrypt::KeyExpansion(const unsigned char key[kKeySize]) {
    // 44 words w[0..43]; word i is bytes 4i..4i+3 of the schedule.
    unsigned char* w = &m_roundKey[0][0];
    // Words 0 to 3 are the key itself, so round key 0 equals the key.
    std::memcpy(w, key, kKeySize);
    // Runs i from 4 to 43: 11 round keys of 4 words.
    for (size_t i = 4; i < 4 * (kRounds + 1); ++i) {
        unsigned char temp[4] = {w[4 * (i - 1)], w[4 * (i - 1) + 1], w[4 * (i - 1) + 2], w[4 * (i - 1) + 3]};
        if (i % 4 == 0) {
            // RotWord, SubWord, then Rcon.
            const unsigned char first = temp[0];
            // Rotation and substitution in one step: temp[0] takes the substituted old temp[1],
            // and the saved first byte goes last. i / 4 runs from 1 to 10, so kRcon[0] is never
            // read.
            temp[0] = static_cast<unsigned char>(m_sbox[temp[1]] ^ kRcon[i / 4]);
            temp[1] = m_sbox[temp[2]];
            temp[2] = m_sbox[temp[3]];
            temp[3] = m_sbox[first];
        }
        // Word i is word i - 4 XOR temp. Since the rows of m_roundKey are contiguous, word i lands
        // in round key i / 4 at bytes 4 x (i mod 4).
        for (size_t j = 0; j < 4; ++j)
            w[4 * i + j] = static_cast<unsigned char>(w[4 * (i - 4) + j] ^ temp[j]);
    }
}

// Key byte 4c + r meets state[r][c], the place that block byte 4c + r was loaded into.
void AESEncrypt::AddRoundKey(State& state, size_t round) const {
    for (size_t c = 0; c < 4; ++c)
        for (size_t r = 0; r < 4; ++r) state[r][c] ^= m_roundKey[round][4 * c + r];
}

void AESEncrypt::SubBytes(State& state) const {
    for (auto& row : state)
        for (unsigned char& byte : row) byte = m_sbox[byte];
}

void AESEncrypt::InvSubBytes(State& state) const {
    for (auto& row : state)
        for (unsigned char& byte : row) byte = m_invSbox[byte];
}

void AESEncrypt::ShiftRows(State& state) {
    // Row r moves r places to the left.
    for (size_t r = 1; r < 4; ++r) {
        // A temporary is needed because each output byte reads another place in the same row.
        // Example: row 1 [a,b,c,d] becomes [b,c,d,a].
        unsigned char row[4];
        for (size_t c = 0; c < 4; ++c) row[c] = state[r][(c + r) % 4];
        std::memcpy(state[r], row, 4);
    }
}

void AESEncrypt::InvShiftRows(State& state) {
    for (size_t r = 1; r < 4; ++r) {
        unsigned char row[4];
        // Moves each byte r places to the right, undoing ShiftRows: row 1 [b,c,d,a] returns to
        // [a,b,c,d].
        for (size_t c = 0; c < 4; ++c) row[(c + r) % 4] = state[r][c];
        std::memcpy(state[r], row, 4);
    }
}

void AESEncrypt::MixColumns(State& state) {
    for (size_t c = 0; c < 4; ++c) {
        // The whole column is read first because every output byte depends on all four inputs.
        // Example: four equal bytes give all = 0 and zero xtime terms, so the column is unchanged.
        const unsigned char a0 = state[0][c], a1 = state[1][c], a2 = state[2][c], a3 = state[3][c];
        const unsigned char all = static_cast<unsigned char>(a0 ^ a1 ^ a2 ^ a3);
        // s'r = sr ^ all ^ 2 x (sr ^ s(r+1)): {02}sr ^ {03}s(r+1) ^ s(r+2) ^ s(r+3).
        state[0][c] = static_cast<unsigned char>(a0 ^ all ^ xtime(static_cast<unsigned char>(a0 ^ a1)));
        state[1][c] = static_cast<unsigned char>(a1 ^ all ^ xtime(static_cast<unsigned char>(a1 ^ a2)));
        state[2][c] = static_cast<unsigned char>(a2 ^ all ^ xtime(static_cast<unsigned char>(a2 ^ a3)));
        state[3][c] = static_cast<unsigned char>(a3 ^ all ^ xtime(static_cast<unsigned char>(a3 ^ a0)));
    }
}

void AESEncrypt::InvMixColumns(State& state) {
    for (size_t c = 0; c < 4; ++c) {
        // Copied before overwriting; coefficients 0x0E, 0x0B, 0x0D, 0x09 rotate one place per row.
        const unsigned char a[4] = {state[0][c], state[1][c], state[2][c], state[3][c]};
        for (size_t r = 0; r < 4; ++r) {
            state[r][c] =
                static_cast<unsigned char>(multiply(a[r], 0x0E) ^ multiply(a[(r + 1) % 4], 0x0B) ^
                                           multiply(a[(r + 2) % 4], 0x0D) ^ multiply(a[(r + 3) % 4], 0x09));
        }
    }
}

void AESEncrypt::Cipher(unsigned char block[kBlockSize]) const {
    State state;
    // Byte i goes to row i mod 4, column i / 4: bytes 0 to 3 fill column 0.
    for (size_t i = 0; i < kBlockSize; ++i) state[i % 4][i / 4] = block[i];

    AddRoundKey(state, 0);
    // Rounds 1 to 9 include MixColumns; the tenth, after the loop, leaves it out.
    for (size_t round = 1; round < kRounds; ++round) {
        SubBytes(state);
        ShiftRows(state);
        MixColumns(state);
        AddRoundKey(state, round);
    }
    SubBytes(state);
    ShiftRows(state);
    AddRoundKey(state, kRounds);

    for (size_t i = 0; i < kBlockSize; ++i) block[i] = state[i % 4][i / 4];
}

void AESEncrypt::InvCipher(unsigned char block[kBlockSize]) const {
    State state;
    for (size_t i = 0; i < kBlockSize; ++i) state[i % 4][i / 4] = block[i];

    AddRoundKey(state, kRounds);
    // Round runs 9 down to 1 and the test ends before 0, so the unsigned counter never wraps.
    // AddRoundKey comes before InvMixColumns, the exact reverse of Cipher's round, so the round
    // keys are used unchanged.
    for (size_t round = kRounds - 1; round > 0; --round) {
        InvShiftRows(state);
        InvSubBytes(state);
        AddRoundKey(state, round);
        InvMixColumns(state);
    }
    InvShiftRows(state);
    InvSubBytes(state);
    AddRoundKey(state, 0);

    for (size_t i = 0; i < kBlockSize; ++i) block[i] = state[i % 4][i / 4];
}

AesBytes parseDecimalByteList(const char* text, size_t length) {
    AesBytes bytes{};
    if (text == nullptr) return bytes;
    unsigned char value = 0;
    size_t count = 0;
    for (size_t i = 0; i < length && text[i] != '\0'; ++i) {
        const int c = static_cast<unsigned char>(text[i]);
        if (c == ',') {
            if (count < bytes.size()) bytes[count++] = value;
            value = 0;
        } else {
            // For characters below '0' the int result is negative and the cast reduces it modulo
            // 256. Example: "300," gives 3, 30, then 300 - 256 = 44.
            value = static_cast<unsigned char>(value * 10 + c - '0');  // modulo 256
        }
    }
    // A value still pending here had no comma after it and is never stored.
    return bytes;
}

std::string formatDecimalByteList(const AesBytes& bytes) {
    std::string text;
    // At most three digits and a comma per byte, so 64 characters fit without a reallocation.
    text.reserve(bytes.size() * 4);
    for (unsigned char byte : bytes) {
        text += std::to_string(static_cast<unsigned>(byte));
        text += ',';
    }
    return text;
}

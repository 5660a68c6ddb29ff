#pragma once

#include <cstddef>

/// Conversion between UTF-8 (how scripts hold text) and UTF-16LE (how the server protocol carries
/// strings: fixed fields of 16-bit code units, no byte-order mark, no length prefix).
///
/// Each converter writes into a caller-supplied area of `outSize` bytes. It zero-fills the whole
/// area first, then converts as much of the input as fits, character by character, so afterwards
/// the area holds the converted prefix followed by zero bytes. No terminator is written: a caller
/// that needs one keeps a zero byte outside `outSize`.
///
/// The conversion stops, and the call reports failure (-1 / false), at:
///   - the first character that would not fit whole in the space that is left (a character above
///     U+FFFF takes 4 bytes of UTF-16LE; one character takes 1 to 4 bytes of UTF-8);
///   - the first invalid input sequence (bad UTF-8; an unpaired surrogate in UTF-16LE);
///   - an incomplete sequence at the end of the input (a cut UTF-8 sequence, an odd last byte).
/// It succeeds (0 / true) when the input is used up. An input length of 0 succeeds and leaves an
/// all-zero area. A byte-order mark in the input is converted like any other character.
///
/// Bad arguments: a null output pointer with a non-zero size, or a null input pointer with a
/// non-zero length, fail at once without touching anything. When the converter cannot be opened
/// the call fails and leaves the area untouched.
///
/// No state is kept between calls; any thread may call these functions.

/// UTF-8 -> UTF-16LE. Returns 0 on success, -1 on failure.
int utf8ToUtf16le(const void* in, size_t inLen, void* out, size_t outSize);

/// UTF-16LE -> UTF-8. Returns 0 on success, -1 on failure.
int utf16leToUtf8(const void* in, size_t inLen, void* out, size_t outSize);

/// True when `utf8ToUtf16le` returned 0.
bool tryUtf8ToUtf16le(const void* in, size_t inLen, void* out, size_t outSize);

/// True when `utf16leToUtf8` returned 0.
bool tryUtf16leToUtf8(const void* in, size_t inLen, void* out, size_t outSize);

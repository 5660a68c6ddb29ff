#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cocos2d {
namespace image_codec {

/// Byte-level PNG and JPEG coding for `Image`, apart from files and engine objects so that it can be
/// tested and fuzzed on plain buffers. Every function is thread-safe (no shared state): the capture
/// saves images on the task pool's worker thread.

/// Largest width or height accepted when decoding or encoding. It bounds the memory a hostile file
/// can make us allocate (8192 x 8192 x 4 bytes = 256 MiB) and matches what a texture can hold.
constexpr int kMaxImageSide = 8192;

enum class FileFormat { UNKNOWN, PNG, JPEG };

/// The format named by the file's leading bytes (PNG signature, JPEG SOI marker).
FileFormat detectFormat(const unsigned char* data, size_t length);

/// The format named by a file name's extension (".png", ".jpg", ".jpeg", any letter case).
FileFormat formatForFileName(const std::string& fileName);

/// A decoded picture: RGBA8888, rows from the top row down, 4 bytes a pixel, not premultiplied.
struct DecodedImage {
    std::unique_ptr<unsigned char[]> pixels;
    size_t length = 0;  // width * height * 4
    int width = 0;
    int height = 0;
};

/// Decodes a PNG or JPEG file held in memory into RGBA8888 (a JPEG and an opaque PNG get alpha 255).
/// Answers false and leaves `out` untouched for anything that does not decode, for pictures wider or
/// higher than kMaxImageSide, and for empty input; `error` (optional) then says why.
bool decode(const unsigned char* data, size_t length, DecodedImage& out, std::string* error = nullptr);

/// Encodes RGBA8888 pixels (rows from the top down) as a PNG file, with or without the alpha channel.
bool encodePng(const unsigned char* rgba, int width, int height, bool withAlpha,
               std::vector<unsigned char>& out);

/// Encodes RGBA8888 pixels (rows from the top down) as a baseline JPEG file; alpha is dropped.
bool encodeJpeg(const unsigned char* rgba, int width, int height, int quality,
                std::vector<unsigned char>& out);

/// True when width x height is a picture size the codecs accept (1..kMaxImageSide on both sides).
bool isAcceptedSize(long long width, long long height);

}  // namespace image_codec
}  // namespace cocos2d

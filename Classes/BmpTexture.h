#pragma once

// 96 x 96 BMP pictures as engine textures.
//
// The file form read here: bytes 0-1 are "BM"; bytes 2-53 (the rest of the BMP headers) are never
// looked at, so width, height, bit count, compression and palette do not matter; from byte 54 on lie
// 96 rows of 96 pixels, 4 bytes a pixel (blue, green, red, unused), the first row in the file being the
// picture's bottom row. Anything after byte 36918 is ignored.
//
// The pixel block made from it is the engine's RGBA8888 layout: 96 rows from the picture's top row down,
// 4 bytes a pixel (red, green, blue, alpha 255).
//
// Textures made here are kept in the application's BMP texture map (AppDelegate::bmpTextureCache), keyed
// by the path text exactly as the script gave it. Main thread only.

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>

namespace cocos2d {
class Texture2D;
}

/// Width and height of every BMP picture, in pixels.
constexpr int BMP_SIDE = 96;
/// Bytes of the RGBA pixel block handed to the engine (96 x 96 x 4).
constexpr int BMP_PIXEL_BYTES = BMP_SIDE * BMP_SIDE * 4;
/// Offset of the pixel array in the file.
constexpr size_t BMP_HEADER_BYTES = 54;
/// The smallest file that holds the header and every pixel.
constexpr size_t BMP_MIN_FILE_BYTES = BMP_HEADER_BYTES + BMP_PIXEL_BYTES;

/// The BMP texture map: path text -> texture. The map holds one reference of each texture.
typedef std::unordered_map<std::string, cocos2d::Texture2D*> BmpTextureMap;

/// What decoding the bytes of a file found.
enum class BmpDecodeStatus {
    OK,
    SHORTER_THAN_MAGIC,  // fewer than 2 bytes
    NOT_BMP,             // the first two bytes are not "BM"
    TRUNCATED,           // "BM", but shorter than BMP_MIN_FILE_BYTES
};

/// Converts the bytes of a whole file into `block` (BMP_PIXEL_BYTES bytes, written only on OK). Reads
/// nothing beyond `size` bytes.
BmpDecodeStatus decodeBmpPixels(const unsigned char* bytes, size_t size, unsigned char* block);

/// Reads the file at `path` (found through the engine's file utilities) into a new pixel block. On
/// failure answers false, leaves `block` empty and logs why: "<path> not exist!" for a missing file or
/// one of 0 or 1 bytes, "<path> is not .bmp type file!" without "BM", "<path> is too short for a 96x96
/// .bmp file!" for a truncated one.
bool loadBmpPixels(const std::string& path, std::unique_ptr<unsigned char[]>* block);

/// Re-initialises `texture` in place from a pixel block (96 x 96, RGBA8888, content size 96 x 96).
bool initBmpTexture(cocos2d::Texture2D* texture, const unsigned char* block);

/// The texture of `path` in `map`; when the map has none, reads the file, makes the texture and adds it.
/// Null when the file cannot be read ("init texture error" is logged when the engine refuses the
/// texture); the map is then unchanged.
cocos2d::Texture2D* bmpTextureForPath(BmpTextureMap& map, const std::string& path);

/// The foreground refresh of the map: drops every texture that only the map holds (reference count 1),
/// then re-reads the file of every remaining one into the same texture object. A file that can no longer
/// be read leaves its texture's pixels as they were.
void refreshBmpTextures(BmpTextureMap& map);

/// Releases every texture of the map and empties it.
void clearBmpTextures(BmpTextureMap& map);

/*
 * Turns 96 x 96 BMP files into engine textures and keeps them in a map keyed by path.
 * decodeBmpPixels works on raw bytes only. loadBmpPixels adds file reading and the log messages.
 * initBmpTexture hands a pixel block to a texture. bmpTextureForPath chains these and caches the
 * result. refreshBmpTextures prunes the map and reloads the textures that remain in place, and
 * clearBmpTextures empties it. The map holds one reference per texture, so a texture only the map
 * holds counts as unused.
 */
#include "BmpTexture.h"

#include <cstring>

#include "base/Data.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "renderer/Texture2D.h"

BmpDecodeStatus decodeBmpPixels(const unsigned char* bytes, size_t size, unsigned char* block) {
    // A null pointer or a size below 2 is reported as SHORTER_THAN_MAGIC, which the loader logs as
    // a missing file.
    if (bytes == nullptr || size < 2) return BmpDecodeStatus::SHORTER_THAN_MAGIC;
    if (bytes[0] != 'B' || bytes[1] != 'M') return BmpDecodeStatus::NOT_BMP;
    // Needs 54 + 36864 = 36918 bytes, so every pixel read below lies inside `size`.
    if (size < BMP_MIN_FILE_BYTES) return BmpDecodeStatus::TRUNCATED;
    const unsigned char* pixels = bytes + BMP_HEADER_BYTES;
    const size_t stride = static_cast<size_t>(BMP_SIDE) * 4;
    for (int fileRow = 0; fileRow < BMP_SIDE; ++fileRow) {
        const unsigned char* in = pixels + stride * static_cast<size_t>(fileRow);
        // The file runs bottom-up, the block top-down.
        unsigned char* out = block + stride * static_cast<size_t>(BMP_SIDE - 1 - fileRow);
        for (int x = 0; x < BMP_SIDE; ++x, in += 4, out += 4) {
            // Swaps blue and red: a file pixel (10, 20, 30, x) becomes (30, 20, 10, 255), and the
            // fourth file byte is dropped for opaque alpha.
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = 255;
        }
    }
    return BmpDecodeStatus::OK;
}

bool loadBmpPixels(const std::string& path, std::unique_ptr<unsigned char[]>* block) {
    // Emptied first so that every false return leaves the caller's block empty.
    block->reset();
    cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
    if (!files->isFileExist(path)) {
        cocos2d::log("%s not exist!", path.c_str());
        return false;
    }
    const cocos2d::Data data = files->getDataFromFile(path);
    // Decoding goes into a fresh block, so `block` receives pixels only when the decode answers
    // OK.
    std::unique_ptr<unsigned char[]> pixels(new unsigned char[BMP_PIXEL_BYTES]);
    // A null Data is passed as size 0 and ends as SHORTER_THAN_MAGIC.
    switch (decodeBmpPixels(data.getBytes(), data.isNull() ? 0 : static_cast<size_t>(data.getSize()),
                            pixels.get())) {
        case BmpDecodeStatus::SHORTER_THAN_MAGIC:
            cocos2d::log("%s not exist!", path.c_str());
            return false;
        case BmpDecodeStatus::NOT_BMP:
            cocos2d::log("%s is not .bmp type file!", path.c_str());
            return false;
        case BmpDecodeStatus::TRUNCATED:
            cocos2d::log("%s is too short for a 96x96 .bmp file!", path.c_str());
            return false;
        case BmpDecodeStatus::OK:
            break;
    }
    *block = std::move(pixels);
    return true;
}

bool initBmpTexture(cocos2d::Texture2D* texture, const unsigned char* block) {
    return texture->initWithData(block, BMP_PIXEL_BYTES, cocos2d::Texture2D::PixelFormat::RGBA8888, BMP_SIDE,
                                 BMP_SIDE, cocos2d::Size(BMP_SIDE, BMP_SIDE));
}

cocos2d::Texture2D* bmpTextureForPath(BmpTextureMap& map, const std::string& path) {
    auto found = map.find(path);
    // A cached texture is returned without re-reading the file and without a retain for the
    // caller.
    if (found != map.end()) return found->second;

    std::unique_ptr<unsigned char[]> block;
    if (!loadBmpPixels(path, &block)) return nullptr;
    cocos2d::Texture2D* texture = new cocos2d::Texture2D();
    const bool ok = initBmpTexture(texture, block.get());
    block.reset();
    if (!ok) {
        cocos2d::log("init texture error");
        // Drops the creation reference, the only one, since the texture never reached the map.
        texture->release();
        return nullptr;
    }
    // The map keeps the creation reference; the texture never goes to the autorelease pool.
    map.emplace(path, texture);
    return texture;
}

void refreshBmpTextures(BmpTextureMap& map) {
    for (auto it = map.begin(); it != map.end();) {
        // A count of 1 means only the map holds it; erase returns the next iterator, so the loop
        // goes on.
        if (it->second->getReferenceCount() == 1) {
            it->second->release();
            it = map.erase(it);
        } else {
            ++it;
        }
    }
    // Runs after pruning, so only textures still in use are re-read; the init result is ignored.
    for (auto& entry : map) {
        std::unique_ptr<unsigned char[]> block;
        if (loadBmpPixels(entry.first, &block)) initBmpTexture(entry.second, block.get());
    }
}

void clearBmpTextures(BmpTextureMap& map) {
    BmpTextureMap textures;
    // The map is emptied before any release, so it never holds a pointer to a released texture.
    textures.swap(map);
    for (auto& entry : textures) entry.second->release();
}

/*
 * Fills an Image from encoded PNG or JPEG bytes via image_codec, or from a copy of caller-supplied
 * RGBA pixels, and writes it back out through image_codec and FileUtils. Each init checks or
 * decodes its whole input before it touches the members, so a failed init leaves the previous
 * picture as it was.
 */
#include "platform/Image.h"

#include <cstring>
#include <vector>

#include "base/Data.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "platform/ImageCodec.h"

namespace cocos2d {

Image::Image() = default;
Image::~Image() = default;

Texture2D::PixelFormat Image::getRenderFormat() const {
    return _data ? Texture2D::PixelFormat::RGBA8888 : Texture2D::PixelFormat::NONE;
}

bool Image::initWithImageFile(const std::string& path) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(path);
    if (fullPath.empty()) return false;
    const Data data = FileUtils::getInstance()->getDataFromFile(fullPath);
    if (data.isNull()) return false;
    return initWithImageData(data.getBytes(), data.getSize());
}

bool Image::initWithImageData(const unsigned char* data, ssize_t dataLen) {
    if (data == nullptr || dataLen <= 0) return false;
    image_codec::DecodedImage decoded;
    std::string error;
    if (!image_codec::decode(data, static_cast<size_t>(dataLen), decoded, &error)) {
        log("Image: cannot decode: %s", error.c_str());
        return false;
    }
    // decode has already succeeded, so the bytes are PNG or JPEG, and a result that is not PNG
    // means JPEG.
    _fileType = image_codec::detectFormat(data, static_cast<size_t>(dataLen)) == image_codec::FileFormat::PNG
                    ? Format::PNG
                    : Format::JPG;
    _data = std::move(decoded.pixels);
    _dataLen = static_cast<ssize_t>(decoded.length);
    _width = decoded.width;
    _height = decoded.height;
    // The decoders give straight alpha, so a flag left by an earlier raw init is cleared.
    _premultiplied = false;
    return true;
}

bool Image::initWithRawData(const unsigned char* data, ssize_t dataLen, int width, int height,
                            int bitsPerComponent, bool preMulti) {
    if (data == nullptr || bitsPerComponent != 8 || !image_codec::isAcceptedSize(width, height)) return false;
    // Four bytes a pixel: 100 x 50 needs 20000 bytes. A longer buffer is accepted, and only that
    // many bytes are copied.
    const ssize_t needed = static_cast<ssize_t>(width) * height * 4;
    if (dataLen < needed) return false;
    std::unique_ptr<unsigned char[]> copy(new unsigned char[static_cast<size_t>(needed)]);
    std::memcpy(copy.get(), data, static_cast<size_t>(needed));
    _data = std::move(copy);
    _dataLen = needed;
    _width = width;
    _height = height;
    _fileType = Format::UNKNOWN;
    _premultiplied = preMulti;
    return true;
}

bool Image::saveToFile(const std::string& filename, bool isToRGB) const {
    if (!_data) return false;
    std::vector<unsigned char> encoded;
    bool ok = false;
    switch (image_codec::formatForFileName(filename)) {
        case image_codec::FileFormat::PNG:
            // withAlpha is the inverse of isToRGB, so the default writes an RGB PNG.
            ok = image_codec::encodePng(_data.get(), _width, _height, !isToRGB, encoded);
            break;
        case image_codec::FileFormat::JPEG:
            // Fixed quality 90; isToRGB has no effect here.
            ok = image_codec::encodeJpeg(_data.get(), _width, _height, 90, encoded);
            break;
        case image_codec::FileFormat::UNKNOWN:
            log("Image::saveToFile: only .png and .jpg files can be written: %s", filename.c_str());
            return false;
    }
    if (!ok) return false;
    Data block;
    // The encoded bytes are copied into a Data block, which is what FileUtils writes.
    if (!block.copy(encoded.data(), static_cast<ssize_t>(encoded.size()))) return false;
    return FileUtils::getInstance()->writeDataToFile(block, filename);
}

}  // namespace cocos2d

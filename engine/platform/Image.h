#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "base/Ref.h"
#include "renderer/Texture2D.h"

namespace cocos2d {

/// A decoded picture in memory: RGBA8888 pixels, rows from the top row down, not premultiplied.
///
/// PNG and JPEG files decode to RGBA8888 whatever their own layout (grey, palette, RGB, 16-bit; a
/// JPEG or an opaque PNG gets alpha 255), so every pixel is 4 bytes. Images are reference counted
/// (`new Image` gives one reference) and own their pixels. An image object may be handed to one
/// worker thread at a time: decoding and saving touch nothing shared (the capture saves on the task
/// pool). Pictures wider or higher than 8192 pixels are refused.
class Image : public Ref {
public:
    enum class Format { UNKNOWN, PNG, JPG };

    Image();
    ~Image() override;

    /// Decodes a PNG or JPEG file found through FileUtils. False (and the image left as it was) when
    /// the file is missing, unreadable or does not decode.
    bool initWithImageFile(const std::string& path);
    /// Decodes a PNG or JPEG file held in memory.
    bool initWithImageData(const unsigned char* data, ssize_t dataLen);
    /// Adopts a copy of raw RGBA pixels, rows from the top down: `width` x `height` pixels of 4
    /// components of `bitsPerComponent` bits. Only 8 bits per component are supported. False when the
    /// sizes are not positive or too large, or `dataLen` is shorter than width x height x 4.
    bool initWithRawData(const unsigned char* data, ssize_t dataLen, int width, int height,
                         int bitsPerComponent, bool preMulti = false);

    /// The pixels (width x height x 4 bytes), or null before a successful init.
    unsigned char* getData() const { return _data.get(); }
    ssize_t getDataLen() const { return _dataLen; }
    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    Format getFileType() const { return _fileType; }
    /// The texture layout of the pixels: RGBA8888 once initialised, NONE before.
    Texture2D::PixelFormat getRenderFormat() const;
    bool hasAlpha() const { return _data != nullptr; }
    bool isPremultipliedAlpha() const { return _premultiplied; }

    /// Writes the picture as PNG or JPEG, chosen by the file name's extension (".png", ".jpg",
    /// ".jpeg"). `isToRGB` drops the alpha channel from a PNG (a JPEG never has one). The file is
    /// written whole beside its destination and then renamed over it, so a failed save never leaves a
    /// half-written file. False for an empty image, another extension, or a failed write.
    bool saveToFile(const std::string& filename, bool isToRGB = true) const;

private:
    std::unique_ptr<unsigned char[]> _data;
    ssize_t _dataLen = 0;
    int _width = 0;
    int _height = 0;
    Format _fileType = Format::UNKNOWN;
    bool _premultiplied = false;
};

}  // namespace cocos2d

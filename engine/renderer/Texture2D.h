#pragma once

#include <sys/types.h>

#include "base/Ref.h"
#include "math/Geometry.h"
#include "renderer/GLHeaders.h"

namespace cocos2d {

class Image;

/// A two-dimensional GL texture and the size of its content in points.
///
/// Made with `new Texture2D` and one of the `initWith...` calls; shared by reference (sprites and
/// sprite frames retain the texture they show). Initialising again replaces the pixels of the same
/// GL texture in place, so everything that shows the texture shows the new pixels. Textures are
/// sampled with linear filtering and clamped at the edges. Main thread only, with a current GL
/// context; without one every `initWith...` answers false.
class Texture2D : public Ref {
public:
    /// Layouts of pixel data handed to `initWithData`. RGBA8888: 4 bytes a pixel (red, green, blue,
    /// alpha); RGB888: 3 bytes a pixel, opaque. Rows run from the top row of the picture down.
    enum class PixelFormat { NONE, RGBA8888, RGB888 };

    /// Bytes per pixel of a format (0 for NONE).
    static int bytesPerPixel(PixelFormat format);

    Texture2D();
    ~Texture2D() override;

    /// Uploads `pixelsWide` x `pixelsHigh` pixels of `pixelFormat`. False, with the texture left as it
    /// was, when the data is null, shorter than the pixels need (`dataLen`), the sizes are not
    /// positive or exceed what GL takes, the format is NONE, or there is no GL context.
    bool initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat, int pixelsWide,
                      int pixelsHigh, const Size& contentSize);
    /// Makes RGBA8888 storage of `pixelsWide` x `pixelsHigh` without uploading pixels (its content is
    /// undefined until drawn into): the target of a render texture. Same refusals as initWithData.
    bool initForRenderTarget(int pixelsWide, int pixelsHigh);
    /// Uploads a decoded image (its own size as content size). False for an empty image.
    bool initWithImage(Image* image);

    /// The GL texture name; 0 before the first successful initialisation.
    GLuint getName() const { return _name; }
    /// Initialised, and made in the GL context that is current now: the texture can be drawn.
    bool isUsable() const;
    int getPixelsWide() const { return _pixelsWide; }
    int getPixelsHigh() const { return _pixelsHigh; }
    PixelFormat getPixelFormat() const { return _pixelFormat; }
    const Size& getContentSize() const { return _contentSize; }
    /// True when the pixels carry alpha (RGBA8888).
    bool hasAlpha() const { return _pixelFormat == PixelFormat::RGBA8888; }

private:
    bool upload(const void* data, PixelFormat pixelFormat, int pixelsWide, int pixelsHigh,
                const Size& contentSize);

    GLuint _name = 0;
    uint64_t _context = 0;  // the GL context that owns _name
    int _pixelsWide = 0;
    int _pixelsHigh = 0;
    PixelFormat _pixelFormat = PixelFormat::NONE;
    Size _contentSize;
};

}  // namespace cocos2d

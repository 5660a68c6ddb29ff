/*
 * Holds one GL texture name, the context that made it, and its size, format and content size.
 * Every init path ends in upload, which creates the name once and then replaces that name's pixels
 * on each later call; the texture is drawn and deleted only while its own context is current.
 */
#include "renderer/Texture2D.h"

#include "base/Log.h"
#include "platform/Image.h"

namespace cocos2d {

int Texture2D::bytesPerPixel(PixelFormat format) {
    switch (format) {
        case PixelFormat::RGBA8888:
            return 4;
        case PixelFormat::RGB888:
            return 3;
        case PixelFormat::NONE:
            break;
    }
    return 0;
}

Texture2D::Texture2D() = default;

bool Texture2D::isUsable() const {
    return _name != 0 && _context == currentGLContext();
}

Texture2D::~Texture2D() {
    if (_name != 0 && currentGLContext() == _context) glDeleteTextures(1, &_name);
}

bool Texture2D::initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat, int pixelsWide,
                             int pixelsHigh, const Size& contentSize) {
    const int bpp = bytesPerPixel(pixelFormat);
    if (data == nullptr || bpp == 0 || pixelsWide <= 0 || pixelsHigh <= 0) return false;
    // Computed in 64 bits so large sizes cannot overflow int: 3 x 2 RGB888 pixels need 18 bytes,
    // and 50000 x 50000 RGBA8888 pixels need 10^10.
    const long long needed = static_cast<long long>(pixelsWide) * pixelsHigh * bpp;
    if (dataLen < needed) return false;
    return upload(data, pixelFormat, pixelsWide, pixelsHigh, contentSize);
}

bool Texture2D::initForRenderTarget(int pixelsWide, int pixelsHigh) {
    if (pixelsWide <= 0 || pixelsHigh <= 0) return false;
    return upload(nullptr, PixelFormat::RGBA8888, pixelsWide, pixelsHigh,
                  Size(static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh)));
}

bool Texture2D::upload(const void* data, PixelFormat pixelFormat, int pixelsWide, int pixelsHigh,
                       const Size& contentSize) {
    if (!hasCurrentGLContext()) {
        log("Texture2D: no GL context, cannot create a texture");
        return false;
    }
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    if (pixelsWide > maxSide || pixelsHigh > maxSide) {
        log("Texture2D: %d x %d exceeds the largest texture (%d)", pixelsWide, pixelsHigh, maxSide);
        return false;
    }
    // A name from another context cannot be bound here, so a fresh one is generated below and
    // recorded with the current context.
    if (_name != 0 && _context != currentGLContext()) _name = 0;  // made in a context now gone
    if (_name == 0) {
        glGenTextures(1, &_name);
        _context = currentGLContext();
    }
    if (_name == 0) return false;
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, _name);
    // Rows are read tightly packed: a 3-pixel RGB888 row is 9 bytes, which the default alignment
    // of 4 would read as 12.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    const GLenum format = pixelFormat == PixelFormat::RGBA8888 ? GL_RGBA : GL_RGB;
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), pixelsWide, pixelsHigh, 0, format,
                 GL_UNSIGNED_BYTE, data);
    // Restores whatever texture was bound before, so uploading never changes the caller's binding.
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));

    // Set only after every check above has passed, so a refused call leaves these fields as they
    // were.
    _pixelsWide = pixelsWide;
    _pixelsHigh = pixelsHigh;
    _pixelFormat = pixelFormat;
    _contentSize = contentSize;
    return true;
}

bool Texture2D::initWithImage(Image* image) {
    if (image == nullptr || image->getData() == nullptr) return false;
    return initWithData(image->getData(), image->getDataLen(), image->getRenderFormat(), image->getWidth(),
                        image->getHeight(),
                        Size(static_cast<float>(image->getWidth()), static_cast<float>(image->getHeight())));
}

}  // namespace cocos2d

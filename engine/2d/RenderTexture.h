#pragma once

#include <functional>
#include <string>

#include "2d/Node.h"
#include "math/Mat4.h"
#include "renderer/GLHeaders.h"
#include "renderer/Texture2D.h"

namespace cocos2d {

class Image;

/// An off-screen drawing target: a texture of its own size behind a GL frame buffer.
///
/// Drawing: `begin` (or `beginWithClear`) ... visit nodes ... `end` queue the drawing on the Director's
/// renderer as one group; it happens when the renderer renders (the next frame, or at once when the
/// caller calls `Renderer::render`). Inside, one unit is one pixel, with (0, 0) at the bottom-left
/// corner. The render texture keeps itself alive until its queued work has run.
///
/// Saving: `saveToFile` queues the read-back and the write for the renderer's next render; the file
/// is written on the main thread and, when it was written, the callback runs there right after it,
/// before anything else is saved. A failed write is logged and calls nothing; the callback object is
/// dropped once the renderer is done with the save either way. Main thread only, with a GL context.
class RenderTexture : public Node {
public:
    /// Called after a successful save with the render texture and the full path of the file written.
    typedef std::function<void(RenderTexture*, const std::string&)> SaveCallback;

    /// A new autoreleased render texture of w x h pixels, cleared to transparent black. Null when a
    /// side is below 1 or larger than the largest texture, the format is not RGBA8888, or there is no
    /// GL context.
    static RenderTexture* create(int w, int h,
                                 Texture2D::PixelFormat format = Texture2D::PixelFormat::RGBA8888);

    bool initWithWidthAndHeight(int w, int h, Texture2D::PixelFormat format);

    /// Starts drawing into the texture (queued).
    void begin();
    /// Starts drawing into the texture after clearing it to the colour (queued).
    void beginWithClear(float r, float g, float b, float a);
    /// Ends drawing into the texture (queued).
    void end();

    /// Queues a save of the texture as `fileName`: a relative name goes under the writable path, an
    /// absolute one is used as it is; ".png" or ".jpg"/".jpeg" picks the format, `isRGBA` keeps the
    /// alpha channel of a PNG. False (and nothing queued) for another extension or without a renderer.
    bool saveToFile(const std::string& fileName, bool isRGBA = true, const SaveCallback& callback = nullptr);

    /// Reads the texture's pixels back now (GL read-back on the main thread) into a new image, rows from
    /// the top down; the caller owns the image (release it). Null on failure.
    Image* newImage();

    Texture2D* getTexture() const { return _texture; }
    GLuint getFrameBuffer() const { return _frameBuffer; }

protected:
    RenderTexture() = default;
    ~RenderTexture() override;

private:
    void queueBegin(bool clear, float r, float g, float b, float a);
    void onBegin(bool clear, float r, float g, float b, float a);
    void onEnd();
    void onSaveToFile(const std::string& fullPath, bool isRGBA, const SaveCallback& callback);

    Texture2D* _texture = nullptr;
    GLuint _frameBuffer = 0;
    uint64_t _context = 0;  // the GL context that owns the frame buffer
    int _width = 0;
    int _height = 0;
    // What onBegin replaced, put back by onEnd.
    GLint _previousFrameBuffer = 0;
    GLint _previousViewport[4] = {0, 0, 0, 0};
    Mat4 _previousProjection;
    bool _drawing = false;  // between begin and end (queueing)
    bool _bound = false;    // between the begin and end commands (rendering)
};

}  // namespace cocos2d

/*
 * Captures a rectangle of the frame buffer to an image file in three steps. A request installs an
 * after-draw listener. The listener queues a shared custom render command and renders at once. The
 * command reads the pixels, flips them upright and hands an Image to the task pool's IO worker to
 * save. The globals link the steps: g_captureListener marks a waiting request, g_capturing covers
 * the time from read-back to the end of the save, and g_captureSaveResult carries the worker's
 * outcome to the main thread.
 */
#include "ScreenCapture.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "base/AsyncTaskPool.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListener.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "platform/Image.h"
#include "platform/ImageCodec.h"
#include "renderer/CustomCommand.h"
#include "renderer/GLHeaders.h"
#include "renderer/Renderer.h"

cocos2d::CustomCommand g_captureCommand;
cocos2d::EventListenerCustom* g_captureListener = nullptr;
bool g_capturing = false;
bool g_captureSaveResult = false;

namespace {

// A rectangle field truncated toward zero, when it is a finite number that an int holds.
bool truncatedField(float value, int* out) {
    // The float of INT_MAX is 2147483648, just past the range, so the >= test keeps the cast from
    // overflowing; NaN and infinities fail isfinite first.
    if (!std::isfinite(value) || value <= static_cast<float>(INT_MIN) || value >= static_cast<float>(INT_MAX))
        return false;
    *out = static_cast<int>(value);
    return true;
}

}  // namespace

void captureScreenArea(const CaptureCallback& callback, const std::string& fileName,
                       const cocos2d::Rect& rect) {
    // A second request while one waits returns here, and its callback is never called.
    if (g_captureListener != nullptr) return;
    // Runs after everything else a frame may still queue.
    g_captureCommand.init(FLT_MAX);
    // Callback, name and rect are captured by value, because the command runs at a later frame's
    // end.
    g_captureCommand.func = [callback, fileName, rect]() { onCaptureScreenArea(callback, fileName, rect); };
    g_captureListener = cocos2d::Director::getInstance()->getEventDispatcher()->addCustomEventListener(
        cocos2d::Director::EVENT_AFTER_DRAW, [](cocos2d::EventCustom*) { renderCaptureCommand(); });
}

void renderCaptureCommand() {
    cocos2d::Director* director = cocos2d::Director::getInstance();
    // The listener is removed before rendering, so it fires for one frame only, and a new request
    // can be queued from here on.
    director->getEventDispatcher()->removeEventListener(g_captureListener);
    g_captureListener = nullptr;
    cocos2d::Renderer* renderer = director->getRenderer();
    // The pending state is already cleared, so this request ends without its callback.
    if (renderer == nullptr) return;  // no window: there is nothing to read
    renderer->addCommand(&g_captureCommand);
    // Renders inside the after-draw event, so the read-back sees the frame that was just drawn.
    renderer->render();
}

void onCaptureScreenArea(const CaptureCallback& callback, const std::string& fileName,
                         const cocos2d::Rect& rect) {
    // An earlier save is still on the worker: this request is answered with failure at once.
    if (g_capturing) {
        if (callback) callback(false, fileName);
        return;
    }
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    // Example: (10.7, 5.2, 100.9, 50.0) gives x 10, y 5, w 100, h 50; a width of -3.5 truncates to
    // -3 and is refused.
    if (!truncatedField(rect.origin.x, &x) || !truncatedField(rect.origin.y, &y) ||
        !truncatedField(rect.size.width, &w) || !truncatedField(rect.size.height, &h) || w < 0 || h < 0 ||
        w > cocos2d::image_codec::kMaxImageSide || h > cocos2d::image_codec::kMaxImageSide) {
        cocos2d::log("captureScreenWithArea: refused the area %g, %g, %g x %g",
                     static_cast<double>(rect.origin.x), static_cast<double>(rect.origin.y),
                     static_cast<double>(rect.size.width), static_cast<double>(rect.size.height));
        if (callback) callback(false, fileName);
        return;
    }
    // Set only once the area is accepted; cleared in onCaptureSaved, or below if the Image cannot
    // be made.
    g_capturing = true;
    std::string outputFile;

    std::vector<unsigned char> upright;
    readScreenPixels(x, y, w, h, &upright);

    cocos2d::Image* image = new (std::nothrow) cocos2d::Image();
    if (image == nullptr) {
        // outputFile is still empty here, so the callback gets an empty path.
        if (callback) callback(false, outputFile);
        g_capturing = false;
        return;
    }
    image->initWithRawData(upright.data(), static_cast<ssize_t>(upright.size()), w, h, 8, false);

    cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
    // The writable path and the name are joined with no separator added.
    outputFile = files->isAbsolutePath(fileName) ? fileName : files->getWritablePath() + fileName;
    // The last lambda runs on the IO worker and the second one runs after it on the main thread,
    // so the result is written before it is read; the task takes over the image.
    cocos2d::AsyncTaskPool::getInstance()->enqueue(
        cocos2d::AsyncTaskPool::TaskType::TASK_IO,
        [callback, outputFile](void*) { onCaptureSaved(callback, outputFile); }, nullptr,
        [image, outputFile]() { saveCapturedImage(image, outputFile); });
}

void readScreenPixels(int x, int y, int w, int h, std::vector<unsigned char>* upright) {
    // With w 100, stride is 400 bytes, and h 50 gives 20000 bytes.
    const size_t stride = static_cast<size_t>(w) * 4;
    const size_t bytes = stride * static_cast<size_t>(h);
    // As GL delivers them: the bottom row first.
    std::vector<unsigned char> rows(bytes);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // A zero-size area issues no read.
    if (bytes > 0) glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    upright->resize(bytes);
    // Bottom-first row r goes to slot h-1-r: with h 3, row 0 lands last and row 2 first.
    for (int r = 0; r < h; ++r)
        std::memcpy(upright->data() + static_cast<size_t>(h - 1 - r) * stride,
                    &rows[static_cast<size_t>(r) * stride], stride);
}

void saveCapturedImage(cocos2d::Image* image, const std::string& path) {
    // Runs on the worker; true saves the image without its alpha channel.
    g_captureSaveResult = image->saveToFile(path, true);
    image->release();
}

void onCaptureSaved(const CaptureCallback& callback, const std::string& path) {
    if (callback) callback(g_captureSaveResult, path);
    // Cleared after the callback, so a request made from inside the callback is still seen as a
    // capture in progress.
    g_capturing = false;
}

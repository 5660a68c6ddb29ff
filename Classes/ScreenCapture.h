#pragma once

// Saving a rectangle of the window as an image file.
//
// A request waits for the end of the next frame's drawing (the Director's after-draw event); then the
// rectangle's pixels are read back from the frame buffer on the main thread, turned upright (the read
// delivers the bottom row first) into an engine image, and the image is written by the engine's task
// pool; the callback then runs on the main thread with the outcome and the path.
//
// The rectangle is in frame-buffer pixels, origin at the bottom-left corner; each field is truncated
// toward zero. A relative file name is written under the writable path (the writable path followed
// directly by the name), an absolute one as it is; ".png" or ".jpg" picks the format.
//
// States:
//   idle       no request waits, nothing is being saved; a request is accepted (-> pending);
//   pending    a request waits for the end of a frame; further requests are dropped and never answered;
//   capturing  a read-back and save are under way; a new request is accepted (-> pending), and if its
//              read-back comes while the earlier save still runs it is answered (false, file name) at once.
// Refused without any read-back, answered (false, file name as given): a width or height below 0, or
// above the largest picture the engine saves (8192), or a field that is not a finite number that fits an
// int. A 0 x 0 rectangle is read as no pixels; the engine then refuses to save an empty picture.
//
// Main thread only, except the file write on the task pool's worker.

#include <functional>
#include <string>
#include <vector>

#include "math/Geometry.h"

namespace cocos2d {
class CustomCommand;
class EventListenerCustom;
class Image;
}  // namespace cocos2d

/// Told the outcome of one capture: success, and the path written (see the state notes for failures).
typedef std::function<void(bool succeed, const std::string& outputFile)> CaptureCallback;

/// The render command that performs a read-back; reused by every request.
extern cocos2d::CustomCommand g_captureCommand;
/// The after-draw listener of the request that waits for its frame; not null means a request is pending.
extern cocos2d::EventListenerCustom* g_captureListener;
/// A capture is being read back or saved.
extern bool g_capturing;
/// Result of the last image save: written on the pool's worker, read by its completion on the main thread.
extern bool g_captureSaveResult;

/// Queues a capture request (dropped, its callback never called, while another request is pending).
void captureScreenArea(const CaptureCallback& callback, const std::string& fileName,
                       const cocos2d::Rect& rect);

/// The after-draw listener's body: stops listening and runs the read-back command at once.
void renderCaptureCommand();
/// The read-back command's body: reads the rectangle and hands the image to the task pool.
void onCaptureScreenArea(const CaptureCallback& callback, const std::string& fileName,
                         const cocos2d::Rect& rect);
/// The main-thread part of a read-back: `w` x `h` RGBA pixels of the current frame buffer at (x, y) into
/// `upright`, rows from the top row down (w, h at least 0).
void readScreenPixels(int x, int y, int w, int h, std::vector<unsigned char>* upright);
/// The pool task: writes the image (without alpha) and releases it.
void saveCapturedImage(cocos2d::Image* image, const std::string& path);
/// The task's completion on the main thread: reports the save's outcome and ends the capture.
void onCaptureSaved(const CaptureCallback& callback, const std::string& path);

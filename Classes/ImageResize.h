#pragma once

// Resizing an image file into a square PNG.
//
// The image is drawn scaled to the given width (keeping its proportions, anchored at the bottom-left
// corner) into a transparent n x n render texture; what lies above the square is cut off, what is left
// free stays transparent. The engine saves the texture as "tmp.png" under its writable path during a
// later frame; then the file is moved to the destination and the caller hears of it. Main thread only.

#include <functional>
#include <string>

/// Told, after the move, the path where the engine saved the file and the destination path.
typedef std::function<void(const std::string& savedPath, const std::string& destination)> ResizeSavedHandler;

/// Name under which the engine saves every resized image before it is moved.
extern const char* const kResizeTempFileName;

/// Starts a resize of `source` into a `size` x `size` PNG at `destination` (size truncated toward zero).
/// Answers false, and does nothing else, when the size is below 1 (or not a number, or beyond what an
/// int holds), the source is missing or does not decode, or no render texture can be made.
///
/// When the engine has saved the file: with an empty destination nothing more happens (the file stays
/// where it was saved); otherwise the source's texture is dropped from the engine's texture cache, the
/// saved file is renamed to the destination (whatever the outcome) and `onSaved` is called. When the save
/// fails, it is logged and nothing is called. The render texture is kept alive until then.
bool resizeImageFile(const std::string& source, const std::string& destination, double size,
                     const ResizeSavedHandler& onSaved);

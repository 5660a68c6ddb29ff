#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "2d/Node.h"

/// The pixel holder behind the script functions loadImageByte / checkData / cleanImageByte: one decoded
/// image at a time, read pixel by pixel.
///
/// States: empty (no path, no pixels); loaded (path, pixels, matching width and height); loaded but
/// sized by a failed later attempt (width and height 0, the old path and pixels kept, so every read
/// answers 0 until another path loads or `clear` is followed by a load).
///
/// Pixels are 4 bytes each in the engine's decoded order (red, green, blue, alpha), rows from the top
/// row down. The application object owns the one instance (created and deleted with it); it is a node
/// only by descent and is never placed in a scene, retained or released. Main thread only.
class CImageToByte : public cocos2d::Node {
public:
    CImageToByte();
    ~CImageToByte() override;

    /// Decodes the image file (found through the engine) and keeps a copy of its pixels. False when the
    /// path is the one held (nothing is read), or when the file does not decode (width and height then
    /// become 0; the path and pixels held stay).
    bool load(const std::string& path);
    /// The 4 bytes of pixel (x, y) as a little-endian number (first byte lowest), y counted from the
    /// picture's bottom row; 0 with no image, outside the picture or beyond the copied data.
    uint32_t getPixel(int32_t x, int32_t y) const;
    /// Forgets the path and frees the pixels; width and height keep their values.
    void clear();

    int32_t getWidth() const { return m_nWidth; }
    int32_t getHeight() const { return m_nHeight; }
    const std::string& getPath() const { return m_strPath; }

private:
    int32_t m_nWidth = 0;                        // width of the last load attempt, pixels
    int32_t m_nHeight = 0;                       // height of the last load attempt, pixels
    std::string m_strPath;                       // path of the image held; empty when none
    std::unique_ptr<unsigned char[]> m_pPixels;  // copy of the decoded data; held exactly when a path is
    size_t m_nPixelBytes = 0;                    // length of that copy
};

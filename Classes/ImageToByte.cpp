/*
 * Decodes an image through the engine, copies its pixels and answers single-pixel reads from that
 * copy.
 */
#include "ImageToByte.h"

#include <cstring>

#include "platform/Image.h"

CImageToByte::CImageToByte() = default;

CImageToByte::~CImageToByte() = default;

bool CImageToByte::load(const std::string& path) {
    // An empty held path never counts as a match.
    if (!m_strPath.empty() && path == m_strPath) return false;
    cocos2d::Image* image = new cocos2d::Image();
    image->initWithImageFile(path);  // a failure shows as a size of 0
    m_nWidth = image->getWidth();
    m_nHeight = image->getHeight();
    bool loaded = false;
    // Only a successful decode replaces the path and pixels. A failed one still leaves width and
    // height at 0.
    if (m_nWidth != 0 && m_nHeight != 0 && image->getData() != nullptr) {
        const size_t length = static_cast<size_t>(image->getDataLen());
        // The pixels are copied because the decoded image is released below.
        std::unique_ptr<unsigned char[]> copy(new unsigned char[length]);
        std::memcpy(copy.get(), image->getData(), length);
        m_strPath = path;
        m_pPixels = std::move(copy);
        m_nPixelBytes = length;
        loaded = true;
    }
    image->release();
    return loaded;
}

uint32_t CImageToByte::getPixel(int32_t x, int32_t y) const {
    if (m_strPath.empty() || !m_pPixels) return 0;
    if (x < 0 || x >= m_nWidth || y < 0 || y >= m_nHeight) return 0;
    // y counts from the bottom row; the data holds the top row first.
    const uint64_t index =
        static_cast<uint64_t>(x) + static_cast<uint64_t>(m_nHeight - y - 1) * static_cast<uint64_t>(m_nWidth);
    const uint64_t offset = index * 4;
    // This guards against data shorter than width * height * 4 bytes.
    if (offset + 4 > m_nPixelBytes) return 0;
    const unsigned char* p = m_pPixels.get() + offset;
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void CImageToByte::clear() {
    m_strPath.clear();
    m_pPixels.reset();
    // Width and height are not reset here.
    m_nPixelBytes = 0;
}

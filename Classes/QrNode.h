#pragma once

// QrNode: an engine node that shows a QR Code of a text.
//
// The text is encoded once, when the node is made (QrEncoder), and drawn by a child DrawNode named
// kQrDrawNodeName: one solid square of `moduleSize` drawing units per module (black dark, white light)
// inside a white quiet zone one module wide, flipped vertically so that row 0 of the symbol is at the
// top. With n modules a side, the drawing is side = (n + 2) x moduleSize units wide and centred on the
// node's origin; the node's scale is size / side, so symbol and quiet zone are `size` units wide in the
// parent whatever the module size, and the content size is side x scale on both axes.
//
// Saving draws a fresh copy of the symbol into a render texture of the content size and lets the
// engine write it; the callback runs later on the main thread with the full path of the written file.
// Each save is independent. Main thread only.

#include <functional>
#include <string>

#include "2d/Node.h"
#include "QrEncoder.h"

namespace cocos2d {
class DrawNode;
class RenderTexture;
}  // namespace cocos2d

/// Name of the drawing child of every QR node.
extern const std::string kQrDrawNodeName;

class QrNode : public cocos2d::Node {
public:
    /// Told the full path of a written file.
    typedef std::function<void(const std::string& path)> SavedCallback;

    /// Largest size and module size accepted: beyond them the drawing would be of no use to anybody.
    static constexpr int kMaxSize = 1 << 16;
    static constexpr int kMaxModuleSize = 1 << 10;

    /// A new autoreleased node for `text` (up to its first zero byte), or null when the text cannot be
    /// encoded (empty, too long for version 40 at the level, version too small without autoExtent, level,
    /// version or mask out of range; see QrEncoder::encode) or when size or moduleSize is below 1 or
    /// above its maximum.
    static QrNode* create(const std::string& text, int size, int moduleSize = 5, int level = 0,
                          int version = 0, bool autoExtent = true, int mask = -1);

    /// Encodes, draws and sizes the node as described above; false (node unchanged but of no use) on the
    /// failures listed at create.
    bool initQrNode(const std::string& text, int size, int moduleSize, int level, int version,
                    bool autoExtent, int mask);

    /// A new autoreleased DrawNode with the drawing of the symbol (quiet zone included), flipped.
    cocos2d::DrawNode* createQrDrawNode() const;

    /// Draws the symbol into a new render texture of the content size and queues its write as
    /// `fileName` (a relative name under the writable path; ".png" or ".jpg"). The render texture is held
    /// until the engine is done with the save. True when the write was queued; false without a callback,
    /// when the render texture cannot be made (no GL context, size too large) or the engine refuses the
    /// name. `onSaved` runs only when the file was written.
    bool saveQrToFile(const std::string& fileName, const SavedCallback& onSaved);

    const QrEncoder& encoder() const { return m_encoder; }
    int moduleSize() const { return m_nModuleSize; }
    /// Symbol plus quiet zone, in drawing units.
    int side() const { return m_nSide; }
    float scale() const { return m_fScale; }

protected:
    QrNode() = default;
    ~QrNode() override;

private:
    int m_nModuleSize = 5;  // edge of one module, drawing units
    float m_fScale = 1.0f;  // requested size / side
    int m_nSide = 0;        // (modules + 2) x module size
    QrEncoder m_encoder;    // the encoded symbol
};

/// The completion of one save: tells `onSaved` the path (the render texture is released by its holder).
void onQrSaved(const QrNode::SavedCallback& onSaved, cocos2d::RenderTexture* texture,
               const std::string& path);

/*
 * Builds an engine node that shows a QR symbol. create runs the engine's init, then initQrNode,
 * which encodes the text once, builds the drawing child and scales the node to the requested size.
 * createQrDrawNode paints one square per module and four light strips for the quiet zone, then
 * flips the drawing vertically. saveQrToFile draws a fresh copy under a detached holder into a
 * render texture, renders it at once and queues the file write. onQrSaved passes the path to the
 * caller's callback.
 */
#include "QrNode.h"

#include <memory>

#include "2d/DrawNode.h"
#include "2d/RenderTexture.h"
#include "base/Director.h"
#include "renderer/Renderer.h"

const std::string kQrDrawNodeName = "_@@_qr_node_name_@@_";

QrNode* QrNode::create(const std::string& text, int size, int moduleSize, int level, int version,
                       bool autoExtent, int mask) {
    QrNode* node = new QrNode();
    // The node was made with new and never autoreleased, so release is what frees it on failure.
    if (!node->init() || !node->initQrNode(text, size, moduleSize, level, version, autoExtent, mask)) {
        node->release();
        return nullptr;
    }
    node->autorelease();
    return node;
}

QrNode::~QrNode() = default;

bool QrNode::initQrNode(const std::string& text, int size, int moduleSize, int level, int version,
                        bool autoExtent, int mask) {
    // A size or module size below 1 would give a degenerate or mirrored drawing; huge ones nothing useful.
    if (size < 1 || size > kMaxSize || moduleSize < 1 || moduleSize > kMaxModuleSize) return false;
    m_nModuleSize = moduleSize;
    // A length of 0 makes the encoder stop at the first zero byte, so any zero byte inside the
    // string ends the text.
    if (!m_encoder.encode(level, version, autoExtent, mask, text.c_str(), 0)) return false;
    cocos2d::DrawNode* drawing = createQrDrawNode();
    if (drawing == nullptr) return false;
    // Example: version 1 has 21 modules; with a module size of 5, side is (21 + 2) x 5 = 115
    // units, and a size of 230 gives a scale of 2.0.
    m_nSide = (m_encoder.side() + 2) * moduleSize;
    m_fScale = static_cast<float>(size) / static_cast<float>(m_nSide);
    setScale(m_fScale);
    const float extent = static_cast<float>(m_nSide) * m_fScale;
    setContentSize(cocos2d::Size(extent, extent));
    addChild(drawing);
    drawing->setName(kQrDrawNodeName);
    // After the flip the drawing runs from its y position down by side, so (-side/2, +side/2)
    // centres it on the node's origin.
    drawing->setPosition(static_cast<float>(-m_nSide * 0.5), static_cast<float>(m_nSide * 0.5));
    return true;
}

cocos2d::DrawNode* QrNode::createQrDrawNode() const {
    cocos2d::DrawNode* drawing = cocos2d::DrawNode::create();
    if (drawing == nullptr) return nullptr;
    const int a = m_nModuleSize;
    const int n = m_encoder.side();
    const cocos2d::Color4F dark(0, 0, 0, 1);
    const cocos2d::Color4F light(1, 1, 1, 1);
    auto rect = [drawing](int x0, int y0, int x1, int y1, const cocos2d::Color4F& colour) {
        drawing->drawSolidRect(cocos2d::Vec2(static_cast<float>(x0), static_cast<float>(y0)),
                               cocos2d::Vec2(static_cast<float>(x1), static_cast<float>(y1)), colour);
    };
    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) {
            // Each module sits one module in from the edge to leave the quiet zone. Here y grows
            // upward, and the flip below puts row 0 on top.
            rect(a * (x + 1), a * (y + 1), a * (x + 2), a * (y + 2), m_encoder.module(x, y) ? dark : light);
        }
    }
    const int s = (n + 2) * a;
    // Bottom, left, right and top margin strips, each one module wide. The corners are painted
    // twice.
    rect(0, 0, s, a, light);
    rect(0, 0, a, s, light);
    rect(a * (n + 1), 0, s, s, light);
    rect(0, a * (n + 1), s, s, light);
    drawing->setScaleY(-1);
    return drawing;
}

bool QrNode::saveQrToFile(const std::string& fileName, const SavedCallback& onSaved) {
    if (!onSaved) return false;
    const cocos2d::Size size = getContentSize();
    cocos2d::DrawNode* drawing = createQrDrawNode();
    cocos2d::Node* holder = cocos2d::Node::create();
    if (drawing == nullptr || holder == nullptr) return false;
    holder->addChild(drawing);
    // The flipped drawing spans 0 to -side, so raising it by side brings it into the texture's 0
    // to side range.
    drawing->setPositionY(static_cast<float>(m_nSide));
    holder->setScale(getScale());

    cocos2d::RenderTexture* texture =
        cocos2d::RenderTexture::create(static_cast<int>(size.width), static_cast<int>(size.height));
    if (texture == nullptr) return false;
    // Held until the engine drops the save's callback, whether the file was written or not.
    texture->retain();
    std::shared_ptr<cocos2d::RenderTexture> hold(texture, [](cocos2d::RenderTexture* t) { t->release(); });

    texture->beginWithClear(0, 0, 0, 0);
    holder->visit();
    texture->end();
    // Runs the commands queued by visit now, so the texture holds the pixels before the save is
    // queued.
    cocos2d::Director::getInstance()->getRenderer()->render();

    return texture->saveToFile(
        fileName, true,
        [onSaved, hold](cocos2d::RenderTexture* t, const std::string& path) { onQrSaved(onSaved, t, path); });
}

void onQrSaved(const QrNode::SavedCallback& onSaved, cocos2d::RenderTexture* /*texture*/,
               const std::string& path) {
    onSaved(path);
}

/*
 * Collects rectangles as coloured vertices and triangle indices in batches, and turns each batch
 * into one triangles command when the node draws. drawSolidRect fills the last batch and opens a
 * new one when the last batch cannot take four more vertices. clear drops every batch at once.
 */
#include "2d/DrawNode.h"

#include <limits>

#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/Renderer.h"

namespace cocos2d {

DrawNode* DrawNode::create() {
    DrawNode* node = new DrawNode();
    // A failed init releases the only reference instead of autoreleasing it.
    if (!node->init()) {
        node->release();
        return nullptr;
    }
    node->autorelease();
    return node;
}

bool DrawNode::init() {
    if (!Node::init()) return false;
    setGLProgram(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP));
    return true;
}

void DrawNode::drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    // 16-bit indices: one batch holds at most 65536 vertices; a full batch is followed by a new one.
    if (_batches.empty() ||
        _batches.back().vertices.size() + 4 > static_cast<size_t>(std::numeric_limits<uint16_t>::max()) + 1) {
        _batches.emplace_back();
    }
    Batch& batch = _batches.back();
    const Color4B bytes(color);
    const uint16_t first = static_cast<uint16_t>(batch.vertices.size());
    // The corners are the origin, then the origin moved across in x, then across in y, then the
    // destination. The order 0,1,2 and 2,1,3 splits them into two triangles that share a diagonal.
    const Vec3 corners[4] = {Vec3(origin.x, origin.y, 0.0f), Vec3(destination.x, origin.y, 0.0f),
                             Vec3(origin.x, destination.y, 0.0f), Vec3(destination.x, destination.y, 0.0f)};
    for (const Vec3& corner : corners) {
        V3F_C4B_T2F vertex;
        vertex.vertices = corner;
        vertex.colors = bytes;
        batch.vertices.push_back(vertex);
    }
    const uint16_t order[6] = {0, 1, 2, 2, 1, 3};
    for (uint16_t index : order) batch.indices.push_back(static_cast<uint16_t>(first + index));
}

void DrawNode::clear() {
    _batches.clear();
}

void DrawNode::draw(Renderer* renderer, const Mat4& transform, uint32_t /*flags*/) {
    // Nothing is drawn without a renderer or a program, and the shapes are kept for the next
    // frame.
    if (renderer == nullptr || getGLProgram() == nullptr) return;
    // One command per batch, in the order the shapes were added.
    for (const Batch& batch : _batches) {
        TrianglesCommand* command = renderer->nextTrianglesCommand();
        command->init(0.0f, nullptr, getGLProgram(), BlendFunc::ALPHA_NON_PREMULTIPLIED,
                      batch.vertices.data(), batch.vertices.size(), batch.indices.data(),
                      batch.indices.size(), transform);
        renderer->addCommand(command);
    }
}

}  // namespace cocos2d

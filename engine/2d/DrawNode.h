#pragma once

#include <vector>

#include "2d/Node.h"
#include "renderer/TrianglesCommand.h"

namespace cocos2d {

/// A node that draws solid shapes in its own coordinates, kept until `clear`. It draws with the
/// engine's position-colour program. Colours are not premultiplied. Main thread only.
class DrawNode : public Node {
public:
    /// A new autoreleased, empty draw node.
    static DrawNode* create();

    /// Adds a filled axis-aligned rectangle between two opposite corners. There is no limit on the count.
    void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    /// Forgets every shape.
    void clear();

    bool init() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    DrawNode() = default;
    ~DrawNode() override = default;

private:
    // The shapes, in batches that 16-bit indices can address (at most 65536 vertices each).
    struct Batch {
        std::vector<V3F_C4B_T2F> vertices;
        std::vector<uint16_t> indices;
    };
    std::vector<Batch> _batches;
};

}  // namespace cocos2d

#pragma once

#include <cstdint>
#include <vector>

#include "math/Color.h"
#include "math/Mat4.h"
#include "math/Vec3.h"
#include "renderer/GLHeaders.h"
#include "renderer/RenderCommand.h"

namespace cocos2d {

class GLProgram;
class Texture2D;

/// A vertex as the engine's programs take it: position (a_position), colour (a_color, bytes) and
/// texture coordinate (a_texCoord).
struct V3F_C4B_T2F {
    Vec3 vertices;
    Color4B colors;
    float u = 0.0f;
    float v = 0.0f;
};

/// A blend function pair for the colour channels. The alpha channel always blends with
/// (ONE, ONE_MINUS_SRC_ALPHA), so that drawing into a transparent render texture keeps the drawn
/// alpha instead of squaring it.
struct BlendFunc {
    GLenum src;
    GLenum dst;

    /// For pixels whose colour is not multiplied by their alpha (what images decode to).
    static const BlendFunc ALPHA_NON_PREMULTIPLIED;
    /// No blending: the drawn pixels replace what is there.
    static const BlendFunc DISABLE;
};

/// Draws indexed triangles with one program and at most one texture. The command holds copies of the
/// vertices (moved into world space by the model transform when it is initialised) and a reference to
/// the texture and the program until the renderer resets it, so the node that queued it may change or
/// go away before the frame is rendered. Made by `Renderer::nextTrianglesCommand`, owned by the
/// renderer.
class TrianglesCommand : public RenderCommand {
public:
    TrianglesCommand() : RenderCommand(Type::TRIANGLES_COMMAND) {}
    ~TrianglesCommand() override;
    TrianglesCommand(const TrianglesCommand&) = delete;
    TrianglesCommand& operator=(const TrianglesCommand&) = delete;

    /// Takes the vertices (in the node's own space; `modelView` moves them into world space), the
    /// indices, the texture (null: none), the program and the blend function.
    void init(float globalOrder, Texture2D* texture, GLProgram* program, const BlendFunc& blend,
              const V3F_C4B_T2F* vertices, size_t vertexCount, const uint16_t* indices, size_t indexCount,
              const Mat4& modelView);
    /// Draws with `projection` as CC_PMatrix. Skips silently when the program is not linked.
    void execute(const Mat4& projection) const;
    /// Lets go of the texture, the program and the vertices.
    void reset();

private:
    Texture2D* _texture = nullptr;
    GLProgram* _program = nullptr;
    BlendFunc _blend = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    std::vector<V3F_C4B_T2F> _vertices;
    std::vector<uint16_t> _indices;
};

}  // namespace cocos2d

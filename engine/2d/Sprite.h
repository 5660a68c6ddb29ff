#pragma once

#include <string>

#include "2d/Node.h"
#include "renderer/TrianglesCommand.h"

namespace cocos2d {

class SpriteFrame;
class Texture2D;

/// A node that shows a rectangle of a texture, tinted by the node's colour and opacity.
///
/// The sprite retains its texture. Its content size is the rectangle's size and its anchor point
/// starts at the middle (0.5, 0.5). It draws with the node's program, which starts as the engine's
/// textured program (position, texture, colour); the texture is bound to unit 0. Pixels are taken as
/// not premultiplied. Main thread only.
class Sprite : public Node {
public:
    /// A sprite of the whole image file (through the Director's texture cache); null when the file is
    /// missing, does not decode, or there is no texture cache.
    static Sprite* create(const std::string& filename);
    /// A sprite of the whole texture; null for a null texture.
    static Sprite* createWithTexture(Texture2D* texture);
    /// A sprite of a rectangle of the texture (texture pixels, origin at its top-left corner).
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect);
    /// A sprite of the frame's texture rectangle; null for a null frame.
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);

    bool initWithTexture(Texture2D* texture, const Rect& rect);

    Texture2D* getTexture() const { return _texture; }
    /// Shows another texture (retained), keeping the rectangle.
    void setTexture(Texture2D* texture);
    const Rect& getTextureRect() const { return _rect; }
    /// Shows another rectangle of the texture; the content size follows.
    void setTextureRect(const Rect& rect);

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    Sprite() = default;
    ~Sprite() override;

private:
    Texture2D* _texture = nullptr;
    Rect _rect;
};

}  // namespace cocos2d

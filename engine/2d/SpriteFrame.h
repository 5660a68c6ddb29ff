#pragma once

#include "base/Ref.h"
#include "math/Geometry.h"

namespace cocos2d {

class Texture2D;

/// A rectangle of a texture that a sprite can show. The frame retains its texture for as long as it
/// lives. Main thread only.
class SpriteFrame : public Ref {
public:
    /// A new autoreleased frame of `rect` (in texture pixels, origin at the texture's top-left corner);
    /// null for a null texture.
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect);

    bool initWithTexture(Texture2D* texture, const Rect& rect);

    Texture2D* getTexture() const { return _texture; }
    const Rect& getRect() const { return _rect; }
    /// The size the frame shows at (the rectangle's size).
    const Size& getOriginalSize() const { return _rect.size; }

protected:
    SpriteFrame() = default;
    ~SpriteFrame() override;

private:
    Texture2D* _texture = nullptr;
    Rect _rect;
};

}  // namespace cocos2d

/*
 * Makes autoreleased frames that pair a retained texture with a rectangle; a null texture fails
 * init, and the factory then releases the new frame and returns null.
 */
#include "2d/SpriteFrame.h"

#include "renderer/Texture2D.h"

namespace cocos2d {

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect) {
    SpriteFrame* frame = new SpriteFrame();
    if (!frame->initWithTexture(texture, rect)) {
        frame->release();
        return nullptr;
    }
    frame->autorelease();
    return frame;
}

bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rect) {
    if (texture == nullptr) return false;
    // Retained before the old texture is released, so initialising again with the same texture
    // keeps it alive.
    texture->retain();
    if (_texture) _texture->release();
    _texture = texture;
    _rect = rect;
    return true;
}

SpriteFrame::~SpriteFrame() {
    if (_texture) _texture->release();
}

}  // namespace cocos2d

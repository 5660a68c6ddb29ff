/*
 * Builds sprites from an image file, a texture, a texture rectangle or a sprite frame, and every
 * path ends in createWithTexture(texture, rect). That call allocates the sprite, runs
 * initWithTexture, and then either autoreleases the result or releases it. initWithTexture fixes
 * the anchor at the middle, retains the texture through setTexture, sets the rectangle (and with
 * it the content size) and picks the textured program. draw turns the rectangle into texture
 * coordinates and the content size into a two-triangle quad, then queues it on the renderer as one
 * triangles command.
 */
#include "2d/Sprite.h"

#include "2d/SpriteFrame.h"
#include "base/Director.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace cocos2d {

Sprite* Sprite::create(const std::string& filename) {
    TextureCache* cache = Director::getInstance()->getTextureCache();
    // Without a texture cache there is nothing to load the file through, so creation fails instead
    // of calling through a null pointer.
    if (cache == nullptr) return nullptr;
    Texture2D* texture = cache->addImage(filename);
    return texture ? createWithTexture(texture) : nullptr;
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
    if (texture == nullptr) return nullptr;
    return createWithTexture(texture, Rect(Vec2::ZERO, texture->getContentSize()));
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect) {
    Sprite* sprite = new Sprite();
    // A failed init (null texture or a failing Node::init) releases the reference taken by new, so
    // the half-built sprite goes away and null is returned.
    if (!sprite->initWithTexture(texture, rect)) {
        sprite->release();
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    if (frame == nullptr) return nullptr;
    return createWithTexture(frame->getTexture(), frame->getRect());
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect) {
    if (texture == nullptr || !Node::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setTexture(texture);
    setTextureRect(rect);
    setGLProgram(
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    return true;
}

Sprite::~Sprite() {
    if (_texture) _texture->release();
}

void Sprite::setTexture(Texture2D* texture) {
    if (texture == _texture) return;
    // Retaining the new texture before releasing the old one would keep it alive even if both were
    // the same object; the early return above skips that pair of calls.
    if (texture) texture->retain();
    if (_texture) _texture->release();
    _texture = texture;
}

void Sprite::setTextureRect(const Rect& rect) {
    _rect = rect;
    // A 64x32 rectangle gives a 64x32 content size, and draw uses that size for the quad whatever
    // the texture's own size.
    setContentSize(rect.size);
}

void Sprite::draw(Renderer* renderer, const Mat4& transform, uint32_t /*flags*/) {
    if (renderer == nullptr || _texture == nullptr || getGLProgram() == nullptr) return;
    const float texWide = static_cast<float>(_texture->getPixelsWide());
    const float texHigh = static_cast<float>(_texture->getPixelsHigh());
    // A texture with no pixels would divide by zero below, so nothing is drawn.
    if (texWide <= 0.0f || texHigh <= 0.0f) return;
    // Texture rows run from the picture's top down, so the top edge has the smaller v.
    const float left = _rect.origin.x / texWide;
    const float right = (_rect.origin.x + _rect.size.width) / texWide;
    const float top = _rect.origin.y / texHigh;
    const float bottom = (_rect.origin.y + _rect.size.height) / texHigh;
    const float w = _contentSize.width;
    const float h = _contentSize.height;
    // One colour, with the displayed opacity as alpha, is given to all four vertices.
    const Color4B color(getDisplayedColor(), getDisplayedOpacity());

    V3F_C4B_T2F quad[4];
    quad[0].vertices = Vec3(0.0f, 0.0f, 0.0f);  // bottom left
    quad[0].u = left;
    quad[0].v = bottom;
    quad[1].vertices = Vec3(w, 0.0f, 0.0f);  // bottom right
    quad[1].u = right;
    quad[1].v = bottom;
    quad[2].vertices = Vec3(0.0f, h, 0.0f);  // top left
    quad[2].u = left;
    quad[2].v = top;
    quad[3].vertices = Vec3(w, h, 0.0f);  // top right
    quad[3].u = right;
    quad[3].v = top;
    for (V3F_C4B_T2F& vertex : quad) vertex.colors = color;
    // Triangles 0-1-2 (bottom left, bottom right, top left) and 2-1-3 share the diagonal from
    // bottom right to top left and together cover the quad.
    static const uint16_t kIndices[6] = {0, 1, 2, 2, 1, 3};

    TrianglesCommand* command = renderer->nextTrianglesCommand();
    // The quad is in the node's local space; the transform passed in places it, and the blend
    // treats pixels as not premultiplied.
    command->init(0.0f, _texture, getGLProgram(), BlendFunc::ALPHA_NON_PREMULTIPLIED, quad, 4, kIndices, 6,
                  transform);
    renderer->addCommand(command);
}

}  // namespace cocos2d

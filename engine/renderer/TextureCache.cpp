/*
 * Maps resolved full paths to textures, holding one reference of each. addImage decodes and
 * uploads on a miss, and lookups and removals resolve their key the same way before searching.
 */
#include "renderer/TextureCache.h"

#include "base/FileUtils.h"
#include "platform/Image.h"
#include "renderer/Texture2D.h"

namespace cocos2d {

TextureCache::TextureCache() = default;

TextureCache::~TextureCache() {
    removeAllTextures();
}

std::string TextureCache::keyFor(const std::string& path) const {
    if (path.empty()) return std::string();
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(path);
    // A path FileUtils cannot resolve is looked up as given, so such a key simply finds nothing.
    return fullPath.empty() ? path : fullPath;
}

Texture2D* TextureCache::addImage(const std::string& path) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(path);
    if (fullPath.empty()) return nullptr;
    auto found = _textures.find(fullPath);
    // A hit is returned without an extra retain; the reference the cache holds is the only one it
    // takes.
    if (found != _textures.end()) return found->second;

    Image* image = new Image();
    Texture2D* texture = nullptr;
    if (image->initWithImageFile(fullPath)) {
        texture = new Texture2D();
        if (texture->initWithImage(image)) {
            _textures[fullPath] = texture;
        } else {
            texture->release();
            texture = nullptr;
        }
    }
    image->release();
    return texture;
}

Texture2D* TextureCache::getTextureForKey(const std::string& key) const {
    auto found = _textures.find(keyFor(key));
    return found == _textures.end() ? nullptr : found->second;
}

void TextureCache::removeTextureForKey(const std::string& key) {
    auto found = _textures.find(keyFor(key));
    if (found == _textures.end()) return;
    Texture2D* texture = found->second;
    _textures.erase(found);
    texture->release();
}

void TextureCache::removeAllTextures() {
    // Moving the map out first leaves it empty while the releases run; the clear then gives the
    // moved-from map a defined empty state.
    auto textures = std::move(_textures);
    _textures.clear();
    for (auto& entry : textures) entry.second->release();
}

}  // namespace cocos2d

#pragma once

#include <string>
#include <unordered_map>

#include "base/Ref.h"

namespace cocos2d {

class Texture2D;

/// The textures made from image files, one per file, keyed by the file's full path.
///
/// Owned by the window's render layer and reached through `Director::getTextureCache`. The cache
/// holds one reference of each texture; sprites retain what they show, so removing an entry never
/// pulls a texture from under a sprite. Main thread only, with the GL context current.
class TextureCache : public Ref {
public:
    TextureCache();
    ~TextureCache() override;

    /// The texture of the image file (found through FileUtils), made and kept on first request.
    /// Null when the file is missing or does not decode, or there is no GL context. The returned
    /// texture is held by the cache (not autoreleased).
    Texture2D* addImage(const std::string& path);
    /// The cached texture for the path, or null.
    Texture2D* getTextureForKey(const std::string& key) const;
    /// Drops the entry of the path (resolved as `addImage` resolves it); unknown keys are ignored.
    void removeTextureForKey(const std::string& key);
    void removeAllTextures();
    size_t getTextureCount() const { return _textures.size(); }

private:
    std::string keyFor(const std::string& path) const;

    std::unordered_map<std::string, Texture2D*> _textures;
};

}  // namespace cocos2d

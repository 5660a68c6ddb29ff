#include "ImageResize.h"

#include <climits>
#include <memory>

#include "2d/RenderTexture.h"
#include "2d/Sprite.h"
#include "base/Director.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "renderer/Renderer.h"
#include "renderer/TextureCache.h"

const char* const kResizeTempFileName = "tmp.png";

namespace {

// What the save callback needs, copied when the request is made.
struct ResizeRequest {
    std::string destination;
    std::string source;
    ResizeSavedHandler onSaved;
    // The request's reference to the render texture: taken when it is made, dropped when the save
    // callback object goes (after the callback ran, or when the save failed and nothing was called).
    std::shared_ptr<cocos2d::RenderTexture> target;
};

void onResizedImageSaved(const ResizeRequest& request, const std::string& savedPath) {
    if (request.destination.empty()) return;
    if (cocos2d::TextureCache* cache = cocos2d::Director::getInstance()->getTextureCache())
        cache->removeTextureForKey(request.source);
    cocos2d::FileUtils::getInstance()->renameFile(savedPath, request.destination);
    if (request.onSaved) request.onSaved(savedPath, request.destination);
}

}  // namespace

bool resizeImageFile(const std::string& source, const std::string& destination, double size,
                     const ResizeSavedHandler& onSaved) {
    // Truncated toward zero; NaN and sizes no int holds are refused before any conversion.
    if (!(size >= 1.0) || !(size < static_cast<double>(INT_MAX))) {
        cocos2d::log("reSizeGivenFile: size must be at least 1");
        return false;
    }
    const int n = static_cast<int>(size);
    if (!cocos2d::FileUtils::getInstance()->isFileExist(source)) return false;
    cocos2d::Sprite* sprite = cocos2d::Sprite::create(source);
    if (sprite == nullptr) return false;
    sprite->setScale(static_cast<float>(n) / sprite->getContentSize().width);
    sprite->setAnchorPoint(cocos2d::Vec2(0.0f, 0.0f));

    cocos2d::RenderTexture* target = cocos2d::RenderTexture::create(n, n);
    if (target == nullptr) {
        cocos2d::log("reSizeGivenFile: no render texture of %d x %d", n, n);
        return false;
    }
    target->retain();
    auto request = std::make_shared<ResizeRequest>();
    request->destination = destination;
    request->source = source;
    request->onSaved = onSaved;
    request->target.reset(target, [](cocos2d::RenderTexture* t) { t->release(); });

    target->beginWithClear(0.0f, 0.0f, 0.0f, 0.0f);
    sprite->visit();
    target->end();
    cocos2d::Director::getInstance()->getRenderer()->render();

    target->saveToFile(kResizeTempFileName, true,
                       [request](cocos2d::RenderTexture*, const std::string& savedPath) {
                           onResizedImageSaved(*request, savedPath);
                       });
    return true;
}

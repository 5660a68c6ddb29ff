#include "AppDelegate.h"

#include "ImageToByte.h"
#include "base/Director.h"
#include "platform/GLView.h"
#include "renderer/LuaRenderBindings.h"

namespace {
AppDelegate* g_delegate = nullptr;  // the single instance, set by its constructor
const float kFrameInterval = 1.0f / 60.0f;
}  // namespace

AppDelegate::AppDelegate() {
    g_delegate = this;
    imageToByte = new CImageToByte();
    // The engine's script bindings of the render layer (cc.Sprite...) join the binding layer's modules.
    addLuaRenderBindings();
}

AppDelegate::~AppDelegate() {
    delete imageToByte;
    imageToByte = nullptr;
    clearBmpTextures(bmpTextureCache);
    if (g_delegate == this) g_delegate = nullptr;
}

AppDelegate* AppDelegate::getDelegate() {
    return g_delegate;
}

bool AppDelegate::applicationDidFinishLaunching() {
    cocos2d::Director::getInstance()->setAnimationInterval(kFrameInterval);
    return true;
}

void AppDelegate::applicationDidEnterBackground() {
    cocos2d::Director::getInstance()->stopAnimation();
}

void AppDelegate::applicationWillEnterForeground() {
    cocos2d::Director::getInstance()->startAnimation();
    refreshBmpTextures(bmpTextureCache);
}

void AppDelegate::initGLContextAttrs() {
    cocos2d::GLContextAttrs attrs;
    attrs.redBits = 8;
    attrs.greenBits = 8;
    attrs.blueBits = 8;
    attrs.alphaBits = 8;
    attrs.depthBits = 24;
    attrs.stencilBits = 8;
    cocos2d::GLView::setGLContextAttrs(attrs);
}

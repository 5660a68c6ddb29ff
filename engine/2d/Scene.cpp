/*
 * Creates a scene node that covers the Director's window, anchored at its bottom-left corner.
 */
#include "2d/Scene.h"

#include <new>

#include "base/Director.h"

namespace cocos2d {

Scene* Scene::create() {
    auto* scene = new (std::nothrow) Scene();
    if (scene && scene->init()) {
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}

bool Scene::init() {
    setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    // Size comes from the window size at the moment of init.
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

}  // namespace cocos2d

/*
 * Runs the frame loop over three engine services created in the constructor, a running scene and a
 * pending scene, both scenes retained. replaceScene only stores the pending scene. mainLoop(dt)
 * swaps it in at the top of the next frame, advances the scheduler and actions, draws through the
 * optional hooks, dispatches the after-draw event and always drains the autorelease pool.
 * mainLoop() measures dt on a steady clock and passes it to mainLoop(dt), and reset takes
 * everything back to the start-up state.
 */
#include "base/Director.h"

#include <cmath>

#include "2d/ActionManager.h"
#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "base/EventDispatcher.h"
#include "base/Log.h"
#include "base/Scheduler.h"

namespace cocos2d {

const char* const Director::EVENT_AFTER_DRAW = "director_after_draw";

Director* Director::getInstance() {
    // Never destroyed: nodes released during process exit still reach its scheduler and action manager.
    static Director* const instance = new Director();
    return instance;
}

Director::Director()
    : _scheduler(new Scheduler()),
      _actionManager(new ActionManager()),
      _eventDispatcher(new EventDispatcher()) {}

Director::~Director() {
    reset();
    // The services are released after reset has stopped everything that uses them.
    _eventDispatcher->release();
    _actionManager->release();
    _scheduler->release();
}

// --- Scenes --------------------------------------------------------------------------------------------

void Director::runWithScene(Scene* scene) {
    if (scene == nullptr) return;
    // Once a scene runs or waits, a new one is only stored as pending, so the running scene is
    // switched at the start of a frame.
    if (_runningScene != nullptr || _nextScene != nullptr) {
        replaceScene(scene);
        return;
    }
    scene->retain();
    _runningScene = scene;
    scene->onEnter();
}

void Director::replaceScene(Scene* scene) {
    // Passing the pending scene again is a no-op, so its retain count does not grow; a different
    // pending scene is released without ever entering.
    if (scene == nullptr || scene == _nextScene) return;
    scene->retain();
    if (_nextScene) _nextScene->release();
    _nextScene = scene;
}

void Director::setNextScene() {
    Scene* next = _nextScene;
    _nextScene = nullptr;
    if (next == _runningScene) {  // replacing the scene by itself changes nothing
        // Only the pending reference is dropped; the running reference still holds the scene.
        next->release();
        return;
    }
    Scene* old = _runningScene;
    _runningScene = next;  // the director's reference moves from _nextScene
    if (old) {
        // The old scene's onExit and cleanup run before the new scene's onEnter.
        old->onExit();
        old->cleanup();
        old->release();
    }
    next->onEnter();
}

// --- Timing ----------------------------------------------------------------------------------------------

void Director::setAnimationInterval(float interval) {
    // 0, -1, NaN and infinity are logged and leave the interval unchanged.
    if (std::isfinite(interval) && interval > 0.0f)
        _animationInterval = interval;
    else
        log("Director::setAnimationInterval: ignored %f", static_cast<double>(interval));
}

// --- The loop ----------------------------------------------------------------------------------------------

void Director::mainLoop() {
    const auto now = std::chrono::steady_clock::now();
    float dt = _animationInterval;
    if (_hasLastFrameTime) {
        // 0.02 s since the last frame gives dt 0.02; a gap of 1.5 s keeps dt at the animation
        // interval (1/60 by default).
        const float measured = std::chrono::duration<float>(now - _lastFrameTime).count();
        // A pause longer than a second (a debugger, a blocked window) is not replayed as one huge step.
        if (measured >= 0.0f && measured <= 1.0f) dt = measured;
    }
    _lastFrameTime = now;
    _hasLastFrameTime = true;
    mainLoop(dt);
}

void Director::mainLoop(float dt) {
    // Written as !(dt > 0) so NaN, which fails every comparison, becomes 0 along with negatives.
    if (!(dt > 0.0f)) dt = 0.0f;
    if (!_ending && _animating) {
        _deltaTime = dt;
        if (_nextScene) setNextScene();
        _scheduler->update(dt);
        _actionManager->update(dt);
        drawScene();
        _eventDispatcher->dispatchCustomEvent(EVENT_AFTER_DRAW);
        if (_drawHooks.endFrame) _drawHooks.endFrame();
        ++_totalFrames;
    }
    // The pool drains even while stopped or ending, so autoreleased objects do not pile up over
    // idle frames.
    AutoreleasePool::getInstance()->clear();
}

void Director::drawScene() {
    // Without a renderer nothing is visited and no hook runs here; mainLoop still dispatches the
    // after-draw event.
    if (_renderer == nullptr) return;
    const Mat4 projection = _drawHooks.beginFrame ? _drawHooks.beginFrame() : Mat4::IDENTITY;
    if (_runningScene) _runningScene->visit(_renderer, projection, 0);
    if (_drawHooks.render) _drawHooks.render();
}

void Director::end() {
    _ending = true;
}

void Director::stopAnimation() {
    _animating = false;
}

void Director::startAnimation() {
    _animating = true;
    _hasLastFrameTime = false;
}

void Director::reset() {
    // The pending scene never entered, so it is only released, without onExit or cleanup.
    if (_nextScene) {
        _nextScene->release();
        _nextScene = nullptr;
    }
    if (Scene* scene = _runningScene) {
        // The pointer is cleared before onExit, so code run during the exit sees no running scene.
        _runningScene = nullptr;
        scene->onExit();
        scene->cleanup();
        scene->release();
    }
    // These removals come after the scene has left, so anything its exit scheduled or registered
    // is removed too; the pool drain then frees what was autoreleased meanwhile.
    _actionManager->removeAllActions();
    _scheduler->unscheduleAll();
    _scheduler->removeAllFunctionsToBePerformedInCocosThread();
    _eventDispatcher->removeAllEventListeners();
    AutoreleasePool::getInstance()->clear();
    _ending = false;
    _animating = true;
    _hasLastFrameTime = false;
    _totalFrames = 0;
}

}  // namespace cocos2d

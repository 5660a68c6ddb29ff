#pragma once

#include <chrono>
#include <functional>

#include "base/Ref.h"
#include "math/Geometry.h"
#include "math/Mat4.h"

namespace cocos2d {

class ActionManager;
class EventDispatcher;
class GLView;
class Renderer;
class Scene;
class Scheduler;
class TextureCache;

/// The engine's frame loop: it owns the Scheduler, the ActionManager and the EventDispatcher, holds
/// the running scene, and runs one frame per `mainLoop` call.
///
/// One frame (`mainLoop(dt)`), in this order:
/// 1. a scene handed to `replaceScene` (or a second `runWithScene`) becomes the running scene: the old
///    one leaves the stage (onExit, cleanup, release), the new one enters (onEnter);
/// 2. the scheduler advances by dt (timers, per-frame updates, script entries, functions queued by
///    `Scheduler::performFunctionInCocosThread`);
/// 3. the action manager steps every running action once;
/// 4. `drawScene`: the running scene is visited with the renderer, when one is set (see DrawHooks);
/// 5. the custom event `EVENT_AFTER_DRAW` is dispatched;
/// 6. the autorelease pool is drained and the frame counter grows by one.
/// While the animation is stopped (`stopAnimation`) or after `end`, a frame only drains the pool.
///
/// A test drives frames with `mainLoop(dt)` without any window; the render layer supplies the window,
/// the renderer and the draw hooks. Main thread only.
class Director : public Ref {
public:
    /// Name of the custom event dispatched after each frame has been drawn.
    static const char* const EVENT_AFTER_DRAW;

    /// What the render layer does around the visit of the running scene (all optional).
    struct DrawHooks {
        /// Before the visit (clear the frame buffer, set up the view); returns the transform the scene
        /// is visited with (the projection). Without it the scene is visited with the identity.
        std::function<Mat4()> beginFrame;
        /// After the visit, before `EVENT_AFTER_DRAW` (carry out the queued drawing).
        std::function<void()> render;
        /// After `EVENT_AFTER_DRAW` (present the frame).
        std::function<void()> endFrame;
    };

    /// The single director; it lives until the process ends.
    static Director* getInstance();

    Scheduler* getScheduler() const { return _scheduler; }
    ActionManager* getActionManager() const { return _actionManager; }
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }

    // --- Scenes ------------------------------------------------------------------------------------

    /// Starts the first scene at once (onEnter); when a scene already runs, acts as `replaceScene`.
    /// The director retains the scene. Null is ignored.
    void runWithScene(Scene* scene);
    /// Makes `scene` the running scene at the start of the next frame (the current scene keeps
    /// running until then). The director retains the scene. Null is ignored.
    void replaceScene(Scene* scene);
    /// The running scene, or null.
    Scene* getRunningScene() const { return _runningScene; }

    // --- Frame timing ------------------------------------------------------------------------------

    /// Seconds per frame; 1/60 initially. Values that are not positive and finite are ignored.
    void setAnimationInterval(float interval);
    float getAnimationInterval() const { return _animationInterval; }
    /// The dt of the frame being run or last run.
    float getDeltaTime() const { return _deltaTime; }
    /// Frames run since the start (frames while stopped do not count).
    unsigned int getTotalFrames() const { return _totalFrames; }

    // --- The loop ----------------------------------------------------------------------------------

    /// Runs one frame with the time since the previous frame measured on a steady clock (the first
    /// frame, and any gap over one second, count as one animation interval).
    void mainLoop();
    /// Runs one frame of `dt` seconds (negative or NaN counts as 0).
    void mainLoop(float dt);
    /// Visits the running scene with the renderer (steps 4 of a frame without the event).
    void drawScene();

    /// Asks the loop to end: `isEnding` becomes true and frames no longer run anything but the pool.
    void end();
    bool isEnding() const { return _ending; }
    /// Stops running frames (the program went to the background); the pool is still drained.
    void stopAnimation();
    /// Resumes running frames; the next measured dt restarts from one animation interval.
    void startAnimation();
    bool isAnimating() const { return _animating; }

    /// Ends every scene (onExit, cleanup, release), stops every action, removes every schedule and
    /// listener, drains the pool and clears the ending mark, leaving a director as at start-up (the
    /// renderer, view, hooks, sizes and interval stay). For the end of the program's loop and for tests.
    void reset();

    // --- Render layer ------------------------------------------------------------------------------

    /// The renderer that scenes are visited with; null (the default) draws nothing. Not owned.
    void setRenderer(Renderer* renderer) { _renderer = renderer; }
    Renderer* getRenderer() const { return _renderer; }
    void setDrawHooks(const DrawHooks& hooks) { _drawHooks = hooks; }

    /// The window's view (set by the render layer). Not owned.
    void setOpenGLView(GLView* view) { _openGLView = view; }
    GLView* getOpenGLView() const { return _openGLView; }
    /// The texture cache (set by the render layer). Not owned.
    void setTextureCache(TextureCache* cache) { _textureCache = cache; }
    TextureCache* getTextureCache() const { return _textureCache; }

    /// The size of the visible area in points (set by the render layer from the window).
    void setVisibleSize(const Size& size) { _visibleSize = size; }
    const Size& getVisibleSize() const { return _visibleSize; }
    Vec2 getVisibleOrigin() const { return Vec2::ZERO; }
    /// The design size of the scene; the same as the visible size here.
    const Size& getWinSize() const { return _visibleSize; }

private:
    Director();
    ~Director() override;
    void setNextScene();

    Scheduler* _scheduler = nullptr;
    ActionManager* _actionManager = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;

    Scene* _runningScene = nullptr;
    Scene* _nextScene = nullptr;

    float _animationInterval = 1.0f / 60.0f;
    float _deltaTime = 0.0f;
    unsigned int _totalFrames = 0;
    bool _ending = false;
    bool _animating = true;
    bool _hasLastFrameTime = false;
    std::chrono::steady_clock::time_point _lastFrameTime;

    Renderer* _renderer = nullptr;
    DrawHooks _drawHooks;
    GLView* _openGLView = nullptr;
    TextureCache* _textureCache = nullptr;
    Size _visibleSize;
};

}  // namespace cocos2d

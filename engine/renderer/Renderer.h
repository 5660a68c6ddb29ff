#pragma once

#include <memory>
#include <vector>

#include "math/Color.h"
#include "math/Mat4.h"

namespace cocos2d {

class CustomCommand;
class GroupCommand;
class Ref;
class RenderCommand;
class TrianglesCommand;

/// Collects the drawing of a frame as commands and carries them out in `render`.
///
/// Queues: queue 0 is the frame's main queue. `pushGroup` queues a group command in the current queue
/// and makes a new queue current until `popGroup`, so that work bracketed by a render texture's
/// begin and end stays together whatever the global orders of the rest of the frame. `render` runs the
/// main queue, each queue sorted by global order (stable), a group's queue at the group's place; then
/// it empties every queue.
///
/// Ownership: commands given to `addCommand` belong to the caller and must stay alive until they have
/// run. Triangle commands (`nextTrianglesCommand`), custom commands from `nextCustomCommand` and group
/// commands belong to the renderer and are recycled after each render. `retainUntilRendered` keeps an object
/// alive until the next render has finished (for commands that call back into their owner).
///
/// State used by commands while they run: the current projection (CC_PMatrix of every program) and
/// the view port. Main thread only, with the GL context current. One renderer per window.
class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// Queues a command in the current queue.
    void addCommand(RenderCommand* command);
    /// Queues a command in a given queue.
    void addCommand(RenderCommand* command, int renderQueueID);

    /// Queues a group command in the current queue and makes its new queue the current one.
    void pushGroup(float globalOrder);
    /// Makes the previous queue current again. Unbalanced pops are ignored.
    void popGroup();
    /// The queue new commands go to.
    int getCurrentRenderQueueID() const;

    /// A triangle command owned by the renderer, valid until the end of the next `render`.
    TrianglesCommand* nextTrianglesCommand();
    /// A custom command owned by the renderer (global order 0, no function), valid until the end of
    /// the next `render`; its function is dropped then.
    CustomCommand* nextCustomCommand();
    /// Keeps `object` (retained now) until the next `render` has finished.
    void retainUntilRendered(Ref* object);

    /// Carries out and then drops every queued command. A call made while commands run (from inside a
    /// command) does nothing.
    void render();
    /// Drops every queued command without running it.
    void clean();

    /// The projection commands draw with.
    void setProjection(const Mat4& projection) { _projection = projection; }
    const Mat4& getProjection() const { return _projection; }

    /// The colour the window is cleared to at the start of each frame.
    void setClearColor(const Color4F& color) { _clearColor = color; }
    const Color4F& getClearColor() const { return _clearColor; }
    /// Binds the window's frame buffer, sets the view port to the given size and clears colour,
    /// depth and stencil.
    void clearFrame(int framebufferWidth, int framebufferHeight);

    /// The number of commands queued in all queues (for tests).
    size_t getQueuedCommandCount() const;

private:
    void visitQueue(int queueID, int depth);

    std::vector<std::vector<RenderCommand*>> _queues;
    std::vector<int> _queueStack;
    std::vector<std::unique_ptr<TrianglesCommand>> _trianglesPool;
    size_t _trianglesUsed = 0;
    std::vector<std::unique_ptr<CustomCommand>> _customPool;
    size_t _customUsed = 0;
    std::vector<std::unique_ptr<GroupCommand>> _groupPool;
    size_t _groupsUsed = 0;
    std::vector<Ref*> _keptAlive;
    Mat4 _projection;
    Color4F _clearColor = Color4F(0.0f, 0.0f, 0.0f, 1.0f);
    bool _rendering = false;
};

}  // namespace cocos2d

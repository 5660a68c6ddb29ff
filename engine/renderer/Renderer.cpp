#include "renderer/Renderer.h"

#include <algorithm>

#include "base/Ref.h"
#include "renderer/CustomCommand.h"
#include "renderer/GLHeaders.h"
#include "renderer/GroupCommand.h"
#include "renderer/TrianglesCommand.h"

namespace cocos2d {

namespace {
// Groups nest through render textures drawn inside render textures; a deeper chain is a loop.
const int kMaxGroupDepth = 64;
}  // namespace

Renderer::Renderer() : _queues(1), _queueStack{0} {}

Renderer::~Renderer() {
    clean();
}

void Renderer::addCommand(RenderCommand* command) {
    addCommand(command, _queueStack.back());
}

void Renderer::addCommand(RenderCommand* command, int renderQueueID) {
    if (command == nullptr || renderQueueID < 0 || static_cast<size_t>(renderQueueID) >= _queues.size())
        return;
    _queues[static_cast<size_t>(renderQueueID)].push_back(command);
}

void Renderer::pushGroup(float globalOrder) {
    if (_groupsUsed == _groupPool.size()) _groupPool.push_back(std::make_unique<GroupCommand>());
    GroupCommand* group = _groupPool[_groupsUsed++].get();
    const int queueID = static_cast<int>(_queues.size());
    _queues.emplace_back();
    group->init(globalOrder, queueID);
    addCommand(group);
    _queueStack.push_back(queueID);
}

void Renderer::popGroup() {
    if (_queueStack.size() > 1) _queueStack.pop_back();
}

int Renderer::getCurrentRenderQueueID() const {
    return _queueStack.back();
}

TrianglesCommand* Renderer::nextTrianglesCommand() {
    if (_trianglesUsed == _trianglesPool.size())
        _trianglesPool.push_back(std::make_unique<TrianglesCommand>());
    return _trianglesPool[_trianglesUsed++].get();
}

CustomCommand* Renderer::nextCustomCommand() {
    if (_customUsed == _customPool.size()) _customPool.push_back(std::make_unique<CustomCommand>());
    CustomCommand* command = _customPool[_customUsed++].get();
    command->init(0.0f);
    return command;
}

void Renderer::retainUntilRendered(Ref* object) {
    if (object == nullptr) return;
    object->retain();
    _keptAlive.push_back(object);
}

void Renderer::visitQueue(int queueID, int depth) {
    if (depth > kMaxGroupDepth) return;
    const size_t index = static_cast<size_t>(queueID);
    // Sorted in place: the queue is dropped after this render anyway.
    std::stable_sort(_queues[index].begin(), _queues[index].end(),
                     [](const RenderCommand* a, const RenderCommand* b) {
                         return a->getGlobalOrder() < b->getGlobalOrder();
                     });
    // By index, and the queue looked up again each time: a custom command may queue further commands
    // (they run later in this same pass) or open groups, which may move the queues in memory.
    for (size_t i = 0; i < _queues[index].size(); ++i) {
        RenderCommand* command = _queues[index][i];
        switch (command->getType()) {
            case RenderCommand::Type::CUSTOM_COMMAND:
                static_cast<CustomCommand*>(command)->execute();
                break;
            case RenderCommand::Type::TRIANGLES_COMMAND:
                static_cast<TrianglesCommand*>(command)->execute(_projection);
                break;
            case RenderCommand::Type::GROUP_COMMAND:
                visitQueue(static_cast<GroupCommand*>(command)->getRenderQueueID(), depth + 1);
                break;
            case RenderCommand::Type::UNKNOWN:
                break;
        }
    }
}

void Renderer::render() {
    if (_rendering) return;
    _rendering = true;
    if (hasCurrentGLContext()) visitQueue(0, 0);
    _rendering = false;
    clean();
}

void Renderer::clean() {
    for (auto& queue : _queues) queue.clear();
    _queues.resize(1);
    _queueStack.assign(1, 0);
    for (size_t i = 0; i < _trianglesUsed; ++i) _trianglesPool[i]->reset();
    _trianglesUsed = 0;
    // The functions may hold objects (captured copies); they go now, not when the slot is reused.
    for (size_t i = 0; i < _customUsed; ++i) _customPool[i]->func = nullptr;
    _customUsed = 0;
    _groupsUsed = 0;
    // Released last: an object let go here may destroy commands it owned, which are no longer queued.
    std::vector<Ref*> kept;
    kept.swap(_keptAlive);
    for (Ref* object : kept) object->release();
}

void Renderer::clearFrame(int framebufferWidth, int framebufferHeight) {
    if (!hasCurrentGLContext()) return;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, framebufferWidth, framebufferHeight);
    glClearColor(_clearColor.r, _clearColor.g, _clearColor.b, _clearColor.a);
    glClearDepth(1.0);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

size_t Renderer::getQueuedCommandCount() const {
    size_t count = 0;
    for (const auto& queue : _queues) count += queue.size();
    return count;
}

}  // namespace cocos2d

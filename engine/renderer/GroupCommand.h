#pragma once

#include "renderer/RenderCommand.h"

namespace cocos2d {

/// A render command that stands for a whole queue of further commands (for instance everything
/// drawn between a render texture's begin and end): the renderer runs that queue, sorted on its
/// own, at the group's place. Made by `Renderer::pushGroup`, owned by the renderer.
class GroupCommand : public RenderCommand {
public:
    GroupCommand() : RenderCommand(Type::GROUP_COMMAND) {}

    void init(float globalOrder, int renderQueueID) {
        _globalOrder = globalOrder;
        _renderQueueID = renderQueueID;
    }
    int getRenderQueueID() const { return _renderQueueID; }

private:
    int _renderQueueID = 0;
};

}  // namespace cocos2d

#pragma once

#include <functional>

#include "renderer/RenderCommand.h"

namespace cocos2d {

/// A render command that runs a function when the renderer reaches it, with the GL context current.
/// The owner keeps the command alive from `Renderer::addCommand` until the renderer has run it.
class CustomCommand : public RenderCommand {
public:
    CustomCommand() : RenderCommand(Type::CUSTOM_COMMAND) {}

    /// Sets the global order; the function stays as it is.
    void init(float globalOrder) { _globalOrder = globalOrder; }
    /// Runs `func` when set.
    void execute() const {
        if (func) func();
    }

    /// What the command does when it runs.
    std::function<void()> func;
};

}  // namespace cocos2d

#pragma once

namespace cocos2d {

/// One unit of drawing work queued on the `Renderer`. Commands run in ascending global order within
/// their queue; equal orders keep the order in which they were queued.
class RenderCommand {
public:
    enum class Type { UNKNOWN, CUSTOM_COMMAND, TRIANGLES_COMMAND, GROUP_COMMAND };

    virtual ~RenderCommand() = default;

    Type getType() const { return _type; }
    float getGlobalOrder() const { return _globalOrder; }

protected:
    explicit RenderCommand(Type type) : _type(type) {}

    Type _type;
    float _globalOrder = 0.0f;
};

}  // namespace cocos2d

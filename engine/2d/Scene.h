#pragma once

#include "2d/Node.h"

namespace cocos2d {

/// The root of a tree of nodes that the Director runs. Its content size is the Director's window size
/// at creation; its anchor point is (0, 0). Main thread only.
class Scene : public Node {
public:
    /// A new autoreleased scene.
    static Scene* create();
    bool init() override;

protected:
    Scene() = default;
};

}  // namespace cocos2d

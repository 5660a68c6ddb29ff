#pragma once

namespace cocos2d {

class GLProgram;

/// The shader program a node draws with: holds one reference to it and lets it go when replaced or
/// when the slot (the node) is destroyed. Main thread only.
class GLProgramSlot {
public:
    GLProgramSlot() = default;
    ~GLProgramSlot();
    GLProgramSlot(const GLProgramSlot&) = delete;
    GLProgramSlot& operator=(const GLProgramSlot&) = delete;

    /// Retains `program` (may be null) and releases the previous one.
    void set(GLProgram* program);
    GLProgram* get() const { return _program; }

private:
    GLProgram* _program = nullptr;
};

}  // namespace cocos2d

/*
 * Owns one reference to a node's program: set retains the new one before releasing the old, and
 * the destructor releases it.
 */
#include "renderer/GLProgramSlot.h"

#include "renderer/GLProgram.h"

namespace cocos2d {

GLProgramSlot::~GLProgramSlot() {
    set(nullptr);
}

void GLProgramSlot::set(GLProgram* program) {
    if (program == _program) return;
    if (program) program->retain();
    GLProgram* previous = _program;
    _program = program;
    if (previous) previous->release();
}

}  // namespace cocos2d

#pragma once

// The OpenGL entry points the renderer uses. We link the system's OpenGL library (Mesa through
// GLVND) directly and declare the 2.x/3.x entry points through glext.h's prototypes; the context is a
// compatibility one, so GLSL 1.10 shaders without a #version line compile as written.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>

namespace cocos2d {

/// True when the main thread has a current GL context. GL objects (programs, textures, frame buffers)
/// are only created or deleted when it has one: without a window nothing can draw, and the engine
/// refuses instead of calling GL into nowhere.
bool hasCurrentGLContext();

/// The identity of the current GL context: a number never used for another context in this process
/// (0 when none). GL objects remember the context they were made in and are used and deleted only while
/// that context is current: names of a closed window's context mean nothing, or something else, in the
/// next window's.
uint64_t currentGLContext();

/// Window layer: a new context was made current (answers its identity), or the current one goes away.
uint64_t beginGLContext();
void endGLContext();

}  // namespace cocos2d

#pragma once

// The OpenGL entry points the renderer uses. We link the system's OpenGL library (Mesa through
// GLVND) directly and declare the 2.x/3.x entry points through glext.h's prototypes; the context is a
// compatibility one, so GLSL 1.10 shaders without a #version line compile as written.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>

namespace cocos2d {

/// True when the calling thread has a current GL context. GL objects (programs, textures,
/// frame buffers) are only created or deleted when it has one: without a window nothing can draw,
/// and the engine refuses instead of calling GL into nowhere.
bool hasCurrentGLContext();

/// Called by the window layer once the windowing library is initialised (and never undone), so
/// that hasCurrentGLContext may ask it for the current context.
void markWindowingReady();

}  // namespace cocos2d

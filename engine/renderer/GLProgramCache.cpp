/*
 * Keeps one shared, retained program per known built-in key and builds it from the engine's shader
 * sources on first request. purge drops every reference, so the next request rebuilds the program
 * in whatever context is current then.
 */
#include "renderer/GLProgramCache.h"

#include "renderer/GLProgram.h"
#include "renderer/ccShaders.h"

namespace cocos2d {

GLProgramCache* GLProgramCache::getInstance() {
    // Never destroyed: programs outlive no context at exit, and GL calls at exit would be pointless.
    static GLProgramCache* const instance = new GLProgramCache();
    return instance;
}

GLProgram* GLProgramCache::getGLProgram(const std::string& key) {
    auto found = _programs.find(key);
    if (found != _programs.end()) return found->second;
    const char* vertex = nullptr;
    const char* fragment = nullptr;
    if (key == GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP) {
        vertex = ccPositionTextureColor_noMVP_vert;
        fragment = ccPositionTextureColor_noMVP_frag;
    } else if (key == GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP) {
        vertex = ccPositionColor_noMVP_vert;
        fragment = ccPositionColor_noMVP_frag;
    } else {
        // Unknown keys answer null before any program is made, whether or not a context exists.
        return nullptr;
    }
    if (!hasCurrentGLContext()) return nullptr;
    GLProgram* program = GLProgram::createWithByteArrays(vertex, fragment);
    if (program == nullptr) return nullptr;
    // createWithByteArrays hands back an autoreleased object; this retain is the cache's own
    // reference, given back in purge.
    program->retain();
    _programs[key] = program;
    return program;
}

void GLProgramCache::purge() {
    for (auto& entry : _programs) entry.second->release();
    _programs.clear();
}

}  // namespace cocos2d

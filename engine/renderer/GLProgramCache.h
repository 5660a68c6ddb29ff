#pragma once

#include <map>
#include <string>

namespace cocos2d {

class GLProgram;

/// The engine's shared built-in programs, made on first request and kept by key
/// (GLProgram::SHADER_NAME_...). Nodes that draw start with one of them.
///
/// Programs belong to the GL context they were made in: the window layer calls `purge` when its
/// context goes away. Main thread only.
class GLProgramCache {
public:
    static GLProgramCache* getInstance();

    /// The built-in program of `key`, made (compiled, linked, uniforms looked up) on first request;
    /// null for an unknown key or without a GL context. The cache holds the reference.
    GLProgram* getGLProgram(const std::string& key);
    /// Releases every program.
    void purge();

private:
    GLProgramCache() = default;
    std::map<std::string, GLProgram*> _programs;
};

}  // namespace cocos2d

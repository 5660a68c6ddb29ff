#pragma once

#include <string>

#include "base/Ref.h"
#include "renderer/GLHeaders.h"

namespace cocos2d {

/// A GL shader program: one vertex and one fragment shader, linked, with the engine's built-in
/// uniforms looked up after linking.
///
/// Life: `new GLProgram` (or `createWithByteArrays`, autoreleased); `initWithByteArrays` compiles
/// both shaders and attaches them; `bindAttribLocation` may follow; `link` links; `updateUniforms`
/// finds the built-in uniforms and points CC_Texture0 at texture unit 0. Nodes hold programs by
/// reference (`Node::setGLProgram` retains). Every operation needs the main thread's current GL
/// context; without one `initWithByteArrays` answers false and nothing is created. A program that did
/// not compile or link stays a valid object: drawing with it draws nothing.
///
/// Every source is compiled with the built-in uniform declarations in front of it:
/// `uniform mat4 CC_PMatrix; uniform mat4 CC_MVMatrix; uniform mat4 CC_MVPMatrix;
/// uniform sampler2D CC_Texture0;`.
class GLProgram : public Ref {
public:
    /// Vertex attribute names and the locations the engine's vertex layout uses for them.
    static const char* const ATTRIBUTE_NAME_POSITION;   // "a_position"
    static const char* const ATTRIBUTE_NAME_COLOR;      // "a_color"
    static const char* const ATTRIBUTE_NAME_TEX_COORD;  // "a_texCoord"
    enum {
        VERTEX_ATTRIB_POSITION = 0,
        VERTEX_ATTRIB_COLOR = 1,
        VERTEX_ATTRIB_TEX_COORD = 2,
    };

    /// Built-in uniform names.
    static const char* const UNIFORM_NAME_P_MATRIX;    // "CC_PMatrix"
    static const char* const UNIFORM_NAME_MV_MATRIX;   // "CC_MVMatrix"
    static const char* const UNIFORM_NAME_MVP_MATRIX;  // "CC_MVPMatrix"
    static const char* const UNIFORM_NAME_SAMPLER0;    // "CC_Texture0"

    /// Keys of the shared programs in `GLProgramCache`.
    static const char* const SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP;
    static const char* const SHADER_NAME_POSITION_COLOR_NO_MVP;

    /// init + bind the engine's attribute locations + link + updateUniforms; autoreleased. Null
    /// when the shaders cannot even be created (no GL context).
    static GLProgram* createWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray);

    GLProgram();
    ~GLProgram() override;
    GLProgram(const GLProgram&) = delete;
    GLProgram& operator=(const GLProgram&) = delete;

    /// Creates the program object, compiles both sources and attaches them; also binds the engine's
    /// three attribute names to their locations. False when either shader fails to compile (the
    /// compiler's log is written with `log` and kept in getLog) or when there is no GL context.
    /// Calling it again replaces the earlier program.
    bool initWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray);
    /// Binds an attribute name to a location; takes effect at the next `link`.
    void bindAttribLocation(const std::string& attributeName, GLuint index) const;
    /// Links the attached shaders; false (and the log written) when linking fails.
    bool link();
    /// Looks the built-in uniforms up and sets CC_Texture0 to texture unit 0. Does nothing for a
    /// program that is not linked.
    void updateUniforms();

    /// Makes this the current program.
    void use() const;
    /// Sets CC_PMatrix, CC_MVMatrix and CC_MVPMatrix (column-major 4x4 arrays) when the program
    /// has them. The program must be in use.
    void setUniformsForBuiltins(const float* projection, const float* modelView) const;

    GLuint getProgram() const { return _program; }
    bool isLinked() const { return _linked; }
    /// Linked, and made in the GL context that is current now: the program can draw.
    bool isUsable() const;
    /// The compiler's and linker's messages of the last failure; empty when all went well.
    const std::string& getLog() const { return _log; }
    GLint getUniformLocation(const char* name) const;

private:
    void destroyProgram();
    bool compileShader(GLuint* shader, GLenum type, const GLchar* source);

    GLuint _program = 0;
    uint64_t _context = 0;  // the GL context that owns the program and shaders
    GLuint _vertShader = 0;
    GLuint _fragShader = 0;
    bool _linked = false;
    GLint _uniformProjection = -1;
    GLint _uniformModelView = -1;
    GLint _uniformMVP = -1;
    GLint _uniformSampler0 = -1;
    std::string _log;
};

}  // namespace cocos2d

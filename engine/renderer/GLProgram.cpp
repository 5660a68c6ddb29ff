/*
 * Compiles, links and configures shader programs that stay tied to the GL context they were made
 * in. initWithByteArrays records the current context's identity in _context, and later GL steps
 * (binding attributes, linking, looking up uniforms, deleting) check that identity first and do
 * nothing in another context. This way names from a closed window's context are never handed to
 * the next one. createWithByteArrays runs the whole sequence, and setUniformsForBuiltins feeds the
 * renderer's matrices into the uniforms found by updateUniforms. Failure messages accumulate in
 * _log.
 */
#include "renderer/GLProgram.h"

#include <vector>

#include "base/Log.h"

namespace cocos2d {

const char* const GLProgram::ATTRIBUTE_NAME_POSITION = "a_position";
const char* const GLProgram::ATTRIBUTE_NAME_COLOR = "a_color";
const char* const GLProgram::ATTRIBUTE_NAME_TEX_COORD = "a_texCoord";
const char* const GLProgram::UNIFORM_NAME_P_MATRIX = "CC_PMatrix";
const char* const GLProgram::UNIFORM_NAME_MV_MATRIX = "CC_MVMatrix";
const char* const GLProgram::UNIFORM_NAME_MVP_MATRIX = "CC_MVPMatrix";
const char* const GLProgram::UNIFORM_NAME_SAMPLER0 = "CC_Texture0";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP = "ShaderPositionTextureColor_noMVP";
const char* const GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP = "ShaderPositionColor_noMVP";

namespace {

// Passed as the first of two source strings to every shader, so shader sources may use these four
// uniforms without declaring them.
const char* const kBuiltinUniforms =
    "uniform mat4 CC_PMatrix;\n"
    "uniform mat4 CC_MVMatrix;\n"
    "uniform mat4 CC_MVPMatrix;\n"
    "uniform sampler2D CC_Texture0;\n";

// Column-major 4x4 product a * b.
void multiply(const float* a, const float* b, float* out) {
    // Element (row, column) lives at column*4+row and is the dot product of a's row with b's
    // column; with a the identity, a[k*4+row] is 1 only for k==row, so out equals b.
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a[k * 4 + row] * b[column * 4 + k];
            out[column * 4 + row] = sum;
        }
    }
}

std::string shaderLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0) return std::string();
    // One extra zeroed byte keeps the text terminated even if the driver writes fewer characters
    // than it reported.
    std::vector<GLchar> text(static_cast<size_t>(length) + 1, '\0');
    glGetShaderInfoLog(shader, length, nullptr, text.data());
    return std::string(text.data());
}

std::string programLog(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0) return std::string();
    std::vector<GLchar> text(static_cast<size_t>(length) + 1, '\0');
    glGetProgramInfoLog(program, length, nullptr, text.data());
    return std::string(text.data());
}

}  // namespace

GLProgram* GLProgram::createWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray) {
    GLProgram* program = new GLProgram();
    // Null only when init failed before any program object existed (no context, or glCreateProgram
    // gave 0); after a compile failure the program is still linked and returned, as a valid object
    // that draws nothing.
    if (!program->initWithByteArrays(vShaderByteArray, fShaderByteArray) && program->getProgram() == 0) {
        program->release();
        return nullptr;
    }
    program->link();
    program->updateUniforms();
    program->autorelease();
    return program;
}

GLProgram::GLProgram() = default;

GLProgram::~GLProgram() {
    destroyProgram();
}

void GLProgram::destroyProgram() {
    // Names are deleted only in the context that made them; in any other context they are just
    // forgotten, since there they may name nothing or another object.
    if (_context != 0 && currentGLContext() == _context) {
        if (_vertShader) glDeleteShader(_vertShader);
        if (_fragShader) glDeleteShader(_fragShader);
        if (_program) glDeleteProgram(_program);
    }
    _vertShader = _fragShader = _program = 0;
    _context = 0;
    _linked = false;
    _uniformProjection = _uniformModelView = _uniformMVP = _uniformSampler0 = -1;
}

bool GLProgram::compileShader(GLuint* shader, GLenum type, const GLchar* source) {
    *shader = glCreateShader(type);
    if (*shader == 0) return false;
    // A null source compiles as the built-in declarations alone.
    const GLchar* sources[] = {kBuiltinUniforms, source ? source : ""};
    glShaderSource(*shader, 2, sources, nullptr);
    glCompileShader(*shader);
    GLint status = GL_FALSE;
    glGetShaderiv(*shader, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE) return true;
    const std::string message = shaderLog(*shader);
    // Appended, not assigned: initWithByteArrays clears _log once, and failures of both shaders
    // then accumulate in it.
    _log += message;
    log("cocos2d: ERROR: Failed to compile %s shader: %s", type == GL_VERTEX_SHADER ? "vertex" : "fragment",
        message.c_str());
    return false;
}

bool GLProgram::initWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray) {
    // Tears down any earlier program first, so calling init again replaces it.
    destroyProgram();
    _log.clear();
    if (!hasCurrentGLContext()) {
        _log = "no GL context";
        return false;
    }
    _program = glCreateProgram();
    if (_program == 0) return false;
    _context = currentGLContext();
    const bool vertexOk = compileShader(&_vertShader, GL_VERTEX_SHADER, vShaderByteArray);
    // Runs even when the vertex shader failed, so both compilers' logs are collected in one call.
    const bool fragmentOk = compileShader(&_fragShader, GL_FRAGMENT_SHADER, fShaderByteArray);
    if (_vertShader) glAttachShader(_program, _vertShader);
    if (_fragShader) glAttachShader(_program, _fragShader);
    // Bound before linking, because glBindAttribLocation only takes effect at the next link.
    bindAttribLocation(ATTRIBUTE_NAME_POSITION, VERTEX_ATTRIB_POSITION);
    bindAttribLocation(ATTRIBUTE_NAME_COLOR, VERTEX_ATTRIB_COLOR);
    bindAttribLocation(ATTRIBUTE_NAME_TEX_COORD, VERTEX_ATTRIB_TEX_COORD);
    return vertexOk && fragmentOk;
}

void GLProgram::bindAttribLocation(const std::string& attributeName, GLuint index) const {
    if (_program == 0 || currentGLContext() != _context) return;
    glBindAttribLocation(_program, index, attributeName.c_str());
}

bool GLProgram::link() {
    _linked = false;
    if (_program == 0 || currentGLContext() != _context) return false;
    glLinkProgram(_program);
    GLint status = GL_FALSE;
    glGetProgramiv(_program, GL_LINK_STATUS, &status);
    if (status != GL_TRUE) {
        const std::string message = programLog(_program);
        _log += message;
        log("cocos2d: ERROR: Failed to link program %u: %s", _program, message.c_str());
        return false;
    }
    _linked = true;
    return true;
}

void GLProgram::updateUniforms() {
    // Not linked, or made in another context: the cached locations stay -1, so
    // setUniformsForBuiltins sets none of them.
    if (!_linked || currentGLContext() != _context) return;
    _uniformProjection = glGetUniformLocation(_program, UNIFORM_NAME_P_MATRIX);
    _uniformModelView = glGetUniformLocation(_program, UNIFORM_NAME_MV_MATRIX);
    _uniformMVP = glGetUniformLocation(_program, UNIFORM_NAME_MVP_MATRIX);
    _uniformSampler0 = glGetUniformLocation(_program, UNIFORM_NAME_SAMPLER0);
    // glUniform1i acts on the program in use, so this program is made current before its sampler
    // is pointed at unit 0.
    use();
    if (_uniformSampler0 >= 0) glUniform1i(_uniformSampler0, 0);
}

bool GLProgram::isUsable() const {
    return _linked && _context == currentGLContext();
}

void GLProgram::use() const {
    if (_program) glUseProgram(_program);
}

GLint GLProgram::getUniformLocation(const char* name) const {
    if (!_linked || currentGLContext() != _context) return -1;
    return glGetUniformLocation(_program, name);
}

void GLProgram::setUniformsForBuiltins(const float* projection, const float* modelView) const {
    if (!_linked) return;
    if (_uniformProjection >= 0) glUniformMatrix4fv(_uniformProjection, 1, GL_FALSE, projection);
    if (_uniformModelView >= 0) glUniformMatrix4fv(_uniformModelView, 1, GL_FALSE, modelView);
    // The product projection times model-view is computed here once per call, so shaders can read
    // the combined matrix directly.
    if (_uniformMVP >= 0) {
        float mvp[16];
        multiply(projection, modelView, mvp);
        glUniformMatrix4fv(_uniformMVP, 1, GL_FALSE, mvp);
    }
}

}  // namespace cocos2d

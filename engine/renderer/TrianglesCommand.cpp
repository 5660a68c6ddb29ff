/*
 * Copies a command's vertices and indices at init time, moving positions into world space with the
 * model-view matrix, and retains its texture and program until reset or destruction. execute binds
 * the program, texture and blend state and draws straight from the copied arrays.
 */
#include "renderer/TrianglesCommand.h"

#include <cstddef>

#include "renderer/GLProgram.h"
#include "renderer/Texture2D.h"

namespace cocos2d {

const BlendFunc BlendFunc::ALPHA_NON_PREMULTIPLIED = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
const BlendFunc BlendFunc::DISABLE = {GL_ONE, GL_ZERO};

TrianglesCommand::~TrianglesCommand() {
    reset();
}

void TrianglesCommand::init(float globalOrder, Texture2D* texture, GLProgram* program, const BlendFunc& blend,
                            const V3F_C4B_T2F* vertices, size_t vertexCount, const uint16_t* indices,
                            size_t indexCount, const Mat4& modelView) {
    // Releases the references and data of any earlier init, so calling init again does not leave a
    // retain behind.
    reset();
    _globalOrder = globalOrder;
    _texture = texture;
    _program = program;
    if (_texture) _texture->retain();
    if (_program) _program->retain();
    _blend = blend;
    _vertices.assign(vertices, vertices + vertexCount);
    // Positions are transformed once here, which is why execute hands the program an identity
    // model-view matrix.
    for (V3F_C4B_T2F& vertex : _vertices) vertex.vertices = modelView.transformPoint(vertex.vertices);
    _indices.assign(indices, indices + indexCount);
}

void TrianglesCommand::reset() {
    if (_texture) _texture->release();
    if (_program) _program->release();
    _texture = nullptr;
    _program = nullptr;
    _vertices.clear();
    _indices.clear();
}

void TrianglesCommand::execute(const Mat4& projection) const {
    if (_program == nullptr || !_program->isUsable() || _indices.empty()) return;
    // A texture made in a context that is not current cannot be bound, so the whole draw is
    // skipped.
    if (_texture != nullptr && !_texture->isUsable()) return;
    _program->use();
    _program->setUniformsForBuiltins(projection.m, Mat4::IDENTITY.m);

    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, _texture ? _texture->getName() : 0);

    // The DISABLE pair (ONE, ZERO) draws the same as no blending, so blending is turned off
    // instead.
    if (_blend.src == GL_ONE && _blend.dst == GL_ZERO) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFuncSeparate(_blend.src, _blend.dst, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }

    // Client-side arrays: a compatibility context takes them, and every command has its own data.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // With no buffer bound, the attribute pointers below and the index pointer are addresses
    // inside this command's own vectors.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    const GLsizei stride = sizeof(V3F_C4B_T2F);
    const char* base = reinterpret_cast<const char*>(_vertices.data());
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(V3F_C4B_T2F, vertices));
    // Colour bytes are normalised, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          base + offsetof(V3F_C4B_T2F, colors));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(V3F_C4B_T2F, u));
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(_indices.size()), GL_UNSIGNED_SHORT, _indices.data());
    // The arrays are disabled again so none is left pointing into this command's memory once
    // execute returns.
    glDisableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
    glDisableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
    glDisableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
}

}  // namespace cocos2d

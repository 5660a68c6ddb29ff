/*
 * Builds a drawing program for a node from the engine's vertex shader and one of two fragment
 * sources, one grey and one plain. The node takes ownership of the program, which then has its
 * attributes bound, is linked and has its uniforms looked up, in that order.
 */
#include "GrayShader.h"

#include "2d/Node.h"
#include "renderer/GLProgram.h"
#include "renderer/ccShaders.h"

const char* const kGrayFragmentShader = R"(
#ifdef GL_ES
precision mediump float;
#endif
uniform sampler2D u_texture;
varying vec2 v_texCoord;
varying vec4 v_fragmentColor;
void main(void)
{
    vec4 c = texture2D(u_texture, v_texCoord);
    float gray = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    gl_FragColor = vec4(gray, gray, gray, c.a);
}
)";

const char* const kNormalFragmentShader = R"(
#ifdef GL_ES
precision mediump float;
#endif
uniform sampler2D u_texture;
varying vec2 v_texCoord;
varying vec4 v_fragmentColor;
void main(void)
{
    vec4 c = texture2D(u_texture, v_texCoord);
    gl_FragColor = vec4(c.r, c.g, c.b, c.a);
}
)";

bool applyNodeShader(cocos2d::Node* node, bool grey) {
    using cocos2d::GLProgram;
    if (node == nullptr) return false;
    GLProgram* program = new GLProgram();
    program->initWithByteArrays(cocos2d::ccPositionTextureColor_noMVP_vert,
                                grey ? kGrayFragmentShader : kNormalFragmentShader);
    node->setGLProgram(program);
    // This drops the creation reference, so the node's retain is the only one left.
    program->release();

    GLProgram* installed = node->getGLProgram();
    // Attribute locations bound before link take effect at link time, so these calls must come
    // first.
    installed->bindAttribLocation(GLProgram::ATTRIBUTE_NAME_POSITION, 0);
    installed->bindAttribLocation(GLProgram::ATTRIBUTE_NAME_COLOR, 1);
    installed->bindAttribLocation(GLProgram::ATTRIBUTE_NAME_TEX_COORD, 2);
    installed->link();
    // This runs after link, because uniform locations exist only once the program is linked.
    installed->updateUniforms();
    return true;
}

#pragma once

namespace cocos2d {

/// The engine's built-in shader sources (GLSL 1.10 / GLSL ES 1.00). `GLProgram` puts the built-in
/// uniform declarations (CC_PMatrix, CC_MVMatrix, CC_MVPMatrix, CC_Texture0) in front of every source.
///
/// "noMVP" vertex shaders take positions already moved into world space by the node's transform on
/// the CPU and apply only the projection (CC_PMatrix).

/// Position, texture coordinate and colour; passes v_texCoord and v_fragmentColor on.
extern const char* ccPositionTextureColor_noMVP_vert;
/// Samples CC_Texture0 and tints it with v_fragmentColor: the default textured look of a sprite.
extern const char* ccPositionTextureColor_noMVP_frag;
/// Position and colour only; passes v_fragmentColor on (solid shapes).
extern const char* ccPositionColor_noMVP_vert;
/// Writes v_fragmentColor.
extern const char* ccPositionColor_noMVP_frag;

}  // namespace cocos2d

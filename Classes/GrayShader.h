#pragma once

// Grey and plain drawing programs for nodes.
//
// Both programs use the engine's ccPositionTextureColor_noMVP_vert and a fragment shader that samples
// u_texture (never set, so texture unit 0, where the engine binds the node's texture) at v_texCoord:
// the grey one writes (g, g, g, alpha) with g = dot(rgb, (0.299, 0.587, 0.114)); the normal one writes
// the sampled colour unchanged. Neither uses v_fragmentColor, so the node's colour and opacity no longer
// tint what it draws. Main thread only, with a GL context.

namespace cocos2d {
class Node;
}

/// Fragment shader sources of the two programs.
extern const char* const kGrayFragmentShader;
extern const char* const kNormalFragmentShader;

/// Gives `node` a new program made from the grey (`grey` true) or the normal fragment shader: the
/// program is initialised from the sources, handed to the node (which retains it), its attributes are
/// bound (position 0, colour 1, texture coordinate 2), and it is linked and its uniforms looked up.
/// Every call makes and compiles a new program. A shader that fails to compile or link leaves the node
/// with that program as the engine left it (it draws nothing). False only for a null node.
bool applyNodeShader(cocos2d::Node* node, bool grey);

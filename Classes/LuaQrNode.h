#pragma once

// The script class QrNode (type "cc.QrNode", base "cc.Node"), see QrNode.h:
//
//   QrNode:createQrNode(text, size [, moduleSize [, level [, version [, autoExtent [, mask]]]]])
//       -> a new "cc.QrNode", or nil
//   node:saveQrToFile(fileName, handler) -> boolean; later handler(path)
//
// createQrNode needs at least three stack values (values beyond the eighth are ignored); the text is read
// up to its first zero byte (a value that is neither text nor number is empty); size, module size
// (default 5), level (default 0 = L), version (default 0 = automatic) and mask (default -1 = automatic)
// are numbers truncated toward zero; autoExtent (default true) is any value but nil and false. It gives nil
// when the text cannot be encoded or a size is below 1 or too large.
//
// saveQrToFile needs exactly three stack values, the node and a handler function, else false; otherwise it
// gives whether the write was queued, and the handler is called on the main thread with the full path
// once the file is written.

#include "lua/LuaHeaders.h"

/// Registers the class (no collector) and enters it into the binding layer's type-name maps.
void registerQrNode();

int lua_QrNode_createQrNode(lua_State* L);
int lua_QrNode_saveQrToFile(lua_State* L);

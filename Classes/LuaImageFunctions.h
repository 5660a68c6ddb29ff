#pragma once

// Script globals for image pixels, grey drawing and resizing:
//
//   loadImageByte(path)          exactly 1 non-empty text (or number), else false -> boolean
//   checkData(x, y)              exactly 2, else no result -> r, g, b, a of pixel (x, y), y from the bottom
//                                row; 0, 0, 0, 0 with no image or outside it
//   cleanImageByte()             forgets the image held; no result
//   convertToGraySprite(node)    exactly 1 engine node, else false -> true
//   convertToNormalSprite(node)  exactly 1 engine node, else false -> true
//   reSizeGivenFile(source, destination, functionName, size)
//                                exactly 4 (texts may be numbers), else nothing; no result. Later the
//                                global function named functionName is called with (saved path,
//                                destination path); an error in it is logged as "call lua fun error:%s".
//
// The pixel holder is the application object's (AppDelegate::imageToByte); without an application
// object the pixel functions answer false / zeros. Main thread only.

#include "lua/LuaHeaders.h"

int lua_loadImageByte(lua_State* L);
int lua_checkData(lua_State* L);
int lua_cleanImageByte(lua_State* L);
int lua_convertToGraySprite(lua_State* L);
int lua_convertToNormalSprite(lua_State* L);
int lua_reSizeGivenFile(lua_State* L);

#pragma once

// Script globals that show 96 x 96 BMP files (see BmpTexture.h):
//
//   createSpriteWithBMPFile(path)       -> a new cc.Sprite of the whole texture, or nil
//   createSpriteFrameWithBMPFile(path)  -> a new cc.SpriteFrame of rectangle (0, 0, 96, 96), or nil
//
// Neither checks the argument count: the first argument is read as text (a number as its text), the
// rest are ignored. Both share the application's texture map, so one path text is read and uploaded
// once. The results are autoreleased engine objects. Each always leaves exactly one result.

#include "lua/LuaHeaders.h"

int lua_createSpriteWithBMPFile(lua_State* L);
int lua_createSpriteFrameWithBMPFile(lua_State* L);

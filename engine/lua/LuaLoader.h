#pragma once

// The `require` searcher of the binding layer: finds a module's file along package.path, ".luac" before
// ".lua" for each entry, through cocos2d::FileUtils (so search paths and the resource root apply), reads it
// whole and loads it through LuaStack::luaLoadBuffer (the encrypted asset form).
//
// It returns the one value that the load left: the compiled chunk, or the error message (which `require`
// adds to its "module not found" text); it returns nothing when no entry names an existing file.
// LuaStack puts it into package.loaders right after the preload searcher.

#include "lua/LuaHeaders.h"

int cocos2dx_lua_loader(lua_State* L);

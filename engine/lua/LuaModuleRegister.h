#pragma once

// Registration of the binding layer's own Lua modules: the engine bindings in the global module "cc"
// (cc.Director, cc.Scheduler, cc.Ref, cc.Node, cc.Scene, cc.Action, cc.FiniteTimeAction,
// cc.ActionInterval, cc.FileUtils, cc.Sprite, cc.SpriteFrame). Each class is registered with the binding
// toolkit (lua/LuaBinding.h); the bindings of every engine layer live here in engine/lua, so that the
// layers themselves know nothing of Lua.
// The "cjson" module is preloaded once, by the program's registrar (preloadLuaExtensions), which start-up
// runs right after this registration and before any script.
//
// Binding conventions: methods take their object as the first value and return no result when it is not
// an object of the class or the object no longer exists; wrong argument counts or kinds also give no
// result (no Lua error). Points are tables {x=, y=} (or two numbers where noted), sizes {width=, height=},
// colours {r=, g=, b=}. Main thread only.

#include "lua/LuaHeaders.h"

/// Registers the modules into L and returns 1. Start-up calls it once, after LuaStack initialisation and
/// before the program's own registrations; the stack is left as it was found.
int lua_module_register(lua_State* L);

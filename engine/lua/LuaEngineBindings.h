#pragma once

// The built-in engine bindings (internal to engine/lua): each registers its classes into the open "cc"
// module, base types before the types that derive from them.

#include "lua/LuaHeaders.h"

/// cc.Ref, cc.Director, cc.Scheduler, cc.FileUtils.
void registerLuaBaseBindings(lua_State* L);
/// cc.Node, cc.Scene, cc.Action, cc.FiniteTimeAction, cc.ActionInterval.
void registerLuaNodeBindings(lua_State* L);
/// cc.Sprite, cc.SpriteFrame.
void registerLuaRenderBindings(lua_State* L);

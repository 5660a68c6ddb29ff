#pragma once

// Reading and pushing engine values for the engine bindings (internal to engine/lua). Conversions never
// have undefined behaviour: integers are clamped (cocos2d::numberToClampedInteger), floats read as
// toScriptFloat reads them (cocos2d::numberToFloat).

#include <string>

#include "lua/LuaHeaders.h"
#include "math/Color.h"
#include "math/Geometry.h"
#include "math/Vec2.h"

namespace cocos2d {

/// The number at `index` truncated toward zero and clamped to [low, high]; NaN and non-numbers give 0
/// (clamped).
long long luaToClampedInteger(lua_State* L, int index, long long low, long long high);

/// A table {x=, y=} (or {x, y}); false when the value is not a table.
bool luaToVec2(lua_State* L, int index, Vec2* out);
/// A table {width=, height=}; false when the value is not a table.
bool luaToSize(lua_State* L, int index, Size* out);
/// A table {r=, g=, b=} with components clamped to 0..255; false when the value is not a table.
bool luaToColor3B(lua_State* L, int index, Color3B* out);

void luaPushVec2(lua_State* L, const Vec2& value);
void luaPushSize(lua_State* L, const Size& value);

}  // namespace cocos2d

#pragma once

// The script class CirCleBy (type "cc.CircleBy", base "cc.ActionInterval"):
//
//   CirCleBy:create(duration, {x=, y=}, radius) -> a new "cc.CircleBy" action, or nil
//
// `create` needs exactly four stack values (the class table and three arguments), else it gives nil.
// Duration and radius are read as numbers (a numeric text counts; anything else is 0); the centre is a
// table with fields x and y (a missing field reads 0; a value that is not a table gives (0, 0)).

#include "lua/LuaHeaders.h"

/// Registers the class (no collector) and enters it into the binding layer's type-name maps.
void registerCircleBy();

int tolua_CircleBy_create(lua_State* L);

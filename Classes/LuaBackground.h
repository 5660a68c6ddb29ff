#pragma once

// Script globals that name the function told when the program goes to the background and comes back
// (AppDelegate::backgroundHandler):
//
//   setbackgroundcallback(handler)  exactly 1 argument, a function: it becomes the handler (called with
//                                   false on the way to the background, true on the way back) -> true;
//                                   anything else: no result, the earlier handler stays
//   removebackgroundcallback()      no handler from now on (arguments are not looked at); no result
//
// Without an application object neither changes anything nor returns anything. Main thread only.

#include "lua/LuaHeaders.h"

int lua_setbackgroundcallback(lua_State* L);
int lua_removebackgroundcallback(lua_State* L);

/*
 * Two script globals set and clear the application object's background handler reference, the only
 * state they share. Zero stands for no handler.
 */
#include "LuaBackground.h"

#include "AppDelegate.h"
#include "lua/LuaBinding.h"

int lua_setbackgroundcallback(lua_State* L) {
    if (lua_gettop(L) != 1) return 0;
    AppDelegate* application = AppDelegate::getDelegate();
    if (application == nullptr) return 0;
    const int handler = makeHandlerReference(L, 1);
    // Zero is never stored here, so only removebackgroundcallback clears the handler.
    if (handler == 0) return 0;
    application->backgroundHandler = handler;
    lua_pushboolean(L, 1);
    return 1;
}

int lua_removebackgroundcallback(lua_State* L) {
    (void)L;
    AppDelegate* application = AppDelegate::getDelegate();
    if (application != nullptr) application->backgroundHandler = 0;
    return 0;
}

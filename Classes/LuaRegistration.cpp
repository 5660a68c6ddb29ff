/*
 * Installs the program's native script API in a fixed order: it puts the cjson opener into
 * package.preload, runs each class and group registrar, then sets every global function from
 * kGlobalFunctions. preloadLuaExtensions works on package.preload and restores the stack whatever
 * it finds. The class registrars rely on the stack state set up at start-up, so the order of their
 * calls is kept as written.
 */
#include "LuaRegistration.h"

#include "lua/LuaBinding.h"
#include "LuaAesFunctions.h"
#include "LuaAudioRecorder.h"
#include "LuaBackground.h"
#include "LuaBmpSprite.h"
#include "LuaCircleBy.h"
#include "LuaClientSocket.h"
#include "LuaCmdData.h"
#include "LuaCurlAsset.h"
#include "LuaFileTasks.h"
#include "LuaImageFunctions.h"
#include "LuaGlobalFunctions.h"
#include "LuaInteger64.h"
#include "LuaLogAsset.h"
#include "LuaMd5.h"
#include "LuaQrNode.h"
#include "LuaScreenCapture.h"

// Declared with C linkage to match the lua-cjson library's opener.
extern "C" int luaopen_cjson(lua_State* L);

namespace {

// Modules put into package.preload, ending with a null row.
const luaL_Reg kPreloadedModules[] = {
    {"cjson", luaopen_cjson},
    {nullptr, nullptr},
};

// The global functions, in their fixed registration order; each row is added when its function exists.
const luaL_Reg kGlobalFunctions[] = {
    {"checkData", lua_checkData},                                        // 1
    {"md5", lua_md5},                                                    // 2
    {"readByDecrypt", lua_readByDecrypt},                                // 3
    {"saveByEncrypt", lua_saveByEncrypt},                                // 4
    {"loadImageByte", lua_loadImageByte},                                // 5
    {"cleanImageByte", lua_cleanImageByte},                              // 6
    {"downFileAsync", lua_downFileAsync},                                // 7
    {"unZipAsync", lua_unZipAsync},                                      // 8
    {"setbackgroundcallback", lua_setbackgroundcallback},                // 9
    {"removebackgroundcallback", lua_removebackgroundcallback},          // 10
    {"onUpDateBaseApp", lua_onUpDateBaseApp},                            // 11
    {"createDirectory", lua_createDirectory},                            // 12
    {"removeDirectory", lua_removeDirectory},                            // 13
    {"currentTime", lua_currentTime},                                    // 14
    {"createSpriteWithBMPFile", lua_createSpriteWithBMPFile},            // 15
    {"createSpriteFrameWithBMPFile", lua_createSpriteFrameWithBMPFile},  // 16
    {"reSizeGivenFile", lua_reSizeGivenFile},                            // 17
    {"nativeMessageBox", lua_nativeMessageBox},                          // 18
    {"isDebug", lua_isDebug},                                            // 19
    {"containEmoji", lua_containEmoji},                                  // 20
    {"convertToGraySprite", lua_convertToGraySprite},                    // 21
    {"convertToNormalSprite", lua_convertToNormalSprite},                // 22
    {nullptr, nullptr},
};

}  // namespace

void preloadLuaExtensions(lua_State* L) {
    lua_getglobal(L, "package");
    // Without a package table nothing is preloaded, and the one value pushed is popped.
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_getfield(L, -1, "preload");
    if (!lua_istable(L, -1)) {
        // Pops both the non-table preload value and the package table.
        lua_pop(L, 2);
        return;
    }
    for (const luaL_Reg* row = kPreloadedModules; row->name != nullptr; ++row) {
        // A function with no upvalues, so require calls the opener directly.
        lua_pushcclosure(L, row->func, 0);
        // -2 is the preload table, below the function just pushed.
        lua_setfield(L, -2, row->name);
    }
    // Pops preload and package, leaving the stack as it was on entry.
    lua_pop(L, 2);
}

int registerCustomLuaFunctions() {
    lua_State* L = getScriptState();

    // 1. Modules that scripts require without a file.
    preloadLuaExtensions(L);

    // 2.-10. The classes and the class-less groups, in this order (each row is added with its class):
    //   registerCmdData, registerInteger64, registerClientSocket, registerCurlAsset, registerLogAsset,
    //   registerCircleBy, registerQrNode then captureScreenWithArea, registerAesFunctions,
    //   registerAudioRecorder.
    registerCmdData();
    registerInteger64();
    registerClientSocket();
    registerCurlAsset();
    registerLogAsset();
    registerCircleBy();
    registerQrNode();
    registerScreenCapture(L);
    registerAesFunctions(L);
    registerAudioRecorder();

    // 11. The global functions.
    for (const luaL_Reg* row = kGlobalFunctions; row->name != nullptr; ++row) {
        // Each name becomes a global bound to its C function, in table order.
        registerScriptGlobal(L, row->name, row->func);
    }
    // Always 0.
    return 0;
}

/*
 * Binds the HTTP transfer object to scripts and routes its results back. The creation functions
 * read two texts and push a new object or nil. The form functions add parts and answer a code. The
 * start functions take a handler or texts plus optional time-outs and hand back their last
 * argument. registerCurlAsset installs two callbacks in CurlAsset: finished uploads reach the
 * script handler with the object, and finished downloads reach the global function named at
 * creation.
 */
#include "LuaCurlAsset.h"

#include <string>
#include <typeinfo>

#include "CurlAsset.h"
#include "LuaScriptHelpers.h"
#include "lua/LuaBinding.h"

using cocos2d::CurlAsset;

namespace {

const char kTypeName[] = "cc.CurlAsset";

CurlAsset* self(lua_State* L) {
    return toScriptObject<CurlAsset>(L, 1, kTypeName);
}

// A time-out argument: whole seconds (low 32 bits, like lua_tointeger), or the default when omitted.
int32_t seconds(lua_State* L, int index, int32_t fallback) {
    // An index past the top means the argument was omitted: with 3 values, seconds(L, 4, ...)
    // returns the fallback.
    if (index > lua_gettop(L)) return fallback;
    return static_cast<int32_t>(toScriptInteger(L, index));
}

// Answers the call's last argument without pushing anything of its own. A handler called during the
// native step may empty the Lua stack, so the value is kept in the registry meanwhile.
template <typename Step>
int answerLastArgument(lua_State* L, Step step) {
    // Example: for uploadFile(obj, h, 5) the copied value is 5, and it is returned even if the
    // handler emptied the stack during the step.
    lua_pushvalue(L, lua_gettop(L));
    const int kept = luaL_ref(L, LUA_REGISTRYINDEX);
    step();
    lua_rawgeti(L, LUA_REGISTRYINDEX, kept);
    // The reference is freed once the value is back on the stack, so each call leaves the registry
    // as it found it.
    luaL_unref(L, LUA_REGISTRYINDEX, kept);
    return 1;
}

int pushAsset(lua_State* L, CurlAsset* asset) {
    // A failed creation still pushes one result, nil, rather than nothing.
    if (asset == nullptr) {
        lua_pushnil(L);
        return 1;
    }
    return pushScriptObject(L, asset, kTypeName);
}

int lua_CurlAsset_createUploader(lua_State* L) {
    // Three values means the class table plus two texts; any other count gives nil without
    // creating anything.
    if (lua_gettop(L) != 3) {
        lua_pushnil(L);
        return 1;
    }
    return pushAsset(L, CurlAsset::createUploader(scriptText(L, 2), scriptText(L, 3)));
}

int lua_CurlAsset_createDownloader(lua_State* L) {
    if (lua_gettop(L) != 3) {
        lua_pushnil(L);
        return 1;
    }
    return pushAsset(L, CurlAsset::createDownloader(scriptText(L, 2), scriptText(L, 3)));
}

// addToForm and addToFileForm: the same stack shape, a different kind of part.
template <int (CurlAsset::*AddPart)(const std::string&, const std::string&, const std::string&)>
int addPart(lua_State* L) {
    CurlAsset* asset = self(L);
    if (asset == nullptr) return 0;
    const int count = lua_gettop(L);
    if (count != 3 && count != 4) {
        (asset->*AddPart)("", "", "");
        return 0;
    }
    const int code =
        (asset->*AddPart)(scriptText(L, 2), scriptText(L, 3), count == 4 ? scriptText(L, 4) : std::string());
    lua_pushinteger(L, code);
    return 1;
}

int lua_CurlAsset_uploadFile(lua_State* L) {
    CurlAsset* asset = self(L);
    if (asset == nullptr) return 0;
    const int count = lua_gettop(L);
    if (count < 2 || count > 4) {
        asset->uploadFile(0, CurlAsset::CURL_CONNECT_TIMEOUT_DEFAULT, CurlAsset::CURL_TIMEOUT_DEFAULT);
        return 0;
    }
    // The handler is not checked here: a zero reference is passed on, and callUploadHandler then
    // calls nothing.
    const int handler = makeHandlerReference(L, 2);
    const int32_t connectTimeout = seconds(L, 3, CurlAsset::CURL_CONNECT_TIMEOUT_DEFAULT);
    const int32_t timeout = seconds(L, 4, CurlAsset::CURL_TIMEOUT_DEFAULT);
    return answerLastArgument(L, [&] { asset->uploadFile(handler, connectTimeout, timeout); });
}

int lua_CurlAsset_downloadFile(lua_State* L) {
    CurlAsset* asset = self(L);
    if (asset == nullptr) return 0;
    const int count = lua_gettop(L);
    if (count < 3 || count > 5) {
        asset->downloadFile("", "", CurlAsset::CURL_CONNECT_TIMEOUT_DEFAULT, CurlAsset::CURL_TIMEOUT_DEFAULT);
        return 0;
    }
    const std::string folder = scriptText(L, 2);
    const std::string fileName = scriptText(L, 3);
    const int32_t connectTimeout = seconds(L, 4, CurlAsset::CURL_CONNECT_TIMEOUT_DEFAULT);
    const int32_t timeout = seconds(L, 5, CurlAsset::CURL_TIMEOUT_DEFAULT);
    return answerLastArgument(L, [&] { asset->downloadFile(folder, fileName, connectTimeout, timeout); });
}

// Installed as CurlAsset's upload result call: pushes the object, the code and the message as the
// handler's three arguments.
void callUploadHandler(CurlAsset* asset, int handler, int32_t code, const std::string& message) {
    // Handler 0 stands for no script handler, for example after a wrong-count uploadFile.
    if (handler == 0) return;
    callScriptHandler(handler, [&](lua_State* L) {
        pushScriptObject(L, asset, kTypeName);
        lua_pushinteger(L, code);
        lua_pushstring(L, message.c_str());
        return 3;
    });
}

// Download results go to a global function looked up by its name, not to a handler reference.
void callDownloadFunction(const std::string& functionName, int32_t code, const std::string& message,
                          const std::string& fileName) {
    callScriptGlobal(functionName.c_str(), [&](lua_State* L) {
        lua_pushinteger(L, code);
        lua_pushstring(L, message.c_str());
        lua_pushstring(L, fileName.c_str());
        return 3;
    });
}

const luaL_Reg kMethods[] = {
    {"createUploader", lua_CurlAsset_createUploader},
    {"addToForm", addPart<&CurlAsset::addFormField>},
    {"addToFileForm", addPart<&CurlAsset::addFileFormField>},
    {"uploadFile", lua_CurlAsset_uploadFile},
    {"createDownloader", lua_CurlAsset_createDownloader},
    {"downloadFile", lua_CurlAsset_downloadFile},
    {nullptr, nullptr},
};

}  // namespace

void registerCurlAsset() {
    // The result calls are installed before the class is registered, so they are in place before
    // any script can create an asset.
    CurlAsset::setResultCalls(callUploadHandler, callDownloadFunction);
    registerScriptClass("CurlAsset", kTypeName, "cc.Node", kMethods, typeid(CurlAsset).name(), false);
}

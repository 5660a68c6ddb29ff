#include "lua/LuaStack.h"

#include <climits>
#include <cmath>
#include <string>

#include "base/FileUtils.h"
#include "base/Ref.h"
#include "lua/LuaBinding.h"
#include "lua/AssetCodec.h"
#include "lua/LuaLoader.h"
#include "lua/LuaLog.h"
#include "lua/LuaScriptFiles.h"
#include "lua/tolua_fix.h"
#include "math/NumberConversion.h"

namespace cocos2d {

namespace {

// Registry key (its address) under which a state keeps the LuaStack that owns it.
const char kStackRegistryKey = 0;

constexpr const char* kTracebackGlobal = "__G__TRACKBACK__";

// An error value as the log shows it: its text, or "(error)" for a value that is no text.
const char* errorText(lua_State* L, int index) {
    return lua_isstring(L, index) ? lua_tostring(L, index) : "(error)";
}

// The message handler of a protected call while the scripts define __G__TRACKBACK__ (upvalue 1). It calls
// that function on the error in a protected call of its own: a handler that raised would otherwise take
// both errors with it, and the call would end without a word. When the handler fails, the error it was
// handed and its own error are logged, in that order. Answers what the handler answered, or the error.
int callTracebackHandler(lua_State* L) {
    lua_settop(L, 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, 1);
    if (lua_pcall(L, 1, 1, 0) == 0) return 1;
    luaLogError("%s", errorText(L, 1));
    luaLogError("%s failed: %s", kTracebackGlobal, errorText(L, -1));
    lua_settop(L, 1);
    return 1;
}

}  // namespace

std::unique_ptr<LuaStack> LuaStack::create() {
    std::unique_ptr<LuaStack> stack(new LuaStack());
    if (!stack->init()) return nullptr;
    return stack;
}

LuaStack* LuaStack::fromState(lua_State* L) {
    if (L == nullptr) return nullptr;
    lua_pushlightuserdata(L, const_cast<char*>(&kStackRegistryKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* stack = static_cast<LuaStack*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return stack;
}

LuaStack::~LuaStack() {
    if (_state != nullptr) lua_close(_state);
}

bool LuaStack::init() {
    _state = luaL_newstate();
    if (_state == nullptr) return false;
    luaL_openlibs(_state);
    // Script prints go through the engine's log (console and debug log, in one order).
    lua_register(_state, "print", luaPrint);
    tolua_open(_state);
    toluafix_open(_state);

    lua_pushlightuserdata(_state, const_cast<char*>(&kStackRegistryKey));
    lua_pushlightuserdata(_state, this);
    lua_rawset(_state, LUA_REGISTRYINDEX);

    addLuaLoader(cocos2dx_lua_loader);

    // Every protected call looks the message handler up by this key; keeping the key text in a registry
    // slot saves hashing it again per call.
    lua_pushstring(_state, kTracebackGlobal);
    _tracebackKey = luaL_ref(_state, LUA_REGISTRYINDEX);
    // The message handler made for the last __G__TRACKBACK__ seen, and that function (false: none yet).
    lua_pushboolean(_state, 0);
    _wrappedTracebackRef = luaL_ref(_state, LUA_REGISTRYINDEX);
    lua_pushboolean(_state, 0);
    _tracebackWrapperRef = luaL_ref(_state, LUA_REGISTRYINDEX);

    // Registrations that follow store their class tables into the table on top of the stack.
    lua_settop(_state, 0);
    lua_pushvalue(_state, LUA_GLOBALSINDEX);
    return true;
}

void LuaStack::addSearchPath(const char* path) {
    if (path == nullptr) return;
    lua_getglobal(_state, "package");
    if (!lua_istable(_state, -1)) {
        lua_pop(_state, 1);
        return;
    }
    lua_getfield(_state, -1, "path");
    const char* current = lua_isstring(_state, -1) ? lua_tostring(_state, -1) : "";
    lua_pushfstring(_state, "%s;%s/?.lua", current, path);
    lua_setfield(_state, -3, "path");
    lua_pop(_state, 2);
}

void LuaStack::addLuaLoader(lua_CFunction loader) {
    if (loader == nullptr) return;
    lua_getglobal(_state, "package");
    if (!lua_istable(_state, -1)) {
        lua_pop(_state, 1);
        return;
    }
    lua_getfield(_state, -1, "loaders");
    if (!lua_istable(_state, -1)) {
        lua_pop(_state, 2);
        return;
    }
    // Shift entries 2..n up by one and put the new searcher at 2, after the preload searcher.
    const int count = static_cast<int>(lua_objlen(_state, -1));
    for (int i = count; i >= 2; --i) {
        lua_rawgeti(_state, -1, i);
        lua_rawseti(_state, -2, i + 1);
    }
    lua_pushcfunction(_state, loader);
    lua_rawseti(_state, -2, count >= 1 ? 2 : 1);
    lua_pop(_state, 2);
}

int LuaStack::integerResult(lua_State* L, int index) {
    if (lua_type(L, index) == LUA_TBOOLEAN) return lua_toboolean(L, index) ? 1 : 0;
    return static_cast<int>(numberToClampedInteger(lua_tonumber(L, index), INT_MIN, INT_MAX));
}

int LuaStack::executeString(const char* codes) {
    if (codes == nullptr) return 0;
    if (luaL_loadstring(_state, codes) != 0) {
        luaLogError("%s", lua_tostring(_state, -1));
        lua_pop(_state, 1);
        return 0;
    }
    return executeFunction(0);
}

int LuaStack::executeScriptFile(const char* filename) {
    if (filename == nullptr) return 0;
    const std::string path = resolveScriptFile(filename);
    const ScriptFile file = readScriptFile(path);
    if (!file.found) {
        // A file that is there but gives no data (empty, or not a regular file) is named.
        if (!file.fullPath.empty() && FileUtils::getInstance()->isFileExist(file.fullPath))
            luaLogError("cannot load %s: the file is empty or cannot be read", file.fullPath.c_str());
        return 0;
    }
    if (luaLoadBuffer(_state, reinterpret_cast<const char*>(file.data.getBytes()),
                      static_cast<size_t>(file.data.getSize()), file.fullPath.c_str()) != 0) {
        // Compile errors name the chunk shortened; the file is named in full.
        const char* message = lua_tostring(_state, -1);
        const std::string text = message != nullptr ? message : "";
        lua_pop(_state, 1);
        if (text.compare(0, 12, "cannot load ") == 0) {
            luaLogError("%s", text.c_str());
        } else {
            luaLogError("cannot load %s: %s", file.fullPath.c_str(), text.c_str());
        }
        return 0;
    }
    return executeFunction(0);
}

int LuaStack::executeFunction(int numArgs) {
    const int top = lua_gettop(_state);
    if (numArgs < 0 || numArgs >= top) {
        // No function below the arguments: drop what was meant for the call.
        if (numArgs > 0) lua_settop(_state, 0);
        return 0;
    }
    const int functionIndex = top - numArgs;
    if (!lua_isfunction(_state, functionIndex)) {
        lua_settop(_state, functionIndex - 1);
        return 0;
    }

    int traceback = 0;
    if (pushTracebackHandler()) {
        lua_insert(_state, functionIndex);
        traceback = functionIndex;
    }

    // The call leaves its one result where the function (or the message handler) was; drop both.
    const int base = functionIndex - 1;
    const int status = lua_pcall(_state, numArgs, 1, traceback);
    if (status != 0) {
        // The message handler reports run-time errors itself; it never sees the others (no memory, or a
        // handler that could not run at all), which are logged here.
        if (traceback == 0 || status != LUA_ERRRUN) luaLogError("%s", errorText(_state, -1));
        lua_settop(_state, base);
        return 0;
    }
    const int result = integerResult(_state, -1);
    lua_settop(_state, base);
    return result;
}

bool LuaStack::pushTracebackHandler() {
    lua_rawgeti(_state, LUA_REGISTRYINDEX, _tracebackKey);
    lua_gettable(_state, LUA_GLOBALSINDEX);
    if (!lua_isfunction(_state, -1)) {
        lua_pop(_state, 1);
        return false;
    }
    // Calls come every frame: the handler made for this __G__TRACKBACK__ is used again while it stays.
    lua_rawgeti(_state, LUA_REGISTRYINDEX, _wrappedTracebackRef);
    if (lua_rawequal(_state, -1, -2)) {
        lua_pop(_state, 2);
        lua_rawgeti(_state, LUA_REGISTRYINDEX, _tracebackWrapperRef);
        return true;
    }
    lua_pop(_state, 1);
    lua_pushvalue(_state, -1);
    lua_rawseti(_state, LUA_REGISTRYINDEX, _wrappedTracebackRef);
    lua_pushcclosure(_state, callTracebackHandler, 1);
    lua_pushvalue(_state, -1);
    lua_rawseti(_state, LUA_REGISTRYINDEX, _tracebackWrapperRef);
    return true;
}

bool LuaStack::pushFunctionByHandler(int handler) {
    toluafix_get_function_by_refid(_state, handler);
    if (!lua_isfunction(_state, -1)) {
        lua_pop(_state, 1);
        return false;
    }
    return true;
}

int LuaStack::executeFunctionByHandler(int handler, int numArgs) {
    int result = 0;
    if (numArgs >= 0 && numArgs <= lua_gettop(_state) && pushFunctionByHandler(handler)) {
        if (numArgs > 0) lua_insert(_state, -(numArgs + 1));
        result = executeFunction(numArgs);
    }
    lua_settop(_state, 0);
    return result;
}

void LuaStack::removeScriptHandler(int handler) {
    toluafix_remove_function_by_refid(_state, handler);
}

void LuaStack::pushInt(int value) {
    lua_pushinteger(_state, value);
}
void LuaStack::pushFloat(float value) {
    lua_pushnumber(_state, value);
}
void LuaStack::pushLong(long value) {
    lua_pushnumber(_state, static_cast<lua_Number>(value));
}
void LuaStack::pushBoolean(bool value) {
    lua_pushboolean(_state, value ? 1 : 0);
}
void LuaStack::pushString(const char* value) {
    if (value == nullptr) {
        lua_pushnil(_state);
    } else {
        lua_pushstring(_state, value);
    }
}
void LuaStack::pushString(const char* value, size_t length) {
    if (value == nullptr) {
        lua_pushnil(_state);
    } else {
        lua_pushlstring(_state, value, length);
    }
}
void LuaStack::pushNil() {
    lua_pushnil(_state);
}

void LuaStack::pushObject(Ref* object, const char* typeName) {
    pushScriptObject(_state, object, typeName);
}

void LuaStack::clean() {
    lua_settop(_state, 0);
}

void LuaStack::setXXTEAKeyAndSign(const char* key, int keyLength, const char* sign, int signLength) {
    cleanupXXTEAKeyAndSign();
    if (key != nullptr && keyLength > 0) _xxteaKey.assign(key, static_cast<size_t>(keyLength));
    if (sign != nullptr && signLength > 0) _xxteaSign.assign(sign, static_cast<size_t>(signLength));
    _xxteaEnabled = key != nullptr && keyLength > 0 && sign != nullptr && signLength > 0;
}

void LuaStack::cleanupXXTEAKeyAndSign() {
    // Overwrite before release so that the key does not linger in freed memory.
    std::fill(_xxteaKey.begin(), _xxteaKey.end(), '\0');
    _xxteaKey.clear();
    _xxteaSign.clear();
    _xxteaEnabled = false;
}

int LuaStack::luaLoadBuffer(lua_State* L, const char* chunk, size_t chunkSize, const char* chunkName) {
    const char* name = chunkName != nullptr ? chunkName : "?";
    velmora::MallocBytes content;
    size_t contentSize = 0;
    if (chunk == nullptr || chunkSize == 0) {
        lua_pushfstring(L, "cannot load %s: empty chunk", name);
        return LUA_ERRSYNTAX;
    }
    if (!velmora::decodeAsset(reinterpret_cast<const unsigned char*>(chunk), chunkSize,
                              reinterpret_cast<const unsigned char*>(_xxteaKey.data()), _xxteaKey.size(),
                              &content, &contentSize)) {
        lua_pushfstring(L, "cannot load %s: not in the encrypted asset form or wrong key", name);
        return LUA_ERRSYNTAX;
    }
    return luaL_loadbuffer(L, reinterpret_cast<const char*>(content.get()), contentSize, name);
}

}  // namespace cocos2d

/*
 * Binds QR-code nodes to scripts. createQrNode reads up to seven optional settings, filling in
 * defaults for those left out, and pushes the node that QrNode::create returns. saveQrToFile turns
 * the script handler into a registry reference and ties its release to the lifetime of the C++
 * callback. Numeric arguments pass through intArgument, so out-of-range values reach the node
 * clamped, where the node refuses them.
 */
#include "LuaQrNode.h"

#include <climits>
#include <memory>
#include <string>
#include <typeinfo>

#include "QrNode.h"
#include "lua/LuaBinding.h"

namespace {

const char kTypeName[] = "cc.QrNode";

// The number at `index` truncated toward zero; values beyond the int range become its limits (and are
// refused by the node), NaN becomes 0.
int intArgument(lua_State* L, int index) {
    const double number = lua_tonumber(L, index);
    // A NaN is the only value that differs from itself.
    if (number != number) return 0;
    // 3e9 becomes INT_MAX and -3e9 becomes INT_MIN.
    if (number >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (number <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(number);
}

const luaL_Reg kQrNodeMethods[] = {
    {"createQrNode", lua_QrNode_createQrNode},
    {"saveQrToFile", lua_QrNode_saveQrToFile},
    {nullptr, nullptr},
};

}  // namespace

int lua_QrNode_createQrNode(lua_State* L) {
    const int count = lua_gettop(L);
    if (count < 3) {
        lua_pushnil(L);
        return 1;
    }
    const char* text = lua_tolstring(L, 2, nullptr);  // up to the first zero byte
    const int size = intArgument(L, 3);
    // Each optional argument is read only when the stack reaches it; otherwise the default
    // applies.
    const int moduleSize = count >= 4 ? intArgument(L, 4) : 5;
    const int level = count >= 5 ? intArgument(L, 5) : 0;
    const int version = count >= 6 ? intArgument(L, 6) : 0;
    const bool autoExtent = count >= 7 ? lua_toboolean(L, 7) != 0 : true;
    const int mask = count >= 8 ? intArgument(L, 8) : -1;
    QrNode* node = QrNode::create(text ? std::string(text) : std::string(), size, moduleSize, level, version,
                                  autoExtent, mask);
    return pushScriptObject(L, node, kTypeName);
}

int lua_QrNode_saveQrToFile(lua_State* L) {
    QrNode* node = lua_gettop(L) == 3 ? toScriptObject<QrNode>(L, 1, kTypeName) : nullptr;
    // A reference is made only once the node is found, so a rejected call never creates one; 0
    // means no function.
    const int handler = node ? makeHandlerReference(L, 3) : 0;
    if (handler == 0) {
        lua_pushboolean(L, 0);
        return 1;
    }
    size_t length = 0;
    const char* name = lua_tolstring(L, 2, &length);
    const std::string fileName = name ? std::string(name, length) : std::string();
    // The reference is given back when the engine drops the callback, after the call or without one.
    std::shared_ptr<int> reference(new int(handler), [](int* h) {
        releaseHandlerReference(*h);
        delete h;
    });
    // The callback copies only the shared reference, so it stays usable after this call has
    // returned.
    const bool queued = node->saveQrToFile(fileName, [reference](const std::string& path) {
        callScriptHandler(*reference, [&path](lua_State* state) {
            lua_pushlstring(state, path.data(), path.size());
            return 1;
        });
    });
    lua_pushboolean(L, queued ? 1 : 0);
    return 1;
}

void registerQrNode() {
    registerScriptClass("QrNode", kTypeName, "cc.Node", kQrNodeMethods, typeid(QrNode).name(), false);
}

#include "LuaClientSocket.h"

#include <cstddef>
#include <cstdint>
#include <typeinfo>

#include "CCmd_Data.h"
#include "ClientSocket.h"
#include "lua/LuaBinding.h"

using cocos2d::CClientSocket;
using cocos2d::CCmd_Data;

namespace {

const char kTypeName[] = "cc.CClientSocket";
const char kCmdDataTypeName[] = "cc.CCmd_Data";

// The socket of a method call; null once the script has given its reference back, even while the
// autorelease pool still keeps the object alive until the end of the frame it was made in.
CClientSocket* self(lua_State* L) {
    CClientSocket* socket = toScriptObject<CClientSocket>(L, 1, kTypeName);
    return socket != nullptr && !socket->isScriptReferenceReleased() ? socket : nullptr;
}

int lua_CClientSocket_createSocket(lua_State* L) {
    if (lua_gettop(L) != 2) return 0;
    const int handler = makeHandlerReference(L, 2);
    if (handler == 0) return 0;
    auto* socket = new CClientSocket(handler);
    // The constructor's reference goes to the pool (gone at the end of the frame); the extra one
    // belongs to the script until relaseSocket or closeSocket gives it back.
    socket->autorelease();
    socket->retain();
    return pushScriptObject(L, socket, kTypeName);
}

int lua_CClientSocket_sendData(lua_State* L) {
    if (lua_gettop(L) != 2) return 0;
    CClientSocket* socket = self(L);
    if (socket == nullptr || !socket->IsValid()) return 0;
    CCmd_Data* data = toScriptObject<CCmd_Data>(L, 2, kCmdDataTypeName);
    if (data == nullptr || !socket->sendCmdData(data)) return 0;
    lua_pushboolean(L, 1);
    return 1;
}

int lua_CClientSocket_relaseSocket(lua_State* L) {
    CClientSocket* socket = self(L);
    if (socket == nullptr) return 0;
    socket->Close();
    // Usually the last reference: the object goes at once and its user datum reads as destroyed.
    socket->releaseScriptReference();
    return 0;
}

int lua_CClientSocket_closeSocket(lua_State* L) {
    if (CClientSocket* socket = self(L)) socket->releaseScriptReference();
    lua_pushboolean(L, 1);
    return 1;
}

int lua_CClientSocket_connectSocket(lua_State* L) {
    const int count = lua_gettop(L);
    CClientSocket* socket = self(L);
    if (socket == nullptr || !socket->IsValid()) return 0;

    const char* host = lua_tolstring(L, 2, nullptr);
    const auto port = static_cast<uint16_t>(toScriptIntegerBits(L, 3));

    CClientSocket::ValidateBlock block{};
    const uint8_t* validateBlock = nullptr;  // none: the connection sends its default block
    if (count == 4 && lua_isstring(L, 4)) {
        size_t length = 0;
        const char* text = lua_tolstring(L, 4, &length);
        block = CClientSocket::makeValidateBlock(text, length);
        validateBlock = block.data();
    }
    // The connection copies the block before Connect returns.
    lua_pushboolean(L, socket->Connect(host, port, validateBlock) ? 1 : 0);
    return 1;
}

int lua_CClientSocket_setheartbeatkeep(lua_State* L) {
    if (CClientSocket* socket = self(L)) socket->SetHeartbeatKeep(lua_toboolean(L, 2) != 0);
    return 0;
}

int32_t low32(lua_State* L, int index) {
    return static_cast<int32_t>(static_cast<uint32_t>(toScriptIntegerBits(L, index)));
}

int lua_CClientSocket_setdelaytime(lua_State* L) {
    if (CClientSocket* socket = self(L)) socket->SetDelayTime(low32(L, 2));
    return 0;
}

int lua_CClientSocket_setwaittime(lua_State* L) {
    if (CClientSocket* socket = self(L)) socket->SetWaitTime(low32(L, 2));
    return 0;
}

const luaL_Reg kMethods[] = {
    {"createSocket", lua_CClientSocket_createSocket},
    {"sendData", lua_CClientSocket_sendData},
    {"relaseSocket", lua_CClientSocket_relaseSocket},
    {"closeSocket", lua_CClientSocket_closeSocket},
    {"connectSocket", lua_CClientSocket_connectSocket},
    {"setheartbeatkeep", lua_CClientSocket_setheartbeatkeep},
    {"setdelaytime", lua_CClientSocket_setdelaytime},
    {"setwaittime", lua_CClientSocket_setwaittime},
    {nullptr, nullptr},
};

}  // namespace

void registerClientSocket() {
    registerScriptClass("CClientSocket", kTypeName, "cc.Node", kMethods, typeid(CClientSocket).name(), true);
}

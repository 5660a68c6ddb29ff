/*
 * Turns each message that the connection service dispatches into one call of the script function
 * whose reference the message carries as its server id. pumpMessages drives the service once a
 * frame, and the service calls back ReceiveMessage for each message it hands over. Socket events
 * build a command buffer and reach the script through deliverCmdData. Download and unzip results
 * skip the buffer and pass two integers through onTaskResult.
 */
#include "ClientKernel.h"

#include "CCmd_Data.h"
#include "ScriptConnections.h"
#include "lua/LuaBinding.h"
#include "quorlink/CMessage.h"
#include "quorlink/IQuorlink.h"

using cocos2d::CCmd_Data;

CClientKernel::~CClientKernel() = default;

bool CClientKernel::init() {
    return true;
}

void CClientKernel::pumpMessages(float /*dt*/) {
    // With no service, nothing is dispatched in this frame.
    if (IQuorlink* service = GetQuorlink()) service->DispatchMessages(this, DISPATCH_COUNT_PER_FRAME);
}

void CClientKernel::ReceiveMessage(CMessage* message) {
    if (message == nullptr) return;
    // The server id is the script function's reference; 0 names no function and is dropped later,
    // in deliverCmdData or onTaskResult.
    const int handler = message->serverId;
    // Commands and sizes are 16-bit values carried in 32-bit fields.
    const auto mainCmd = static_cast<uint16_t>(message->mainCmd);
    const auto subCmd = static_cast<uint16_t>(message->subCmd);
    switch (message->kind) {
        case MSG_KIND_CONNECTED:
            onSocketConnected(handler);
            break;
        case MSG_KIND_DATA:
            onSocketData(handler, mainCmd, subCmd, message->data, static_cast<uint16_t>(message->dataSize));
            break;
        case MSG_KIND_CLOSED:
            onSocketClosed(handler);
            break;
        case MSG_KIND_ERROR:
            // An error message carries its code in the main command field.
            onSocketError(handler, mainCmd);
            // A connection's last event: one whose socket object is gone can be closed now.
            cocos2d::ScriptConnections::instance().errorDelivered(handler);
            break;
        case MSG_KIND_DOWNLOAD:
        case MSG_KIND_UNZIP:
            onTaskResult(handler, mainCmd, subCmd);
            break;
        default:
            break;
    }
}

void CClientKernel::WriteLog(const char* /*text*/) {}

void CClientKernel::onSocketConnected(int handler) {
    // No payload: the command pair alone tells the script which event happened.
    CCmd_Data* data = CCmd_Data::create(0);
    data->setCmdInfo(SOCKET_EVENT_MAIN, SOCKET_EVENT_CONNECTED);
    deliverCmdData(handler, data);
}

void CClientKernel::onSocketData(int handler, uint16_t mainCmd, uint16_t subCmd, const uint8_t* payload,
                                 uint16_t size) {
    // A fixed buffer of exactly the payload's size, so that the script reads up to its end; an empty
    // payload gives a growable, empty buffer.
    CCmd_Data* data = CCmd_Data::create(size);
    data->setCmdInfo(mainCmd, subCmd);
    if (size != 0 && payload != nullptr) {
        data->pushData(payload, size);
        // Rewinds after writing, so the script's first read starts at the payload's first byte.
        data->resetRead();
    }
    deliverCmdData(handler, data);
}

void CClientKernel::onSocketClosed(int handler) {
    CCmd_Data* data = CCmd_Data::create(0);
    data->setCmdInfo(SOCKET_EVENT_MAIN, SOCKET_EVENT_CLOSED);
    deliverCmdData(handler, data);
}

void CClientKernel::onSocketError(int handler, uint16_t errorCode) {
    // Two bytes: exactly the one word pushed below.
    CCmd_Data* data = CCmd_Data::create(2);
    data->setCmdInfo(SOCKET_EVENT_MAIN, SOCKET_EVENT_ERROR);
    data->pushWord(errorCode);  // little-endian, read back with readword
    data->resetRead();
    deliverCmdData(handler, data);
}

void CClientKernel::onTaskResult(int handler, uint16_t mainCmd, uint16_t subCmd) {
    // Reference 0 is dropped before anything is pushed, leaving the Lua stack untouched.
    if (handler == 0) return;
    callScriptHandler(handler, [mainCmd, subCmd](lua_State* L) {
        lua_pushinteger(L, mainCmd);
        lua_pushinteger(L, subCmd);
        // The count of arguments pushed for the call.
        return 2;
    });
}

void CClientKernel::deliverCmdData(int handler, CCmd_Data* data) {
    if (handler == 0) return;
    // Pushed as a script object of type cc.CCmd_Data; unless the handler retains it, the
    // autorelease pool frees it at the end of the frame.
    callScriptHandler(handler, [data](lua_State* L) { return pushScriptObject(L, data, "cc.CCmd_Data"); });
}

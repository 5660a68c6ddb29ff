#pragma once

#include <cstdint>

#include "2d/Node.h"
#include "quorlink/ILog.h"
#include "quorlink/IMessageRespon.h"

namespace cocos2d {
class CCmd_Data;
}

/// The bridge from the connection service to scripts: the one place where queued messages become
/// calls of script functions.
///
/// Once a frame the application calls `pumpMessages`, which asks the service to dispatch up to
/// DISPATCH_COUNT_PER_FRAME messages to this object's IMessageRespon. Each message carries as its id
/// the handler reference of the script function to call:
///
///   kind 1 connected   handler(cmd)  cmd: growable, empty, command (0, 1)
///   kind 2 data        handler(cmd)  cmd: fixed of exactly the payload size (growable and empty for
///                                    an empty payload), the packet's command, payload at position 0
///   kind 3 closed      handler(cmd)  cmd: growable, empty, command (0, 3)
///   kind 4 error       handler(cmd)  cmd: fixed of 2 bytes, command (0, 2), the error code as a
///                                    16-bit field (always 0 with the program's connection service)
///   kind 5 download    handler(main, sub)  two integers 0..65535
///   kind 6 unzip       handler(main, sub)
///
/// Other kinds, null messages, reference 0 and references that name no function are dropped
/// silently, leaving the Lua stack as it was. Command buffers are fresh autoreleased objects: they live
/// until the end of the frame unless the handler retains them. A script error in a handler ends that
/// call only. What a handler returns is ignored; nothing is ever reported back to the service.
///
/// An error event is the last event of a connection: once it has been delivered, ScriptConnections
/// closes the connection when the script has already given its socket object back (closeSocket). A
/// socket's handler reference is released by ScriptConnections, not here, once the service reports
/// that its connection has ended and its last event has been dispatched.
///
/// The bridge is also the service's log sink and discards every text.
///
/// Ownership: the application owns the single bridge (a plain allocation, never autoreleased nor put in
/// a scene). Threads: everything runs on the main thread, except WriteLog, which the service calls from
/// any thread and which touches nothing.
class CClientKernel : public cocos2d::Node, public IMessageRespon, public ILog {
public:
    /// Dispatch rounds asked of the service per frame: at most this many messages reach scripts in
    /// one frame; the rest wait, in queue order, for later frames.
    static constexpr int32_t DISPATCH_COUNT_PER_FRAME = 100;

    /// Commands of the socket events (received packets keep their own).
    static constexpr uint16_t SOCKET_EVENT_MAIN = 0;
    static constexpr uint16_t SOCKET_EVENT_CONNECTED = 1;
    static constexpr uint16_t SOCKET_EVENT_ERROR = 2;
    static constexpr uint16_t SOCKET_EVENT_CLOSED = 3;

    CClientKernel() = default;
    ~CClientKernel() override;

    /// Answers true; called once during start-up.
    bool init() override;

    /// One frame's dispatch: the service hands up to DISPATCH_COUNT_PER_FRAME messages to
    /// ReceiveMessage (the frame time is not used). Does nothing when there is no service.
    void pumpMessages(float dt);

    /// Turns one message into its script call (table above). Called by the service, on the thread that
    /// pumps; the message is the service's and is deleted when this returns.
    void ReceiveMessage(CMessage* message) override;

    /// Discards the text. Any thread.
    void WriteLog(const char* text) override;

    // The per-kind steps of ReceiveMessage.
    void onSocketConnected(int handler);
    void onSocketData(int handler, uint16_t mainCmd, uint16_t subCmd, const uint8_t* data, uint16_t size);
    void onSocketClosed(int handler);
    void onSocketError(int handler, uint16_t errorCode);
    void onTaskResult(int handler, uint16_t mainCmd, uint16_t subCmd);

    /// Calls the function kept under `handler` with `data` as its one argument; nothing when the
    /// reference is 0 or names no function.
    void deliverCmdData(int handler, cocos2d::CCmd_Data* data);
};

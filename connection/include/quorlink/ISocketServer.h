// ISocketServer: one client connection to one server, as its owner sees it.
//
// Obtained from IQuorlink::CreateSocket. Every operation is called by the owner on its own thread
// (the program's main thread). The owner uses the pointer until it calls Close; after Close the
// service deletes the object once its worker has finished, and the owner never touches it again.
// Events (connected, data, error) arrive through the service's message queue, not through this
// interface.
#pragma once

#include <cstdint>

struct ISocketServer {
    // Starts the connection's worker thread, which connects to host:port, sends the validation
    // packet (main 0, sub 2, the 128 bytes at validateBlock, or the build's default block when
    // null) and posts MSG_KIND_CONNECTED. Answers false and starts nothing when the object was
    // closed, was already connected once, host is null, empty or 256 characters or longer.
    virtual bool Connect(const char* host, uint16_t port, const uint8_t* validateBlock) = 0;

    // Frames, maps and sends one packet on the calling thread. False when the connection is not
    // open (before the validation packet went out, after Close or after the worker ended), when
    // size is at or above the build's send limit (16368 library, 16376 program), or when the
    // socket did not take every byte. With data null and size above 0, size zero bytes are sent.
    //
    // A packet has 10 s in all to go out whole, however the peer paces its reading; the call
    // waits no longer than that (also when the connection's heartbeat held the line before it).
    // A packet that does not go out whole in time, or any other failed send, ends the connection:
    // its error event follows, and every later SendData answers false at once. So once the
    // connection is linked, a false means that it is over, unless size was refused. When the
    // connection ends for another reason (a close by the server, a receive timeout), a send that
    // waits in it answers false at once.
    virtual bool SendData(uint16_t mainCmd, uint16_t subCmd, const uint8_t* data, uint16_t size) = 0;

    // The owner is done with the connection: the worker stops at its next check, without posting
    // anything. The object is deleted later by the service's dispatch; do not use it afterwards.
    virtual void Close() = 0;

    // True until Close, also after the worker failed.
    virtual bool IsValid() = 0;

    // Stored only: heartbeats are always sent.
    virtual void SetHeartbeatKeep(bool keep) = 0;

    // Receive timeout in milliseconds (default 90000); 0 turns it off, a negative value expires at
    // the worker's next pass.
    virtual void SetDelayTime(int32_t milliseconds) = 0;

    // Pause in whole seconds after each pass of the worker; -1 (the default) means none, and so
    // does any other negative value.
    virtual void SetWaitTime(int32_t seconds) = 0;

protected:
    ~ISocketServer() = default;
};

// CMessage: one record of the connection service's message queue, and the message kinds.
//
// Posted from any thread through IMsgHandler::HandleMessage, handed to IMessageRespon::ReceiveMessage
// on the dispatching thread, and deleted by the service as soon as that call returns: a receiver copies
// whatever it wants to keep. A message owns its payload copy.
#pragma once

#include <cstdint>

// What a message reports. 1, 2 and 4 are posted by connection workers; 3 is defined but never
// posted (a connection closed by its owner ends silently); 5 and 6 are posted by client services.
enum MessageKind : uint16_t {
    MSG_KIND_CONNECTED = 1,  // connected and validation packet sent; main 0, sub 0, no payload
    MSG_KIND_DATA = 2,       // one received packet: its main and sub command and payload
    MSG_KIND_CLOSED = 3,     // reserved: no worker posts it
    MSG_KIND_ERROR = 4,      // the worker failed; main = error code (library build) or 0 (program build)
    MSG_KIND_DOWNLOAD = 5,   // client download worker: result code, value
    MSG_KIND_UNZIP = 6,      // client unzip worker: success flag
};

struct CMessage {
    int32_t serverId = 0;     // id given to CreateSocket, or the id chosen by a client worker
    uint32_t kind = 0;        // a MessageKind (16-bit value)
    uint32_t mainCmd = 0;     // main command, or a client message's first value
    uint32_t subCmd = 0;      // sub command, or a client message's second value
    uint32_t dataSize = 0;    // payload length; 0 when there is none
    uint8_t* data = nullptr;  // owned copy of the payload (dataSize bytes); null when there is none

    CMessage() = default;
    CMessage(const CMessage&) = delete;
    CMessage& operator=(const CMessage&) = delete;
    ~CMessage() { delete[] data; }
};

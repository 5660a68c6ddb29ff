// IMsgHandler: the one operation through which anything posts a message into the service's queue.
#pragma once

#include <cstdint>

struct IMsgHandler {
    // Queues one message; callable from any thread. A payload is copied when data is non-null and
    // size is above 0 (otherwise the message carries none). Always answers true; a failed
    // allocation is reported by the run time's exception and leaves the queue unchanged.
    virtual bool HandleMessage(uint16_t kind, int32_t serverId, uint16_t mainCmd, uint16_t subCmd,
                               const uint8_t* data, uint16_t size) = 0;

protected:
    ~IMsgHandler() = default;  // never deleted through this interface
};

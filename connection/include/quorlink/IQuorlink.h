// IQuorlink: the connection service, one process-wide object obtained from GetQuorlink.
//
// Slot order is part of the binary contract (the program and the library are built separately):
// HandleMessage, NoOp, GetVersion, CreateSocket, DispatchMessages, SetLog.
#pragma once

#include <cstdint>

#include "quorlink/Export.h"
#include "quorlink/IMsgHandler.h"

struct ILog;
struct IMessageRespon;
struct ISocketServer;

struct IQuorlink : IMsgHandler {
    // Ignores its argument and answers true.
    virtual bool NoOp(void* unused) = 0;

    // The version text "beta 0.1".
    virtual const char* GetVersion() = 0;

    // A new connection object that posts its events with serverId, or null when it cannot be
    // created. Owner's thread only.
    virtual ISocketServer* CreateSocket(int32_t serverId) = 0;

    // Runs passes: count passes when count >= 1, exactly one otherwise. Each pass deletes every
    // parked connection object that may go (its owner has closed it and its worker has ended),
    // wherever it stands on the release list, then hands the oldest queued message to respon
    // (dropped when respon is null) and deletes it. Owner's thread only.
    virtual void DispatchMessages(IMessageRespon* respon, int32_t count) = 0;

    // Where log texts go; null turns logging off. Owner's thread only.
    virtual void SetLog(ILog* log) = 0;

protected:
    ~IQuorlink() = default;  // the service lives until the process ends
};

// The process-wide service; null only when it failed to be created while the module loaded.
// Callable from any thread once the module is loaded.
extern "C" QUORLINK_API IQuorlink* GetQuorlink();

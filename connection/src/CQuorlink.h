// CQuorlink: the connection service object behind IQuorlink.
//
// One process-wide instance (GlobalQuorlink.h) is created while the module's static data is
// initialised and never deleted. It
//   - queues messages posted from any thread (HandleMessage) and hands them, oldest first, to the
//     owner's IMessageRespon when the owner dispatches on its own thread;
//   - keeps finished connection objects on the release list (AddCash, from their workers) and
//     deletes the oldest one during dispatch once its Release answers true; an object that never
//     does holds up every object parked after it;
//   - creates connection objects (CreateSocket);
//   - passes its log texts to the owner's ILog (Log).
//
// One mutex guards the queue and the release list. It is held only to append, and for the two
// list steps of a dispatch pass; messages are allocated before it is taken and ReceiveMessage runs
// after it is released.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

#include "quorlink/CMessage.h"
#include "quorlink/ILog.h"
#include "quorlink/IMessageRespon.h"
#include "quorlink/IQuorlink.h"
#include "quorlink/IReleaseCash.h"
#include "quorlink/ISocketServer.h"

class CQuorlink : public IQuorlink, public IReleaseCash {
public:
    CQuorlink();
    CQuorlink(const CQuorlink&) = delete;
    CQuorlink& operator=(const CQuorlink&) = delete;

    // IQuorlink
    bool HandleMessage(uint16_t kind, int32_t serverId, uint16_t mainCmd, uint16_t subCmd,
                       const uint8_t* data, uint16_t size) override;
    bool NoOp(void* unused) override;
    const char* GetVersion() override;
    ISocketServer* CreateSocket(int32_t serverId) override;
    void DispatchMessages(IMessageRespon* respon, int32_t count) override;
    void SetLog(ILog* log) override;

    // The system never runs it: releases what it can of the parked objects (those whose Release
    // answers true are deleted; the others may still have a running worker and are left alone)
    // and deletes every queued message.
    virtual ~CQuorlink();

    // IReleaseCash: any thread.
    void AddCash(IObj* obj) override;

    // Sends text to the owner's ILog when one is set; any thread.
    void Log(const char* text);

private:
    // One dispatch pass: maybe delete the oldest parked object, maybe deliver the oldest message.
    void dispatchOnePass(IMessageRespon* respon);

    std::deque<IObj*> m_pCashList;       // parked objects, oldest first (owned)
    std::deque<CMessage*> m_pMsgList;    // queued messages, oldest first (owned)
    std::mutex m_mutex;                  // guards both lists
    std::atomic<ILog*> m_pLog{nullptr};  // null: logging off
};

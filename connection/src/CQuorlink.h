// CQuorlink: the connection service object behind IQuorlink.
//
// One process-wide instance (GlobalQuorlink.h) is created while the module's static data is
// initialised and never deleted. It
//   - queues messages posted from any thread (HandleMessage) and hands them, oldest first, to the
//     owner's IMessageRespon when the owner dispatches on its own thread;
//   - keeps finished connection objects on the release list (AddCash, from their workers) and,
//     during dispatch, deletes every one whose Release answers true, wherever it stands: an object
//     whose owner never closes it stays, and holds up no other;
//   - creates connection objects (CreateSocket), and tells the host's ConnectionEndListener
//     (quorlink/ConnectionEnd.h) when the id of one is done with;
//   - passes its log texts to the owner's ILog (Log);
//   - keeps count of what each connection has waiting in the queue (QueueAccount), so that a
//     connection's worker can stop reading while it is at the queue bound (QuorlinkSettings.h) and
//     wait until dispatch has made room.
//
// One mutex guards the queue and the release list. It is held only to append, and for the two
// list steps of a dispatch pass; messages are allocated before it is taken and ReceiveMessage runs
// after it is released.
//
// Release list, per dispatch pass: "delete cash" is logged for each object deleted, then "didnot
// delete cash" once when any object stays parked; an empty list logs nothing. A parked object can
// only become deletable when it is parked or when its owner closes it, so a pass walks the list only
// when something was parked since the last walk, on the first pass of a dispatch call (closes made
// between calls, from any thread) and after a pass that called out to the host (a receiver or the
// listener may have closed connections). A close made on another thread during a dispatch call is
// seen by the next walk at the latest. Passes that do not walk cost nothing per stuck object.
//
// When a connection object made by CreateSocket is deleted and a ConnectionEndListener is set, a
// marker goes to the end of the queue: every message the connection posted is ahead of it, since a
// worker posts its last message before it parks the object. Dispatch hands the marker's id to the
// listener when it reaches it; markers do not count as a pass's message.
//
// A second lock guards the log sink: a log call holds it shared for the whole call into the sink, and
// SetLog holds it exclusively, so SetLog(nullptr) returns only when no call into the old sink is under
// way and the owner may then delete it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include "QuorlinkSettings.h"

#include "quorlink/CMessage.h"
#include "quorlink/ConnectionEnd.h"
#include "quorlink/ILog.h"
#include "quorlink/IMessageRespon.h"
#include "quorlink/IQuorlink.h"
#include "quorlink/IReleaseCash.h"
#include "quorlink/ISocketServer.h"

class CQuorlink;

namespace quorlink {

// A number of messages and the bytes they hold: payload plus each message's record.
struct QueueCounts {
    uint32_t messages = 0;
    uint64_t bytes = 0;
};

// What one connection has waiting in the queue. Shared by the connection and its queued messages,
// since messages may outlive the connection object. Changed under the service's mutex; read
// without it by the connection's worker.
class QueueAccount {
public:
    // At or above either bound: the worker must not read more.
    bool atLimit(const QueueLimit& limit) const {
        return m_messages.load() >= limit.messages || m_bytes.load() >= limit.bytes;
    }

private:
    friend class ::CQuorlink;
    std::atomic<uint32_t> m_messages{0};
    std::atomic<uint64_t> m_bytes{0};
};

}  // namespace quorlink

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

    // Sends text to the owner's ILog when one is set; any thread. Must not be called from inside
    // the sink's WriteLog.
    void Log(const char* text);

    // HandleMessage for a connection's own events: the message counts against account until
    // dispatch takes it out of the queue. A null account counts nowhere. Any thread.
    bool HandleAccountedMessage(const std::shared_ptr<quorlink::QueueAccount>& account, uint16_t kind,
                                int32_t serverId, uint16_t mainCmd, uint16_t subCmd, const uint8_t* data,
                                uint16_t size);
    // True when account is below the queue bound, at once or within wait (dispatch wakes the
    // waiter when it makes room). Any thread; used by connection workers.
    bool WaitForQueueRoom(const quorlink::QueueAccount& account, std::chrono::milliseconds wait);

    // The most that any one account has held since the last call (a test and diagnostics seam).
    quorlink::QueueCounts takeQueuePeak();

    // How many objects wait on the release list (a test and diagnostics seam). Any thread.
    size_t parkedCount();

    // See quorlink/ConnectionEnd.h. Any thread; the listener runs on the dispatching thread.
    void SetConnectionEndListener(quorlink::ConnectionEndListener listener);

private:
    struct Queued {
        CMessage* message;                                // owned; null: an end marker
        std::shared_ptr<quorlink::QueueAccount> account;  // null: not counted
        int32_t endedId = 0;                              // an end marker's connection id
    };

    // One dispatch pass: delete what may go of the parked objects (walking the list when `recheck`
    // or something was parked since the last walk), then deliver the oldest message, handing the
    // end markers before it to the listener. True when it called out to the host.
    bool dispatchOnePass(IMessageRespon* respon, bool recheck);
    // Deletes every parked object whose Release answers true, in list order, with its end marker;
    // under m_mutex.
    void releaseParkedLocked();
    // Takes the oldest queue entry and settles its account; under m_mutex, queue not empty.
    Queued takeOldestLocked();
    // Appends under m_mutex and counts the message against its account.
    void enqueue(CMessage* message, const std::shared_ptr<quorlink::QueueAccount>& account);

    std::vector<IObj*> m_pCashList;  // parked objects, oldest first (owned)
    bool m_cashAdded = false;        // parked since the last walk (under m_mutex)
    std::deque<Queued> m_pMsgList;   // queued messages, oldest first (owned)
    // Ids of the connection objects made by CreateSocket and not yet deleted (under m_mutex).
    std::unordered_map<const IObj*, int32_t> m_connectionIds;
    std::atomic<quorlink::ConnectionEndListener> m_endListener{nullptr};
    std::mutex m_mutex;                   // guards both lists and the accounts' counts
    std::condition_variable m_queueRoom;  // a connection's account fell below the bound
    quorlink::QueueCounts m_queuePeak;    // under m_mutex

    std::shared_mutex m_logMutex;  // shared by each call into the sink, exclusive to swap it
    ILog* m_pLog = nullptr;        // null: logging off (under m_logMutex)
};

#include "CQuorlink.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "CSocketService.h"
#include "GlobalQuorlink.h"

CQuorlink::CQuorlink() = default;

CQuorlink::~CQuorlink() {
    for (IObj* obj : m_pCashList) {
        if (obj != nullptr && obj->Release()) delete obj;
    }
    for (Queued& queued : m_pMsgList) delete queued.message;
}

namespace {

// What a queued message costs its account: its payload and its record.
uint64_t queuedBytes(const CMessage& message) {
    return static_cast<uint64_t>(message.dataSize) + sizeof(CMessage);
}

}  // namespace

bool CQuorlink::HandleMessage(uint16_t kind, int32_t serverId, uint16_t mainCmd, uint16_t subCmd,
                              const uint8_t* data, uint16_t size) {
    return HandleAccountedMessage(nullptr, kind, serverId, mainCmd, subCmd, data, size);
}

bool CQuorlink::HandleAccountedMessage(const std::shared_ptr<quorlink::QueueAccount>& account, uint16_t kind,
                                       int32_t serverId, uint16_t mainCmd, uint16_t subCmd,
                                       const uint8_t* data, uint16_t size) {
    auto message = std::make_unique<CMessage>();
    message->serverId = serverId;
    message->kind = kind;
    message->mainCmd = mainCmd;
    message->subCmd = subCmd;
    if (data != nullptr && size > 0) {
        message->data = new uint8_t[size];  // owned by the message from here on
        message->dataSize = size;
        std::memcpy(message->data, data, size);
    }
    enqueue(message.get(), account);
    message.release();  // the queue owns it now
    return true;
}

void CQuorlink::enqueue(CMessage* message, const std::shared_ptr<quorlink::QueueAccount>& account) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pMsgList.push_back({message, account});  // may throw: the caller still owns the message
    if (account) {
        const uint32_t messages = account->m_messages.load() + 1;
        const uint64_t bytes = account->m_bytes.load() + queuedBytes(*message);
        account->m_messages.store(messages);
        account->m_bytes.store(bytes);
        m_queuePeak.messages = std::max(m_queuePeak.messages, messages);
        m_queuePeak.bytes = std::max(m_queuePeak.bytes, bytes);
    }
}

bool CQuorlink::WaitForQueueRoom(const quorlink::QueueAccount& account, std::chrono::milliseconds wait) {
    const quorlink::QueueLimit limit = quorlink::queueLimit();
    if (!account.atLimit(limit)) return true;
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_queueRoom.wait_for(lock, wait, [&] { return !account.atLimit(limit); });
}

quorlink::QueueCounts CQuorlink::takeQueuePeak() {
    std::lock_guard<std::mutex> lock(m_mutex);
    const quorlink::QueueCounts peak = m_queuePeak;
    m_queuePeak = {};
    return peak;
}

bool CQuorlink::NoOp(void*) {
    return true;
}

const char* CQuorlink::GetVersion() {
    return "beta 0.1";
}

ISocketServer* CQuorlink::CreateSocket(int32_t serverId) {
    // The object owns itself from here on: its owner closes it, then dispatch deletes it.
    auto* service = new (std::nothrow) CSocketService(serverId, this);
    if (service == nullptr) return nullptr;
    try {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_connectionIds[static_cast<const IObj*>(service)] = serverId;
    } catch (const std::bad_alloc&) {
        delete service;  // not handed out yet: nobody else knows of it
        return nullptr;
    }
    return service;
}

void CQuorlink::DispatchMessages(IMessageRespon* respon, int32_t count) {
    // A count below 1 asks for one pass. Worked out before the loop, so no count (INT32_MIN
    // included) can wrap into billions of passes.
    const int32_t passes = count >= 1 ? count : 1;
    // The first pass looks at every parked object: its owner may have closed it since the last call.
    bool recheck = true;
    for (int32_t pass = 0; pass < passes; ++pass) recheck = dispatchOnePass(respon, recheck);
}

bool CQuorlink::dispatchOnePass(IMessageRespon* respon, bool recheck) {
    Queued taken{nullptr, nullptr};
    bool haveEntry = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_pCashList.empty()) {
            if (recheck || m_cashAdded) releaseParkedLocked();
            if (!m_pCashList.empty()) Log("didnot delete cash");
        }
        m_cashAdded = false;
        if (!m_pMsgList.empty()) {
            taken = takeOldestLocked();
            haveEntry = true;
        }
    }
    bool calledOut = false;
    // End markers are bookkeeping, not messages: hand each to the listener and go on to the next
    // entry, so that the pass still delivers one message when there is one.
    while (haveEntry && taken.message == nullptr) {
        if (const quorlink::ConnectionEndListener listener = m_endListener.load()) {
            listener(taken.endedId);
            calledOut = true;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        haveEntry = !m_pMsgList.empty();
        if (haveEntry) taken = takeOldestLocked();
    }
    if (!haveEntry) return calledOut;
    std::unique_ptr<CMessage> message(taken.message);
    if (respon == nullptr) return calledOut;
    respon->ReceiveMessage(message.get());
    return true;
}

void CQuorlink::releaseParkedLocked() {
    const bool reportEnds = m_endListener.load() != nullptr;
    size_t kept = 0;
    for (IObj* obj : m_pCashList) {
        if (obj == nullptr || !obj->Release()) {
            m_pCashList[kept++] = obj;
            continue;
        }
        const auto known = m_connectionIds.find(obj);
        if (known != m_connectionIds.end()) {
            const int32_t id = known->second;
            m_connectionIds.erase(known);
            if (reportEnds) {
                try {
                    m_pMsgList.push_back({nullptr, nullptr, id});
                } catch (const std::bad_alloc&) {
                    // Out of memory: the host never hears that this id ended, and keeps what it holds
                    // for it. The object goes all the same.
                }
            }
        }
        delete obj;
        Log("delete cash");
    }
    m_pCashList.resize(kept);
}

CQuorlink::Queued CQuorlink::takeOldestLocked() {
    Queued oldest = std::move(m_pMsgList.front());
    m_pMsgList.pop_front();
    if (quorlink::QueueAccount* account = oldest.account.get()) {
        const quorlink::QueueLimit limit = quorlink::queueLimit();
        const bool wasAtLimit = account->atLimit(limit);
        account->m_messages.store(account->m_messages.load() - 1);
        account->m_bytes.store(account->m_bytes.load() - queuedBytes(*oldest.message));
        // Wake the connection's worker only when this message made room for it.
        if (wasAtLimit && !account->atLimit(limit)) m_queueRoom.notify_all();
    }
    return oldest;
}

size_t CQuorlink::parkedCount() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pCashList.size();
}

void CQuorlink::SetConnectionEndListener(quorlink::ConnectionEndListener listener) {
    m_endListener.store(listener);
}

void CQuorlink::SetLog(ILog* log) {
    // Waits for calls into the old sink to end: once this returns, the owner may delete it.
    std::unique_lock<std::shared_mutex> lock(m_logMutex);
    m_pLog = log;
}

void CQuorlink::AddCash(IObj* obj) {
    if (obj == nullptr) return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pCashList.push_back(obj);
        m_cashAdded = true;
    }
    if (CQuorlink* global = getGlobalQuorlink()) global->Log("m_pCashList push_back");
}

void CQuorlink::Log(const char* text) {
    std::shared_lock<std::shared_mutex> lock(m_logMutex);
    if (m_pLog != nullptr) m_pLog->WriteLog(text);
}

void quorlink::setConnectionEndListener(ConnectionEndListener listener) {
    if (CQuorlink* service = getGlobalQuorlink()) service->SetConnectionEndListener(listener);
}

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
    return service;
}

void CQuorlink::DispatchMessages(IMessageRespon* respon, int32_t count) {
    // A count below 1 asks for one pass. Worked out before the loop, so no count (INT32_MIN
    // included) can wrap into billions of passes.
    const int32_t passes = count >= 1 ? count : 1;
    for (int32_t pass = 0; pass < passes; ++pass) dispatchOnePass(respon);
}

void CQuorlink::dispatchOnePass(IMessageRespon* respon) {
    std::unique_ptr<CMessage> message;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_pCashList.empty()) {
            IObj* oldest = m_pCashList.front();
            if (oldest != nullptr && oldest->Release()) {
                m_pCashList.pop_front();
                delete oldest;
                Log("delete cash");
            } else {
                Log("didnot delete cash");
            }
        }
        if (!m_pMsgList.empty()) {
            Queued& oldest = m_pMsgList.front();
            message.reset(oldest.message);
            if (quorlink::QueueAccount* account = oldest.account.get()) {
                const quorlink::QueueLimit limit = quorlink::queueLimit();
                const bool wasAtLimit = account->atLimit(limit);
                account->m_messages.store(account->m_messages.load() - 1);
                account->m_bytes.store(account->m_bytes.load() - queuedBytes(*message));
                // Wake the connection's worker only when this message made room for it.
                if (wasAtLimit && !account->atLimit(limit)) m_queueRoom.notify_all();
            }
            m_pMsgList.pop_front();
        }
    }
    if (message && respon != nullptr) respon->ReceiveMessage(message.get());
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
    }
    if (CQuorlink* global = getGlobalQuorlink()) global->Log("m_pCashList push_back");
}

void CQuorlink::Log(const char* text) {
    std::shared_lock<std::shared_mutex> lock(m_logMutex);
    if (m_pLog != nullptr) m_pLog->WriteLog(text);
}

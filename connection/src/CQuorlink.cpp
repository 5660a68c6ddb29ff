#include "CQuorlink.h"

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
    for (CMessage* message : m_pMsgList) delete message;
}

bool CQuorlink::HandleMessage(uint16_t kind, int32_t serverId, uint16_t mainCmd, uint16_t subCmd,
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
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pMsgList.push_back(message.get());
    }
    message.release();  // the queue owns it now
    return true;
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
    do {
        dispatchOnePass(respon);
        --count;
    } while (count > 0);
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
            message.reset(m_pMsgList.front());
            m_pMsgList.pop_front();
        }
    }
    if (message && respon != nullptr) respon->ReceiveMessage(message.get());
}

void CQuorlink::SetLog(ILog* log) {
    m_pLog.store(log);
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
    if (ILog* log = m_pLog.load()) log->WriteLog(text);
}

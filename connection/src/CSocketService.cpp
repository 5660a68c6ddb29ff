#include "CSocketService.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <thread>

#include "BuildProfile.h"
#include "CQuorlink.h"
#include "CTCPSocket.h"
#include "Clock.h"
#include "Console.h"
#include "GlobalQuorlink.h"
#include "PacketReader.h"
#include "quorlink/CMessage.h"

using quorlink::kProfile;

namespace {

void serviceLog(const char* text) {
    if (CQuorlink* service = getGlobalQuorlink()) service->Log(text);
}

}  // namespace

CSocketService::CSocketService(int32_t serverId, IMsgHandler* handler)
    : m_nServerId(serverId), m_pMsgHandler(handler) {}

CSocketService::~CSocketService() {
    if (kProfile.destructorLogs) serviceLog("~CSocketService");
    delete m_pSocket;
}

bool CSocketService::Release() {
    if (m_bRunning || m_bValid) return false;
    delete m_pSocket;
    m_pSocket = nullptr;
    return true;
}

bool CSocketService::Connect(const char* host, uint16_t port, const uint8_t* validateBlock) {
    if (!m_bValid || m_bRunning || m_pSocket != nullptr || m_pMsgHandler == nullptr) return false;
    if (host == nullptr || host[0] == '\0') return false;
    const size_t length = std::strlen(host);
    if (length > MAX_HOST_LENGTH) return false;

    std::memset(m_szHost, 0, sizeof(m_szHost));
    std::memcpy(m_szHost, host, length);
    m_wPort = port;
    m_bRunning = true;
    const uint8_t* block = validateBlock != nullptr ? validateBlock : kProfile.defaultValidateBlock->data();
    std::memcpy(m_validateBlock.data(), block, m_validateBlock.size());
    m_pSocket = new (std::nothrow) CTCPSocket(INVALID_SOCKET);
    if (m_pSocket != nullptr) {
        try {
            std::thread(&CSocketService::Run, this).detach();
            return true;
        } catch (const std::exception&) {
            // No worker: fall through and leave the object as if Connect had been refused.
        }
    }
    delete m_pSocket;
    m_pSocket = nullptr;
    m_bRunning = false;
    return false;
}

bool CSocketService::SendData(uint16_t mainCmd, uint16_t subCmd, const uint8_t* data, uint16_t size) {
    std::lock_guard<std::mutex> lock(m_sendMutex);
    return sendOnLinkLocked(mainCmd, subCmd, data, size);
}

bool CSocketService::sendOnLinkLocked(uint16_t mainCmd, uint16_t subCmd, const uint8_t* data, uint16_t size) {
    if (!m_bValid || !m_bRunning || m_pSocket == nullptr || !m_bLinked) return false;
    if (size >= kProfile.sendSizeLimit) return false;  // refused before anything is sent
    if (sendPacketLocked(mainCmd, subCmd, data, size)) return true;
    // The socket layer has shut the socket down: the connection is over, the worker reports it, and
    // no later send waits for this peer again.
    m_bLinked = false;
    m_bSendFailed = true;
    return false;
}

CSocketService::HeartbeatResult CSocketService::sendHeartbeat() {
    std::unique_lock<std::mutex> lock(m_sendMutex, std::try_to_lock);
    if (!lock.owns_lock()) return HeartbeatResult::LineBusy;
    return sendOnLinkLocked(quorlink::SERVICE_MAIN_CMD, quorlink::SERVICE_SUB_HEARTBEAT, nullptr, 0)
               ? HeartbeatResult::Sent
               : HeartbeatResult::Failed;
}

bool CSocketService::sendPacketLocked(uint16_t mainCmd, uint16_t subCmd, const uint8_t* data, uint16_t size) {
    if (size >= kProfile.sendSizeLimit) return false;
    const size_t length = quorlink::buildPacket(m_sendBuffer.data(), mainCmd, subCmd, data, size);
    return m_pSocket->SendAll(m_sendBuffer.data(), static_cast<int32_t>(length), 0);
}

bool CSocketService::sendValidation(const uint8_t* block) {
    std::lock_guard<std::mutex> lock(m_sendMutex);
    if (!m_bValid || !m_bRunning) return false;
    if (!sendPacketLocked(quorlink::SERVICE_MAIN_CMD, quorlink::SERVICE_SUB_VALIDATE, block,
                          static_cast<uint16_t>(quorlink::VALIDATE_BLOCK_SIZE))) {
        return false;
    }
    m_bLinked = true;
    return true;
}

void CSocketService::Close() {
    // Read before m_bValid drops: once it has, the dispatching thread may release the wrapper.
    const bool neverStarted = m_pSocket == nullptr;
    if (!m_bValid.exchange(false)) return;  // closed before: nothing more to do
    // No worker ever ran, so none will park the object: park it here for dispatch to delete.
    if (neverStarted) {
        if (CQuorlink* service = getGlobalQuorlink()) service->AddCash(this);
    }
}

bool CSocketService::IsValid() {
    return m_bValid;
}

void CSocketService::SetHeartbeatKeep(bool keep) {
    m_bHeartbeatKeep = keep;
}

void CSocketService::SetDelayTime(int32_t milliseconds) {
    m_llDelayTime = static_cast<int64_t>(milliseconds);
}

void CSocketService::SetWaitTime(int32_t seconds) {
    m_nWaitTime = seconds;
}

void CSocketService::Run() {
    CTCPSocket* socket = m_pSocket;
    if (socket == nullptr) return;
    IMsgHandler* handler = m_pMsgHandler;
    try {
        runConnection(socket, handler);
    } catch (SocketServiceRunErrorCode code) {
        reportError(handler, code);
    } catch (...) {
        reportError(handler, 0);
    }
    Finish();  // last use of this object on this thread
}

void CSocketService::runConnection(CTCPSocket* socket, IMsgHandler* handler) {
    if (!m_bValid || !m_bRunning) return;  // closed before the worker ran

    if (!socket->OnEventSocketCreate(AF_INET, SOCK_STREAM, 0)) throw RUN_ERROR_CREATE_SOCKET;
    if (!socket->Connect(m_szHost, m_wPort)) throw RUN_ERROR_CONNECT;

    quorlink::ValidateBlock block = m_validateBlock;
    if (!sendValidation(block.data())) throw RUN_ERROR_SEND_VALIDATE;
    if (handler == nullptr) throw RUN_ERROR_NO_HANDLER;
    handler->HandleMessage(MSG_KIND_CONNECTED, m_nServerId, 0, 0, nullptr, 0);

    // Received packets count against the queue bound when they go to the service that created
    // this object (a host that gave its own handler keeps its own queue).
    CQuorlink* service = getGlobalQuorlink();
    std::shared_ptr<quorlink::QueueAccount> account;
    if (service != nullptr && handler == static_cast<IMsgHandler*>(service)) {
        account = std::make_shared<quorlink::QueueAccount>();
    }

    quorlink::PacketReader reader(m_reciveBuffer.data());
    int64_t lastRecv = quorlink::currentTimeMs();
    int64_t lastBeat = lastRecv;

    while (m_bValid && m_bRunning) {
        // At the queue bound the worker reads nothing, so TCP holds the server back. It still
        // looks at the socket: bytes waiting there mean that the server is not silent, so the
        // receive timeout does not fire because of our own back-pressure, while a server that sends
        // nothing still times out. A close or reset is read, and reported, after the data before it.
        const bool paused = account && !service->WaitForQueueRoom(*account, kBackPressureWait);
        const int64_t now = quorlink::currentTimeMs();
        if (paused) {
            const int32_t polled = socket->Poll();
            if (polled == CTCPSocket::POLL_ERROR) throw RUN_ERROR_RECEIVE;
            if (polled == CTCPSocket::POLL_READABLE && m_llDelayTime != 0) lastRecv = now;
        }
        const int64_t delay = m_llDelayTime;
        if (delay != 0 && now - lastRecv >= delay) throw RUN_ERROR_RECEIVE_TIMEOUT;

        // A failed send has shut the socket down. Not every platform shows that shutdown to the
        // reading side (Windows reports no end of stream for it), so the worker does not wait for it.
        if (m_bSendFailed) throw RUN_ERROR_RECEIVE;

        if (now - lastBeat > HEARTBEAT_INTERVAL_MS) {
            switch (sendHeartbeat()) {
                case HeartbeatResult::Sent:
                    lastBeat = now;
                    break;
                case HeartbeatResult::LineBusy:
                    break;  // due still: tried again in the next pass
                case HeartbeatResult::Failed:
                    serviceLog("send heartbeat package fail");
                    throw RUN_ERROR_SEND_HEARTBEAT;
            }
        }

        bool dropped = false;
        const int32_t polled = paused ? CTCPSocket::POLL_IDLE : socket->Poll();
        if (polled == CTCPSocket::POLL_ERROR) throw RUN_ERROR_RECEIVE;
        if (polled == CTCPSocket::POLL_READABLE) {
            const int32_t received = socket->Recv(reader.writePosition(), reader.bytesWanted(), 0);
            if (received <= 0) throw RUN_ERROR_RECEIVE;
            switch (reader.commit(static_cast<size_t>(received))) {
                case quorlink::PacketReader::Step::NeedMore:
                    break;
                case quorlink::PacketReader::Step::BadSize:
                    throw RUN_ERROR_RECEIVE;  // cannot be framed in the receive buffer
                case quorlink::PacketReader::Step::PacketComplete: {
                    lastBeat = now;
                    uint8_t* packet = reader.packet();
                    const auto size = static_cast<uint16_t>(reader.packetSize());
                    quorlink::decodePacketBody(packet, size);
                    const uint16_t mainCmd = quorlink::readU16(packet + 4);
                    const uint16_t subCmd = quorlink::readU16(packet + 6);
                    const bool heartbeat =
                        mainCmd == quorlink::SERVICE_MAIN_CMD && subCmd == quorlink::SERVICE_SUB_HEARTBEAT;
                    if (!heartbeat) {
                        if (m_llDelayTime != 0) lastRecv = quorlink::currentTimeMs();
                        if (handler != nullptr && m_bValid) {
                            const auto payloadSize = static_cast<uint16_t>(size - quorlink::PACKET_HEAD_SIZE);
                            const uint8_t* payload =
                                payloadSize > 0 ? packet + quorlink::PACKET_HEAD_SIZE : nullptr;
                            if (account) {
                                service->HandleAccountedMessage(account, MSG_KIND_DATA, m_nServerId, mainCmd,
                                                                subCmd, payload, payloadSize);
                            } else {
                                handler->HandleMessage(MSG_KIND_DATA, m_nServerId, mainCmd, subCmd, payload,
                                                       payloadSize);
                            }
                        } else {
                            dropped = true;
                        }
                    }
                    reader.reset();
                    break;
                }
            }
        }

        if (dropped) {
            m_bRunning = false;
        } else {
            const int32_t wait = m_nWaitTime;
            if (wait != -1) quorlink::sleepSeconds(wait);
        }
        if (!(m_bValid && m_bRunning && m_pSocket != nullptr && handler != nullptr)) break;
    }
}

void CSocketService::reportError(IMsgHandler* handler, int code) noexcept {
    if (!m_bValid || handler == nullptr) return;
    try {
        if (kProfile.errorReport == quorlink::ErrorReport::CodeInMainCommand) {
            handler->HandleMessage(MSG_KIND_ERROR, m_nServerId, static_cast<uint16_t>(code), 0, nullptr, 0);
        } else {
            char text[260];
            // The object's address as Windows prints %p: upper-case hex, zero-padded to pointer width.
            std::snprintf(text, sizeof(text), "SocketService throw error %d this=0x%0*llX\r\n", code,
                          static_cast<int>(sizeof(void*) * 2),
                          static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(this)));
            handler->HandleMessage(MSG_KIND_ERROR, m_nServerId, 0, 2, nullptr, 0);
            quorlink::consolePrint("%s", text);
        }
    } catch (...) {
        // Out of memory while reporting: the connection still finishes below.
    }
}

void CSocketService::Finish() {
    m_bRunning = false;
    // A send of the owner's may be waiting in the socket while it holds the send lock (a peer that
    // stopped reading). Shutting the socket down first makes that send fail at once instead of
    // holding the owner's thread, and this one, until its deadline. Only the close waits for the
    // lock: no send ever uses a closed descriptor.
    m_pSocket->ShutdownBeforeClose();
    {
        std::lock_guard<std::mutex> lock(m_sendMutex);
        m_pSocket->OnEventSocketClose();
    }
    if (CQuorlink* service = getGlobalQuorlink()) service->AddCash(this);
}

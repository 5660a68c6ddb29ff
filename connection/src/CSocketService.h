// CSocketService: one client connection to one server, with its own worker thread.
//
// Created by CQuorlink::CreateSocket on the owner's thread and handed out as ISocketServer.
// Connect starts a detached worker (Run) that connects through CTCPSocket, sends the validation
// packet, posts MSG_KIND_CONNECTED and then loops: heartbeat after 15 s of quiet, receive timeout,
// one poll and at most one receive per pass, each complete packet posted as MSG_KIND_DATA (server
// heartbeats are consumed). While the connection has as much waiting in the service's queue as the
// queue bound allows (QuorlinkSettings.h), the worker reads nothing and lets TCP hold the server
// back; timers and Close keep working meanwhile. A failure inside the worker is raised as a
// SocketServiceRunErrorCode, caught at the top of the thread and posted as MSG_KIND_ERROR (unless the owner
// has closed the connection); the build decides the event's form (BuildProfile.h).
//
// Ownership and lifetime:
//   created  --Connect-->  running  --Close-->  closing  --worker ends-->  parked  --dispatch--> deleted
//                             \--error--> failed (parked; IsValid still true) --Close--> deleted
//   created  --Close-->  parked at once (no worker ever ran) --dispatch--> deleted
// When its worker ends the object parks itself on the service's release list; the service deletes
// it during dispatch once Release answers true, which needs the owner's Close and a finished
// worker. The owner never uses the pointer after Close.
//
// Sends: one packet has CTCPSocket::SEND_WAIT_MILLISECONDS (10 s) in all to go out whole, in both
// builds. A packet that does not, or any other send failure once the validation packet is out (a
// heartbeat's included), shuts the socket down: the worker then reports the end as its error event
// (RUN_ERROR_SEND_HEARTBEAT for a heartbeat, RUN_ERROR_RECEIVE for any other send, as for a socket
// that ends under it), and every later send answers false at once. So after the connection is
// linked, a false from SendData means that the connection is over, unless the payload was refused
// for its size.
//
// Threads: the ISocketServer operations run on the owner's thread; Run on the worker; Release and
// the destructor on the dispatching thread. The flags and timing settings are atomics. Packet sends
// (owner and worker alike) and closing the socket are serialised by one per-connection lock, so a
// packet's bytes never interleave with another's and no send touches a closed socket. The worker
// shuts the socket down before it waits for that lock, so a send that waits in the socket ends
// when the connection does. An owner's send never waits longer than one packet's 10 s: when a
// heartbeat held the lock for its 10 s and failed, the send that waited for the lock answers false
// at once.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

#include "PacketFraming.h"
#include "QuorlinkSettings.h"
#include "quorlink/IMsgHandler.h"
#include "quorlink/IReleaseCash.h"
#include "quorlink/ISocketServer.h"

class CTCPSocket;

class CSocketService : public IObj, public ISocketServer {
public:
    // Why a worker failed; reported in MSG_KIND_ERROR. 4 and 7 are not used.
    enum SocketServiceRunErrorCode {
        RUN_ERROR_CREATE_SOCKET = 1,    // the first socket creation failed
        RUN_ERROR_SEND_VALIDATE = 2,    // the validation packet could not be sent
        RUN_ERROR_CONNECT = 3,          // name resolution, socket, connect or its wait failed
        RUN_ERROR_RECEIVE = 5,          // poll error, peer closed, receive failed or bad packetSize
        RUN_ERROR_RECEIVE_TIMEOUT = 6,  // nothing but heartbeats (or nothing) for m_llDelayTime ms
        RUN_ERROR_NO_HANDLER = 8,       // no message handler to post to
        RUN_ERROR_SEND_HEARTBEAT = 9,   // a heartbeat could not be sent
    };

    static constexpr int64_t HEARTBEAT_INTERVAL_MS = 15000;
    static constexpr int64_t DEFAULT_DELAY_TIME_MS = 90000;
    static constexpr size_t MAX_HOST_LENGTH = 255;  // longer hosts are refused by Connect
    // How long a worker at the queue bound waits for dispatch to make room before its pass goes on
    // (timers, Close): short against the heartbeat interval, long enough not to spin.
    static constexpr std::chrono::milliseconds kBackPressureWait{20};

    CSocketService(int32_t serverId, IMsgHandler* handler);
    CSocketService(const CSocketService&) = delete;
    CSocketService& operator=(const CSocketService&) = delete;

    // IObj: false while the worker runs or the owner has not closed; otherwise frees the socket
    // wrapper and answers true.
    bool Release() override;
    ~CSocketService() override;

    // ISocketServer (owner's thread; see ISocketServer.h).
    bool Connect(const char* host, uint16_t port, const uint8_t* validateBlock) override;
    bool SendData(uint16_t mainCmd, uint16_t subCmd, const uint8_t* data, uint16_t size) override;
    void Close() override;
    bool IsValid() override;
    void SetHeartbeatKeep(bool keep) override;
    void SetDelayTime(int32_t milliseconds) override;
    void SetWaitTime(int32_t seconds) override;

    // The worker thread's body.
    void Run();

private:
    // Steps from the validity check to the end of the loop; raises SocketServiceRunErrorCode.
    void runConnection(CTCPSocket* socket, IMsgHandler* handler);
    // Sends the validation packet and opens the connection to the owner's sends, in one locked step
    // so that no packet of the owner can go out before it.
    bool sendValidation(const uint8_t* block);
    // Frames and sends one packet; the send lock is held by the caller.
    bool sendPacketLocked(uint16_t mainCmd, uint16_t subCmd, const uint8_t* data, uint16_t size);
    // SendData's checks and send; the send lock is held by the caller. A send that fails ends the
    // link (the socket layer has shut the socket down), so later sends answer false at once.
    bool sendOnLinkLocked(uint16_t mainCmd, uint16_t subCmd, const uint8_t* data, uint16_t size);
    enum class HeartbeatResult { Sent, Failed, LineBusy };
    // The worker's heartbeat. It does not wait for the send lock: a send of the owner's may hold it
    // for up to its 10 s (a peer that stopped reading), and the worker keeps its timers and reads
    // going meanwhile. LineBusy: an owner's send holds the lock; the heartbeat stays due for the
    // next pass.
    HeartbeatResult sendHeartbeat();
    // Posts MSG_KIND_ERROR as the build does; never throws.
    void reportError(IMsgHandler* handler, int code) noexcept;
    // Ends the worker: not running, socket closed, object parked. Nothing touches this afterwards.
    void Finish();

    std::atomic<bool> m_bValid{true};           // the owner still wants the connection
    std::atomic<bool> m_bRunning{false};        // Connect accepted and the worker not finished
    char m_szHost[MAX_HOST_LENGTH + 1] = {};    // host name or dotted IPv4 text
    uint16_t m_wPort = 0;                       // TCP port
    const int32_t m_nServerId;                  // copied into every message posted
    quorlink::ValidateBlock m_validateBlock{};  // payload of the validation packet
    std::atomic<bool> m_bHeartbeatKeep{false};  // stored only
    std::atomic<int64_t> m_llDelayTime{DEFAULT_DELAY_TIME_MS};  // receive timeout; 0 = off
    IMsgHandler* const m_pMsgHandler;                           // where events go (the creating service)
    CTCPSocket* m_pSocket = nullptr;                            // owned; set by Connect, freed by Release
    std::atomic<int32_t> m_nWaitTime{-1};                       // pause in seconds after each pass; -1 = none

    std::mutex m_sendMutex;  // serialises packet sends and the socket's close
    bool m_bLinked = false;  // validation sent and no send failed since: sends may go (under m_sendMutex)
    std::atomic<bool> m_bSendFailed{false};  // a send failed after linking: the worker ends the connection
    std::array<uint8_t, quorlink::SOCKET_BUFFER_SIZE> m_sendBuffer{};    // under m_sendMutex
    std::array<uint8_t, quorlink::SOCKET_BUFFER_SIZE> m_reciveBuffer{};  // the worker's
};

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "2d/Node.h"
#include "quorlink/ISocketServer.h"

namespace cocos2d {

class CCmd_Data;

/// A script's handle on one TCP connection to a game server.
///
/// A thin engine object: its constructor asks the connection service (GetQuorlink) for a connection
/// object whose server id is the script handler's reference, and the seven ISocketServer operations
/// are forwarded to that object. Everything the connection reports (connected, received packets,
/// errors) reaches the script handler through CClientKernel, never through this object.
///
/// Ownership: the connection object belongs to the connection service; this object borrows it until
/// it calls Close. Destroying this object does not close a running connection, so a script may drop
/// its socket object and keep receiving the connection's events: the connection is handed over to
/// ScriptConnections, which closes it once it can deliver nothing more (at once when it never
/// started). The handler reference is the connection's id: ScriptConnections releases it once the
/// service reports that nothing more can come under it, after the connection's last queued event
/// (or with this object, when the service made no connection object). After Close the borrowed
/// pointer is forgotten: every later operation acts as on a socket without connection (the answering
/// ones return false, the others do nothing), since the service deletes the connection object once
/// its worker has ended.
///
/// Main thread only (script calls); the connection's own thread never touches this object.
class CClientSocket : public Node, public ISocketServer {
public:
    /// Bytes of the validation packet's payload (main command 0, sub command 2).
    static constexpr size_t VALIDATE_BLOCK_SIZE = 128;
    /// UTF-16LE code units a validation text can fill.
    static constexpr size_t VALIDATE_TEXT_UNITS = VALIDATE_BLOCK_SIZE / 2;
    using ValidateBlock = std::array<uint8_t, VALIDATE_BLOCK_SIZE>;

    /// Asks the connection service for a connection with `handler` as its server id. Without a
    /// service (or when it cannot make one) the socket has no connection.
    explicit CClientSocket(int handler);
    /// Hands a connection that was not closed over to ScriptConnections.
    ~CClientSocket() override;

    /// The validation block made from a UTF-8 text: zero-filled, then the text as UTF-16LE code
    /// units, at most 64 of them and no terminator when all 64 are used. Conversion stops before a
    /// character that does not fit whole (a surrogate pair when one unit remains) and at the first
    /// invalid UTF-8 sequence; what was converted before stays. An empty text gives all zeros.
    static ValidateBlock makeValidateBlock(const char* text, size_t length);

    /// Sends a command buffer: its main and sub command and its first `getLen` bytes (everything
    /// written for a growable buffer, the whole capacity for a fixed one). False when `data` is null
    /// or the connection refused or failed the send.
    bool sendCmdData(CCmd_Data* data);

    /// Gives back the one reference that the script holds (taken when the script got the object), the
    /// first time only: the object may be destroyed at once. Later calls do nothing, also while the
    /// autorelease pool still holds the object in the frame it was made, so the reference is never
    /// given back twice.
    void releaseScriptReference();
    /// True once the script's reference has been given back: to the script the object is gone.
    bool isScriptReferenceReleased() const { return m_bScriptReferenceReleased; }

    // --- ISocketServer, forwarded to the connection ---------------------------------------------

    bool Connect(const char* host, uint16_t port, const uint8_t* validateBlock) override;
    bool SendData(uint16_t mainCmd, uint16_t subCmd, const uint8_t* data, uint16_t size) override;
    /// Closes the connection and forgets it (see the class comment).
    void Close() override;
    bool IsValid() override;
    void SetHeartbeatKeep(bool keep) override;
    void SetDelayTime(int32_t milliseconds) override;
    void SetWaitTime(int32_t seconds) override;

private:
    ISocketServer* m_pSocketServer;  // the service's connection object, borrowed until Close; may be null
    const int m_nHandler;            // the handler reference, the connection's server id
    bool m_bHadConnection = false;   // the service made a connection object for it
    bool m_bScriptReferenceReleased = false;  // the script's reference has been given back
};

}  // namespace cocos2d

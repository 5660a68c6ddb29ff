#include "ClientSocket.h"

#include "CCmd_Data.h"
#include "ScriptConnections.h"
#include "UTFConvert.h"
#include "quorlink/IQuorlink.h"

namespace cocos2d {

CClientSocket::CClientSocket(int handler) : m_pSocketServer(nullptr), m_nHandler(handler) {
    // Start-up refuses to run without the service, so it is there whenever scripts run; a missing
    // one still leaves a usable (connection-less) object rather than a crash.
    ScriptConnections& connections = ScriptConnections::instance();  // listens for ends from now on
    if (IQuorlink* service = GetQuorlink()) m_pSocketServer = service->CreateSocket(handler);
    m_bHadConnection = m_pSocketServer != nullptr;
    connections.opened(handler);
}

// Dropping the script's handle leaves a running connection running; ScriptConnections closes it
// once it has delivered its last event. Without a connection object no event can ever come, so the
// handler goes with this object.
CClientSocket::~CClientSocket() {
    if (m_pSocketServer != nullptr) ScriptConnections::instance().abandoned(m_nHandler, m_pSocketServer);
    if (!m_bHadConnection) ScriptConnections::instance().ended(m_nHandler);
}

CClientSocket::ValidateBlock CClientSocket::makeValidateBlock(const char* text, size_t length) {
    ValidateBlock block{};
    // The converter keeps whatever it converted before it stopped (no room for the next
    // character, or an invalid sequence) and leaves the rest zero; that prefix is the block's text,
    // so the answer is not needed.
    if (text != nullptr && length != 0) tryUtf8ToUtf16le(text, length, block.data(), block.size());
    return block;
}

bool CClientSocket::sendCmdData(CCmd_Data* data) {
    if (data == nullptr) return false;
    return SendData(data->getMain(), data->getSub(), data->getBuffer(), data->getLen());
}

void CClientSocket::releaseScriptReference() {
    if (m_bScriptReferenceReleased) return;
    m_bScriptReferenceReleased = true;
    release();  // may delete this object: nothing may follow
}

bool CClientSocket::Connect(const char* host, uint16_t port, const uint8_t* validateBlock) {
    if (m_pSocketServer == nullptr || !m_pSocketServer->Connect(host, port, validateBlock)) return false;
    ScriptConnections::instance().started(m_nHandler, m_pSocketServer);
    return true;
}

bool CClientSocket::SendData(uint16_t mainCmd, uint16_t subCmd, const uint8_t* data, uint16_t size) {
    return m_pSocketServer != nullptr && m_pSocketServer->SendData(mainCmd, subCmd, data, size);
}

void CClientSocket::Close() {
    if (m_pSocketServer == nullptr) return;
    m_pSocketServer->Close();
    ScriptConnections::instance().closed(m_nHandler);
    // From here on the service may delete the connection object at any dispatch: never touch it
    // again, even when a script still holds this socket object.
    m_pSocketServer = nullptr;
}

bool CClientSocket::IsValid() {
    return m_pSocketServer != nullptr && m_pSocketServer->IsValid();
}

void CClientSocket::SetHeartbeatKeep(bool keep) {
    if (m_pSocketServer != nullptr) m_pSocketServer->SetHeartbeatKeep(keep);
}

void CClientSocket::SetDelayTime(int32_t milliseconds) {
    if (m_pSocketServer != nullptr) m_pSocketServer->SetDelayTime(milliseconds);
}

void CClientSocket::SetWaitTime(int32_t seconds) {
    if (m_pSocketServer != nullptr) m_pSocketServer->SetWaitTime(seconds);
}

}  // namespace cocos2d

// The constant profile that separates the two builds of the connection service.
//
// One source set serves both deliverables. The shared library quorlink is compiled with the
// library profile; the program's own build (target quorlink_program) is compiled with
// QUORLINK_PROGRAM_BUILD defined, which selects the program profile. The code asks kProfile and
// never tests the definition itself; every branch on a profile field folds away at compile time.
#pragma once

#include <cstdint>

#include "QuorlinkSettings.h"

namespace quorlink {

// How a worker reports a failure in its MSG_KIND_ERROR event.
enum class ErrorReport {
    CodeInMainCommand,   // main = the error code (0 for other failures), sub 0, nothing printed
    FixedCommandAndText  // main 0, sub 2 whatever the code; the code is printed to the console
};

struct BuildProfile {
    uint16_t sendSizeLimit;                     // a payload is sent only when shorter than this
    const ValidateBlock* defaultValidateBlock;  // sent when Connect gets no block
    bool startsWinsock;                         // socket layer calls WSAStartup / WSACleanup itself
    bool blockingSockets;                       // FIONBIO 0 instead of 1
    bool literalsAlwaysIPv4;                    // dotted IPv4 hosts skip the NAT64 probe
    int connectPendingError;                    // WSAGetLastError value after which connect is waited for
    bool closeTraceShowsShutdown;               // close trace shows the shutdown's result (else the close's)
    long pollWaitMicroseconds;                  // how long Poll waits for readability
    long pollBusyMicroseconds;                  // of that wait, checked without sleeping after data
    bool logsSocketCreateFailure;               // "OnEventSocketCreate fail%d" to the service log
    ErrorReport errorReport;
    bool destructorLogs;  // ~CSocketService logs "~CSocketService"
};

inline constexpr int WSAEWOULDBLOCK_CODE = 10035;
inline constexpr int WSAEINPROGRESS_CODE = 10036;

inline constexpr BuildProfile kLibraryProfile{
    16368, &LIBRARY_VALIDATE_BLOCK,        true, false, false, WSAEWOULDBLOCK_CODE, false, 0, 0,
    true,  ErrorReport::CodeInMainCommand, true};

// The program's Poll waits up to 100 us. Waking a thread that sleeps in the kernel costs tens of
// microseconds (an interrupt to an idle processor, more under virtualisation), about as long as
// a loopback round trip. Right after a packet the next one usually follows within that time, so
// the first half of the wait checks readiness without sleeping; a quiet line sleeps the whole
// wait at once, so an idle worker still does not spin.
inline constexpr BuildProfile kProgramProfile{
    16376, &PROGRAM_VALIDATE_BLOCK,          false, true, true, WSAEINPROGRESS_CODE, true, 100, 50,
    false, ErrorReport::FixedCommandAndText, false};

#if defined(QUORLINK_PROGRAM_BUILD)
inline constexpr const BuildProfile& kProfile = kProgramProfile;
#else
inline constexpr const BuildProfile& kProfile = kLibraryProfile;
#endif

}  // namespace quorlink

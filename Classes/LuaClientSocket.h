#pragma once

// Script methods of the script socket (class table `CClientSocket`, type "cc.CClientSocket"). The
// native side lives in ClientSocket.h; this file reads the Lua stack, calls it and pushes results.
//
//   createSocket(handler)           exactly 2 stack values (class table, function): a new socket whose
//                                   connection posts its events to the handler; nothing without a
//                                   function or with another count
//   connectSocket(host, port[, t])  needs a valid connection; with exactly 4 stack values the text t
//                                   becomes the validation block (a value that is neither a string nor a
//                                   number counts as no text: the connection's default block); answers
//                                   whether the connection started
//   sendData(cmd)                   exactly 2 stack values; true when the command buffer was sent, else
//                                   nothing
//   relaseSocket()                  closes the connection silently and gives back the script's reference
//   closeSocket()                   gives back the script's reference only; the connection keeps running
//                                   and its events keep reaching the handler until its error event, after
//                                   which it is closed (at once when it never started); always answers true
//   setheartbeatkeep(flag), setdelaytime(ms), setwaittime(s)
//                                   take the second stack value whatever the count
//
// A first value that is not a live socket object makes a method do nothing and return nothing
// (closeSocket still answers true). Integers are read like lua_tointeger (numbers and numeric texts,
// truncated toward zero) keeping their low 16 or 32 bits; NaN, infinities and other values read as 0.
//
// Main thread only.

/// Registers the class `CClientSocket` ("cc.CClientSocket", base "cc.Node", no collector) with its
/// methods in their fixed order, and enters it into the two type-name maps.
void registerClientSocket();

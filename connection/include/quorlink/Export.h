// Symbol export for the connection service's one entry point.
//
// Both deliverables export exactly one function, GetQuorlink, with C linkage. Everything else is
// compiled with hidden visibility (and, for the shared library, also hidden by a linker version
// script on Linux or by quorlink.def on Windows).
#pragma once

#if defined(_WIN32)
#define QUORLINK_API __declspec(dllexport)
#else
#define QUORLINK_API __attribute__((visibility("default")))
#endif

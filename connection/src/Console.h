// The console channel of the connection service: socket traces and the program build's error
// text go to standard output, one trace per line.
//
// Tests may divert the texts (setConsoleSinkForTests); the sink then receives each text exactly
// as formatted, from whatever thread printed it. Any thread may call.
#pragma once

namespace quorlink {

#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
void consolePrint(const char* format, ...);

using ConsoleSink = void (*)(const char* text);
// Replaces standard output as the destination (null restores it).
void setConsoleSinkForTests(ConsoleSink sink);

}  // namespace quorlink

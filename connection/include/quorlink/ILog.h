// ILog: implemented by the service's owner; receives the service's log texts.
#pragma once

struct ILog {
    // Called from connection worker threads and, under the service's queue lock, from the
    // dispatching thread: an implementation must accept calls from any thread and must never call
    // back into the service. The text is valid for the duration of the call only.
    virtual void WriteLog(const char* text) = 0;

protected:
    ~ILog() = default;
};

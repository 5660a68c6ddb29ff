// IMessageRespon: implemented by the service's owner; receives dispatched messages one by one.
#pragma once

struct CMessage;

struct IMessageRespon {
    // Called by IQuorlink::DispatchMessages on the dispatching thread, with the queue lock released
    // (so a receiver may post, create or close connections). The service deletes the message when
    // the call returns: copy what you keep.
    virtual void ReceiveMessage(CMessage* message) = 0;

protected:
    ~IMessageRespon() = default;
};

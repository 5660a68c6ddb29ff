// ConnectionEnd: telling the host when a connection's id is done with.
//
// A connection object created by IQuorlink::CreateSocket posts its events under the id it was given.
// That id is done with once nothing more can arrive under it: the object's worker (if any) has ended,
// dispatch has deleted the object (which needs its owner's Close), and every message it posted has
// left the queue. A host that keeps something per id (the program keeps the script handler that the
// id names) may let go of it then, and not earlier: events queued before the owner closed the
// connection still arrive after the Close.
//
// For code linked into the same module as the service (the program links its build statically): this
// function is not exported from the shared library.
#pragma once

#include <cstdint>

namespace quorlink {

// Called with the id of a connection that is done with, once per connection object created by
// CreateSocket and deleted by dispatch. It runs on the dispatching thread, inside DispatchMessages and
// outside the service's lock, at the place in the message queue where the object was deleted: after
// every message that the connection posted (delivered, or dropped by a dispatch without a receiver). It
// may call into the service. An object that is never closed is never deleted, and its id never ends.
using ConnectionEndListener = void (*)(int32_t serverId);

// Sets the process-wide service's listener; null stops the calls (ids that end while there is none
// are not reported later). Set it on the dispatching thread, before the connections it should hear of
// are closed.
void setConnectionEndListener(ConnectionEndListener listener);

}  // namespace quorlink

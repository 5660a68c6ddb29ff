#include "GlobalQuorlink.h"

#include <new>

#include "CQuorlink.h"

namespace {

CQuorlink* g_quorlink = nullptr;  // set during static initialisation, never cleared

// Runs createGlobalQuorlink while this module's static data is initialised. GetQuorlink lives in
// this file, so whoever can call it also pulls this initialiser in.
[[maybe_unused]] const bool g_created = (createGlobalQuorlink(), true);

}  // namespace

void createGlobalQuorlink() {
    if (g_quorlink == nullptr) g_quorlink = new (std::nothrow) CQuorlink();  // lives until exit
}

CQuorlink* getGlobalQuorlink() {
    return g_quorlink;
}

extern "C" QUORLINK_API IQuorlink* GetQuorlink() {
    return getGlobalQuorlink();
}

#include "renderer/GLHeaders.h"

#include <atomic>

namespace cocos2d {

namespace {
std::atomic<uint64_t> g_lastContext{0};     // the identity handed out last
std::atomic<uint64_t> g_currentContext{0};  // the current context's identity, 0 when none
}  // namespace

uint64_t beginGLContext() {
    const uint64_t identity = g_lastContext.fetch_add(1) + 1;
    g_currentContext.store(identity);
    return identity;
}

void endGLContext() {
    g_currentContext.store(0);
}

uint64_t currentGLContext() {
    return g_currentContext.load();
}

bool hasCurrentGLContext() {
    return currentGLContext() != 0;
}

}  // namespace cocos2d

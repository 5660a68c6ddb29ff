/*
 * Defines null-tolerant reference-count and delete helpers, an unused-parameter cast and std::bind
 * shortcuts for member callbacks. Each statement macro is wrapped in do/while(0), so it acts as
 * one statement, even after an unbraced if.
 */
#pragma once

#include <functional>

/// Small helpers shared by engine and program code.

#define CC_SAFE_RETAIN(p)     \
    do {                      \
        if (p) (p)->retain(); \
    } while (0)
#define CC_SAFE_RELEASE(p)     \
    do {                       \
        if (p) (p)->release(); \
    } while (0)
// The pointer is cleared only when it was non-null. A null pointer stays null and nothing is
// called. The argument is named several times, so it must be an lvalue without side effects.
#define CC_SAFE_RELEASE_NULL(p) \
    do {                        \
        if (p) {                \
            (p)->release();     \
            (p) = nullptr;      \
        }                       \
    } while (0)
// delete on null does nothing, so no check is needed. The pointer is cleared either way, so a
// second delete through it is harmless.
#define CC_SAFE_DELETE(p) \
    do {                  \
        delete (p);       \
        (p) = nullptr;    \
    } while (0)
#define CC_SAFE_DELETE_ARRAY(p) \
    do {                        \
        delete[](p);            \
        (p) = nullptr;          \
    } while (0)

#define CC_UNUSED_PARAM(unusedparam) (void)(unusedparam)

/// Binds a member function to an object as a std::function taking 0 to 3 arguments.
#define CC_CALLBACK_0(__selector__, __target__, ...) std::bind(&__selector__, __target__, ##__VA_ARGS__)
// Arguments given after the target are bound after the placeholders, so they follow the caller's
// own arguments.
#define CC_CALLBACK_1(__selector__, __target__, ...) \
    std::bind(&__selector__, __target__, std::placeholders::_1, ##__VA_ARGS__)
#define CC_CALLBACK_2(__selector__, __target__, ...) \
    std::bind(&__selector__, __target__, std::placeholders::_1, std::placeholders::_2, ##__VA_ARGS__)
#define CC_CALLBACK_3(__selector__, __target__, ...)                                   \
    std::bind(&__selector__, __target__, std::placeholders::_1, std::placeholders::_2, \
              std::placeholders::_3, ##__VA_ARGS__)

/// The scheduler's repeat count meaning "forever".
#define CC_REPEAT_FOREVER (0xFFFFFFFFu - 1u)

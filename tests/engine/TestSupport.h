#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "base/Director.h"

namespace enginetest {

/// Polls `condition` until it holds or `seconds` pass; every call of `step` runs between polls.
inline bool waitUntil(const std::function<bool()>& condition, double seconds,
                      const std::function<void()>& step = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        if (step) step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

/// A fixture whose tests start and end with a director as at start-up.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { cocos2d::Director::getInstance()->reset(); }
    void TearDown() override { cocos2d::Director::getInstance()->reset(); }
};

}  // namespace enginetest

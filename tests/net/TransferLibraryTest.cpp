// libcurl's global set-up belongs to the program's start-up: once, on the main thread, before any
// transfer can start (otherwise the first transfers run it on their worker threads). The link of this
// suite wraps curl_global_init (-Wl,--wrap, see CMakeLists.txt) to see who calls it.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "BridgeScripts.h"
#include "TestScriptHost.h"

namespace {

std::mutex g_callsMutex;
int g_calls = 0;
std::thread::id g_caller;

}  // namespace

extern "C" CURLcode __real_curl_global_init(long flags);

extern "C" CURLcode __wrap_curl_global_init(long flags) {
    {
        std::lock_guard<std::mutex> lock(g_callsMutex);
        ++g_calls;
        g_caller = std::this_thread::get_id();
    }
    return __real_curl_global_init(flags);
}

TEST(TransferLibrary, IsSetUpOnceOnTheMainThreadAtStartUp) {
    bridge_test::bridgeHost();        // the program's start-up steps, unless a test before ran them
    test_support::startScriptHost();  // another start does not set it up again
    std::lock_guard<std::mutex> lock(g_callsMutex);
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(g_caller, std::this_thread::get_id());
}

/*
 * Holds the process-wide transfer settings behind one mutex; they are copied whole on read and
 * replaced whole on write. It also applies the scheme and redirect limits to a curl handle and
 * runs libcurl's global set-up once.
 */
#include "TransferSettings.h"

#include <mutex>

#include "base/Log.h"

namespace velmora {

namespace {

struct SettingsState {
    std::mutex mutex;
    TransferSettings settings;
};

// A function-local static, so the state is built on first use, and that first build is
// thread-safe.
SettingsState& settingsState() {
    static SettingsState state;
    return state;
}

}  // namespace

TransferSettings transferSettings() {
    SettingsState& state = settingsState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.settings;
}

void applyTransferSettings(const TransferSettings& settings) {
    SettingsState& state = settingsState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.settings = settings;
}

void applyTransferLimits(CURL* curl) {
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, kTransferSchemes);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, kTransferSchemes);
    // The limit is read through transferSettings under the lock, so the handle gets the value in
    // force when it is set up.
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, transferSettings().maxRedirects);
}

void startTransferLibrary() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Without it the first curl_easy_init does the set-up itself, and tries again when that fails.
        const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
        if (code != CURLE_OK) cocos2d::log("curl_global_init failed: %d", static_cast<int>(code));
    });
}

}  // namespace velmora

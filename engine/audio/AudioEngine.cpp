/*
 * Keeps finish callbacks in one map keyed by audio id. Registering stores or erases an entry, and
 * a finish report removes the entry before calling it, so each registered callback fires at most
 * once.
 */
#include "audio/AudioEngine.h"

namespace cocos2d {
namespace experimental {

std::map<int, std::function<void(int, const std::string&)>>& AudioEngine::callbacks() {
    // A function-local static is built on first use, so it does not depend on the order of static
    // initialisation.
    static std::map<int, std::function<void(int, const std::string&)>> kept;
    return kept;
}

void AudioEngine::setFinishCallback(int audioID,
                                    const std::function<void(int, const std::string&)>& callback) {
    // INVALID_AUDIO_ID is never stored, so a report for it finds nothing to call.
    if (audioID == INVALID_AUDIO_ID) return;
    if (callback)
        callbacks()[audioID] = callback;
    else
        callbacks().erase(audioID);
}

void AudioEngine::onAudioFinished(int audioID, const std::string& filePath) {
    auto found = callbacks().find(audioID);
    if (found == callbacks().end()) return;
    // Taken out first: the callback may register a new one for the same id.
    auto callback = std::move(found->second);
    callbacks().erase(found);
    callback(audioID, filePath);
}

bool AudioEngine::hasFinishCallback(int audioID) {
    return callbacks().count(audioID) != 0;
}

}  // namespace experimental
}  // namespace cocos2d

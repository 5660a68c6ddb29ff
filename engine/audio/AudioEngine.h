#pragma once

#include <functional>
#include <map>
#include <string>

namespace cocos2d {
namespace experimental {

/// The audio engine's finish notifications. This platform plays no audio, so nothing finishes on its
/// own: callbacks are kept per audio id until a playback back end reports the end of that id through
/// `onAudioFinished`. Main thread only.
class AudioEngine {
public:
    /// Id that names no audio.
    static const int INVALID_AUDIO_ID = -1;

    /// Keeps `callback` for `audioID` (replacing an earlier one; an empty callback removes it). It is
    /// called once, with the id and the file path, when that audio finishes.
    static void setFinishCallback(int audioID, const std::function<void(int, const std::string&)>& callback);

    /// Reports that the audio `audioID` of `filePath` finished: calls and forgets its callback.
    static void onAudioFinished(int audioID, const std::string& filePath);

    /// True when a callback is kept for the id.
    static bool hasFinishCallback(int audioID);

private:
    static std::map<int, std::function<void(int, const std::string&)>>& callbacks();
};

}  // namespace experimental
}  // namespace cocos2d

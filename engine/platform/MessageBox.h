#pragma once

namespace cocos2d {

/// Shows a message to the user and returns when it has been seen. This platform has no dialog of its
/// own, so the title and the message are written to standard error as "title: message" and the call
/// returns at once. Null texts are shown as empty. Main thread only.
void MessageBox(const char* msg, const char* title);

}  // namespace cocos2d

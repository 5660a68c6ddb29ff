#pragma once

namespace cocos2d {

/// Name of the custom event that a message box sends through the Director's event dispatcher once it
/// has been closed with OK. The event's user data is the box's title as a `__String` (valid during the
/// dispatch; a listener that keeps it retains it).
extern const char* const EVENT_MESSAGEBOX_OK_CLICKED;

/// Shows a message to the user and returns when it has been closed. This platform has no dialog of its
/// own, so the title and the message are written as one line "title: message" of the engine's log
/// (`log`: standard output, and the debug log file when one is set) and the box counts as closed with
/// OK at once: `EVENT_MESSAGEBOX_OK_CLICKED` is dispatched with the title before the call returns. Null
/// texts are shown as empty (a null title is sent as an empty text). Listeners run inside this call and
/// may end the Director's loop; the frame that called goes on as usual. Main thread only.
void MessageBox(const char* msg, const char* title);

}  // namespace cocos2d

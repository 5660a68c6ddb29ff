#include "platform/MessageBox.h"

#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/Log.h"
#include "base/StringObject.h"

namespace cocos2d {

const char* const EVENT_MESSAGEBOX_OK_CLICKED = "cocos2dx_messagebox_ok_clicked";

void MessageBox(const char* msg, const char* title) {
    // A line of the engine's log: in the console, and in the debug log file when one is set, where a
    // script error reported with a box is most needed.
    log("%s: %s", title ? title : "", msg ? msg : "");

    // The box has been seen and closed: whoever listens hears of it with the title. The title object is
    // this call's own (not autoreleased: the pool may never be drained again once the loop has ended);
    // a listener that keeps it retains it.
    __String* caption = new __String(title ? title : "");
    Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(EVENT_MESSAGEBOX_OK_CLICKED, caption);
    caption->release();
}

}  // namespace cocos2d

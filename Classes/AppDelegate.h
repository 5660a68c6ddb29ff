#pragma once

#include <cstdint>
#include <memory>

#include "2d/Node.h"
#include "BmpTexture.h"
#include "platform/Application.h"

class CClientKernel;
class CImageToByte;

namespace cocos2d {
class EventCustom;
class EventListenerCustom;
}  // namespace cocos2d

/// The program's application object. The engine's application loop calls it when launching has
/// finished and when the window goes to the background (iconified) and comes back (restored).
///
/// It owns the native state that the script API shares, reached by global script functions through
/// `getDelegate`:
/// - `clientKernel`: the connection bridge (made by the constructor, deleted by the destructor);
/// - `backgroundHandler`: the script function told about background / foreground changes, a handler
///   reference (0 = none), set by the globals setbackgroundcallback / removebackgroundcallback;
/// - `imageToByte`: the pixel holder of loadImageByte / checkData (made and deleted with this object);
/// - `bmpTextureCache`: the BMP texture map of createSpriteWithBMPFile (holds one reference of each
///   texture; refreshed when the program returns to the foreground).
///
/// Start-up (`applicationDidFinishLaunching`), in this order: animation interval 1/60 s; the
/// script-error listener; the Lua engine as script engine; the engine's Lua modules, then the program's
/// native API; keep the screen on; the bridge's init; the asset key and sign for the script stack;
/// "base/src/main.lua"; the connection service, with the bridge as its log; the per-frame step
/// `updateQuorlink`. Steps up to "keep the screen on" always run.
///
/// Script errors: a script reports one with a message box titled "lua_src_error" (nativeMessageBox);
/// the box's event (`cocos2d::EVENT_MESSAGEBOX_OK_CLICKED`, user data the engine string of the title)
/// asks the global g_LuaErrorHandle whether to go on; anything but a call that answers 1 or true ends
/// the Director's loop. The listener goes with the delegate.
///
/// The node part only serves as the target of the per-frame step and is never placed in a scene.
/// Exactly one instance exists at a time (the desktop shell makes and owns it); constructing it makes it
/// the one `getDelegate` answers. Main thread only.
class AppDelegate : public cocos2d::Application, public cocos2d::Node {
public:
    /// User-data text of the message box event (the box's title) that marks a script error.
    static const char* const SCRIPT_ERROR_TEXT;
    /// The first script run at start-up.
    static const char* const MAIN_SCRIPT;
    /// Scheduler key of the per-frame step, on the node part of the delegate.
    static const char* const UPDATE_QUORLINK_KEY;

    AppDelegate();
    ~AppDelegate() override;
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    /// The single instance, or null when there is none.
    static AppDelegate* getDelegate();

    /// Start-up (see above). False tells the engine that launching failed: the bridge refused to start,
    /// the main script answered a non-zero integer or true, or there is no connection service; each of
    /// these writes one log line ("AppDelegate: the launch stops: ...") that says which.
    bool applicationDidFinishLaunching() override;
    /// Stops the Director's animation, then calls the background handler with false.
    void applicationDidEnterBackground() override;
    /// Restarts the animation, refreshes the BMP texture map (textures only the map holds are dropped,
    /// the others re-read from their files in place), then calls the background handler with true.
    void applicationWillEnterForeground() override;
    /// Red, green, blue and alpha 8 bits, depth 24, stencil 8.
    void initGLContextAttrs() override;

    /// The per-frame step: the bridge pumps the connection service's queue (at most 100 messages).
    void updateQuorlink(float dt);

    /// The script-error handler of the custom event (public so that it reads as part of the contract).
    /// Without a script engine in force (before it is made, or while it is being torn down at exit)
    /// there is no g_LuaErrorHandle to ask. A box that g_LuaErrorHandle itself shows is not asked about.
    void onScriptErrorEvent(cocos2d::EventCustom* event);

    CClientKernel* getClientKernel() const { return clientKernel.get(); }

    std::unique_ptr<CClientKernel> clientKernel;  // the connection bridge, owned
    int32_t backgroundHandler = 0;                // handler reference, 0 = none
    CImageToByte* imageToByte = nullptr;          // the pixel holder, owned
    BmpTextureMap bmpTextureCache;                // path text -> texture (one reference each)

private:
    /// The script-error listener while start-up has made one (retained here, so that the destructor can
    /// take it from the dispatcher even after the dispatcher has dropped it).
    cocos2d::EventListenerCustom* scriptErrorListener = nullptr;
    /// True while g_LuaErrorHandle is being asked.
    bool askingScriptErrorHandler = false;

    /// Calls the background handler with `inForeground` when it names a function.
    void notifyBackgroundHandler(bool inForeground);
};

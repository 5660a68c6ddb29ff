#pragma once

#include "2d/Node.h"
#include "BmpTexture.h"
#include "platform/Application.h"

class CImageToByte;

/// The program's application object: the engine's application loop calls it when launching has
/// finished and when the window goes to the background and comes back. It owns the native state that
/// the script API shares, reached by global script functions through `getDelegate`:
/// - `imageToByte`: the pixel holder of loadImageByte / checkData (owned; made and deleted with this
///   object);
/// - `bmpTextureCache`: the BMP texture map of createSpriteWithBMPFile (holds one reference of each
///   texture; refreshed when the program returns to the foreground).
///
/// The node part only serves as a target of scheduler steps and is never placed in a scene. Exactly one
/// instance exists at a time; constructing it makes it the one `getDelegate` answers. Main thread only.
class AppDelegate : public cocos2d::Application, public cocos2d::Node {
public:
    AppDelegate();
    ~AppDelegate() override;
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    /// The single instance, or null when there is none.
    static AppDelegate* getDelegate();

    /// Sets the animation interval to 1/60 s and answers true.
    bool applicationDidFinishLaunching() override;
    /// Stops the Director's animation.
    void applicationDidEnterBackground() override;
    /// Restarts the animation, then refreshes the BMP texture map: textures only the map holds are
    /// dropped, the others are re-read from their files in place (see refreshBmpTextures).
    void applicationWillEnterForeground() override;
    /// Red, green, blue and alpha 8 bits, depth 24, stencil 8.
    void initGLContextAttrs() override;

    CImageToByte* imageToByte = nullptr;
    BmpTextureMap bmpTextureCache;
};

#include "AppDelegate.h"

#include <string>

#include "ClientKernel.h"
#include "ImageToByte.h"
#include "ScriptStartup.h"
#include "lua/LuaBinding.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListener.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/Scheduler.h"
#include "base/ScriptSupport.h"
#include "base/StringObject.h"
#include "lua/LuaEngine.h"
#include "lua/LuaScriptFiles.h"
#include "lua/LuaStack.h"
#include "platform/Device.h"
#include "platform/GLView.h"
#include "platform/MessageBox.h"
#include "quorlink/IQuorlink.h"

const char* const AppDelegate::SCRIPT_ERROR_TEXT = "lua_src_error";
const char* const AppDelegate::MAIN_SCRIPT = "base/src/main.lua";
const char* const AppDelegate::UPDATE_QUORLINK_KEY = "updateQuorlink";

namespace {

AppDelegate* g_delegate = nullptr;  // the single instance, set by its constructor

const float kFrameInterval = 1.0f / 60.0f;   // seconds per frame
const int kScriptErrorListenerPriority = 1;  // fixed priority of the script-error listener
const char* const kScriptErrorLogLine = "lua_error";
const char* const kScriptErrorHandlerGlobal = "g_LuaErrorHandle";
// Names the main script that is about to run, with its full path, or says that none was found: the
// lookup also searches the folder beside the program, so a project folder without one would otherwise
// quietly run another project's script (the demo's). Without a project folder it says that there is none.
void reportMainScript(const char* name) {
    cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
    const std::string projectDir = files->getDefaultResourceRootPath();
    const std::string path = files->fullPathForFilename(cocos2d::resolveScriptFile(name));
    const bool found = !path.empty() && files->isFileExist(path);
    const bool inProject =
        found && !projectDir.empty() && path.compare(0, projectDir.size(), projectDir) == 0;
    if (projectDir.empty()) {
        cocos2d::log("AppDelegate: there is no project folder; %s is looked for in the search paths", name);
    } else if (!inProject) {
        cocos2d::log("AppDelegate: no main script %s found in the project folder %s", name,
                     projectDir.c_str());
    }
    if (!found) return;
    cocos2d::log("AppDelegate: main script %s%s", path.c_str(),
                 inProject ? "" : " (found in the search paths)");
}

}  // namespace

AppDelegate::AppDelegate() {
    g_delegate = this;
    clientKernel = std::make_unique<CClientKernel>();
    imageToByte = new CImageToByte();
    backgroundHandler = 0;
}

AppDelegate::~AppDelegate() {
    // The connection service outlives this object and its workers log from any thread: it must stop
    // writing to the bridge before the bridge goes.
    if (IQuorlink* service = GetQuorlink()) service->SetLog(nullptr);
    clientKernel.reset();
    delete imageToByte;
    imageToByte = nullptr;
    clearBmpTextures(bmpTextureCache);
    // A message box shown after this object has gone (a script's finaliser while the Lua state closes at
    // exit) must find no listener that points at it.
    if (scriptErrorListener != nullptr) {
        cocos2d::Director::getInstance()->getEventDispatcher()->removeEventListener(scriptErrorListener);
        scriptErrorListener->release();
        scriptErrorListener = nullptr;
    }
    if (g_delegate == this) g_delegate = nullptr;
}

AppDelegate* AppDelegate::getDelegate() {
    return g_delegate;
}

bool AppDelegate::applicationDidFinishLaunching() {
    cocos2d::Director* director = cocos2d::Director::getInstance();

    // 1. Frame rate.
    director->setAnimationInterval(kFrameInterval);

    // 2. Script errors, reported by scripts through a message box titled "lua_src_error".
    if (scriptErrorListener == nullptr) {
        scriptErrorListener = cocos2d::EventListenerCustom::create(
            cocos2d::EVENT_MESSAGEBOX_OK_CLICKED,
            [this](cocos2d::EventCustom* event) { onScriptErrorEvent(event); });
        scriptErrorListener->retain();
    }
    director->getEventDispatcher()->addEventListenerWithFixedPriority(scriptErrorListener,
                                                                      kScriptErrorListenerPriority);

    // 3.-5. The Lua engine runs the scripts: the engine's modules, then the program's native API.
    cocos2d::LuaStack* stack = startScriptEngine();

    // 6.
    cocos2d::Device::setKeepScreenOn(true);

    // 7. The connection bridge. Each way the launch can stop says why in one console line: the engine
    // then ends the program with 1 and nothing else would tell.
    if (!clientKernel || !clientKernel->init()) {
        cocos2d::log("AppDelegate: the launch stops: the connection bridge did not start");
        return false;
    }

    // 8. The key of the encrypted asset form, for scripts and Spine files alike.
    installAssetKey(stack);

    // 9. The main script; a missing, unloadable or failing script reads as 0 and start-up goes on.
    reportMainScript(MAIN_SCRIPT);
    const int mainResult = cocos2d::LuaEngine::getInstance()->executeScriptFile(MAIN_SCRIPT);
    if (mainResult != 0) {
        cocos2d::log(
            "AppDelegate: the launch stops: %s returned a value read as %d (true or a non-zero "
            "integer ends the launch)",
            MAIN_SCRIPT, mainResult);
        return false;
    }

    // 10.-11. The connection service, logging into the bridge.
    IQuorlink* service = GetQuorlink();
    if (service == nullptr) {
        cocos2d::log("AppDelegate: the launch stops: there is no connection service");
        return false;
    }
    service->SetLog(clientKernel.get());

    // 12. Connection events reach scripts once a frame, for as long as the loop runs. The entry is keyed
    // by name on the node part: a member selector would have to cross from the application base to the
    // node base of this object.
    director->getScheduler()->schedule([this](float dt) { updateQuorlink(dt); },
                                       static_cast<cocos2d::Node*>(this), 0.0f, CC_REPEAT_FOREVER, 0.0f,
                                       false, UPDATE_QUORLINK_KEY);
    return true;
}

void AppDelegate::onScriptErrorEvent(cocos2d::EventCustom* event) {
    if (event == nullptr || event->getUserData() == nullptr) return;
    const auto* text = static_cast<const cocos2d::__String*>(event->getUserData());
    if (text->_string != SCRIPT_ERROR_TEXT) return;
    // A box that g_LuaErrorHandle shows while it decides belongs to the error being decided (the box is
    // on the console); asking again from inside would recurse until the stack runs out.
    if (askingScriptErrorHandler) return;

    cocos2d::log("%s", kScriptErrorLogLine);

    // The program goes on only when g_LuaErrorHandle runs and answers 1 (a number or numeric text whose
    // integer part is 1) or true.
    // The script engine is taken out of service before the Lua state closes at exit; a box shown by a
    // script's finaliser then finds no handler to ask (and must not bring a new Lua engine up).
    int answer = 0;
    askingScriptErrorHandler = true;
    const bool called = cocos2d::ScriptEngineManager::getInstance()->getScriptEngine() != nullptr &&
                        callScriptGlobal(kScriptErrorHandlerGlobal, nullptr, &answer);
    askingScriptErrorHandler = false;
    if (!called || answer != 1) cocos2d::Director::getInstance()->end();
}

void AppDelegate::applicationDidEnterBackground() {
    cocos2d::Director::getInstance()->stopAnimation();
    notifyBackgroundHandler(false);
}

void AppDelegate::applicationWillEnterForeground() {
    cocos2d::Director::getInstance()->startAnimation();
    refreshBmpTextures(bmpTextureCache);
    notifyBackgroundHandler(true);
}

void AppDelegate::notifyBackgroundHandler(bool inForeground) {
    if (backgroundHandler == 0) return;
    callScriptHandler(backgroundHandler, [inForeground](lua_State* L) {
        lua_pushboolean(L, inForeground ? 1 : 0);
        return 1;
    });
}

void AppDelegate::updateQuorlink(float dt) {
    if (clientKernel) clientKernel->pumpMessages(dt);
}

void AppDelegate::initGLContextAttrs() {
    cocos2d::GLContextAttrs attrs;
    attrs.redBits = 8;
    attrs.greenBits = 8;
    attrs.blueBits = 8;
    attrs.alphaBits = 8;
    attrs.depthBits = 24;
    attrs.stencilBits = 8;
    cocos2d::GLView::setGLContextAttrs(attrs);
}

#include "ScriptStartup.h"

#include <string>

#include "AesSettings.h"
#include "LuaRegistration.h"
#include "SpineFileReader.h"
#include "TransferSettings.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/ScriptSupport.h"
#include "lua/AssetSettings.h"
#include "lua/LuaEngine.h"
#include "lua/LuaModuleRegister.h"
#include "lua/LuaStack.h"
#include "shell/ProcessInfo.h"

namespace {

const char* const kProjectConfigFile = "config.json";

// The config.json that may set the asset key: the project folder's, or without a project folder the one
// beside the program (whose scripts then run). It is named by its full path, so that a folder without one
// never falls through the search to the working folder's. Empty when neither folder is known.
std::string projectConfigPath() {
    std::string folder = cocos2d::FileUtils::getInstance()->getDefaultResourceRootPath();
    if (folder.empty()) folder = shell::getApplicationFolder();
    if (folder.empty()) return {};
    if (folder.back() != '/') folder += '/';
    return folder + kProjectConfigFile;
}

// The asset key (AssetSettings.h) and the cipher functions' challenge block (AesSettings.h) may be replaced
// by the project's config.json; a bad value is reported and the value in force stays. Neither is logged.
// Without that file the built-in values stay.
void applyProjectSettings() {
    cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
    const std::string path = projectConfigPath();
    if (path.empty() || !files->isFileExist(path)) return;
    std::string error;
    const std::string config = files->getStringFromFile(path);
    if (!velmora::applyAssetKeyFromConfigJson(config, &error)) {
        cocos2d::log("AppDelegate: %s; the built-in asset key is used", error.c_str());
    }
    if (!velmora::applyAesChallengeFromConfigJson(config, &error)) {
        cocos2d::log("AppDelegate: %s; the built-in challenge block is used", error.c_str());
    }
}

}  // namespace

cocos2d::LuaStack* startScriptEngine() {
    // libcurl's global set-up on this thread, before the native API can start a transfer.
    velmora::startTransferLibrary();

    cocos2d::LuaEngine* engine = cocos2d::LuaEngine::getInstance();
    cocos2d::ScriptEngineManager::getInstance()->setScriptEngine(engine);
    cocos2d::LuaStack* stack = engine->getLuaStack();

    // The engine's modules (cc.Director, cc.Node, cc.Sprite...), then the program's native API.
    lua_module_register(stack->getLuaState());
    registerCustomLuaFunctions();
    return stack;
}

void installAssetKey(cocos2d::LuaStack* stack) {
    applyProjectSettings();
    const std::string keyText = velmora::assetKeyText();
    stack->setXXTEAKeyAndSign(keyText.data(), static_cast<int>(velmora::kAssetKeyLength),
                              velmora::assetSign(), static_cast<int>(velmora::kAssetSignLength));
    installSpineFileReader();
}

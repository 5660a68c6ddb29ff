// The script side of CCmd_Data, Integer64, the UTF fields, md5, the AES functions and AudioRecorder: Lua
// test scripts (lua/*.lua) run in the real script engine, started as the program starts it (the shared
// test script host).
//
// Test-only globals: endFrame() runs one frame of the Director, which drains the autorelease pool, so
// a script can see what happens to objects it did not retain; finishAudio(id, path) reports the end of
// a sound as an audio back end would.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "AESEncrypt.h"
#include "AesSettings.h"
#include "AudioRecorder.h"
#include "CCmd_Data.h"
#include "Integer64.h"
#include "lua/LuaBinding.h"
#include "LuaChunks.h"
#include "TempFolder.h"
#include "TestScriptHost.h"
#include "audio/AudioEngine.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "lua/LuaTypeMaps.h"

namespace {

int finishAudioNative(lua_State* L) {
    size_t length = 0;
    const char* path = lua_tolstring(L, 2, &length);
    cocos2d::experimental::AudioEngine::onAudioFinished(static_cast<int>(lua_tointeger(L, 1)),
                                                        std::string(path != nullptr ? path : "", length));
    return 0;
}

lua_State* startHost() {
    static lua_State* state = [] {
        lua_State* L = test_support::startScriptHost();
        lua_register(L, "endFrame", test_support::runFrameNative);
        lua_register(L, "finishAudio", finishAudioNative);
        return L;
    }();
    return state;
}

/// Runs the harness and one test script; returns every failure it recorded, one a line.
std::string runTestScript(const std::string& name) {
    lua_State* L = startHost();
    const std::string dir = std::string(CLASSES_TEST_SOURCE_DIR) + "/lua/";
    const std::string report = test_support::runHarnessScript(L, dir + "harness.lua", dir + name);
    cocos2d::Director::getInstance()->mainLoop(1.0f / 60);  // what the script made goes with the frame
    return report;
}

TEST(ClassScripts, CommandBuffer) {
    EXPECT_EQ(runTestScript("cmddata_test.lua"), "");
}

TEST(ClassScripts, Integer64) {
    EXPECT_EQ(runTestScript("integer64_test.lua"), "");
}

TEST(ClassScripts, UtfStringFields) {
    EXPECT_EQ(runTestScript("utf_test.lua"), "");
}

TEST(ClassScripts, Md5) {
    EXPECT_EQ(runTestScript("md5_test.lua"), "");
}

TEST(ClassScripts, AesFunctions) {
    lua_State* L = startHost();
    const std::string challenge = formatDecimalByteList(velmora::aesChallengeBlock());
    lua_pushlstring(L, challenge.data(), challenge.size());
    lua_setglobal(L, "CHALLENGE_LIST");
    EXPECT_EQ(runTestScript("aes_test.lua"), "");
}

TEST(ClassScripts, AudioRecorder) {
    lua_State* L = startHost();
    const test_support::TempFolder folder("velmora-audio-script");
    lua_pushstring(L, folder.dir().c_str());
    lua_setglobal(L, "AUDIO_DIR");
    AudioRecorder::destroyInstance();  // a recorder that was never initialised
    EXPECT_EQ(runTestScript("audio_recorder_test.lua"), "");
}

TEST(ClassScripts, Registration) {
    lua_State* L = startHost();
    struct Row {
        const char* shortName;
        const char* typeName;
        const char* runtimeName;
        std::vector<const char*> methods;
    };
    const Row rows[] = {
        {"CCmd_Data",
         "cc.CCmd_Data",
         typeid(cocos2d::CCmd_Data).name(),
         {"create",    "setcmdinfo", "getmain",   "getsub",     "getlen",    "getcurlen", "pushbool",
          "pushbyte",  "pushword",   "pushshort", "pushint",    "pushdword", "pushfloat", "pushdouble",
          "pushscore", "pushstring", "resetread", "readbool",   "readbyte",  "readword",  "readshort",
          "readint",   "readdword",  "readfloat", "readdouble", "readscore", "readstring"}},
        {"Integer64",
         "cc.Integer64",
         typeid(cocos2d::Integer64).name(),
         {"new",      "__add", "__sub", "__mul", "__div",      "__mod",     "__unm",
          "__pow",    "__eq",  "__lt",  "__le",  "__tostring", "getstring", "setvalue",
          "getvalue", "add",   "sub",   "more",  "less",       "moreex",    "lessex"}},
        {"AudioRecorder",
         "cc.AudioRecorder",
         typeid(AudioRecorder).name(),
         {"getInstance", "init", "startRecord", "endRecord", "cancelRecord", "createSendBuffer",
          "saveRecordFile", "setFinishCallBack"}},
    };
    const int top = lua_gettop(L);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.shortName);
        EXPECT_EQ(cocos2d::luaTypeForShortName(row.shortName), row.typeName);
        EXPECT_EQ(cocos2d::luaTypeForRuntimeName(row.runtimeName), row.typeName);
        lua_getglobal(L, row.shortName);
        ASSERT_TRUE(lua_istable(L, -1));
        for (const char* method : row.methods) {
            lua_getfield(L, -1, method);
            EXPECT_TRUE(lua_iscfunction(L, -1)) << method;
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    for (const char* global : {"md5", "AesCipher", "AesInvCipher"}) {
        lua_getglobal(L, global);
        EXPECT_TRUE(lua_iscfunction(L, -1)) << global;
        lua_pop(L, 1);
    }
    EXPECT_EQ(lua_gettop(L), top);
}

// A buffer made natively, as a connection hands one to a script, reaches Lua under its own type and is
// read there; a native object pushed twice is the same user datum.
TEST(ClassScripts, NativeObjectsReachScripts) {
    lua_State* L = startHost();
    cocos2d::CCmd_Data* received = cocos2d::CCmd_Data::create(6);
    received->setCmdInfo(0, 1);
    received->pushData("\x01\x02x\0y\0", 6);
    received->resetRead();
    pushScriptObject(L, received, "cc.CCmd_Data");
    lua_setglobal(L, "received");
    pushScriptObject(L, received, "cc.Ref");
    lua_setglobal(L, "again");
    const std::string script = R"(
        local ok = rawequal(received, again) and received:getsub() == 1 and received:readword() == 0x0201
            and received:readstring() == "xy" and tolua.type(received) == "cc.CCmd_Data"
        received, again = nil, nil
        return ok
    )";
    ASSERT_EQ(luaL_loadbuffer(L, script.data(), script.size(), "native"), 0);
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0) << lua_tostring(L, -1);
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_pop(L, 1);
    cocos2d::AutoreleasePool::getInstance()->clear();
}

}  // namespace

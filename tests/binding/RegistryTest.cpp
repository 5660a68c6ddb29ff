// The binding layer's registries as native code and scripts see them, in the situations where the
// layer keeps per-state shortcuts: a Lua state destroyed and made again (often at the same address),
// calls made from a coroutine's thread, and a class registered after objects of its type were pushed.

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "lua/LuaBinding.h"
#include "lua/LuaEngine.h"
#include "lua/tolua_fix.h"

namespace {

class Sample : public cocos2d::Ref {
public:
    int value = 0;
};

// Only registered by the test that needs it, after objects of the type were pushed.
class LateSample : public Sample {};

int sampleValue(lua_State* L) {
    auto* sample = toScriptObject<Sample>(L, 1, "cc.Sample");
    if (sample == nullptr) return 0;
    lua_pushinteger(L, sample->value);
    return 1;
}

const luaL_Reg kSampleMethods[] = {{"value", sampleValue}, {nullptr, nullptr}};

// Makes the engine (and its Lua state) when there is none and registers the sample class in it.
lua_State* startEngine() {
    registerScriptClass("Sample", "cc.Sample", "", kSampleMethods, typeid(Sample).name(), true);
    return getScriptState();
}

int run(const char* code) {
    return cocos2d::LuaEngine::getInstance()->executeString(code);
}

// registry[mapName][refid] as a light user datum, a text or nothing.
struct Entry {
    int type = LUA_TNIL;
    void* address = nullptr;
    std::string text;
};

Entry entryOf(lua_State* L, const char* mapName, int refid) {
    lua_getfield(L, LUA_REGISTRYINDEX, mapName);
    lua_rawgeti(L, -1, refid);
    Entry entry;
    entry.type = lua_type(L, -1);
    if (entry.type == LUA_TLIGHTUSERDATA) entry.address = lua_touserdata(L, -1);
    if (entry.type == LUA_TSTRING) entry.text = lua_tostring(L, -1);
    lua_pop(L, 2);
    return entry;
}

int referenceTo(lua_State* L, const char* code) {
    const int top = lua_gettop(L);
    int reference = 0;
    if (luaL_loadstring(L, code) == 0 && lua_pcall(L, 0, 1, 0) == 0) reference = makeHandlerReference(L, -1);
    lua_settop(L, top);
    return reference;
}

TEST(BindingRegistries, EveryNewStateStartsEmptyAndWorks) {
    // States made one after the other tend to reuse each other's memory: nothing learnt about an
    // earlier state may leak into a later one.
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        cocos2d::LuaEngine::destroyInstance();
        lua_State* L = startEngine();

        const int handler = referenceTo(L, "return function(sample) return sample:value() end");
        EXPECT_EQ(handler, 1) << "handler references count from 1 in each state";
        EXPECT_EQ(referenceTo(L, "return 5"), 0) << "a value that is not a function gets no reference";
        EXPECT_EQ(referenceTo(L, "return print"), 2);

        auto* sample = new Sample();
        sample->value = 40 + round;
        int result = 0;
        EXPECT_TRUE(callScriptHandler(
            handler, [sample](lua_State* state) { return pushScriptObject(state, sample, "cc.Sample"); },
            &result));
        EXPECT_EQ(result, 40 + round);
        ASSERT_NE(sample->_luaID, 0);
        const int refid = sample->_luaID;
        EXPECT_EQ(entryOf(L, TOLUA_REFID_PTR_MAPPING, refid).address, sample);
        EXPECT_EQ(entryOf(L, TOLUA_REFID_TYPE_MAPPING, refid).text, "cc.Sample");

        pushScriptObject(L, sample, "cc.Sample");
        lua_setglobal(L, "kept");
        EXPECT_EQ(run("return kept:value()"), 40 + round);
        sample->release();

        EXPECT_EQ(entryOf(L, TOLUA_REFID_PTR_MAPPING, refid).type, LUA_TNIL);
        EXPECT_EQ(entryOf(L, TOLUA_REFID_TYPE_MAPPING, refid).type, LUA_TNIL);
        EXPECT_EQ(run("return select('#', kept:value())"), 0) << "the destroyed object reads as none";

        releaseHandlerReference(handler);
        EXPECT_FALSE(callScriptHandler(handler));
    }
}

TEST(BindingRegistries, CoroutineThreadsShareTheStatesRegistries) {
    lua_State* L = startEngine();
    lua_State* thread = lua_newthread(L);
    const int threadRef = luaL_ref(L, LUA_REGISTRYINDEX);  // keeps the thread alive

    const int fromThread = referenceTo(thread, "return function() return 7 end");
    const int fromMain = referenceTo(L, "return function() return 8 end");
    ASSERT_GT(fromThread, 0);
    EXPECT_EQ(fromMain, fromThread + 1) << "one counter per state, whichever thread asks";
    toluafix_get_function_by_refid(L, fromThread);
    EXPECT_TRUE(lua_isfunction(L, -1));
    toluafix_get_function_by_refid(thread, fromMain);
    EXPECT_TRUE(lua_isfunction(thread, -1));
    lua_pop(L, 1);
    lua_pop(thread, 1);

    auto* sample = new Sample();
    sample->value = 3;
    pushScriptObject(thread, sample, "cc.Sample");
    lua_xmove(thread, L, 1);
    lua_setglobal(L, "fromThread");
    const int refid = sample->_luaID;
    EXPECT_EQ(entryOf(L, TOLUA_REFID_PTR_MAPPING, refid).address, sample);
    EXPECT_EQ(run("return fromThread:value()"), 3);

    // Released through the thread: the main state's registries forget the object.
    EXPECT_EQ(toluafix_remove_ccobject_by_refid(thread, refid), 0);
    EXPECT_EQ(toluafix_remove_ccobject_by_refid(thread, refid), -1) << "a second removal finds nothing";
    EXPECT_EQ(entryOf(L, TOLUA_REFID_PTR_MAPPING, refid).type, LUA_TNIL);
    EXPECT_EQ(run("return select('#', fromThread:value())"), 0);
    sample->_luaID = 0;
    sample->release();

    luaL_unref(L, LUA_REGISTRYINDEX, threadRef);
    EXPECT_EQ(lua_gettop(thread), 0);
}

TEST(BindingRegistries, AClassRegisteredLaterTakesOverLaterPushes) {
    lua_State* L = startEngine();
    auto* early = new LateSample();
    early->value = 1;
    pushScriptObject(L, early, "cc.Sample");
    lua_setglobal(L, "early");
    EXPECT_EQ(run("return tolua.type(early) == 'cc.Sample'"), 1) << "no entry yet: the given type is used";

    registerScriptClass("LateSample", "cc.LateSample", "cc.Sample", nullptr, typeid(LateSample).name(),
                        false);
    auto* late = new LateSample();
    late->value = 2;
    pushScriptObject(L, late, "cc.Sample");
    lua_setglobal(L, "late");
    EXPECT_EQ(run("return tolua.type(late) == 'cc.LateSample'"), 1);
    EXPECT_EQ(run("return late:value()"), 2) << "methods of the base type are inherited";
    EXPECT_EQ(entryOf(L, TOLUA_REFID_TYPE_MAPPING, late->_luaID).text, "cc.LateSample");

    early->release();
    late->release();
    EXPECT_EQ(run("return select('#', early:value()) + select('#', late:value())"), 0);
}

}  // namespace

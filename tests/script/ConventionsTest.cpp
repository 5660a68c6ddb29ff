// The conventions of the script API as native code sees them: class registration, pushing and reading
// objects, destroyed objects, handler calls and the Lua stack around them.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <typeinfo>

#include "lua/LuaBinding.h"
#include "LuaRegistration.h"
#include "TestScriptHost.h"
#include "lua/LuaEngine.h"
#include "lua/LuaStack.h"
#include "lua/LuaTypeMaps.h"
#include "lua/tolua_fix.h"

namespace {

// A small engine object for the tests: its value can be read and set by scripts.
class Probe : public cocos2d::Ref {
public:
    // The object is created with one reference and handed to the autorelease pool, so a test that
    // only pushes it to Lua needs no release of its own.
    static Probe* create() {
        auto* probe = new Probe();
        probe->autorelease();
        return probe;
    }
    // The only state scripts reach: probeGet reads it and probeSet writes it.
    int value = 0;
};

class DerivedProbe : public Probe {};

class Unregistered : public cocos2d::Ref {};

// It answers only when exactly one argument (self) is passed. Any other count, or a self that does
// not resolve to a live Probe, returns no values at all, which is how probe:get(1) and a destroyed
// object both read as none.
int probeGet(lua_State* L) {
    if (lua_gettop(L) != 1) return 0;
    Probe* probe = toScriptObject<Probe>(L, 1, "cc.Probe");
    if (probe == nullptr) return 0;
    lua_pushinteger(L, probe->value);
    return 1;
}

// It needs exactly self and a value. It always returns no results, and it changes nothing when
// self no longer resolves.
int probeSet(lua_State* L) {
    if (lua_gettop(L) != 2) return 0;
    Probe* probe = toScriptObject<Probe>(L, 1, "cc.Probe");
    if (probe == nullptr) return 0;
    probe->value = static_cast<int>(lua_tointeger(L, 2));
    return 0;
}

// There is no argument-count check here. A self that does not resolve prints -1, and a value of 30
// prints "probe 30".
int probeToString(lua_State* L) {
    Probe* probe = toScriptObject<Probe>(L, 1, "cc.Probe");
    lua_pushfstring(L, "probe %d", probe != nullptr ? probe->value : -1);
    return 1;
}

const luaL_Reg kProbeMethods[] = {
    {"get", probeGet},
    {"set", probeSet},
    {"__tostring", probeToString},
    {nullptr, nullptr},
};

class ConventionsTest : public ::testing::Test {
protected:
    // Every test shares the host's single state, so the static flag makes the two classes register
    // once for the whole run rather than once per test.
    void SetUp() override {
        L = test_support::TestScriptHost::get().state();
        static bool registered = false;
        if (!registered) {
            registerScriptClass("Probe", "cc.Probe", "cc.Ref", kProbeMethods, typeid(Probe).name(), true);
            registerScriptClass("DerivedProbe", "cc.DerivedProbe", "cc.Probe", nullptr,
                                typeid(DerivedProbe).name(), false);
            registered = true;
        }
    }
    // It returns executeString's integer result; IntegerResultRule lists how each kind of script
    // value becomes that integer.
    int run(const char* code) { return cocos2d::LuaEngine::getInstance()->executeString(code); }

    // It is the same state for every test, so each test pops what it pushes and restores any
    // global it replaces.
    lua_State* L = nullptr;
};

TEST_F(ConventionsTest, RegisteredClassIsAGlobalWithMethodsAndMetamethods) {
    // Registered after scripts ran and emptied the stack: the class still lands in the global table.
    EXPECT_EQ(run("return type(Probe) == 'table' and type(Probe.get) == 'function'"), 1);
    // The derived class table does not copy its base's methods; the base's methods are reached
    // through the type chain when called.
    EXPECT_EQ(run("return type(DerivedProbe) == 'table' and DerivedProbe.get == nil"), 1);
    EXPECT_EQ(cocos2d::luaTypeForRuntimeName(typeid(Probe).name()), "cc.Probe");
    EXPECT_EQ(cocos2d::luaTypeForShortName("Probe"), "cc.Probe");
    EXPECT_EQ(cocos2d::luaTypeForShortName("DerivedProbe"), "cc.DerivedProbe");
    EXPECT_EQ(cocos2d::luaTypeForShortName("Nothing"), "");

    Probe* probe = Probe::create();
    probe->value = 12;
    // lua_setglobal moves the pushed user datum into a global, so the stack ends where it began.
    pushScriptObject(L, probe, "cc.Probe");
    lua_setglobal(L, "probe");
    EXPECT_EQ(run("return probe:get()"), 12);
    EXPECT_EQ(run("probe:set(30) return probe:get()"), 30);
    EXPECT_EQ(probe->value, 30);
    EXPECT_EQ(run("return tostring(probe) == 'probe 30'"), 1) << "a __ method acts as the metamethod";
    // probe:get(1) passes self and 1, two arguments, so probeGet's count check returns nothing.
    EXPECT_EQ(run("return select('#', probe:get(1))"), 0) << "exact counts only";
    // The count is still 1 after the push, so putting the object in Lua did not add a reference.
    EXPECT_EQ(run("return probe:getReferenceCount()"), 1) << "methods of the base type are inherited";
}

TEST_F(ConventionsTest, PushesUseTheDynamicTypeAndOneUserDatum) {
    DerivedProbe* derived = new DerivedProbe();
    derived->autorelease();
    // The name given here is the static type, yet tolua.type reports cc.DerivedProbe, so the push
    // looks up the object's runtime type.
    pushScriptObject(L, derived, "cc.Probe");
    lua_setglobal(L, "derived");
    EXPECT_EQ(run("return tolua.type(derived) == 'cc.DerivedProbe'"), 1);
    EXPECT_EQ(run("return derived:get()"), 0);
    // Pushing the same pointer again gives a value raw-equal to the global, so an object has one
    // user datum however often it is pushed.
    pushScriptObject(L, derived, "cc.Probe");
    lua_getglobal(L, "derived");
    EXPECT_TRUE(lua_rawequal(L, -1, -2)) << "the same object is the same user datum";
    lua_pop(L, 2);
    // After a push, _luaID is set and equals the object's own _ID, so that ID doubles as the key
    // of its Lua entries.
    EXPECT_NE(derived->_luaID, 0);
    EXPECT_EQ(static_cast<unsigned int>(derived->_luaID), derived->_ID);

    // A null object pushes nil rather than leaving the stack short.
    pushScriptObject(L, nullptr, "cc.Probe");
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
    Probe* unknown = Probe::create();
    const int top = lua_gettop(L);
    EXPECT_EQ(toluafix_pushusertype_ccobject(L, static_cast<int>(unknown->_ID), &unknown->_luaID, unknown,
                                             "cc.NoSuchType"),
              0)
        << "the dynamic type is registered, so it is used";
    lua_pop(L, 1);
    EXPECT_EQ(lua_gettop(L), top);

    // Neither the dynamic type nor the given name is registered: nil, never an empty push.
    Unregistered* stranger = new Unregistered();
    stranger->autorelease();
    // Here both lookups fail, so the call returns -1 but still pushes exactly one nil and records
    // no _luaID.
    EXPECT_EQ(toluafix_pushusertype_ccobject(L, static_cast<int>(stranger->_ID), &stranger->_luaID, stranger,
                                             "cc.NoSuchType"),
              -1);
    EXPECT_EQ(lua_gettop(L), top + 1);
    EXPECT_TRUE(lua_isnil(L, -1));
    EXPECT_EQ(stranger->_luaID, 0);
    lua_pop(L, 1);
}

TEST_F(ConventionsTest, ToScriptObjectRejectsOtherValues) {
    Probe* probe = Probe::create();
    pushScriptObject(L, probe, "cc.Probe");
    const int index = lua_gettop(L);
    EXPECT_EQ(toScriptObject<Probe>(L, index, "cc.Probe"), probe);
    // The datum is a cc.Probe and cc.Node is not in its registered chain (cc.Probe, cc.Ref), so
    // the request is refused.
    EXPECT_EQ(toScriptObject<Probe>(L, index, "cc.Node"), nullptr);
    // A light userdata holding the very same pointer is still refused; only the typed full user
    // datum converts.
    lua_pushlightuserdata(L, probe);
    EXPECT_EQ(toScriptObject<Probe>(L, -1, "cc.Probe"), nullptr);
    lua_pushnumber(L, 5);
    EXPECT_EQ(toScriptObject<Probe>(L, -1, "cc.Probe"), nullptr);
    lua_pushnil(L);
    EXPECT_EQ(toScriptObject<Probe>(L, -1, "cc.Probe"), nullptr);
    // An index past the top reads as no value and converts to nullptr without error.
    EXPECT_EQ(toScriptObject<Probe>(L, lua_gettop(L) + 3, "cc.Probe"), nullptr) << "beyond the top";
    // It drops the probe and the four test values in one step.
    lua_settop(L, index - 1);
}

TEST_F(ConventionsTest, DestroyedObjectsLeaveAClearedUserDatum) {
    Probe* probe = new Probe();  // owned here, not pooled
    probe->value = 5;
    pushScriptObject(L, probe, "cc.Probe");
    lua_setglobal(L, "doomed");
    EXPECT_EQ(run("return doomed:get()"), 5);
    // The ID is read before the release because the object's memory cannot be read afterwards.
    const int refid = probe->_luaID;
    probe->release();

    // Destruction cleared the pointer inside the user datum, so toScriptObject fails and probeGet
    // returns no values.
    EXPECT_EQ(run("return select('#', doomed:get())"), 0) << "the destroyed object reads as none";
    EXPECT_EQ(run("doomed:set(1) return 1"), 1) << "and changes nothing, without a crash";
    lua_getglobal(L, "doomed");
    EXPECT_EQ(tolua_tousertype(L, -1, nullptr), nullptr);
    lua_pop(L, 1);
    // The registry table keyed by reference ID no longer holds this ID.
    lua_getfield(L, LUA_REGISTRYINDEX, TOLUA_REFID_PTR_MAPPING);
    lua_rawgeti(L, -1, refid);
    EXPECT_TRUE(lua_isnil(L, -1)) << "the object's entries are gone";
    lua_pop(L, 2);
    // The entry is already gone, so removal reports -1.
    EXPECT_EQ(toluafix_remove_ccobject_by_refid(L, refid), -1) << "a second removal finds nothing";
}

TEST_F(ConventionsTest, HandlerCallsAndTheStack) {
    ASSERT_EQ(run("function sum(a, b) LAST_SUM = a + b return LAST_SUM end return 1"), 1);
    lua_getglobal(L, "sum");
    const int handler = makeHandlerReference(L, -1);
    lua_pop(L, 1);
    ASSERT_GT(handler, 0);

    // A stale reference: nothing is called and the stack is exactly as it was found.
    lua_pushstring(L, "keep me");
    lua_pushinteger(L, 77);
    const int top = lua_gettop(L);
    // Releasing first makes the reference stale before the call.
    releaseHandlerReference(handler);
    bool pushed = false;
    EXPECT_FALSE(callScriptHandler(handler, [&](lua_State*) {
        pushed = true;
        return 0;
    }));
    EXPECT_FALSE(pushed) << "no arguments are pushed for a handler that is not called";
    EXPECT_EQ(lua_gettop(L), top);
    EXPECT_EQ(lua_tointeger(L, -1), 77);

    // A reference to a value that is not a function (made by hand in the registry) is not called either.
    lua_getfield(L, LUA_REGISTRYINDEX, TOLUA_REFID_FUNCTION_MAPPING);
    lua_pushinteger(L, 5);
    lua_rawseti(L, -2, 424242);
    lua_pop(L, 1);
    EXPECT_FALSE(callScriptHandler(424242));
    EXPECT_EQ(lua_gettop(L), top);

    // A live handler: the call empties the stack and gives the integer result.
    lua_getglobal(L, "sum");
    const int live = makeHandlerReference(L, -1);
    lua_pop(L, 1);
    int result = -1;
    // The pusher returns its count, 2, so sum(20, 22) runs and its result 42 is read back. This
    // live path clears the whole stack, including the "keep me" and 77 marks left from above.
    EXPECT_TRUE(callScriptHandler(
        live,
        [](lua_State* state) {
            lua_pushinteger(state, 20);
            lua_pushinteger(state, 22);
            return 2;
        },
        &result));
    EXPECT_EQ(result, 42);
    EXPECT_EQ(lua_gettop(L), 0);

    // executeFunctionByHandler empties the stack on errors too, and without a message handler.
    ASSERT_EQ(run("function fails() error('on purpose') end SAVED_TRACEBACK = __G__TRACKBACK__ return 1"), 1);
    lua_getglobal(L, "fails");
    const int failing = makeHandlerReference(L, -1);
    lua_pop(L, 1);
    cocos2d::LuaStack* stack = cocos2d::LuaEngine::getInstance()->getLuaStack();
    // The first pass uses the saved handler. The second sets __G__TRACKBACK__ to 5, which is not a
    // function, so the error is raised with no usable message handler.
    for (const char* traceback : {"SAVED_TRACEBACK", "5"}) {
        run((std::string("__G__TRACKBACK__ = ") + traceback).c_str());
        lua_pushstring(L, "left over");
        lua_pushinteger(L, 1);
        // A stray value sits under the one argument; the failed call still returns 0 and empties
        // the stack.
        EXPECT_EQ(stack->executeFunctionByHandler(failing, 1), 0);
        EXPECT_EQ(lua_gettop(L), 0);
    }
    run("__G__TRACKBACK__ = SAVED_TRACEBACK");
    // The error recorded by the failing calls is taken and dropped so that it does not show up in
    // a later check.
    test_support::takeLastScriptError(test_support::TestScriptHost::get().state());
    lua_pushinteger(L, 1);
    // Five arguments are asked for but only one value is on the stack, so nothing runs and the
    // stack is still emptied.
    EXPECT_EQ(stack->executeFunctionByHandler(live, 5), 0) << "more arguments than values: nothing is called";
    EXPECT_EQ(lua_gettop(L), 0);
}

// A __G__TRACKBACK__ that fails leaves two lines: the error it was handed, then its own. One that works
// is left to report the error itself. Either way the call ends alone and the next one runs.
TEST_F(ConventionsTest, AFailingTracebackHandlerLeavesBothErrors) {
    // error with level 0 adds no position to the message, so the logged text is exactly "original
    // failure".
    ASSERT_EQ(run("function fails() error('original failure', 0) end\n"
                  "function works() return 7 end\n"
                  "SAVED_TRACEBACK = __G__TRACKBACK__ return 1"),
              1);
    lua_getglobal(L, "fails");
    const int failing = makeHandlerReference(L, -1);
    lua_getglobal(L, "works");
    const int working = makeHandlerReference(L, -1);
    lua_pop(L, 2);
    cocos2d::LuaStack* stack = cocos2d::LuaEngine::getInstance()->getLuaStack();
    // The second case raises a table, which is logged as "(error)". The third case recurses until
    // the stack overflows, so only the text up to "failed: " is fixed. The fourth case works and
    // prints for itself.
    const struct {
        const char* handler;
        const char* logged;  // the whole console output of the failing call
    } cases[] = {
        {"function(m) error('x', 0) end",
         "[LUA ERROR] original failure\n[LUA ERROR] __G__TRACKBACK__ failed: x\n"},
        {"function(m) error({}) end",
         "[LUA ERROR] original failure\n[LUA ERROR] __G__TRACKBACK__ failed: (error)\n"},
        {"function(m) local function deeper() return 1 + deeper() end return deeper() end",
         "[LUA ERROR] original failure\n[LUA ERROR] __G__TRACKBACK__ failed: "},
        {"function(m) print('handled: ' .. m) return m end", "handled: original failure\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.handler);
        run((std::string("__G__TRACKBACK__ = ") + c.handler).c_str());
        testing::internal::CaptureStdout();
        EXPECT_EQ(stack->executeFunctionByHandler(failing, 0), 0);
        const std::string output = testing::internal::GetCapturedStdout();
        // This is a prefix match: output may go on past the expected text.
        EXPECT_EQ(output.compare(0, std::strlen(c.logged), c.logged), 0) << output;
        EXPECT_EQ(lua_gettop(L), 0);
        // After each failure, the next call runs and returns its own result, 7.
        EXPECT_EQ(stack->executeFunctionByHandler(working, 0), 7);
    }
    run("__G__TRACKBACK__ = SAVED_TRACEBACK");
    test_support::takeLastScriptError(L);
}

TEST_F(ConventionsTest, IntegerResultRule) {
    struct Case {
        const char* code;
        int expected;
    };
    // Numbers truncate toward zero (12.9 gives 12, -12.9 gives -12). Numeric strings convert, even
    // with spaces around them. true gives 1. nil, false, non-numeric text, tables, functions, NaN
    // and errors give 0. Infinities clamp to the int limits. Of several results, only the first
    // counts.
    const Case cases[] = {
        {"return 12.9", 12}, {"return -12.9", -12}, {"return '12.9'", 12},      {"return ' 8 '", 8},
        {"return true", 1},  {"return false", 0},   {"return nil", 0},          {"return 'x'", 0},
        {"return {}", 0},    {"return 0/0", 0},     {"return 1/0", 2147483647}, {"return -1/0", -2147483648},
        {"return 3, 4", 3},  {"error('x')", 0},     {"return print", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.code), c.expected) << c.code;
    // The logged error of the error('x') case is taken so that it does not reach later tests.
    test_support::takeLastScriptError(test_support::TestScriptHost::get().state());
}

// A global called by name: lua_pcall without a message handler, so an error is logged as
// "call lua fun error:..." and never reaches __G__TRACKBACK__; the stack is left as it was.
TEST_F(ConventionsTest, GlobalsCalledByName) {
    struct Case {
        const char* global;  // Lua text that defines the global byName
        bool called;         // callScriptGlobal's answer
        int result;          // the integer result read back
        const char* logged;  // a text the log must hold, "" for no error line
    };
    // A nil or non-function global is not called and the result keeps its -7. '41.9' gives 41. An
    // error still counts as called, but with result 0.
    const Case cases[] = {
        {"byName = nil", false, -7, ""},
        {"byName = 12", false, -7, ""},
        {"byName = function(a, b) seen = a .. b return 1 end", true, 1, ""},
        {"byName = function(a, b) seen = a .. b return '41.9' end", true, 41, ""},
        {"byName = function(a, b) seen = a .. b return true end", true, 1, ""},
        {"byName = function(a, b) seen = a .. b error('by name on purpose') end", true, 0,
         "call lua fun error:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.global);
        ASSERT_EQ(run((std::string(c.global) + " seen = nil return 1").c_str()), 1);
        test_support::installErrorRecorder(L);
        test_support::takeLastScriptError(L);
        // Unlike a live handler call, a call by name must leave this mark and everything under it
        // in place.
        lua_pushstring(L, "keep");
        const int top = lua_gettop(L);
        int result = -7;
        testing::internal::CaptureStdout();
        const bool called = callScriptGlobal(
            "byName",
            [](lua_State* state) {
                lua_pushstring(state, "a");
                lua_pushstring(state, "b");
                return 2;
            },
            &result);
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(called, c.called);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(lua_gettop(L), top);
        EXPECT_STREQ(lua_tostring(L, -1), "keep");
        lua_settop(L, top - 1);
        EXPECT_EQ(run("return seen == 'ab'"), c.called ? 1 : 0);
        if (*c.logged != 0) {
            // The log line must run "call lua fun error:" straight into the chunk's "[string"
            // position, and it must hold the message.
            EXPECT_NE(output.find(std::string(c.logged) + "[string"), std::string::npos) << output;
            EXPECT_NE(output.find("by name on purpose"), std::string::npos) << output;
        } else {
            EXPECT_EQ(output.find("call lua fun error:"), std::string::npos) << output;
        }
        EXPECT_EQ(test_support::takeLastScriptError(L), "") << "no message handler takes part";
    }
    // Without a result the function is asked for none.
    ASSERT_EQ(run("byName = function() calls = (calls or 0) + 1 return 1 end return 1"), 1);
    // Called with only a name and no result slot, the function still runs, exactly once.
    EXPECT_TRUE(callScriptGlobal("byName"));
    EXPECT_EQ(run("return calls"), 1);
}

TEST_F(ConventionsTest, PreloadLeavesTheStackAndRegistrarReturnsZero) {
    const int top = lua_gettop(L);
    // Preloading registers the loaders without leaving anything on the stack; cjson only gets a
    // preload entry here.
    preloadLuaExtensions(L);
    EXPECT_EQ(lua_gettop(L), top);
    EXPECT_EQ(run("return type(package.preload.cjson) == 'function'"), 1);
    EXPECT_EQ(registerCustomLuaFunctions(), 0);
}

}  // namespace

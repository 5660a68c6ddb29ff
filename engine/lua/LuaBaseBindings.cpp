// cc.Ref, cc.Director, cc.Scheduler and cc.FileUtils for scripts.

#include <typeinfo>
#include <unordered_map>

#include "2d/Scene.h"
#include "base/Director.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/Scheduler.h"
#include "lua/LuaBinding.h"
#include "lua/LuaEngineBindings.h"
#include "lua/LuaValues.h"

namespace cocos2d {

namespace {

// Reads argument 1, the receiver of a colon call, as T. It is null when that argument is not a
// live value of the type, and every method below then returns without effect.
template <typename T>
T* self(lua_State* L, const char* type) {
    return toScriptObject<T>(L, 1, type);
}

// --- cc.Ref ---------------------------------------------------------------------------------------

// The references that scripts took with retain, per object (by its unique id, never reused). A script
// gives back only what it took: a release beyond that would free an object that the engine (its
// autorelease pool, a parent node, the Director) still uses, which a script must never be able to do.
std::unordered_map<unsigned int, int>& scriptRetains() {
    static std::unordered_map<unsigned int, int> counts;  // main thread only, like every script call
    return counts;
}

int refRetain(lua_State* L) {
    Ref* ref = self<Ref>(L, "cc.Ref");
    if (ref == nullptr) return 0;
    // The count is keyed by object id, not address, so a new object at a freed object's address
    // inherits no script retains.
    ++scriptRetains()[ref->_ID];
    ref->retain();
    return 0;
}

int refRelease(lua_State* L) {
    Ref* ref = self<Ref>(L, "cc.Ref");
    if (ref == nullptr) return 0;
    auto& counts = scriptRetains();
    const auto it = counts.find(ref->_ID);
    // No entry means the script holds no retains: after retain, release, release, the second
    // release lands here and the object keeps the engine's references.
    if (it == counts.end()) {
        log("cc.Ref:release: refused; the script holds no reference to this object (retain it first)");
        return 0;
    }
    // The count is updated before release because release can destroy the object, after which ref
    // must not be read. Erasing at zero keeps entries only for objects the script still holds.
    if (--it->second == 0) counts.erase(it);
    ref->release();  // may destroy the object
    return 0;
}

int refGetReferenceCount(lua_State* L) {
    Ref* ref = self<Ref>(L, "cc.Ref");
    if (ref == nullptr) return 0;
    // The count covers every holder, engine and script alike, not only the script's retains.
    lua_pushinteger(L, static_cast<lua_Integer>(ref->getReferenceCount()));
    return 1;
}

const luaL_Reg kRefMethods[] = {
    {"retain", refRetain},
    {"release", refRelease},
    {"getReferenceCount", refGetReferenceCount},
    {nullptr, nullptr},
};

// --- cc.Director ----------------------------------------------------------------------------------

int directorGetInstance(lua_State* L) {
    // pushScriptObject hands back the same user datum on every call while the Director lives.
    return pushScriptObject(L, Director::getInstance(), "cc.Director");
}

int directorGetScheduler(lua_State* L) {
    Director* director = self<Director>(L, "cc.Director");
    if (director == nullptr) return 0;
    return pushScriptObject(L, director->getScheduler(), "cc.Scheduler");
}

int directorGetRunningScene(lua_State* L) {
    Director* director = self<Director>(L, "cc.Director");
    if (director == nullptr) return 0;
    return pushScriptObject(L, director->getRunningScene(), "cc.Scene");
}

int directorRunWithScene(lua_State* L) {
    Director* director = self<Director>(L, "cc.Director");
    auto* scene = toScriptObject<Scene>(L, 2, "cc.Scene");
    // Both checks must pass: a wrong or missing scene argument does nothing rather than reaching
    // runWithScene with null.
    if (director != nullptr && scene != nullptr) director->runWithScene(scene);
    return 0;
}

int directorReplaceScene(lua_State* L) {
    Director* director = self<Director>(L, "cc.Director");
    auto* scene = toScriptObject<Scene>(L, 2, "cc.Scene");
    if (director != nullptr && scene != nullptr) director->replaceScene(scene);
    return 0;
}

int directorGetAnimationInterval(lua_State* L) {
    Director* director = self<Director>(L, "cc.Director");
    if (director == nullptr) return 0;
    lua_pushnumber(L, director->getAnimationInterval());
    return 1;
}

int directorSetAnimationInterval(lua_State* L) {
    Director* director = self<Director>(L, "cc.Director");
    // A non-number argument leaves the interval unchanged; lua_isnumber also accepts numeric
    // strings.
    if (director == nullptr || !lua_isnumber(L, 2)) return 0;
    director->setAnimationInterval(toScriptFloat(L, 2));
    return 0;
}

int directorGetVisibleSize(lua_State* L) {
    Director* director = self<Director>(L, "cc.Director");
    if (director == nullptr) return 0;
    luaPushSize(L, director->getVisibleSize());
    return 1;
}

int directorEndToLua(lua_State* L) {
    Director* director = self<Director>(L, "cc.Director");
    // The script name is endToLua because end is a reserved word in Lua, so director:end() could
    // not be written.
    if (director != nullptr) director->end();
    return 0;
}

const luaL_Reg kDirectorMethods[] = {
    {"getInstance", directorGetInstance},
    {"getScheduler", directorGetScheduler},
    {"getRunningScene", directorGetRunningScene},
    {"runWithScene", directorRunWithScene},
    {"replaceScene", directorReplaceScene},
    {"getAnimationInterval", directorGetAnimationInterval},
    {"setAnimationInterval", directorSetAnimationInterval},
    {"getVisibleSize", directorGetVisibleSize},
    {"endToLua", directorEndToLua},
    {nullptr, nullptr},
};

// --- cc.Scheduler ---------------------------------------------------------------------------------

// scheduler:scheduleScriptFunc(function, interval, paused) -> entry id; nothing without a function.
int schedulerScheduleScriptFunc(lua_State* L) {
    Scheduler* scheduler = self<Scheduler>(L, "cc.Scheduler");
    if (scheduler == nullptr || lua_gettop(L) < 2) return 0;
    // The function is referenced before the other arguments are read; a missing interval or paused
    // flag reads as 0 and false.
    const int handler = makeHandlerReference(L, 2);
    // Zero means argument 2 is not a function: nothing is pushed, so the script receives no entry
    // id.
    if (handler == 0) return 0;
    const float interval = toScriptFloat(L, 3);
    const bool paused = lua_toboolean(L, 4) != 0;
    lua_pushinteger(L, static_cast<lua_Integer>(scheduler->scheduleScriptFunc(handler, interval, paused)));
    return 1;
}

int schedulerUnscheduleScriptEntry(lua_State* L) {
    Scheduler* scheduler = self<Scheduler>(L, "cc.Scheduler");
    if (scheduler == nullptr) return 0;
    // The bounds 0 and 0xFFFFFFFF span the unsigned int range, so the cast keeps whatever value
    // the bounded read produced.
    scheduler->unscheduleScriptEntry(static_cast<unsigned int>(luaToClampedInteger(L, 2, 0, 0xFFFFFFFFll)));
    return 0;
}

const luaL_Reg kSchedulerMethods[] = {
    {"scheduleScriptFunc", schedulerScheduleScriptFunc},
    {"unscheduleScriptEntry", schedulerUnscheduleScriptEntry},
    {nullptr, nullptr},
};

// --- cc.FileUtils (a plain singleton, not reference-counted) --------------------------------------

FileUtils* fileUtils(lua_State* L) {
    // FileUtils is not a Ref, so the pointer is read with toScriptPointer and static_cast rather
    // than through toScriptObject's dynamic_cast from Ref.
    return static_cast<FileUtils*>(toScriptPointer(L, 1, "cc.FileUtils"));
}

int fileUtilsGetInstance(lua_State* L) {
    return pushScriptPointer(L, FileUtils::getInstance(), "cc.FileUtils");
}

int fileUtilsGetWritablePath(lua_State* L) {
    FileUtils* files = fileUtils(L);
    if (files == nullptr) return 0;
    lua_pushstring(L, files->getWritablePath().c_str());
    return 1;
}

int fileUtilsIsFileExist(lua_State* L) {
    FileUtils* files = fileUtils(L);
    if (files == nullptr || !lua_isstring(L, 2)) return 0;
    lua_pushboolean(L, files->isFileExist(lua_tostring(L, 2)) ? 1 : 0);
    return 1;
}

int fileUtilsFullPathForFilename(lua_State* L) {
    FileUtils* files = fileUtils(L);
    if (files == nullptr || !lua_isstring(L, 2)) return 0;
    lua_pushstring(L, files->fullPathForFilename(lua_tostring(L, 2)).c_str());
    return 1;
}

int fileUtilsAddSearchPath(lua_State* L) {
    FileUtils* files = fileUtils(L);
    if (files == nullptr || !lua_isstring(L, 2)) return 0;
    // Argument 3 is the front flag: true puts the path ahead of existing search paths, absent or
    // false appends it.
    files->addSearchPath(lua_tostring(L, 2), lua_toboolean(L, 3) != 0);
    return 0;
}

const luaL_Reg kFileUtilsMethods[] = {
    {"getInstance", fileUtilsGetInstance},     {"getWritablePath", fileUtilsGetWritablePath},
    {"isFileExist", fileUtilsIsFileExist},     {"fullPathForFilename", fileUtilsFullPathForFilename},
    {"addSearchPath", fileUtilsAddSearchPath}, {nullptr, nullptr},
};

}  // namespace

}  // namespace cocos2d

// Classes go into whatever table is on top of the stack, so the caller must have the target module
// table open. Director and Scheduler name cc.Ref as base, so retain and release work on them.
// FileUtils gets no run-time type entry because it is not reference-counted.
void registerLuaBaseBindings(lua_State* L) {
    using namespace cocos2d;
    registerScriptClassInTable(L, "Ref", "cc.Ref", "", kRefMethods, typeid(Ref).name());
    registerScriptClassInTable(L, "Director", "cc.Director", "cc.Ref", kDirectorMethods,
                               typeid(Director).name());
    registerScriptClassInTable(L, "Scheduler", "cc.Scheduler", "cc.Ref", kSchedulerMethods,
                               typeid(Scheduler).name());
    registerScriptClassInTable(L, "FileUtils", "cc.FileUtils", "", kFileUtilsMethods, nullptr);
}

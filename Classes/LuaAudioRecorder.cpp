#include "LuaAudioRecorder.h"

#include <memory>
#include <string>
#include <typeinfo>

#include "AudioRecorder.h"
#include "CCmd_Data.h"
#include "base/Log.h"
#include "base/ScriptSupport.h"
#include "lua/LuaBinding.h"

namespace {

const char kTypeName[] = "cc.AudioRecorder";
const char kCmdDataTypeName[] = "cc.CCmd_Data";
const char kInitError[] = " init AudioRecorder error ";
const char kDefaultRecordFile[] = "record.mp3";

/// The recorder when the first stack value is the live instance; null otherwise (another value, or a
/// user datum of an instance that was destroyed).
AudioRecorder* self(lua_State* L) {
    void* pointer = toScriptPointer(L, 1, kTypeName);
    if (pointer == nullptr || pointer != AudioRecorder::existingInstance()) return nullptr;
    return static_cast<AudioRecorder*>(pointer);
}

/// The text at `index` (a string, or a number as its text); nothing for any other value.
bool textArgument(lua_State* L, int index, std::string* text) {
    size_t length = 0;
    const char* chars = lua_tolstring(L, index, &length);
    if (chars == nullptr) return false;
    text->assign(chars, length);
    return true;
}

/// Owns one handler reference and releases it when it goes, unless the script engine is gone already.
class HandlerReference {
public:
    explicit HandlerReference(int handler) : _handler(handler) {}
    ~HandlerReference() {
        if (_handler == 0) return;
        if (auto* engine = cocos2d::ScriptEngineManager::getInstance()->getScriptEngine())
            engine->removeScriptHandler(_handler);
    }
    HandlerReference(const HandlerReference&) = delete;
    HandlerReference& operator=(const HandlerReference&) = delete;
    int get() const { return _handler; }

private:
    int _handler;
};

int lua_AudioRecorder_getInstance(lua_State* L) {
    if (lua_gettop(L) != 1) return 0;
    return pushScriptPointer(L, AudioRecorder::getInstance(), kTypeName);
}

int lua_AudioRecorder_init(lua_State* L) {
    AudioRecorder* recorder = lua_gettop(L) == 3 ? self(L) : nullptr;
    std::string recordDir, playDir;
    if (recorder == nullptr || !textArgument(L, 2, &recordDir) || !textArgument(L, 3, &playDir)) {
        cocos2d::log("%s", kInitError);
        return 0;
    }
    recorder->init(recordDir, playDir);
    return 1;  // without a push: the last argument, the play folder
}

int lua_AudioRecorder_startRecord(lua_State* L) {
    const int top = lua_gettop(L);
    if (top != 1 && top != 2) return 0;
    AudioRecorder* recorder = self(L);
    if (recorder == nullptr) return 0;
    std::string name = kDefaultRecordFile;
    if (top == 2 && !textArgument(L, 2, &name)) return 0;
    recorder->startRecord(name);
    return 1;  // the last argument
}

int lua_AudioRecorder_endRecord(lua_State* L) {
    AudioRecorder* recorder = self(L);
    if (recorder == nullptr) return 0;
    recorder->endRecord();
    return 1;  // the last argument
}

int lua_AudioRecorder_cancelRecord(lua_State* L) {
    AudioRecorder* recorder = self(L);
    if (recorder == nullptr) return 0;
    recorder->cancelRecord();
    return 1;  // the last argument
}

int lua_AudioRecorder_createSendBuffer(lua_State* L) {
    AudioRecorder* recorder = self(L);
    if (recorder == nullptr) return 0;
    cocos2d::CCmd_Data* buffer = recorder->createSendBuffer();
    if (buffer == nullptr) return 0;
    return pushScriptObject(L, buffer, kCmdDataTypeName);
}

int lua_AudioRecorder_saveRecordFile(lua_State* L) {
    if (lua_gettop(L) != 3) return 0;
    AudioRecorder* recorder = self(L);
    if (recorder == nullptr) return 0;
    auto* buffer = toScriptObject<cocos2d::CCmd_Data>(L, 2, kCmdDataTypeName);
    if (buffer == nullptr) return 0;
    const std::optional<AudioRecorder::SavedAudio> saved = recorder->saveRecordFile(*buffer);
    if (!saved) return 0;

    const HandlerReference handler(makeHandlerReference(L, 3));
    callScriptHandler(handler.get(), [&saved](lua_State* state) {
        lua_pushinteger(state, saved->a);
        lua_pushinteger(state, saved->b);
        lua_pushlstring(state, saved->path.data(), saved->path.size());
        return 3;
    });
    return 0;  // nothing, whatever the handler returned
}

int lua_AudioRecorder_setFinishCallBack(lua_State* L) {
    if (lua_gettop(L) != 3) return 0;
    if (self(L) == nullptr) return 0;
    const int audioId = static_cast<int>(toScriptInteger(L, 2));
    const int reference = makeHandlerReference(L, 3);
    if (reference == 0) {
        // A value that is not a function: no handler will be called for this audio any more.
        AudioRecorder::setFinishCallBack(audioId, nullptr);
        return 1;
    }
    auto handler = std::make_shared<HandlerReference>(reference);
    AudioRecorder::setFinishCallBack(audioId, [handler](int id, const std::string& path) {
        callScriptHandler(handler->get(), [id, &path](lua_State* state) {
            lua_pushinteger(state, id);
            lua_pushlstring(state, path.data(), path.size());
            return 2;
        });
    });
    return 1;  // the last argument, the handler
}

const luaL_Reg kMethods[] = {
    {"getInstance", lua_AudioRecorder_getInstance},
    {"init", lua_AudioRecorder_init},
    {"startRecord", lua_AudioRecorder_startRecord},
    {"endRecord", lua_AudioRecorder_endRecord},
    {"cancelRecord", lua_AudioRecorder_cancelRecord},
    {"createSendBuffer", lua_AudioRecorder_createSendBuffer},
    {"saveRecordFile", lua_AudioRecorder_saveRecordFile},
    {"setFinishCallBack", lua_AudioRecorder_setFinishCallBack},
    {nullptr, nullptr},
};

}  // namespace

void registerAudioRecorder() {
    registerScriptClass("AudioRecorder", kTypeName, "", kMethods, typeid(AudioRecorder).name(), false);
}

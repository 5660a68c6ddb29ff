#include "lua/LuaTypeMaps.h"

#include <typeinfo>
#include <unordered_map>

#include "base/Ref.h"

namespace cocos2d {

namespace {

using TypeMap = std::unordered_map<std::string, std::string>;

TypeMap& runtimeTypeMap() {
    static TypeMap map;
    return map;
}

TypeMap& shortNameMap() {
    static TypeMap map;
    return map;
}

std::string lookup(const TypeMap& map, const std::string& key) {
    const auto it = map.find(key);
    return it == map.end() ? std::string() : it->second;
}

}  // namespace

void registerLuaTypeForRuntimeName(const std::string& runtimeTypeName, const std::string& luaTypeName) {
    runtimeTypeMap()[runtimeTypeName] = luaTypeName;
}

void registerLuaTypeForShortName(const std::string& shortName, const std::string& luaTypeName) {
    shortNameMap()[shortName] = luaTypeName;
}

std::string luaTypeForRuntimeName(const std::string& runtimeTypeName) {
    return lookup(runtimeTypeMap(), runtimeTypeName);
}

std::string luaTypeForShortName(const std::string& shortName) {
    return lookup(shortNameMap(), shortName);
}

std::string luaTypeForObject(const Ref* object, const char* fallback) {
    if (object != nullptr) {
        std::string found = luaTypeForRuntimeName(typeid(*object).name());
        if (!found.empty()) return found;
    }
    return fallback != nullptr ? std::string(fallback) : std::string();
}

}  // namespace cocos2d

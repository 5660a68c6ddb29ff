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

// Dynamic type -> its entry in the run-time map (null when it has none). Entries of a node-based map keep
// their address, so only a registration (which may add an entry for a type cached as having none) clears it.
using EntryCache = std::unordered_map<const std::type_info*, const std::string*>;

EntryCache& entryCache() {
    static EntryCache cache;
    return cache;
}

std::string lookup(const TypeMap& map, const std::string& key) {
    const auto it = map.find(key);
    return it == map.end() ? std::string() : it->second;
}

// The last answer of runtimeEntry: objects of one type usually come in runs.
struct LastEntry {
    const std::type_info* type = nullptr;
    const std::string* entry = nullptr;
};
LastEntry lastEntry;

const std::string* runtimeEntry(const std::type_info& type) {
    if (lastEntry.type == &type) return lastEntry.entry;
    EntryCache& cache = entryCache();
    auto cached = cache.find(&type);
    if (cached == cache.end()) {
        const TypeMap& map = runtimeTypeMap();
        const auto it = map.find(type.name());
        cached = cache.emplace(&type, it == map.end() ? nullptr : &it->second).first;
    }
    lastEntry = LastEntry{&type, cached->second};
    return cached->second;
}

void forgetEntries() {
    entryCache().clear();
    lastEntry = LastEntry();
}

}  // namespace

void registerLuaTypeForRuntimeName(const std::string& runtimeTypeName, const std::string& luaTypeName) {
    runtimeTypeMap()[runtimeTypeName] = luaTypeName;
    forgetEntries();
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
    return luaTypeNameForObject(object, fallback);
}

const char* luaTypeNameForObject(const Ref* object, const char* fallback) {
    if (object != nullptr) {
        const std::string* entry = runtimeEntry(typeid(*object));
        if (entry != nullptr && !entry->empty()) return entry->c_str();
    }
    return fallback != nullptr ? fallback : "";
}

}  // namespace cocos2d

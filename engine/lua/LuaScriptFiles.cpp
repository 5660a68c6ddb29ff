/*
 * Turns script and module names into files that FileUtils can find, and reads them whole. Names
 * are first stripped of a script extension. resolveScriptFile prefers the source file, while
 * findModuleFile walks package.path entries and prefers bytecode. readScriptFile keeps the full
 * path even when no data came back.
 */
#include "lua/LuaScriptFiles.h"

#include <algorithm>

#include "base/FileUtils.h"

namespace cocos2d {

namespace {

constexpr const char* kBytecodeExt = ".luac";
constexpr const char* kSourceExt = ".lua";

std::string stripScriptExtension(const std::string& name) {
    // rfind cuts at the last ".luac", so "game.luac" gives "game"; the ".lua" check below runs
    // only when no ".luac" occurs.
    const size_t bytecode = name.rfind(kBytecodeExt);
    if (bytecode != std::string::npos) return name.substr(0, bytecode);
    // 4 is the length of ".lua"; only the tail is compared, so "main.lua" gives "main" and a name
    // shorter than four characters is kept.
    const size_t sourceLength = 4;
    if (name.size() >= sourceLength &&
        name.compare(name.size() - sourceLength, sourceLength, kSourceExt) == 0) {
        return name.substr(0, name.size() - sourceLength);
    }
    return name;
}

}  // namespace

std::string resolveScriptFile(const std::string& name) {
    const std::string stem = stripScriptExtension(name);
    FileUtils* files = FileUtils::getInstance();
    const std::string source = stem + kSourceExt;
    // Source is checked before bytecode here, the reverse of findModuleFile; when neither exists,
    // the bare stem is returned.
    if (files->isFileExist(source)) return source;
    const std::string bytecode = stem + kBytecodeExt;
    if (files->isFileExist(bytecode)) return bytecode;
    return stem;
}

std::string moduleNameToPath(const std::string& moduleName) {
    std::string stem = stripScriptExtension(moduleName);
    // Dots become directory separators after stripping: "ui.menu.lua" gives "ui/menu".
    std::replace(stem.begin(), stem.end(), '.', '/');
    return stem;
}

std::string findModuleFile(const std::string& stem, const std::string& searchPath) {
    FileUtils* files = FileUtils::getInstance();
    size_t begin = 0;
    // The <= lets an empty last entry run, so an empty searchPath or a trailing ";" still tries
    // the stem with an empty prefix.
    while (begin <= searchPath.size()) {
        size_t end = searchPath.find(';', begin);
        if (end == std::string::npos) end = searchPath.size();
        std::string entry = searchPath.substr(begin, end - begin);
        begin = end + 1;

        // "./src/?.lua" becomes "src/?.lua", a path relative to FileUtils' search paths.
        if (entry.compare(0, 2, "./") == 0) entry.erase(0, 2);
        // An entry without "?.lua" is used whole as the prefix; "scripts/?.lua" gives "scripts/",
        // so stem "ui/menu" is tried as "scripts/ui/menu.luac" and then "scripts/ui/menu.lua".
        const std::string prefix = entry.substr(0, entry.find("?.lua"));
        for (const char* ext : {kBytecodeExt, kSourceExt}) {
            const std::string candidate = prefix + stem + ext;
            if (files->isFileExist(candidate)) return candidate;
        }
    }
    return std::string();
}

ScriptFile readScriptFile(const std::string& name) {
    ScriptFile file;
    FileUtils* files = FileUtils::getInstance();
    file.fullPath = files->fullPathForFilename(name);
    // An unresolved name returns found false with an empty fullPath, which lets callers tell a
    // missing file from an unreadable one.
    if (file.fullPath.empty()) return file;
    file.data = files->getDataFromFile(file.fullPath);
    // found reflects only whether getDataFromFile returned data that is not null.
    file.found = !file.data.isNull();
    return file;
}

}  // namespace cocos2d

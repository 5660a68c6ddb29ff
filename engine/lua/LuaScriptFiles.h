#pragma once

// How the binding layer finds and reads script files through cocos2d::FileUtils. Start-up also uses the
// name lookup to tell the user which main script runs.

#include <string>

#include "base/Data.h"

namespace cocos2d {

/// Name lookup of LuaStack::executeScriptFile: strips ".luac" (cut at its last occurrence) or else a
/// trailing ".lua", then answers stripped + ".lua" or stripped + ".luac", whichever FileUtils finds first,
/// else the stripped name.
std::string resolveScriptFile(const std::string& name);

/// Module name of `require` made into a path stem: stripped like resolveScriptFile does, dots become "/".
std::string moduleNameToPath(const std::string& moduleName);

/// Lookup of the require searcher: for each ";"-separated entry of `searchPath` (a leading "./" removed,
/// cut before "?.lua"), prefix + stem + ".luac" and then prefix + stem + ".lua"; the first file that
/// FileUtils finds. Empty when none.
std::string findModuleFile(const std::string& stem, const std::string& searchPath);

struct ScriptFile {
    bool found = false;    // the file had data
    std::string fullPath;  // where FileUtils found it
    Data data;             // its whole content
};

/// Reads a script file whole; found is false when FileUtils gives no data.
ScriptFile readScriptFile(const std::string& name);

}  // namespace cocos2d

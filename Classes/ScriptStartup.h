#pragma once

// The start-up steps that bring the program's script engine up, shared by the application delegate and
// by every host that must run scripts exactly as the program does (tests, benchmarks, fuzz targets).
// Main thread only.

namespace cocos2d {
class LuaStack;
}

/// Runs libcurl's global set-up (once per process, before any transfer can start), makes the LuaEngine
/// the engine's script engine, registers the binding layer's Lua modules (the render layer's bindings
/// included) and then the program's native API (registerCustomLuaFunctions). Returns the Lua engine's
/// stack. Once per Lua state.
cocos2d::LuaStack* startScriptEngine();

/// Puts the asset key and sign in force on `stack` for scripts and makes the Spine loaders read the
/// same encrypted form. The key is the built-in one unless the project's config.json sets its own
/// ("asset_key"); the same file may set the cipher functions' challenge block ("aes_challenge_block").
/// That file is the one in the engine's resource root (the project folder) or, when the root is empty (no
/// project folder), the one beside the program; never one found elsewhere. A bad value there is logged
/// and the value in force stays. Neither is ever logged.
void installAssetKey(cocos2d::LuaStack* stack);

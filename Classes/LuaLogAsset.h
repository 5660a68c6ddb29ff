#pragma once

// The script class LogAsset (type "cc.LogAsset", no base type, no collector):
//
//   LogAsset:getInstance()                        exactly 1 value (the class table), else nothing
//                                                 -> the process's one LogAsset; scripts never own it
//   log:init(folder, enabled[, pretty])           3 or 4 values: folder as text, enabled and pretty as the
//                                                 script's truth (pretty false when left out); any other
//                                                 count, or a folder that is neither a text nor a number:
//                                                 folder "", logging off, compact. Gives back its last
//                                                 argument.
//   log:logData(text[, timestamped])              2 or 3 values, text a text or number (up to its first
//                                                 zero byte), else nothing; queues the record when
//                                                 logging is on. Gives back its last argument.
//
// A method whose first value is not the LogAsset changes nothing and returns nothing. Main thread only.

#include "lua/LuaHeaders.h"

/// Registers the class and enters it into the binding layer's type-name maps.
void registerLogAsset();

int lua_LogAsset_getInstance(lua_State* L);
int lua_LogAsset_init(lua_State* L);
int lua_LogAsset_logData(lua_State* L);

#pragma once

// Script globals for the key-value store, folders, time and the system:
//
//   saveByEncrypt(file, key, value)  exactly 3 texts (or numbers), else nothing; no result. Stores the
//                                    value's bytes under the key of the store file (ByteStore.h)
//   readByDecrypt(file, key)         exactly 2 texts (or numbers), else no result -> the stored text, ""
//                                    when there is none
//   createDirectory(path)            -> boolean; no result when the argument is not a text
//   removeDirectory(path)            -> boolean (DirectoryTree.h); no result when not a text
//   currentTime()                    -> milliseconds since 1970-01-01 00:00 UTC
//   onUpDateBaseApp(text)            opens the text in the desktop's file manager -> true (also when
//                                    there is none); no result when the argument is not a text
//   nativeMessageBox(message, title) exactly 2 texts, else nothing is shown; gives back its last argument
//   isDebug()                        -> false
//   containEmoji(text)               exactly 1 text, else false -> boolean
//
// Texts are read with lua_tolstring (a number counts as its text) and end at their first zero byte.
// Arguments beyond those listed are ignored where the count is not checked. Main thread only.

#include "lua/LuaHeaders.h"

int lua_saveByEncrypt(lua_State* L);
int lua_readByDecrypt(lua_State* L);
int lua_createDirectory(lua_State* L);
int lua_removeDirectory(lua_State* L);
int lua_currentTime(lua_State* L);
int lua_onUpDateBaseApp(lua_State* L);
int lua_nativeMessageBox(lua_State* L);
int lua_isDebug(lua_State* L);
int lua_containEmoji(lua_State* L);

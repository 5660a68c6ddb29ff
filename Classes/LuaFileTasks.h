#pragma once

// The global script functions that start background file work; each reports later to a handler
// through the connection service's queue (delivered by CClientKernel on the main thread):
//
//   downFileAsync(url, fileName, folder, handler)   exactly 4 values, handler a function: starts a
//       CDownAsset and answers true; handler(code, value) hears progress and one final report
//       (DownAsset.h). Otherwise nothing starts and nothing is returned.
//   unZipAsync(zipPath, destFolder, handler)        exactly 3 values, handler a function: starts a
//       CUnZipAsset and answers true; handler(1, 0) on success, handler(0, 0) on failure
//       (UnZipAsset.h). Otherwise nothing starts and nothing is returned.
//
// Texts are read as texts (numbers convert) up to their first zero byte; any other value reads as an
// empty text. The handler's reference stays registered. Main thread only.

#include "lua/LuaHeaders.h"

int lua_downFileAsync(lua_State* L);
int lua_unZipAsync(lua_State* L);

#pragma once

// The script global that captures an area of the window (see ScreenCapture.h):
//
//   captureScreenWithArea({x=, y=, width=, height=}, fileName, handler) -> false
//
// Exactly three stack values, else only false. The rectangle's missing fields read 0 (a value that is
// not a table reads as all 0); the file name is read as text (a value that is neither text nor number is
// empty). A handler that is not a function starts nothing. The result is always false: the outcome
// reaches the handler later, on the main thread, as (success, path).

#include <string>

#include "lua/LuaHeaders.h"

/// Sets the global captureScreenWithArea.
void registerScreenCapture(lua_State* L);

int lua_captureScreenWithArea(lua_State* L);

/// Calls the script handler `handler` with (success, path) by the handler-calling convention; nothing is
/// called when the reference names no function.
void callCaptureHandler(int handler, bool succeed, const std::string& outputFile);

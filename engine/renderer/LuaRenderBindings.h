#pragma once

// The render layer's engine bindings for scripts, added to the binding layer's "cc" module:
//   cc.Sprite       (base cc.Node): cc.Sprite:create(fileName) / cc.Sprite.create(fileName) -> a sprite of
//                   the image file, or nil
//   cc.SpriteFrame  (base cc.Ref): the type of sprite frames handed to scripts (no methods of its own)
// Main thread only.

/// Hands the bindings to the binding layer (addLuaEngineBinding), so that lua_module_register registers
/// them. Call it before lua_module_register; calling it again changes nothing.
void addLuaRenderBindings();

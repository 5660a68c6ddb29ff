#pragma once

// Script methods of the command buffer (class table `CCmd_Data`, type "cc.CCmd_Data"). The byte logic
// lives in CCmd_Data.h; this file only reads the Lua stack, calls it and pushes results.
//
// Conventions of every method: the count of stack values includes the object; a first value that is
// not a live "cc.CCmd_Data" object gives no result and changes nothing; a method that "returns one
// result without pushing" hands the script its last argument (pushdouble, resetread, readscore).
//
// Numbers given where an integer field is expected are truncated toward zero and reduced modulo 2^64,
// of which the field keeps its low 8, 16 or 32 bits (so -1 gives all ones and 4294967296 gives 0);
// NaN and infinities count as 0. pushfloat rounds like IEEE 754 (too large: infinity). A string
// field of more than 32767 units can never fit and is dropped like any write that does not fit.
//
// Main thread only.

/// Registers the class `CCmd_Data` ("cc.CCmd_Data", base "cc.Node", no collector) with its methods in
/// their fixed order, and enters it into the two type-name maps.
void registerCmdData();

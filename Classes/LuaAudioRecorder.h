#pragma once

// Script methods of the recorded-audio service (class table `AudioRecorder`, type "cc.AudioRecorder",
// no base type). The work lives in AudioRecorder.h; this file reads the Lua stack, calls it and pushes
// results.
//
// Conventions: the count of stack values includes the object; a first value that is not the live
// recorder gives no result and changes nothing. init, startRecord, endRecord, cancelRecord and
// setFinishCallBack push nothing of their own and hand the script its last argument.
//
//   AudioRecorder:getInstance()            exactly 1 value  -> the recorder (always the same object)
//   r:init(recordDir, playDir)             exactly 3 values -> playDir; else logs " init AudioRecorder
//                                                              error " and gives nothing
//   r:startRecord([name])                  1 or 2 values    -> last argument; name "record.mp3" when none
//   r:endRecord(), r:cancelRecord()        1 or more        -> last argument
//   r:createSendBuffer()                   1 or more        -> a new CCmd_Data, or nothing
//   r:saveRecordFile(buffer, handler)      exactly 3 values -> nothing; calls handler(a, b, path) once
//   r:setFinishCallBack(audioId, handler)  exactly 3 values -> handler; handler(audioId, path) runs when
//                                                              the audio engine reports the end
//
// Texts are read as strings, or numbers as their text; a folder or a name that is neither (a table,
// nil...) refuses the call: init logs its error, startRecord changes nothing, and neither gives a
// result. Handler references live as long as they can still be called: saveRecordFile releases its
// reference after the call, setFinishCallBack's reference goes when the audio engine drops the
// callback (after calling it, or when a later registration for the same id replaces it).
//
// Main thread only.

/// Registers the class `AudioRecorder` with its methods in their fixed order and enters it into the two
/// type-name maps.
void registerAudioRecorder();

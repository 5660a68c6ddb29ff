#pragma once

// Script functions of the HTTP transfer object (class table `CurlAsset`, type "cc.CurlAsset", base
// "cc.Node"). The native side lives in CurlAsset.h; this file reads the Lua stack, calls it and pushes
// results. Stack sizes count every value, the object or class table included.
//
//   CurlAsset:createUploader(url, filePath)       exactly 3: a new uploader; else nil
//   CurlAsset:createDownloader(funcName, url)     exactly 3: a new downloader; else nil
//   obj:addToForm(name, value[, contentType])     3 or 4: the form code (0 = added)
//   obj:addToFileForm(name, path[, contentType])  3 or 4: the form code
//   obj:uploadFile(handler[, connect[, timeout]]) 2 to 4: starts the upload; gives back its last argument
//   obj:downloadFile(folder, name[, connect[, timeout]])
//                                                 3 to 5: starts the download; gives back its last argument
//
// The object functions with another stack size still act, on empty texts, handler 0 and the default
// time-outs (10 s to connect, 60 s in all), and return nothing. A first value that is not a live
// CurlAsset makes them do nothing and return nothing. Texts are read as texts (numbers convert) up to
// their first zero byte; anything else reads as an empty text. Time-outs are whole seconds.
//
// Results: the upload handler is called as handler(obj, code, text); the download result goes to the
// global function named at creation as func(code, text, fileName), called protected without a message
// handler; its error is logged as "call lua fun error:<message>".
//
// Main thread only.

/// Registers the class (no collector), enters it into the type-name maps, and installs the result calls.
void registerCurlAsset();

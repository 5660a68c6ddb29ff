#pragma once

// CurlAsset: one script-visible HTTP transfer object, either an uploader (a multipart form sent to a
// URL) or a downloader (a URL fetched into a file). Each transfer runs on a detached worker thread;
// its result comes back on the main thread through the director scheduler's
// performFunctionInCocosThread queue.
//
// Uploads: form parts accumulate on the object (addFormField, addFileFormField) and every upload of the
// object sends all of them. The result reaches the upload handler as (object, code, text):
//   -1, "upload error: <filePath> not exist"   the object's file is missing (at once, inside uploadFile)
//   -1, "curl or post is nullptr"              no form part yet (at once, inside uploadFile)
//    0, the response body up to its first zero byte, whatever the HTTP status
//   libcurl's code, "curl form add error : <code>"   the transfer failed
// Downloads: the result reaches the global script function named at creation as (code, text, file
// name as passed):
//   -1, "open file:<path> error!"   the file cannot be opened (also when its folder cannot be made)
//   libcurl's code, "download over" the transfer failed; what arrived stays in the file
//    0, "download over"             done, and libcurl reports a content length above 0
//   -1, "download over"             done, but no content length (chunked), or 0
//
// Every transfer works under the limits of TransferSettings.h: http and https only (libcurl's code 1
// for another scheme, also in a redirect), at most 30 redirects (code 47 past them), and at most
// 64 MiB of an upload's response kept (code 23, libcurl's write error, past them). A download whose
// file cannot be written or closed whole ends with code 23 too, never as done.
//
// The easy handle is made with the object and never reset: each transfer sets only its own options,
// in a fixed order, and earlier options stay for the next transfer of the object. TLS peer and host
// verification stay at libcurl's defaults (on). The handle and the form serve one transfer at a time:
// from the start of a transfer until its result has been delivered, another upload is answered at once
// with (-1, "curl is busy"), another download gets (-1, "curl is busy", name) in the next frame, and a
// form part is not added (code 7, CURL_FORMADD_DISABLED).
//
// Ownership: created autoreleased; a started transfer holds one reference, taken on the main thread
// before its worker starts and released on the main thread after the result has been delivered, so
// the object is always destroyed on the main thread. This class knows nothing of Lua: the script side
// (LuaCurlAsset) installs the two result callbacks.

#include <curl/curl.h>

#include <cstdint>
#include <functional>
#include <string>

#include "2d/Node.h"

namespace cocos2d {

class CurlAsset : public Node {
public:
    static constexpr int32_t CURL_CONNECT_TIMEOUT_DEFAULT = 10;  // seconds
    static constexpr int32_t CURL_TIMEOUT_DEFAULT = 60;          // seconds, the whole transfer

    /// Delivers an upload result to the handler reference (main thread).
    using UploadResultCall =
        std::function<void(CurlAsset* asset, int handler, int32_t code, const std::string& text)>;
    /// Delivers a download result to the global function `functionName` (main thread).
    using DownloadResultCall = std::function<void(const std::string& functionName, int32_t code,
                                                  const std::string& text, const std::string& fileName)>;
    /// Installs the result callbacks (the script binding does this once, at registration).
    static void setResultCalls(UploadResultCall upload, DownloadResultCall download);

    /// A new autoreleased upload object for `url`, whose `filePath` must exist when an upload starts;
    /// null when libcurl cannot make a handle.
    static CurlAsset* createUploader(const std::string& url, const std::string& filePath);
    /// A new autoreleased download object for `url`, whose results go to the global script function
    /// `luaFuncName`; null when libcurl cannot make a handle.
    static CurlAsset* createDownloader(const std::string& luaFuncName, const std::string& url);

    ~CurlAsset() override;

    /// Stores both texts and forgets the form (the object must have no form yet). True.
    bool initUploader(const std::string& url, const std::string& filePath);

    /// Adds a text part (COPYNAME, COPYCONTENTS, CONTENTTYPE when not empty); answers libcurl's code,
    /// 0 when the part was added.
    int addFormField(const std::string& name, const std::string& value, const std::string& contentType);
    /// Adds a file part (COPYNAME, FILE, CONTENTTYPE when not empty); answers libcurl's code.
    int addFileFormField(const std::string& name, const std::string& filePath,
                         const std::string& contentType);

    /// Starts an upload, or reports an early failure to the handler before returning.
    void uploadFile(int handler, int32_t connectTimeout, int32_t timeout);
    /// Starts a download into `folder`/`fileName` (the folder is made when missing).
    void downloadFile(const std::string& folder, const std::string& fileName, int32_t connectTimeout,
                      int32_t timeout);

    // The workers, on their own threads.
    void runUpload(int32_t connectTimeout, int32_t timeout, int handler);
    void runDownload(const std::string& folder, const std::string& fileName, int32_t connectTimeout,
                     int32_t timeout);

    /// The upload's response buffer: the body received so far, then one zero byte; at most `limit`
    /// bytes of body.
    struct ResponseBuffer {
        char* data;
        size_t size;
        size_t limit;
    };
    // libcurl callbacks.
    static size_t writeToMemory(void* data, size_t size, size_t count, void* buffer);
    static int ignoreProgress(void* clientp, double downloadTotal, double downloaded, double uploadTotal,
                              double uploaded);

    /// Hands the upload result to the handler (through the installed call). Main thread.
    void callUploadHandler(int handler, int32_t code, const std::string& text);
    /// Queues the download result for the main thread, where callLuaFunction delivers it and the
    /// transfer's reference is released. Worker thread.
    void postDownloadResult(int32_t code, const std::string& text, const std::string& fileName,
                            bool endsTransfer = true);
    /// Hands the download result to the global function named by `luaFuncName`. Main thread.
    void callLuaFunction(int32_t code, const std::string& text, const std::string& fileName);

private:
    CurlAsset() = default;
    bool initHandle();
    /// One curl_formadd: the name, then `valueOption` (CURLFORM_COPYCONTENTS or CURLFORM_FILE) with
    /// `value`, then the content type when it is not empty.
    int addPart(int valueOption, const std::string& name, const std::string& value,
                const std::string& contentType);

    curl_httppost* formPost = nullptr;  // head of the multipart form; null until a part is added
    curl_httppost* lastPost = nullptr;  // tail of the same list
    std::string filePath;               // uploads: the file that must exist; empty on downloaders
    std::string luaFuncName;            // downloads: the global function of the result
    std::string url;                    // the URL of every transfer of the object
    CURL* curl = nullptr;               // never null on a live object
    bool transferRunning = false;       // main thread: from the start of a transfer to its result
};

/// libcurl's write callback of downloads: fwrite to the open file (0 when it is null).
size_t curlWriteToFile(void* data, size_t size, size_t count, void* file);

}  // namespace cocos2d

#pragma once

// CDownAsset: one background download of a URL into a file, started by the script function
// downFileAsync.
//
// The download runs on a detached worker thread of its own and never touches the script engine: it
// posts every report as a message of kind MSG_KIND_DOWNLOAD into the connection service's queue, with
// the handler reference as the message id, the report code as the main command and the value as the
// sub command. CClientKernel delivers them on the main thread as handler(code, value), in the order
// posted: zero or more DOWN_PROGRESS reports, then exactly one final report.
//
//   code                 value                          meaning
//   DOWN_PROGRESS   1    percent (even, above 0)        progress
//   DOWN_DONE       3    0                              the file is complete (HTTP status 200)
//   DOWN_DIR_ERROR  4    0                              the folder cannot be made
//   DOWN_FILE_ERROR 5    0                              the file cannot be opened
//   DOWN_CURL_ERROR 6    0                              no libcurl handle can be made
//   DOWN_FAILED     7    libcurl's code, or 91          the transfer failed; 91 = answered, but not
//                                                       with status 200
//
// Transfers speak http and https only and follow at most 30 redirects (TransferSettings.h): another
// scheme, in the URL or in a redirect, ends them with (DOWN_FAILED, 1) and one redirect more with
// (DOWN_FAILED, 47), libcurl's codes. A file that cannot be written or closed whole ends the download
// with (DOWN_FAILED, 23), libcurl's write error. Transfers give up when a connection is not made
// within DOWN_ASSET_TIMEOUT seconds or when less than 1 byte a second arrives over DOWN_ASSET_TIMEOUT
// seconds, and have no limit on their whole length. TLS peer and host verification stay on. A failed
// download leaves its file as far as it was written (empty when the scheme is refused); nothing
// removes files.
//
// Ownership: the object is never handed to scripts. `create` leaves it with one reference in the
// autorelease pool and one for the worker, which the worker hands back to the main thread after its
// final report; the object is always destroyed on the main thread.

#include <cstdint>
#include <string>

#include "2d/Node.h"

namespace cocos2d {

class CDownAsset : public Node {
public:
    static constexpr int32_t DOWN_PROGRESS = 1;
    static constexpr int32_t DOWN_DONE = 3;
    static constexpr int32_t DOWN_DIR_ERROR = 4;
    static constexpr int32_t DOWN_FILE_ERROR = 5;
    static constexpr int32_t DOWN_CURL_ERROR = 6;
    static constexpr int32_t DOWN_FAILED = 7;
    /// The value of DOWN_FAILED when the server answered with a status other than 200.
    static constexpr int32_t DOWN_HTTP_NOT_OK = 91;
    /// Seconds: the connect time-out and the low-speed window.
    static constexpr long DOWN_ASSET_TIMEOUT = 15;

    /// Starts downloading `url` into `folder`/`fileName` on a new thread; every outcome reaches the
    /// handler later. `handler` 0: the download runs without reports. Main thread.
    static void create(const std::string& url, const std::string& fileName, const std::string& folder,
                       int32_t handler);

    ~CDownAsset() override;

    /// The worker's body: folder, file, transfer, final report, release handed to the main thread.
    void run();

    /// Posts one report to the handler (nothing when the handler reference is 0). Any thread.
    void postResult(int32_t code, int32_t value);

    /// libcurl's progress callback (`clientp` is the object): computes the percent received.
    static int onCurlProgress(void* clientp, double downloadTotal, double downloaded, double uploadTotal,
                              double uploaded);

    /// Posts a new percent when it is even; remembers every new percent. Worker thread.
    void onProgress(int32_t percent);

private:
    CDownAsset(const std::string& url, const std::string& folder, const std::string& fileName,
               int32_t handler);

    /// The transfer into the open file: 0, a libcurl code, DOWN_HTTP_NOT_OK, or -1 without a handle.
    int transfer(FILE* file);

    const std::string url;
    const std::string dir;
    const std::string fileName;
    const int32_t handlerRef;
    int32_t lastPercent = 0;  // worker thread only
};

}  // namespace cocos2d

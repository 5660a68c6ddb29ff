/*
 * Runs one HTTP upload or download at a time per object on a detached worker thread and hands its
 * result back to the main thread. The main-thread entry points check the object's state, take a
 * reference and set transferRunning. The worker then sets the options of the easy handle and
 * performs the transfer. A closure queued with performFunctionInCocosThread clears the flag, calls
 * the installed result call and drops the reference. The two result calls live in function-local
 * statics that setResultCalls fills; while they are empty, results are dropped but references are
 * still released.
 */
#include "CurlAsset.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "TransferSettings.h"
#include "WorkerSupport.h"
#include "base/Director.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/Scheduler.h"
#include "base/StringUtils.h"

// libcurl marks its form interface and the double-valued progress callback as deprecated; the script
// API is built on both (form codes reach scripts), so these few calls silence that warning alone.
#define CURL_ASSET_DEPRECATED_BEGIN \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wdeprecated-declarations\"")
#define CURL_ASSET_DEPRECATED_END _Pragma("GCC diagnostic pop")

namespace cocos2d {

namespace {

const char kBusyText[] = "curl is busy";
// What addFormField answers while a transfer runs: libcurl's "form interface disabled" code.
constexpr int kFormBusyCode = 7;

// Built on first use, so setResultCalls works whether or not any object exists yet.
CurlAsset::UploadResultCall& uploadResultCall() {
    static CurlAsset::UploadResultCall call;
    return call;
}

CurlAsset::DownloadResultCall& downloadResultCall() {
    static CurlAsset::DownloadResultCall call;
    return call;
}

}  // namespace

void CurlAsset::setResultCalls(UploadResultCall upload, DownloadResultCall download) {
    uploadResultCall() = std::move(upload);
    downloadResultCall() = std::move(download);
}

bool CurlAsset::initHandle() {
    curl = curl_easy_init();
    return curl != nullptr;
}

// A failed handle means a plain delete: the object is not yet in the autorelease pool, and its
// destructor skips the null handle and the empty form.
CurlAsset* CurlAsset::createUploader(const std::string& url, const std::string& filePath) {
    auto* asset = new CurlAsset();
    if (!asset->initHandle()) {
        delete asset;
        return nullptr;
    }
    asset->initUploader(url, filePath);
    asset->autorelease();
    return asset;
}

CurlAsset* CurlAsset::createDownloader(const std::string& luaFuncName, const std::string& url) {
    auto* asset = new CurlAsset();
    if (!asset->initHandle()) {
        delete asset;
        return nullptr;
    }
    asset->luaFuncName = luaFuncName;
    asset->url = url;
    asset->autorelease();
    return asset;
}

// Reached only once no transfer holds a reference, so no worker still uses the handle or the form;
// each is freed only when it exists.
CurlAsset::~CurlAsset() {
    log("release CurlAsset");
    if (formPost != nullptr) {
        CURL_ASSET_DEPRECATED_BEGIN
        curl_formfree(formPost);
        CURL_ASSET_DEPRECATED_END
    }
    if (curl != nullptr) curl_easy_cleanup(curl);
}

bool CurlAsset::initUploader(const std::string& url, const std::string& filePath) {
    this->url = url;
    this->filePath = filePath;
    formPost = nullptr;
    lastPost = nullptr;
    return true;
}

int CurlAsset::addFormField(const std::string& name, const std::string& value,
                            const std::string& contentType) {
    CURL_ASSET_DEPRECATED_BEGIN
    return addPart(CURLFORM_COPYCONTENTS, name, value, contentType);
    CURL_ASSET_DEPRECATED_END
}

int CurlAsset::addFileFormField(const std::string& name, const std::string& path,
                                const std::string& contentType) {
    CURL_ASSET_DEPRECATED_BEGIN
    return addPart(CURLFORM_FILE, name, path, contentType);
    CURL_ASSET_DEPRECATED_END
}

int CurlAsset::addPart(int valueOption, const std::string& name, const std::string& value,
                       const std::string& contentType) {
    // The running transfer reads the form: a part added now would race with it.
    if (transferRunning) return kFormBusyCode;
    // Both callers pass one of the two libcurl value options, so the cast names a real
    // CURLformoption.
    const auto option = static_cast<CURLformoption>(valueOption);
    // curl_formadd takes a variadic option list closed by CURLFORM_END. COPYNAME and COPYCONTENTS
    // make libcurl keep its own copies of those strings.
    CURL_ASSET_DEPRECATED_BEGIN
    const CURLFORMcode code =
        contentType.empty()
            ? curl_formadd(&formPost, &lastPost, CURLFORM_COPYNAME, name.c_str(), option, value.c_str(),
                           CURLFORM_END)
            : curl_formadd(&formPost, &lastPost, CURLFORM_COPYNAME, name.c_str(), option, value.c_str(),
                           CURLFORM_CONTENTTYPE, contentType.c_str(), CURLFORM_END);
    CURL_ASSET_DEPRECATED_END
    log("curl form add : %d", static_cast<int>(code));
    return code;
}

void CurlAsset::uploadFile(int handler, int32_t connectTimeout, int32_t timeout) {
    // The checks run in order: missing file, then empty form, then busy handle. Each answers at
    // once, before any reference is taken, so there is nothing to release.
    if (!FileUtils::getInstance()->isFileExist(filePath)) {
        callUploadHandler(handler, -1, StringUtils::format("upload error: %s not exist", filePath.c_str()));
        return;
    }
    if (formPost == nullptr) {
        callUploadHandler(handler, -1, "curl or post is nullptr");
        return;
    }
    if (transferRunning) {
        // The handle and the form belong to the running transfer until its result is delivered.
        callUploadHandler(handler, -1, kBusyText);
        return;
    }
    transferRunning = true;
    retain();  // the transfer's reference, released after the result has been delivered
    // If the thread cannot start, the flag and the reference are undone, and the handler still
    // gets code -1 with the failed-transfer text.
    if (!startDetachedWorker(
            [this, connectTimeout, timeout, handler] { runUpload(connectTimeout, timeout, handler); })) {
        transferRunning = false;
        callUploadHandler(handler, -1, "curl form add error : -1");
        release();
    }
}

void CurlAsset::runUpload(int32_t connectTimeout, int32_t timeout, int handler) {
    // The response starts as a one-byte block holding a zero, so an empty body still gives an
    // empty text. If that allocation fails, the transfer is skipped and reported as
    // CURLE_OUT_OF_MEMORY.
    const curl_off_t size = FileUtils::getInstance()->getFileSize(filePath);
    ResponseBuffer response{static_cast<char*>(std::malloc(1)), 0,
                            velmora::transferSettings().uploadResponseLimit};
    if (response.data != nullptr) response.data[0] = '\0';

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, size);
    CURL_ASSET_DEPRECATED_BEGIN
    curl_easy_setopt(curl, CURLOPT_HTTPPOST, formPost);
    CURL_ASSET_DEPRECATED_END
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CurlAsset::writeToMemory);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(connectTimeout));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(timeout));
    // Keeps libcurl from using signals for its timeouts, which a thread other than the main one
    // requires.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    velmora::applyTransferLimits(curl);

    const int code = response.data != nullptr ? curl_easy_perform(curl) : CURLE_OUT_OF_MEMORY;
    // The body ends at its first zero byte, like any C text.
    std::string text =
        code == CURLE_OK ? std::string(response.data) : StringUtils::format("curl form add error : %d", code);
    std::free(response.data);

    // The closure owns the moved text. The transfer's reference keeps this object alive until
    // release, which may destroy it and so comes last.
    Director::getInstance()->getScheduler()->performFunctionInCocosThread(
        [this, handler, code, text = std::move(text)] {
            transferRunning = false;
            callUploadHandler(handler, code, text);
            release();
        });
}

void CurlAsset::downloadFile(const std::string& folder, const std::string& fileName, int32_t connectTimeout,
                             int32_t timeout) {
    retain();  // the transfer's reference, released after the result has been delivered
    // endsTransfer false: the posted closure gives back the reference taken above but leaves
    // transferRunning set for the transfer that owns the handle.
    if (transferRunning) {
        // Refused while the handle serves another transfer; the result arrives like any other.
        postDownloadResult(-1, kBusyText, fileName, false);
        return;
    }
    // Every path from here posts exactly one result, and its closure clears this flag and gives
    // back the reference taken above.
    transferRunning = true;
    if (!startDetachedWorker([this, folder, fileName, connectTimeout, timeout] {
            runDownload(folder, fileName, connectTimeout, timeout);
        })) {
        // No thread: the result still arrives, from the main thread's next frame.
        postDownloadResult(-1, "download over", fileName);
    }
}

void CurlAsset::runDownload(const std::string& folder, const std::string& fileName, int32_t connectTimeout,
                            int32_t timeout) {
    FileUtils* files = FileUtils::getInstance();
    // A folder that cannot be made shows up when the file cannot be opened.
    if (!files->isDirectoryExist(folder)) files->createDirectory(folder);
    const std::string path = files->getSuitableFOpen(joinFolderPath(folder, fileName));
    FILE* file = std::fopen(path.c_str(), "wb");
    // Stays -1 unless libcurl fails or a positive content length confirms the body.
    int code = -1;
    if (file == nullptr) {
        postDownloadResult(code, StringUtils::format("open file:%s error!", path.c_str()), fileName);
        return;
    }

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &curlWriteToFile);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
    // Progress must be switched on for the progress callback to be called at all.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    CURL_ASSET_DEPRECATED_BEGIN
    curl_easy_setopt(curl, CURLOPT_PROGRESSFUNCTION, &CurlAsset::ignoreProgress);
    CURL_ASSET_DEPRECATED_END
    curl_easy_setopt(curl, CURLOPT_PROGRESSDATA, this);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(connectTimeout));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(timeout));
    // A transfer slower than 1 byte per second for 5 seconds ends with CURLE_OPERATION_TIMEDOUT,
    // on top of the total timeout.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 5L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    velmora::applyTransferLimits(curl);

    const int result = curl_easy_perform(curl);
    // Closing writes the C library's last buffer: a file that was not stored whole is a failed
    // download, like a short write during the transfer.
    const bool stored = std::fclose(file) == 0;
    // Example: a chunked reply stored whole has no content length, so getinfo gives -1 and the
    // code stays -1 with the text of a finished download.
    if (result != CURLE_OK) {
        code = result;
    } else if (!stored) {
        code = CURLE_WRITE_ERROR;
    } else {
        curl_off_t length = -1;
        if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0)
            code = 0;
    }
    postDownloadResult(code, "download over", fileName);
}

// libcurl calls this for each received block, always with size 1, so n is the block's byte count.
// Since size never exceeds limit, limit - size cannot wrap. Example: with limit 100, size 90 and a
// 20-byte block, 20 > 10, so 0 is answered and libcurl ends the transfer with CURLE_WRITE_ERROR.
size_t CurlAsset::writeToMemory(void* data, size_t size, size_t count, void* buffer) {
    auto* response = static_cast<ResponseBuffer*>(buffer);
    const size_t n = size * count;
    if (n > response->limit - response->size) {
        // A response that never ends must not take all memory: refused like a block that cannot grow.
        std::printf("response too large (more than %zu bytes)\n", response->limit);
        return 0;
    }
    // One byte more than the body, for the closing zero that lets runUpload read the data as text.
    auto* grown = static_cast<char*>(std::realloc(response->data, response->size + n + 1));
    if (grown == nullptr) {
        std::printf("not enough memory (realloc returned NULL)\n");
        return 0;
    }
    response->data = grown;
    std::memcpy(response->data + response->size, data, n);
    response->size += n;
    response->data[response->size] = '\0';
    return n;
}

// Answering 0 lets the transfer go on; any other value would abort it.
int CurlAsset::ignoreProgress(void* /*clientp*/, double /*downloadTotal*/, double /*downloaded*/,
                              double /*uploadTotal*/, double /*uploaded*/) {
    return 0;
}

// fwrite counts items of size bytes; with libcurl's size of 1 that is bytes. A short count, like
// the 0 for a null file, ends the transfer with CURLE_WRITE_ERROR.
size_t curlWriteToFile(void* data, size_t size, size_t count, void* file) {
    if (file == nullptr) return 0;
    return std::fwrite(data, size, count, static_cast<FILE*>(file));
}

// With no installed call the result is dropped; the caller's reference handling is unchanged.
void CurlAsset::callUploadHandler(int handler, int32_t code, const std::string& text) {
    if (uploadResultCall()) uploadResultCall()(this, handler, code, text);
}

// Called from the worker, or from the main thread for a refused or unstarted download. The strings
// are copied into the closure because the caller's may be gone before the next frame.
void CurlAsset::postDownloadResult(int32_t code, const std::string& text, const std::string& fileName,
                                   bool endsTransfer) {
    Director::getInstance()->getScheduler()->performFunctionInCocosThread(
        [this, code, text, fileName, endsTransfer] {
            if (endsTransfer) transferRunning = false;
            callLuaFunction(code, text, fileName);
            release();
        });
}

// Runs only inside postDownloadResult's closure, on the main thread.
void CurlAsset::callLuaFunction(int32_t code, const std::string& text, const std::string& fileName) {
    if (downloadResultCall()) downloadResultCall()(luaFuncName, code, text, fileName);
}

}  // namespace cocos2d

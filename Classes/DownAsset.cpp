/*
 * Runs one download per object on a worker thread of its own. create takes a reference for the
 * worker and starts run, which makes the folder, opens the file, hands it to transfer and posts
 * one final report before handing the worker's reference back to the main thread. While libcurl
 * works, onCurlProgress turns byte counts into percents and onProgress passes the even ones to
 * postResult, which every report goes through.
 */
#include "DownAsset.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>

#include "TransferSettings.h"
#include "WorkerSupport.h"
#include "base/FileUtils.h"
#include "quorlink/CMessage.h"
#include "quorlink/IQuorlink.h"

namespace cocos2d {

CDownAsset::CDownAsset(const std::string& url, const std::string& folder, const std::string& fileName,
                       int32_t handler)
    : url(url), dir(folder), fileName(fileName), handlerRef(handler) {}

CDownAsset::~CDownAsset() = default;

void CDownAsset::create(const std::string& url, const std::string& fileName, const std::string& folder,
                        int32_t handler) {
    // create receives the file name before the folder; the constructor takes the folder first, so
    // the order is swapped here.
    auto* asset = new CDownAsset(url, folder, fileName, handler);
    asset->autorelease();
    asset->retain();  // the worker's reference
    // The lambda holds only the raw pointer; the reference taken just above keeps the object alive
    // until run hands it back.
    if (!startDetachedWorker([asset] { asset->run(); })) {
        // No thread: the one final report, and the worker's reference goes as it would have.
        asset->postResult(DOWN_FAILED, 0);
        releaseOnMainThread(asset);
    }
}

void CDownAsset::run() {
    FileUtils* files = FileUtils::getInstance();
    if (!files->createDirectory(dir)) {
        postResult(DOWN_DIR_ERROR, 0);
    } else if (FILE* file =
                   std::fopen(files->getSuitableFOpen(joinFolderPath(dir, fileName)).c_str(), "wb+")) {
        int result = transfer(file);
        // Closing writes the C library's last buffer: a file that was not stored whole is a failed
        // download, like a short write during the transfer.
        if (std::fclose(file) != 0 && result == 0) result = CURLE_WRITE_ERROR;
        // Only transfer's -1 (no libcurl handle) lands here; every other nonzero code becomes
        // DOWN_FAILED's value, for example 91 for a status other than 200.
        if (result < 0) {
            postResult(DOWN_CURL_ERROR, 0);
        } else {
            postResult(result == 0 ? DOWN_DONE : DOWN_FAILED, result == 0 ? 0 : result);
        }
    } else {
        postResult(DOWN_FILE_ERROR, 0);
    }
    // This is run's last step, and nothing touches the object after it, because the main thread
    // may destroy it once the reference arrives.
    releaseOnMainThread(this);
}

int CDownAsset::transfer(FILE* file) {
    CURL* curl = curl_easy_init();
    if (curl == nullptr) return -1;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // libcurl calls its write callback as (data, 1, count, file), which fits fwrite. A short write
    // returns less than count, so libcurl stops with CURLE_WRITE_ERROR.
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &::fwrite);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // The double-valued progress callback: libcurl still serves it, and the percents come from it.
    curl_easy_setopt(curl, CURLOPT_PROGRESSFUNCTION, &CDownAsset::onCurlProgress);
#pragma GCC diagnostic pop
    curl_easy_setopt(curl, CURLOPT_PROGRESSDATA, this);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, DOWN_ASSET_TIMEOUT);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, DOWN_ASSET_TIMEOUT);
    velmora::applyTransferLimits(curl);

    int result = curl_easy_perform(curl);
    if (result == CURLE_OK) {
        long status = 0;
        // A transfer that libcurl finished can still fail here: a status it cannot read, or any
        // status but 200, becomes DOWN_HTTP_NOT_OK.
        if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200) {
            result = DOWN_HTTP_NOT_OK;
        } else {
            curl_off_t length = 0;
            // The result becomes this query's own code, which is 0 when it succeeds.
            result = curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        }
    }
    curl_easy_cleanup(curl);
    return result;
}

void CDownAsset::postResult(int32_t code, int32_t value) {
    if (handlerRef == 0) return;
    if (IQuorlink* service = GetQuorlink()) {
        service->HandleMessage(MSG_KIND_DOWNLOAD, handlerRef, static_cast<uint16_t>(code),
                               static_cast<uint16_t>(value), nullptr, 0);
    }
}

int CDownAsset::onCurlProgress(void* clientp, double downloadTotal, double downloaded, double /*uploadTotal*/,
                               double /*uploaded*/) {
    // A total of 0 means the size is not known yet, and the test keeps the division from running
    // on it. For example, 512 of 1024 bytes gives 50.
    if (downloadTotal > 0.000001 && clientp != nullptr) {
        // A percent never goes past 100, whatever the server announced (and the conversion stays defined).
        const double percent = std::min(downloaded / downloadTotal * 100.0, 100.0);
        static_cast<CDownAsset*>(clientp)->onProgress(static_cast<int32_t>(percent));
    }
    // Returning 0 lets the transfer go on; any other value would abort it.
    return 0;
}

void CDownAsset::onProgress(int32_t percent) {
    if (percent == lastPercent) return;
    lastPercent = percent;
    // Repeats are dropped, and odd percents are remembered but not posted. lastPercent starts at
    // 0, so a percent of 0 is never posted.
    if (percent % 2 == 0) postResult(DOWN_PROGRESS, percent);
}

}  // namespace cocos2d

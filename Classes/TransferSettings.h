#pragma once

// The limits that every HTTP transfer of the program works under, in one place: CurlAsset's uploads
// and downloads and downFileAsync's downloads. (The time-outs stay with each service, since scripts
// pass CurlAsset's and downFileAsync has its own.)
//
//   schemes           http and https only (kTransferSchemes), for the first URL and for every
//                     redirect; any other one (file, ftp...) ends the transfer with libcurl's
//                     CURLE_UNSUPPORTED_PROTOCOL before a byte of it is read
//   redirects         at most `maxRedirects` in one transfer; one more ends it with libcurl's
//                     CURLE_TOO_MANY_REDIRECTS
//   upload response   at most `uploadResponseLimit` bytes of an upload's response are kept in
//                     memory; more ends the upload with libcurl's CURLE_WRITE_ERROR
//
// Thread safety: every function may be called from any thread; a transfer reads the settings when it
// starts, so a change applies to the transfers started afterwards.

#include <curl/curl.h>

#include <cstddef>

namespace velmora {

/// The schemes a transfer may use, in libcurl's list form.
constexpr const char* kTransferSchemes = "http,https";

struct TransferSettings {
    long maxRedirects = 30;
    size_t uploadResponseLimit = size_t{64} << 20;  // 64 MiB
};

/// The settings in force (the defaults unless others were applied).
TransferSettings transferSettings();

/// Puts `settings` in force for the transfers started from now on.
void applyTransferSettings(const TransferSettings& settings);

/// Sets the schemes and the redirect limit in force on `curl` for its next transfer.
void applyTransferLimits(CURL* curl);

/// libcurl's global set-up, once per process. Called on the main thread at start-up, before any
/// transfer can start: libcurl does not promise that its set-up is thread-safe in every build, and
/// otherwise the first transfers would run it on their worker threads. Later calls do nothing.
void startTransferLibrary();

}  // namespace velmora

// CurlAsset from scripts: multipart uploads parsed back from a loopback echo, downloads into files, the
// early failures, argument shapes, references, the refusal of an unverifiable certificate, and the
// limits that hold against a hostile server or a full disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "HttpTestServer.h"
#include "NetTestSupport.h"
#include "BridgeScripts.h"
#include "TempFolder.h"
#include "TransferSettings.h"

namespace fs = std::filesystem;
using net_test::quoted;
using net_test::server;
using test_support::HttpTestServer;
using test_support::readFile;
using test_support::TempFolder;

namespace {

// Defines the script globals the tests read back. uploads maps each name given to uploadHandler to
// that upload's object, code and text, and downloads collects "code|text|fileName" strings from
// onDownload in order of arrival. Each test calls this again, so both tables start empty. An empty
// answer from run means the chunk ran without an error.
void loadHelpers(const test_support::TestScriptHost& host) {
    EXPECT_EQ(host.run(R"(
uploads = {}
function uploadHandler(name)
  return function(obj, code, text)
    uploads[name] = { obj = obj, code = code, text = text }
  end
end
downloads = {}
function onDownload(code, text, fileName)
  table.insert(downloads, code .. '|' .. text .. '|' .. fileName)
end
)"),
              "");
}

// Uploads a one-part form to `url` (the object's file is `file`), with `timeouts` as the further
// arguments of uploadFile (", 5, 0" or empty); answers the handler's "code text", or why none came.
std::string uploadOnce(const test_support::TestScriptHost& host, const std::string& url,
                       const std::string& file, const std::string& name, const std::string& timeouts) {
    // The chunk makes a local uploader, adds one field and starts the upload. timeouts is pasted
    // right after the handler, so ", 5, 0" becomes uploadFile(handler, 5, 0) and "" passes the
    // handler alone. A script error comes back as the answer instead of a code.
    const std::string error =
        host.run("local up = CurlAsset:createUploader(" + quoted(url) + ", " + quoted(file) +
                 ")\n"
                 "up:addToForm('k', 'v')\n"
                 "up:uploadFile(uploadHandler('" +
                 name + "')" + timeouts + ")");
    if (!error.empty()) return error;
    // The handler only fires while frames are pumped. If uploads[name] never appears, the caller
    // compares this text and sees a readable mismatch.
    if (!host.pumpUntil("uploads." + name + " ~= nil")) return "no result in time";
    // The answer joins code and text with one space, such as "0 abc", the same form as the cases'
    // code + " " + text.
    return host.eval("uploads." + name + ".code .. ' ' .. uploads." + name + ".text");
}

// One part of a multipart body: its headers (lower-case names) and content.
struct Part {
    // Keys are header names lower-cased as parsed, and values are the text after ": ". A header
    // repeated in one part keeps its last value.
    std::map<std::string, std::string> headers;
    // The bytes between the part's blank line and the CRLF in front of the next delimiter, taken
    // unchanged, so bytes such as \xff\x01 survive.
    std::string content;
};

// Parses the echo: the request's content type line, then the multipart body it announced.
std::vector<Part> parseMultipart(const std::string& echo) {
    // An empty vector comes back when the first line is not a multipart/form-data type naming a
    // boundary, so a wrong content type shows up as a failed size check in the callers.
    std::vector<Part> parts;
    const size_t lineEnd = echo.find("\r\n");
    const std::string type = echo.substr(0, lineEnd);
    const size_t at = type.find("boundary=");
    // rfind(..., 0) == 0 holds only when the line starts with multipart/form-data.
    if (lineEnd == std::string::npos || at == std::string::npos ||
        type.rfind("multipart/form-data", 0) != 0) {
        return parts;
    }
    // at + 9 skips the nine characters of "boundary=", so "multipart/form-data; boundary=XYZ"
    // gives the delimiter "--XYZ".
    const std::string delimiter = "--" + type.substr(at + 9);
    const std::string body = echo.substr(lineEnd + 2);
    // pos sits on each delimiter in turn. guard stops the loop after 100 parts, so a body that
    // never closes still ends.
    size_t pos = body.find(delimiter);
    for (int guard = 0; pos != std::string::npos && guard < 100; ++guard) {
        pos += delimiter.size();
        if (body.compare(pos, 2, "--") == 0) break;  // the closing delimiter
        pos += 2;                                    // CRLF
        // A part's headers end at its first blank line. The next part is found as CRLF plus
        // delimiter, searched from there, because the content's last CRLF belongs to the boundary.
        const size_t headersEnd = body.find("\r\n\r\n", pos);
        const size_t next = body.find("\r\n" + delimiter, headersEnd);
        // A part with no blank line or no following delimiter ends the parse, and that part is
        // dropped.
        if (headersEnd == std::string::npos || next == std::string::npos) break;
        Part part;
        size_t line = pos;
        // Each header runs to its CRLF, clipped at headersEnd for the last header, and the next
        // one starts two bytes past that end.
        while (line < headersEnd) {
            const size_t end = body.find("\r\n", line);
            const std::string header = body.substr(line, std::min(end, headersEnd) - line);
            const size_t colon = header.find(':');
            std::string key = header.substr(0, colon);
            for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            part.headers[key] = header.substr(colon + 2);
            line = std::min(end, headersEnd) + 2;
        }
        // headersEnd + 4 skips the blank line. The length stops before the CRLF that comes ahead
        // of the next delimiter.
        part.content = body.substr(headersEnd + 4, next - headersEnd - 4);
        parts.push_back(part);
        // next + 2 lands on the next delimiter, so the loop's next step adds the delimiter's size
        // and then checks for the closing "--".
        pos = next + 2;
    }
    return parts;
}

}  // namespace

// Sends two text fields and a file field to the echo endpoint. Its answer, the content type line
// and then the body, is split by parseMultipart to check each part's headers and bytes.
TEST(CurlAsset, UploadsSendEveryFormPartAsMultipart) {
    test_support::TestScriptHost& host = bridge_test::bridgeHost();
    loadHelpers(host);
    ASSERT_TRUE(server().ok());
    const TempFolder tmp("velmora-curl");
    const std::string file = tmp.write("photo.bin", "file bytes \xff\x01");

    // up is a global and retained, so it outlives the chunk. Each addTo call answers a code, and
    // uploadFile answers its own last argument.
    EXPECT_EQ(
        host.run("up = CurlAsset:createUploader(" + quoted(server().url("/echo")) + ", " + quoted(file) +
                 ")\n"
                 "up:retain()\n"
                 "codes = { up:addToForm('user', 'alice'), up:addToForm('note', 'hello', 'text/plain'),\n"
                 "          up:addToFileForm('photo', " +
                 quoted(file) +
                 ", 'image/png') }\n"
                 "back = up:uploadFile(uploadHandler('form'), 5, 20)"),
        "");
    EXPECT_EQ(host.eval("table.concat(codes, ',')"), "0,0,0");
    EXPECT_EQ(host.number("back"), 20);  // the call's own last argument
    ASSERT_TRUE(host.pumpUntil("uploads.form ~= nil"));
    EXPECT_EQ(host.number("uploads.form.code"), 0);
    // The handler gets the uploader itself as its first argument.
    EXPECT_TRUE(host.truth("uploads.form.obj == up"));

    const std::vector<Part> parts = parseMultipart(host.eval("uploads.form.text"));
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].headers.at("content-disposition"), "form-data; name=\"user\"");
    // A plain field given no content type carries no Content-Type header at all.
    EXPECT_EQ(parts[0].headers.count("content-type"), 0u);
    EXPECT_EQ(parts[0].content, "alice");
    EXPECT_EQ(parts[1].headers.at("content-type"), "text/plain");
    EXPECT_EQ(parts[1].content, "hello");
    // A file field names the file by its base name, not by the full path that was passed in.
    EXPECT_EQ(parts[2].headers.at("content-disposition"),
              "form-data; name=\"photo\"; filename=\"photo.bin\"");
    EXPECT_EQ(parts[2].headers.at("content-type"), "image/png");
    EXPECT_EQ(parts[2].content, "file bytes \xff\x01");

    // Options stay on the handle: a download on the uploader still posts the form, and its result
    // goes nowhere (an uploader names no global function).
    EXPECT_EQ(host.run("up:downloadFile(" + quoted(tmp.path()) + ", 'again.txt')"), "");
    // The download runs across frames. Finding "alice" in the stored file shows that the form was
    // posted a second time.
    ASSERT_TRUE(
        host.framesUntil([&] { return readFile(tmp / "again.txt").find("alice") != std::string::npos; }));
    EXPECT_EQ(parseMultipart(readFile(tmp / "again.txt")).size(), 3u);
    // The script's own reference keeps the object alive past both results.
    for (int i = 0; i < 10; ++i) host.frame();
    // Ten frames after both results the object still exists, and its count is 1, the script's own
    // retain.
    EXPECT_EQ(host.eval("tolua.type(up)"), "cc.CurlAsset");
    EXPECT_EQ(host.number("up:getReferenceCount()"), 1);
    // Balances the retain made above.
    EXPECT_EQ(host.run("up:release()"), "");
}

// Uploads the same file to several endpoints and compares the handler's "code text". A local TLS
// server with a freshly made self-signed certificate supplies the refused case.
TEST(CurlAsset, UploadResultsFollowTheExchange) {
    test_support::TestScriptHost& host = bridge_test::bridgeHost();
    loadHelpers(host);
    const TempFolder tmp("velmora-curl");
    const std::string file = tmp.write("f.txt", "content");
    const TempFolder certs("velmora-certs");
    ASSERT_TRUE(test_support::makeSelfSignedCertificate(certs.path()));
    HttpTestServer tls({certs / "cert.pem", certs / "key.pem", ""});
    ASSERT_TRUE(tls.ok());

    struct Case {
        const char* name;
        std::string url;
        std::string code, text;
    };
    const std::vector<Case> cases = {
        {"an error page still counts as an exchange", server().url("/missing"), "0", "upload refused"},
        {"the body ends at its first zero byte", server().url("/zero"), "0", "abc"},
        {"a self-signed certificate is refused", tls.url("/echo"), "60", "curl form add error : 60"},
        {"nobody listens", "http://127.0.0.1:1/", "7", "curl form add error : 7"},
    };
    // n gives each case its own handler name (u1, u2, ...), so a late result from one case cannot
    // end the next case's wait.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(uploadOnce(host, c.url, file, "u" + std::to_string(++n), ""), c.code + " " + c.text);
    }
}

// Both failures reach their handlers while run is still going: no frame is pumped before the
// results are read.
TEST(CurlAsset, EarlyUploadFailuresAnswerAtOnce) {
    test_support::TestScriptHost& host = bridge_test::bridgeHost();
    loadHelpers(host);
    const TempFolder tmp("velmora-curl");
    const std::string missing = tmp / "missing.txt";
    const std::string file = tmp.write("f.txt", "content");

    EXPECT_EQ(host.run("local up = CurlAsset:createUploader('http://127.0.0.1:1/', " + quoted(missing) +
                       ")\n"
                       "up:addToForm('k', 'v')\n"
                       "missingBack = up:uploadFile(uploadHandler('missing'))"),
              "");
    // A missing file answers -1, with the path in the text. The test also pins that the call's
    // answer is a function.
    EXPECT_EQ(host.eval("uploads.missing.code"), "-1");
    EXPECT_EQ(host.eval("uploads.missing.text"), "upload error: " + missing + " not exist");
    EXPECT_TRUE(host.truth("type(missingBack) == 'function'"));

    EXPECT_EQ(host.run("local up = CurlAsset:createUploader('http://127.0.0.1:1/', " + quoted(file) +
                       ")\n"
                       "noFormBack = up:uploadFile(uploadHandler('noform'), 3)"),
              "");
    // When the file exists but the form has no fields, the upload also answers -1 at once, and the
    // call still answers its last argument, 3.
    EXPECT_EQ(host.eval("uploads.noform.code"), "-1");
    EXPECT_EQ(host.eval("uploads.noform.text"), "curl or post is nullptr");
    EXPECT_EQ(host.number("noFormBack"), 3);
}

TEST(CurlAsset, OneTransferAtATime) {
    // Until the running transfer has delivered its result, the object refuses another one and keeps
    // its form as it is; afterwards it serves the next transfer.
    test_support::TestScriptHost& host = bridge_test::bridgeHost();
    loadHelpers(host);
    const TempFolder tmp("velmora-curl");
    const std::string file = tmp.write("f.txt", "content");
    // One chunk holds every call, so the second upload, the late field and the download are all
    // made while the first upload is still running.
    EXPECT_EQ(
        host.run("busy = CurlAsset:createUploader(" + quoted(server().url("/echo")) + ", " + quoted(file) +
                 ")\n"
                 "busy:retain()\n"
                 "busy:addToForm('k', 'v')\n"
                 "busy:uploadFile(uploadHandler('first'))\n"
                 "busy:uploadFile(uploadHandler('second'))\n"
                 "lateCode = busy:addToForm('late', 'x')\n"
                 "downloads = {}\n"
                 "busy:downloadFile(" +
                 quoted(tmp.path()) + ", 'refused.bin')"),
        "");
    // The refusal reaches its handler during run itself.
    EXPECT_EQ(host.eval("uploads.second.code .. ' ' .. uploads.second.text"), "-1 curl is busy");
    // While busy, addToForm answers 7; when idle it answers 0.
    EXPECT_EQ(host.number("lateCode"), 7);
    ASSERT_TRUE(host.pumpUntil("uploads.first ~= nil"));
    EXPECT_EQ(host.number("uploads.first.code"), 0);
    // The first upload's echo has no 'late' field, so the refused addToForm left the form
    // unchanged.
    EXPECT_EQ(host.eval("uploads.first.text:find('late') == nil"), "true");
    // The refused download never made its file.
    EXPECT_FALSE(fs::exists(tmp / "refused.bin"));

    // Once the first result has arrived, the same object accepts a new upload.
    EXPECT_EQ(host.run("busy:uploadFile(uploadHandler('third'))"), "");
    ASSERT_TRUE(host.pumpUntil("uploads.third ~= nil"));
    EXPECT_EQ(host.number("uploads.third.code"), 0);
    EXPECT_EQ(host.run("busy:release()"), "");
}

// A downloader reports "code|text|fileName" to the global it was created with. Each case checks
// that the call answers its last argument, that nothing is reported during the call, the report
// after pumping, and the stored size.
TEST(CurlAsset, DownloadsReportToTheNamedGlobal) {
    test_support::TestScriptHost& host = bridge_test::bridgeHost();
    loadHelpers(host);
    const TempFolder tmp("velmora-curl");
    fs::create_directories(tmp / "dir/taken");

    struct Case {
        const char* name;
        std::string path, folder, file, report;
        long bytes;  // -1: no file
    };
    const std::vector<Case> cases = {
        {"a length", "/data?size=50000", tmp / "new/folder", "a.bin", "0|download over|a.bin", 50000},
        {"a trailing slash", "/data?size=10", tmp / "new/folder/", "b.bin", "0|download over|b.bin", 10},
        {"chunked: no length", "/chunked?size=70000", tmp / "dir", "c.bin", "-1|download over|c.bin", 70000},
        {"an error page with a length", "/missing", tmp / "dir", "d.bin", "0|download over|d.bin", 25},
        {"an empty body", "/empty", tmp / "dir", "e.bin", "-1|download over|e.bin", 0},
        {"the file cannot be opened", "/data?size=10", tmp / "dir", "taken",
         "-1|open file:" + tmp / "dir/taken" + " error!|taken", -1},
        {"the server stops sending", "/trickle", tmp / "dir", "slow.bin", "28|download over|slow.bin", 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // downloads is cleared for each case, so downloads[1] is always this case's report.
        EXPECT_EQ(host.run("downloads = {}\n"
                           "local down = CurlAsset:createDownloader('onDownload', " +
                           quoted(server().url(c.path)) +
                           ")\n"
                           "back = down:downloadFile(" +
                           quoted(c.folder) + ", " + quoted(c.file) + ", 5)"),
                  "");
        EXPECT_EQ(host.number("back"), 5);
        EXPECT_EQ(host.number("#downloads"), 0);
        // Thirty seconds lets the trickle case end through its time-out.
        ASSERT_TRUE(host.pumpUntil("#downloads > 0", test_support::Seconds(30)));
        EXPECT_EQ(host.eval("downloads[1]"), c.report);
        // Sizes are checked only where a file is expected. In the 'taken' case the name is an
        // existing folder, so no size applies.
        if (c.bytes >= 0) {
            EXPECT_EQ(static_cast<long>(fs::file_size(fs::path(c.folder) / c.file)), c.bytes);
        }
    }

    // An error in the global ends that call only; a global that is no function is skipped.
    EXPECT_EQ(
        host.run("raised = 0\n"
                 "function onDownload() raised = raised + 1; error('boom') end\n"
                 "notAFunction = 5\n"
                 "CurlAsset:createDownloader('notAFunction', " +
                 quoted(server().url("/data?size=1")) + "):downloadFile(" + quoted(tmp.path()) +
                 ", 'y')\n"
                 "CurlAsset:createDownloader('onDownload', " +
                 quoted(server().url("/data?size=1")) + "):downloadFile(" + quoted(tmp.path()) + ", 'x')"),
        "");
    // The global that raises an error is called once. Five more frames must not call it again.
    ASSERT_TRUE(host.pumpUntil("raised == 1"));
    for (int i = 0; i < 5; ++i) host.frame();
    EXPECT_EQ(host.number("raised"), 1);
    // The global that is not a function is left as it was.
    EXPECT_EQ(host.eval("type(notAFunction)"), "number");
}

// Each expression is evaluated to a string. With the wrong object, a missing argument or too many
// arguments, the call answers nothing or nil. addToForm takes numbers as field name and value and
// answers 0.
TEST(CurlAsset, ArgumentShapes) {
    test_support::TestScriptHost& host = bridge_test::bridgeHost();
    loadHelpers(host);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"nvals(CurlAsset:createUploader('u'))", "1"},
        {"tostring(CurlAsset:createUploader('u'))", "nil"},
        {"tostring(CurlAsset:createDownloader('f', 'u', 'extra'))", "nil"},
        {"tolua.type(CurlAsset:createDownloader('f', 'u'))", "cc.CurlAsset"},
        {"nvals(CurlAsset:createUploader('u', 'p'):addToForm('only-name'))", "0"},
        {"nvals(CurlAsset.addToForm(cc.Node:create(), 'a', 'b'))", "0"},
        {"nvals(CurlAsset.uploadFile({}, function() end))", "0"},
        {"nvals(CurlAsset.downloadFile(5, 'a', 'b'))", "0"},
        {"CurlAsset:createUploader('u', 'p'):addToForm(12, 34)", "0"},
    };
    for (const auto& [expression, expected] : cases) {
        EXPECT_EQ(host.eval(expression), expected) << expression;
    }
}

TEST(CurlAsset, HostileServersAndFullDisksEndInAFailure) {
    // Downloads without a limit on their length (time-out 0): each of these ran for ever, copied a
    // local file, or reported a file that was never stored as done.
    test_support::TestScriptHost& host = bridge_test::bridgeHost();
    loadHelpers(host);
    const TempFolder tmp("velmora-curl");
    // Each case gives a URL, folder, file and expected code. The report must carry that code with
    // "download over", and a file inside tmp itself must stay empty.
    for (const net_test::HostileDownload& c : net_test::hostileDownloads(tmp)) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(host.run("downloads = {}\n"
                           "CurlAsset:createDownloader('onDownload', " +
                           quoted(c.url) + "):downloadFile(" + quoted(c.folder) + ", " + quoted(c.file) +
                           ", 5, 0)"),
                  "");
        ASSERT_TRUE(host.pumpUntil("#downloads > 0"));
        EXPECT_EQ(host.eval("downloads[1]"), std::to_string(c.code) + "|download over|" + c.file);
        if (c.folder == tmp.path()) {
            EXPECT_EQ(fs::file_size(tmp / c.file), 0u);
        }
    }
    // After every case, local.txt still holds exactly what it held before.
    EXPECT_EQ(readFile(tmp / "local.txt"), "not for the network");
}

// Each case applies its own uploadResponseLimit and uploads with a time-out of 0. The Restore
// object puts the saved settings back when the test ends, including after a failed ASSERT.
TEST(CurlAsset, UploadsStayWithinTheirLimits) {
    test_support::TestScriptHost& host = bridge_test::bridgeHost();
    loadHelpers(host);
    const TempFolder tmp("velmora-curl");
    const std::string file = tmp.write("f.txt", "content");
    const std::string local = "file://" + tmp.write("local.txt", "not for the network");
    // A small bound, so that the sanitizers' copying reallocations stay quick; the settings in force
    // come back afterwards.
    const velmora::TransferSettings saved = velmora::transferSettings();
    struct Restore {
        velmora::TransferSettings settings;
        ~Restore() { velmora::applyTransferSettings(settings); }
    } restore{saved};

    struct Case {
        const char* name;
        std::string url;
        size_t responseLimit;
        std::string code, text;
    };
    // By these cases, the /zero response fits a limit of 7 and gives "abc", while a limit of 6
    // refuses it.
    const std::vector<Case> cases = {
        {"an endless response, without a time-out", server().url("/endless"), 1 << 20, "23",
         "curl form add error : 23"},
        {"a response as long as the bound is kept", server().url("/zero"), 7, "0", "abc"},
        {"one byte more is refused", server().url("/zero"), 6, "23", "curl form add error : 23"},
        {"a local file", local, saved.uploadResponseLimit, "1", "curl form add error : 1"},
    };
    // n gives each case its own handler name (limit1, limit2, ...).
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        velmora::TransferSettings settings = saved;
        settings.uploadResponseLimit = c.responseLimit;
        velmora::applyTransferSettings(settings);
        // A time-out of 0 means only the response limit can end the endless case.
        EXPECT_EQ(uploadOnce(host, c.url, file, "limit" + std::to_string(++n), ", 5, 0"),
                  c.code + " " + c.text);
    }
    EXPECT_EQ(readFile(tmp / "local.txt"), "not for the network");

    // An uploader follows redirects once a download has set that option on its handle: the redirect
    // limit holds for its uploads as well.
    EXPECT_EQ(
        host.run("looping = CurlAsset:createUploader(" + quoted(server().url("/loop")) + ", " + quoted(file) +
                 ")\n"
                 "looping:retain()\n"
                 "looping:addToForm('k', 'v')\n"
                 "looping:downloadFile(" +
                 quoted(tmp.path()) + ", 'loop.bin', 5, 0)"),
        "");
    // The download's result goes nowhere (an uploader names no global function): its end shows when
    // the transfer's reference is given back.
    ASSERT_TRUE(host.pumpUntil("looping:getReferenceCount() == 1"));
    // The finished download left its redirect option on the handle, so this upload to /loop meets
    // the redirect limit and reports 47.
    EXPECT_EQ(host.run("looping:uploadFile(uploadHandler('loop'), 5, 0)"), "");
    ASSERT_TRUE(host.pumpUntil("uploads.loop ~= nil"));
    EXPECT_EQ(host.eval("uploads.loop.code .. ' ' .. uploads.loop.text"), "47 curl form add error : 47");
    EXPECT_EQ(host.run("looping:release()"), "");
}

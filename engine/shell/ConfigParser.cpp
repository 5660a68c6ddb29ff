/*
 * Reads a JSON config file into the shell's start-up settings. readConfig restores the defaults
 * and parses the whole file, and when its top level is an object, readInitConfig overwrites each
 * valid member of init_cfg. Any failure logs the reason, records it and empties the document, so
 * the defaults stay and getString finds nothing.
 */
#include "shell/ConfigParser.h"

#include <rapidjson/error/en.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "shell/ShellLog.h"
#include "shell/ShellSettings.h"

namespace {

// Accepts any finite number from 1 to kMaxFrameSide, fractions included: 1280.7 passes here and is
// truncated to 1280 by the caller, while 0.5 is refused.
bool isSide(const rapidjson::Value& value) {
    return value.IsNumber() && std::isfinite(value.GetDouble()) && value.GetDouble() >= 1.0 &&
           value.GetDouble() <= shell::kMaxFrameSide;
}

bool isPort(const rapidjson::Value& value) {
    // IsInt rejects numbers held as doubles, so 8080.5 fails, as do 0 and 70000.
    return value.IsInt() && value.GetInt() >= 1 && value.GetInt() <= 65535;
}

}  // namespace

ConfigParser::ConfigParser() {
    resetToDefaults();
}

void ConfigParser::clearDocument() {
    // A fresh document also brings a fresh allocator, so reading again does not pile up memory.
    rapidjson::Document empty;
    empty.SetObject();
    _document.Swap(empty);
}

void ConfigParser::resetToDefaults() {
    clearDocument();
    _lastError.clear();
    _consolePort = shell::kDefaultConsolePort;
    _uploadPort = shell::kDefaultUploadPort;
    _landscape = shell::kDefaultLandscape;
    _entryFile = shell::kDefaultEntryFile;
    _initViewSize = {shell::kDefaultViewWidth, shell::kDefaultViewHeight};
}

bool ConfigParser::readConfig(const std::string& path) {
    // Starting from the defaults means an earlier successful read leaves nothing behind when this
    // one fails.
    resetToDefaults();
    const auto fail = [this, &path](const std::string& why) {
        _lastError = why;
        clearDocument();
        shell::shellLog("config: " + path + ": " + why + "; using the shell's defaults");
        return false;
    };

    std::error_code error;
    // The error_code overloads do not throw; an error makes exists or is_regular_file answer
    // false, which takes the same failure path.
    if (!std::filesystem::exists(path, error)) return fail("no such file");
    if (!std::filesystem::is_regular_file(path, error)) return fail("not a file");
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) return fail("cannot be opened");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only bad() counts as failure, since reading to the end sets eof and may also set fail.
    if (in.bad()) return fail("cannot be read");

    // The iterative parser keeps deeply nested input off the call stack.
    _document.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    if (_document.HasParseError()) {
        std::string why = rapidjson::GetParseError_En(_document.GetParseError());
        // A trailing full stop is dropped so the offset can follow in the same sentence.
        if (!why.empty() && why.back() == '.') why.pop_back();
        return fail("not JSON: " + why + " at offset " + std::to_string(_document.GetErrorOffset()));
    }
    // A valid document whose top level is an array, string or number is refused like a parse
    // error.
    if (!_document.IsObject()) return fail("not a JSON object");

    const auto init = _document.FindMember("init_cfg");
    if (init != _document.MemberEnd()) {
        if (init->value.IsObject()) {
            // A missing or malformed init_cfg still counts as a successful read; the defaults are
            // simply kept.
            readInitConfig(init->value, path);
        } else {
            shell::shellLog("config: " + path + ": \"init_cfg\" is not an object, ignored");
        }
    }
    return true;
}

void ConfigParser::readInitConfig(const rapidjson::Value& init, const std::string& path) {
    const auto skip = [&path](const char* member, const char* expected) {
        shell::shellLog("config: " + path + ": \"" + member + "\" is not " + expected + ", default kept");
    };
    // Each member is optional; a present one of the wrong kind keeps the default.
    const auto member = [&init](const char* name) -> const rapidjson::Value* {
        const auto found = init.FindMember(name);
        return found == init.MemberEnd() ? nullptr : &found->value;
    };

    if (const auto* width = member("width")) {
        if (isSide(*width)) {
            _initViewSize.width = static_cast<float>(std::trunc(width->GetDouble()));
        } else {
            skip("width", "a size from 1 to 100000");
        }
    }
    if (const auto* height = member("height")) {
        if (isSide(*height)) {
            _initViewSize.height = static_cast<float>(std::trunc(height->GetDouble()));
        } else {
            skip("height", "a size from 1 to 100000");
        }
    }
    if (const auto* landscape = member("isLandscape")) {
        if (landscape->IsBool()) {
            _landscape = landscape->GetBool();
        } else {
            skip("isLandscape", "true or false");
        }
    }
    if (const auto* entry = member("entry")) {
        if (entry->IsString() && entry->GetStringLength() > 0) {
            // Assigning with the stored length keeps the whole string even if it holds a NUL.
            _entryFile.assign(entry->GetString(), entry->GetStringLength());
        } else {
            skip("entry", "a file name");
        }
    }
    if (const auto* port = member("consolePort")) {
        if (isPort(*port)) {
            _consolePort = port->GetInt();
        } else {
            skip("consolePort", "a port from 1 to 65535");
        }
    }
    if (const auto* port = member("uploadPort")) {
        if (isPort(*port)) {
            _uploadPort = port->GetInt();
        } else {
            skip("uploadPort", "a port from 1 to 65535");
        }
    }
}

// Reads top-level members only; whenever the answer is false, *value is left untouched.
bool ConfigParser::getString(const char* name, std::string* value) const {
    if (!_document.IsObject()) return false;
    const auto found = _document.FindMember(name);
    if (found == _document.MemberEnd() || !found->value.IsString()) return false;
    value->assign(found->value.GetString(), found->value.GetStringLength());
    return true;
}

#pragma once

#include <rapidjson/document.h>

#include <string>

#include "shell/ProjectConfig.h"

/// The reader of a project's "config.json".
///
/// The file is a JSON object. The shell reads the members of its "init_cfg" object; every one is
/// optional and one that is missing or of the wrong kind keeps the shell's default:
///
///     {
///       "init_cfg": {
///         "width": 1280, "height": 720,   // initial view size, whole pixels above 0
///         "isLandscape": true,            // orientation of the view
///         "entry": "base/src/main.lua",   // entry script
///         "consolePort": 6010,            // development console port, 1 to 65535
///         "uploadPort": 6020              // development upload port, 1 to 65535
///       }
///     }
///
/// Other members are kept in the parsed document for start-up code to read (getString), so a
/// project can carry further settings in the same file. A missing file, or one that is not a JSON
/// object, leaves every value at the shell's default and is reported in the log.
///
/// The shell owns one reader; it is used on the main thread only.
class ConfigParser {
public:
    ConfigParser();

    /// Reads the file at `path`, replacing everything read before. Answers true when the file was
    /// read as a JSON object (members of the wrong kind are reported and skipped); false, with the
    /// shell's defaults in place, when it is missing or is not a JSON object.
    bool readConfig(const std::string& path);

    int getConsolePort() const { return _consolePort; }
    int getUploadPort() const { return _uploadPort; }
    bool isLandscape() const { return _landscape; }
    const std::string& getEntryFile() const { return _entryFile; }

    /// The initial view size: the file's, until the shell sets the size it actually uses.
    FrameSize getInitViewSize() const { return _initViewSize; }
    void setInitViewSize(FrameSize size) { _initViewSize = size; }

    /// The parsed document: an empty object while no file was read.
    const rapidjson::Document& getDocument() const { return _document; }

    /// Copies the top-level string member `name` into `value`; false when there is no such string.
    /// The value is never logged, so the member may hold a secret.
    bool getString(const char* name, std::string* value) const;

    /// What went wrong with the last file, or an empty text.
    const std::string& getLastError() const { return _lastError; }

private:
    void clearDocument();
    void resetToDefaults();
    void readInitConfig(const rapidjson::Value& init, const std::string& path);

    rapidjson::Document _document;  // the whole file, or an empty object
    std::string _lastError;         // last problem with the file
    int _consolePort;               // "consolePort"
    int _uploadPort;                // "uploadPort"
    bool _landscape;                // "isLandscape"
    std::string _entryFile;         // "entry"
    FrameSize _initViewSize;        // "width" x "height", later the size the shell uses
};

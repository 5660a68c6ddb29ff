#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

/// A fresh folder under the system's temporary folder, removed with everything in it at the end of
/// the scope.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-shell-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        _path = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    /// The folder's absolute path, without a trailing separator.
    const std::string& path() const { return _path; }

    /// Writes `content` into the file `name` inside the folder; answers its full path.
    std::string write(const std::string& name, const std::string& content) const {
        const std::string full = _path + "/" + name;
        std::ofstream out(full, std::ios::binary);
        out << content;
        return full;
    }

private:
    std::string _path;
};

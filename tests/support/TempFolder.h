#pragma once

// Files for tests: a fresh temporary folder that is removed with everything in it when the object goes,
// and whole-file reads and writes. Header-only, so that any test, benchmark or fuzz target can use it.

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace test_support {

/// Writes bytes to a file, replacing it and making missing parent folders; throws when it cannot.
inline void writeFile(const std::string& path, const std::string& bytes) {
    const std::filesystem::path file(path);
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

inline void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    writeFile(path, std::string(bytes.begin(), bytes.end()));
}

/// The whole content of a file; empty when it cannot be read.
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<unsigned char> readBytes(const std::string& path) {
    const std::string bytes = readFile(path);
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

/// The bytes of the regular files below the folder `root`, symbolic links not followed; what cannot be
/// listed counts as nothing.
inline uintmax_t bytesBelow(const std::string& root) {
    uintmax_t total = 0;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(root, error), end; !error && it != end;
         it.increment(error)) {
        if (it->symlink_status().type() == std::filesystem::file_type::regular) total += it->file_size(error);
    }
    return total;
}

/// A fresh folder under the system's temporary folder (TMPDIR when set), owned by this object: the
/// folder and everything in it go when the object goes. Not copyable.
class TempFolder {
public:
    /// `prefix` starts the folder's name, so that a left-over folder tells which program made it.
    explicit TempFolder(const std::string& prefix = "velmora-test") {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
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
    /// The folder's absolute path followed by "/", ready to have a name appended.
    std::string dir() const { return _path + "/"; }
    /// The full path of `name` (which may hold subfolders) inside the folder.
    std::string operator/(const std::string& name) const { return _path + "/" + name; }

    /// Writes `bytes` into the file `name` inside the folder (making subfolders); answers its full path.
    std::string write(const std::string& name, const std::string& bytes) const {
        const std::string full = *this / name;
        writeFile(full, bytes);
        return full;
    }

private:
    std::string _path;
};

}  // namespace test_support

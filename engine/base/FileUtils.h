#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "base/Data.h"
#include "base/Value.h"

namespace cocos2d {

/// The engine's file access: where resources are found, where the program may write, and whole-file
/// reads and writes.
///
/// Resource lookup: an absolute path (one starting with "/") is used as it is. A relative name is
/// looked for under each search path in order, then under the default resource root; the first
/// existing file or folder wins. Relative search paths are taken relative to the default resource root
/// at the time of the lookup. Paths held here (root, search paths, writable path) end with "/".
///
/// Thread safety: every member may be called from any thread. The paths are guarded by one mutex and
/// copied out before any file is touched, so slow file work never holds the lock.
/// The single instance lives until the process ends, so detached workers may still use it at exit.
class FileUtils {
public:
    static FileUtils* getInstance();

    // --- Paths -------------------------------------------------------------------------------------

    /// The default resource root; initially the folder of the running program.
    std::string getDefaultResourceRootPath() const;
    /// Sets the root ("/" appended when missing; an empty text means the working directory).
    void setDefaultResourceRootPath(const std::string& path);

    /// Replaces the search paths; each gets a trailing "/"; duplicates are kept once.
    void setSearchPaths(const std::vector<std::string>& paths);
    /// Adds one search path at the end, or at the front when `front`; a path already present moves
    /// to the requested end. An empty path is ignored.
    void addSearchPath(const std::string& path, bool front = false);
    /// The search paths as set (each ending with "/"), without the default resource root.
    std::vector<std::string> getSearchPaths() const;

    /// The folder where the program may write; ends with "/". Initially the program's folder.
    std::string getWritablePath() const;
    /// Sets the writable folder ("/" appended when missing). The folder is not created here.
    void setWritablePath(const std::string& path);

    /// Whether a lookup that finds nothing is logged ("fullPathForFilename: file not found: ...").
    /// True initially.
    void setPopupNotify(bool notify);
    bool isPopupNotify() const;

    /// The full path of a resource (see the class comment); "" when nothing exists under the name.
    /// An absolute path is returned as it is, whether or not it exists.
    std::string fullPathForFilename(const std::string& filename) const;
    /// True for a path starting with "/".
    bool isAbsolutePath(const std::string& path) const;
    /// The path in the form the C library's fopen takes (unchanged on this platform).
    std::string getSuitableFOpen(const std::string& filenameUtf8) const;

    // --- Queries -----------------------------------------------------------------------------------

    /// True when the name (absolute, or found by lookup) is an existing file that is not a folder.
    bool isFileExist(const std::string& filename) const;
    /// True when the path (absolute, or found by lookup) is an existing folder.
    bool isDirectoryExist(const std::string& dirPath) const;
    /// The size in bytes of the file (absolute, or found by lookup); -1 when it is not a file.
    long getFileSize(const std::string& filepath) const;

    // --- Folders and files -------------------------------------------------------------------------

    /// Creates the folder and every missing level above it. True when the folder exists afterwards,
    /// also when it existed before; false when a level cannot be made or is a file, with errno telling
    /// why (ENOTDIR for a file in the way). Relative paths are taken from the working directory.
    bool createDirectory(const std::string& dirPath) const;
    /// Removes the folder with everything inside it (symbolic links are removed, never followed).
    /// True when the folder is gone afterwards.
    bool removeDirectory(const std::string& dirPath) const;
    /// Removes one file (not a folder). True on success.
    bool removeFile(const std::string& filepath) const;
    /// Renames `path`/`oldname` to `path`/`name` ("/" inserted when `path` lacks it).
    bool renameFile(const std::string& path, const std::string& oldname, const std::string& name) const;
    /// Renames (moves) a file, replacing an existing file at the new path. True on success.
    bool renameFile(const std::string& oldfullpath, const std::string& newfullpath) const;

    // --- Whole-file reads --------------------------------------------------------------------------
    // Only regular files are read: a device ("/dev/zero"), a pipe or a socket is refused, and so is a
    // file larger than a signed size can hold. A refused or failed read gives the same result as a
    // missing file, except through the getStringFromFile that reports a status.

    /// The whole file (absolute, or found by lookup); an empty (null) block when it cannot be read.
    Data getDataFromFile(const std::string& filename) const;
    /// The whole file in a buffer allocated with malloc, which the caller frees with `free`; `size`
    /// receives its length. Null and a size of 0 when the file cannot be read or is empty. `mode` is the
    /// fopen mode ("rb"; "r" reads the same bytes on this platform).
    unsigned char* getFileData(const std::string& filename, const char* mode, ssize_t* size) const;
    /// The whole file as text (it may hold zero bytes); "" when it cannot be read.
    std::string getStringFromFile(const std::string& filename) const;

    /// How a whole-file read ended.
    enum class ReadStatus {
        Read,        // the whole file was read (it may be empty)
        Missing,     // nothing is there: no such file, a folder on the way is missing or is a file, or a
                     // relative name that no lookup finds (ENOENT, ENOTDIR)
        Unreadable,  // something is there but cannot be read whole: no permission, no free descriptor,
                     // an I/O error, a folder (EISDIR), a device, pipe or socket (EINVAL), too large
                     // (EFBIG); errno tells why
    };
    /// The whole file as text, and in `status` how the read ended. A writer that replaces a file with
    /// what it read plus its own change needs this: "" from a file that is not there means "start
    /// anew", but "" from a file that is there and cannot be read would replace what it never saw.
    std::string getStringFromFile(const std::string& filename, ReadStatus* status) const;

    // --- Whole-file writes -------------------------------------------------------------------------
    // Each write goes to a new file beside the target that then replaces it, so a failed write
    // leaves the old file as it was. Relative paths are taken from the working directory.

    bool writeStringToFile(const std::string& text, const std::string& fullPath) const;
    bool writeDataToFile(const Data& data, const std::string& fullPath) const;

    // --- Property lists ----------------------------------------------------------------------------

    /// Reads an XML property list whose root is a dictionary. A missing file, a file that is not such
    /// a property list, or one with unsupported content gives an empty map.
    ValueMap getValueMapFromFile(const std::string& filename) const;
    /// Writes the dictionary as an XML property list (keys sorted, so equal maps give equal files).
    bool writeToFile(const ValueMap& dict, const std::string& fullPath) const;

private:
    FileUtils();

    struct Paths {
        std::string root;
        std::vector<std::string> searchPaths;
        std::string writablePath;
        bool popupNotify = true;
    };
    Paths snapshot() const;
    std::string resolve(const std::string& filename, int kind) const;

    mutable std::mutex _mutex;
    Paths _paths;
};

}  // namespace cocos2d

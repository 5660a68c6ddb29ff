#pragma once

// Folder creation and recursive removal for the script globals createDirectory and removeDirectory.
//
// The removal walk never changes the process's working directory: download, unpacking and log workers
// resolve relative paths against it at the same time. It works on open folder handles instead, so a
// relative path means the same folder throughout, and it never follows a symbolic link: a link inside
// the tree is removed as an entry, a link given as the folder itself is not entered.
//
// Every entry goes, dot-named ones included ("." and ".." are the only names passed over). What the walk
// leaves: entries it cannot remove, and entries whose joined path would be longer than kMaxWalkPath
// characters, and so the folders holding them. Each entry it tries to remove, also one that then stays,
// is printed to standard output ("remove file: %s", "remove dir: %s"). Any thread.

#include <cstddef>
#include <string>

/// The longest joined path (folder, "/", name) that the walk handles; longer entries stay.
constexpr size_t kMaxWalkPath = 259;

/// Creates the folder and every missing level above it (FileUtils::createDirectory): true when it
/// exists afterwards.
bool makeDirectory(const std::string& path);

/// Removes the folder's contents (removeDirectoryContents), then the folder itself when it is empty.
/// True when nothing stands at the path afterwards: the folder is gone whole, or nothing was there to
/// begin with ("chdir failed: <path>" is printed then). False when the folder, or whatever else stands
/// at its name (a file, a symbolic link, which is never entered), is still there: something inside could
/// not be removed, its listing could not be opened, or a file was named in place of a folder.
bool removeDirectoryTree(const std::string& path);

/// Removes what the folder holds, sub-folders depth first. A folder that cannot be entered (missing,
/// not a folder, a symbolic link, behind a folder it may not search) prints "chdir failed: <path>" and
/// answers true with nothing removed; a folder entered but not listable (its own read or search right
/// missing) prints nothing and answers false. Otherwise true, whatever stayed:
/// the caller looks at what stands.
/// Entries that are folders are walked and then removed; every other entry (files, symbolic links,
/// devices) is removed as a file.
bool removeDirectoryContents(const std::string& path);

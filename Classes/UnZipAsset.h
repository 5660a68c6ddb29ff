#pragma once

// CUnZipAsset: one unpacking of a zip archive into a folder, started by the script function
// unZipAsync, on a detached worker thread of its own.
//
// The worker creates the destination folder, unpacks the archive with unzipArchiveToFolder, and posts
// one message of kind MSG_KIND_UNZIP into the connection service's queue: id = the handler reference,
// main command 1 on success and 0 on failure, sub command 0. CClientKernel delivers it on the main
// thread as handler(1, 0) or handler(0, 0). With handler 0 nothing is posted. Nothing is printed but
// the entries refused for a symbolic link on their path and the entries left out unread (encrypted, or
// of another compression method).
//
// Ownership: the object is never handed to scripts. `create` leaves it with one reference in the
// autorelease pool and one for the worker, which the worker hands back to the main thread when it has
// posted; the object is always destroyed on the main thread.

#include <cstddef>
#include <cstdint>
#include <string>

#include "2d/Node.h"

namespace cocos2d {

/// The largest piece of one entry that is read and written at once (5 MiB).
constexpr size_t UNZIP_CHUNK_SIZE = 5242880;

/// Unpacks the zip archive at `zipPath` (read whole through FileUtils, then through the engine's zip
/// reader) into `destFolder` ("/" appended when missing). Any thread.
///
/// Entries are unpacked in the archive's order; a name ending in "/" is a folder entry (created with
/// its missing parents; one that exists already is fine), any other a file (created with its missing
/// folders; an existing file is replaced), so archives that list no folder entries unpack whole. Files
/// are copied in pieces of at most UNZIP_CHUNK_SIZE bytes.
///
/// True when every entry was unpacked (an archive without entries too). False when the archive is missing,
/// not a zip archive or one whose entries overlap (nothing is written then; an entry with data whose record
/// points at other bytes inside the archive is read there, so it nearly always overlaps another entry or the
/// central directory), when the destination folder cannot be opened, when walking the entry list fails, when
/// a file or one of its folders, or a folder entry's folder, cannot be created (a file stands where a folder
/// must be, no permission, no room on the disk for a new name: unpacking stops there), and, while the
/// unpacking goes on with the next entry, when an entry's information cannot be read, its name is refused,
/// its path meets a symbolic link, it is damaged (its bytes meet no other entry's, and its local header, at
/// the offset its directory record gives, does not lie whole before the central directory or lacks its
/// signature: placed in the end record or the comment, or past the archive's end, say), or its data reads
/// short, fails, does not match its check sum or cannot be written whole (a full disk; the file keeps what
/// was written), and when an entry is left out unread: one stored with a method other than stored or
/// deflated, or an encrypted one of any size and scheme (no password is ever given). Such an entry is named
/// on the console, once, with why: "unzip: NAME is not unpacked, it is encrypted", or "..., it is compressed
/// with method N" (N its method's number). Files written before a failure stay; no file grows past its
/// entry's declared size.
///
/// Nothing lands outside the destination folder. Refused names: absolute names ("/x", "\x", "C:x"),
/// names with a ".." component (separators "/" and "\"), and names of 260 bytes or more. Below the
/// destination folder (which may itself be a link) no symbolic link is followed: an entry whose folders
/// include one is not unpacked and is logged. Every file is a new file that the unpacking itself has
/// just made (O_EXCL), never one that stood at its name, so a file or link standing there is replaced
/// whole, never written through (a hard link planted at the name included). When other unpackings into
/// the same folder keep taking the name, the file is written under a temporary name and renamed over
/// the entry's name (its bytes so far even when the entry fails): unpackings at the same time do not
/// fail one another, and the last write of an entry stands. A folder at a file entry's name stops the
/// unpacking, and so does a file at a folder entry's name.
bool unzipArchiveToFolder(const std::string& zipPath, const std::string& destFolder);

class CUnZipAsset : public Node {
public:
    /// Starts unpacking `zipPath` into `destFolder` on a new thread; the handler hears of the result
    /// later. Main thread.
    static void create(const std::string& zipPath, const std::string& destFolder, int32_t handler);

    ~CUnZipAsset() override;

    /// The worker's body: folder, unpacking, the one result message, release handed to the main thread.
    void run();

private:
    CUnZipAsset(const std::string& zipPath, const std::string& destFolder, int32_t handler);

    void postResult(bool success);

    const std::string m_strDestFolder;  // destination folder as the script gave it (UTF-8)
    const std::string m_strZipPath;     // archive path as the script gave it (UTF-8)
    const int32_t m_nHandlerRef;        // script handler reference; 0 = none
};

}  // namespace cocos2d

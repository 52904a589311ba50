#pragma once
// Whole-file reading, safe replacement of a file and the backup rotation before it. Every file
// the program writes goes through WriteFileAtomic.
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace clx {

// A file that cannot be read, written or backed up; the message names the file.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr uintmax_t kMaxFileSize = uintmax_t{256} << 20;

// True for an existing regular file (a link to one included); false for an empty name and for
// anything that cannot be looked at.
bool IsRegularFile(const std::filesystem::path& path);

// What a file looked like on disk: a different stamp means someone wrote it (a replacing write
// gives it a new inode even when size and time come out the same).
struct FileStamp {
    bool exists = false;
    uintmax_t size = 0;
    int64_t mtimeNs = 0;
    uint64_t device = 0, inode = 0;
    bool operator==(const FileStamp&) const = default;
};
FileStamp StampOf(const std::filesystem::path& path);

// Reads a whole file; throws FileError when it cannot be read or is larger than maxSize.
std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path, uintmax_t maxSize = kMaxFileSize);

// What a write does with a target that has no write permission.
enum class ReadOnlyTarget { Refuse, Replace };

// Writes the bytes to a new file in the target's folder (".<name>.clx-tmp-<pid>-<n>"), flushes
// it to disk and renames it over the target (a symbolic link is followed; an existing target
// keeps its permissions). On any failure the target is untouched, the temporary file is removed
// and FileError names the target and the system's reason. A target without write permission is
// refused unless readOnly says Replace. Temporary files of processes that are gone (a killed
// save) are removed from the folder first.
void WriteFileAtomic(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                     ReadOnlyTarget readOnly = ReadOnlyTarget::Refuse);

// True for a name WriteFileAtomic gives its temporary files.
bool IsTemporaryWriteName(std::string_view fileName);

// Test seam standing in for a full disk: while set, the content writes of WriteFileAtomic
// succeed for `room` bytes in all, then fail with `error` (ENOSPC for a full disk). error 0
// turns it off.
void SetWriteFault(int error, uintmax_t room = 0);

// Copies name.ext to name.<first backup extension>, after moving each older backup one step
// down the list first (the last one is overwritten). Extensions may be given with or without
// the leading ".". Missing files are skipped; a read-only backup is made writable before it is
// replaced. Throws FileError naming the file that could not be copied.
void RotateBackups(const std::filesystem::path& fileName, const std::vector<std::string>& backupExtensions);

// What every writer does: RotateBackups, then WriteFileAtomic. A failed backup stops the write.
void WriteFileWithBackups(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                          const std::vector<std::string>& backupExtensions);

}  // namespace clx

/*
 * Reads whole files, replaces a file by filling a temporary beside it and renaming that over it,
 * and rotates backups by copying each one through the same replacement. ReplaceFile does the
 * shared work: it follows a link, checks the target, sweeps temporaries of dead processes, creates
 * its own with O_EXCL, lets a callback fill it, flushes it, renames it and flushes the folder.
 * Content goes through WriteAll, which first checks the mutex-guarded fault state that
 * SetWriteFault sets. Temporary names carry the writer's process id, which is how abandoned files
 * are told from saves in progress.
 */
#include "platform/fileio.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>

namespace clx {

namespace fs = std::filesystem;

namespace {

std::string SysError(int err) { return std::strerror(err); }

// Owns one descriptor. Close sets it to -1, so after an explicit Close whose result is checked,
// the destructor does nothing.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { Close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }
    int Close() {
        if (fd_ < 0) return 0;
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

// The test seam's state: bytes still accepted before writes fail, and the error they fail with.
std::mutex faultMutex;
int faultError = 0;
uintmax_t faultRoom = 0;

// 0, or the errno of the write that failed.
int WriteAll(int fd, const uint8_t* p, size_t n) {
    {
        std::lock_guard lock(faultMutex);
        if (faultError != 0) {
            // Example with the seam on: room 10 and n 25 write 10 bytes, leave room 0 and return
            // faultError. A call that fits in the room writes normally and shrinks it.
            const size_t fits = static_cast<size_t>(std::min<uintmax_t>(faultRoom, n));
            faultRoom -= fits;
            if (fits < n) {
                if (fits > 0 && ::write(fd, p, fits) < 0) return errno;
                return faultError;
            }
        }
    }
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (w == 0) return ENOSPC;   // no progress: the device takes no more
        p += w;
        n -= static_cast<size_t>(w);
    }
    return 0;
}

// The file a write to the path lands in: symbolic links are followed.
fs::path Resolve(const fs::path& path) {
    std::error_code ec;
    // If the link cannot be resolved, the link path itself is returned, and the rename then
    // replaces the link.
    if (fs::is_symlink(fs::symlink_status(path, ec))) {
        fs::path real = fs::canonical(path, ec);
        if (!ec) return real;
    }
    return path;
}

constexpr std::string_view kTempMark = ".clx-tmp-";

// Example: dir/a.txt in process 42 with counter 3 gives dir/.a.txt.clx-tmp-42-3.
fs::path TempNameBeside(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    const std::string name = fmt::format(".{}{}{}-{}", target.filename().string(), kTempMark, ::getpid(),
                                         counter.fetch_add(1));
    return target.parent_path() / name;
}

// The process id in a temporary file's name, or 0 for any other name.
pid_t TempOwner(std::string_view name) {
    // The name check guarantees digits, one dash and digits after the mark. For example,
    // .a.txt.clx-tmp-42-3 gives 42.
    if (!IsTemporaryWriteName(name)) return 0;
    const size_t mark = name.rfind(kTempMark);
    const std::string_view rest = name.substr(mark + kTempMark.size());
    pid_t pid = 0;
    for (char c : rest.substr(0, rest.find('-'))) pid = pid * 10 + (c - '0');
    return pid;
}

// Removes the temporary files a killed save left in the folder: those of processes that are
// gone. A live process's file may be a save in progress and stays.
void RemoveAbandonedTemporaries(const fs::path& folder) {
    DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!d) return;
    std::vector<std::string> abandoned;
    while (const dirent* e = ::readdir(d)) {
        const pid_t pid = TempOwner(e->d_name);
        // This process's own temporaries may belong to another thread's save. Signal 0 only probes
        // the process: ESRCH means it is gone, while EPERM means it is alive and its file is kept.
        if (pid <= 0 || pid == ::getpid()) continue;
        if (::kill(pid, 0) != 0 && errno == ESRCH) abandoned.emplace_back(e->d_name);
    }
    ::closedir(d);
    // Unlinking after closedir keeps the directory unchanged while it is being read.
    for (const std::string& name : abandoned) ::unlink((folder / name).c_str());
}

// Creates a new file beside the target, lets fill() write it, flushes it to disk and renames
// it over the target. fill() returns an error text or "" on success.
void ReplaceFile(const fs::path& shownName, const fs::path& path,
                 const std::function<std::string(int fd)>& fill, ReadOnlyTarget readOnly = ReadOnlyTarget::Refuse) {
    // The checks, the temporary's folder and the rename all use the resolved file, so a symbolic
    // link stays a link.
    const fs::path target = Resolve(path);
    auto fail = [&](const std::string& why) {
        return FileError(fmt::format("Cannot write the file '{}': {}", shownName.string(), why));
    };
    struct stat st {};
    // Any stat failure, not only a missing file, counts as no existing target.
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) throw fail("it is not a regular file");
    // Without any write permission bit the file is read-only, also for a user who may write anyway.
    if (exists && readOnly == ReadOnlyTarget::Refuse &&
        ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(target.c_str(), W_OK) != 0))
        throw fail("the file is read-only");
    RemoveAbandonedTemporaries(target.parent_path());

    fs::path tmp;
    int fd = -1, err = 0;
    // Only EEXIST moves on to the next name, for up to 100 tries. Any other error stops the loop
    // and is reported.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmp = TempNameBeside(target);
        // An existing target's mode is copied onto the temporary by fchmod below. A new file gets
        // 0666 less the umask.
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
        err = fd < 0 ? errno : 0;
        if (fd < 0 && err != EEXIST) break;
    }
    if (fd < 0) throw fail(SysError(err));
    Fd file(fd);
    // Removes the temporary before building the error, so the target stays as it was.
    auto abandon = [&](const std::string& why) {
        file.Close();
        ::unlink(tmp.c_str());
        return fail(why);
    };
    // Each errno is taken at the call that failed, before anything else can overwrite it.
    if (exists && ::fchmod(fd, st.st_mode & 07777) != 0) throw abandon(SysError(errno));
    if (std::string why = fill(fd); !why.empty()) throw abandon(why);
    // Flushing before the rename puts the data on disk before the name points at it.
    if (::fsync(fd) != 0) {
        err = errno;
        throw abandon(SysError(err));
    }
    // Some write errors surface only at close, so its result is checked.
    if (file.Close() != 0) {
        err = errno;
        throw abandon(SysError(err));
    }
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        err = errno;
        ::unlink(tmp.c_str());
        throw fail(SysError(err));
    }
    // The rename itself reaches the disk with the folder.
    const fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    // A failed folder flush is ignored, because the replacement has already happened.
    if (int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

}  // namespace

bool IsRegularFile(const std::filesystem::path& path) {
    if (path.empty()) return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// Modification time is kept in nanoseconds: 10 s and 5 ns give 10000000005. Any failure returns
// the default stamp, with exists false.
FileStamp StampOf(const fs::path& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return {};
    return {true, static_cast<uintmax_t>(st.st_size),
            static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
            static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

std::vector<uint8_t> ReadFileBytes(const fs::path& path, uintmax_t maxSize) {
    auto fail = [&](const std::string& why) {
        return FileError(fmt::format("Cannot read the file '{}': {}", path.string(), why));
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw fail(SysError(errno));
    Fd file(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw fail(SysError(errno));
    if (!S_ISREG(st.st_mode)) throw fail("it is not a regular file");
    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(std::min<uintmax_t>(static_cast<uintmax_t>(st.st_size), maxSize)));
    uint8_t buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw fail(SysError(errno));
        }
        if (n == 0) break;
        // The limit is checked against bytes actually read, so a file that grows during the read
        // is still cut off. The message states the limit in whole MiB.
        if (out.size() + static_cast<size_t>(n) > maxSize)
            throw fail(fmt::format("it is larger than {} MiB", maxSize >> 20));
        out.insert(out.end(), buf, buf + n);
    }
    return out;
}

void WriteFileAtomic(const fs::path& path, std::span<const uint8_t> bytes, ReadOnlyTarget readOnly) {
    ReplaceFile(
        path, path,
        [&](int fd) {
            const int err = WriteAll(fd, bytes.data(), bytes.size());
            return err ? SysError(err) : std::string();
        },
        readOnly);
}

// Example: .a.clx-tmp-42-3 passes. The names .a.clx-tmp-42, .a.clx-tmp-4-2-1 and .clx-tmp-1-2
// (whose mark sits below index 2) do not.
bool IsTemporaryWriteName(std::string_view name) {
    const size_t mark = name.rfind(kTempMark);
    if (name.empty() || name.front() != '.' || mark == std::string_view::npos || mark < 2) return false;
    const std::string_view rest = name.substr(mark + kTempMark.size());
    const size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash + 1 == rest.size()) return false;
    return rest.find_first_not_of("0123456789-") == std::string_view::npos &&
           rest.find('-', dash + 1) == std::string_view::npos;
}

void SetWriteFault(int error, uintmax_t room) {
    std::lock_guard lock(faultMutex);
    faultError = error;
    faultRoom = room;
}

// exts[0] is the file's own extension. The loop copies exts[i] to exts[i+1] from the last pair
// down, so each backup moves on before it is overwritten. For example, doc.txt with bak and bk2
// copies doc.bak to doc.bk2, then doc.txt to doc.bak.
void RotateBackups(const fs::path& fileName, const std::vector<std::string>& backupExtensions) {
    std::vector<std::string> exts{fileName.extension().string()};
    for (const auto& e : backupExtensions) exts.push_back(!e.empty() && e.front() == '.' ? e : "." + e);
    auto named = [&](const std::string& ext) {
        fs::path p = fileName;
        p.replace_extension(ext);
        return p;
    };
    for (size_t i = exts.size() - 1; i-- > 0;) {
        const fs::path from = named(exts[i]), to = named(exts[i + 1]);
        std::error_code ec;
        // from equals to when a backup extension is the file's own, so a copy onto itself is
        // skipped.
        if (!fs::is_regular_file(from, ec) || from == to) continue;
        // Errors here are ignored. from becomes the target of the next step or of the write that
        // follows, so giving owner write to both keeps ReplaceFile's read-only refusal from
        // stopping the rotation.
        fs::permissions(from, fs::perms::owner_write, fs::perm_options::add, ec);
        if (fs::exists(to, ec)) fs::permissions(to, fs::perms::owner_write, fs::perm_options::add, ec);
        const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0)
            throw FileError(fmt::format("Cannot copy '{}' to '{}': {}", from.string(), to.string(), SysError(errno)));
        Fd src(in);
        // Copying through WriteAll applies the fault seam to backups too. A read error returned as
        // text makes ReplaceFile discard the temporary.
        ReplaceFile(to, to, [&](int out) -> std::string {
            uint8_t buf[65536];
            for (;;) {
                const ssize_t n = ::read(in, buf, sizeof buf);
                if (n < 0) {
                    const int err = errno;
                    if (err == EINTR) continue;
                    return fmt::format("cannot read '{}': {}", from.string(), SysError(err));
                }
                if (n == 0) return "";
                if (const int err = WriteAll(out, buf, static_cast<size_t>(n))) return SysError(err);
            }
        });
    }
}

// Rotating first leaves the content from before this write in the first backup.
void WriteFileWithBackups(const fs::path& path, std::span<const uint8_t> bytes,
                          const std::vector<std::string>& backupExtensions) {
    RotateBackups(path, backupExtensions);
    WriteFileAtomic(path, bytes);
}

}  // namespace clx

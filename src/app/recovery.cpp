#include "app/recovery.h"

#include <algorithm>
#include <atomic>
#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/fileio.h"
#include "platform/ini.h"

namespace clx {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSection = "Recovery";

// Another program may hold the lock: true when nobody does (or the file is gone).
bool LockIsFree(const std::string& lockFile) {
    const int fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

std::string NewId() {
    // Unique within the process too: a window may follow another in the same second.
    static std::atomic<unsigned> serial{0};
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        RecoveryClock::now().time_since_epoch()).count();
    return "clx-" + std::to_string(::getpid()) + "-" + std::to_string(ns) + "-" + std::to_string(++serial);
}

void RemoveQuietly(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

}  // namespace

RecoveryKeeper::RecoveryKeeper(std::string folder, RecoveryTiming timing)
    : folder_(std::move(folder)), timing_(timing), id_(NewId()) {
    if (folder_.empty()) return;
    try {
        fs::create_directories(folder_);
        const std::string lock = PathOf(id_, ".lock");
        WriteFileAtomic(lock, std::span<const uint8_t>());
        const int fd = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return;
        }
        lockFd_ = fd;
    } catch (const std::exception&) {
        // No recovery copies then; the program works on.
    }
}

RecoveryKeeper::~RecoveryKeeper() {
    if (lockFd_ < 0) return;
    if (!HasCopy()) RemoveQuietly(PathOf(id_, ".lock"));
    ::close(lockFd_);
}

std::string RecoveryKeeper::PathOf(const std::string& id, std::string_view ext) const {
    return (fs::path(folder_) / (id + std::string(ext))).string();
}

void RecoveryKeeper::Changed(time_point now) {
    if (!firstChange_) firstChange_ = now;
    lastChange_ = now;
}

std::optional<RecoveryKeeper::time_point> RecoveryKeeper::Due() const {
    if (!lastChange_ || !Enabled()) return std::nullopt;
    time_point due = std::min(*lastChange_ + timing_.quiet, *firstChange_ + timing_.interval);
    if (lastWrite_) due = std::max(due, *lastWrite_ + timing_.interval);
    return due;
}

bool RecoveryKeeper::IsDue(time_point now) const {
    const auto due = Due();
    return due && now >= *due;
}

bool RecoveryKeeper::Write(std::span<const uint8_t> image, const std::string& documentName, time_point now) {
    if (!Enabled()) return false;
    try {
        WriteFileAtomic(PathOf(id_, ".cxz"), image);
        IniFile note(PathOf(id_, ".ini"));
        note.WriteString(kSection, "Document", documentName);
        note.WriteString(kSection, "Saved",
                         std::to_string(std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count()));
        note.Save();
    } catch (const std::exception&) {
        return false;
    }
    lastWrite_ = now;
    firstChange_.reset();
    lastChange_.reset();
    return true;
}

void RecoveryKeeper::Discard() {
    firstChange_.reset();
    lastChange_.reset();
    lastWrite_.reset();
    if (!Enabled()) return;
    // The note first: a copy without its note is never offered.
    RemoveQuietly(PathOf(id_, ".ini"));
    RemoveQuietly(PathOf(id_, ".cxz"));
}

bool RecoveryKeeper::HasCopy() const {
    std::error_code ec;
    return Enabled() && fs::exists(PathOf(id_, ".ini"), ec);
}

std::vector<RecoveryCopy> RecoveryKeeper::Orphans() const {
    std::vector<RecoveryCopy> found;
    if (!Enabled()) return found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder_, ec)) {
        const fs::path& p = entry.path();
        if (p.extension() != ".ini") continue;
        const std::string id = p.stem().string();
        if (id == id_ || !LockIsFree(PathOf(id, ".lock"))) continue;
        RecoveryCopy c;
        c.id = id;
        c.copyFile = PathOf(id, ".cxz");
        if (!IsRegularFile(c.copyFile)) continue;
        try {
            const IniFile note(p.string());
            c.documentName = note.ReadString(kSection, "Document");
            const std::string saved = note.ReadString(kSection, "Saved");
            c.savedAt = time_point(std::chrono::seconds(std::stoll(saved)));
        } catch (const std::exception&) {
            continue;   // a note that cannot be read names no document to offer
        }
        found.push_back(std::move(c));
    }
    std::sort(found.begin(), found.end(), [](const RecoveryCopy& a, const RecoveryCopy& b) { return a.savedAt > b.savedAt; });
    return found;
}

void RecoveryKeeper::Remove(const RecoveryCopy& copy) const {
    RemoveQuietly(PathOf(copy.id, ".ini"));
    RemoveQuietly(PathOf(copy.id, ".cxz"));
    RemoveQuietly(PathOf(copy.id, ".lock"));
}

std::string RecoveryQuestion(const RecoveryCopy& copy, std::string_view timeText) {
    const std::string what = copy.documentName.empty() ? std::string("an untitled document")
                                                       : "\"" + copy.documentName + "\"";
    return "Chronolex was not closed normally.\n\nA recovery copy of " + what + " was kept at " +
           std::string(timeText) + ".\n\nRestore it? (No discards the copy.)";
}

}  // namespace clx

#pragma once
// Recovery copies: while a document has unsaved changes, a copy of it is kept in a folder
// beside the user's settings, so that a crash never loses the work; the next start offers
// the copies that a program which did not close normally left behind.
//
// Each running program claims an id of its own with a lock file held (flock) while it runs;
// a copy whose lock is free belongs to a program that is gone. Files per id: <id>.cxz (the
// document image), <id>.ini (which document, when), <id>.lock.
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace clx {

using RecoveryClock = std::chrono::system_clock;

// A copy left behind by a program that did not close normally.
struct RecoveryCopy {
    std::string id;
    std::string copyFile;       // the document image, readable as a .cxz document
    std::string documentName;   // the document's own file; empty for an untitled document
    RecoveryClock::time_point savedAt;
};

// A copy is written once changes have stopped for `quiet`, and no sooner than `interval`
// after the previous copy; changes that never stop are copied `interval` after the first.
struct RecoveryTiming {
    std::chrono::seconds quiet{5};
    std::chrono::seconds interval{120};
};

class RecoveryKeeper {
public:
    using time_point = RecoveryClock::time_point;

    // Creates the folder when missing and claims an id there; a folder that cannot be used
    // leaves the keeper disabled (it then writes nothing and finds nothing).
    explicit RecoveryKeeper(std::string folder, RecoveryTiming timing = {});
    // Releases the id; a copy written stays for the next start (the program did not close
    // the document normally).
    ~RecoveryKeeper();
    RecoveryKeeper(const RecoveryKeeper&) = delete;
    RecoveryKeeper& operator=(const RecoveryKeeper&) = delete;

    bool Enabled() const { return lockFd_ >= 0; }
    const std::string& Folder() const { return folder_; }
    const std::string& Id() const { return id_; }

    // A change to the document at `now`.
    void Changed(time_point now);
    // When the next copy is due; none while nothing changed since the last copy.
    std::optional<time_point> Due() const;
    bool IsDue(time_point now) const;
    // Writes this program's copy (each file whole, through a temporary file) and restarts the
    // schedule; false when it could not be written (the previous copy, if any, stays).
    bool Write(std::span<const uint8_t> image, const std::string& documentName, time_point now);
    // The document was saved, closed or replaced: its copy goes and the schedule is cleared.
    void Discard();
    bool HasCopy() const;

    // Copies of programs that are gone, newest first.
    std::vector<RecoveryCopy> Orphans() const;
    // An orphan's files removed (restored or declined).
    void Remove(const RecoveryCopy& copy) const;

private:
    std::string PathOf(const std::string& id, std::string_view ext) const;

    std::string folder_;
    RecoveryTiming timing_;
    std::string id_;
    int lockFd_ = -1;
    std::optional<time_point> firstChange_, lastChange_, lastWrite_;
};

// The question asked at start: the document (or "an untitled document") and the time of the
// copy, already formatted.
std::string RecoveryQuestion(const RecoveryCopy& copy, std::string_view timeText);

}  // namespace clx

#pragma once
// One writer at a time on a document. Whoever writes a document (the window while it shows
// it, clx while it changes it) holds its lock: an advisory lock (flock) on a lock file beside
// the document, ".~lock.<name>#" as office suites name theirs, whose one line says who holds it:
//
//     user,host,pid,since,program        e.g.  ann,desk7,4211,2026-12-13T19:08:15+0100,chronolex
//
// The kernel drops the advisory lock when its process ends, however it ends, so a lock file
// left by a crash is stale and simply taken over; so is one naming a process of this host that
// is gone. The lock only keeps writers apart: reading a document never looks at it.
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace clx {

// Who holds a document, as its lock file says.
struct LockHolder {
    std::string user, host, program;
    long pid = 0;
    std::string since;   // ISO 8601 local time with offset, as written

    // "ann on desk7 (chronolex, process 4211) since 2026-12-13 19:08".
    std::string Describe() const;
};

// The lock file's line for a holder, and back; nullopt for a line that is not one.
std::string LockLine(const LockHolder& holder);
std::optional<LockHolder> ParseLockLine(std::string_view line);

class DocumentLock {
public:
    ~DocumentLock();
    DocumentLock(const DocumentLock&) = delete;
    DocumentLock& operator=(const DocumentLock&) = delete;

    // ".~lock.<name>#" in the document's folder (the document's links followed).
    static std::filesystem::path LockFileOf(const std::filesystem::path& document);

    struct Attempt {
        std::unique_ptr<DocumentLock> lock;   // ours
        std::optional<LockHolder> holder;     // someone else has it
        std::string problem;                  // neither: no lock file can be made (the reason)
    };
    // Takes the lock when it is free or stale; program names the taker in the lock file.
    static Attempt TryAcquire(const std::filesystem::path& document, std::string_view program);
    // The same, trying again every tenth of a second until the wait is over.
    static Attempt Acquire(const std::filesystem::path& document, std::string_view program,
                           std::chrono::milliseconds wait);

    // The document this lock is for (its full name, links followed).
    const std::filesystem::path& Document() const { return document_; }
    // Whether the name is the locked document, under any path that leads to it.
    bool Covers(const std::filesystem::path& document) const;
    // Lets go and removes the lock file; also done when the object goes.
    void Release();

private:
    DocumentLock(std::filesystem::path document, std::filesystem::path lockFile, int fd);
    std::filesystem::path document_, lockFile_;
    int fd_ = -1;
};

}  // namespace clx

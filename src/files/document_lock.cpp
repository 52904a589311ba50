/*
 * Keeps one writer per document with a lock file beside it, held by flock and naming its holder in
 * one comma-separated line. TryAcquire opens or creates the file and takes an exclusive
 * non-blocking flock. It then checks that the path still names the opened file and writes the
 * caller's line. A held lock returns the holder it names. A file naming a gone process of this
 * host is removed and the attempt repeated, up to five rounds. Acquire repeats TryAcquire until
 * the wait ends, and Release unlinks the file before closing the descriptor that holds the lock.
 */
#include "files/document_lock.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

namespace clx {

namespace fs = std::filesystem;

namespace {

// Links are followed for the existing part of the path; when that fails, the plain absolute path
// is used.
fs::path FullName(const fs::path& p) {
    std::error_code ec;
    fs::path full = fs::weakly_canonical(fs::absolute(p, ec), ec);
    return ec ? fs::absolute(p, ec) : full;
}

// Commas and line breaks would break the one-line form.
std::string Field(std::string s) {
    for (char& c : s)
        if (c == ',' || c == '\n' || c == '\r') c = '_';
    return s;
}

std::string HostName() {
    char buf[256] = {};
    // Passing one byte less keeps a terminating zero even when the name fills the buffer.
    if (::gethostname(buf, sizeof buf - 1) != 0) return "localhost";
    return buf;
}

std::string UserName() {
    std::vector<char> buf(4096);
    passwd pw{};
    passwd* found = nullptr;
    // Falls back from the password entry to $USER and then to the numeric uid, so some name is
    // always produced.
    if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_name)
        return found->pw_name;
    if (const char* u = std::getenv("USER"); u && *u) return u;
    return std::to_string(::geteuid());
}

LockHolder Me(std::string_view program) {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char since[40] = {};
    // Describe takes characters 0..9 and 11..15 of this form: the date and hours:minutes.
    std::strftime(since, sizeof since, "%Y-%m-%dT%H:%M:%S%z", &tm);
    return {Field(UserName()), Field(HostName()), Field(std::string(program)), static_cast<long>(::getpid()), since};
}

// A process of this host that no longer runs.
bool Gone(const LockHolder& h) {
    // Only a positive pid of this host can be judged. ESRCH means no such process; any other
    // failure, such as a process of another user, keeps it counted as alive.
    return h.pid > 0 && h.host == HostName() && ::kill(static_cast<pid_t>(h.pid), 0) != 0 && errno == ESRCH;
}

// The lock file still is the file the descriptor has open (its holder may remove it meanwhile).
bool SameFile(int fd, const fs::path& path) {
    struct stat a {}, b {};
    // lstat is used so that a link placed at the lock path never counts as the file.
    return ::fstat(fd, &a) == 0 && ::lstat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string ReadLine(int fd) {
    char buf[512];
    // pread reads at offset 0 without moving the file position. Only the first 512 bytes, up to
    // the first line break, count.
    const ssize_t n = ::pread(fd, buf, sizeof buf, 0);
    if (n <= 0) return {};
    std::string s(buf, static_cast<size_t>(n));
    if (const size_t nl = s.find('\n'); nl != std::string::npos) s.resize(nl);
    return s;
}

void WriteLine(int fd, const LockHolder& h) {
    const std::string line = LockLine(h) + "\n";
    // The lock is ours already; a line that cannot be written only leaves others a vaguer message.
    if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, line.data(), line.size(), 0) == static_cast<ssize_t>(line.size()))
        ::fsync(fd);
}

}  // namespace

std::string LockHolder::Describe() const {
    std::string who = user.empty() ? "another user" : user;
    if (!host.empty()) who += " on " + host;
    std::string what = program.empty() ? std::string() : program;
    if (pid > 0) what += (what.empty() ? "" : ", ") + std::string("process ") + std::to_string(pid);
    if (!what.empty()) who += " (" + what + ")";
    // At least 16 characters are needed so that both the date and hh:mm are whole.
    if (since.size() >= 16) who += " since " + since.substr(0, 10) + " " + since.substr(11, 5);
    return who;
}

std::string LockLine(const LockHolder& h) {
    // Cleaned fields keep the line splitting back into exactly five parts. The field order here,
    // user, host, pid, since, program, differs from the struct's.
    return Field(h.user) + "," + Field(h.host) + "," + std::to_string(h.pid) + "," + Field(h.since) + "," +
           Field(h.program);
}

std::optional<LockHolder> ParseLockLine(std::string_view line) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t comma = line.find(',', start);
        // Each comma adds a part, so empty fields survive and a line with extra commas gives more
        // than five parts.
        parts.emplace_back(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    if (parts.size() != 5) return std::nullopt;
    LockHolder h{parts[0], parts[1], parts[4], 0, parts[3]};
    const std::string& pid = parts[2];
    const auto [end, ec] = std::from_chars(pid.data(), pid.data() + pid.size(), h.pid);
    // from_chars accepts a leading minus, so a negative pid is refused explicitly. Trailing
    // characters are refused too.
    if (ec != std::errc() || end != pid.data() + pid.size() || h.pid < 0) return std::nullopt;
    return h;
}

DocumentLock::DocumentLock(fs::path document, fs::path lockFile, int fd)
    : document_(std::move(document)), lockFile_(std::move(lockFile)), fd_(fd) {}

DocumentLock::~DocumentLock() { Release(); }

fs::path DocumentLock::LockFileOf(const fs::path& document) {
    const fs::path full = FullName(document);
    return full.parent_path() / (".~lock." + full.filename().string() + "#");
}

bool DocumentLock::Covers(const fs::path& document) const {
    // document_ is already in FullName form, so both sides compare alike. An empty path never
    // matches.
    return !document.empty() && FullName(document) == document_;
}

void DocumentLock::Release() {
    // fd_ of -1 marks a released lock, so a second Release, or the destructor after Release, does
    // nothing.
    if (fd_ < 0) return;
    // Removed while still held, so nobody takes a file that is about to go.
    if (SameFile(fd_, lockFile_)) ::unlink(lockFile_.c_str());
    ::close(fd_);
    fd_ = -1;
}

DocumentLock::Attempt DocumentLock::TryAcquire(const fs::path& document, std::string_view program) {
    const fs::path doc = FullName(document);
    const fs::path lockFile = LockFileOf(doc);
    Attempt a;
    // A round restarts after the lock file vanished or was removed as stale. Five rounds without a
    // stable answer give up.
    for (int round = 0; round < 5; ++round) {
        const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0 && errno == EACCES) {
            // Another user's lock file in a shared folder: read, it still says whether it is held.
            const int ro = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            if (ro >= 0) {
                // A shared flock is refused only while someone holds the lock exclusively. close
                // releases it if it was taken.
                const bool held = ::flock(ro, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
                const std::optional<LockHolder> named = ParseLockLine(ReadLine(ro));
                ::close(ro);
                if (held) {
                    a.holder = named.value_or(LockHolder{});
                    return a;
                }
                if (::unlink(lockFile.c_str()) == 0) continue;   // stale, and the folder lets it go
            }
            // Restored because the calls above may have changed errno, so the problem reports the
            // first failure.
            errno = EACCES;
        }
        if (fd < 0) {
            a.problem = "cannot make the lock file " + lockFile.string() + ": " + std::strerror(errno);
            return a;
        }
        const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        // Saved at once, before SameFile and ReadLine can change errno.
        const int err = errno;
        if (locked && !SameFile(fd, lockFile)) {   // its holder let go and removed it meanwhile
            ::close(fd);
            continue;
        }
        const std::optional<LockHolder> named = ParseLockLine(ReadLine(fd));
        if (!locked && err == EWOULDBLOCK) {
            // Held, unless by a descriptor a gone process left to a child: that file goes.
            if (named && Gone(*named)) {
                if (SameFile(fd, lockFile)) ::unlink(lockFile.c_str());
                ::close(fd);
                continue;
            }
            ::close(fd);
            a.holder = named.value_or(LockHolder{});
            return a;
        }
        // Without advisory locks on this file system (or with ours) the line decides.
        if (!locked && named && !Gone(*named)) {
            ::close(fd);
            a.holder = named;
            return a;
        }
        // Rewrites the line only once the lock is ours, or once flock is unavailable and no live
        // holder is named.
        WriteLine(fd, Me(program));
        a.lock.reset(new DocumentLock(doc, lockFile, fd));
        return a;
    }
    a.problem = "the lock file " + lockFile.string() + " keeps changing";
    return a;
}

DocumentLock::Attempt DocumentLock::Acquire(const fs::path& document, std::string_view program,
                                            std::chrono::milliseconds wait) {
    // steady_clock is used so that a change of the wall clock neither stretches nor cuts the wait.
    // A zero wait still makes one attempt.
    const auto until = std::chrono::steady_clock::now() + wait;
    for (;;) {
        Attempt a = TryAcquire(document, program);
        // Only a lock held by someone else is tried again; a taken lock or a problem returns at
        // once.
        if (!a.holder || std::chrono::steady_clock::now() >= until) return a;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

}  // namespace clx

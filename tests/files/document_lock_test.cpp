/*
 * Exercises the per-document lock file kept beside each document. TryAcquire either returns a lock
 * or leaves it empty and reports the current holder, read back from the one-line record that
 * LockLine writes and ParseLockLine reads. Dropping the lock removes the file, and any path that
 * resolves to the same document meets the same lock. Acquire with a zero wait takes over a lock
 * file whose recorded holder no longer holds it, including lines that do not parse, and then
 * rewrites it with this process as the holder.
 */
#include "files/document_lock.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace clx {
namespace {

namespace fs = std::filesystem;

std::string Contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class DocumentLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is named by process id alone, so both fixture tests use the same folder;
        // removing it first keeps one test's leftovers out of the next.
        dir = fs::temp_directory_path() / ("clx_lock_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        doc = dir / "matter.cxz";
        std::ofstream(doc) << "document";
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir, doc;
};

// Whoever comes second is told who has the document; letting go removes the lock file and
// frees the document for the next.
TEST_F(DocumentLockTest, OneHolderAtATimeNamedToTheOthers) {
    DocumentLock::Attempt first = DocumentLock::TryAcquire(doc, "chronolex");
    ASSERT_TRUE(first.lock) << first.problem;
    // The lock file sits in the document's folder and is named ".~lock.", then the document's file
    // name, then "#".
    const fs::path lockFile = dir / ".~lock.matter.cxz#";
    ASSERT_TRUE(fs::exists(lockFile));

    // The "." component must resolve to the same lock; otherwise a second holder could open the
    // same document under another spelling.
    DocumentLock::Attempt second = DocumentLock::TryAcquire(dir / "." / "matter.cxz", "clx");
    EXPECT_FALSE(second.lock);
    ASSERT_TRUE(second.holder) << "another path to the same document is the same lock";
    // The first lock was taken by this same process, so the holder it reports is this process.
    EXPECT_EQ(second.holder->pid, ::getpid());
    EXPECT_EQ(second.holder->program, "chronolex");
    EXPECT_FALSE(second.holder->user.empty());
    EXPECT_FALSE(second.holder->host.empty());
    const std::string told = second.holder->Describe();
    EXPECT_NE(told.find(second.holder->user + " on " + second.holder->host), std::string::npos) << told;
    // The first ten characters of since are its date part, and Describe must show them after "
    // since ".
    EXPECT_NE(told.find(" since " + second.holder->since.substr(0, 10)), std::string::npos) << told;
    EXPECT_TRUE(first.lock->Covers(dir / "sub" / ".." / "matter.cxz"));

    // Reading is never in the way.
    EXPECT_EQ(Contents(doc), "document");

    // Resetting the attempt's lock releases it, and the lock file must disappear with it.
    first.lock.reset();
    EXPECT_FALSE(fs::exists(lockFile)) << "the lock file goes with the lock";
    DocumentLock::Attempt third = DocumentLock::TryAcquire(doc, "clx");
    EXPECT_TRUE(third.lock);
}

// A lock file nobody holds (its process ended, however it ended) is taken over, whatever it says.
TEST_F(DocumentLockTest, AStaleLockFileIsTakenOver) {
    // The child exits at once; reaping it with waitpid leaves a process id with no process behind
    // it.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);   // a process id that is gone
    // The buffer is zeroed and gethostname is given one byte less than its size, so the name
    // always ends in a terminator.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const struct {
        const char* what;
        std::string line;
    } cases[] = {
        {"a process of this host that is gone", LockLine({"ann", host, "chronolex", child, "2026-01-02T09:00:00+0000"})},
        {"a live process that no longer holds it", LockLine({"ann", host, "chronolex", ::getpid(), "2026-01-02T09:00:00+0000"})},
        {"another host", LockLine({"bob", "elsewhere", "clx", 1, "2026-01-02T09:00:00+0000"})},
        {"not a lock line", "garbage"},
        {"nothing", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // trunc replaces the previous case's line, so each case starts from its own content only.
        std::ofstream(DocumentLock::LockFileOf(doc), std::ios::trunc) << c.line << "\n";
        // A zero wait means the takeover must happen on the first try rather than after waiting
        // for the holder to let go.
        DocumentLock::Attempt a = DocumentLock::Acquire(doc, "clx", std::chrono::milliseconds(0));
        ASSERT_TRUE(a.lock);
        const std::string line = Contents(DocumentLock::LockFileOf(doc));
        // Only the first line is parsed; the written record ends with a newline.
        const std::optional<LockHolder> now = ParseLockLine(line.substr(0, line.find('\n')));
        ASSERT_TRUE(now);
        EXPECT_EQ(now->pid, ::getpid());
        EXPECT_EQ(now->program, "clx");
    }
}

// The line survives names with commas; anything else is not a lock line.
TEST(LockLine, ReadsWhatItWrites) {
    // The user contains a comma, the field separator, so it must come back with an underscore in
    // place of the comma.
    const LockHolder h{"ann,smith", "desk7", "chronolex", 4211, "2026-12-13T19:08:15+0100"};
    const std::optional<LockHolder> back = ParseLockLine(LockLine(h));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->user, "ann_smith");
    EXPECT_EQ(back->pid, 4211);
    // Describe shows the stamp to the minute, with the T replaced by a space and the seconds and
    // zone offset dropped.
    EXPECT_EQ(back->Describe(), "ann_smith on desk7 (chronolex, process 4211) since 2026-12-13 19:08");
    // Refused, in order: empty, four fields, a pid that is not a number, a negative pid, and six
    // fields. Only five fields with a non-negative numeric third field parse.
    for (const char* bad : {"", "a,b,c,d", "a,b,x,d,e", "a,b,-4,d,e", "a,b,1,d,e,f"}) EXPECT_FALSE(ParseLockLine(bad)) << bad;
}

}  // namespace
}  // namespace clx

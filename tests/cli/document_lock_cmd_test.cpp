// One writer at a time: clx commands that change a document take its lock for the whole
// read-change-write, wait a little for whoever has it, then give up naming them.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/clx_runner.h"
#include "files/document_lock.h"
#include "platform/fileio.h"

extern char** environ;

namespace clx::cli {
namespace {

namespace fs = std::filesystem;
using test_support::RunClx;

const std::string kClx = std::string(CLX_BUILD_ROOT) + "/Bin/clx";

class DocumentLockCmd : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("clx_lockcmd_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        doc = (dir / "matter.cxz").string();
        ASSERT_EQ(RunClx({"new", doc}).code, 0);
    }
    void TearDown() override {
        ::unsetenv("CLX_LOCK_WAIT");
        fs::remove_all(dir);
    }
    // A shell running the script, as a separate process; its id.
    static pid_t Spawn(const std::string& script) {
        std::vector<std::string> args{"/bin/sh", "-c", script};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        EXPECT_EQ(::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv.data(), environ), 0);
        return pid;
    }
    static int ExitCode(pid_t pid) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    fs::path dir;
    std::string doc;
};

// Two programs inserting into one document at the same time: every row is kept.
TEST_F(DocumentLockCmd, TwoWritersAtOnceLoseNoRow) {
    constexpr int kEach = 25;
    std::vector<pid_t> writers;
    for (const char* who : {"A", "B"})
        writers.push_back(Spawn("i=0; while [ $i -lt " + std::to_string(kEach) + " ]; do i=$((i+1)); '" + kClx +
                                "' insert '" + doc + "' --sheet interval DFrom=2026-01-05 DTo=2026-03-31 Description=" +
                                who + "$i >/dev/null || exit 1; done"));
    for (pid_t p : writers) EXPECT_EQ(ExitCode(p), 0);

    const test_support::ClxOutcome shown = RunClx({"show", doc, "--sheet", "interval", "--json"});
    ASSERT_EQ(shown.code, 0) << shown.err;
    for (const char* who : {"A", "B"})
        for (int i = 1; i <= kEach; ++i) {
            const std::string row = "\"" + std::string(who) + std::to_string(i) + "\"";
            EXPECT_NE(shown.out.find(row), std::string::npos) << row << " lost";
        }
    EXPECT_FALSE(fs::exists(DocumentLock::LockFileOf(doc))) << "no lock file is left behind";
}

// While the window has the document, a change gives up with its own exit status and names who
// has it; reading it goes on as ever.
TEST_F(DocumentLockCmd, ADocumentInUseIsLeftUnchangedAndItsHolderNamed) {
    DocumentLock::Attempt window = DocumentLock::TryAcquire(doc, "chronolex");
    ASSERT_TRUE(window.lock) << window.problem;
    const std::vector<uint8_t> before = ReadFileBytes(doc);
    ::setenv("CLX_LOCK_WAIT", "0.3", 1);
    const std::string holder = "(chronolex, process " + std::to_string(::getpid()) + ") since ";
    for (const std::vector<std::string>& change :
         {std::vector<std::string>{"insert", doc, "--sheet", "interval", "DFrom=2026-01-05", "DTo=2026-03-31"},
          {"set", doc, "plan=1"}, {"recalc", doc}, {"new", doc, "--force"}}) {
        const test_support::ClxOutcome o = RunClx(change);
        EXPECT_EQ(o.code, 3) << change[0] << ": " << o.err;
        EXPECT_NE(o.err.find(doc + " is in use by "), std::string::npos) << o.err;
        EXPECT_NE(o.err.find(holder), std::string::npos) << o.err;
    }
    EXPECT_EQ(ReadFileBytes(doc), before);
    EXPECT_EQ(RunClx({"show", doc}).code, 0) << "reading does not lock";

    ::setenv("CLX_LOCK_WAIT", "soon", 1);
    const test_support::ClxOutcome bad = RunClx({"recalc", doc});
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.err.find("CLX_LOCK_WAIT: 'soon'"), std::string::npos) << bad.err;

    window.lock.reset();
    ::setenv("CLX_LOCK_WAIT", "0", 1);
    EXPECT_EQ(RunClx({"insert", doc, "--sheet", "interval", "DFrom=2026-01-05", "DTo=2026-03-31"}).code, 0);
}

}  // namespace
}  // namespace clx::cli

/*
 * Tests the keeper of crash-recovery copies in a shared folder, the question put to the user about
 * a found copy, and the choice of starting folders for file dialogs. Several RecoveryKeeper
 * objects on one folder stand for several running programs: each records changes, is asked when a
 * copy is due, writes its copy with the document name and time, and looks for copies left by
 * programs that are gone. The dialog folder tests build a fake home and settings file in the same
 * per-test scratch folder and check which folder is proposed.
 */
#include "app/recovery.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

#include "app/dialog_folders.h"
#include "platform/ini.h"

namespace clx {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tp = RecoveryClock::time_point;

class RecoveryFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep parallel runs and separate tests from sharing a
        // folder.
        dir = fs::temp_directory_path() / ("clx_recovery_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Leftovers of an earlier run are removed; the folder is not created here, so
        // RecoveryKeeper gets a path that does not exist yet and still reports Enabled.
        fs::remove_all(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // 64 bytes all equal to b, so copies from different keepers can be told apart by content, e.g.
    // 7 against 8.
    std::vector<uint8_t> Image(uint8_t b) { return std::vector<uint8_t>(64, b); }
    fs::path dir;
    // A fixed starting point so every expected time is an offset from it.
    const tp t0 = tp(std::chrono::seconds(1'800'000'000));
};

// When a copy is due: a few seconds after changes stop, never sooner than two minutes after
// the last copy, and two minutes after the first change even while changes go on.
TEST_F(RecoveryFolder, TheCopyIsDueAfterAPauseAndAtMostEveryTwoMinutes) {
    struct Case {
        const char* what;
        std::vector<std::chrono::seconds> changes;   // after t0
        std::optional<std::chrono::seconds> writtenAt;   // a copy written before the changes
        std::optional<std::chrono::seconds> due;
    };
    // Traced: one change at 0s is due at 5s; changes at 0, 3 and 4s are due at 4+5=9s; changes
    // that go on past 120s are due at 120s after the first; a copy written at 120s pushes a change
    // at 130s to 120+120=240s, while a change at 400s is due at 400+5=405s.
    const Case cases[] = {
        {"nothing changed", {}, std::nullopt, std::nullopt},
        {"one change", {0s}, std::nullopt, 5s},
        {"the last change counts", {0s, 3s, 4s}, std::nullopt, 9s},
        {"changes that never stop", {0s, 4s, 8s, 100s, 118s, 122s}, std::nullopt, 120s},
        {"soon after a copy", {130s}, 120s, 240s},
        {"long after a copy", {400s}, 120s, 405s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecoveryKeeper k(dir.string());
        ASSERT_TRUE(k.Enabled());
        if (c.writtenAt) {
            // A change is recorded before the write, so the cases' own changes come after a copy
            // already written.
            k.Changed(t0);
            ASSERT_TRUE(k.Write(Image(1), "", t0 + *c.writtenAt));
        }
        for (auto s : c.changes) k.Changed(t0 + s);
        const auto due = k.Due();
        ASSERT_EQ(due.has_value(), c.due.has_value());
        if (c.due) {
            EXPECT_EQ(*due, t0 + *c.due);
            // The boundary is inclusive: at the due time exactly IsDue is true, one second earlier
            // it is false.
            EXPECT_FALSE(k.IsDue(t0 + *c.due - 1s));
            EXPECT_TRUE(k.IsDue(t0 + *c.due));
        }
    }
}

// A running program's copy is its own; once the program is gone without closing the document
// the copy is found by the next one, with its document and time, and removed when asked.
TEST_F(RecoveryFolder, OnlyCopiesOfProgramsThatAreGoneAreFound) {
    // Two keepers on one folder act as two programs running at once.
    auto crashed = std::make_unique<RecoveryKeeper>(dir.string());
    auto closed = std::make_unique<RecoveryKeeper>(dir.string());
    crashed->Changed(t0);
    ASSERT_TRUE(crashed->Write(Image(7), "/home/ann/matter.cxz", t0 + 5s));
    closed->Changed(t0);
    ASSERT_TRUE(closed->Write(Image(8), "", t0 + 9s));
    EXPECT_FALSE(crashed->Due()) << "written: nothing more is due until the next change";

    RecoveryKeeper next(dir.string());
    EXPECT_TRUE(next.Orphans().empty()) << "both programs still run";

    closed->Discard();      // a normal close
    EXPECT_FALSE(closed->HasCopy());
    closed.reset();
    crashed.reset();        // gone without closing the document
    // The closed program discarded its copy and the crashed one did not, so exactly one copy is
    // found, with the name and time given to Write.
    const std::vector<RecoveryCopy> found = next.Orphans();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].documentName, "/home/ann/matter.cxz");
    EXPECT_EQ(found[0].savedAt, t0 + 5s);
    // The file is read back byte for byte to show the copy is the crashed program's image, not the
    // other's.
    std::ifstream in(found[0].copyFile, std::ios::binary);
    EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}), Image(7));

    next.Remove(found[0]);
    EXPECT_TRUE(next.Orphans().empty());
    next.Changed(t0);
    // This keeper's fresh copy must not look orphaned to another keeper while this one still
    // exists.
    ASSERT_TRUE(next.Write(Image(9), "", t0 + 5s));
    RecoveryKeeper another(dir.string());
    EXPECT_TRUE(another.Orphans().empty());
    // Only this program's lock file is left beside its copy.
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
    EXPECT_EQ(left.size(), 4u) << "copy, note and lock of one program, lock of the other";
}

// A regular file stands where a folder would have to be made, so the recovery folder cannot be
// created; every call then returns nothing rather than failing.
TEST_F(RecoveryFolder, AFolderThatCannotBeMadeKeepsNothingAndFailsNothing) {
    fs::create_directories(dir);
    { std::ofstream(dir / "file") << "x"; }
    RecoveryKeeper k((dir / "file" / "recovery").string());
    EXPECT_FALSE(k.Enabled());
    k.Changed(t0);
    EXPECT_FALSE(k.Due());
    EXPECT_FALSE(k.Write(Image(1), "", t0));
    EXPECT_TRUE(k.Orphans().empty());
    // An empty folder path disables the keeper as well.
    RecoveryKeeper none("");
    EXPECT_FALSE(none.Enabled());
}

TEST(RecoveryQuestionTest, NamesTheDocumentAndTheTime) {
    RecoveryCopy c;
    c.documentName = "/home/ann/matter.cxz";
    // The time arrives as ready-made text and must appear unchanged, and the document name in
    // double quotes.
    const std::string named = RecoveryQuestion(c, "13/12/2026 14:05");
    EXPECT_NE(named.find("\"/home/ann/matter.cxz\""), std::string::npos) << named;
    EXPECT_NE(named.find("13/12/2026 14:05"), std::string::npos) << named;
    c.documentName.clear();
    EXPECT_NE(RecoveryQuestion(c, "t").find("an untitled document"), std::string::npos);
}

// ---- Dialog folders --------------------------------------------------------------------------

TEST_F(RecoveryFolder, TheDocumentsFolderFollowsTheUserDirsFile) {
    const fs::path home = dir / "home";
    fs::create_directories(home / "Dokumente");
    fs::create_directories(home / ".config");
    fs::create_directories(dir / "elsewhere" / "Papers");
    struct Case {
        const char* what;
        std::optional<std::string> userDirs;   // the file's content; none: no file
        std::string expected;
    };
    const Case cases[] = {
        {"no file", std::nullopt, home.string()},
        {"under $HOME", "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
         (home / "Dokumente").string()},
        {"absolute", "XDG_DOCUMENTS_DIR=\"" + (dir / "elsewhere" / "Papers").string() + "\"\n",
         (dir / "elsewhere" / "Papers").string()},
        {"a folder that does not exist", "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n", home.string()},
        {"the home folder itself", "XDG_DOCUMENTS_DIR=\"$HOME/\"\n", home.string()},
        {"not quoted", "XDG_DOCUMENTS_DIR=$HOME/Dokumente\n", home.string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without the file, so the no-file case is not affected by the case
        // before it.
        fs::remove(home / ".config" / "user-dirs.dirs");
        // The temporary stream closes at the end of the statement, so the file is complete before
        // it is read.
        if (c.userDirs) std::ofstream(home / ".config" / "user-dirs.dirs") << *c.userDirs;
        // The first argument is the configuration folder (empty: the home's .config) and the
        // second the home; an unquoted value, a missing folder or the home itself all fall back to
        // the home.
        EXPECT_EQ(UserDocumentsFolder({"", home.string()}), c.expected);
        // A relative XDG_CONFIG_HOME is not a configuration folder.
        EXPECT_EQ(UserDocumentsFolder({"relative/config", home.string()}), c.expected);
    }
    // With no home at all the result is empty.
    EXPECT_EQ(UserDocumentsFolder({}), "");
}

TEST_F(RecoveryFolder, DialogsStartInTheUsersFoldersNeverTheProgramsOnce) {
    const fs::path docs = dir / "Documents", temp = dir / "prog" / "Temp", used = dir / "cases";
    for (const fs::path& p : {docs, temp, used}) fs::create_directories(p);
    IniFile settings((dir / "CLX.INI").string());
    // The temp folder is passed as a program folder, one the proposal must never start in.
    DialogFolders f(&settings, docs.string(), {temp.string()});
    EXPECT_EQ(f.Proposal(kExportDialog), docs.string()) << "nothing chosen yet";
    EXPECT_EQ(f.InitialFolder(kExportDialog, temp.string()), docs.string()) << "the program's folder gives way";
    EXPECT_EQ(f.InitialFolder(kExportDialog, ""), docs.string());
    EXPECT_EQ(f.InitialFolder(kExportDialog, used.string()), used.string()) << "a folder the user chose stays";

    // Remembering a file inside a program folder leaves the proposal at the documents folder.
    f.Remember(kExportDialog, (temp / "interval.csv").string());
    EXPECT_EQ(f.Proposal(kExportDialog), docs.string()) << "a file in the program's folder is not where the user works";
    f.Remember(kExportDialog, (used / "interval.csv").string());
    EXPECT_EQ(f.InitialFolder(kExportDialog, temp.string()), used.string());
    EXPECT_EQ(f.Proposal(kDocumentDialog), docs.string()) << "each kind of dialog keeps its own";
    // A second IniFile on the same path reads the value back, so Remember wrote to disk at once
    // under Folders/Export.
    EXPECT_EQ(IniFile((dir / "CLX.INI").string()).ReadString("Folders", "Export"), used.string()) << "saved at once";

    fs::remove_all(used);
    EXPECT_EQ(f.Proposal(kExportDialog), docs.string()) << "a folder that has gone is not proposed";
    // With no settings store Remember must not fail; the folder was removed above, so the
    // documents folder is still proposed.
    DialogFolders none(nullptr, docs.string(), {});
    none.Remember(kExportDialog, (used / "x.csv").string());
    EXPECT_EQ(none.Proposal(kExportDialog), docs.string());
}

}  // namespace
}  // namespace clx

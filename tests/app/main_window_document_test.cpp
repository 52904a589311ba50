// The document's life in the window: Save, Save As and Open with their failures, untitled
// documents, where the file dialogs start, the modified mark, and the recovery copy.
#include "app/main_window.h"
#include "window_model_fixture.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "damaged_documents.h"
#include "files/document_check.h"
#include "output/output_wizard.h"
#include "platform/fake_ui.h"
#include "platform/fileio.h"
#include "platform/format.h"

namespace clx {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class DocumentLifecycle : public testing::WindowModelFixture {
protected:
    void SetUp() override {
        WindowModelFixture::SetUp();
        docs = dir / "Documents";
        fs::create_directories(docs);
        Start();
    }
    // A start of the program; the window before it, if any, goes without closing its document.
    void Start(std::string document = {}) {
        w.reset();
        MainWindowSetup s = Setup(std::move(document));
        s.recoveryFolder = (dir / "recovery").string();
        s.documentsFolder = docs.string();
        s.clock = [this] { return now; };
        w = std::make_unique<TFMain>(std::move(s), ui);
        w->onModifiedChanged = [this](bool m) { marks.push_back(m); };
        w->OpenStartDocument();
        w->Activate();
    }
    // A row typed on the Interval sheet, as a change of work.
    void TypeRow(const std::string& description) {
        w->ShowSheet(shInterval);
        w->SheetNotebook(shInterval)->SetPageName("CalcMain");
        MemTable& one = w->Doc().Table("taOne");
        w->Get<Action>("acGenInsert").Execute();
        one.FieldByName("DFrom").SetDateTime(EncodeDate(2026, 1, 5));
        one.FieldByName("DTo").SetDateTime(EncodeDate(2026, 3, 31));
        one.FieldByName("Description").SetString(description);
        w->Get<Action>("acGenPost").Execute();
    }
    bool HasRow(const std::string& description) {
        MemTable& one = w->Doc().Table("taOne");
        for (int i = 0; i < one.RecordCount(); ++i)
            if (auto* d = std::get_if<std::string>(&one.RowValues(i)[static_cast<size_t>(one.FieldIndex("Description"))]);
                d && *d == description)
                return true;
        return false;
    }
    std::vector<UiCall> Dialogs(UiCallKind kind) const {
        std::vector<UiCall> out;
        for (const UiCall& c : ui.Calls())
            if (c.kind == kind) out.push_back(c);
        return out;
    }
    std::string LastFile() const { return user->ReadString("Settings", "IniLastFile"); }
    void Execute(const char* action) { w->Get<Action>(action).Execute(); }

    fs::path docs;
    RecoveryClock::time_point now = RecoveryClock::time_point(std::chrono::seconds(1'800'000'000));
    std::vector<bool> marks;
};

// A new document is untitled; its first Save asks for a name in the documents folder, the
// second writes in place; the next new document starts where the last one was saved.
TEST_F(DocumentLifecycle, SaveAsksOnceForANameThenSavesInPlace) {
    ASSERT_TRUE(w->Doc().Untitled());
    EXPECT_EQ(w->Caption(), "Chronolex (Untitled)");
    TypeRow("First quarter");
    ui.ClearCalls();
    const std::string file = (dir / "cases" / "matter.cxz").string();
    fs::create_directories(dir / "cases");
    ui.QueueSaveResult(file);
    Execute("acSaveDirect");
    ASSERT_EQ(Dialogs(UiCallKind::SaveFileDialog).size(), 1u);
    const FileDialogOptions asked = Dialogs(UiCallKind::SaveFileDialog)[0].dialog;
    EXPECT_EQ(asked.fileName, "Untitled");
    EXPECT_EQ(asked.initialDir, docs.string());
    EXPECT_EQ(asked.defaultExt, "cxz");
    EXPECT_FALSE(w->Doc().Modified());
    EXPECT_EQ(w->Doc().FileName(), file);
    EXPECT_EQ(LastFile(), file);

    TypeRow("Second quarter");
    ui.ClearCalls();
    Execute("acSaveDirect");
    EXPECT_TRUE(Dialogs(UiCallKind::SaveFileDialog).empty()) << "a named document is saved in place";
    EXPECT_TRUE(ui.Messages().empty());
    EXPECT_FALSE(w->Doc().Modified());
    EXPECT_TRUE(fs::exists(dir / "cases" / "matter.~dz")) << "the copy before it is kept as the backup";

    // A document opened from its file saves in place as well, and "Save changes?" Yes too.
    Start(file);
    ASSERT_EQ(w->Doc().FileName(), file);
    TypeRow("Third quarter");
    ui.ClearCalls();
    Execute("acSaveDirect");
    EXPECT_TRUE(Dialogs(UiCallKind::SaveFileDialog).empty());
    TypeRow("Fourth quarter");
    ui.QueueAnswer(ConfirmResult::Yes);
    EXPECT_TRUE(w->acExitExecute());
    EXPECT_TRUE(Dialogs(UiCallKind::SaveFileDialog).empty());
    Start(file);
    EXPECT_TRUE(HasRow("Fourth quarter"));

    Execute("acNew");
    ASSERT_TRUE(w->Doc().Untitled());
    TypeRow("Next matter");
    ui.ClearCalls();
    Execute("acSaveDirect");   // cancelled
    ASSERT_EQ(Dialogs(UiCallKind::SaveFileDialog).size(), 1u);
    EXPECT_EQ(Dialogs(UiCallKind::SaveFileDialog)[0].dialog.initialDir, (dir / "cases").string())
        << "the folder last used";
    EXPECT_TRUE(w->Doc().Untitled());
    EXPECT_TRUE(w->Doc().Modified());
}

// The program's own documents are never saved over: Save asks for a name for them.
TEST_F(DocumentLifecycle, TheDemonstrationDocumentIsNeverSavedInPlace) {
    const std::string demo = std::string(CLX_BUILD_ROOT) + "/Bin/Rsc/Eng/demo.cxz";
    const auto before = fs::last_write_time(demo);
    Start(demo);
    ASSERT_EQ(w->Doc().FileName(), demo);
    TypeRow("Mine");
    ui.ClearCalls();
    ui.QueueSaveResult(std::nullopt);
    Execute("acSaveDirect");
    EXPECT_EQ(Dialogs(UiCallKind::SaveFileDialog).size(), 1u);
    EXPECT_EQ(fs::last_write_time(demo), before);
}

// A failed Save or Save As keeps the name, the modified mark and the last-file setting; a
// failed Open leaves the document as it was, name included.
TEST_F(DocumentLifecycle, FailuresChangeNeitherTheNameNorTheSettings) {
    const std::string blocker = (dir / "not-a-folder").string();
    { std::ofstream(blocker) << "x"; }
    const std::string bad = blocker + "/matter.cxz";
    TypeRow("Work");
    struct Step {
        const char* what;
        std::string before;   // saved first under this name; empty: untitled
        const char* action;
    };
    const std::string file = (dir / "matter.cxz").string();
    const Step steps[] = {{"first save of an untitled document", "", "acSaveDirect"},
                          {"Save As of a named document", file, "acSaveAs"},
                          {"Alt+S of a named document", file, "acSave"}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (!s.before.empty() && w->Doc().FileName() != s.before) {
            ui.QueueSaveResult(s.before);
            Execute("acSaveAs");
            ASSERT_EQ(w->Doc().FileName(), s.before);
            TypeRow("More work");
        }
        const std::string lastFile = LastFile();
        const std::string caption = w->Caption();
        ui.ClearCalls();
        ui.QueueSaveResult(bad);
        Execute(s.action);
        ASSERT_EQ(ui.Texts(UiCallKind::Error).size(), 1u);
        EXPECT_NE(ui.Texts(UiCallKind::Error)[0].find("matter.cxz"), std::string::npos);
        EXPECT_EQ(w->Doc().FileName(), s.before);
        EXPECT_EQ(w->Caption(), caption);
        EXPECT_TRUE(w->Doc().Modified());
        EXPECT_EQ(LastFile(), lastFile);
        EXPECT_EQ(w->Doc().recent.Items(), s.before.empty() ? std::vector<std::string>{} : std::vector<std::string>{file});
    }

    // Open: a file that is not a document and one that has gone.
    const std::string broken = (dir / "broken.cxz").string();
    { std::ofstream(broken) << "not a document"; }
    for (const std::string& name : {broken, (dir / "gone.cxz").string()}) {
        SCOPED_TRACE(name);
        ui.ClearCalls();
        ui.QueueOpenResult(name);
        Execute("acOpen");
        EXPECT_EQ(ui.Texts(UiCallKind::Error).size(), 1u);
        EXPECT_EQ(w->Doc().FileName(), file);
        EXPECT_EQ(LastFile(), file);
        EXPECT_TRUE(HasRow("More work"));
    }
}

// "Save changes?" only after a change: looking through the sheets of a new document is none.
TEST_F(DocumentLifecycle, AnUntouchedNewDocumentClosesWithoutAsking) {
    Execute("acNew");
    for (const SheetNavEntry& e : SheetNav())
        if (e.index != shAstro) w->ShowSheet(e.index);
    w->ShowSheet(shStart);
    ui.ClearCalls();
    EXPECT_TRUE(w->acExitExecute());
    EXPECT_TRUE(ui.Texts(UiCallKind::Confirm).empty());
    EXPECT_TRUE(marks.empty() || !marks.back());

    // A real change asks, and the mark follows it: set by the change, cleared by the save.
    marks.clear();
    TypeRow("Work");
    EXPECT_EQ(marks, std::vector<bool>{true});
    ui.QueueAnswer(ConfirmResult::Cancel);
    EXPECT_FALSE(w->acExitExecute());
    EXPECT_EQ(ui.Texts(UiCallKind::Confirm), std::vector<std::string>{"Save changes?"});
    ui.QueueSaveResult((dir / "work.cxz").string());
    Execute("acSaveDirect");
    EXPECT_EQ(marks, (std::vector<bool>{true, false}));
}

// Export dialogs start in the user's folders, not the program's Temp folder, then where the
// user last exported.
TEST_F(DocumentLifecycle, ExportDialogsStartWhereTheUserExports) {
    Start(std::string(CLX_BUILD_ROOT) + "/Bin/Rsc/Eng/demo.cxz");
    w->ShowSheet(shInterval);
    w->SheetNotebook(shInterval)->SetPageName("CalcMain");
    fs::create_directories(dir / "exports");
    const std::string csv = (dir / "exports" / "interval.csv").string();
    ui.onShowModal = [](ModalForm& f) {
        auto& wiz = dynamic_cast<TFwizOut&>(f);
        wiz.Get<ComboBox>("edDestination").UserSetItemIndex(1);   // CSV
        wiz.Get<Button>("sbNext").Click();
        wiz.Get<Button>("sbExportCsv").Click();
        wiz.Get<Action>("acExit").Execute();
        return true;
    };
    for (int round = 0; round < 2; ++round) {
        ui.ClearCalls();
        ui.QueueSaveResult(csv);
        Execute("acRunIvlOut");
        ASSERT_EQ(Dialogs(UiCallKind::SaveFileDialog).size(), 1u);
        const FileDialogOptions d = Dialogs(UiCallKind::SaveFileDialog)[0].dialog;
        EXPECT_EQ(d.initialDir, round == 0 ? docs.string() : (dir / "exports").string());
        EXPECT_EQ(fs::path(d.fileName).parent_path(), fs::path()) << d.fileName;
        EXPECT_TRUE(fs::exists(csv));
    }
}

// A report printed to PDF is proposed where exports go, named after the document and the sheet.
TEST_F(DocumentLifecycle, ReportPdfsAreProposedWhereTheUserExports) {
    EXPECT_EQ(w->ReportPdfProposal(shProRata), (docs / "Pro-rata.pdf").string());   // untitled
    Start(std::string(CLX_BUILD_ROOT) + "/Bin/Rsc/Eng/demo.cxz");
    EXPECT_EQ(w->ReportPdfProposal(shBirthdays), (docs / "demo - Birthdays.pdf").string());
    fs::create_directories(dir / "reports");
    w->ReportPdfWritten((dir / "reports" / "mine.pdf").string());
    EXPECT_EQ(w->ReportPdfProposal(shBirthdays), (dir / "reports" / "demo - Birthdays.pdf").string());
}

// Walking a sheet's pages to its result and back changes nothing: closing asks nothing.
TEST_F(DocumentLifecycle, LookingThroughTheSheetsIsNoChange) {
    Start(std::string(CLX_BUILD_ROOT) + "/Bin/Rsc/Eng/demo.cxz");
    for (const SheetNavEntry& e : SheetNav()) {
        if (e.next.empty()) continue;
        SCOPED_TRACE(std::string(e.caption));
        w->ShowSheet(e.index);
        for (size_t i = 0; i < e.pages.size() && w->Get<Button>(std::string(e.next)).Tag() != 2; ++i)
            w->Get<Button>(std::string(e.next)).Click();
        w->Get<Button>(std::string(e.back)).Click();
        EXPECT_FALSE(w->Doc().Modified());
    }
}

// A recent document that has gone since is said to be gone when chosen, and leaves the list.
TEST_F(DocumentLifecycle, ARecentDocumentThatHasGoneLeavesTheList) {
    const std::string kept = (docs / "kept.cxz").string(), gone = (docs / "gone.cxz").string();
    for (const std::string& name : {gone, kept}) {
        TypeRow("A row");
        ui.QueueSaveResult(name);
        Execute("acSaveAs");
    }
    fs::remove(gone);
    const Menu& recent = w->Get<Menu>("mru1");
    ASSERT_EQ(recent.Items().size(), 2u);
    EXPECT_NE(recent.Items()[1].caption.find("gone.cxz"), std::string::npos);
    ui.ClearCalls();
    w->Get<Menu>("mru1").ClickItem({1});
    ASSERT_EQ(Dialogs(UiCallKind::Error).size(), 1u);
    EXPECT_NE(Dialogs(UiCallKind::Error)[0].text.find("gone.cxz\" is no longer there"), std::string::npos);
    ASSERT_EQ(recent.Items().size(), 1u);
    EXPECT_NE(recent.Items()[0].caption.find("kept.cxz"), std::string::npos);
    EXPECT_EQ(w->Doc().FileName(), kept) << "the open document stays";
}

// ---- Recovery ------------------------------------------------------------------------------

TEST_F(DocumentLifecycle, ARecoveryCopyFollowsTheChangesAndGoesWithASave) {
    const fs::path folder = dir / "recovery";
    const auto copies = [&] {
        int n = 0;
        for (const auto& e : fs::directory_iterator(folder)) n += e.path().extension() == ".cxz";
        return n;
    };
    EXPECT_FALSE(w->RecoveryTick()) << "nothing changed";
    TypeRow("Work");
    ASSERT_TRUE(w->RecoveryDue());
    now += 4s;
    EXPECT_FALSE(w->RecoveryTick()) << "changes have not stopped long enough";
    now += 1s;
    EXPECT_TRUE(w->RecoveryTick());
    EXPECT_EQ(copies(), 1);
    EXPECT_FALSE(w->RecoveryTick()) << "nothing changed since the copy";
    TypeRow("More");
    now += 10s;
    EXPECT_FALSE(w->RecoveryTick()) << "at most every two minutes";
    now += 110s;
    EXPECT_TRUE(w->RecoveryTick());
    EXPECT_EQ(copies(), 1) << "one copy per program, replaced";

    ui.QueueSaveResult((dir / "work.cxz").string());
    Execute("acSaveDirect");
    EXPECT_EQ(copies(), 0) << "saved: the copy goes";
    TypeRow("After the save");
    now += 5s;
    EXPECT_TRUE(w->RecoveryTick());
    w->DocumentClosed();
    EXPECT_EQ(copies(), 0) << "closed normally: the copy goes";
}

// After a crash the next start offers the copy, naming the document and the time; Yes
// restores it under its own name, modified; No discards it and the last document opens.
TEST_F(DocumentLifecycle, TheNextStartOffersTheCopyOfADocumentLostInACrash) {
    const std::string file = (dir / "matter.cxz").string();
    ui.QueueSaveResult(file);
    TypeRow("Saved work");
    Execute("acSaveDirect");
    TypeRow("Unsaved work");
    now += 5s;
    ASSERT_TRUE(w->RecoveryTick());
    const std::time_t t = RecoveryClock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    const std::string when = FormatDateTime(w->Cfg().DateEntryFormat() + " hh:nn",
                                            EncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) +
                                                EncodeTime(tm.tm_hour, tm.tm_min, 0),
                                            w->Cfg().GetLocale());

    ui.ClearCalls();
    ui.QueueAnswer(ConfirmResult::Yes);
    Start();   // the window went without a normal close
    const auto asked = ui.Texts(UiCallKind::Ask);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("\"" + file + "\""), std::string::npos) << asked[0];
    EXPECT_NE(asked[0].find(when), std::string::npos) << asked[0];
    EXPECT_TRUE(HasRow("Unsaved work"));
    EXPECT_EQ(w->Doc().FileName(), file);
    EXPECT_TRUE(w->Doc().Modified()) << "restored work is saved by the user";
    EXPECT_TRUE(w->Get<Action>("acSaveDirect").Enabled());
    EXPECT_EQ(LastFile(), file);

    // The restored work is kept again at once; the next crash offers it again, and No drops it.
    ui.ClearCalls();
    ui.QueueAnswer(ConfirmResult::No);
    Start();
    ASSERT_EQ(ui.Texts(UiCallKind::Ask).size(), 1u);
    EXPECT_EQ(w->Doc().FileName(), file) << "the last document opens";
    EXPECT_TRUE(HasRow("Saved work"));
    EXPECT_FALSE(HasRow("Unsaved work"));
    EXPECT_FALSE(w->Doc().Modified());
    ui.ClearCalls();
    Start();
    EXPECT_TRUE(ui.Texts(UiCallKind::Ask).empty()) << "declined copies are not offered again";

    // An untitled document is offered as such and comes back untitled.
    Execute("acNew");
    TypeRow("Scratch");
    now += 5s;
    ASSERT_TRUE(w->RecoveryTick());
    ui.ClearCalls();
    ui.QueueAnswer(ConfirmResult::Yes);
    Start();
    ASSERT_EQ(ui.Texts(UiCallKind::Ask).size(), 1u);
    EXPECT_NE(ui.Texts(UiCallKind::Ask)[0].find("an untitled document"), std::string::npos);
    EXPECT_TRUE(w->Doc().Untitled());
    EXPECT_TRUE(HasRow("Scratch"));
    EXPECT_TRUE(w->Doc().Modified());
}

// The window holds the lock of the document it shows and lets go of it with the document. A
// document someone else is changing opens read-only (Save then asks for another name and will
// not write over theirs), as an untitled copy, or not at all.
TEST_F(DocumentLifecycle, ADocumentInUseOpensReadOnlyAsACopyOrNotAtAll) {
    const std::string file = (docs / "matter.cxz").string();
    TypeRow("Mine");
    ui.QueueSaveResult(file);
    Execute("acSaveDirect");
    ASSERT_EQ(w->Doc().FileName(), file);
    EXPECT_TRUE(DocumentLock::TryAcquire(file, "clx").holder) << "held while shown";
    Execute("acNew");
    DocumentLock::Attempt other = DocumentLock::TryAcquire(file, "clx");
    ASSERT_TRUE(other.lock) << "New lets go of it";
    const std::vector<uint8_t> theirs = ReadFileBytes(file);

    const struct {
        ConfirmResult answer;
        bool opened, readOnly;
    } cases[] = {{ConfirmResult::Yes, true, true}, {ConfirmResult::No, true, false}, {ConfirmResult::Cancel, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        Execute("acNew");
        ui.ClearCalls();
        ui.QueueOpenResult(file);
        ui.QueueAnswer(c.answer);
        Execute("acOpen");
        ASSERT_EQ(ui.Messages().size(), 1u);
        const UiCall asked = ui.Messages()[0];
        EXPECT_EQ(asked.kind, UiCallKind::Confirm);
        for (const std::string& part : {file, " (clx, process " + std::to_string(::getpid()) + ") since ",
                                        std::string("read-only"), std::string("copy")})
            EXPECT_NE(asked.text.find(part), std::string::npos) << part << " in " << asked.text;
        EXPECT_EQ(HasRow("Mine"), c.opened);
        EXPECT_EQ(w->Doc().ReadOnly(), c.readOnly);
        EXPECT_EQ(w->Doc().FileName(), c.readOnly ? file : "");
        EXPECT_FALSE(w->Doc().Lock());
    }

    // Read-only: Save asks for a name, and their file is refused with them named.
    Execute("acNew");
    ui.QueueOpenResult(file);
    ui.QueueAnswer(ConfirmResult::Yes);
    Execute("acOpen");
    EXPECT_NE(w->Caption().find("read-only"), std::string::npos) << w->Caption();
    TypeRow("More");
    ui.ClearCalls();
    ui.QueueSaveResult(file);
    Execute("acSaveDirect");
    EXPECT_EQ(Dialogs(UiCallKind::SaveFileDialog).size(), 1u);
    ASSERT_EQ(ui.Texts(UiCallKind::Error).size(), 1u);
    const std::string refused = ui.Texts(UiCallKind::Error)[0];
    EXPECT_NE(refused.find(file + " is open for changes by "), std::string::npos) << refused;
    EXPECT_NE(refused.find("(clx, process " + std::to_string(::getpid()) + ")"), std::string::npos) << refused;
    EXPECT_EQ(ReadFileBytes(file), theirs);
    EXPECT_TRUE(w->Doc().Modified());
    const std::string mine = (docs / "mine.cxz").string();
    ui.QueueSaveResult(mine);
    Execute("acSaveDirect");
    EXPECT_EQ(w->Doc().FileName(), mine);
    EXPECT_FALSE(w->Doc().ReadOnly());
    EXPECT_FALSE(w->Doc().Modified());
    EXPECT_TRUE(DocumentLock::TryAcquire(mine, "clx").holder) << "the new name is the window's";
}

// Each damaged copy of the demonstration document opens with one message naming the file and
// what was lost, and "(damaged)" in the caption, or is refused with one message; it is never
// written over, neither by Save nor by "Save changes?" on exit; under a new name the work
// saves like any other.
TEST_F(DocumentLifecycle, ADamagedDocumentIsSaidToBeSoAndNeverWrittenOver) {
    std::vector<uint8_t> sound = ReadFileBytes(std::string(CLX_BUILD_ROOT) + "/Bin/Rsc/Eng/demo.cxz");
    PackStream(sound, kPackNormal, PackDirection::Unpack);
    const std::string file = (docs / "matter.cxz").string();
    for (auto c : testing::DamagedDocuments(sound)) {
        PackStream(c.plain, kPackNormal, PackDirection::Pack);
        WriteFileAtomic(file, c.plain);
        ui.ClearCalls();
        Start(file);
        const auto errors = ui.Texts(UiCallKind::Error);
        ASSERT_EQ(errors.size(), 1u) << c.name;
        EXPECT_NE(errors[0].find(file), std::string::npos) << c.name << ": " << errors[0];
        if (c.part == testing::kRefused) {
            EXPECT_NE(w->Doc().FileName(), file) << c.name;
            continue;
        }
        EXPECT_NE(errors[0].find(DocumentPartName(static_cast<size_t>(c.part))), std::string::npos) << errors[0];
        EXPECT_EQ(w->Doc().FileName(), file) << c.name;
        EXPECT_NE(w->Caption().find("(damaged)"), std::string::npos) << c.name;

        TypeRow("Mine");
        ui.ClearCalls();
        ui.QueueSaveResult(file);
        Execute("acSaveDirect");
        EXPECT_EQ(Dialogs(UiCallKind::SaveFileDialog).size(), 1u) << c.name << ": Save asks for a new name";
        EXPECT_EQ(ui.Texts(UiCallKind::Error).size(), 1u) << c.name << ": the damaged file's own name is refused";
        ui.QueueAnswer(ConfirmResult::Yes);
        ui.QueueSaveResult(file);
        EXPECT_FALSE(w->acExitExecute()) << c.name;
        EXPECT_EQ(ReadFileBytes(file), c.plain) << c.name;
        EXPECT_FALSE(fs::exists(docs / "matter.~dz")) << c.name;

        const std::string kept = (docs / "kept.cxz").string();
        ui.QueueSaveResult(kept);
        Execute("acSaveAs");
        EXPECT_EQ(w->Doc().FileName(), kept) << c.name;
        EXPECT_EQ(w->Caption().find("(damaged)"), std::string::npos) << c.name;
        EXPECT_TRUE(HasRow("Mine")) << c.name;
    }
}

// The recovery copy of a damaged document comes back untitled, so that no save lands on the
// damaged file.
TEST_F(DocumentLifecycle, ADamagedDocumentsRecoveryCopyComesBackUntitled) {
    std::vector<uint8_t> plain = ReadFileBytes(std::string(CLX_BUILD_ROOT) + "/Bin/Rsc/Eng/demo.cxz");
    PackStream(plain, kPackNormal, PackDirection::Unpack);
    plain.resize(testing::SectionStarts(plain).at(14));
    const std::string qdk = (docs / "matter.qdk").string();
    WriteFileAtomic(qdk, plain);
    Start(qdk);
    ASSERT_TRUE(w->Doc().Damaged());
    TypeRow("Unsaved work");
    now += 5s;
    ASSERT_TRUE(w->RecoveryTick());
    ui.ClearCalls();
    ui.QueueAnswer(ConfirmResult::Yes);
    Start();
    ASSERT_EQ(ui.Texts(UiCallKind::Ask).size(), 1u);
    EXPECT_TRUE(HasRow("Unsaved work"));
    EXPECT_TRUE(w->Doc().Untitled());
    EXPECT_EQ(ReadFileBytes(qdk), plain);
}

}  // namespace
}  // namespace clx

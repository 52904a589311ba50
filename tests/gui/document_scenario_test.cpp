// The document's life as a person lives it in the real window: File menu actions, typing,
// the save dialog answered through its widgets, message boxes answered by their buttons.
#include "gui/main_window.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "app/document_session.h"
#include "gui/binder.h"
#include "window_fixture.h"
#include "gui/table_model.h"
#include "platform/ini.h"

namespace clx::gui {
namespace {

namespace fs = std::filesystem;

using namespace std::chrono_literals;

class DocumentScenario : public testing::WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        answerDialogs = true;   // a file dialog with no name queued is cancelled
    }
    // Types into the Notes sheet, a click into the text first.
    void TypeNote(const QString& text) {
        // Back to the window after a dialog, as a person's click would.
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        ClickTab(shNotes);
        auto* notes = w->findChild<QTextEdit*>("redNote");
        ASSERT_NE(notes, nullptr);
        QTest::mouseClick(notes->viewport(), Qt::LeftButton, {}, notes->viewport()->rect().center());
        QTest::keyClick(notes, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(notes, text);
        QApplication::processEvents();
    }
    QString Notes() { return w->findChild<QTextEdit*>("redNote")->toPlainText(); }
    // A row of the Interval grid: Next to the grid, Insert and Post, then the cell typed.
    void AddIntervalRow(const QString& description) {
        ClickTab(shInterval);
        auto* next = w->findChild<QPushButton*>("sbNextCalc");
        auto* grid = w->findChild<QTableView*>("dbgOne");
        for (int i = 0; i < 5 && !grid->isVisible(); ++i) QTest::mouseClick(next, Qt::LeftButton);
        ASSERT_TRUE(grid->isVisible());
        Trigger("acGenInsert");
        Trigger("acGenPost");
        QAbstractItemModel* model = grid->model();
        const int row = w->Model().Doc().Table("taOne").RecNo() - 1;
        for (int c = 0; c < model->columnCount(); ++c) {
            if (w->Binding().ModelOf("dbgOne")->ColumnAt(c).field == "Description") {
                ASSERT_TRUE(model->setData(model->index(row, c), description));
                ASSERT_TRUE(model->submit());   // Enter
            }
        }
    }
    bool GridShows(const QString& text) {
        QAbstractItemModel* model = w->findChild<QTableView*>("dbgOne")->model();
        for (int r = 0; r < model->rowCount(); ++r)
            for (int c = 0; c < model->columnCount(); ++c)
                if (model->data(model->index(r, c)).toString() == text) return true;
        return false;
    }
    QString Title() const { return w->windowTitle(); }
    bool Marked() const { return w->isWindowModified(); }
    std::string LastFile() const { return user->ReadString("Settings", "IniLastFile"); }
};

TEST_F(DocumentScenario, SaveTwiceWithNoDialogTheSecondTime) {
    Start();
    EXPECT_TRUE(Title().contains("Untitled")) << Title().toStdString();
    EXPECT_FALSE(Marked());
    TypeNote("Call the client");
    ASSERT_TRUE(Marked()) << "typing marks the title";

    const std::string file = (dir / "Documents" / "matter.cxz").string();
    fileNames.push_back("matter");   // typed into the proposed folder; the extension follows
    Trigger("acSaveDirect");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0], (dir / "Documents").string()) << "the user's documents folder";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_TRUE(Title().contains("matter.cxz")) << Title().toStdString();
    EXPECT_FALSE(Marked());

    TypeNote(" tomorrow");
    ASSERT_TRUE(Marked());
    Trigger("acSaveDirect");
    EXPECT_EQ(dialogs.size(), 1u) << "no dialog the second time";
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_FALSE(Marked());
    EXPECT_TRUE(fs::exists(dir / "Documents" / "matter.~dz")) << "written in place, the copy before kept";

    Start(file);
    EXPECT_EQ(Notes(), "Call the client tomorrow");
    EXPECT_EQ(LastFile(), file);
}

TEST_F(DocumentScenario, AFailedSaveAsKeepsTheName) {
    Start();
    TypeNote("Deadline work");
    const std::string file = (dir / "matter.cxz").string();
    fileNames.push_back(file);
    Trigger("acSaveAs");
    ASSERT_TRUE(fs::exists(file));
    TypeNote(" and more");
    ASSERT_TRUE(Marked());

    // A folder where nothing can be written, whoever runs the test (as on a read-only share).
    fileNames.push_back("/proc/other.cxz");
    Trigger("acSaveAs");
    ASSERT_EQ(messages.size(), 1u) << "the failure is said";
    EXPECT_NE(messages[0].find("other.cxz"), std::string::npos) << messages[0];
    EXPECT_TRUE(Title().contains("matter.cxz")) << Title().toStdString();
    EXPECT_FALSE(Title().contains("other.cxz"));
    EXPECT_TRUE(Marked());
    EXPECT_EQ(LastFile(), file);

    // Save then still writes the document where it belongs.
    Trigger("acSaveDirect");
    EXPECT_FALSE(Marked());
    Start(file);
    EXPECT_EQ(Notes(), "Deadline work and more");
}

TEST_F(DocumentScenario, RestoreAfterASimulatedCrash) {
    Start();
    const std::string file = (dir / "matter.cxz").string();
    AddIntervalRow("Limitation period");
    fileNames.push_back(file);
    Trigger("acSaveDirect");
    AddIntervalRow("Unsaved deadline");
    TypeNote("Unsaved note");
    ASSERT_TRUE(Marked());

    // The copy follows a few seconds after the typing stops.
    now += 5s;
    const auto copyWritten = [&] {
        for (const auto& e : fs::directory_iterator(dir / "recovery"))
            if (e.path().extension() == ".cxz") return true;
        return false;
    };
    for (int i = 0; i < 150 && !copyWritten(); ++i) QTest::qWait(20);
    ASSERT_TRUE(copyWritten());

    messages.clear();
    buttons.push_back(QMessageBox::Yes);
    Start();   // the window went without closing its document
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(file), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("recovery copy"), std::string::npos) << messages[0];
    ClickTab(shInterval);
    EXPECT_TRUE(GridShows("Limitation period"));
    EXPECT_TRUE(GridShows("Unsaved deadline"));
    EXPECT_EQ(Notes(), "Unsaved note");
    EXPECT_TRUE(Title().contains("matter.cxz")) << Title().toStdString();
    EXPECT_TRUE(Marked()) << "restored work waits to be saved";

    // Saved and closed normally: no copy is left to offer.
    Trigger("acSaveDirect");
    EXPECT_EQ(dialogs.size(), 1u) << "saved in place under its own name";
    w->close();
    EXPECT_FALSE(copyWritten());
    messages.clear();
    Start();
    EXPECT_TRUE(messages.empty());
    ClickTab(shInterval);
    EXPECT_TRUE(GridShows("Unsaved deadline")) << "the last document, as saved";
}

TEST_F(DocumentScenario, AnUntouchedNewDocumentClosesWithoutAsking) {
    Start();
    Trigger("acNew");
    EXPECT_TRUE(Title().contains("Untitled")) << Title().toStdString();
    auto* tabs = w->findChild<QTabWidget*>("pc1");
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->isTabVisible(i)) ClickTab(i);
    EXPECT_FALSE(Marked());
    w->close();
    QApplication::processEvents();
    EXPECT_FALSE(w->isVisible()) << "closed";
    EXPECT_TRUE(messages.empty()) << messages.front();
}

// Walking a sheet's pages with Next to its result and back is looking, not changing: no mark in
// the title and no question on closing.
TEST_F(DocumentScenario, WalkingASheetsPagesAsksNothing) {
    Start(DemoCopy("walk.cxz"));
    for (int sheet : {shProRata, shInterval, shMultiple, shRepeat}) {
        SCOPED_TRACE(sheet);
        ClickTab(sheet);
        const SheetNavEntry& e = SheetNav()[static_cast<size_t>(sheet)];
        auto* next = W<QPushButton>(std::string(e.next).c_str());
        for (size_t i = 0; i < e.pages.size() && next->text().remove('&') != "Print"; ++i) {
            QTest::mouseClick(next, Qt::LeftButton);
            QApplication::processEvents();
        }
        QTest::mouseClick(W<QPushButton>(std::string(e.back).c_str()), Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_FALSE(Marked()) << Title().toStdString();
    }
    w->close();
    QApplication::processEvents();
    EXPECT_TRUE(messages.empty()) << messages.front();
}

// A document keeps at most 4,194,304 values in a table. Insert Series on a Repeat sheet two rows
// short of that says so and adds nothing; the document stays as it was.
TEST_F(DocumentScenario, InsertSeriesPastTheTableLimitIsRefusedWhole) {
    const std::string file = DemoCopy("full.cxz");
    size_t max = 0;
    {
        DocumentSession s(Config(std::string(CLX_BUILD_ROOT) + "/Bin/chronolex", Locale::Default()), nullptr);
        s.Open(file);
        MemTable& t = s.Doc().Table("taRcr");
        max = t.MaxRows();
        std::vector<std::vector<Value>> rows(max - 2);
        for (size_t i = 0; i < rows.size(); ++i) {
            rows[i].resize(static_cast<size_t>(t.FieldCount()));
            rows[i][static_cast<size_t>(t.FieldIndex("Date"))] = EncodeDate(2030, 1, 1) + static_cast<double>(i / 64);
        }
        t.LoadRows(std::move(rows));
        s.Save(file);
    }
    Start(file);
    ClickTab(shRepeat);
    const auto before = fs::last_write_time(file);
    const SheetNavEntry& e = SheetNav()[static_cast<size_t>(shRepeat)];
    auto* next = W<QPushButton>(std::string(e.next).c_str());
    for (size_t i = 0; i < e.pages.size() && next->text().remove('&') != "Print"; ++i) {
        QTest::mouseClick(next, Qt::LeftButton);
        QApplication::processEvents();
    }
    Trigger("acRcrInsert");
    ASSERT_TRUE(WaitFor([&] { return !messages.empty(); }));
    EXPECT_NE(messages.back().find("room for 2 more"), std::string::npos) << messages.back();
    EXPECT_NE(messages.back().find("4,194,304 values"), std::string::npos) << messages.back();
    EXPECT_EQ(w->Model().Doc().Table("taRcr").StoredRowCount(), max - 2);
    EXPECT_EQ(fs::last_write_time(file), before);
}

// Someone wrote the open document behind the window (a copy over it, a program that ignores its
// lock): Save asks first, naming the file, and each answer does what it says.
TEST_F(DocumentScenario, SaveAsksWhenTheFileChangedBehindTheWindow) {
    const auto noteOnDisk = [](const std::string& file) {
        Document d;
        d.Load(file);
        return d.Rtf("redNote");
    };
    const struct {
        const char* answer;
        std::deque<QMessageBox::StandardButton> buttons;   // the question, then any next one
        const char* onDisk;
        const char* shown;
        bool copy;
    } cases[] = {
        {"keep mine", {QMessageBox::Yes}, "Mine", "Mine", false},
        {"take theirs", {QMessageBox::No, QMessageBox::Yes}, "Theirs", "Theirs", false},
        {"mine as a copy", {QMessageBox::Cancel}, "Theirs", "Mine", true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        const std::string file = (dir / ("matter" + std::to_string(++n) + ".cxz")).string();
        const std::string copy = (dir / ("mine" + std::to_string(n) + ".cxz")).string();
        Start();
        TypeNote("First");
        fileNames.push_back(file);
        Trigger("acSaveAs");
        ASSERT_EQ(w->Model().Doc().FileName(), file);
        {
            Document theirs;
            theirs.Load(file);
            theirs.Rtf("redNote") = "{\\rtf1\\ansi Theirs\\par}";
            theirs.Save(file);
        }
        TypeNote(" Mine");
        messages.clear();
        buttons = c.buttons;
        if (c.copy) fileNames.push_back(copy);
        Trigger("acSaveDirect");
        ASSERT_FALSE(messages.empty());
        EXPECT_NE(messages[0].find(file + " has been changed on disk"), std::string::npos) << messages[0];
        EXPECT_TRUE(buttons.empty()) << "every question was asked";
        EXPECT_NE(noteOnDisk(file).find(c.onDisk), std::string::npos) << noteOnDisk(file);
        EXPECT_TRUE(Notes().contains(c.shown)) << Notes().toStdString();
        EXPECT_FALSE(Marked());
        EXPECT_EQ(fs::exists(copy), c.copy);
        if (c.copy) {
            EXPECT_NE(noteOnDisk(copy).find("Mine"), std::string::npos);
            EXPECT_TRUE(Title().contains("mine" + QString::number(n) + ".cxz")) << Title().toStdString();
        }
    }
}


// A document another program has open for changes, opened from the command line: the window
// says who has it and, answered Yes, shows it read-only.
TEST_F(DocumentScenario, ADocumentInUseOpensReadOnly) {
    const std::string file = DemoCopy("matter.cxz");
    DocumentLock::Attempt other = DocumentLock::TryAcquire(file, "clx");
    ASSERT_TRUE(other.lock) << other.problem;
    buttons = {QMessageBox::Yes};
    Start(file);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(file + " is open for changes by "), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("(clx, process " + std::to_string(::getpid()) + ")"), std::string::npos);
    EXPECT_EQ(w->Model().Doc().FileName(), file);
    EXPECT_TRUE(Title().contains("read-only")) << Title().toStdString();
}

}  // namespace
}  // namespace clx::gui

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

#include "gui/binder.h"
#include "gui/table_model.h"
#include "platform/ini.h"

namespace clx::gui {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class DocumentScenario : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("clx_docgui_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "Documents");
        user = std::make_unique<IniFile>((dir / "user.ini").string());
        store = std::make_unique<IniFile>((dir / "store.ini").string());
        // The person at the keyboard: answers each modal window as it comes.
        person = new QTimer;
        QObject::connect(person, &QTimer::timeout, [this] { Answer(); });
        person->start(20);
    }
    void TearDown() override {
        delete person;
        w.reset();
        fs::remove_all(dir);
    }

    // A start of the program; a window before it goes without a normal close, as in a crash.
    void Start(const std::string& document = {}) {
        w.reset();
        MainWindowSetup s{Config(std::string(CLX_BUILD_ROOT) + "/Bin/chronolex", Locale::Default()), nullptr,
                          document, user.get(), store.get(), [] { return EncodeDate(2026, 12, 13); }};
        s.recoveryFolder = (dir / "recovery").string();
        s.documentsFolder = (dir / "Documents").string();
        s.clock = [this] { return now; };
        w = std::make_unique<MainWindow>(std::move(s));
        w->resize(1366, 768);
        w->show();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
        w->Model().OpenStartDocument();
        QApplication::processEvents();
    }

    // What the person answers: message boxes by their buttons, file dialogs by typing a name.
    std::deque<QMessageBox::StandardButton> buttons;   // questions; none queued: No
    std::deque<std::string> fileNames;                 // file dialogs; none queued: Cancel
    std::vector<std::string> messages;                 // every message box's text
    std::vector<std::string> dialogs;                  // every file dialog's starting folder
    // Each window is answered once, after the call that saw it returns: an answer may open
    // the next window (a file dialog's question about replacing a file).
    void Answer() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || handled.contains(modal)) return;
        handled.append(modal);
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            messages.push_back(box->text().toStdString());
            QMessageBox::StandardButton b = QMessageBox::Ok;
            if (!box->button(QMessageBox::Ok)) {
                b = buttons.empty() ? QMessageBox::No : buttons.front();
                if (!buttons.empty()) buttons.pop_front();
            }
            QPointer<QAbstractButton> button = box->button(b);
            QTimer::singleShot(0, box, [button] {
                if (button) QTest::mouseClick(button, Qt::LeftButton);
            });
        } else if (auto* d = qobject_cast<QFileDialog*>(modal)) {
            dialogs.push_back(d->directory().absolutePath().toStdString());
            std::optional<std::string> name;
            if (!fileNames.empty()) {
                name = fileNames.front();
                fileNames.pop_front();
            }
            QTimer::singleShot(0, d, [d, name] {
                if (!name) return d->reject();
                d->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(*name));
                static_cast<QDialog*>(d)->accept();
            });
        }
    }
    QList<QPointer<QWidget>> handled;

    void Trigger(const char* action) {
        QAction* a = w->findChild<QAction*>(action);
        ASSERT_NE(a, nullptr) << action;
        ASSERT_TRUE(a->isEnabled()) << action;
        a->trigger();
        QApplication::processEvents();
    }
    void ClickTab(int sheet) {
        auto* tabs = w->findChild<QTabWidget*>("pc1");
        QTabBar* bar = tabs->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(sheet).center());
        QApplication::processEvents();
        ASSERT_EQ(tabs->currentIndex(), sheet);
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

    fs::path dir;
    std::unique_ptr<IniFile> user, store;
    std::unique_ptr<MainWindow> w;
    QTimer* person = nullptr;
    RecoveryClock::time_point now = RecoveryClock::time_point(std::chrono::seconds(1'800'000'000));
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

}  // namespace
}  // namespace clx::gui

#pragma once
// The real main window on the offscreen platform, over the build tree's installation, with a
// person at the keyboard: message boxes answered by their buttons, file dialogs by a typed name,
// widgets found by name and worked with keys and clicks.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "gui/binder.h"
#include "gui/main_window.h"
#include "gui/qt_ui.h"
#include "gui/table_model.h"
#include "platform/ini.h"

namespace clx::gui::testing {

namespace fs = std::filesystem;

// Runs answer on the modal window once it is up (the one named so; any with no name), trying
// every 20 ms for three seconds. A window that never comes, or that the answer leaves open for
// two seconds more, is a failure and is closed: a test that meets a dialog fails, never hangs.
inline void WhenModal(const char* name, std::function<void(QWidget*)> answer) {
    auto tries = std::make_shared<int>(150);
    auto poll = std::make_shared<std::function<void()>>();
    const std::string wanted = name ? name : "";
    *poll = [wanted, answer, tries, poll] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || (!wanted.empty() && modal->objectName().toStdString() != wanted)) {
            if (--*tries > 0) {
                QTimer::singleShot(20, *poll);
                return;
            }
            ADD_FAILURE() << "no modal window " << (wanted.empty() ? "at all" : wanted) << " came up";
            *poll = nullptr;   // ends the cycle of the poll holding itself (this is a copy)
            return;
        }
        QPointer<QWidget> open(modal);
        answer(modal);
        QTimer::singleShot(2000, [open] {
            if (!open || !open->isVisible()) return;
            ADD_FAILURE() << "the modal window " << open->objectName().toStdString() << " ("
                          << open->metaObject()->className() << ") was left open";
            // Past the model: a dialog whose model refuses to close must still go.
            if (auto* d = qobject_cast<QDialog*>(open.data())) d->done(QDialog::Rejected);
        });
        *poll = nullptr;
    };
    QTimer::singleShot(20, *poll);
}
inline void WhenModal(std::function<void(QWidget*)> answer) { WhenModal(nullptr, std::move(answer)); }

class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("clx_gui_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "Documents");
        user = std::make_unique<IniFile>((dir / "user.ini").string());
        store = std::make_unique<IniFile>((dir / "store.ini").string());
        environment = ConfigEnvironment{(dir / "config").string(), dir.string(), (dir / "data").string()};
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
        MainWindowSetup s{Config(std::string(CLX_BUILD_ROOT) + "/Bin/chronolex", Locale::Default(), {}, environment),
                          nullptr,
                          document, user.get(), store.get(), [] { return EncodeDate(2026, 12, 13); }};
        s.recoveryFolder = (dir / "recovery").string();
        s.documentsFolder = (dir / "Documents").string();
        s.clock = [this] { return now; };
        w = std::make_unique<MainWindow>(std::move(s));
        w->Ui().urlOpener = [this](const QUrl& u) {
            opened.push_back(u.toString().toStdString());
            return true;
        };
        w->resize(1366, 768);
        w->show();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
        w->Model().OpenStartDocument();
        QApplication::processEvents();
    }

    // What the person answers: questions by the queued buttons (none queued: No); file dialogs
    // by the queued names (none queued: Cancel, when answerDialogs is set); other dialogs are
    // closed when answerDialogs is set. A scenario that answers a dialog itself leaves it off.
    std::deque<QMessageBox::StandardButton> buttons;
    std::deque<std::string> fileNames;
    bool answerDialogs = false;
    std::vector<std::string> messages;   // every message box's text
    std::vector<std::string> dialogs;    // every file dialog's starting folder
    void Answer() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || handled.contains(modal)) return;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            handled.append(modal);
            messages.push_back(box->text().toStdString());
            QMessageBox::StandardButton b = QMessageBox::Ok;
            if (!box->button(QMessageBox::Ok)) {
                b = buttons.empty() ? QMessageBox::No : buttons.front();
                if (!buttons.empty()) buttons.pop_front();
            }
            QPointer<QAbstractButton> button = box->button(b);
            // Each window is answered after the call that saw it returns: an answer may open
            // the next window.
            QTimer::singleShot(0, box, [button] {
                if (button) QTest::mouseClick(button, Qt::LeftButton);
            });
        } else if (auto* d = qobject_cast<QFileDialog*>(modal); d && (answerDialogs || !fileNames.empty())) {
            handled.append(modal);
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
        } else if (auto* other = qobject_cast<QDialog*>(modal); other && answerDialogs && !qobject_cast<QFileDialog*>(modal)) {
            handled.append(modal);
            QPointer<QDialog> p(other);
            QTimer::singleShot(0, other, [p] {
                if (p) p->reject();
            });
        }
    }

    // The sheet shown at the page, as the program turns to it.
    void ShowPage(int sheet, const char* page) {
        w->Model().ShowSheet(sheet);
        w->Model().SheetNotebook(sheet)->SetPageName(page);
        QApplication::processEvents();
    }
    // The sheet's tab clicked as a person does.
    void ClickTab(int sheet) {
        QTabBar* bar = W<QTabWidget>("pc1")->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(sheet).center());
        QApplication::processEvents();
        ASSERT_EQ(w->Model().Sheet(), sheet);
    }
    // Lets the event loop run until the condition holds (at most a few seconds); whether it did.
    static bool WaitFor(const std::function<bool()>& condition) {
        for (int i = 0; i < 150 && !condition(); ++i) QTest::qWait(20);
        return condition();
    }
    // The window made active again (after a dialog, as a person's click would) and the widget
    // given the keyboard.
    void Focus(QWidget* widget) {
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
        widget->setFocus();
        QApplication::processEvents();
    }
    template <class T>
    T* W(const char* name) {
        T* found = w->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QAction* Act(const char* name) {
        for (QAction* a : w->findChildren<QAction*>())
            if (a->objectName() == name) return a;
        ADD_FAILURE() << "no action " << name;
        return nullptr;
    }
    void Trigger(const char* action) {
        QAction* a = Act(action);
        ASSERT_NE(a, nullptr) << action;
        ASSERT_TRUE(a->isEnabled()) << action;
        a->trigger();
        QApplication::processEvents();
    }
    QString Demo() const { return QString(CLX_BUILD_ROOT) + "/Bin/Rsc/Eng/demo.cxz"; }
    // A copy of the demonstration document the scenario may change and save.
    std::string DemoCopy(const char* name = "demo.cxz") {
        const fs::path to = dir / name;
        fs::copy_file(Demo().toStdString(), to, fs::copy_options::overwrite_existing);
        return to.string();
    }

    // The column of a grid showing the field.
    int Column(const char* grid, const char* field) { return w->Binding().ModelOf(grid)->ColumnOfField(field); }
    // Clicks a cell as a person does and types into it, then leaves it with the key.
    void TypeInCell(const char* gridName, int row, const char* field, const QString& text,
                    Qt::Key leave = Qt::Key_Return) {
        auto* grid = W<QTableView>(gridName);
        const QModelIndex cell = grid->model()->index(row, Column(gridName, field));
        ASSERT_TRUE(cell.isValid()) << gridName << " row " << row << " " << field;
        TypeIn(grid, cell, text, leave);
    }
    // The same in any grid, a dialog's too.
    static void TypeIn(QTableView* grid, const QModelIndex& cell, const QString& text, Qt::Key leave,
                       Qt::KeyboardModifiers modifiers = {}) {
        grid->scrollTo(cell);
        const QRect r = grid->visualRect(cell);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, r.center());
        QApplication::processEvents();
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, nullptr);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) line->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, leave, modifiers);
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
    QString Cell(const char* grid, int row, const char* field) {
        QAbstractItemModel* m = W<QTableView>(grid)->model();
        return m->data(m->index(row, Column(grid, field))).toString();
    }
    // The row of the grid whose field shows the text, or -1.
    int RowWith(const char* grid, const char* field, const QString& text) {
        QAbstractItemModel* m = W<QTableView>(grid)->model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->data(m->index(r, Column(grid, field))).toString() == text) return r;
        return -1;
    }

    // The user's folders, in the scratch folder: options a scenario saves (a data folder added,
    // the tip seen last) never reach the build tree's factory files.
    ConfigEnvironment environment{};
    std::vector<std::string> opened;   // addresses the desktop was asked to open
    fs::path dir;
    std::unique_ptr<IniFile> user, store;
    std::unique_ptr<MainWindow> w;
    QTimer* person = nullptr;
    QList<QPointer<QWidget>> handled;
    RecoveryClock::time_point now = RecoveryClock::time_point(std::chrono::seconds(1'800'000'000));
};

}  // namespace clx::gui::testing

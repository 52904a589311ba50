#pragma once
// The real main window on the offscreen platform, over the build tree's installation, with the
// helpers a scenario needs to work it as a person does: keys and clicks on widgets found by name.
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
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

class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("clx_gui_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        user = std::make_unique<IniFile>((dir / "user.ini").string());
        store = std::make_unique<IniFile>((dir / "store.ini").string());
    }
    void TearDown() override {
        w.reset();
        fs::remove_all(dir);
    }

    // Answers every message box the window shows, keeping its text; other modal dialogs are
    // closed too when answerDialogs is set (a scenario that answers them itself leaves it off).
    void AnswerMessages() {
        auto* timer = new QTimer(w.get());
        QObject::connect(timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                messages.push_back(box->text().toStdString());
                box->done(answer);
            } else if (auto* d = qobject_cast<QDialog*>(modal); d && answerDialogs) {
                dialogs.push_back(d->objectName().toStdString());
                d->reject();
            }
        });
        timer->start(20);
    }

    void Start(const std::string& document) {
        w.reset();
        MainWindowSetup s{Config(std::string(CLX_BUILD_ROOT) + "/Bin/chronolex", Locale::Default()), nullptr,
                          document, user.get(), store.get(), [] { return EncodeDate(2026, 12, 13); }};
        w = std::make_unique<MainWindow>(std::move(s));
        w->Ui().urlOpener = [this](const QUrl& u) {
            opened.push_back(u.toString().toStdString());
            return true;
        };
        w->resize(1366, 768);
        w->show();
        AnswerMessages();
        w->Model().OpenStartDocument();
        QApplication::processEvents();
    }
    // The sheet shown at the page, as a person turns to it.
    void ShowPage(int sheet, const char* page) {
        w->Model().ShowSheet(sheet);
        w->Model().SheetNotebook(sheet)->SetPageName(page);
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
        grid->scrollTo(cell);
        const QRect r = grid->visualRect(cell);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, r.center());
        QApplication::processEvents();
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (!editor) {   // a drop-down cell: type into whatever editor opened
            QWidget* f = QApplication::focusWidget();
            ASSERT_NE(f, nullptr);
            QTest::keyClicks(f, text);
            QTest::keyClick(f, leave);
        } else {
            editor->selectAll();
            QTest::keyClicks(editor, text);
            QTest::keyClick(editor, leave);
        }
        QApplication::processEvents();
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

    std::vector<std::string> messages, dialogs, opened;
    int answer = QMessageBox::No;
    bool answerDialogs = false;
    fs::path dir;
    std::unique_ptr<IniFile> user, store;
    std::unique_ptr<MainWindow> w;
};

}  // namespace clx::gui::testing

/*
 * Tests for the Qt services object QtUi and its free helpers: filter strings split on "|" become
 * Qt name filters, and paths gain a default extension. Dialogs block inside the call that opens
 * them. Each test therefore hands WhenModal a callback first, and that callback later receives the
 * dialog widget and answers it. Other tests check the override cursor stack, event processing
 * during Wait, opening help and documents through the replaceable urlOpener hook, the registry of
 * modal forms, and text and HTML on the clipboard.
 */
#include "gui/qt_ui.h"
#include "window_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>
#include <fstream>

namespace clx {
namespace {

using gui::testing::WhenModal;

// The entries are pairs of description and pattern. ";" lists turn into space-separated patterns.
// "*.*" becomes "*". An empty description takes the pattern as its name. A trailing description
// with no pattern is dropped. A description with nothing after its bar gives an empty result.
TEST(QtUiFiles, FilterAndDefaultExtension) {
    const std::vector<std::pair<std::string, QString>> filters{
        {"Documents (*.cxz)|*.cxz|All files (*.*)|*.*", "Documents (*.cxz);;All files (*)"},
        {"Tables|*.txt;*.csv", "Tables (*.txt *.csv)"},
        {"Tables (*.txt; *.csv)|*.txt;*.csv", "Tables (*.txt *.csv)"},
        {"Plans (any kind)|*.cpz", "Plans (any kind) (*.cpz)"},    // Qt reads the last parentheses
        {"|*.skx", "*.skx (*.skx)"},
        {"Odd|*.a|Trailing", "Odd (*.a)"},
        {"Empty|", ""},
        {"", ""},
    };
    for (const auto& [given, expected] : filters) EXPECT_EQ(QtFileFilter(given), expected) << given;

    struct Case {
        const char* path;
        const char* ext;
        const char* expected;
    };
    // An extension is added only when the last path component has none. "report." loses its bare
    // point and gets ".cxz". A leading point, as in ".hidden", is not an extension. A path ending
    // in a separator, or an empty ext, is returned unchanged.
    for (const Case& c : std::initializer_list<Case>{
             {"/d/report", "cxz", "/d/report.cxz"},
             {"/d/report", ".cxz", "/d/report.cxz"},
             {"/d/report.txt", "cxz", "/d/report.txt"},
             {"/d.old/report", "cxz", "/d.old/report.cxz"},    // a point in the folder is not an extension
             {"/d/report.", "cxz", "/d/report.cxz"},
             {"/d/.hidden", "cxz", "/d/.hidden.cxz"},
             {"/d/report", "", "/d/report"},
             {"/d/", "cxz", "/d/"},
         })
        EXPECT_EQ(WithDefaultExtension(c.path, c.ext), c.expected) << c.path << " " << c.ext;
}

// Arms a handler for the next modal dialog. It requires a message box with the application title
// and no override cursor while shown, then presses the given button.
void Click(QMessageBox::StandardButton which) {
    WhenModal([which](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), "Chronolex");
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);    // messages show the default cursor
        box->button(which)->click();
    });
}

// The hourglass is pushed first so the test can show that each message lifts the wait cursor while
// it is open and that the cursor comes back afterwards.
TEST(QtUi, MessagesAreAnsweredWithTheirButtons) {
    QtUi ui;
    ui.PushCursor(Cursor::HourGlass);
    const std::vector<std::pair<QMessageBox::StandardButton, ConfirmResult>> answers{
        {QMessageBox::Yes, ConfirmResult::Yes}, {QMessageBox::No, ConfirmResult::No},
        {QMessageBox::Cancel, ConfirmResult::Cancel}};
    for (const auto& [button, result] : answers) {
        Click(button);
        EXPECT_EQ(ui.Confirm("Save the changes?"), result);
    }
    Click(QMessageBox::No);
    EXPECT_FALSE(ui.Ask("Delete?"));
    WhenModal([](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        EXPECT_EQ(box->text(), "Cannot read\nthe file");
        box->button(QMessageBox::Ok)->click();
    });
    // A "|" in the message text becomes a line break in the box.
    ui.Error("Cannot read|the file");
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    ui.PopCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// The expected shapes show that Default and Arrow map to no override cursor at all. They also show
// that each pop brings back the shape of the entry beneath.
TEST(QtUi, CursorStackKeepsOneOverrideCursor) {
    auto shape = [] {
        const QCursor* c = QGuiApplication::overrideCursor();
        return c ? std::optional<Qt::CursorShape>(c->shape()) : std::nullopt;
    };
    {
        QtUi ui;
        const std::vector<std::pair<Cursor, std::optional<Qt::CursorShape>>> pushes{
            {Cursor::HourGlass, Qt::WaitCursor}, {Cursor::Default, std::nullopt},
            {Cursor::AppStart, Qt::BusyCursor},  {Cursor::HandPoint, Qt::PointingHandCursor},
            {Cursor::Arrow, std::nullopt},       {Cursor::IBeam, Qt::IBeamCursor}};
        for (const auto& [c, expected] : pushes) {
            ui.PushCursor(c);
            EXPECT_EQ(shape(), expected);
        }
        // The walk starts one below the top because after popping the top entry the expected shape
        // is that of the entry under it. The bottom hourglass is never popped here. It and the two
        // pushes that follow stay on the stack until ui is destroyed.
        for (auto it = pushes.rbegin() + 1; it != pushes.rend(); ++it) {
            ui.PopCursor();
            EXPECT_EQ(shape(), it->second);
        }
        ui.PushCursor(Cursor::HourGlass);
        ui.PushCursor(Cursor::HourGlass);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);    // gone with the services
}

// The timer fires 5 ms into the 60 ms wait, so `during` is set only if Wait keeps processing
// events. The wait cursor must be present then and gone afterwards.
TEST(QtUi, WaitKeepsEventsRunning) {
    QtUi ui;
    std::optional<Qt::CursorShape> during;
    QTimer::singleShot(5, [&] { during = QGuiApplication::overrideCursor()->shape(); });
    ui.Wait(std::chrono::milliseconds(60));
    EXPECT_EQ(during, Qt::WaitCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// The opener records every URL it gets. Exactly five arrive, so the missing help file, the missing
// document and the empty string fail before the opener is reached. Topic 120 becomes the fragment
// "topic-120", and topic 0 adds no fragment.
TEST(QtUi, DocumentsHelpAndModalForms) {
    QTemporaryDir dir;
    const std::string help = dir.filePath("help.html").toStdString();
    std::ofstream(help) << "<html></html>";
    QtUi ui;
    std::vector<QUrl> opened;
    ui.urlOpener = [&](const QUrl& u) {
        opened.push_back(u);
        return true;
    };
    EXPECT_TRUE(ui.ShowHelp(help, 120));
    EXPECT_TRUE(ui.ShowHelp(help, 0));
    EXPECT_FALSE(ui.ShowHelp(dir.filePath("none.html").toStdString(), 120));
    EXPECT_TRUE(ui.OpenDocument(help));
    EXPECT_FALSE(ui.OpenDocument(dir.filePath("missing.cxz").toStdString()));
    EXPECT_TRUE(ui.OpenDocument("https://example.com/a b"));
    EXPECT_TRUE(ui.OpenDocument("www.example.com"));
    EXPECT_FALSE(ui.OpenDocument(""));
    ASSERT_EQ(opened.size(), 5u);
    EXPECT_EQ(opened[0].toLocalFile().toStdString(), help);
    EXPECT_EQ(opened[0].fragment(), "topic-120");
    EXPECT_FALSE(opened[1].hasFragment());
    EXPECT_EQ(opened[2].toLocalFile().toStdString(), help);
    EXPECT_EQ(opened[3].host(), "example.com");
    EXPECT_EQ(opened[4].host(), "www.example.com");
    // A false from the opener is passed back as the result of OpenDocument.
    ui.urlOpener = [](const QUrl&) { return false; };    // the desktop could not open it
    EXPECT_FALSE(ui.OpenDocument(help));

    struct Form : ModalForm {
        std::string_view FormName() const override { return "frmSkipDates"; }
        int shown = 0;
    } form;
    struct Other : ModalForm {
        std::string_view FormName() const override { return "frmOther"; }
    } other;
    QWidget parent;
    ui.SetParentWindow(&parent);
    // The handler gets the form itself and the window given to SetParentWindow.
    ui.RegisterModal("frmSkipDates", [&](ModalForm& f, QWidget* p) {
        EXPECT_EQ(p, &parent);
        ++static_cast<Form&>(f).shown;
        return true;
    });
    EXPECT_TRUE(ui.ShowModal(form));
    EXPECT_EQ(form.shown, 1);
    // A form nothing registered is not skipped in silence: the user is told which.
    QString said;
    WhenModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        said = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_FALSE(ui.ShowModal(other));
    EXPECT_TRUE(said.contains("frmOther")) << said.toStdString();
}

TEST(QtUi, ClipboardHoldsTextAndHtml) {
    QtUi ui;
    ui.SetClipboardText("plain é");
    EXPECT_EQ(ui.ClipboardText(), "plain é");
    ui.SetClipboardData("a\tb", "<table><tr><td>a</td><td>b</td></tr></table>");
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasHtml());
    EXPECT_TRUE(data->html().contains("<td>b</td>"));
    EXPECT_EQ(ui.ClipboardText(), "a\tb");
}

// The "|" filter reaches the dialog as two name filters, and initialDir becomes its directory. A
// name typed without an extension, "plan", comes back with defaultExt as plan.cxz. The open dialog
// that follows is rejected, so it gives nullopt.
TEST(QtUi, SaveDialogAddsTheDefaultExtension) {
    QTemporaryDir dir;
    QtUi ui;
    WhenModal([&](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->nameFilters(), (QStringList{"Documents (*.cxz)", "All files (*)"}));
        EXPECT_EQ(d->directory().absolutePath(), dir.path());
        // Looked up by object name, so the assertion fails if the dialog has no such child.
        auto* name = d->findChild<QLineEdit*>("fileNameEdit");    // typed, as a person would
        ASSERT_NE(name, nullptr);
        name->setText("plan");
        static_cast<QDialog*>(d)->accept();    // as the Save button does
    });
    FileDialogOptions opt;
    opt.filter = "Documents (*.cxz)|*.cxz|All files (*.*)|*.*";
    opt.initialDir = dir.path().toStdString();
    opt.defaultExt = "cxz";
    EXPECT_EQ(ui.SaveFileDialog(opt), dir.filePath("plan.cxz").toStdString());
    WhenModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    EXPECT_EQ(ui.OpenFileDialog(opt), std::nullopt);
}

}  // namespace
}  // namespace clx

// The real main window on the offscreen platform, over the build tree's installation.
#include "gui/main_window.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QMessageBox>
#include <QTableView>
#include <QTextCharFormat>
#include <QTextEdit>
#include <QToolBar>
#include <QTimer>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <unistd.h>

#include "gui/binder.h"
#include "window_fixture.h"
#include "gui/qt_ui.h"
#include "gui/table_model.h"
#include "platform/ini.h"

namespace clx::gui {
namespace {

using testing::WhenModal;

namespace fs = std::filesystem;

class MainWindowGui : public testing::WindowFixture {};

TEST_F(MainWindowGui, WalksEveryGuidedSheetToItsResultPage) {
    Start(Demo().toStdString());
    auto* tabs = W<QTabWidget>("pc1");
    for (const SheetNavEntry& e : SheetNav()) {
        if (e.back.empty() || e.index == shStart) continue;
        SCOPED_TRACE(std::string(e.caption));
        tabs->setCurrentIndex(e.index);
        QApplication::processEvents();
        ASSERT_EQ(w->Model().Sheet(), e.index) << "a tab chosen on the screen reaches the model";
        auto* next = W<QPushButton>(std::string(e.next).c_str());
        for (int i = 0; i < 15 && next->isEnabled() && next->text() != "Print"; ++i) next->click();
        // A sheet with a report ends on Print; Various, which has none, on a greyed Next.
        if (e.index == shVarious) EXPECT_FALSE(next->isEnabled());
        else EXPECT_EQ(next->text(), "Print");
        auto* stack = W<QStackedWidget>(std::string(e.notebook).c_str());
        EXPECT_EQ(stack->currentWidget()->objectName().toStdString(), std::string(w->Model().CurrentPageName()));
    }
}

TEST_F(MainWindowGui, TypesAnIntervalRowUseTimeAndSaveReopen) {
    Start(Demo().toStdString());
    TFMain& m = w->Model();
    ShowPage(shInterval, "CalcMain");
    auto* grid = W<QTableView>("dbgOne");
    ASSERT_TRUE(grid->isVisible());
    QAbstractItemModel* model = grid->model();
    const int rows = model->rowCount();
    m.Get<Action>("acGenInsert").Execute();
    m.GenPost();
    ASSERT_EQ(model->rowCount(), rows + 1);
    // Type the dates as a user does, in the column's entry format.
    auto column = [&](const char* field) {
        for (int c = 0; c < model->columnCount(); ++c)
            if (w->Binding().ModelOf("dbgOne")->ColumnAt(c).field == field) return c;
        return -1;
    };
    MemTable& one = m.Doc().Table("taOne");
    const int row = one.RecNo() - 1;
    const std::string fmt = w->Binding().ModelOf("dbgOne")->DateEntryFormat(column("DFrom"));
    auto typed = [&](int y, int mo, int d) { return QString::fromStdString(FormatDateTime(fmt, EncodeDate(y, mo, d), Locale::Default())); };
    ASSERT_TRUE(model->setData(model->index(row, column("DFrom")), typed(2026, 1, 5)));
    ASSERT_TRUE(model->setData(model->index(row, column("DTo")), typed(2026, 3, 31)));
    ASSERT_TRUE(model->submit());   // Enter posts the row
    EXPECT_EQ(model->data(model->index(row, column("Days"))).toString(), "85");
    EXPECT_FALSE(model->setData(model->index(row, column("DTo")), "31st of never"));
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.back().find("is not a date"), std::string::npos) << messages.back();
    EXPECT_EQ(model->data(model->index(row, column("Days"))).toString(), "85") << "nothing was posted";

    // "Use Time" brings the chronology's time columns and takes them away again.
    ShowPage(shChronology, "Zones");
    auto* useTime = W<QCheckBox>("cbUseTime");
    auto shown = [&](const char* field) {
        return w->Binding().ModelOf("dbgChr")->ColumnOfField(field) >= 0;
    };
    const bool was = useTime->isChecked();
    useTime->click();
    EXPECT_EQ(shown("Time"), !was);
    useTime->click();
    EXPECT_EQ(shown("Time"), was);

    const std::string file = (dir / "matter.cxz").string();
    m.Doc().SetFileName(file);
    m.Doc().SetNameUnconfirmed(false);
    { std::ofstream(file) << ""; }
    m.Get<Action>("acSaveDirect").Execute();
    EXPECT_FALSE(m.Doc().Modified());
    const int saved = one.RecordCount();

    Start(file);
    EXPECT_EQ(w->Model().Doc().Table("taOne").RecordCount(), saved);
    EXPECT_EQ(W<QTabWidget>("pc1")->currentIndex(), shChronology);
}


// Pictures of every sheet and page for a person to look at: CLX_SCREENSHOTS=folder.
TEST_F(MainWindowGui, Screenshots) {
    const QByteArray out = qgetenv("CLX_SCREENSHOTS");
    if (out.isEmpty()) GTEST_SKIP() << "set CLX_SCREENSHOTS to a folder to take them";
    Start(Demo().toStdString());
    TFMain& m = w->Model();
    for (const SheetNavEntry& e : SheetNav()) {
        if (e.index == shAstro) continue;
        m.ShowSheet(e.index);
        Notebook* nb = m.SheetNotebook(e.index);
        const int pages = nb ? nb->PageCount() : 1;
        for (int p = 0; p < pages; ++p) {
            if (nb) nb->SetPageIndex(p);
            QApplication::processEvents();
            const QString name = QString("%1/%2-%3-%4.png").arg(QString(out)).arg(e.index, 2, 10, QChar('0'))
                                     .arg(QString::fromUtf8(e.caption.data(), e.caption.size())).arg(p);
            w->grab().save(name);
        }
    }
}


// The Notes tool bar's Bold acts on the editor the user is typing in, and shows its state.
TEST_F(MainWindowGui, NotesBoldFromTheToolBar) {
    Start(Demo().toStdString());
    TFMain& m = w->Model();
    m.ShowSheet(shNotes);
    QApplication::processEvents();
    auto* notes = W<QTextEdit>("redNote");
    w->activateWindow();
    notes->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(m.Common().WordControl(), &m.Get<RichEdit>("redNote"));
    QTextCursor c = notes->textCursor();
    c.setPosition(0);
    c.setPosition(5, QTextCursor::KeepAnchor);
    notes->setTextCursor(c);
    QAction* bold = nullptr;
    for (QToolBar* bar : w->findChildren<QToolBar*>())
        for (QAction* a : bar->actions())
            if (a->objectName() == "acBold") bold = a;
    ASSERT_NE(bold, nullptr);
    ASSERT_TRUE(bold->isEnabled());
    const bool wasBold = notes->textCursor().charFormat().fontWeight() >= QFont::Bold;
    bold->trigger();
    EXPECT_EQ(m.Common().acBold.Checked(), !wasBold);
    EXPECT_EQ(bold->isChecked(), !wasBold);
    EXPECT_EQ(notes->textCursor().charFormat().fontWeight() >= QFont::Bold, !wasBold);
}


// The tool bar's Bold follows the caret: moving into plain text shows it off again.
TEST_F(MainWindowGui, NotesToolBarFollowsTheCaret) {
    Start(DemoCopy("matter.cxz"));
    ClickTab(shNotes);
    auto* notes = W<QTextEdit>("redNote");
    Focus(notes);
    notes->clear();
    QTextCharFormat normal;   // the demonstration notes open on a bold heading
    normal.setFontWeight(QFont::Normal);
    notes->setCurrentCharFormat(normal);
    QTest::keyClicks(notes, "plain ");
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    notes->mergeCurrentCharFormat(bold);
    QTest::keyClicks(notes, "strong");
    QApplication::processEvents();
    EXPECT_TRUE(w->Model().Common().acBold.Checked());
    QTest::keyClick(notes, Qt::Key_Home);
    QTest::keyClick(notes, Qt::Key_Right);
    QApplication::processEvents();
    EXPECT_FALSE(w->Model().Common().acBold.Checked()) << "the caret is in plain text";
}

// Sheets are built when first shown; built all at once, every control has its widget.
TEST_F(MainWindowGui, EverySheetsLayoutMatchesTheModel) {
    Start(Demo().toStdString());
    EXPECT_EQ(w->findChild<QWidget*>("dbgChr"), nullptr) << "the Chronology sheet waits until shown";
    w->BuildAllSheets();
    EXPECT_EQ(w->Binding().Unbound(), std::vector<std::string>{});
    EXPECT_NE(w->findChild<QWidget*>("dbgChr"), nullptr);
}


// A person types a date into a cell of the Interval grid with the keyboard.
TEST_F(MainWindowGui, TypingADateInTheGridPostsIt) {
    Start(Demo().toStdString());
    TFMain& m = w->Model();
    ShowPage(shInterval, "CalcMain");
    auto* grid = W<QTableView>("dbgOne");
    TableModel* model = w->Binding().ModelOf("dbgOne");
    const int from = model->ColumnOfField("DFrom");
    ASSERT_GE(from, 0);
    const QModelIndex cell = model->index(0, from);
    grid->setFocus();
    grid->setCurrentIndex(cell);
    grid->edit(cell);
    QApplication::processEvents();
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr) << "a date cell opens a line editor";
    const std::string typed = FormatDateTime(model->DateEntryFormat(from), EncodeDate(2018, 3, 1), Locale::Default());
    editor->selectAll();
    QTest::keyClicks(editor, QString::fromStdString(typed));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    MemTable& one = m.Doc().Table("taOne");
    EXPECT_EQ(std::get<double>(one.RowValues(0)[one.FieldIndex("DFrom")]), EncodeDate(2018, 3, 1));
    EXPECT_EQ(one.State(), TableState::Browse) << "the row is posted";
}


// Print on a sheet's result page opens the output wizard as a dialog; Cancel leaves the
// document's output settings alone.
TEST_F(MainWindowGui, PrintOpensTheOutputWizard) {
    Start(Demo().toStdString());
    TFMain& m = w->Model();
    ShowPage(shRepeat, "RcrResult");
    const ToolRec before = m.Doc().tools[soRepeat];
    int destinations = -1;
    QString title;
    WhenModal("TFwizOut", [&](QWidget* top) {
        title = top->windowTitle();
        if (auto* combo = top->findChild<QComboBox*>("edDestination")) destinations = combo->count();
        const QByteArray shots = qgetenv("CLX_SCREENSHOTS");
        if (!shots.isEmpty()) top->grab().save(QString(shots) + "/20-OutputWizard.png");
        top->findChild<QAction*>("acExit")->trigger();
    });
    m.Get<Action>("acRunRcrOut").Execute();
    EXPECT_EQ(title, "Print Report or Export Data");
    EXPECT_EQ(destinations, 6) << "the printed report, CSV, web page, SYLK, the clipboard and the calendar";
    EXPECT_EQ(m.Doc().tools[soRepeat], before);
}


// The wizard's calendar destination on the Chronology sheet: its page with the reminder list,
// then Create asks for the file and writes the events.
TEST_F(MainWindowGui, TheOutputWizardWritesACalendar) {
    Start(Demo().toStdString());
    TFMain& m = w->Model();
    ShowPage(shChronology, "ChrGrid");
    const QString ics = QString::fromStdString((dir / "events.ics").string());
    QString page;
    bool reminderShown = false;
    WhenModal("TFwizOut", [&](QWidget* wizard) {
        auto* combo = wizard->findChild<QComboBox*>("edDestination");
        const int calendar = combo->findText("Export as Calendar (ICS)");
        ASSERT_GE(calendar, 0);
        combo->setCurrentIndex(calendar);
        emit combo->activated(calendar);   // as a person's choice
        QTest::mouseClick(wizard->findChild<QPushButton*>("sbNext"), Qt::LeftButton);
        QApplication::processEvents();
        if (auto* nb = wizard->findChild<QStackedWidget*>("nbExpert")) page = nb->currentWidget()->objectName();
        auto* reminder = wizard->findChild<QComboBox*>("edReminder");
        ASSERT_NE(reminder, nullptr);
        reminderShown = reminder->isVisible();
        const int dayBefore = reminder->findText("At 9:00 the day before");
        reminder->setCurrentIndex(dayBefore);
        emit reminder->activated(dayBefore);
        const QByteArray shots = qgetenv("CLX_SCREENSHOTS");
        if (!shots.isEmpty()) wizard->grab().save(QString(shots) + "/22-OutputWizardCalendar.png");
        fileNames.push_back(ics.toStdString());   // typed into the save dialog
        QTest::mouseClick(wizard->findChild<QPushButton*>("sbCreateIcs"), Qt::LeftButton);
        wizard->findChild<QAction*>("acExit")->trigger();
    });
    m.Get<Action>("acRunChrOut").Execute();
    EXPECT_EQ(page, "exOutIcs");
    EXPECT_TRUE(reminderShown);
    std::ifstream in(ics.toStdString(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("DTSTART:20240603T001500\r\n"), std::string::npos) << text;
    // 09:00 the day before an event at 00:15 is 15 hours 15 minutes before it.
    EXPECT_NE(text.find("TRIGGER:-PT15H15M\r\n"), std::string::npos) << text;
    // Only the confirmation naming the file.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("events written to"), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("events.ics"), std::string::npos) << messages[0];
}


// The wizard's merge fields on the Plan sheet, reached as a person does: the destination
// chosen, Next. Returns the grid of field values.
QTableView* MergeFieldsPage(QWidget* wizard) {
    auto* combo = wizard->findChild<QComboBox*>("edDestination");
    const int merge = combo->findText("Merge Custom Text Report");
    EXPECT_GE(merge, 0);
    combo->setCurrentIndex(merge);
    emit combo->activated(merge);
    QTest::mouseClick(wizard->findChild<QPushButton*>("sbNext"), Qt::LeftButton);
    QApplication::processEvents();
    auto* grid = wizard->findChild<QTableView*>("dbgPlf");
    EXPECT_TRUE(grid && grid->isVisible());
    return grid;
}

// Escape and the close box leave the output wizard as its Cancel does: a merge value typed
// but not yet posted is dropped, and the wizard opened again shows the value as it was.
TEST_F(MainWindowGui, EscapeCancelsTheWizardsPendingEdit) {
    Start(Demo().toStdString());
    ShowPage(shPlan, "Steps");
    ASSERT_FALSE(w->Model().Doc().Table("taPlf").IsEmpty()) << "the demonstration plan has merge fields";
    const std::pair<const char*, std::function<void(QWidget*)>> ways[] = {
        {"Escape", [](QWidget*) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }},
        {"the close box", [](QWidget* wizard) { wizard->close(); }},
    };
    for (const auto& [how, leave] : ways) {
        QString before, typed, after;
        bool closed = false, pending = false;
        WhenModal("TFwizOut", [&](QWidget* wizard) {
            QTableView* grid = MergeFieldsPage(wizard);
            ASSERT_NE(grid, nullptr);
            const QModelIndex cell = grid->model()->index(0, 1);
            before = cell.data().toString();
            // Shift+Tab takes the value into the row and stays on it, unposted (Enter would post).
            TypeIn(grid, cell, "Typed, not posted", Qt::Key_Backtab, Qt::ShiftModifier);
            typed = cell.data().toString();
            pending = w->Model().Doc().Table("taPlf").State() != TableState::Browse;
            leave(wizard);
            QApplication::processEvents();
            closed = !wizard->isVisible();
        });
        Trigger("acRunPlnOut");
        EXPECT_TRUE(closed) << how;
        EXPECT_EQ(typed, "Typed, not posted") << how;
        EXPECT_TRUE(pending) << how;
        WhenModal("TFwizOut", [&](QWidget* wizard) {
            if (QTableView* grid = MergeFieldsPage(wizard)) after = grid->model()->index(0, 1).data().toString();
            wizard->findChild<QAction*>("acExit")->trigger();
        });
        Trigger("acRunPlnOut");
        EXPECT_EQ(after, before) << how;
    }
}

// A grid's Enter handler runs once each time the grid gains the focus.
TEST_F(MainWindowGui, AGridsEnterRunsOncePerFocus) {
    Start(Demo().toStdString());
    ShowPage(shChronology, "ChrGrid");
    Grid& grid = w->Model().Get<Grid>("dbgChr");
    const ClickHandler own = grid.onEnter;
    int entered = 0;
    grid.onEnter = [&] {
        ++entered;
        if (own) own();
    };
    Focus(W<QTableView>("dbgChr"));
    EXPECT_EQ(entered, 1);
    W<QTextEdit>("redWiz")->setFocus();
    QApplication::processEvents();
    Focus(W<QTableView>("dbgChr"));
    EXPECT_EQ(entered, 2);
    grid.onEnter = own;
}

// The introduction and the skip panel move with the sheets: on no page at the start, on the
// first page of a calculator sheet when it is shown.
TEST_F(MainWindowGui, RoamingControlsFollowTheirPage) {
    Start(Demo().toStdString());
    ClickTab(shStart);
    auto* intro = W<QLabel>("laIntro");
    ASSERT_NE(intro, nullptr);
    EXPECT_FALSE(intro->isVisible()) << "the Start sheet has no introduction";
    ClickTab(shMath);
    intro = W<QLabel>("laIntro");
    EXPECT_TRUE(intro->isVisible());
    EXPECT_EQ(w->findChild<QWidget*>("_parking"), nullptr);
    QWidget* page = intro->parentWidget();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->objectName().toStdString(), w->Model().SheetNotebook(shMath)->Pages().front().name);
}

// Print Layout on the Chronology sheet: the dialog over the sheet's page with the date tokens,
// whose "Insert Calculation Date" types the token into the focused heading; Close keeps it.
TEST_F(MainWindowGui, PrintLayoutOpensOverTheSheetsPage) {
    Start(Demo().toStdString());
    TFMain& m = w->Model();
    m.ShowSheet(shChronology);
    QApplication::processEvents();
    QString title, page, closeText;
    bool printShown = true, dateShown = false;
    WhenModal("TFdcpopt", [&](QWidget* top) {
        title = top->windowTitle();
        if (auto* nb = top->findChild<QStackedWidget*>("nbTit")) page = nb->currentWidget()->objectName();
        printShown = top->findChild<QPushButton*>("bbPrint")->isVisible();
        closeText = top->findChild<QPushButton*>("bbCancel")->text();
        auto* date = top->findChild<QAction*>("tbDos");
        dateShown = date->isVisible();
        auto* heading = top->findChild<QTextEdit*>("redChrTitle");
        heading->setFocus();
        QApplication::processEvents();
        heading->moveCursor(QTextCursor::End);
        date->trigger();
        const QByteArray shots = qgetenv("CLX_SCREENSHOTS");
        if (!shots.isEmpty()) top->grab().save(QString(shots) + "/21-PrintLayout.png");
        top->findChild<QPushButton*>("bbCancel")->click();
    });
    m.Get<Action>("acPrintOptions").Execute();
    EXPECT_EQ(title, "Print Layout");
    EXPECT_EQ(page, "pcChrono");
    EXPECT_FALSE(printShown);
    EXPECT_EQ(closeText, "Close");
    EXPECT_TRUE(dateShown);
    const std::optional<RichText> heading = TryReadRtf(m.Doc().Rtf("redChrTitle"));
    ASSERT_TRUE(heading);
    EXPECT_NE(heading->PlainText().find("%@%"), std::string::npos) << heading->PlainText();
    EXPECT_EQ(QApplication::clipboard()->text(), "%@%");
}

}  // namespace
}  // namespace clx::gui

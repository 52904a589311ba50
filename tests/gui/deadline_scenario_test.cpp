// Deadline work in the window as a person does it: menus chosen, files chosen, rows typed,
// documents saved and opened again. Nothing here sets the scene through the model.
#include <QAbstractButton>
#include <fstream>
#include <set>
#include <QCalendarWidget>
#include <QLabel>
#include <QTextCharFormat>
#include <QTextEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include "window_fixture.h"
#include "engine/skipset.h"
#include "files/skipfile.h"
#include "platform/format.h"
#include "sheets/math_sheet.h"

namespace clx::gui {
namespace {

using testing::WhenModal;

class DeadlineScenario : public testing::WindowFixture {
protected:
    // The drop-down menu of a split button.
    QMenu* MenuOf(const char* button) {
        QWidget* b = W<QWidget>(button);
        if (auto* t = qobject_cast<QToolButton*>(b)) return t->menu();
        if (auto* p = qobject_cast<QPushButton*>(b)) return p->menu();
        return nullptr;
    }
    // Chooses the item with the caption from a split button's menu, as a click on it would.
    void Choose(const char* button, const QString& caption) {
        QMenu* menu = MenuOf(button);
        ASSERT_NE(menu, nullptr) << button;
        QAction* item = FindItem(menu, caption);
        ASSERT_NE(item, nullptr) << caption.toStdString() << " in " << button;
        item->trigger();
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
    static QAction* FindItem(QMenu* menu, const QString& caption) {
        for (QAction* a : menu->actions()) {
            if (QString(a->text()).remove('&') == caption) return a;
            if (a->menu())
                if (QAction* sub = FindItem(a->menu(), caption)) return sub;
        }
        return nullptr;
    }
    void Save() {
        Act("acSaveDirect")->trigger();
        QApplication::processEvents();
    }
    // The Math grid's end dates by description, as shown.
    std::map<QString, QString> MathDates() {
        ShowPage(shMath, "MathGrid");
        std::map<QString, QString> out;
        QAbstractItemModel* m = W<QTableView>("dbgMth")->model();
        for (int r = 0; r < m->rowCount(); ++r) out[Cell("dbgMth", r, "Description")] = Cell("dbgMth", r, "DTo");
        return out;
    }
    QString Shown(TDateTime d) {
        return QString::fromStdString(FormatDateTime(w->Model().Cfg().DateEntryFormat(), d, Locale::Default()));
    }
};

// Every item of every menu of the window, chosen once: none may crash the window, even those
// that rebuild the menu they were chosen from (master plans, skip-date files, recent files).
TEST_F(DeadlineScenario, EveryMenuItemChosenOnce) {
    Start(DemoCopy());
    answerDialogs = true;
    w->BuildAllSheets();
    QApplication::processEvents();
    std::vector<QPointer<QMenu>> menus;
    for (QMenu* m : w->findChildren<QMenu*>()) menus.emplace_back(m);
    int chosen = 0;
    std::set<QString> seen;
    for (size_t k = 0; k < menus.size(); ++k) {
        for (int i = 0; menus[k] && i < menus[k]->actions().size(); ++i) {
            QPointer<QAction> a = menus[k]->actions()[i];
            if (!a || a->isSeparator() || a->menu() || !a->isEnabled()) continue;
            // Exit ends the window; saving would write over the demonstration document that
            // Open Demonstration File (chosen too) loads from the build tree.
            if (QStringList{"acExit", "acSave", "acSaveDirect", "acSaveAs"}.contains(a->objectName())) continue;
            // A rebuilt menu offers the same items again: each is chosen once.
            const QString key = menus[k]->objectName() + "/" + menus[k]->title() + "/" + a->objectName() + "/" + a->text();
            if (!seen.insert(key).second) continue;
            SCOPED_TRACE(menus[k]->objectName().toStdString() + " / " + a->text().toStdString());
            a->trigger();
            for (int j = 0; j < 3; ++j) QApplication::processEvents();
            ++chosen;
            ASSERT_TRUE(w->isVisible());
        }
        // A menu rebuilt by its own item has new sub-menus: they are chosen from too.
        for (QMenu* m : w->findChildren<QMenu*>())
            if (std::find(menus.begin(), menus.end(), QPointer<QMenu>(m)) == menus.end()) menus.emplace_back(m);
    }
    EXPECT_GT(chosen, 40);
}

// The master plan menu rebuilds itself when a plan is chosen from it: the plan is shown.
TEST_F(DeadlineScenario, ChoosingAMasterPlanFromItsMenu) {
    Start(DemoCopy());
    ShowPage(shPlan, "Plan");
    Choose("sbPlan", "Civil Litigation Timetable");
    EXPECT_EQ(W<QWidget>("sbPlan")->property("text").toString(), "Civil Litigation Timetable");
    // Each generated step says how it was dated, as clx plan run does.
    ShowPage(shPlan, "Steps");
    const int row = RowWith("dbgPln", "Step", "Last day to serve the claim form (CPR 7.5)");
    ASSERT_GE(row, 0);
    EXPECT_EQ(Cell("dbgPln", row, "How").left(30), "4 months after Issue Proceedin");
}

// The calculator's skip-date file is part of the document: chosen, saved, opened again, the
// same deadlines come back.
TEST_F(DeadlineScenario, SkipFileKeptThroughSaveAndReopen) {
    const std::string file = DemoCopy();
    Start(file);
    ShowPage(shMath, "MathSkip");
    Choose("sbXdaCalc", "England and Wales");
    EXPECT_EQ(W<QWidget>("sbXdaCalc")->property("text").toString(), "England and Wales");
    // The file is shared by five sheets: the change says what moved.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("England and Wales now dates the Interval, Math"), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("changed."), std::string::npos) << messages[0];
    messages.clear();
    const auto before = MathDates();
    Save();
    ASSERT_FALSE(w->Model().Doc().Modified());

    Start(file);
    ShowPage(shMath, "MathSkip");
    EXPECT_EQ(W<QWidget>("sbXdaCalc")->property("text").toString(), "England and Wales");
    EXPECT_EQ(MathDates(), before);
    EXPECT_TRUE(messages.empty()) << messages.front();
}

// A document naming a skip-date file this machine does not have says so when it opens.
TEST_F(DeadlineScenario, MissingSkipFileIsNamedOnOpening) {
    const std::string file = DemoCopy();
    std::filesystem::copy_file(std::string(CLX_BUILD_ROOT) + "/Data/Holidays/England and Wales.skx", dir / "court.skx");
    Start(file);
    ShowPage(shMath, "MathSkip");
    fileNames.push_back((dir / "court.skx").string());   // typed into the file dialog
    Choose("sbXdaCalc", "Find Other Skip-Dates File...");
    EXPECT_EQ(W<QWidget>("sbXdaCalc")->property("text").toString(), "court");
    Save();
    std::filesystem::remove(dir / "court.skx");
    messages.clear();
    Start(file);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("court.skx named by this document cannot be found"), std::string::npos) << messages[0];
    EXPECT_EQ(W<QWidget>("sbXdaCalc")->property("text").toString(), "court") << "the document keeps the name";
}

// Keys go where the focus is, as a keyboard sends them.
void Type(const QString& text) {
    for (QChar c : text) {
        QWidget* f = QApplication::focusWidget();
        ASSERT_NE(f, nullptr) << "nothing has the keyboard";
        QTest::keyClick(f, c.toLatin1());
        QApplication::processEvents();
    }
}
void Press(Qt::Key key, Qt::KeyboardModifiers mods = {}) {
    QWidget* f = QApplication::focusWidget();
    ASSERT_NE(f, nullptr) << "nothing has the keyboard";
    QTest::keyClick(f, key, mods);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// A Math row typed from Insert to Enter with the keyboard alone: the new row shows at once, the
// row being typed stays where it is, and after Enter it is in its place and still selected.
// 21 open days before Friday 20 September 2024 in England and Wales is Wednesday 21 August (the
// bank holiday of 26 August skipped), never a date after the hearing it precedes.
TEST_F(DeadlineScenario, MathRowTypedWithTheKeyboardAlone) {
    Start(DemoCopy());
    ShowPage(shMath, "MathSkip");
    Choose("sbXdaCalc", "England and Wales");
    ShowPage(shMath, "MathGrid");
    auto* grid = W<QTableView>("dbgMth");
    const int rows = grid->model()->rowCount();
    Focus(grid);
    Press(Qt::Key_Insert, Qt::ControlModifier);
    ASSERT_EQ(grid->model()->rowCount(), rows + 1) << "the new row shows before it is posted";
    const int row = grid->currentIndex().row();
    ASSERT_EQ(row, rows) << "the new row is the one being typed";
    Press(Qt::Key_Home);
    Type("09/20/2024");
    Press(Qt::Key_Tab);
    Type("-21");
    Press(Qt::Key_Tab);   // months
    Press(Qt::Key_Tab);   // years
    Press(Qt::Key_Tab);   // the rule: typed as its first letters
    Type("Count");
    Press(Qt::Key_Tab);
    EXPECT_EQ(grid->currentIndex().row(), row) << "the row being typed has not moved";
    Type("Witness statements");
    Press(Qt::Key_Return);
    const int at = RowWith("dbgMth", "Description", "Witness statements");
    ASSERT_GE(at, 0);
    EXPECT_EQ(grid->currentIndex().row(), at) << "the posted row stays selected in its place";
    EXPECT_EQ(Cell("dbgMth", at, "DTo"), "Wed " + Shown(EncodeDate(2024, 8, 21)));
    EXPECT_NE(W<QLabel>("lbMathExplanation")->text().indexOf("England and Wales"), -1)
        << W<QLabel>("lbMathExplanation")->text().toStdString();
    EXPECT_EQ(W<QLabel>("laCalendarMth")->text(), "Closed days: England and Wales (skip-date file, set on the skip page).");
}

// Escape drops a new row that was never posted.
TEST_F(DeadlineScenario, EscapeDropsAnUnpostedRow) {
    Start(DemoCopy());
    ShowPage(shMath, "MathGrid");
    auto* grid = W<QTableView>("dbgMth");
    const int rows = grid->model()->rowCount();
    Focus(grid);
    Press(Qt::Key_Insert, Qt::ControlModifier);
    Press(Qt::Key_Home);
    Type("1");
    Press(Qt::Key_Escape);
    EXPECT_EQ(grid->model()->rowCount(), rows);
}

// Four key dates typed top to bottom: each lands on its name though the grid is sorted by date.
TEST_F(DeadlineScenario, PlanKeyDatesLandOnTheirNames) {
    Start(DemoCopy());
    ShowPage(shPlan, "Select Master Plan");
    Choose("sbPlan", "Civil Litigation Timetable");
    ShowPage(shPlan, "Dates");
    auto* grid = W<QTableView>("dbgMpd");
    const int n = std::min(4, grid->model()->rowCount());
    ASSERT_GE(n, 2);
    std::vector<QString> names;
    for (int r = 0; r < n; ++r) names.push_back(Cell("dbgMpd", r, "Name"));
    for (int k = 0; k < n; ++k) {
        const QString date = Shown(EncodeDate(2027, 6 - k, 10 + k));
        TypeInCell("dbgMpd", RowWith("dbgMpd", "Name", names[size_t(k)]), "Date", date);
        const int at = RowWith("dbgMpd", "Name", names[size_t(k)]);
        EXPECT_EQ(grid->currentIndex().row(), at) << "the row typed stays selected";
    }
    for (int k = 0; k < n; ++k) {
        const int at = RowWith("dbgMpd", "Name", names[size_t(k)]);
        ASSERT_GE(at, 0);
        EXPECT_EQ(Cell("dbgMpd", at, "Date"), Shown(EncodeDate(2027, 6 - k, 10 + k))) << names[size_t(k)].toStdString();
    }
}

// Dates typed into the guided pages' date fields as into a grid cell; Tab leaves; a bad date
// gets the grid's message; the calendar opens on the date, inside the program's years.
TEST_F(DeadlineScenario, TypedDatesInTheGuidedDateFields) {
    Start(DemoCopy());
    ShowPage(shProRata, "ProBill");
    auto* field = W<QLineEdit>("edProDFrom");
    const DateEdit& model = w->Model().Get<DateEdit>("edProDFrom");
    for (const char* typed : {"31 Jan 2026", "2026-01-31", "01/31/2026", "January 31, 2026"}) {
        SCOPED_TRACE(typed);
        Focus(field);
        field->selectAll();
        Type(typed);
        Press(Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), field) << "Tab leaves the field";
        EXPECT_EQ(model.Value(), EncodeDate(2026, 1, 31));
        EXPECT_EQ(field->text(), "01/31/2026");
        w->Model().Get<DateEdit>("edProDFrom").SetValue(EncodeDate(2020, 1, 1));
    }
    messages.clear();
    Focus(field);
    field->selectAll();
    Type("31st of never");
    Press(Qt::Key_Tab);
    ASSERT_TRUE(WaitFor([&] { return !messages.empty(); }));
    EXPECT_NE(messages.back().find("is not a date"), std::string::npos) << messages.back();
    EXPECT_EQ(model.Value(), EncodeDate(2020, 1, 1));
    EXPECT_EQ(field->text(), "01/01/2020");

    Focus(field);
    Press(Qt::Key_Down, Qt::AltModifier);
    auto* calendar = w->findChild<QCalendarWidget*>();
    ASSERT_NE(calendar, nullptr);
    ASSERT_TRUE(WaitFor([&] { return calendar->isVisible(); }));
    EXPECT_EQ(calendar->selectedDate(), QDate(2020, 1, 1));
    EXPECT_GE(calendar->minimumDate().year(), 1);
    EXPECT_LE(calendar->maximumDate().year(), 9999);
    Press(Qt::Key_Right);
    Press(Qt::Key_Return);
    EXPECT_EQ(model.Value(), EncodeDate(2020, 1, 2));
}

// Print is never a dead button: a sheet with a report opens the output wizard, one without
// greys its Print.
TEST_F(DeadlineScenario, PrintOpensTheWizardOrIsGreyed) {
    Start(DemoCopy());
    for (int sheet : {shCalendar, shVarious}) {
        SCOPED_TRACE(sheet);
        W<QTabWidget>("pc1")->setCurrentIndex(sheet);
        QApplication::processEvents();
        EXPECT_FALSE(Act("acPrintNil")->isEnabled());
        for (QAction* a : w->findChildren<QAction*>())
            if (a->shortcut() == QKeySequence("Ctrl+P")) {
                EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
            }
    }
    ClickTab(shBirthdays);
    EXPECT_TRUE(W<QWidget>("tbPrint")->isEnabled()) << "the tool bar's Print prints the birthdays";
    QString title;
    WhenModal("TFwizOut", [&](QWidget* top) {
        title = top->windowTitle();
        top->findChild<QAction*>("acExit")->trigger();
    });
    Focus(W<QTableView>("dbgSta"));
    Press(Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(title, "Print Report or Export Data");
}

// A Start-page link goes to its sheet's first page, never through Print, even when the sheet
// was left on its result page.
TEST_F(DeadlineScenario, StartLinksNeverPrint) {
    Start(DemoCopy());
    ShowPage(shProRata, "ProResult");
    ShowPage(shStart, "Occupations");
    bool wizard = false;
    QTimer::singleShot(50, [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == "TFwizOut" && top->isVisible()) {
                wizard = true;
                top->findChild<QAction*>("acExit")->trigger();
            }
    });
    QTest::mouseClick(W<QAbstractButton>("sbGoProRata"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(wizard);
    EXPECT_EQ(w->Model().Sheet(), shProRata);
    EXPECT_EQ(std::string(w->Model().CurrentPageName()), "ProIntro");
}

// A click on a button right after typing in a field commits the field and acts, on the same click.
TEST_F(DeadlineScenario, TheFirstClickAfterTypingActs) {
    Start(DemoCopy());
    ShowPage(shProRata, "ProBill");
    auto* to = W<QLineEdit>("edProDTo");
    Focus(to);
    to->selectAll();
    Type("2024-06-30");
    QTest::mouseClick(W<QPushButton>("sbNextPro"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(w->Model().Get<DateEdit>("edProDTo").Value(), EncodeDate(2024, 6, 30));
    EXPECT_NE(std::string(w->Model().CurrentPageName()), "ProBill") << "the click went on to the next page";

    ShowPage(shVarious, "Easter");
    auto* years = W<QWidget>("edEasterYears");
    Focus(years);
    Press(Qt::Key_End);
    Press(Qt::Key_Backspace);
    Press(Qt::Key_Backspace);
    Press(Qt::Key_Backspace);
    Type("5");
    QTest::mouseClick(W<QAbstractButton>("sbEaster"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(W<QTextEdit>("redEaster")->toPlainText().trimmed().isEmpty()) << "the first Calculate lists the dates";
}

// The Calendar marks the days the calculator's skip-date file closes (holidays, not weekends),
// named on hover, and its Today button shows today's month.
TEST_F(DeadlineScenario, TheCalendarMarksHolidays) {
    Start(DemoCopy());
    ShowPage(shMath, "MathSkip");
    Choose("sbXdaCalc", "England and Wales");
    ClickTab(shCalendar);
    auto* calendar = W<QCalendarWidget>("mcal1");
    calendar->setCurrentPage(2026, 12);
    QApplication::processEvents();
    const QTextCharFormat xmas = calendar->dateTextFormat(QDate(2026, 12, 25));
    EXPECT_NE(xmas.toolTip().indexOf("Christmas"), -1) << xmas.toolTip().toStdString();
    EXPECT_TRUE(calendar->dateTextFormat(QDate(2026, 12, 19)).toolTip().isEmpty()) << "a Saturday is not marked";
    calendar->setCurrentPage(2020, 1);
    QTest::mouseClick(W<QAbstractButton>("sbCalToday"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(calendar->selectedDate(), QDate(2026, 12, 13));
    EXPECT_EQ(calendar->monthShown(), 12);
}

// Every shortcut the manual lists answers on the Math grid: one enabled action carries it, and
// Alt+N and Alt+B move through the guided pages.
TEST_F(DeadlineScenario, TheManualsShortcutsWork) {
    std::ifstream in(std::string(CLX_SOURCE_DIR) + "/resources/help/intro.txt");
    const std::string manual((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t from = manual.find("## Keyboard shortcuts");
    ASSERT_NE(from, std::string::npos);
    const std::string table = manual.substr(from, manual.find("\n## ", from + 1) - from);
    std::vector<QString> keys;
    for (size_t at = table.find("**"); at != std::string::npos; at = table.find("**", at + 2)) {
        const size_t end = table.find("**", at + 2);
        keys.push_back(QString::fromStdString(table.substr(at + 2, end - at - 2)));
        at = end;
    }
    ASSERT_GE(keys.size(), 8u);
    Start(DemoCopy());
    ShowPage(shMath, "MathGrid");
    Focus(W<QTableView>("dbgMth"));
    for (const QString& key : keys) {
        SCOPED_TRACE(key.toStdString());
        int enabled = 0;
        for (QAction* a : w->findChildren<QAction*>())
            if (a->shortcut() == QKeySequence(key) && a->isEnabled()) ++enabled;
        EXPECT_EQ(enabled, 1) << "one enabled action answers the key";
    }

    ShowPage(shMath, "MathSkip");
    Focus(W<QWidget>("sbXdaCalc"));
    // A mnemonic clicks its button as a person sees it pressed, a moment later.
    Press(Qt::Key_N, Qt::AltModifier);
    EXPECT_TRUE(WaitFor([&] { return w->Model().CurrentPageName() == "MathGrid"; }));
    Focus(W<QTableView>("dbgMth"));
    Press(Qt::Key_B, Qt::AltModifier);
    EXPECT_TRUE(WaitFor([&] { return w->Model().CurrentPageName() == "MathSkip"; }));
}


// A court's own closure file made in the skip-dates editor as a person does it: opened from the
// calculator's skip-date menu on "England and Wales", saved as a copy under the court's name,
// two closure days typed into the single dates, saved; the Math sheet then counts past them.
TEST_F(DeadlineScenario, CourtClosureFileFromAShippedOne) {
    Start(DemoCopy());
    ShowPage(shMath, "MathSkip");
    Choose("sbXdaCalc", "England and Wales");
    messages.clear();
    // A Math row counting forward whose end moves on past a closed day (counting open days, or
    // the calendar period then the next open day); its end date becomes a closure day.
    MemTable& math = w->Model().Doc().Table(kMathTableName);
    math.Refresh();
    int row = -1;
    for (int r = 0; r < math.RecordCount() && row < 0; ++r) {
        const std::vector<Value>& v = math.RowValues(r);
        const auto* from = std::get_if<double>(&v[math.FieldIndex("DFrom")]);
        const auto* to = std::get_if<double>(&v[math.FieldIndex("DTo")]);
        const auto* rule = std::get_if<int64_t>(&v[math.FieldIndex("Rule")]);
        if (from && to && *to > *from && (!rule || *rule <= 1)) row = r;
    }
    ASSERT_GE(row, 0) << "the demonstration has a Math row counting forward";
    const uint64_t id = math.RowRecordId(row);
    const double before = std::get<double>(math.RowValues(row)[math.FieldIndex("DTo")]);
    const int32_t closed = WholeDays(before);
    const std::vector<int32_t> days{closed, closed - 1};

    const std::string court = (dir / "Harbour County Court.skx").string();
    QString opened, copied;
    WhenModal("TFWizXda", [&](QWidget* editor) {
        opened = editor->windowTitle();
        fileNames.push_back(court);
        editor->findChild<QAction*>("acSaveAs")->trigger();
        copied = editor->windowTitle();
        // The editor is the window typed into again once the file dialog has gone.
        editor->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(editor));
        auto* grid = editor->findChild<QTableView*>("dbgXda");
        ASSERT_NE(grid, nullptr);
        ASSERT_TRUE(grid->isVisible()) << "the editor opens on the single dates";
        auto column = [grid](const QString& title) {
            for (int c = 0; c < grid->model()->columnCount(); ++c)
                if (grid->model()->headerData(c, Qt::Horizontal).toString().startsWith(title)) return c;
            return -1;
        };
        for (int32_t day : days) {
            grid->setFocus();
            editor->findChild<QAction*>("acInsert")->trigger();
            QApplication::processEvents();
            const int at = grid->currentIndex().row();
            ASSERT_GE(at, 0);
            const QString iso = QString::fromStdString(FormatDateTime("yyyy-mm-dd", day, Locale::Default()));
            TypeIn(grid, grid->model()->index(at, column("Date")), iso, Qt::Key_Tab);
            TypeIn(grid, grid->model()->index(at, column("Description")), "Court closed", Qt::Key_Return);
        }
        // The notice, the name (the file is there: the save dialog asks before replacing it).
        fileNames.push_back(court);
        buttons.push_back(QMessageBox::Yes);
        editor->findChild<QAction*>("acSave")->trigger();
        const QByteArray shots = qgetenv("CLX_SCREENSHOTS");
        if (!shots.isEmpty()) {
            // Every page for a person to look at: the weekdays, then the year view of the last.
            auto click = [editor](const char* button, int times) {
                for (int i = 0; i < times; ++i) QTest::mouseClick(editor->findChild<QPushButton*>(button), Qt::LeftButton);
                QApplication::processEvents();
            };
            editor->grab().save(QString(shots) + "/30-SkipDatesEditor.png");
            click("sbBack", 3);
            editor->grab().save(QString(shots) + "/31-SkipDatesEditorWeekdays.png");
            click("sbNext", 1);
            editor->grab().save(QString(shots) + "/32-SkipDatesEditorYearly.png");
            click("sbNext", 3);
            if (auto* tabs = editor->findChild<QTabWidget*>("pcXdaLast")) tabs->setCurrentIndex(1);
            QApplication::processEvents();
            editor->grab().save(QString(shots) + "/33-SkipDatesEditorYearView.png");
        }
        editor->findChild<QAction*>("acExit")->trigger();
    });
    Choose("sbXdaCalc", "Edit Skip-Dates File...");
    EXPECT_TRUE(opened.startsWith("Skip-Dates Editor (") && opened.contains("England and Wales.skx")) << opened.toStdString();
    EXPECT_EQ(copied, QString::fromStdString("Skip-Dates Editor (" + court + ")"));
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages[0].find("Documents keep only the name of a skip-date file"), std::string::npos) << messages[0];

    // The court's file: the shipped rules and the two closure days; the shipped file unchanged.
    auto saved = CreateSkipSet(std::make_shared<SkipFileRef>(), "yyyy-mm-dd");
    ASSERT_TRUE(LoadSkipFile(court, saved.get()));
    for (int32_t day : days) EXPECT_TRUE(IsSkipDate(saved.get(), day)) << day;
    auto shipped = CreateSkipSet(std::make_shared<SkipFileRef>(), "yyyy-mm-dd");
    ASSERT_TRUE(LoadSkipFile(std::string(CLX_BUILD_ROOT) + "/Data/Holidays/England and Wales.skx", shipped.get()));
    EXPECT_EQ(saved->single.RecordCount(), shipped->single.RecordCount() + 2);

    // The calculator now uses it, and the Math row ends after the closure day.
    EXPECT_EQ(W<QWidget>("sbXdaCalc")->property("text").toString(), "Harbour County Court");
    ASSERT_TRUE(math.GotoRecordId(id));
    const double after = std::get<double>(math.RowValues(math.RecNo() - 1)[math.FieldIndex("DTo")]);
    EXPECT_GT(after, before);
    EXPECT_FALSE(IsSkipDate(saved.get(), WholeDays(after)));
}

}  // namespace
}  // namespace clx::gui

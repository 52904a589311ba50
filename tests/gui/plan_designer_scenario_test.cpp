// A new master plan designed in the Master Plan Designer as a person does: two key dates with
// their example dates, two people, four steps before and after them, a merge field and the
// sample report; saved as a .cpz file that the plan engine then dates.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>

#include <nlohmann/json.hpp>

#include "window_fixture.h"
#include "dialogs/plan_designer.h"
#include "plans/plan_file.h"
#include "platform/format.h"

namespace clx::gui {
namespace {

using testing::WhenModal;

// Helpers that drive the designer as a person does, plus a counter that numbers its screenshots in
// the order they are taken.
class PlanDesignerScenario : public testing::WindowFixture {
protected:
    // Finds a named child of the dialog; a missing one is recorded as a non-fatal failure naming
    // it, and null is returned.
    template <class T>
    static T* In(QWidget* dialog, const char* name) {
        T* found = dialog->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Fails and returns early unless the action exists and is enabled; processing events after the
    // trigger lets its effects land before the next step.
    static void Act(QWidget* dialog, const char* action) {
        QAction* a = In<QAction>(dialog, action);
        ASSERT_TRUE(a && a->isEnabled()) << action;
        a->trigger();
        QApplication::processEvents();
    }
    // The page as the person leaves it, then the next one.
    void Next(QWidget* dialog, const char* expectedPage) {
        // The page is captured before it is left, and the page shown after Next is then compared
        // with the expected name.
        Shot(dialog, CurrentPage(dialog));
        QTest::mouseClick(In<QPushButton>(dialog, "sbNext"), Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(CurrentPage(dialog), expectedPage);
    }
    // The current page is the first visible direct child of nbExpert; an empty string means none
    // is visible.
    static std::string CurrentPage(QWidget* dialog) {
        auto* pages = In<QWidget>(dialog, "nbExpert");
        for (QWidget* p : pages->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (p->isVisible()) return p->objectName().toStdString();
        return {};
    }
    void Shot(QWidget* dialog, const std::string& page) {
        const QByteArray shots = qgetenv("CLX_SCREENSHOTS");
        // Without CLX_SCREENSHOTS nothing is saved; otherwise files are numbered by the shot
        // counter, with spaces in the page name turned into underscores.
        if (shots.isEmpty()) return;
        dialog->grab().save(QString(shots) + "/designer-" + QString::number(++shot) + "-" +
                            QString::fromStdString(page).replace(' ', '_') + ".png");
    }
    // The grid's row showing the text in the field's column, or -1.
    static int Row(QTableView* grid, const char* field, const QString& text) {
        // Compares the shown text in the field's column row by row and returns the first row that
        // matches.
        auto* m = qobject_cast<TableModel*>(grid->model());
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->data(m->index(r, m->ColumnOfField(field))).toString() == text) return r;
        return -1;
    }
    // The window is made active first; the cell is then found by field name, typed into, and left
    // with the given key.
    static void Type(QTableView* grid, int row, const char* field, const QString& text, Qt::Key leave) {
        Activate(grid);
        auto* m = qobject_cast<TableModel*>(grid->model());
        ASSERT_NE(m, nullptr);
        ASSERT_GE(m->ColumnOfField(field), 0) << field;
        TypeIn(grid, m->index(row, m->ColumnOfField(field)), text, leave);
    }
    // A drop-down's list or a window that came and went leaves no window active: the person
    // clicks the dialog.
    static void Activate(QWidget* widget) {
        // Only an inactive window is activated, and the helper then waits until it reports itself
        // active.
        if (QWidget* window = widget->window(); !window->isActiveWindow()) {
            window->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        }
    }
    // A new row through the toolbar's Insert, for the grid entered.
    static int Insert(QWidget* dialog, QTableView* grid) {
        // The grid needs the focus so that tbInsert adds to it; the row returned is the current
        // one after the insert, taken as the new row.
        Activate(grid);
        grid->setFocus();
        QApplication::processEvents();
        Act(dialog, "tbInsert");
        return grid->currentIndex().row();
    }
    // Chooses an entry of a split button's menu with the mouse.
    static void ChooseFromMenu(QWidget* dialog, const char* button, const char* menuName, const QString& entry) {
        auto* b = In<QToolButton>(dialog, button);
        ASSERT_TRUE(b && b->isEnabled()) << button;
        // The choice is scheduled before the click, because the click does not return while the
        // menu is shown; the timer fires 100 ms later with the menu up.
        QTimer::singleShot(100, dialog, [dialog, menuName, entry] {
            auto* menu = dialog->findChild<QMenu*>(menuName);
            ASSERT_TRUE(menu && menu->isVisible()) << menuName;
            for (QAction* a : menu->actions())
                if (a->text() == entry) {
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                    return;
                }
            // An entry that is not found is a failure, and the menu is closed so that the click
            // which opened it returns.
            ADD_FAILURE() << "no entry " << entry.toStdString();
            menu->close();
        });
        QTest::mouseClick(b, Qt::LeftButton);
        QApplication::processEvents();
    }
    std::string DateText(int y, int m, int d) {
        // Dates are typed in the configured entry format so that the grid reads them back as the
        // same day.
        return FormatDateTime(w->Model().Cfg().DateEntryFormat(), EncodeDate(y, m, d), Locale::Default());
    }
    int shot = 0;
};

TEST_F(PlanDesignerScenario, DesignSaveAndDateANewMasterPlan) {
    Start();
    // The plan is saved here; the save dialog receives this name through fileNames further down.
    const std::string file = (dir / "Claims.cpz").string();
    bool done = false;
    WhenModal("TFWizPlan", [&](QWidget* d) {
        // The master plan.
        Next(d, "Plan Grids");
        auto* plans = In<QTableView>(d, "dbgStm");
        const int plan = Insert(d, plans);
        ASSERT_GE(plan, 0);
        Type(plans, plan, "Name", "Claim timetable", Qt::Key_Return);
        // Once Return posts the name, the title carries it in quotes.
        EXPECT_EQ(d->windowTitle(), "Master Plan Designer - \"Claim timetable\"");
        // Notes typed in the zoomed editor that a double-click opens.
        auto* notes = In<QTextEdit>(d, "redDescription");
        // Registered before the double-click because the zoomed editor is modal; accepting it
        // hands its text back to redDescription.
        WhenModal("richPopupEditor", [](QWidget* zoom) {
            auto* big = zoom->findChild<QTextEdit*>("popupEdit");
            ASSERT_NE(big, nullptr);
            QTest::keyClicks(big, "Defended claim, fast track.");
            static_cast<QDialog*>(zoom)->accept();
        });
        QTest::mouseDClick(notes->viewport(), Qt::LeftButton);
        EXPECT_TRUE(WaitFor([notes] { return notes->toPlainText() == "Defended claim, fast track."; }))
            << notes->toPlainText().toStdString();
        Next(d, "Skips");
        // The key dates, then their example dates.
        Next(d, "StageNames");
        auto* names = In<QTableView>(d, "dbgMpx2");
        Type(names, Insert(d, names), "Name", "Issue Proceedings", Qt::Key_Return);
        Type(names, Insert(d, names), "Name", "Trial", Qt::Key_Return);
        Next(d, "Example Dates");
        auto* dates = In<QTableView>(d, "dbgMpx");
        // Rows are found by key date name, since the dates page lists the names typed on the page
        // before.
        Type(dates, Row(dates, "Name", "Trial"), "Date", QString::fromStdString(DateText(2027, 9, 6)), Qt::Key_Return);
        Type(dates, Row(dates, "Name", "Issue Proceedings"), "Date", QString::fromStdString(DateText(2027, 3, 1)),
             Qt::Key_Return);
        // The people.
        Next(d, "Who");
        auto* who = In<QTextEdit>(d, "edWho");
        // Everything is selected first, then two lines separated by Return are typed; the saved
        // plan stores them joined by CR LF.
        QTest::mouseClick(who->viewport(), Qt::LeftButton);
        who->selectAll();
        QTest::keyClicks(who, "Partner");
        QTest::keyClick(who, Qt::Key_Return);
        QTest::keyClicks(who, "Associate");
        // The steps: text, person, period, before or after, key date.
        Next(d, "Steps");
        auto* steps = In<QTableView>(d, "dbgMpl");
        struct StepRow {
            const char* text;
            const char* who;
            const char* periodField;
            const char* period;
            const char* relativity;
            const char* key;
            const char* rule;   // the rule cited, typed into the step's Rule cell
        };
        // Each step counts from a key date: 28 days after 2027-03-01 is 2027-03-29, 2 months after
        // it is 2027-05-01, 21 days before 2027-09-06 is 2027-08-16, and 7 days before it is
        // 2027-08-30.
        const StepRow rows[] = {
            {"Serve defence", "Partner", "Days", "28", "After", "Issue Proceedings", "CPR 15.4(1)(b)"},
            {"Disclosure", "Associate", "Months", "2", "After", "Issue Proceedings", ""},
            {"Pre-trial checklist", "Partner", "Days", "21", "Before", "Trial", "CPR 28.5"},
            {"Trial bundle", "Associate", "Days", "7", "Before", "Trial", ""},
        };
        for (const StepRow& s : rows) {
            const int r = Insert(d, steps);
            ASSERT_GE(r, 0);
            Type(steps, r, "Step", s.text, Qt::Key_Tab);
            Type(steps, r, "Who", s.who, Qt::Key_Tab);
            // The period goes into the Days or the Months column, as the row names it.
            Type(steps, r, s.periodField, s.period, Qt::Key_Tab);
            Type(steps, r, "Relativity", s.relativity, Qt::Key_Tab);
            // With a rule, Tab leaves RelativeTo and Return ends on Rule; without one, Return ends
            // on RelativeTo.
            if (*s.rule) {
                Type(steps, r, "RelativeTo", s.key, Qt::Key_Tab);
                Type(steps, r, "Rule", s.rule, Qt::Key_Return);
            } else {
                Type(steps, r, "RelativeTo", s.key, Qt::Key_Return);
            }
            // tbPost posts the step before the next Insert.
            Act(d, "tbPost");
        }
        const int bundle = Row(steps, "Step", "Trial bundle");
        ASSERT_GE(bundle, 0);
        // The grid works out the example date itself: Trial bundle, 7 days before 6 September
        // 2027, shows 30 August 2027.
        EXPECT_EQ(qobject_cast<TableModel*>(steps->model())
                      ->data(steps->model()->index(bundle, qobject_cast<TableModel*>(steps->model())
                                                               ->ColumnOfField(kPlanStepExampleField)))
                      .toString()
                      .toStdString(),
                  DateText(2027, 8, 30));
        // The custom report: a merge field, the simple sample, the field inserted after it.
        Next(d, "Report Type");
        // The Report Type page opens with its RTF check box on.
        EXPECT_TRUE(In<QCheckBox>(d, "cbRTFActive")->isChecked());
        Next(d, "Fields");
        auto* fields = In<QTableView>(d, "dbgMlf");
        const int field = Insert(d, fields);
        Type(fields, field, "Name", "Client Name", Qt::Key_Tab);
        Type(fields, field, "Value", "Acme Ltd", Qt::Key_Return);
        Next(d, "Custom");
        // Fills the report with the simple sample from tbCustom's menu.
        ChooseFromMenu(d, "tbCustom", "pumSample", "Sample - Simple");
        auto* report = In<QTextEdit>(d, "redCustom");
        QTest::mouseClick(report->viewport(), Qt::LeftButton);
        // Ctrl+End puts the caret after the loaded sample, so the new line follows it.
        QTest::keyClick(report, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(report, Qt::Key_Return);
        QTest::keyClicks(report, "Client: ");
        // The merge field appears in the text as %AltClient_Name%, with the space in its name
        // turned into an underscore.
        ChooseFromMenu(d, "sbInsertFld", "pumMrg", "Client Name");
        EXPECT_TRUE(report->toPlainText().contains("%PlnPlan%")) << report->toPlainText().toStdString();
        EXPECT_TRUE(report->toPlainText().contains("Client: %AltClient_Name%")) << report->toPlainText().toStdString();
        Next(d, "Finish");
        Shot(d, "Finish");
        // Saved after the notice; then nothing is left unsaved and Exit just closes.
        fileNames.push_back(file);
        Act(d, "acSaveFile");
        // WaitFor gives the save time to write the file before Exit.
        EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(file); }));
        Act(d, "acExit");
        done = true;
    });
    Trigger("acShowPlanDesigner");
    // The designer's loop must have ended, and the callback reached its end, before the engine
    // reads the file.
    ASSERT_TRUE(WaitFor([] { return QApplication::activeModalWidget() == nullptr; }));
    ASSERT_TRUE(done);
    ASSERT_FALSE(messages.empty());
    // The first message shown is the installed word PLNFNAME, or ? when there is none.
    EXPECT_EQ(messages.front(), w->Model().Session().InstalledOptions()->FindWord("PLNFNAME").value_or("?"));

    // The plan engine dates the saved plan from its example key dates.
    TPln engine;
    // A fresh plan engine, separate from the window, opens the saved file.
    ASSERT_TRUE(OpenPlanFile(engine, nullptr, file, dir.string(), false).opened);
    MemTable& stm = engine.MasterPlans();
    int64_t ukey = -1;
    // Record numbers run from 1; the loop keeps the Ukey of the plan with this name.
    for (int i = 1; i <= stm.RecordCount(); ++i) {
        stm.SetRecNo(i);
        if (stm.FieldByName("Name").AsString() == "Claim timetable") ukey = stm.FieldByName("Ukey").AsInteger();
    }
    // LocateMaster makes that plan current, so the fields and steps read below are its own.
    ASSERT_GT(ukey, 0);
    ASSERT_TRUE(engine.LocateMaster(ukey));
    EXPECT_EQ(stm.FieldByName("Who").AsString(), "Partner\r\nAssociate");
    EXPECT_NE(stm.FieldByName("Description").AsString().find("Defended claim, fast track."), std::string::npos);
    EXPECT_NE(stm.FieldByName("RTF").AsString().find("AltClient_Name"), std::string::npos);
    // Recalculate dates each step from the example key dates typed above.
    engine.Recalculate(0, nullptr, false);
    std::map<std::string, std::pair<std::string, std::string>> dated;
    std::map<std::string, std::string> cited;
    MemTable& plan = engine.PlanSteps();
    for (int i = 1; i <= plan.RecordCount(); ++i) {
        plan.SetRecNo(i);
        // Only steps with a rule go into cited; every step, key dates included, goes into dated
        // with its date and person.
        if (!plan.FieldByName("Rule").AsString().empty())
            cited[plan.FieldByName("Step").AsString()] = plan.FieldByName("Rule").AsString();
        dated[plan.FieldByName("Step").AsString()] = {
            FormatDateTime("yyyy-mm-dd", plan.FieldByName("Date").AsDateTime(), Locale::Default()),
            plan.FieldByName("Who").AsString()};
    }
    // The key dates keep their example dates and have no person.
    const std::map<std::string, std::pair<std::string, std::string>> expected{
        {"Issue Proceedings", {"2027-03-01", ""}},
        {"Trial", {"2027-09-06", ""}},
        {"Serve defence", {"2027-03-29", "Partner"}},
        {"Disclosure", {"2027-05-01", "Associate"}},
        {"Pre-trial checklist", {"2027-08-16", "Partner"}},
        {"Trial bundle", {"2027-08-30", "Associate"}},
    };
    EXPECT_EQ(dated, expected);
    EXPECT_EQ(cited, (std::map<std::string, std::string>{{"Serve defence", "CPR 15.4(1)(b)"},
                                                          {"Pre-trial checklist", "CPR 28.5"}}));
    // clx reads the same file and gives the same dates, each with its rule.
    QProcess clx;
    // The command-line program from the build tree dates the same file and plan and prints the
    // steps as JSON.
    clx.start(CLX_BUILD_ROOT "/Bin/clx", {"plan", "run", QString::fromStdString(file), "--plan",
                                          QString::number(ukey), "--json"});
    // The process has up to 30 seconds; its error output is shown if it exits with a non-zero
    // code.
    ASSERT_TRUE(clx.waitForFinished(30000));
    ASSERT_EQ(clx.exitCode(), 0) << clx.readAllStandardError().toStdString();
    std::map<std::string, std::pair<std::string, std::string>> run;
    const std::string printed = clx.readAllStandardOutput().toStdString();
    const nlohmann::json json = nlohmann::json::parse(printed);
    // A null Rule is read as an empty string so that it compares equal to the steps that cite
    // none.
    for (const auto& step : json.at("steps"))
        run[step.at("Step").get<std::string>()] = {step.at("Date").get<std::string>(),
                                                   step.at("Rule").is_null() ? "" : step.at("Rule").get<std::string>()};
    // The key dates are removed so that only the four steps are compared.
    run.erase("Issue Proceedings");   // the key dates' own rows
    run.erase("Trial");
    EXPECT_EQ(run, (std::map<std::string, std::pair<std::string, std::string>>{
                       {"Serve defence", {"2027-03-29", "CPR 15.4(1)(b)"}},
                       {"Disclosure", {"2027-05-01", ""}},
                       {"Pre-trial checklist", {"2027-08-16", "CPR 28.5"}},
                       {"Trial bundle", {"2027-08-30", ""}},
                   }))
        << printed;
    // The merge field typed on the Fields page is saved with the plan as its only field record.
    MemTable& fields = engine.MasterFields();
    ASSERT_EQ(fields.RecordCount(), 1);
    EXPECT_EQ(fields.FieldByName("Name").AsString(), "Client Name");
    EXPECT_EQ(fields.FieldByName("Value").AsString(), "Acme Ltd");
}

}  // namespace
}  // namespace clx::gui

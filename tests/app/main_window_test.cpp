/*
 * Drives the main window model through a fake UI to check sheet navigation, print and output
 * wizards, saving and opening, skip-date menus, print layout and margins. The fixture builds a
 * window over the settings from Setup and the shared fake UI, opens its start document and clears
 * the recorded UI calls, so each check sees only the calls the test itself causes. Tests script
 * modal dialogs through ui.onShowModal and queue confirm answers and file-dialog results in the
 * order the window will ask for them. They then read back document tables, header values, control
 * states and recorded errors. Several tests reopen on the demonstration document from the build
 * tree so there are rows to work with.
 */
#include "app/main_window.h"
#include "window_model_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/fake_ui.h"
#include "sheets/interval_sheet.h"

namespace clx {
namespace {

namespace fs = std::filesystem;

// The window over the build tree's installation (factory template, demonstration document,
// options), with its settings stores and saved documents in a folder of its own.
class MainWindowTest : public testing::WindowModelFixture {
protected:
    // The base fixture's SetUp runs first, giving the folder, the fake UI and Setup; Open with no
    // document then leaves the window on its start document.
    void SetUp() override {
        WindowModelFixture::SetUp();
        Open();
    }
    // The old window is destroyed before the new one is built over the same fake UI, so only one
    // window answers its calls. ClearCalls at the end keeps calls made while opening out of later
    // counts such as the number of errors shown.
    void Open(std::string document = {}) {
        w.reset();
        w = std::make_unique<TFMain>(Setup(std::move(document)), ui);
        w->OpenStartDocument();
        w->Activate();
        ui.ClearCalls();
    }
    // Short form for fetching a named button from the current window; the name must exist or Get
    // fails.
    Button& B(const std::string& name) { return w->Get<Button>(name); }
};

// Every guided sheet walks with Next to its result page, where Next turns into Print and
// starts the sheet's print command.
TEST_F(MainWindowTest, NextWalksEveryGuidedSheetToPrint) {
    // Each walk pairs a sheet with the page name its Next button is expected to stop on.
    struct Walk { int sheet; std::string last; };
    const Walk walks[] = {{shInterval, "CalcMain"}, {shMath, "MathGrid"}, {shMultiple, "Result"},
                          {shRepeat, "RcrResult"}, {shChronology, "ChrGrid"}, {shPlan, "Steps"},
                          {shVarious, "Julian"}, {shProRata, "ProResult"}, {shStart, "Date Format"}};
    // Records each sheet number the window sends to print, so the final list shows both which
    // sheets printed and in what order.
    std::vector<int> printed;
    w->onPrintSheet = [&](int s) { printed.push_back(s); };
    for (const Walk& walk : walks) {
        SCOPED_TRACE(walk.last);
        w->ShowSheet(walk.sheet);
        const SheetNavEntry& e = SheetNav()[walk.sheet];
        // The walk stops once Next's Tag reads 2, the state in which the checks below expect Print
        // or a greyed Next. The cap of 15 clicks stops a Next that never reaches that state from
        // looping for ever.
        for (int i = 0; i < 15 && B(std::string(e.next)).Tag() != 2; ++i) B(std::string(e.next)).Click();
        EXPECT_EQ(w->CurrentPageName(), walk.last);
        // A sheet without a report ends on a greyed Next, never on a Print that does nothing.
        const bool printable = walk.sheet != shVarious && walk.sheet != shStart;
        // On Various and Start the last page keeps the "&Next" caption but disables it, since
        // those sheets have no report.
        EXPECT_EQ(B(std::string(e.next)).Caption(), printable ? "Print" : "&Next");
        EXPECT_EQ(B(std::string(e.next)).Enabled(), printable);
        EXPECT_TRUE(B(std::string(e.back)).Enabled());
        if (!e.newButton.empty()) {
            EXPECT_TRUE(B(std::string(e.newButton)).Enabled());
        }
        // This click prints on the printable sheets; on Various and Start the disabled Next adds
        // nothing, as the final list shows. Back then leaves the result page, and Next's Tag
        // returns to 1.
        B(std::string(e.next)).Click();
        B(std::string(e.back)).Click();
        EXPECT_EQ(B(std::string(e.next)).Tag(), 1);
    }
    // Interval, Math, Multiple, Repeat, Chronology, Plan and Pro-rata print their reports.
    EXPECT_EQ(printed, (std::vector<int>{shInterval, shMath, shMultiple, shRepeat, shChronology, shPlan, shProRata}));
}

// On the start document's first page both Back and New are disabled. On Repeat the "repeats" style
// makes the page filter pass over pages 5 and 6, so Next from page 4 lands on RcrDescription and
// Back returns to RcrFinalDateOrRepeats: the filter applies in both directions.
TEST_F(MainWindowTest, PageFiltersDecideWhereNextGoesAndWhenItPrints) {
    EXPECT_FALSE(B("sbBackStart").Enabled()) << "the first page has nowhere to go back to";
    EXPECT_FALSE(B("sbNewStart").Enabled());
    w->ShowSheet(shRepeat);
    w->Get<RadioGroup>("rgRcrStyle").UserSetItemIndex(1);   // repeats: 5 and 6 passed over
    Notebook& nb = *w->SheetNotebook(shRepeat);
    nb.SetPageIndex(4);
    // The guide number for this page is checked exactly as given, and the factory guide text must
    // not be empty.
    EXPECT_EQ(w->GuideNumber(), 600410);
    EXPECT_FALSE(w->Get<RichEdit>("redWiz").Text().Empty()) << "the factory guide text is shown";
    B("sbNextRcr").Click();
    EXPECT_EQ(nb.PageName(), "RcrDescription");
    B("sbBackRcr").Click();
    EXPECT_EQ(nb.PageName(), "RcrFinalDateOrRepeats");

    // With Easter chosen, Next from the menu skips the Julian page. Easter is then the last page,
    // so Next's Tag is 2. New returns to Menu, where Back is disabled.
    w->ShowSheet(shVarious);
    w->Get<RadioGroup>("edMiscType").UserSetItemIndex(1);   // Easter: Julian passed over
    B("sbNextMisc").Click();
    EXPECT_EQ(w->CurrentPageName(), "Easter");
    EXPECT_EQ(B("sbNextMisc").Tag(), 2);
    B("sbNewMisc").Click();
    EXPECT_EQ(w->CurrentPageName(), "Menu");
    EXPECT_FALSE(B("sbBackMisc").Enabled());
}

// The box is first forced unchecked so the test starts from a known state, whatever the document
// stored. The time-zone box is ticked, yet it stays hidden until Use Time is on. The visible
// helper counts a column missing from the grid as hidden.
TEST_F(MainWindowTest, UseTimeShowsAndHidesTheChronologyTimeColumns) {
    auto& useTime = w->Get<CheckBox>("cbUseTime");
    auto& zone = w->Get<CheckBox>("cbZone");
    auto visible = [&](const char* f) {
        const GridColumn* c = w->Get<Grid>("dbgChr").ColumnOf(f);
        return c && c->visible;
    };
    if (useTime.Checked()) useTime.Click();
    zone.SetChecked(true);
    w->HV();
    EXPECT_FALSE(zone.Visible());
    EXPECT_FALSE(visible("Time"));
    EXPECT_FALSE(visible("LocalDateTime"));
    useTime.Click();
    EXPECT_TRUE(zone.Visible());
    EXPECT_TRUE(visible("Time"));
    EXPECT_TRUE(visible("LocalDateTime"));
    useTime.Click();
    EXPECT_FALSE(visible("Time"));
}

// Showing another sheet leaves the document unmodified. Interval must bind the toolbar's print
// button to its own output action. Counting shortcuts over every action proves Ctrl+P and F9 each
// belong to exactly one action. The Interval output action becomes enabled only on the CalcMain
// page.
TEST_F(MainWindowTest, SheetsBindToolsPrintAndTheNavigator) {
    EXPECT_FALSE(w->Doc().Modified());
    w->ShowSheet(shInterval);
    EXPECT_FALSE(w->Doc().Modified()) << "looking at another sheet changes no work";
    EXPECT_EQ(w->ToolCode(), 2);
    EXPECT_EQ(B("tbPrint").GetAction()->Name(), "acRunIvlOut");
    int ctrlP = 0, f9 = 0;
    for (Control* c : w->Controls())
        if (auto* a = dynamic_cast<Action*>(c)) {
            ctrlP += a->Shortcut() == "Ctrl+P";
            f9 += a->Shortcut() == "F9";
        }
    EXPECT_EQ(ctrlP, 1) << "one action answers Ctrl+P";
    EXPECT_EQ(f9, 1) << "and one F9";
    EXPECT_EQ(w->Get<Action>("acCalcSingle").Shortcut(), "F9");
    EXPECT_FALSE(w->Get<Action>("acRunIvlOut").Enabled());
    w->SheetNotebook(shInterval)->SetPageName("CalcMain");
    EXPECT_TRUE(w->Get<Action>("acRunIvlOut").Enabled());
    EXPECT_EQ(w->NavTable(), &w->Doc().Table("taOne"));
    EXPECT_TRUE(w->Get<Action>("acGenInsert").Enabled());

    // Insert twice: the first new row is posted, as leaving it would, and a second begins.
    const int rows = w->Doc().Table("taOne").RecordCount();
    // The second insert posts the first new row, so no error appears and the count rises by one.
    // The row being inserted is not yet in the count.
    w->Get<Action>("acGenInsert").Execute();
    w->Get<Action>("acGenInsert").Execute();
    EXPECT_TRUE(ui.Texts(UiCallKind::Error).empty());
    EXPECT_EQ(w->Doc().Table("taOne").RecordCount(), rows + 1);
    // Delete during an insert cancels it: the table is back in Browse and the count is unchanged.
    w->Get<Action>("acGenDelete").Execute();   // cancels the second insert
    EXPECT_EQ(w->Doc().Table("taOne").State(), TableState::Browse);
    EXPECT_EQ(w->Doc().Table("taOne").RecordCount(), rows + 1);

    // The Birthdays table is emptied before the calls are cleared, so the only messages checked
    // afterwards come from Delete on the empty grid.
    w->ShowSheet(shBirthdays);
    MemTable& sta = w->Doc().Table("taSta");
    sta.EmptyTable();
    ui.ClearCalls();
    w->SheetNotebook(shBirthdays)->SetPageName("StaGrid");
    w->GridEnter("dbgSta");
    w->Get<Action>("acGenDelete").Execute();
    EXPECT_TRUE(ui.Messages().empty()) << "delete on an empty grid asks nothing";

    // Calendar has no report and no editable grid: print falls to acPrintNil, the navigator has no
    // table and Delete is disabled.
    w->ShowSheet(shCalendar);
    EXPECT_EQ(B("tbPrint").GetAction()->Name(), "acPrintNil");
    EXPECT_EQ(w->NavTable(), nullptr);
    EXPECT_FALSE(w->Get<Action>("acGenDelete").Enabled());
}

// Each sheet's pages: only the page with the sheet's result offers its print command, and a
// page with an editable grid gives the navigator that grid's table.
TEST_F(MainWindowTest, EachSheetsPagesOfferItsPrintCommandAndItsGridsTable) {
    // One row per sheet page: the print action expected enabled there and the table the navigator
    // should hold, with an empty string meaning none.
    struct Case {
        int sheet;
        const char* page;
        const char* print;   // the one print command enabled; empty: none
        const char* table;   // the navigator's table; empty: none
    };
    const Case cases[] = {
        {shInterval, "CalcMethod", "", ""},         {shInterval, "CalcMain", "acRunIvlOut", "taOne"},
        {shMath, "MathGrid", "acRunMthOut", "taMth"}, {shMultiple, "Dates", "", "taMin"},
        {shMultiple, "Result", "acRunMulOut", ""},   {shRepeat, "RcrResult", "acRunRcrOut", "taRcr"},
        {shChronology, "ChrGrid", "acRunChrOut", "taChr"}, {shPlan, "Dates", "", ""},
        {shPlan, "Steps", "acRunPlnOut", "taPln"},   {shBirthdays, "StaGrid", "acRunStaOut", "taSta"},
        {shProRata, "ProInfo", "", "taPro"},         {shProRata, "ProResult", "acRunProOut", ""},
    };
    // All eight print actions; on each page at most the one named in the case may be enabled.
    const char* prints[] = {"acRunIvlOut", "acRunMthOut", "acRunMulOut", "acRunRcrOut",
                            "acRunChrOut", "acRunPlnOut", "acRunStaOut", "acRunProOut"};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(SheetNav()[c.sheet].caption) + " " + c.page);
        w->ShowSheet(c.sheet);
        w->SheetNotebook(c.sheet)->SetPageName(c.page);
        ASSERT_EQ(w->CurrentPageName(), c.page);
        // Comparing each name with an empty print string is never equal, so a case with no print
        // expects every action disabled.
        for (const char* a : prints) EXPECT_EQ(w->Get<Action>(a).Enabled(), std::string_view(a) == c.print) << a;
        // A non-empty table name must be the document table of that name; an empty one expects no
        // navigator table.
        EXPECT_EQ(w->NavTable(), *c.table ? &w->Doc().Table(c.table) : nullptr);
    }
}

// A page name switches sheet and page. An empty name leaves the current page as it is. An unknown
// page name still switches to the sheet asked for.
TEST_F(MainWindowTest, GoToSheetPageGoesToThePageNamed) {
    w->GoToSheetPage(shRepeat, "RcrAmount");
    EXPECT_EQ(w->Sheet(), shRepeat);
    EXPECT_EQ(w->CurrentPageName(), "RcrAmount");
    w->GoToSheetPage(shRepeat, "RcrSynch");   // a link to another page of the sheet shown
    EXPECT_EQ(w->CurrentPageName(), "RcrSynch");
    w->GoToSheetPage(shRepeat, {});           // the sheet shown, no page: left as it is
    EXPECT_EQ(w->CurrentPageName(), "RcrSynch");
    w->GoToSheetPage(shMath, "NoSuchPage");
    EXPECT_EQ(w->Sheet(), shMath);
}

// Clicking Use Time modifies the document, so exit asks to save. Cancel keeps the window (false);
// No closes it without saving (true). Both attempts ask the same question.
TEST_F(MainWindowTest, ExitAsksToSaveAndCancelKeepsTheWindow) {
    w->ShowSheet(shChronology);
    w->Get<CheckBox>("cbUseTime").Click();
    ui.QueueAnswer(ConfirmResult::Cancel);
    EXPECT_FALSE(w->acExitExecute());
    ui.QueueAnswer(ConfirmResult::No);
    EXPECT_TRUE(w->acExitExecute());
    EXPECT_EQ(ui.Texts(UiCallKind::Confirm), (std::vector<std::string>{"Save changes?", "Save changes?"}));
}

// A row typed into the Interval grid, settings in controls and the notes survive a save and
// a reopen.
TEST_F(MainWindowTest, SaveAndReopenKeepsRowsSettingsAndNotes) {
    // The row from 5 January to 31 March 2026 gives 85 days: 26 left in January, 28 in February
    // and 31 in March. The memo label must repeat that figure for the current row.
    w->ShowSheet(shInterval);
    w->SheetNotebook(shInterval)->SetPageName("CalcMain");
    MemTable& one = w->Doc().Table("taOne");
    const int before = one.RecordCount();
    w->Get<Action>("acGenInsert").Execute();
    one.FieldByName("DFrom").SetDateTime(EncodeDate(2026, 1, 5));
    one.FieldByName("DTo").SetDateTime(EncodeDate(2026, 3, 31));
    one.FieldByName("Description").SetString("First quarter");
    w->Get<Action>("acGenPost").Execute();
    ASSERT_EQ(one.RecordCount(), before + 1);
    EXPECT_EQ(one.FieldByName("Days").AsInteger(), 85);
    EXPECT_NE(w->Get<Label>("DBMemo1").Caption().find("is 85 days"), std::string::npos)
        << "the explanation follows the current row: " << w->Get<Label>("DBMemo1").Caption();

    // The box's state is read after the click rather than assumed, since the starting state comes
    // from the document.
    w->Get<CheckBox>("cbUseTime").Click();
    const bool useTime = w->Get<CheckBox>("cbUseTime").Checked();
    w->Get<RichEdit>("redNote").SetText(RichText::FromPlainText("Call the client"));
    // The save dialog's answer is queued before acSave, which is expected to ask for a name here.
    // After saving, the document is unmodified, the file exists and the window caption names it.
    const std::string file = (dir / "matter.cxz").string();
    ui.QueueSaveResult(file);
    w->Get<Action>("acSave").Execute();
    EXPECT_FALSE(w->Doc().Modified());
    EXPECT_TRUE(fs::exists(file));
    EXPECT_NE(w->Caption().find("matter.cxz"), std::string::npos);

    // Reopening rebuilds the window with the saved file as its document. The row count, the check
    // box, the note, the sheet shown and an unmodified state must all come back.
    Open(file);
    EXPECT_EQ(w->Doc().FileName(), file);
    EXPECT_EQ(w->Doc().Table("taOne").RecordCount(), before + 1);
    EXPECT_EQ(w->Get<CheckBox>("cbUseTime").Checked(), useTime);
    EXPECT_EQ(w->Get<RichEdit>("redNote").Text().PlainText(), "Call the client");
    EXPECT_EQ(w->Sheet(), shInterval) << "the sheet shown at saving comes back";
    EXPECT_FALSE(w->Doc().Modified());
}

// A file holding plain text is offered to Open. Exactly one error naming the file is expected, and
// the open document's rows stay as they were.
TEST_F(MainWindowTest, AFileThatCannotBeReadKeepsTheOpenDocument) {
    const std::string bad = (dir / "broken.cxz").string();
    { std::ofstream(bad) << "not a document"; }
    const int rows = w->Doc().Table("taOne").RecordCount();
    ui.QueueOpenResult(bad);
    w->Get<Action>("acOpen").Execute();
    ASSERT_EQ(ui.Texts(UiCallKind::Error).size(), 1u);
    EXPECT_NE(ui.Texts(UiCallKind::Error)[0].find("broken.cxz"), std::string::npos);
    EXPECT_EQ(w->Doc().Table("taOne").RecordCount(), rows);
}

// The first tree node is Introduction with six children. Double-clicking path {0, 0} asks for one
// help topic, and Help with the Chronology grid focused asks for another. The topic numbers are
// checked as given, in call order.
TEST_F(MainWindowTest, NavigationTreeAndHelp) {
    const auto& nodes = w->Get<TreeView>("tv").Nodes();
    ASSERT_FALSE(nodes.empty());
    EXPECT_EQ(nodes[0].caption, "Introduction");
    EXPECT_EQ(nodes[0].children.size(), 6u);
    w->Get<TreeView>("tv").DoubleClick({0, 0});   // Essential Information
    w->ShowSheet(shChronology);
    w->SetFocusedControl("dbgChr");
    w->Get<Action>("acHelp").Execute();
    ASSERT_GE(ui.Calls().size(), 2u);
    std::vector<long long> topics;
    for (const UiCall& c : ui.Calls())
        if (c.kind == UiCallKind::ShowHelp) topics.push_back(c.number);
    EXPECT_EQ(topics.front(), 200);
    EXPECT_EQ(topics[1], 700000);
}


// The blocker is a regular file, so no folder can be created under it and saving beneath it must
// fail. The error names the file, and the document stays modified.
TEST_F(MainWindowTest, AFailedSaveKeepsTheDocumentModifiedAndSaysWhy) {
    w->ShowSheet(shChronology);
    w->Get<CheckBox>("cbUseTime").Click();
    ASSERT_TRUE(w->Doc().Modified());
    // A folder that cannot exist: its parent is a file.
    const std::string blocker = (dir / "not-a-folder").string();
    { std::ofstream(blocker) << "x"; }
    ui.QueueSaveResult(blocker + "/matter.cxz");
    w->Get<Action>("acSaveAs").Execute();
    ASSERT_EQ(ui.Texts(UiCallKind::Error).size(), 1u);
    EXPECT_NE(ui.Texts(UiCallKind::Error)[0].find("matter.cxz"), std::string::npos) << ui.Texts(UiCallKind::Error)[0];
    EXPECT_TRUE(w->Doc().Modified());
    // Exit then still asks, and a save that fails again keeps the window open.
    ui.QueueAnswer(ConfirmResult::Yes);
    ui.QueueSaveResult(blocker + "/matter.cxz");
    EXPECT_FALSE(w->acExitExecute());
}


// Choosing a skip-date file from the shared panel's menu recounts the Interval rows and names
// the file on the button.
TEST_F(MainWindowTest, SkipFileMenuRecountsTheIntervalRows) {
    // The demonstration document gives Interval rows with a positive day count. The Weekends item
    // is found by caption. Modified is cleared first so the later check sees only the effect of
    // the menu choice. The days are read raw from row 0 before and after to show the recount.
    Open(std::string(CLX_BUILD_ROOT) + "/Bin/Rsc/Eng/demo.cxz");
    w->ShowSheet(shInterval);
    w->SheetNotebook(shInterval)->SetPageName("CalcMain");
    MemTable& one = w->Doc().Table("taOne");
    auto days = [&] { return std::get<int64_t>(one.RowValues(0)[one.FieldIndex("Days")]); };
    const int64_t before = days();
    ASSERT_GT(before, 0);
    Menu& menu = w->Get<Menu>("pumXdaCalc");
    int weekends = -1;
    for (size_t i = 0; i < menu.Items().size(); ++i)
        if (menu.Items()[i].caption == "Weekends") weekends = static_cast<int>(i);
    ASSERT_GE(weekends, 0) << "the factory skip-date files are offered";
    w->Doc().SetModified(false);
    menu.ClickItem({weekends});
    EXPECT_EQ(w->Get<Button>("sbXdaCalc").Caption(), "Weekends");
    EXPECT_TRUE(w->Doc().Modified());
    EXPECT_LT(days(), before) << "weekends are no longer counted";
}


// Print on the Interval sheet opens the output wizard; its CSV page writes the rows and,
// accepted, the document remembers the file.
TEST_F(MainWindowTest, PrintOpensTheOutputWizardAndItsCsvExportWrites) {
    // Two save results are queued in order. The first CSV click gets the path under a regular file
    // and fails with one error naming "blocker"; the second click gets the real path and writes.
    // Accepting stores the file in the document with path macros contracted, and destination 1.
    Open(std::string(CLX_BUILD_ROOT) + "/Bin/Rsc/Eng/demo.cxz");
    w->ShowSheet(shInterval);
    w->SheetNotebook(shInterval)->SetPageName("CalcMain");
    const std::string csv = (dir / "interval.csv").string();
    const std::string blocked = (dir / "blocker").string();
    { std::ofstream(blocked) << "x"; }
    ui.QueueSaveResult(blocked + "/interval.csv");   // cannot be written
    ui.QueueSaveResult(csv);
    ui.onShowModal = [](ModalForm& f) {
        auto& wiz = dynamic_cast<TFwizOut&>(f);
        wiz.Get<ComboBox>("edDestination").UserSetItemIndex(1);   // CSV
        wiz.Get<Button>("sbNext").Click();
        wiz.Get<Button>("sbExportCsv").Click();
        wiz.Get<Button>("sbExportCsv").Click();
        wiz.Get<Action>("acAccept").Execute();
        return true;
    };
    w->Get<Action>("acRunIvlOut").Execute();
    ASSERT_EQ(ui.Texts(UiCallKind::Error).size(), 1u);
    EXPECT_NE(ui.Texts(UiCallKind::Error)[0].find("blocker"), std::string::npos) << ui.Texts(UiCallKind::Error)[0];
    std::ifstream in(csv);
    std::string first;
    std::getline(in, first);
    // getline splits only on newline, so the trailing carriage return shows the file uses CRLF
    // line ends.
    EXPECT_EQ(first, "DFrom,IncludeFirst,DTo,IncludeLast,Days,Years,Description,CommentsPlus\r");
    EXPECT_EQ(w->Doc().tools[soInterval].FileName(ToolFile::Csv), w->Cfg().ContractPathMacros(csv));
    EXPECT_EQ(w->Doc().tools[soInterval].Destination(), 1);
}


// The plan's wizard also writes a calendar, with the reminder chosen on its page; the Interval
// sheet's wizard has no calendar to offer.
TEST_F(MainWindowTest, WizardWritesThePlanAsACalendar) {
    // The plan's wizard is set to the calendar destination and reminder value 1, writes the ICS
    // file and exits. The file must hold 16 events, one with the letter-of-claim summary, and the
    // trigger line checked here. Each VEVENT search restarts one character after the last match.
    Open(std::string(CLX_BUILD_ROOT) + "/Bin/Rsc/Eng/demo.cxz");
    w->ShowSheet(shPlan);
    w->SheetNotebook(shPlan)->SetPageName("Steps");
    const std::string ics = (dir / "plan.ics").string();
    ui.QueueSaveResult(ics);
    ui.onShowModal = [](ModalForm& f) {
        auto& wiz = dynamic_cast<TFwizOut&>(f);
        ComboBox& d = wiz.Get<ComboBox>("edDestination");
        EXPECT_TRUE(d.SetValue(kCalendarDestination));
        wiz.Get<Button>("sbNext").Click();
        EXPECT_TRUE(wiz.Get<ComboBox>("edReminder").SetValue(1));
        wiz.Get<Button>("sbCreateIcs").Click();
        wiz.Get<Action>("acExit").Execute();
        return true;
    };
    w->Get<Action>("acRunPlnOut").Execute();
    EXPECT_TRUE(ui.Texts(UiCallKind::Error).empty()) << ui.Texts(UiCallKind::Error).front();
    std::ifstream in(ics, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t events = 0;
    for (size_t at = text.find("BEGIN:VEVENT"); at != std::string::npos; at = text.find("BEGIN:VEVENT", at + 1)) ++events;
    EXPECT_EQ(events, 16u);
    EXPECT_NE(text.find("SUMMARY:Send letter of claim under the pre-action protocol\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("TRIGGER:-PT15H\r\n"), std::string::npos);

    // The Interval wizard is opened only to collect the destination values it offers; none of them
    // may be the calendar destination.
    w->ShowSheet(shInterval);
    w->SheetNotebook(shInterval)->SetPageName("CalcMain");
    std::vector<int> offered;
    ui.onShowModal = [&](ModalForm& f) {
        auto& wiz = dynamic_cast<TFwizOut&>(f);
        for (const ComboItem& i : wiz.Get<ComboBox>("edDestination").Items()) offered.push_back(i.value);
        wiz.Get<Action>("acExit").Execute();
        return true;
    };
    w->Get<Action>("acRunIvlOut").Execute();
    EXPECT_FALSE(offered.empty());
    EXPECT_EQ(std::count(offered.begin(), offered.end(), kCalendarDestination), 0);
}


// The Repeat sheet's pages feed Insert Series: three monthly repayments with a running balance.
TEST_F(MainWindowTest, RepeatPagesInsertASeries) {
    // A series of three monthly repeats from 31 January 2027, each of -250, with the title
    // "Repayment %n of %q". The amount field becomes visible only once its check box is ticked.
    // For the third of three rows the title reads "Repayment 3 of 3".
    w->ShowSheet(shRepeat);
    MemTable& rcr = w->Doc().Table("taRcr");
    const int before = rcr.RecordCount();
    w->Get<RadioGroup>("rgRcrStyle").UserSetItemIndex(1);   // repeats
    w->Get<ComboBox>("lmFreq").SetValue(3);                  // months
    w->Get<NumberEdit>("lmUnits").UserSetValue(1);
    w->Get<DateEdit>("lmClipLo").UserSetValue(EncodeDate(2027, 1, 31));
    w->Get<NumberEdit>("edNumRep").UserSetValue(3);
    w->Get<CheckBox>("cbRcrAmount").Click();
    ASSERT_TRUE(w->Get<CheckBox>("cbRcrAmount").Checked());
    EXPECT_TRUE(w->Get<NumberEdit>("edRcrAmount").Visible());
    w->Get<NumberEdit>("edRcrAmount").UserSetValue(-250);
    w->Get<ComboBox>("edRcrSeriesTitle").UserSetText("Repayment %n of %q");
    w->SheetNotebook(shRepeat)->SetPageName("RcrResult");
    w->Get<Action>("acRcrInsert").Execute();
    EXPECT_TRUE(ui.Texts(UiCallKind::Error).empty()) << ui.Texts(UiCallKind::Error).front();
    ASSERT_EQ(rcr.RecordCount(), before + 3);
    // Only cells holding strings are gathered, so rows whose Comments hold another kind of value
    // are passed over.
    std::vector<std::string> comments;
    for (int r = 0; r < rcr.RecordCount(); ++r)
        if (auto* c = std::get_if<std::string>(&rcr.RowValues(r)[rcr.FieldIndex("Comments")])) comments.push_back(*c);
    EXPECT_NE(std::find(comments.begin(), comments.end(), "Repayment 3 of 3"), comments.end());
    EXPECT_TRUE(w->Doc().Modified());
}

// The skip page, reached for a monthly series too, holds the business-day rule: with weekends
// skipped, Sunday 31 January 2027 is shown as Monday 1 February and the row's comment says why.
TEST_F(MainWindowTest, RepeatSkipPageMovesDatesOffSkippedDays) {
    // The table is emptied so the series is the only content. Next from RcrAmount reaches RcrSkip
    // even for a monthly series; the day-rule combo sits on that page and starts at "Not moved".
    Open(std::string(CLX_BUILD_ROOT) + "/Bin/Rsc/Eng/demo.cxz");
    w->ShowSheet(shRepeat);
    MemTable& rcr = w->Doc().Table("taRcr");
    rcr.EmptyTable();
    w->Get<RadioGroup>("rgRcrStyle").UserSetItemIndex(1);   // repeats
    w->Get<ComboBox>("lmFreq").SetValue(3);                  // months
    w->Get<NumberEdit>("lmUnits").UserSetValue(1);
    w->Get<DateEdit>("lmClipLo").UserSetValue(EncodeDate(2027, 1, 31));
    w->Get<NumberEdit>("edNumRep").UserSetValue(3);
    Notebook& nb = *w->SheetNotebook(shRepeat);
    nb.SetPageName("RcrAmount");
    B("sbNextRcr").Click();
    ASSERT_EQ(nb.PageName(), "RcrSkip");
    EXPECT_EQ(w->Get<ComboBox>("lmDayRule").Parent(), "nbRcr/RcrSkip");
    EXPECT_EQ(w->Get<ComboBox>("lmDayRule").Text(), "Not moved");

    // The loop clicks every item captioned Weekends, not just the first one found.
    Menu& menu = w->Get<Menu>("pumXdaCalc");
    for (size_t i = 0; i < menu.Items().size(); ++i)
        if (menu.Items()[i].caption == "Weekends") menu.ClickItem({static_cast<int>(i)});
    ASSERT_EQ(w->Get<Button>("sbXdaCalc").Caption(), "Weekends");
    // Rule 1 moves each date off a skipped day, and the document header records that rule as 1.
    w->Get<ComboBox>("lmDayRule").UserSetItemIndex(1);
    nb.SetPageName("RcrResult");
    w->Get<Action>("acRcrInsert").Execute();
    EXPECT_TRUE(ui.Texts(UiCallKind::Error).empty()) << ui.Texts(UiCallKind::Error).front();
    EXPECT_EQ(w->Doc().header.Get(hdr::lmDayRule), 1);
    ASSERT_EQ(rcr.RecordCount(), 3);
    std::vector<TDateTime> dates;
    for (int r = 0; r < 3; ++r) dates.push_back(std::get<double>(rcr.RowValues(r)[rcr.FieldIndex("Date")]));
    // 31 January 2027 is a Sunday and moves to Monday 1 February. The expected 1 March fits a
    // February repeat on Sunday 28 February moved forward a day. 31 March 2027 is a Wednesday and
    // stays.
    EXPECT_EQ(dates, (std::vector<TDateTime>{EncodeDate(2027, 2, 1), EncodeDate(2027, 3, 1), EncodeDate(2027, 3, 31)}));
    rcr.First();
    EXPECT_EQ(w->Get<Label>("DBMemoRcr").Caption(),
              "Due Sunday 31 January 2027, which is a weekend day; moved to Monday 1 February 2027.");

    // The header drives the control when a document is read.
    w->Doc().header.Set(hdr::lmDayRule, uint8_t{3});
    // A value written into the header and synced toward the controls sets the combo's text, as
    // happens when a document is read.
    w->SyncHeader(TFMain::SyncDirection::ToControls);
    EXPECT_EQ(w->Get<ComboBox>("lmDayRule").Text(), "Next open day within the month");
}

// Every sheet's wizard copies its grid to the clipboard and writes a SYLK file.
TEST_F(MainWindowTest, WizardCopiesTheGridAndWritesSylk) {
    // Birthdays' wizard chooses destination 5 and copies the grid, then destination 4 with
    // launching turned off and writes a SYLK file to the queued path. The clipboard must hold a
    // demonstration name and a tab. rfind from position 0 tests that the file's first line starts
    // with "ID;".
    Open(std::string(CLX_BUILD_ROOT) + "/Bin/Rsc/Eng/demo.cxz");
    w->ShowSheet(shBirthdays);
    const std::string slk = (dir / "birthdays.slk").string();
    ui.QueueSaveResult(slk);
    ui.onShowModal = [](ModalForm& f) {
        auto& wiz = dynamic_cast<TFwizOut&>(f);
        auto choose = [&](int value) { testing::ChooseValue(wiz.Get<ComboBox>("edDestination"), value); };
        choose(5);
        wiz.Get<Button>("sbCopy").Click();
        choose(4);
        wiz.Get<Button>("sbNext").Click();
        wiz.Get<CheckBox>("cbLaunchSylk").SetChecked(false);
        wiz.Get<Button>("sbCreateSylk").Click();
        wiz.Get<Action>("acExit").Execute();
        return true;
    };
    w->Get<Action>("acRunStaOut").Execute();
    EXPECT_NE(ui.Clipboard().find("Margaret Ellis"), std::string::npos);
    EXPECT_NE(ui.Clipboard().find('\t'), std::string::npos) << "tab-separated";
    std::ifstream in(slk);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first.rfind("ID;", 0), 0u) << first;
    EXPECT_TRUE(ui.Texts(UiCallKind::Error).empty());
}

}  // namespace
}  // namespace clx

namespace clx {
namespace {

// "Print Layout" is offered on the sheets with a report layout; it opens the dialog at the
// sheet's page without its own Print (Multiple also without Landscape), and what is chosen there
// reaches the document. On Birthdays it opens nothing.
TEST_F(MainWindowTest, PrintLayoutCommandEditsTheDocumentsLayout) {
    // The layout command is disabled on Start, Calendar, Plan and Notes. On Birthdays it is
    // enabled but shows no dialog, so the count stays 0.
    Action& layout = w->Get<Action>("acPrintOptions");
    for (int sheet : {shStart, shCalendar, shPlan, shNotes}) {
        w->ShowSheet(sheet);
        EXPECT_FALSE(layout.Enabled()) << sheet;
    }
    int shown = 0;
    std::string page;
    bool print = true, landscape = true;
    // Each call to this handler overwrites the captured values, so every check reads what the
    // latest dialog showed. The legend click reaches the document even though the dialog is closed
    // with bbCancel.
    ui.onShowModal = [&](ModalForm& f) {
        auto& d = dynamic_cast<TFdcpopt&>(f);
        ++shown;
        page = d.Get<Notebook>("nbTit").PageName();
        print = d.Get<Button>("bbPrint").Visible();
        landscape = d.Get<CheckBox>("cbLandscape").Visible();
        d.Get<CheckBox>("cbMulLegend").Click();
        d.Get<Button>("bbCancel").Click();   // "Close" here: there is no Print
        return true;
    };
    w->ShowSheet(shBirthdays);
    ASSERT_TRUE(layout.Enabled());
    layout.Execute();
    EXPECT_EQ(shown, 0);

    // Multiple opens at pcMulti with neither Print nor Landscape. The legend in the header flips,
    // and the document becomes modified.
    const bool legend = w->Doc().header.Get(hdr::cbMulLegend);
    w->ShowSheet(shMultiple);
    ASSERT_TRUE(layout.Enabled());
    layout.Execute();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(page, "pcMulti");
    EXPECT_FALSE(print);
    EXPECT_FALSE(landscape);
    EXPECT_EQ(w->Doc().header.Get(hdr::cbMulLegend), !legend);
    EXPECT_TRUE(w->Doc().Modified());

    // Chronology opens at pcChrono, and there Landscape is visible.
    w->ShowSheet(shChronology);
    layout.Execute();
    EXPECT_EQ(page, "pcChrono");
    EXPECT_TRUE(landscape);
}

// A report's print or preview shows the layout first with the command's caption on its button;
// Cancel there prints nothing.
TEST_F(MainWindowTest, ReportsPassThroughThePrintLayout) {
    // Each report that really runs is recorded as a sheet and kind pair. The dialog handler notes
    // the print button's caption, whether Landscape and the date token are visible, and requires
    // the page-setup page to be shown. It then confirms or cancels depending on confirm.
    std::vector<std::pair<int, int>> reports;
    w->onPrintReport = [&](int sheet, int kind) { reports.emplace_back(sheet, kind); };
    w->RefreshPrintActions();
    std::string caption;
    bool landscape = true, tokens = false, confirm = true;
    ui.onShowModal = [&](ModalForm& f) {
        auto& d = dynamic_cast<TFdcpopt&>(f);
        caption = d.Get<Button>("bbPrint").Caption();
        landscape = d.Get<CheckBox>("cbLandscape").Visible();
        tokens = d.Get<Action>("tbDate").Visible();
        EXPECT_TRUE(d.Get<Notebook>("pc1").Pages()[plPageSetup].visible) << "the margins are set before the report";
        d.Get<Button>(confirm ? "bbPrint" : "bbCancel").Click();
        return true;
    };
    // Preview on Interval gives caption "Preview" with no Landscape and records kind 0. Printing
    // Chronology gives "&Print..." with Landscape and tokens. Cancelling Repeat's layout leaves
    // Repeat out of the list.
    w->ShowSheet(shInterval);
    w->Get<Action>("acPrintPreview").Execute();
    EXPECT_EQ(caption, "Preview");
    EXPECT_FALSE(landscape);
    w->PrintReport(shChronology, 1);
    EXPECT_EQ(caption, "&Print...");
    EXPECT_TRUE(landscape);
    EXPECT_TRUE(tokens);
    confirm = false;
    w->PrintReport(shRepeat, 1);
    EXPECT_EQ(reports, (std::vector<std::pair<int, int>>{{shInterval, 0}, {shChronology, 1}}));
}

}  // namespace
}  // namespace clx

namespace clx {
namespace {

// "Set Minimum Margins" takes the printer's smallest margins into the print layout, in its unit.
TEST_F(MainWindowTest, SetMinimumMarginsTakesThePrintersInTheLayoutsUnit) {
    // The stub printer reports margins in millimetres. The test expects the second value as the
    // left margin and the fourth as the bottom. In inches (unit 0) that gives 25.4 mm = 1.0 and 5
    // mm ≈ 0.197, and the change modifies the document.
    w->printerMinimumMargins = [] { return std::optional<std::array<double, 4>>({{4.2, 5, 6, 25.4}}); };
    w->ShowSheet(shInterval);
    EXPECT_TRUE(w->Get<Action>("acSetWaste").Enabled());
    DocumentHeader& h = w->Doc().header;
    h.Set(hdr::edUnits, uint8_t{0});   // inches
    w->Doc().SetModified(false);
    w->Get<Action>("acSetWaste").Execute();
    EXPECT_NEAR(h.Get(hdr::edMarBottom), 1.0, 1e-9);
    EXPECT_NEAR(h.Get(hdr::edMarLeft), 5 / 25.4, 1e-9);
    EXPECT_TRUE(w->Doc().Modified());
}


// The skip-dates editor is reached from Tools and from both skip-date menus; a file created
// from the plan's menu and saved becomes the plan's skip-date file.
TEST_F(MainWindowTest, SkipDateMenusAndToolsOpenTheSkipDatesEditor) {
    // The editor is opened from Tools, the Interval skip menu and the plan's skip menu, and every
    // caption is recorded. Only the third opening ticks Saturday and saves to the queued name. The
    // plan's button then shows "Registry closures", while the calculator's button keeps "No
    // Skipped Dates".
    std::vector<std::string> captions;
    const std::string saved = (dir / "Registry closures.skx").string();
    ui.onShowModal = [&](ModalForm& f) {
        auto& editor = dynamic_cast<TFWizXda&>(f);
        captions.push_back(editor.Caption());
        if (captions.size() == 3) {
            editor.Get<CheckBox>("cbSaturday").UserSetChecked(true);
            ui.QueueSaveResult(saved);
            editor.Get<Action>("acSave").Execute();
        }
        editor.Get<Action>("acExit").Execute();
        return true;
    };
    ASSERT_TRUE(w->Get<Action>("acExclusionFiles").Enabled());
    w->Get<Action>("acExclusionFiles").Execute();
    // Returns false when no item has the caption, so the ASSERTs below stop the test if a menu
    // lacks the create entry.
    auto click = [](Menu& menu, const std::string& caption) {
        for (size_t i = 0; i < menu.Items().size(); ++i)
            if (menu.Items()[i].caption == caption) {
                menu.ClickItem({static_cast<int>(i)});
                return true;
            }
        return false;
    };
    ASSERT_TRUE(click(w->Get<Menu>("pumXdaCalc"), "Create New Skip-Dates file..."));
    w->ShowSheet(shPlan);
    ASSERT_TRUE(click(w->Get<Menu>("pumXdaPlan"), "Create New Skip-Dates file..."));
    EXPECT_EQ(captions, std::vector<std::string>(3, kSkipEditorCaption));
    EXPECT_TRUE(ui.Texts(UiCallKind::Error).empty()) << ui.Texts(UiCallKind::Error).front();
    EXPECT_EQ(w->Get<Button>("sbXdaPlan").Caption(), "Registry closures");
    EXPECT_EQ(w->Get<Button>("sbXdaCalc").Caption(), "No Skipped Dates") << "the calculator's editor saved nothing";
}

}  // namespace
}  // namespace clx

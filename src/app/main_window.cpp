#include "app/main_window.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <filesystem>

#include "app/document_commands.h"
#include "app/sheet_grids.h"
#include "engine/julian.h"
#include "engine/periodrule.h"
#include "engine/skipset.h"
#include "engine/series.h"
#include "files/options.h"
#include "files/skipfile.h"
#include "output/delimited.h"
#include "output/export_launch.h"
#include "app/help_viewer.h"
#include "app/export_notice.h"
#include "output/grid_export.h"
#include "output/output_wizard.h"
#include "output/tokens.h"
#include "plans/plan_engine.h"
#include "plans/plan_sheet.h"
#include "platform/format.h"
#include "platform/richtext.h"
#include "platform/text_encoding.h"
#include "sheets/birthdays_sheet.h"
#include "sheets/chronology_sheet.h"
#include "sheets/interval_sheet.h"
#include "sheets/math_sheet.h"
#include "sheets/multiple_sheet.h"
#include "sheets/prorata_sheet.h"
#include "sheets/repeat_sheet.h"

namespace clx {

const std::array<SheetNavEntry, kSheetCount>& SheetNav() {
    static const std::array<SheetNavEntry, kSheetCount> nav{{
        {shStart, "Start", "nbStart", {"Intro", "Occupations", "Links", "Date Format"},
         "sbBackStart", "sbNextStart", "sbNewStart", 12},
        {shInterval, "Interval", "nbCalc", {"CalcMethod", "CalcSkip", "CalcMain"}, "sbBackCalc",
         "sbNextCalc", "", 2},
        {shMath, "Math", "nbMath", {"MathBlank", "MathMethod", "MathSkip", "MathGrid"}, "sbBackMath",
         "sbNextMath", "", 4},
        {shCalendar, "Calendar", "", {}, "", "", "", 13},
        {shMultiple, "Multiple", "nbMul", {"MulIntro", "MulSkip", "Dates", "Options", "ProRata", "Result"},
         "sbBackMul", "sbNextMul", "sbNewMul", 9},
        {shRepeat, "Repeat", "nbRcr",
         {"RcrBlank", "RcrSpanOrRepeat", "RcrInterval", "RcrFirstDate", "RcrFinalDateOrRepeats",
          "RcrDateOptions", "RcrSynch", "RcrDescription", "RcrAmount", "RcrSkip", "RcrResult"},
         "sbBackRcr", "sbNextRcr", "", -1},
        {shChronology, "Chronology", "nbChr", {"blank", "Intro", "Age", "Zones", "ChrSkip", "ChrGrid"},
         "sbBackChr", "sbNextChr", "", 8},
        {shPlan, "Plan", "nbPlan",
         {"Blank", "Select Master Plan", "PlanSkip", "exAstroLL", "Dates", "Steps", "Collate",
          "Collate1", "CollateFilter", "CollateName", "CollateFinish", "What"},
         "sbBackPlan", "sbNextPlan", "", 6},
        {shBirthdays, "Birthdays", "nbSta", {"StaGrid"}, "", "", "", 7},
        {shAstro, "Astro", "nbAstro", {"Default"}, "", "", "", -1},
        {shVarious, "Various", "nbMisc", {"Menu", "Julian", "Easter"}, "sbBackMisc", "sbNextMisc",
         "sbNewMisc", 10},
        {shProRata, "Pro-rata", "nbPro", {"ProIntro", "ProBill", "ProSkip", "ProInfo", "ProResult"},
         "sbBackPro", "sbNextPro", "", 14},
        {shNotes, "Notes", "", {}, "", "", "", 11},
    }};
    return nav;
}

namespace {

// The skip page of each calculator sheet, where the shared skip panel goes.
std::string_view SkipPageOf(int sheet) {
    switch (sheet) {
    case shInterval: return "CalcSkip";
    case shMath: return "MathSkip";
    case shMultiple: return "MulSkip";
    case shRepeat: return "RcrSkip";
    case shChronology: return "ChrSkip";
    case shProRata: return "ProSkip";
    default: return {};
    }
}

// The grid page of each sheet, whose grid becomes the navigator's table.
struct GridPage {
    int sheet;
    std::string_view page, grid;
};
constexpr GridPage kGridPages[] = {
    {shInterval, "CalcMain", "dbgOne"}, {shMath, "MathGrid", "dbgMth"}, {shMultiple, "Dates", "dbgMin"},
    {shRepeat, "RcrResult", "dbgRcr"},  {shChronology, "ChrGrid", "dbgChr"}, {shPlan, "Steps", "dbgPln"},
    {shBirthdays, "StaGrid", "dbgSta"}, {shProRata, "ProInfo", "dbgPro"},
};

// The print action of each tool code.
std::string_view PrintActionOf(int code) {
    switch (code) {
    case 2: return "acRunIvlOut";
    case 3: case 6: return "acRunPlnOut";
    case 4: return "acRunMthOut";
    case 5: return "acRunRcrOut";
    case 7: return "acRunStaOut";
    case 8: return "acRunChrOut";
    case 9: return "acRunMulOut";
    case 11: return "acPrint";
    case 14: return "acRunProOut";
    default: return "acPrintNil";
    }
}
std::string_view ToolActionOf(int code) {
    switch (code) {
    case 2: return "acCalcSingle";
    case 3: return "acPlanAdjust";
    case 4: return "acCalcMath";
    case 5: return "acRcrRecalc";
    case 7: return "acStaDodBlank";
    case 14: return "acCalcPro";
    default: return "acToolNil";
    }
}

CellColour FromSheetColour(SheetColour c) {
    switch (c) {
    case SheetColour::Window: return {CellColour::Role::Window, {}};
    case SheetColour::ButtonFace: return {CellColour::Role::ButtonFace, {}};
    case SheetColour::Navy: return CellColour::Fixed(0, 0, 128);
    case SheetColour::Black: return CellColour::Fixed(0, 0, 0);
    case SheetColour::White: return CellColour::Fixed(255, 255, 255);
    case SheetColour::Yellow: return CellColour::Fixed(255, 255, 0);
    case SheetColour::Caution: return CellColour::Fixed(255, 224, 160);
    }
    return {};
}
CellStyle FromCellColours(CellColours c) { return {FromSheetColour(c.background), FromSheetColour(c.text)}; }

// Which table each grid shows.
struct GridTableName {
    std::string_view grid, table;
};
constexpr GridTableName kGridTables[] = {
    {"dbgOne", "taOne"}, {"dbgMth", "taMth"}, {"dbgMin", "taMin"}, {"dbgMul", "taMul"},
    {"dbgRcr", "taRcr"}, {"dbgChr", "taChr"}, {"dbgZon", "taZon"}, {"dbgSta", "taSta"},
    {"dbgPro", "taPro"}, {"dbgProResult", "taPro"}, {"dbgPln", "taPln"}, {"dbgMpd", "taMpd"},
};

// The label above each grid whose rows the calculator's skip-date file dates.
struct CalendarLabel {
    std::string_view grid, label;
};
constexpr CalendarLabel kCalendarLabels[] = {
    {"dbgOne", "laCalendarOne"}, {"dbgMth", "laCalendarMth"}, {"dbgMul", "laCalendarMul"},
    {"dbgRcr", "laCalendarRcr"}, {"dbgProResult", "laCalendarPro"},
};

// What a change of the calculator's file can change: each sheet's results by row.
struct CalculatorResults {
    std::vector<Value> math, interval;
};

}  // namespace

// A label that shows one field of its table's current row (the Interval sheet's explanation).
class TFMain::FieldLabel final : public TableObserver {
public:
    FieldLabel(Label& label, MemTable& table, std::string field)
        : label_(label), table_(table), field_(std::move(field)) {
        table_.AddObserver(this);
        Update();
    }
    ~FieldLabel() override { table_.RemoveObserver(this); }
    void DataChanged(MemTable&) override { Update(); }
    void RecordChanged(MemTable&, int) override { Update(); }
    void Scrolled(MemTable&) override { Update(); }
    void Update() {
        const int i = table_.FieldIndex(field_);
        const int row = table_.RecNo() - 1;
        std::string text;
        if (i >= 0 && row >= 0 && row < table_.RecordCount())
            if (auto* s = std::get_if<std::string>(&table_.RowValues(row)[i])) text = *s;
        // A rich-text memo shows as its plain text.
        if (text.rfind("{\\rtf", 0) == 0)
            if (auto rt = TryReadRtf(text)) text = rt->PlainText("\n");
        label_.SetCaption(text);
    }

private:
    Label& label_;
    MemTable& table_;
    std::string field_;
};

// A rich-text box that edits a memo field of its table's current row (the Birthdays sheet's
// personal notes): what is typed goes into the row being edited, posted when the row is left.
class TFMain::FieldRichEdit final : public TableObserver {
public:
    FieldRichEdit(RichEdit& edit, MemTable& table, std::string field, std::function<void()> typed)
        : edit_(edit), table_(table), field_(std::move(field)), typed_(std::move(typed)) {
        table_.AddObserver(this);
        edit_.onChange = [this] { Typed(); };
        Update();
    }
    ~FieldRichEdit() override {
        table_.RemoveObserver(this);
        edit_.onChange = nullptr;
    }
    void DataChanged(MemTable&) override { Update(); }
    void Scrolled(MemTable&) override { Update(); }
    void StateChanged(MemTable&) override {
        if (table_.State() == TableState::Insert) Update();   // a new person starts with no notes
    }
    void Update() {
        if (writing_) return;
        RichText text;
        if (!table_.IsEmpty() || table_.State() == TableState::Insert) {
            const std::string stored = table_.FieldByName(field_).AsString();
            if (auto t = TryReadRtf(stored)) text = *t;
            else if (!stored.empty()) text = RichText::FromPlainText(stored);
        }
        edit_.SetText(text);
    }

private:
    void Typed() {
        if (table_.IsEmpty() && table_.State() != TableState::Insert) return;
        writing_ = true;
        try {
            if (table_.State() == TableState::Browse) table_.Edit();
            table_.FieldByName(field_).SetString(WriteRtf(edit_.Text()));
        } catch (const std::exception&) {
            // a row that cannot be edited keeps its notes
        }
        writing_ = false;
        if (typed_) typed_();
    }

    RichEdit& edit_;
    MemTable& table_;
    std::string field_;
    std::function<void()> typed_;
    bool writing_ = false;
};

TFMain::TFMain(MainWindowSetup setup, UiServices& ui) : Form("TFMain"), ui_(ui) {
    userSettings_ = setup.userSettings;
    componentStore_ = setup.componentStore;
    commandLineDocument_ = std::move(setup.commandLineDocument);
    common_ = std::make_unique<Tdmc>(setup.config.DateEntryFormat(), setup.config.GetLocale());
    common_->FillLayoutTable(FillStandardLayout);
    if (setup.options)
        session_ = std::make_unique<DocumentSession>(std::move(setup.config), std::move(setup.options));
    else
        session_ = std::make_unique<DocumentSession>(std::move(setup.config));
    session_->SetSaveNewDataFolders(true);
    if (setup.today) session_->SetToday(setup.today);

    // Creation, in the window's order: controls and sheets registered, pages found by name,
    // date formats, the plan grids, the last file, the help file.
    links_ = std::make_unique<Links>();
    if (!session_->Cfg().Files().links.empty()) LoadLinks(*links_, session_->Cfg().Files().links);
    links_->onChanged = [this] { RebuildNavigationTree(); };
    CreateControls();
    wiz_ = std::make_unique<TWizCtrl>(Get<RichEdit>("redWiz"), nullptr, nullptr,
                                      [this] { return GuideNumber(); }, session_->Cfg().ResourceFolder());
    common_->PrepareForm(*this, &ui_);
    common_->ConnectWordEditor(Get<RichEdit>("redNote"));
    WireSheets();
    WireDocumentHooks();
    WireDocumentLifecycle(setup);
    ApplyDateFormats();
    if (userSettings_) Doc().SetFileName(userSettings_->ReadString("Settings", "IniLastFile", ""));
    Get<Action>("acDownloadHlp").SetVisible(false);
    if (componentStore_) Doc().recent.Read(*componentStore_);
    RefreshRecentMenu();
    UpdateCaption();
}

TFMain::~TFMain() {
    fieldLabels_.clear();
    common_->ForgetWordControl(Get<RichEdit>("redNote"));
    auto& ctx = session_->MutableContext();
    ctx.markModified = nullptr;
    ctx.fitColumns = nullptr;
    ctx.controlsToHeader = nullptr;
    ctx.headerToControls = nullptr;
    Doc().hooks.changed = nullptr;
    Doc().hooks.modifiedChanged = nullptr;
}

Action& TFMain::NewAction(std::string name, std::string caption, std::string shortcut, std::string category) {
    Action& a = Add<Action>(std::move(name));
    a.SetCaption(std::move(caption));
    a.SetShortcut(std::move(shortcut));
    a.SetCategory(std::move(category));
    return a;
}

void TFMain::CreateActions() {
    NewAction("acNew", "&New", "Ctrl+N", "File").onExecute = [this](Action&) {
        RunGuarded([this] {
            if (NewDocument(Doc(), ui_)) AfterDocumentChange();
        });
    };
    NewAction("acOpen", "&Open", "Ctrl+O", "File").onExecute = [this](Action&) {
        RunGuarded([this] {
            if (OpenDocumentDialog(Doc(), ui_)) {
                Doc().SetCalcModified(false);
                AfterDocumentChange();
            }
        });
    };
    NewAction("acSaveDirect", "&Save", "Ctrl+S", "File").onExecute = [this](Action&) {
        RunGuarded([this] { SaveDocument(Doc(), ui_, SaveSender::SaveDirect); UpdateCaption(); RefreshRecentMenu(); });
    };
    NewAction("acSave", "&Save", "Alt+S", "File").onExecute = [this](Action&) {
        RunGuarded([this] { SaveDocument(Doc(), ui_, SaveSender::Save); UpdateCaption(); RefreshRecentMenu(); });
    };
    NewAction("acSaveAs", "&Save As", "", "File").onExecute = [this](Action&) {
        RunGuarded([this] { SaveDocument(Doc(), ui_, SaveSender::SaveAs); UpdateCaption(); RefreshRecentMenu(); });
    };
    NewAction("acOpenDemo", "Demonstration File", "", "File").onExecute = [this](Action&) { OpenDemo(); };
    NewAction("acRestore", "Undo Save", "", "File").SetVisible(false);
    NewAction("acPrint", "&Print...", "Ctrl+P", "File").onExecute = [this](Action&) { PrintSheet(sheet_); };
    NewAction("acPrintNil", "&Print...", "", "File");
    NewAction("acPrintPreview", "Preview", "Alt+P", "File").onExecute = [this](Action&) {
        if (SheetKindOf(sheet_)) PrintReport(sheet_, 0);
    };
    NewAction("acSetWaste", "Set Minimum Margins", "", "File").onExecute = [this](Action&) { SetMinimumMargins(); };
    NewAction("acPrintSetup", "Print Set&up...", "", "File").SetEnabled(false);
    NewAction("acExit", "E&xit", "Alt+F4", "File").onExecute = [this](Action&) {
        if (acExitExecute() && onClose) onClose();
    };
    Action& init = NewAction("miInitFile", "Initialize File on Open", "", "File");
    init.SetCheckable(true);
    init.onExecute = [this](Action& a) {
        a.SetChecked(!a.Checked());
        Doc().initFileOnOpen = a.Checked();
    };

    NewAction("acOptions", "General Options...", "", "Tools").SetEnabled(false);
    NewAction("acPrintOptions", "Print &Layout", "", "Tools").onExecute = [this](Action&) { PrintLayout(); };
    NewAction("acExclusionFiles", "Edit Skip-Date Files...", "", "Tools").SetEnabled(false);
    NewAction("acShowPlanDesigner", "Master Plan Designer...", "", "Tools").SetEnabled(false);
    NewAction("acEditPlaces", "Edit Place Coordinates...", "", "Tools").SetVisible(false);
    // Ctrl+S belongs to Save; the navigator's Post keeps its caption only.
    NewAction("acGenInsert", "&Insert", "Ctrl+Ins", "Tools").onExecute = [this](Action&) { GenInsert(); };
    NewAction("acGenDelete", "&Delete", "Ctrl+Del", "Tools").onExecute = [this](Action&) { GenDelete(); };
    NewAction("acGenPost", "&Post", "", "Tools").onExecute = [this](Action&) { GenPost(); };
    NewAction("acToolNil", "&Recalculate", "", "Tools");
    NewAction("acCalcSingle", "Recalculate", "F9", "Tools").onExecute = [this](Action&) {
        session_->Interval().RecalcSingle();
    };
    NewAction("acCalcMath", "Recalculate", "F9", "Tools").onExecute = [this](Action&) {
        RunGuarded([this] { session_->Math().acCalcMathExecute(); });
    };
    NewAction("acRcrRecalc", "Recalculate", "F9", "Tools").onExecute = [this](Action&) {
        RunGuarded([this] { session_->Repeat().Recalculate(); });
    };
    NewAction("acCalcPro", "Recalculate", "F9", "Tools").onExecute = [this](Action&) {
        RunGuarded([this] { session_->ShowResultPage(SheetKind::ProRata); ShowNotes(); });
    };
    // Birthdays' tool: the current person's date of death emptied, the age counted to today again.
    NewAction("acStaDodBlank", kSetDodBlankCaption, "", "Tools").onExecute = [this](Action&) {
        RunGuarded([this] { session_->Birthdays().SetDodBlank(); });
    };
    NewAction("acCalcMultiple", "Recalculate", "", "Tools").onExecute = [this](Action&) {
        RunGuarded([this] { session_->Multiple().RecalcDates(); });
    };
    NewAction("acPlanAdjust", "Tools...", "", "Tools").SetEnabled(false);
    NewAction("acRcrInsert", kInsertSeriesCaption, "", "Tools").onExecute = [this](Action&) {
        RunGuarded([this] {
            SyncHeader(SyncDirection::ToHeader);
            if (session_->Repeat().InsertSeries(ui_) > 0) LogModify();
        });
    };
    NewAction("acRcrClear", kDeleteSeriesCaption, "", "Tools").onExecute = [this](Action&) {
        RunGuarded([this] {
            if (session_->Repeat().DeleteSeries(ui_)) LogModify();
        });
    };
    for (auto [name, sheet] : {std::pair{"acRunIvlOut", shInterval}, {"acRunMthOut", shMath},
                               {"acRunMulOut", shMultiple}, {"acRunRcrOut", shRepeat},
                               {"acRunChrOut", shChronology}, {"acRunPlnOut", shPlan},
                               {"acRunStaOut", shBirthdays}, {"acRunProOut", shProRata}}) {
        NewAction(name, "&Print...", "Ctrl+P", "File").onExecute = [this, s = sheet](Action&) { PrintSheet(s); };
    }
    // The report fonts have no command of their own: these show disabled.
    for (auto [name, caption] : {std::pair{"acFonts", "&Fonts"}, {"acReportTitle", "Report Title"},
                                 {"acColHdg", "Column Heading"}, {"acTableText", "Table Text"},
                                 {"acText", "Body Text"}, {"acFooter", "Footer"},
                                 {"acRestoreDefaults", "Restore Defaults"}}) {
        NewAction(name, caption, "", "Format").SetEnabled(false);
    }
    Get<Action>("acText").SetVisible(false);

    NewAction("acHelp", "Help", "F1", "Help").onExecute = [this](Action&) { acHelpExecute(); };
    // F1 belongs to Help; Essential Information opens its topic without a key.
    NewAction("acBasicInfo", "Essential Information...", "", "Help").onExecute = [this](Action&) {
        ShowHelpTopic(200);
    };
    NewAction("acTOC", "Table of Contents", "", "Help").onExecute = [this](Action&) {
        ShowHelpTopic(1000);
    };
    NewAction("acWhatsNew", "What's new in Version 2...", "", "Help").onExecute = [this](Action&) {
        ShowHelpTopic(91);
    };
    NewAction("acDownloadHlp", "Download HLP file...", "", "Help");
    NewAction("acShowTips", "Show Tips Form...", "", "Help").SetEnabled(false);
    NewAction("acAbout", "&About", "", "Help").onExecute = [this](Action&) {
        ui_.Information(fmt::format("Chronolex {}|Date calculations for legal and business work.",
                                    "2.0"), "About Chronolex");
    };
    NewAction("acBuy", "Buy program over the Internet", "", "Help").SetVisible(false);

    // Julian and Gregorian conversions of the Various sheet.
    Action& gj = NewAction("acGC2JC", "Gregorian to Julian >>");
    gj.SetTag(0);
    gj.onExecute = [this](Action&) { convertJG(0); };
    Action& jg = NewAction("acJC2GC", "<< Julian to Gregorian");
    jg.SetTag(1);
    jg.onExecute = [this](Action&) { convertJG(1); };
}

void TFMain::CreateControls() {
    CreateActions();
    Notebook& pc1 = Add<Notebook>("pc1", true);
    for (const SheetNavEntry& e : SheetNav()) pc1.AddPage(std::string(e.caption), std::string(e.caption));
    pc1.SetPageVisible(shAstro, false);
    pc1.onPageChanged = [this] { pc1Change(); };

    for (const SheetNavEntry& e : SheetNav()) {
        if (!e.notebook.empty()) {
            Notebook& nb = Add<Notebook>(std::string(e.notebook));
            for (std::string_view p : e.pages) nb.AddPage(std::string(p));
            nb.SetParent(std::string(e.caption));
            const int sheet = e.index;
            nb.onPageChanged = [this, sheet] { NotebookPageChanged(sheet); };
        }
        if (!e.back.empty()) {
            Button& back = Add<Button>(std::string(e.back));
            back.SetCaption("&Back");
            back.SetGlyph("back");
            back.SetTag(0);
            back.SetParent(std::string(e.caption));
            Button& next = Add<Button>(std::string(e.next));
            next.SetCaption("&Next");
            next.SetGlyph("next");
            next.SetTag(1);
            next.SetParent(std::string(e.caption));
            const int sheet = e.index;
            back.onClick = [this, sheet, &back] { BackNext(sheet, back); };
            next.onClick = [this, sheet, &next] { BackNext(sheet, next); };
        }
        if (!e.newButton.empty()) {
            Button& nw = Add<Button>(std::string(e.newButton));
            nw.SetCaption(e.index == shVarious ? "Menu" : "New");
            nw.SetGlyph("new");
            nw.SetParent(std::string(e.caption));
            const int sheet = e.index;
            nw.onClick = [this, sheet] { NewClick(sheet); };
        }
    }
    Label& intro = Add<Label>("laIntro");
    intro.SetCaption(kIntroText);
    intro.SetRoaming(true);

    // The guide panel and the navigator buttons.
    RichEdit& wiz = Add<RichEdit>("redWiz");
    wiz.SetReadOnly(true);
    wiz.SetTag(-1);
    for (auto [name, action] : {std::pair{"tbGenNavInsert", "acGenInsert"}, {"tbGenNavDelete", "acGenDelete"},
                                {"tbGenNavPost", "acGenPost"}, {"tbPrint", "acPrintNil"}}) {
        Button& b = Add<Button>(name);
        b.SetAction(&Get<Action>(action));
    }
    // The desktop shows a menu's caption as its entry in the menu above: without one the
    // File and Tools menus had blank entries.
    Menu& tool = Add<Menu>("miTool");
    tool.SetCaption("Sheet");
    tool.SetItems({{"miToolItem", "", &Get<Action>("acToolNil"), true, false, {}, {}}});
    Add<Menu>("mru1").SetCaption("Recent Files");

    CreateSheetControls();
}

void TFMain::CreateSheetControls() {
    const SheetContext& ctx = session_->Context();
    auto onPage = [](Control& c, std::string_view page) -> Control& {
        c.SetParent(std::string(page));
        return c;
    };
    auto check = [&](const char* name, const char* caption, std::string_view page) -> CheckBox& {
        CheckBox& c = Add<CheckBox>(name);
        c.SetCaption(caption);
        onPage(c, page);
        return c;
    };
    auto date = [&](const char* name, const char* caption, std::string_view page) -> DateEdit& {
        DateEdit& d = Add<DateEdit>(name);
        d.SetCaption(caption);
        onPage(d, page);
        return d;
    };
    auto number = [&](const char* name, const char* caption, std::string_view page, int decimals,
                      double lo, double hi) -> NumberEdit& {
        NumberEdit& n = Add<NumberEdit>(name);
        n.SetCaption(caption);
        n.SetDecimals(decimals);
        n.SetRange(lo, hi);
        onPage(n, page);
        return n;
    };
    auto grid = [&](const char* name, std::string_view page, std::string stretch) -> Grid& {
        // Sheets that share the calculator's skip-date file say which one is in force above the grid.
        for (const CalendarLabel& l : kCalendarLabels)
            if (l.grid == name) onPage(Add<Label>(std::string(l.label)), page);
        Grid& g = Add<Grid>(name);
        onPage(g, page);
        g.SetStretchField(std::move(stretch));
        g.onEnter = [this, n = std::string(name)] { GridEnter(n); };
        return g;
    };

    // Start: a welcome, the tools by occupation, the navigation tree of tasks, the date format.
    Label& welcome = Add<Label>("laWelcome");
    welcome.SetCaption("Chronolex counts days, finds deadlines and builds date schedules. "
                       "Choose a tool from the tabs above, or click Next to see which tool fits your task.");
    welcome.SetParent("nbStart/Intro");
    Button& demo = Add<Button>("sbOpenDemo");
    demo.SetAction(&Get<Action>("acOpenDemo"));
    demo.SetCaption("Open the demonstration file");
    demo.SetParent("nbStart/Intro");
    static constexpr struct { const char* name; const char* caption; int sheet; } kTools[] = {
        {"sbGoInterval", "Days between two dates: limitation periods, notice, interest days (Interval)", shInterval},
        {"sbGoMath", "A date a period before or after another: deadlines (Math)", shMath},
        {"sbGoMultiple", "Many dates in a row: periods between successive events (Multiple)", shMultiple},
        {"sbGoRepeat", "Recurring dates with amounts and balances: rent, loan repayments (Repeat)", shRepeat},
        {"sbGoChronology", "A chronology of events across time zones (Chronology)", shChronology},
        {"sbGoPlan", "A plan of dated steps from key dates: litigation timetables (Plan)", shPlan},
        {"sbGoProRata", "An amount shared over periods: service charges, apportionment (Pro-rata)", shProRata},
        {"sbGoBirthdays", "Ages and birthdays (Birthdays)", shBirthdays},
        {"sbGoCalendar", "A month's calendar with week numbers (Calendar)", shCalendar},
        {"sbGoVarious", "Julian dates and Easter tables (Various)", shVarious},
        {"sbGoNotes", "Notes kept with the document (Notes)", shNotes},
    };
    for (const auto& t : kTools) {
        Button& b = Add<Button>(t.name);
        b.SetCaption(t.caption);
        b.SetParent("nbStart/Occupations");
        b.onClick = [this, s = t.sheet] { GoToSheetPage(s, {}); };
    }
    Add<TreeView>("tv").SetParent("nbStart/Links");
    Add<Label>("laDateFormat").SetParent("nbStart/Date Format");
    Get<TreeView>("tv").onDoubleClick = [this](const std::vector<int>& path) { tvDblClick(path); };

    // The shared skip panel with the skip-date file menu.
    Panel& skip = Add<Panel>("paSkipCalc");
    skip.SetRoaming(true);
    skip.SetParent("CalcSkip");
    Label& skipLabel = Add<Label>("laSkipFile");
    skipLabel.SetCaption(kSkipFileLabel);
    skipLabel.SetParent("paSkipCalc");
    // The button edits the chosen file; its menu chooses another (built afresh on each change).
    Menu& skipMenu = Add<Menu>("pumXdaCalc");
    Button& skipButton = Add<Button>("sbXdaCalc");
    skipButton.SetDropDown(&skipMenu);
    skipButton.SetParent("paSkipCalc");
    skipButton.onClick = [this] {
        SkipFileConfigOf<Config> adapter(session_->MutableCfg());
        SkipFileGroup group{session_->CalculatorSkip(), adapter, ui_, {}};
        std::optional<SkipFileSelection> sel;
        RunGuarded([&] { sel = ClickSkipFileButton(group); });
        if (sel) CalculatorSkipChosen(*sel);
    };
    CheckBox& invert = Add<CheckBox>("cbInvertSkip");
    invert.SetCaption(kInvertCaption);
    invert.SetParent("paSkipCalc");
    invert.SetHint("Count only the skipped dates instead of skipping them");
    invert.onClick = [this] {
        SyncHeader(SyncDirection::ToHeader);
        session_->MutableContext().invert = Get<CheckBox>("cbInvertSkip").Checked();
        session_->MutableContext().ApplyInvert();
        LogModify();
    };
    Label& note = Add<Label>("laSkipNote");
    note.SetCaption(kSharedSkipNote);
    note.SetParent("paSkipCalc");

    // Interval.
    ComboBox& method = Add<ComboBox>("edCalcMethod");
    method.SetCaption(kCalcMethodLabel);
    method.SetItemTexts(CalcMethodItems());
    method.SetParent("CalcMethod");
    method.onChange = [this] {
        RunGuarded([this] {
            session_->Interval().edCalcMethodClick(std::max(0, Get<ComboBox>("edCalcMethod").ItemIndex()));
            LogModify();
        });
    };
    Grid& one = grid("dbgOne", "CalcMain", "Description");
    Add<Label>("DBMemo1").SetParent("CalcMain");
    one.cellStyle = [](std::string_view f, int, bool sel, bool foc) { return FromCellColours(IntervalCellColours(f, sel, foc)); };

    // Math.
    Grid& mth = grid("dbgMth", "MathGrid", "Description");
    mth.cellStyle = [this](std::string_view f, int row, bool sel, bool foc) {
        const bool caution =
            f == "Rule" && MathRowCountsMonthsInOpenDays(Doc().Table(kMathTableName), row, &session_->CalculatorSkip());
        return FromCellColours(MathCellColours(f, sel, foc, caution));
    };
    Add<Label>("lbMathExplanation").SetParent("MathGrid");

    // Calendar.
    Calendar& cal = Add<Calendar>("mcal1");
    cal.SetParent("Calendar");
    // The calculator's closed days other than weekends (holidays, court closures), named on hover.
    cal.marksFor = [this](int year, int month) {
        std::vector<std::pair<int32_t, std::string>> marks;
        const SkipSet* skip = &session_->CalculatorSkip();
        if (!IsSkipActive(skip)) return marks;
        const bool invert = session_->Context().invert;
        const auto first = TryEncodeDate(year, month, 1);
        if (!first) return marks;
        for (int d = 0; d < DaysInMonth(year, month); ++d) {
            const int32_t day = WholeDays(*first) + d;
            const std::string why = ClosedDayReason(skip, invert, day, session_->Cfg().GetLocale());
            if (why.empty() || why == "is a weekend day" || why == "is a skipped weekday") continue;
            marks.emplace_back(day, FormatDateTime("dddd d mmmm yyyy", day, session_->Cfg().GetLocale()) + " " + why);
        }
        return marks;
    };
    Button& today = Add<Button>("sbCalToday");
    today.SetCaption("&Today");
    today.SetHint("Show today's month with today chosen");
    today.SetParent("Calendar");
    today.onClick = [this] { Get<Calendar>("mcal1").UserSetDate(session_->Context().Today()); };
    // The options' first day of week: 0 Monday ... 6 Sunday; 7 (or no options) the locale's,
    // which the calendar widget knows itself (0 here).
    if (const Options* o = session_->InstalledOptions(); o && o->header.firstDayOfWeek < kFirstDayLocaleDefault)
        cal.SetFirstDayOfWeek(o->header.firstDayOfWeek + 1);
    cal.onClick = [this] { LogModify(); };

    // Multiple.
    grid("dbgMin", "nbMul/Dates", "Event");
    check("cbFirstDayMulti", "Count First Date", "Options").onClick = [this] {
        SyncHeader(SyncDirection::ToHeader);
        RunGuarded([this] { session_->Multiple().RecalcDates(); });
        HV();   // the totals line shows the recalculated (or rounded) totals at once
        LogModify();
    };
    check("cbLastdayMulti", "Count Last Date", "Options").onClick = Get<CheckBox>("cbFirstDayMulti").onClick;
    ComboBox& middle = Add<ComboBox>("cbMiddleDatesAreTo");
    middle.SetCaption("Middle dates are");
    middle.SetItemTexts({"The end of one period and the start of the next",
                         "The end of one period only (the next starts the day after)"});
    middle.SetParent("Options");
    middle.onChange = Get<CheckBox>("cbFirstDayMulti").onClick;
    CheckBox& proAmt = check("cbProRataAMt", "Pro-Rata an amount", "ProRata");
    proAmt.onClick = [this] { HV(); LogModify(); };
    Add<Label>("laProRataAmt").SetCaption("Amount to share");
    Get<Label>("laProRataAmt").SetParent("ProRata");
    number("edProRataAmt", "Amount", "ProRata", 2, -1e12, 1e12).onChange = [this] { LogModify(); };
    Grid& mul = grid("dbgMul", "Result", "Comments");
    mul.SetReadOnly(true);
    mul.cellStyle = [](std::string_view, int, bool, bool) { return FromCellColours(MultipleCellColours()); };
    Add<Label>("laMulTotals").SetParent("Result");
    check("cbMulRdg", "Round Totals", "Result").onClick = Get<CheckBox>("cbFirstDayMulti").onClick;

    // Repeat.
    Label& l = Add<Label>("laIntroRcr");
    l.SetCaption("Repeat builds a series of dates (and amounts with a running balance), such as rent days or loan repayments.");
    l.SetParent("RcrBlank");
    RadioGroup& style = Add<RadioGroup>("rgRcrStyle");
    style.SetCaption("Style");
    style.SetItems({kRepeatStyleItems[0], kRepeatStyleItems[1]});
    style.SetParent("RcrSpanOrRepeat");
    style.onClick = [this] { HVLog(); };
    ComboBox& freq = Add<ComboBox>("lmFreq");
    freq.SetCaption("Frequency");
    {
        // The Frequency lookup list: the value is the frequency; "none" is not offered.
        std::vector<ComboItem> items;
        const std::vector<std::string> texts = FrequencyTexts(ctx.locale);
        for (size_t i = 1; i < texts.size(); ++i) items.push_back({texts[i], static_cast<int>(i)});
        freq.SetItems(std::move(items));
    }
    freq.SetParent("RcrInterval");
    freq.onChange = [this] { HVLog(); };
    Notebook& lm = Add<Notebook>("nbLm");
    lm.AddPage("LmNone");
    lm.AddPage("LmUnits");
    lm.SetParent("RcrInterval");
    lm.SetTag(-1);
    Add<Label>("laLm").SetParent("LmUnits");
    number("lmUnits", "Every", "LmUnits", 0, 1, 9999).onChange = [this] { LogModify(); };
    date("lmClipLo", "First date", "RcrFirstDate").onChange = [this] { HVLog(); };
    check("lmAlwaysFirst", "Always include First date", "RcrDateOptions").onClick = [this] { LogModify(); };
    Notebook& to = Add<Notebook>("nbRcrTo");
    to.AddPage("RcrToSpan");
    to.AddPage("RcrToRepeats");
    to.SetParent("RcrFinalDateOrRepeats");
    to.SetTag(-1);
    date("lmClipHi", "Final date", "RcrToSpan").onChange = [this] { HVLog(); };
    number("edNumRep", "Number of repeats", "RcrToRepeats", 0, 0, 10000).onChange = [this] { LogModify(); };
    check("lmAlwaysLast", "Always include Final date", "RcrDateOptions").onClick = [this] { LogModify(); };
    date("lmSynch", "Synchronise with", "RcrSynch").onChange = [this] { LogModify(); };
    ComboBox& title = Add<ComboBox>("edRcrSeriesTitle");
    title.SetCaption("Description");
    title.SetEditable(true);
    title.SetDropDownCount(25);
    title.SetItemTexts(session_->Repeat().DescriptionItems());
    title.SetParent("RcrDescription");
    title.onChange = [this] { LogModify(); };
    CheckBox& amt = check("cbRcrAmount", "Enter Amount", "RcrAmount");
    amt.onClick = [this] { HVLog(); };
    Add<Label>("laRcrAmount").SetCaption("Amount of each payment");
    Get<Label>("laRcrAmount").SetParent("RcrAmount");
    NumberEdit& rcrAmount = number("edRcrAmount", "Amount", "RcrAmount", 2, -1e12, 1e12);
    rcrAmount.SetCurrency(true);
    rcrAmount.onChange = [this] { LogModify(); };
    Grid& rcr = grid("dbgRcr", "RcrResult", "Comments");
    rcr.cellStyle = [this](std::string_view, int row, bool, bool focused) {
        CellStyle s;
        MemTable& t = Doc().Table(kRepeatTableName);
        std::optional<int64_t> series;
        const int fi = t.FieldIndex("Series");
        if (fi >= 0 && row >= 0 && row < t.RecordCount()) {
            const Value& v = t.RowValues(row)[fi];
            if (auto* i = std::get_if<int64_t>(&v)) series = *i;
        }
        if (auto c = RepeatCellColour(series, focused)) {
            s.background = CellColour::Fixed(c->red, c->green, c->blue);
            s.text = focused ? CellColour::Fixed(255, 255, 255) : CellColour::Fixed(0, 0, 0);
        }
        return s;
    };
    for (auto [name, action] : {std::pair{"sbRcrInsert", "acRcrInsert"}, {"sbRcrClear", "acRcrClear"}}) {
        Button& b = Add<Button>(name);
        b.SetAction(&Get<Action>(action));
        b.SetCaption(Get<Action>(action).Caption());
        b.SetParent("RcrResult");
    }
    // The current row's comment, where a moved date keeps the day it fell due.
    Add<Label>("DBMemoRcr").SetParent("RcrResult");
    // The business-day rule sits beside the skip-dates panel it moves dates off.
    ComboBox& dayRule = Add<ComboBox>("lmDayRule");
    dayRule.SetCaption("Dates on skipped days");
    {
        std::vector<std::string> texts;
        for (int r = 0; r < kSeriesDayRuleCount; ++r) texts.push_back(SeriesDayRuleName(SeriesDayRule(r)));
        dayRule.SetItemTexts(texts);
    }
    dayRule.SetParent("RcrSkip");
    dayRule.onChange = [this] { LogModify(); };

    // Chronology.
    check("cbUseTime", "Use Time", "nbChr/Zones").onClick = [this] {
        SyncHeader(SyncDirection::ToHeader);
        session_->Chronology().cbUseTimeClick(Get<CheckBox>("cbUseTime").Checked());
        HVLog();
    };
    check("cbZone", "Use Time Zones", "nbChr/Zones").onClick = [this] {
        SyncHeader(SyncDirection::ToHeader);
        session_->Chronology().cbZoneClick(Get<CheckBox>("cbZone").Checked());
        HVLog();
    };
    check("cbAge", "Print Age", "Age").onClick = [this] {
        SyncHeader(SyncDirection::ToHeader);
        session_->Chronology().cbAgeClick(Get<CheckBox>("cbAge").Checked());
        HVLog();
    };
    Add<Label>("laDob").SetCaption("Date of Birth");
    Get<Label>("laDob").SetParent("Age");
    date("edDob", "Date of Birth", "Age").onChange = [this] { SyncHeader(SyncDirection::ToHeader); LogModify(); };
    check("cbDosToday", "Always calculate as at today", "nbChr/Intro").onClick = [this] {
        SyncHeader(SyncDirection::ToHeader);
        session_->Chronology().cbDosTodayClick(Get<CheckBox>("cbDosToday").Checked());
        HVLog();
    };
    Add<Label>("laDos").SetCaption("Calculate as at");
    Get<Label>("laDos").SetParent("nbChr/Intro");
    DateEdit& dos = date("edDos", "Calculate as at", "nbChr/Intro");
    dos.onChange = [this] { SyncHeader(SyncDirection::ToHeader); LogModify(); };
    dos.onCloseUp = dos.onChange;
    grid("dbgZon", "Zones", "Name").SetColumns(ToGridColumns(ZoneColumns(ctx.locale)));
    grid("dbgChr", "ChrGrid", "Name");

    // Plan: the master plan and the plan's own skip-date file, each a button with its menu.
    Add<Label>("laPlan").SetCaption("Master Plan");
    Get<Label>("laPlan").SetParent("Select Master Plan");
    Menu& pumPlan = Add<Menu>("pumPlan");
    Button& sbPlan = Add<Button>("sbPlan");
    sbPlan.SetDropDown(&pumPlan);
    sbPlan.SetParent("Select Master Plan");
    sbPlan.SetHint("Choose a master plan from the menu");
    sbPlan.onClick = [this] { Get<Action>("acShowPlanDesigner").Execute(); };
    Add<Label>("laXdaPlan").SetCaption(kSkipFileLabel);
    Get<Label>("laXdaPlan").SetParent("PlanSkip");
    Menu& pumXdaPlan = Add<Menu>("pumXdaPlan");
    Button& sbXdaPlan = Add<Button>("sbXdaPlan");
    sbXdaPlan.SetDropDown(&pumXdaPlan);
    sbXdaPlan.SetParent("PlanSkip");
    CheckBox& invertPlan = check("cbInvertSkipPlan", kInvertCaption, "PlanSkip");
    invertPlan.onClick = [this] {
        SyncHeader(SyncDirection::ToHeader);
        RunGuarded([this] { session_->Plan().HeaderToControls(); });
        LogModify();
    };
    Grid& mpd = grid("dbgMpd", "nbPlan/Dates", "Name");
    mpd.cellStyle = [this](std::string_view, int row, bool, bool focused) {
        return FromCellColours(session_->Plan().KeyDateCellColours(row, focused));
    };
    grid("dbgPln", "Steps", "Step").cellText = [this](std::string_view field, int row) {
        return field == "How" ? session_->Plan().StepHow(row) : std::string();
    };

    // Birthdays.
    Grid& sta = grid("dbgSta", "StaGrid", "Name");
    sta.cellStyle = [](std::string_view f, int, bool sel, bool foc) { return FromCellColours(BirthdayCellColours(f, sel, foc)); };
    sta.popupActions = {"acStaDodBlank"};
    RichEdit& staNotes = Add<RichEdit>("redStaNotes");
    staNotes.SetCaption("Personal Notes");
    staNotes.SetHint("Notes on the person chosen in the grid");
    staNotes.SetParent("StaGrid");

    // Various.
    RadioGroup& misc = Add<RadioGroup>("edMiscType");
    misc.SetCaption("Calculation");
    misc.SetItems({"Julian Date Conversion", "Easter"});
    misc.SetParent("Menu");
    misc.onClick = [this] { LogModify(); };
    DateEdit& greg = date("edGregorian", "(Gregorian) Date", "Julian");
    greg.SetDisplayFormat("dd/mm/yyyy");
    DateEdit& gtime = Add<DateEdit>("edGregorianTime", true);
    gtime.SetCaption("Time (24 hour)");
    gtime.SetDisplayFormat("hh:nn:ss");
    gtime.SetParent("Julian");
    for (const char* a : {"acGC2JC", "acJC2GC"}) {
        Button& b = Add<Button>(std::string("sb") + a);
        b.SetAction(&Get<Action>(a));
        b.SetCaption(Get<Action>(a).Caption());
        b.SetParent("Julian");
    }
    number("edJulian", "Astronomical Julian Date", "Julian", 5, 0, 999999999.99999);
    number("edEasterFirstYear", "First Year (Minimum 1753)", "Easter", 0, 1753, 3000).onChange = [this] { LogModify(); };
    number("edEasterYears", "Number of Years", "Easter", 0, 0, 500).onChange = [this] { LogModify(); };
    Button& calc = Add<Button>("sbEaster");
    calc.SetCaption("Calculate");
    calc.SetParent("Easter");
    calc.onClick = [this] { calculateEaster(); };
    RichEdit& easter = Add<RichEdit>("redEaster");
    easter.SetReadOnly(true);
    easter.SetParent("Easter");

    // Pro-rata.
    date("edProDFrom", "From", "ProBill").onChange = [this] { SyncHeader(SyncDirection::ToHeader); LogModify(); };
    date("edProDTo", "To", "ProBill").onChange = Get<DateEdit>("edProDFrom").onChange;
    number("edProAmt", "Amount", "ProBill", 2, -1e12, 1e12).onChange = Get<DateEdit>("edProDFrom").onChange;
    check("cbProIncludeFirst", "Count first day", "ProBill").onClick = [this] { SyncHeader(SyncDirection::ToHeader); LogModify(); };
    check("cbProIncludeLast", "Count last day", "ProBill").onClick = Get<CheckBox>("cbProIncludeFirst").onClick;
    Grid& pro = grid("dbgPro", "ProInfo", "Name");
    // The result page shows the same rows with the shares (a second view of taPro).
    Grid& proResult = grid("dbgProResult", "ProResult", "Name");
    proResult.SetReadOnly(true);
    proResult.cellStyle = [](std::string_view, int, bool sel, bool foc) {
        return FromCellColours(ProRataCellColours(ppResult, sel, foc));
    };
    Add<Label>("DBMemoPro").SetParent("ProResult");
    pro.cellStyle = [](std::string_view, int, bool sel, bool foc) {
        return FromCellColours(ProRataCellColours(ppInfo, sel, foc));
    };

    // Notes.
    RichEdit& notes = Add<RichEdit>("redNote");
    notes.SetParent("Notes");
    notes.onChange = [this] { LogModify(); };

    for (Control* c : Controls())
        if (!c->Parent().empty()) c->SetParent(PagePath(c->Parent()));
    for (Control* c : Controls()) {
        if (c->Kind() != ControlKind::Grid) continue;
        auto& g = static_cast<Grid&>(*c);
        g.SetTable(GridTable(g.Name()));
    }
    SyncGridColumns();
    fieldLabels_.push_back(std::make_unique<FieldLabel>(Get<Label>("DBMemo1"), Doc().Table("taOne"), "CommentsPlus"));
    fieldLabels_.push_back(
        std::make_unique<FieldLabel>(Get<Label>("lbMathExplanation"), Doc().Table(kMathTableName), "Explanation"));
    fieldLabels_.push_back(std::make_unique<FieldLabel>(Get<Label>("DBMemoPro"), Doc().Table("taPro"), "Calculation"));
    fieldLabels_.push_back(std::make_unique<FieldLabel>(Get<Label>("DBMemoRcr"), Doc().Table(kRepeatTableName), "Memo"));
    birthdayNotes_ = std::make_unique<FieldRichEdit>(Get<RichEdit>("redStaNotes"), Doc().Table("taSta"), "Memo",
                                                     [this] { LogModify(); });
}

void TFMain::RefreshPlanMenus() {
    PlanSheet& plan = session_->Plan();
    std::function<MenuItem(const PlanMenuItem&)> toItem = [&](const PlanMenuItem& p) {
        MenuItem m;
        m.caption = p.separator ? "-" : p.caption;
        for (const PlanMenuItem& sub : p.items) m.items.push_back(toItem(sub));
        if (p.clickable) {
            m.onClick = [this, p] {
                RunGuarded([&] { session_->Plan().SetPlanChoice(p); });
                ShowNotes();
                RefreshPlanMenus();
                SyncGridColumns();
                LogModify();
            };
        }
        return m;
    };
    std::vector<MenuItem> planItems;
    for (const PlanMenuItem& p : plan.PlanMenu()) planItems.push_back(toItem(p));
    Get<Menu>("pumPlan").SetItems(std::move(planItems));
    Get<Button>("sbPlan").SetCaption(plan.PlanCaption().empty() ? kNoneSelected : plan.PlanCaption());

    std::vector<MenuItem> skipItems;
    for (const SkipMenuItem& item : plan.SkipMenu()) {
        MenuItem m;
        m.caption = item.separator ? "-" : item.caption;
        m.onClick = [this, item] {
            RunGuarded([&] { session_->Plan().SetExclusionChoicePlan(item); });
            RefreshPlanMenus();
        };
        skipItems.push_back(std::move(m));
    }
    Get<Menu>("pumXdaPlan").SetItems(std::move(skipItems));
    Button& skip = Get<Button>("sbXdaPlan");
    skip.SetCaption(plan.SkipButton().caption.empty() ? "No Skipped Dates" : plan.SkipButton().caption);
    skip.SetHint(plan.SkipButton().hint.empty() ? "Open file" : plan.SkipButton().hint);
}

MemTable* TFMain::GridTable(std::string_view grid) {
    for (const GridTableName& g : kGridTables)
        if (g.grid == grid) return &Doc().Table(g.table);
    return nullptr;
}

void TFMain::SyncGridColumns() {
    const SheetContext& ctx = session_->Context();
    DocumentSession& s = *session_;
    Get<Grid>("dbgOne").SetColumns(SheetGridColumns(s, SheetKind::Interval));
    Get<Grid>("dbgMth").SetColumns(SheetGridColumns(s, SheetKind::Math));
    Get<Grid>("dbgMin").SetColumns(ToGridColumns(MultipleDateColumns(ctx)));
    Get<Grid>("dbgMul").SetColumns(SheetGridColumns(s, SheetKind::Multiple));
    Get<Grid>("dbgRcr").SetColumns(SheetGridColumns(s, SheetKind::Repeat));
    Get<Grid>("dbgChr").SetColumns(SheetGridColumns(s, SheetKind::Chronology));
    Get<Grid>("dbgSta").SetColumns(SheetGridColumns(s, SheetKind::Birthdays));
    // The parties are entered on one page; the result page shows the shares (the sheet's output).
    Get<Grid>("dbgPro").SetColumns(ToGridColumns(ProRataColumns(ctx, ppInfo)));
    Get<Grid>("dbgProResult").SetColumns(SheetGridColumns(s, SheetKind::ProRata));
    const std::string entry = session_->Cfg().DateEntryFormat();
    GridColumn keyName = GridColumn::Of("Name", "Name of Required Reference Date", 12);
    keyName.readOnly = true;
    Get<Grid>("dbgMpd").SetColumns({keyName, GridColumn::Of("Date", "Date~" + entry, 14, entry)});
    // Beside the steps, how each was dated, as clx plan run says it.
    std::vector<GridColumn> plan = SheetGridColumns(s, SheetKind::Plan);
    GridColumn how = GridColumn::Of("How", "How the date~was reached", 44);
    how.readOnly = true;
    plan.push_back(std::move(how));
    Get<Grid>("dbgPln").SetColumns(std::move(plan));
}

void TFMain::WireSheets() {
    SheetContext& ctx = session_->MutableContext();
    ctx.markModified = [this] { LogModify(); };
    ctx.controlsToHeader = [this] { SyncHeader(SyncDirection::ToHeader); };
    ctx.headerToControls = [this] { SyncHeader(SyncDirection::ToControls); };
    for (std::string_view t : {"taMul", "taMin", "taOne", "taRcr"}) {
        MemTable& table = Doc().Table(t);
        auto chain = [this](TableEvent prev) {
            return [this, prev](MemTable& m) {
                if (prev) prev(m);
                LogModify();
            };
        };
        table.handlers.afterDelete = chain(table.handlers.afterDelete);
        if (t == "taMul" || t == "taMin") table.handlers.afterPost = chain(table.handlers.afterPost);
        if (t == "taRcr" || t == "taMin") table.handlers.afterInsert = chain(table.handlers.afterInsert);
    }
}

void TFMain::WireDocumentHooks() {
    DocumentHooks& h = Doc().hooks;
    auto sessionHeaderToControls = h.headerToControls;
    h.controlsToHeader = [this] { SyncHeader(SyncDirection::ToHeader); };
    h.headerToControls = [this, sessionHeaderToControls] {
        if (sessionHeaderToControls) sessionHeaderToControls();
        SyncHeader(SyncDirection::ToControls);
    };
    h.showStartSheet = [this] { Pages().SetPageIndex(shStart); };
    h.reevaluateControls = [this] { HV(); };
    auto sessionAfterLoad = h.afterLoad;
    h.afterLoad = [this, sessionAfterLoad] {
        if (sessionAfterLoad) sessionAfterLoad();
        HV();
    };
    h.afterOpen = [this] { ShowGuideText(); };
    h.captionChanged = [this](const std::string&) { UpdateCaption(); };
    if (userSettings_) {
        h.storeLastFile = [this](const std::string& name) {
            userSettings_->WriteString("Settings", "IniLastFile", name);
            try { userSettings_->Save(); } catch (const std::exception&) {}
        };
        h.chrDateFormat = [this] { return userSettings_->ReadInteger("Settings", "ChrDateFormat", -10); };
    }
    h.recentChanged = [this] {
        if (componentStore_) {
            Doc().recent.Write(*componentStore_);
            try { componentStore_->Save(); } catch (const std::exception&) {}
        }
        RefreshRecentMenu();
    };
}

void TFMain::ApplyDateFormats() {
    const std::string& entry = session_->Cfg().DateEntryFormat();
    common_->SetCommonDateFormat(entry);
    Get<Label>("laDateFormat").SetCaption(
        "Dates are typed as " + entry + ", for example " +
        FormatDateTime(entry, session_->Context().Today(), session_->Cfg().GetLocale()) +
        ". The format comes from the general options (Date Entry Format); with the system's choice it "
        "follows your regional settings.");
    for (Control* c : Controls()) {
        if (c->Kind() != ControlKind::DateEdit) continue;
        auto& d = static_cast<DateEdit&>(*c);
        if (d.Name() == "edGregorian") {   // always day/month/year
            d.SetDisplayFormat("dd/mm/yyyy");
            continue;
        }
        if (d.Kind() == ControlKind::TimeEdit) continue;
        d.SetDisplayFormat(entry);
        if (d.Hint().empty()) d.SetHint(entry);
    }
    SyncGridColumns();
}

void TFMain::OpenStartDocument() {
    // New loads the template; then the last or the command-line document.
    loading_ = true;
    Doc().SetModified(false);
    try {
        session_->NewDocument();
    } catch (const std::exception& e) {
        ui_.Error(e.what());
    }
    SyncHeader(SyncDirection::ToControls);
    RebuildNavigationTree();
    for (const SheetNavEntry& e : SheetNav()) SettleButtons(e.index);
    Doc().SetModified(false);
    if (OfferRecovery()) {
        loading_ = false;
        return;
    }
    std::string start = commandLineDocument_;
    if (start.empty() && userSettings_) start = userSettings_->ReadString("Settings", "IniLastFile", "");
    // A last document that has gone since is passed over in silence.
    std::error_code ec;
    if (!start.empty() && !Doc().IsNewDocumentName(start) &&
        (!commandLineDocument_.empty() || std::filesystem::exists(start, ec))) {
        if (LoadDocument(Doc(), ui_, start)) AfterDocumentChange();
    }
    Doc().SetModified(false);
    UpdateCaption();
    loading_ = false;
}

void TFMain::Activate() {
    if (activated_) return;
    activated_ = true;
    SetNavTable(nullptr);
    common_->ApplyLayoutTable(*this);
    SetToolCode(0);
    ShowGuideText();
    if (!restored_) Doc().SetModified(false);
    RefreshPrintActions();
}

void TFMain::AfterDocumentChange() {
    RefreshPlanMenus();
    Get<Calendar>("mcal1").RefreshMarks();
    for (const SheetNavEntry& e : SheetNav()) SettleButtons(e.index);
    SyncGridColumns();
    ShowNotes();
    HV();
    const int saved = Doc().header.I32(816);
    // Unmodified below in any case: no need to weigh what showing the sheet changed.
    documentChanging_ = true;
    if (saved >= 0 && saved < kSheetCount && saved != shAstro && saved != sheet_) Pages().SetPageIndex(saved);
    else pc1Change();
    documentChanging_ = false;
    Doc().SetModified(false);
    UpdateCaption();
    RefreshRecentMenu();
    ShowGuideText();
}

void TFMain::ShowNotes() {
    for (const std::string& n : session_->TakeNotes()) ui_.Error(n);
}

void TFMain::RunGuarded(const std::function<void()>& f) {
    try {
        f();
    } catch (const TableAbort&) {
    } catch (const std::exception& e) {
        ui_.Error(e.what());
    }
}

Notebook* TFMain::SheetNotebook(int sheet) {
    if (sheet < 0 || sheet >= kSheetCount) return nullptr;
    const auto& nb = SheetNav()[sheet].notebook;
    return nb.empty() ? nullptr : &Get<Notebook>(nb);
}

std::string_view TFMain::CurrentPageName() const {
    auto* self = const_cast<TFMain*>(this);
    Notebook* nb = self->SheetNotebook(sheet_);
    return nb ? std::string_view(nb->PageName()) : std::string_view();
}

void TFMain::ShowSheet(int index) { Pages().SetPageIndex(index); }

void TFMain::pc1Change() {
    if (inSheetChange_) return;
    inSheetChange_ = true;
    sheet_ = Pages().PageIndex();
    Doc().header.SetI32(816, sheet_);
    std::optional<ViewChangeScope> looking;
    if (!loading_ && !documentChanging_) looking.emplace(Doc());
    const SheetNavEntry& e = SheetNav()[sheet_];
    if (sheet_ == shMath || sheet_ == shMultiple || sheet_ == shRepeat || sheet_ == shChronology ||
        sheet_ == shPlan || sheet_ == shProRata) {
        Get<Label>("laIntro").SetParent(PagePath(e.pages.front()));
    } else {
        Get<Label>("laIntro").SetParent("");
    }
    // Repeat has no code of its own in the table; its print button must still print the
    // Repeat sheet rather than whatever sheet was shown before.
    SetToolCode(sheet_ == shRepeat ? 5 : e.code >= 0 ? e.code : 0);
    SetNavTable(nullptr);
    if (auto page = SkipPageOf(sheet_); !page.empty()) Get<Panel>("paSkipCalc").SetParent(PagePath(page));
    else Get<Panel>("paSkipCalc").SetParent("");
    if (sheet_ != shChronology) RefreshPrintActions();
    NotebookPageChanged(sheet_);
    ShowGuideText();
    // Looking at another sheet changes no work: it asks no "Save changes?".
    HV();
    inSheetChange_ = false;
}

std::set<int> TFMain::PageFilter(int sheet) {
    const DocumentHeader& h = Doc().header;
    switch (sheet) {
    case shInterval: return IntervalPagesPassedOver(h.Get(hdr::edCalcMethod));
    case shMath: return MathPagesPassedOver(h.Get(hdr::edCalcMethod));
    case shRepeat: {
        const RepeatSettings s = ReadRepeatSettings(h);
        return RepeatPagesPassedOver(s.style, s.frequency);
    }
    case shPlan: return {3, 6, 7, 8, 9, 10, 11};
    case shVarious: return Get<RadioGroup>("edMiscType").ItemIndex() == 1 ? std::set<int>{1} : std::set<int>{2};
    default: return {};
    }
}

void TFMain::BackNext(int sheet, Button& clicked) {
    const SheetNavEntry& e = SheetNav()[sheet];
    Notebook* nb = SheetNotebook(sheet);
    if (!nb) return;
    if (clicked.Name() == e.next && clicked.Tag() == 2) {
        Get<Button>("tbPrint").Click();
        return;
    }
    SyncHeader(SyncDirection::ToHeader);
    const std::set<int> filter = PageFilter(sheet);
    const int last = nb->PageCount() - 1;
    int page = nb->PageIndex();
    if (clicked.Tag() <= 0) {
        for (int p = page - 1; p >= 0; --p)
            if (!filter.count(p)) { page = p; break; }
    } else {
        for (int p = page + 1; p <= last; ++p)
            if (!filter.count(p)) { page = p; break; }
    }
    nb->SetPageIndex(page);
    HV();
    SettleButtons(sheet);
    ShowGuideText();
}

void TFMain::SettleButtons(int sheet) {
    const SheetNavEntry& e = SheetNav()[sheet];
    Notebook* nb = SheetNotebook(sheet);
    if (!nb || e.back.empty()) return;
    const std::set<int> filter = PageFilter(sheet);
    const int last = nb->PageCount() - 1;
    const int page = nb->PageIndex();
    auto allPassedOver = [&](int from, int to) {
        for (int p = from; p <= to; ++p)
            if (!filter.count(p)) return false;
        return true;
    };
    const bool atLast = page == last || (!filter.empty() && allPassedOver(page + 1, last));
    const bool atFirst = page == 0 || (!filter.empty() && allPassedOver(0, page - 1));
    Button& next = Get<Button>(e.next);
    Button* nw = e.newButton.empty() ? nullptr : &Get<Button>(e.newButton);
    if (atLast) {
        next.SetGlyph("print");
        next.SetCaption("Print");
        next.SetTag(2);
    } else {
        next.SetGlyph("next");
        next.SetCaption("&Next");
        next.SetTag(1);
    }
    if (nw) nw->SetEnabled(atLast);
    // A sheet with no report (the Start sheet, Various) ends on its last page: no dead Print.
    const bool printable = SheetKindOf(sheet).has_value();
    if (atLast && !printable) {
        next.SetGlyph("next");
        next.SetCaption("&Next");
    }
    next.SetEnabled(!atLast || printable);
    Get<Button>(e.back).SetEnabled(!atFirst);
}

void TFMain::NewClick(int sheet) {
    Notebook* nb = SheetNotebook(sheet);
    if (!nb) return;
    if (sheet == shMultiple) {
        bool cleared = false;
        RunGuarded([&] { cleared = session_->Multiple().NewMultipleDate(ui_); });
        if (cleared) LogModify();
    }
    nb->SetPageIndex(0);
    BackNext(sheet, Get<Button>(SheetNav()[sheet].back));
    if (sheet == shMultiple) Get<Grid>("dbgMin").Enter();
}

void TFMain::NotebookPageChanged(int sheet) {
    Notebook* nb = SheetNotebook(sheet);
    if (!nb || sheet != sheet_) return;
    std::optional<ViewChangeScope> looking;
    if (!inSheetChange_ && !loading_ && !documentChanging_) looking.emplace(Doc());
    SetNavTable(nullptr);
    const std::string page = nb->PageName();
    RunGuarded([&] {
        switch (sheet) {
        case shInterval: session_->Interval().nbCalcPageChanged(page); break;
        case shMath: session_->Math().nbMathPageChanged(page); break;
        case shMultiple: session_->Multiple().nbMulPageChanged(page); break;
        case shChronology: session_->Chronology().nbChrPageChanged(page); break;
        case shProRata:
            session_->ProRata().nbProPageChanged(nb->PageIndex());
            break;
        case shPlan:
            if (page == "Dates" || page == "Steps") session_->ShowResultPage(SheetKind::Plan);
            RefreshPlanMenus();
            break;
        case shRepeat:
            if (page == kRepeatGridPage) session_->Repeat().Recalculate();
            break;
        default: break;
        }
    });
    ShowNotes();
    SyncGridColumns();
    for (const GridPage& g : kGridPages)
        if (g.sheet == sheet && g.page == page) SetNavTable(GridTable(g.grid));
    if (sheet == shProRata && page == "ProResult") SetNavTable(nullptr);
    SettleButtons(sheet);
    RefreshPrintActions();
    HV();
    ShowGuideText();
}

void TFMain::GoToSheetPage(int sheet, std::string_view page) {
    if (sheet == sheet_ && page.empty()) return;
    SyncHeader(SyncDirection::ToHeader);
    Pages().SetPageIndex(sheet);
    // The page named, else the sheet's first page that is not passed over; never a Next
    // click, which on a result page would print.
    if (Notebook* nb = SheetNotebook(sheet)) {
        if (!page.empty() && nb->PageIndexOf(page) >= 0) {
            nb->SetPageName(page);
        } else {
            const std::set<int> filter = PageFilter(sheet);
            int first = 0;
            while (first < nb->PageCount() - 1 && filter.count(first)) ++first;
            nb->SetPageIndex(first);
        }
    }
    pc1Change();
    HV();
    SettleButtons(sheet);
    ShowGuideText();
}

void TFMain::HV() {
    auto checked = [this](const char* n) { return Get<CheckBox>(n).Checked(); };
    const bool pro = checked("cbProRataAMt");
    Get<Label>("laProRataAmt").SetVisible(pro);
    Get<NumberEdit>("edProRataAmt").SetVisible(pro);
    const bool today = checked("cbDosToday");
    Get<DateEdit>("edDos").SetVisible(!today);
    Get<Label>("laDos").SetVisible(!today);
    const bool amount = checked("cbRcrAmount");
    Get<NumberEdit>("edRcrAmount").SetVisible(amount);
    Get<Label>("laRcrAmount").SetVisible(amount);
    const int style = std::max(0, Get<RadioGroup>("rgRcrStyle").ItemIndex());
    Get<Notebook>("nbRcrTo").SetPageIndex(style);
    Get<CheckBox>("lmAlwaysLast").SetVisible(style == 0);
    const bool useTime = checked("cbUseTime");
    Get<CheckBox>("cbZone").SetVisible(useTime);
    const bool age = checked("cbAge");
    Get<Label>("laDob").SetVisible(age);
    Get<DateEdit>("edDob").SetVisible(age);
    Grid& chr = Get<Grid>("dbgChr");
    chr.SetColumns(ToGridColumns(ChronologyColumns(session_->Context(), session_->Chronology().Settings())));
    chr.SetColumnVisible("Time", useTime);
    const bool local = useTime && checked("cbZone");
    chr.SetColumnVisible("LocalDateTime", local);
    chr.SetColumnVisible("caAdj", local);
    Notebook& mul = *SheetNotebook(shMultiple);
    Get<CheckBox>("cbMulRdg").SetVisible(mul.PageIndex() == mul.PageCount() - 1);
    {
        // The grid's footer: the totals over the whole span.
        const MultipleFooter& f = session_->Multiple().Footer();
        std::string totals;
        if (!f.days.empty()) {
            totals = "Total: " + f.dFrom + " to " + f.dTo + ": " + f.days + " days, " + f.weeks + " weeks, " +
                     f.years + " years";
            if (!f.amount.empty()) totals += "; amount " + f.amount;
            if (!f.comments.empty()) totals += " (" + f.comments + ")";
        }
        Get<Label>("laMulTotals").SetCaption(totals);
    }
    Notebook& rcr = *SheetNotebook(shRepeat);
    Get<Action>("acRcrClear").SetVisible(rcr.PageIndex() == rcr.PageCount() - 1);
    const auto freq = Get<ComboBox>("lmFreq").Value().value_or(0);
    Notebook& lm = Get<Notebook>("nbLm");
    if (freq >= 1 && freq <= 5) {
        lm.SetPageIndex(1);
        static constexpr const char* kUnits[] = {"", "Days", "Weeks", "Months", "Years", "Months"};
        Get<Label>("laLm").SetCaption(kUnits[freq]);
    } else {
        lm.SetPageIndex(0);
    }
}

void TFMain::LogModify() {
    Doc().MarkModified();
    // Pending events run only for a person's change; while a document is read or a sheet
    // recalculates, repainting a half-filled window would only cost time.
    if (!syncing_ && !loading_) ui_.ProcessMessages();
}

void TFMain::HVLog() {
    LogModify();
    HV();
}

void TFMain::SyncHeader(SyncDirection dir) {
    if (syncing_) return;
    syncing_ = true;
    DocumentHeader& h = Doc().header;
    try {
        for (const HeaderFieldInfo& f : DocumentHeaderFields()) {
            Control* c = Find(f.name);
            if (!c) continue;
            const bool to = dir == SyncDirection::ToHeader;
            switch (c->Kind()) {
            case ControlKind::CheckBox: {
                auto& cb = static_cast<CheckBox&>(*c);
                if (to) SetHeaderValue(h, f, cb.Checked());
                else {
                    const HeaderValue v = GetHeaderValue(h, f);
                    if (auto* b = std::get_if<bool>(&v)) cb.SetChecked(*b);
                }
                break;
            }
            case ControlKind::RadioGroup: {
                auto& rg = static_cast<RadioGroup&>(*c);
                if (to) SetHeaderValue(h, f, static_cast<int64_t>(std::max(0, rg.ItemIndex())));
                else rg.SetItemIndex(static_cast<int>(std::get<int64_t>(GetHeaderValue(h, f))));
                break;
            }
            case ControlKind::ComboBox: {
                auto& cb = static_cast<ComboBox&>(*c);
                if (f.type == HeaderFieldType::ShortString) {
                    if (to) SetHeaderValue(h, f, cb.Text().substr(0, f.Capacity()));
                    else cb.SetText(std::get<std::string>(GetHeaderValue(h, f)));
                } else if (c->Name() == "lmFreq") {
                    if (to) SetHeaderValue(h, f, static_cast<int64_t>(cb.Value().value_or(2)));
                    else cb.SetValue(static_cast<int>(std::get<int64_t>(GetHeaderValue(h, f))));
                } else {
                    if (to) SetHeaderValue(h, f, static_cast<int64_t>(std::max(0, cb.ItemIndex())));
                    else cb.SetItemIndex(static_cast<int>(std::get<int64_t>(GetHeaderValue(h, f))));
                }
                break;
            }
            case ControlKind::NumberEdit: {
                auto& n = static_cast<NumberEdit&>(*c);
                if (to) {
                    if (f.type == HeaderFieldType::Float) SetHeaderValue(h, f, n.Value());
                    else SetHeaderValue(h, f, static_cast<int64_t>(std::llround(n.Value())));
                } else {
                    const HeaderValue v = GetHeaderValue(h, f);
                    if (auto* d = std::get_if<double>(&v)) n.SetValue(*d);
                    else if (auto* i = std::get_if<int64_t>(&v)) n.SetValue(static_cast<double>(*i));
                }
                break;
            }
            case ControlKind::DateEdit: {
                auto& d = static_cast<DateEdit&>(*c);
                if (to) SetHeaderValue(h, f, d.Value());
                else d.SetValue(std::get<double>(GetHeaderValue(h, f)));
                break;
            }
            case ControlKind::Calendar: {
                auto& cal = static_cast<Calendar&>(*c);
                if (to) SetHeaderValue(h, f, cal.Date());
                else cal.SetDate(std::get<double>(GetHeaderValue(h, f)));
                break;
            }
            case ControlKind::Edit: {
                auto& e = static_cast<Edit&>(*c);
                if (to) SetHeaderValue(h, f, e.Text().substr(0, f.Capacity()));
                else e.SetText(std::get<std::string>(GetHeaderValue(h, f)));
                break;
            }
            default: break;
            }
        }
    } catch (const std::exception& e) {
        syncing_ = false;
        ui_.Error(e.what());
        return;
    }
    if (dir == SyncDirection::ToControls) {
        RichText notes;
        if (auto t = TryReadRtf(Doc().Rtf("redNote"))) notes = *t;
        Get<RichEdit>("redNote").SetText(notes);
        RefreshSkipMenu();
    } else {
        Doc().Rtf("redNote") = WriteRtf(Get<RichEdit>("redNote").Text());
    }
    syncing_ = false;
}

namespace {

CalculatorResults ResultsOf(Document& doc) {
    auto column = [](MemTable& t, const char* field) {
        std::vector<Value> out;
        const int i = t.FieldIndex(field);
        if (i < 0 || t.State() != TableState::Browse) return out;
        t.Refresh();
        for (int r = 0; r < t.RecordCount(); ++r) out.push_back(t.RowValues(r)[static_cast<size_t>(i)]);
        return out;
    };
    return {column(doc.Table(kMathTableName), "DTo"), column(doc.Table("taOne"), "Days")};
}

// "3 of 7 Math dates and 1 of 5 Interval day counts changed."; empty when none changed.
std::string ChangedResults(const CalculatorResults& before, const CalculatorResults& after) {
    std::vector<std::string> parts;
    auto count = [&](const std::vector<Value>& a, const std::vector<Value>& b, const char* what) {
        if (a.size() != b.size() || a.empty()) return;
        size_t changed = 0;
        for (size_t i = 0; i < a.size(); ++i) changed += a[i] != b[i];
        if (changed) parts.push_back(fmt::format("{} of {} {}", changed, a.size(), what));
    };
    count(before.math, after.math, "Math dates");
    count(before.interval, after.interval, "Interval day counts");
    if (parts.empty()) return {};
    return fmt::format("{} changed.", fmt::join(parts, " and "));
}

}  // namespace

void TFMain::RefreshSkipMenu() {
    std::vector<MenuItem> items;
    for (const SkipMenuItem& item : BuildSkipFileMenu(session_->Cfg().DataFolders())) {
        MenuItem m;
        m.caption = item.separator ? "-" : item.caption;
        m.onClick = [this, item] {
            SkipFileConfigOf<Config> adapter(session_->MutableCfg());
            SkipFileGroup group{session_->CalculatorSkip(), adapter, ui_, {}};
            const std::string was = Doc().header.SkipRef(SkipSlot::Calculator).fileName;
            const CalculatorResults before = ResultsOf(Doc());
            std::optional<SkipFileSelection> sel;
            RunGuarded([&] { sel = ChooseSkipMenuItem(group, item); });
            if (!sel) return;
            CalculatorSkipChosen(*sel);
            // The file is shared by five sheets: a change of it moves dates far from this page.
            const SkipFileRef now = Doc().header.SkipRef(SkipSlot::Calculator);
            if (now.fileName == was) return;
            const std::string changed = ChangedResults(before, ResultsOf(Doc()));
            if (changed.empty()) return;
            const std::string name =
                now.fileName.empty() ? "No skip-date file" : SkipMenuCaption(session_->Cfg().ExpandPathMacros(now.fileName));
            ui_.Information(name + " now dates the Interval, Math, Multiple, Repeat and Pro-rata sheets.|" + changed);
        };
        items.push_back(std::move(m));
    }
    Get<Menu>("pumXdaCalc").SetItems(std::move(items));
    // The button shows the document's file.
    const SkipFileRef ref = Doc().header.SkipRef(SkipSlot::Calculator);
    const std::string path = ref.fileName.empty() ? "" : session_->Cfg().ExpandPathMacros(ref.fileName);
    Button& b = Get<Button>("sbXdaCalc");
    b.SetCaption(path.empty() ? "No Skipped Dates" : SkipMenuCaption(path));
    b.SetHint(path.empty() ? "Choose a skip-date file from the menu" : path);
    // Every grid the file dates says which calendar is in force.
    std::string title = path.empty() ? "" : SkipMenuCaption(path);
    for (size_t at = title.find("&&"); at != std::string::npos; at = title.find("&&", at + 1)) title.erase(at, 1);
    std::string inForce;
    if (path.empty()) inForce = "Closed days: none (no skip-date file is chosen on the skip page).";
    else if (!IsSkipActive(&session_->CalculatorSkip()))
        inForce = "Closed days: none — the skip-date file " + title + " could not be read.";
    else if (ref.invert)
        inForce = "Counted days: only those named in " + title + " (inverted, set on the skip page).";
    else
        inForce = "Closed days: " + title + " (skip-date file, set on the skip page).";
    for (const CalendarLabel& l : kCalendarLabels) {
        Label& label = Get<Label>(l.label);
        label.SetCaption(inForce);
        label.SetHint(path);
    }
}


void TFMain::CalculatorSkipChosen(const SkipFileSelection& sel) {
    session_->KeepCalculatorSkipFile();
    Get<Calendar>("mcal1").RefreshMarks();
    if (sel.documentModified) LogModify();
    session_->MutableContext().invert = Doc().header.Get(hdr::cbInvertSkip);
    session_->Interval().SkipFileChosen();
    session_->Math().SkipFileChosen();
    RefreshSkipMenu();   // the button and the labels show what the document now keeps
}

void TFMain::SetToolCode(int code) {
    toolCode_ = code;
    Menu& tool = Get<Menu>("miTool");
    auto items = tool.Items();
    items[0].action = &Get<Action>(ToolActionOf(code));
    tool.SetItems(items);
    const bool keepPrint = code == 0 || code == 1 || code >= 15;
    if (!keepPrint) Get<Button>("tbPrint").SetAction(&Get<Action>(PrintActionOf(code)));
    // F9 and Ctrl+P belong to the actions the tool item and the print button carry now: several
    // enabled actions on one key would leave the key doing nothing.
    for (const char* a : {"acCalcSingle", "acCalcMath", "acRcrRecalc", "acCalcPro"})
        Get<Action>(a).SetShortcut(items[0].action->Name() == a ? "F9" : "");
    const Action* print = Get<Button>("tbPrint").GetAction();
    for (const char* a : {"acPrint", "acRunIvlOut", "acRunMthOut", "acRunMulOut", "acRunRcrOut", "acRunChrOut",
                          "acRunPlnOut", "acRunStaOut", "acRunProOut"})
        Get<Action>(a).SetShortcut(print && print->Name() == a ? "Ctrl+P" : "");
}

void TFMain::RefreshPrintActions() {
    const std::string page(CurrentPageName());
    auto set = [this](const char* a, bool on) { Get<Action>(a).SetEnabled(on); };
    set("acRunIvlOut", sheet_ == shInterval && page == "CalcMain");
    set("acRunMthOut", sheet_ == shMath && page == "MathGrid");
    set("acRunMulOut", sheet_ == shMultiple && page == "Result");
    set("acRunRcrOut", sheet_ == shRepeat && page == "RcrResult");
    set("acRunChrOut", sheet_ == shChronology && page == "ChrGrid");
    set("acRunPlnOut", sheet_ == shPlan && SheetNotebook(shPlan)->PageIndex() > 4);
    set("acRunStaOut", sheet_ == shBirthdays && page == "StaGrid");
    set("acRunProOut", sheet_ == shProRata && page == "ProResult");
    static constexpr int kPrintable[] = {shInterval, shMath, shMultiple, shRepeat, shChronology, shBirthdays, shProRata};
    const bool layout = std::find(std::begin(kPrintable), std::end(kPrintable), sheet_) != std::end(kPrintable);
    set("acPrint", layout || sheet_ == shNotes);
    set("acPrintPreview", layout && static_cast<bool>(onPrintReport));
    set("acSetWaste", layout && static_cast<bool>(printerMinimumMargins));
    set("acPrintSetup", false);      // the printer is chosen in the print dialog
    set("acPrintNil", false);        // a sheet with nothing to print: its Print is greyed, not dead
    set("acPrintOptions", layout);
}

void TFMain::SetNavTable(MemTable* table) {
    navTable_ = table;
    for (const char* a : {"acGenInsert", "acGenDelete", "acGenPost"}) Get<Action>(a).SetEnabled(table != nullptr);
}

void TFMain::GridEnter(std::string_view grid) {
    static constexpr std::pair<std::string_view, int> kCodes[] = {
        {"dbgOne", 2}, {"dbgMth", 4}, {"dbgMin", -1}, {"dbgRcr", 5}, {"dbgChr", -1},
        {"dbgPln", 3}, {"dbgSta", 7}, {"dbgPro", 14}, {"dbgMpd", -1}, {"dbgZon", -1}};
    for (auto [name, code] : kCodes) {
        if (name != grid) continue;
        SetNavTable(GridTable(grid));
        if (code >= 0) SetToolCode(code);
        RefreshPrintActions();
        return;
    }
}

void TFMain::GenInsert() {
    MemTable* t = navTable_;
    if (!t) return;
    if (t->Name() == kRepeatTableName) {
        Get<Action>("acRcrInsert").Execute();
        return;
    }
    try {
        // A row still being typed is posted first, as leaving it would.
        t->Insert();
    } catch (const TableAbort&) {
        if (t->State() == TableState::Insert) t->Cancel();
    } catch (const std::exception& e) {
        if (t->State() == TableState::Insert) t->Cancel();
        ui_.Error(e.what());
    }
}

void TFMain::GenDelete() {
    MemTable* t = navTable_;
    if (!t) return;
    if (t->Name() == kRepeatTableName) {
        Get<Action>("acRcrClear").Execute();
        return;
    }
    if (t->State() == TableState::Insert) {
        t->Cancel();
        return;
    }
    if (t->IsEmpty()) return;
    if (!ui_.Ask(kDeleteRow)) return;
    try {
        t->Delete();
    } catch (const std::exception&) {
        // Deleting is best effort: a refusal leaves the row.
    }
}

void TFMain::GenPost() {
    MemTable* t = navTable_;
    if (!t || t->State() == TableState::Browse) return;
    try {
        t->Post();
    } catch (const TableAbort&) {
        t->Cancel();
        return;
    } catch (const std::exception& e) {
        t->Cancel();
        ui_.Error(e.what());
        return;
    }
    if (t->Name() == kIntervalTableName) Doc().SetCalcModified(false);
}

int32_t TFMain::GuideNumber() const {
    auto* self = const_cast<TFMain*>(this);
    const int32_t base = 100000 * (sheet_ + 1);
    Notebook* nb = self->SheetNotebook(sheet_);
    if (!nb) return base;
    int32_t n = base + 100 * nb->PageIndex();
    if (sheet_ == shRepeat && nb->PageIndex() == 4) n += 10 * self->Get<Notebook>("nbRcrTo").PageIndex();
    return n;
}

void TFMain::ShowGuideText() {
    if (!wiz_) return;
    // The same place asks for the same text: one refresh is enough (several handlers run on
    // one change of page).
    const int32_t number = GuideNumber();
    if (number == shownGuide_) return;
    shownGuide_ = number;
    guideGuard_.Run([this] {
        try {
            wiz_->ShowGuideText();
        } catch (const std::exception&) {
            // The panel is a convenience: a damaged text only leaves it empty.
            Get<RichEdit>("redWiz").SetText(RichText());
        }
    });
}

void TFMain::Resize(int width, int height) {
    Get<Calendar>("mcal1").SetWeekNumbers(width >= 640 && height >= 455);
}

void TFMain::RebuildNavigationTree() {
    std::vector<TreeNode> roots;
    TreeNode intro{"Introduction", "", 0, {}, true};
    // Fixed children carry negative numbers: the index of their action.
    static constexpr std::pair<const char*, const char*> kFixed[] = {
        {"Essential Information", "acBasicInfo"}, {"What's New in Version 2", "acWhatsNew"},
        {"Open demonstration file", "acOpenDemo"}, {"Set options such as date formats", "acOptions"},
        {"Design a plan involving a number of steps and dates", "acShowPlanDesigner"},
        {"View main help file", "acHelp"}};
    for (size_t i = 0; i < std::size(kFixed); ++i)
        {
        TreeNode child;
        child.caption = kFixed[i].first;
        child.image = kFixed[i].second;
        child.data = -static_cast<int64_t>(i + 1);
        intro.children.push_back(std::move(child));
    }
    roots.push_back(std::move(intro));
    {
        MemTable& adc = links_->taAdc;
        MemTable& adl = links_->taAdl;
        const int cMenu = adc.FieldIndex("Menu"), cUse = adc.FieldIndex("Use"), cFilter = adc.FieldIndex("Filter");
        const int lMenu = adl.FieldIndex("Menu"), lUkey = adl.FieldIndex("Ukey"), lPC = adl.FieldIndex("PC");
        auto text = [](const Value& v) { auto* s = std::get_if<std::string>(&v); return s ? *s : std::string(); };
        auto integer = [](const Value& v) { auto* i = std::get_if<int64_t>(&v); return i ? *i : int64_t{0}; };
        if (cMenu >= 0 && cUse >= 0 && cFilter >= 0 && lMenu >= 0 && lUkey >= 0) {
            for (int r = 0; r < adc.RecordCount(); ++r) {
                const auto& row = adc.RowValues(r);
                auto* use = std::get_if<bool>(&row[cUse]);
                if (!use || !*use) continue;
                std::set<std::string> keys;
                std::string filter = text(row[cFilter]);
                size_t start = 0;
                while (start <= filter.size()) {
                    size_t end = filter.find('\n', start);
                    std::string line = filter.substr(start, end == std::string::npos ? std::string::npos : end - start);
                    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
                    if (!line.empty()) keys.insert(line);
                    if (end == std::string::npos) break;
                    start = end + 1;
                }
                if (keys.empty()) continue;
                TreeNode group{text(row[cMenu]), "", 0, {}, false};
                (void)lPC;
                for (int k = 0; k < adl.RecordCount(); ++k) {
                    const auto& link = adl.RowValues(k);
                    const int64_t ukey = integer(link[lUkey]);
                    if (!keys.count(std::to_string(ukey))) continue;
                    TreeNode child;
                    child.caption = text(link[lMenu]);
                    if (lPC >= 0) child.image = "sheet" + std::to_string(integer(link[lPC]));
                    child.data = ukey;
                    group.children.push_back(std::move(child));
                }
                if (!group.children.empty()) roots.push_back(std::move(group));
            }
        }
    }
    Get<TreeView>("tv").SetNodes(std::move(roots));
}

void TFMain::tvDblClick(const std::vector<int>& path) {
    const TreeNode* node = Get<TreeView>("tv").NodeAt(path);
    if (!node || path.size() < 2) return;
    if (node->data < 0) {
        if (!node->image.empty()) Get<Action>(node->image).Execute();
        return;
    }
    MemTable& adl = links_->taAdl;
    const int lUkey = adl.FieldIndex("Ukey"), lPC = adl.FieldIndex("PC"), lSNB = adl.FieldIndex("SNB"),
              lUse = adl.FieldIndex("UseHint"), lHint = adl.FieldIndex("Hint");
    for (int k = 0; k < adl.RecordCount(); ++k) {
        const auto& link = adl.RowValues(k);
        auto* ukey = std::get_if<int64_t>(&link[lUkey]);
        if (!ukey || *ukey != node->data) continue;
        const int64_t pc = lPC >= 0 && std::holds_alternative<int64_t>(link[lPC]) ? std::get<int64_t>(link[lPC]) : -1;
        if (pc >= 0 && pc <= 12 && pc != shAstro) {
            std::string page = lSNB >= 0 && std::holds_alternative<std::string>(link[lSNB]) ? std::get<std::string>(link[lSNB]) : "";
            GoToSheetPage(static_cast<int>(pc), page);
        }
        const bool useHint = lUse >= 0 && std::holds_alternative<bool>(link[lUse]) && std::get<bool>(link[lUse]);
        if (useHint && lHint >= 0 && onShowHint) {
            if (auto* rtf = std::get_if<std::string>(&link[lHint])) {
                if (auto t = TryReadRtf(*rtf)) onShowHint(*t);
            }
        }
        return;
    }
}

std::string TFMain::HelpFile() const {
    return (std::filesystem::path(session_->Cfg().HelpFolder()) / kHelpFileName).string();
}

void TFMain::acHelpExecute() {
    int topic = 0;
    if (Control* c = Find(focused_)) topic = c->HelpContext();
    ShowHelpTopic(topic != 0 ? topic : 100000 * (sheet_ + 1));
}

void TFMain::ShowHelpTopic(int topic) {
    ShowManualTopic(ui_, HelpFile(), topic);
}

bool TFMain::acExitExecute() {
    if (!Doc().Modified()) return true;
    switch (ui_.Confirm(kSaveChanges)) {
    case ConfirmResult::Cancel: return false;
    case ConfirmResult::No: return true;
    case ConfirmResult::Yes: {
        const bool saved = SaveDocument(Doc(), ui_, SaveSender::None);
        UpdateCaption();
        // A failed save keeps the window open, so nothing is lost.
        return saved;
    }
    }
    return true;
}

namespace {

// The sheet's kind and its result grid, for the output wizard.
struct SheetOutputOf {
    int sheet;
    SheetKind kind;
    const char* grid;
};
constexpr SheetOutputOf kSheetOutputs[] = {
    {shInterval, SheetKind::Interval, "dbgOne"}, {shMath, SheetKind::Math, "dbgMth"},
    {shRepeat, SheetKind::Repeat, "dbgRcr"},     {shChronology, SheetKind::Chronology, "dbgChr"},
    {shPlan, SheetKind::Plan, "dbgPln"},         {shMultiple, SheetKind::Multiple, "dbgMul"},
    {shBirthdays, SheetKind::Birthdays, "dbgSta"}, {shProRata, SheetKind::ProRata, "dbgProResult"},
};

}  // namespace

std::optional<SheetKind> TFMain::SheetKindOf(int sheet) {
    for (const SheetOutputOf& o : kSheetOutputs)
        if (o.sheet == sheet) return o.kind;
    return std::nullopt;
}

void TFMain::PrintSheet(int sheet) {
    if (sheet == shNotes) {
        if (onPrintRichText) onPrintRichText(Get<RichEdit>("redNote").Text());
        return;
    }
    if (onPrintSheet) {
        onPrintSheet(sheet);
        return;
    }
    const SheetOutputOf* out = nullptr;
    for (const SheetOutputOf& o : kSheetOutputs)
        if (o.sheet == sheet) out = &o;
    if (!out) return;   // the Notes sheet prints with the reports
    const SheetInfo& info = SheetInfoOf(out->kind);
    // Every sheet offers the printed report, CSV, web page and SYLK; the plan also its text
    // report when its master plan has one active.
    // Besides the printed report, CSV, web page and SYLK, every sheet can copy its grid to the
    // clipboard.
    uint16_t mask = 27 | (1u << static_cast<int>(OutputDestination::Clipboard));
    MemTable* mergeTable = nullptr;
    if (out->kind == SheetKind::Plan) {
        bool rtf = false;
        RunGuarded([&] { rtf = session_->Plan().RtfActive(); });
        if (rtf) {
            mask |= 4;
            mergeTable = &Doc().Table("taPlf");
        }
    }
    // The sheets whose rows are dates also go to a calendar.
    if (SheetHasCalendar(out->kind)) mask |= kCalendarDestinationBit;
    TOutRunParam params = PrepareOutputRun(mask, &Get<Grid>(out->grid), "RTF", nullptr, mergeTable,
                                           kPlanMergeFieldList, SheetCsvFieldList(*session_, out->kind));
    params.onPrint = onPrintReport ? [this, sheet](int kind) { PrintReport(sheet, kind); } : std::function<void(int)>();
    if (onPrintReport) params.onPreview = [] {};
    OutputActions actions;
    actions.exportCsv = [this](ToolRec& r, const TOutRunParam& p) { ExportCsv(r, p); };
    actions.mergeText = [this](ToolRec&, const TOutRunParam&) { return session_->PlanReport(); };
    actions.help = [this](int topic) { ShowHelpTopic(topic); };
    actions.printMerged = [this](const RichText& text) { if (onPrintRichText) onPrintRichText(text); };
    const SheetKind kind = out->kind;
    actions.exportWeb = [this, kind](ToolRec& r, const TOutRunParam&) { ExportFile(r, kind, ToolFile::Web); };
    actions.exportSylk = [this, kind](ToolRec& r, const TOutRunParam&) { ExportFile(r, kind, ToolFile::Sylk); };
    actions.exportIcs = [this, kind](ToolRec&, const TOutRunParam&, std::optional<int> reminderDays) {
        ExportCalendar(kind, reminderDays);
    };
    actions.copyToClipboard = [this, kind](const TOutRunParam&) {
        BusyCursor busy(ui_);
        const ExportGrid grid = SheetExportGrid(*session_, kind);
        const ClipboardContent c = GridClipboard(grid);
        ui_.SetClipboardData(c.text, c.html);
        ui_.Information(ClipboardNotice(grid, SheetInfoOf(kind).caption), "Copy to Clipboard");
    };
    if (exportActions) exportActions(actions);
    ToolRec& record = Doc().tools[static_cast<size_t>(info.outputRecord)];
    // The wizard shows the user's launch choices; a cancelled wizard leaves the record alone.
    ToolRec shown = record;
    ApplyLaunchChoices(shown, userSettings_);
    // Accepting changes the record, not the modified flag: it is written with the next save.
    if (RunOutputWizard(params, shown, ui_, session_->Cfg().ResourceFolder(), std::move(actions))) record = shown;
}

PrintLayoutResult TFMain::ShowLayout(int sheet, unsigned hiddenTabs, unsigned hiddenControls, const Action* action) {
    PrintLayoutStore store;
    store.header = [this]() -> DocumentHeader& { return Doc().header; };
    store.readRtf = [this](std::string_view name) { return Doc().Rtf(name); };
    store.writeRtf = [this](std::string_view name, const std::string& rtf) { Doc().Rtf(name) = rtf; };
    PrintLayoutCall call;
    call.sheet = sheet;
    call.hiddenTabs = hiddenTabs;
    call.hiddenControls = hiddenControls;
    call.print = [this](int) { SyncHeader(SyncDirection::ToHeader); };
    call.modify = [this](std::string_view) { LogModify(); };
    call.action = action;
    call.words = common_.get();
    if (printerMinimumMargins) call.minimumMargins = printerMinimumMargins;
    return ShowPrintLayout(ui_, std::move(store), std::move(call));
}

void TFMain::SetMinimumMargins() {
    if (!printerMinimumMargins) return;
    const auto mm = printerMinimumMargins();
    if (!mm) return;
    DocumentHeader& h = Doc().header;
    const int unit = h.Get(hdr::edUnits);
    h.Set(hdr::edMarTop, TFdcpopt::ConvertMargin((*mm)[0], 1, unit));
    h.Set(hdr::edMarLeft, TFdcpopt::ConvertMargin((*mm)[1], 1, unit));
    h.Set(hdr::edMarRight, TFdcpopt::ConvertMargin((*mm)[2], 1, unit));
    h.Set(hdr::edMarBottom, TFdcpopt::ConvertMargin((*mm)[3], 1, unit));
    LogModify();
}

void TFMain::PrintLayout() {
    // On Birthdays the command is offered but opens nothing.
    if (sheet_ == shBirthdays || !SheetKindOf(sheet_)) return;
    // Page Setup is shown here so that margins and their unit can be set somewhere in the
    // window; the page header and footer are not printed yet, so their tab stays hidden.
    ShowLayout(sheet_, kHidePrint | (1u << plHeaderFooter), sheet_ == shMultiple ? kHideLandscape : 0u, nullptr);
}

void TFMain::PrintReport(int sheet, int kind) {
    if (!onPrintReport) return;
    // The layout comes first; its Print (or Preview) goes on to the report, Cancel stops here.
    const bool noLandscape = sheet == shInterval || sheet == shMultiple;
    const Action& action = Get<Action>(kind == 0 ? "acPrintPreview" : "acPrint");
    // Page Setup too: the margins the report is laid out with are set here, before it prints.
    const PrintLayoutResult r = ShowLayout(sheet, 1u << plHeaderFooter, noLandscape ? kHideLandscape : 0u, &action);
    if (r == PrintLayoutResult::Cancel) return;
    onPrintReport(sheet, kind);
}

void TFMain::ExportFile(ToolRec& record, SheetKind kind, ToolFile which) {
    const Config& cfg = session_->Cfg();
    const bool web = which == ToolFile::Web;
    FileDialogOptions dialog;
    dialog.filter = web ? "HTM File|*.htm|HTM File|*.htm" : "SYLK Files (*.slk)|*.slk";
    dialog.defaultExt = web ? "htm" : "slk";
    const std::string current = cfg.ExpandPathMacros(record.FileName(which));
    dialog.fileName = current;
    dialog.initialDir = std::filesystem::path(current).parent_path().string();
    const std::optional<std::string> chosen = ChooseExportFile(dialog);
    if (!chosen) return;
    record.SetFileName(which, StoredFileName(*chosen));
    size_t rows = 0;
    {
        BusyCursor busy(ui_);
        const ExportGrid grid = SheetExportGrid(*session_, kind);
        // A file that cannot be written says so, naming it; nothing half-written stays.
        if (web) WriteWebPage(grid, *chosen);
        else WriteSylk(grid, *chosen);
        rows = grid.RowCount();
    }
    const ExportFileKind fileKind = web ? ExportFileKind::WebPage : ExportFileKind::Sylk;
    RememberLaunchChoice(userSettings_, record, fileKind);
    AfterExport(ui_, *chosen, fileKind, record.Launch(LaunchBitOf(fileKind)), CountOf(rows, "row", "rows"));
}

void TFMain::ExportCalendar(SheetKind kind, std::optional<int> reminderDays) {
    FileDialogOptions dialog;
    dialog.filter = "iCalendar Files (*.ics)|*.ics";
    dialog.defaultExt = "ics";
    const SheetInfo& info = SheetInfoOf(kind);
    // Beside the document, named after it and the sheet.
    const std::filesystem::path doc(Doc().FileName());
    const std::string stem = doc.stem().string();
    dialog.fileName = (stem.empty() ? std::string(info.name) : stem + " " + std::string(info.name)) + ".ics";
    dialog.initialDir = doc.parent_path().string();
    const std::optional<std::string> chosen = ChooseExportFile(dialog);
    if (!chosen) return;
    CalendarEvents events;
    {
        BusyCursor busy(ui_);
        events = SheetCalendarEvents(*session_, kind);
        CalendarOptions options;
        options.reminderDays = reminderDays;
        // A file that cannot be written says so, naming it; nothing half-written stays.
        WriteCalendar(*chosen, events.events, options);
    }
    std::string said = fmt::format("{} written to|{}", CountOf(events.events.size(), "event", "events"), *chosen);
    if (events.leftOut > 0)
        said += fmt::format("||{} {} of the {} sheet had no date and {} left out of the calendar.", events.leftOut,
                            events.leftOut == 1 ? "row" : "rows", info.caption, events.leftOut == 1 ? "was" : "were");
    ui_.Information(said, "Export");
}

std::string TFMain::StoredFileName(const std::string& fileName) const {
    // The record keeps at most 80 characters of the contracted name.
    std::u32string cps = DecodeUtf8(session_->Cfg().ContractPathMacros(fileName));
    if (cps.size() > 80) cps.resize(80);
    std::string stored;
    for (char32_t c : cps) AppendUtf8(stored, c);
    return stored;
}

void TFMain::ExportCsv(ToolRec& record, const TOutRunParam& params) {
    const Config& cfg = session_->Cfg();
    FileDialogOptions dialog;
    dialog.filter = "Comma Separated Variable Files|*.csv|Document File|*.doc|Text File|*.txt";
    dialog.defaultExt = "csv";
    const std::string current = cfg.ExpandPathMacros(record.FileName(ToolFile::Csv));
    dialog.fileName = current;
    dialog.initialDir = std::filesystem::path(current).parent_path().string();
    const std::optional<std::string> chosen = ChooseExportFile(dialog);
    if (!chosen) return;
    record.SetFileName(ToolFile::Csv, StoredFileName(*chosen));
    std::string written = "The file";
    if (params.onExport) {
        params.onExport(record);
    } else {
        MemTable* table = params.grid ? params.grid->Table() : nullptr;
        if (!table) return;
        // A file that cannot be written says so (and names it) rather than passing in silence.
        WriteDelimited(*table, *chosen, params.fieldList, record.FieldNames(),
                       DelimiterText(record.Delimiter(), cfg.GetLocale()), cfg.DateEntryFormat(), cfg.GetLocale(),
                       &ui_);
        written = CountOf(static_cast<size_t>(table->RecordCount()), "row", "rows");
    }
    RememberLaunchChoice(userSettings_, record, ExportFileKind::Delimited);
    AfterExport(ui_, *chosen, ExportFileKind::Delimited, record.Launch(kLaunchCsv), written);
}

void TFMain::RefreshRecentMenu() {
    std::vector<MenuItem> items;
    int n = 0;
    for (const std::string& f : Doc().recent.Items()) {
        ++n;
        MenuItem m;
        m.name = "mru1_" + std::to_string(n);
        m.caption = fmt::format("&{} {}", n < 10 ? std::to_string(n) : std::string(1, static_cast<char>('A' + n - 10)), f);
        m.onClick = [this, f] { OpenRecent(f); };
        items.push_back(std::move(m));
    }
    Get<Menu>("mru1").SetItems(std::move(items));
}

void TFMain::OpenRecent(const std::string& name) {
    RunGuarded([&] {
        if (OpenRecentDocument(Doc(), ui_, name)) AfterDocumentChange();
    });
}

void TFMain::OpenDemo() {
    RunGuarded([&] {
        std::string info;
        if (const Options* o = session_->InstalledOptions()) {
            DataTokenEngine words(const_cast<MemTable&>(o->taWrd), session_->Cfg().GetLocale());
            info = words.WordText("LOADDEMO");
        }
        if (OpenDemoDocument(Doc(), ui_, info)) AfterDocumentChange();
    });
}

void TFMain::UpdateCaption() { SetCaption(Doc().Caption()); }

void TFMain::convertJG(int tag) {
    DateEdit& greg = Get<DateEdit>("edGregorian");
    DateEdit& time = Get<DateEdit>("edGregorianTime");
    NumberEdit& jul = Get<NumberEdit>("edJulian");
    if (tag == 0) {
        jul.SetValue(GregorianToJulianDate(greg.Value(), time.Value()));
    } else {
        auto g = TryJulianToGregorian(jul.Value());
        if (!g) {
            ui_.Error("Bad Date!");
            return;
        }
        greg.SetValue(g->date);
        time.SetValue(g->time);
    }
    if (NeedsGregorianNote(greg.Value())) {
        if (const Options* o = session_->InstalledOptions()) {
            DataTokenEngine words(const_cast<MemTable&>(o->taWrd), session_->Cfg().GetLocale());
            ui_.Information(words.WordText("BADGREG"));
        }
    }
}

void TFMain::calculateEaster() {
    SyncHeader(SyncDirection::ToHeader);
    const DocumentHeader& h = Doc().header;
    const int first = h.Get(hdr::edEasterFirstYear), years = h.Get(hdr::edEasterYears);
    const Config& cfg = session_->Cfg();
    std::string text = EasterTableText(first, years, cfg.DateDisplayFormat(), cfg.GetLocale());
    // The page promises the dates on the clipboard, one to a line, ready to paste into a list.
    if (years > 0) {
        ui_.SetClipboardText(EasterDateLines(first, years, cfg.DateDisplayFormat(), cfg.GetLocale()));
        std::string note = kFactoryEasterClipText;
        if (const Options* o = session_->InstalledOptions()) {
            DataTokenEngine words(const_cast<MemTable&>(o->taWrd), cfg.GetLocale());
            note = words.WordText(kEasterClipToken);
        }
        text = EasterBoxText(text, note);
    }
    Get<RichEdit>("redEaster").SetText(RichText::FromPlainText(text));
}

}  // namespace clx

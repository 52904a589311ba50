/*
 * Builds the master plan designer, a guided walk over thirteen named notebook pages that edits the
 * engine's four master tables (plans, steps, key dates and fields) in place. While the window is
 * open, the engine uses the window's own skip set and UI and two wrapped step-table handlers; the
 * destructor hands all of them back. Watchers on three tables call MasterChanged, UpdateStepPanel
 * and RefreshFieldsMenu. These keep the caption, the pages passed over, the skip button and the
 * menus in step with the current master plan. A baseline image of the four tables, taken at start,
 * after Open and after Save, decides whether Open and Exit ask to save and what answering No
 * restores.
 */
#include "dialogs/plan_designer.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "dialogs/skip_dates_editor.h"
#include "engine/periodrule.h"
#include "engine/skipset.h"
#include "files/sectionstream.h"
#include "framework/table_navigator.h"
#include "output/tokens.h"
#include "plans/plan_file.h"
#include "plans/plan_sheet.h"
#include "platform/fileio.h"
#include "platform/format.h"

namespace clx {

namespace {

// The order of these names is the page order of nbExpert. PageOf and every pd constant index into
// it, so a page must be added here and in the enum together.
constexpr std::array<const char*, kPlanDesignerPages> kPageNames{
    "Introduction", "Plan Grids", "Skips", "StageNames", "Example Dates", "Who", "Steps",
    "AstroChoice",  "AstroTwilight", "Report Type", "Fields", "Custom", "Finish"};

// For example, PageOf(pdIntro) gives "nbExpert/Introduction", the parent path for that page's
// controls.
std::string PageOf(int index) { return std::string("nbExpert/") + kPageNames[static_cast<size_t>(index)]; }

// The design as it would be saved, unpacked: master plans, steps, key dates and fields.
constexpr int32_t kImageTables = 4;

// Any state other than Browse counts, both Edit and Insert, meaning a row is being typed.
bool Editing(const MemTable& t) { return t.State() != TableState::Browse; }

// The lines of a memo, without empty ones at the end.
std::string JoinLines(const std::string& text) {
    // Only trailing line breaks are removed. "Ann\r\nBob\r\n" becomes "Ann\r\nBob", while blank
    // lines in between stay.
    std::string out = text;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// Returns nullopt when the field is missing, the row is out of range or the cell does not hold an
// integer. Callers can therefore compare the result with a key and never match an empty cell.
std::optional<int64_t> IntAt(MemTable& t, int row, const char* field) {
    const int fi = t.FieldIndex(field);
    if (fi < 0 || row < 0 || row >= t.RecordCount()) return std::nullopt;
    if (auto p = std::get_if<int64_t>(&t.RowValues(row)[static_cast<size_t>(fi)])) return *p;
    return std::nullopt;
}

}  // namespace

// A tag of -1 makes ChooseDateNames do nothing, tag 1 merges an empty list of names, and tag 0
// merges the caption itself as semicolon-separated key date names.
const std::array<DateNamesEntry, 7> kDateNamesEntries{{
    {-1, "Cancel"},
    {1, "Delete Unused Dates"},
    {0, "Completion Date"},
    {0, "Stage 1;Stage 2;Stage 3;Stage 4"},
    {0, "Target Date"},
    {0, "Scheduled Date"},
    {0, "Initial Instructions;Issue Procedings;Complete Discovery;Pre-Trial Conference;Trial"},
}};

std::vector<GridColumn> PlanStepColumns() {
    auto col = [](const char* field, const char* title, int width) { return GridColumn::Of(field, title, width); };
    // Text before '~' is the group title above the column, as in the places grid. Days, months and
    // years therefore sit under one "Period" heading.
    std::vector<GridColumn> c{
        col("Step", "Step", 23),
        col("Who", "Who", 7),
        col("Days", "Period~Days", 3),
        col("Months", "Period~M'ths", 3),
        col("Years", "Period~Yrs", 3),
        col("Relativity", "Before~or After", 6),
        col("RelativeTo", "Relative To This~Reference Date", 13),
        col("Skipping", "Skip-Dates", 15),
        col("Rule", "Rule", 12),   // the rule that sets the step ("CPR 15.4(1)(a)")
        col(kPlanStepExampleField, "Example~Date", 11),
        col("Master", "M", 3),
    };
    // The example date and master columns are filled by the program, not typed.
    for (GridColumn& g : c)
        if (g.field == kPlanStepExampleField || g.field == "Master") g.readOnly = true;
    return c;
}

// Runs the designer's reaction to a table's rows, current row, state or typed values.
class TFWizPlan::Watcher : public TableObserver {
public:
    // Registering in the constructor and unregistering in the destructor ties the observation to
    // the Watcher's lifetime. Resetting the pointer is therefore enough to stop the callbacks.
    Watcher(MemTable& t, std::function<void()> changed) : t_(t), changed_(std::move(changed)) { t_.AddObserver(this); }
    ~Watcher() override { t_.RemoveObserver(this); }
    void DataChanged(MemTable&) override { changed_(); }
    void Scrolled(MemTable&) override { changed_(); }
    void StateChanged(MemTable&) override { changed_(); }
    void RecordChanged(MemTable&, int) override { changed_(); }

private:
    MemTable& t_;
    std::function<void()> changed_;
};

TFWizPlan::TFWizPlan(TPln& engine, UiServices& ui, PlanDesignerSetup setup)
    : ModalWindow("TFWizPlan"), engine_(engine), ui_(ui), setup_(std::move(setup)) {
    // The designer gets its own skip set with an empty file reference, kept apart from the one the
    // engine held.
    skip_ = CreateSkipSet(std::make_shared<SkipFileRef>(), setup_.dateEntryFormat);
    // Example dates are counted with the current master plan's own skip-date file, the rules
    // the Plan sheet uses once the plan is chosen there.
    lentSkip_ = engine_.GetSkipSet();
    engine_.SetSkipSet(skip_.get());
    // The engine's refusals (a key date in use) are said in this window while it is open.
    lentUi_ = engine_.Ui();
    engine_.SetUi(&ui_);
    // The example dates are typed and shown in the window's date format.
    if (!setup_.dateEntryFormat.empty()) engine_.ApplyDateFormats(engine_.DisplayFormat(), setup_.dateEntryFormat);
    // The wrappers go in before Build and the watchers are created after it. The first
    // MasterChanged call therefore finds every control already there.
    InstallWrappers();
    Build();
    stmWatch_ = std::make_unique<Watcher>(engine_.MasterPlans(), [this] { MasterChanged(); });
    stepWatch_ = std::make_unique<Watcher>(engine_.MasterSteps(), [this] { UpdateStepPanel(); });
    fieldWatch_ = std::make_unique<Watcher>(engine_.MasterFields(), [this] { RefreshFieldsMenu(); });
    MasterChanged();
    RefreshSkipMenu();
    // The baseline is taken after the initial MasterChanged and skip menu, so only later edits
    // count as changes.
    TakeBaseline();
    RunCommand([this] { walk_->Start(); });
}

TFWizPlan::~TFWizPlan() {
    // Watchers and field bindings are released first, so nothing reacts to the Cancel that
    // RemoveWrappers may make or to the engine getting its old skip set and UI back.
    stmWatch_.reset();
    stepWatch_.reset();
    fieldWatch_.reset();
    description_.reset();
    custom_.reset();
    fieldEdits_.clear();
    RemoveWrappers();
    engine_.SetSkipSet(lentSkip_);
    engine_.SetUi(lentUi_);
    // Problems collected while the designer was open are cleared before the engine goes back to
    // its own UI.
    engine_.TakeProblems();
}

void TFWizPlan::InstallWrappers() {
    MemTable& steps = engine_.MasterSteps();
    // The whole handler set is kept, but only onNewRecord and beforePost are replaced, and
    // RemoveWrappers puts back only those two.
    savedSteps_ = steps.handlers;
    wrapped_ = true;
    // A new step starts relative to the plan's first key date, not to none.
    TableEvent newRecord = savedSteps_.onNewRecord;
    steps.handlers.onNewRecord = [this, newRecord](MemTable& t) {
        // The engine's own handler runs first. The default key date is applied on top of whatever
        // that handler set.
        if (newRecord) newRecord(t);
        MemTable& keys = engine_.MasterKeyDates();
        // A plan with no key dates yet leaves RelativeTo as the original handler set it.
        if (const auto first = IntAt(keys, 0, "Ukey")) t.FieldByName("RelativeTo").SetInteger(*first);
    };
    // A step whose key date is gone has no example date; the engine's reasons for a date it
    // cannot reach are shown on the step itself rather than on the Plan sheet later.
    TableEvent beforePost = savedSteps_.beforePost;
    steps.handlers.beforePost = [this, beforePost](MemTable& t) {
        if (beforePost) beforePost(t);
        // Earlier problems are dropped, so only those of this post remain when the step is next
        // shown.
        engine_.TakeProblems();
        const int64_t key = t.FieldByName("RelativeTo").AsInteger();
        MemTable& keys = engine_.MasterKeyDates();
        bool found = false;
        for (int i = 0; i < keys.RecordCount() && !found; ++i) found = IntAt(keys, i, "Ukey") == key;
        if (!found) {
            t.FieldByName("Date").SetDateTime(0);
            return;
        }
        // Counting open days, a period that ends on a closed day never found enough of them
        // (every day skipped, say): the count stopped far off instead.
        const bool period = t.FieldByName("Days").AsInteger() != 0 || t.FieldByName("Months").AsInteger() != 0 ||
                            t.FieldByName("Years").AsInteger() != 0;
        const TDateTime date = t.FieldByName("Date").AsDateTime();
        const SkipSet* rules = engine_.GetSkipSet();
        // A zeroed Date is what StepFlag later shows as kNoOpenDayFlag. This only happens when
        // there is a non-zero period, the step uses the default skipping, skip rules are active
        // and the computed day is not an open day under the plan's Invert setting.
        if (period && date != 0 && IsSkipActive(rules) &&
            SkippingOf(t.FieldByName("Skipping").AsInteger()) == skDefault &&
            !IsOpenDay(rules, engine_.SkipInvert(), WholeDays(date)))
            t.FieldByName("Date").SetDateTime(0);
    };
}

void TFWizPlan::RemoveWrappers() {
    // wrapped_ makes a second call harmless.
    if (!wrapped_) return;
    MemTable& steps = engine_.MasterSteps();
    // A pending step edit is cancelled before the engine's handlers return, so the wrapper's
    // beforePost cannot run on it later.
    if (Editing(steps)) steps.Cancel();
    steps.handlers.onNewRecord = savedSteps_.onNewRecord;
    steps.handlers.beforePost = savedSteps_.beforePost;
    wrapped_ = false;
}

void TFWizPlan::Build() {
    SetCaption(kPlanDesignerCaption);
    Notebook& nb = Add<Notebook>("nbExpert");
    for (const char* p : kPageNames) nb.AddPage(p);
    BuildToolBar();
    BuildPages();

    const GuidedControls controls = AddGuidedControls(*this);
    Button& expertNew = Add<Button>("sbExpertNew");
    expertNew.SetCaption("New");
    nb.onPageChanged = [this] { PageChanged(); };
    GuidedDialog::Parts parts;
    parts.notebook = &nb;
    parts.back = &controls.back;
    parts.next = &controls.next;
    parts.newButton = &expertNew;
    // The walk covers every page. PassOver removes from the walk the pages that do not apply.
    parts.lastPage = kPlanDesignerPages - 1;
    parts.passOver = [this] { return PassOver(); };
    walk_ = std::make_unique<GuidedDialog>(
        TWizCtrl(controls.guide, &controls.bar, &controls.step, [this] { return GuideNumber(); }, setup_.guideFolder),
        parts);
    // Each step posts the master plan being typed first: the filter reads its report setting.
    controls.back.onClick = [this] { RunCommand([this] { Step(StepDirection::Back); }); };
    controls.next.onClick = [this] { RunCommand([this] { Step(StepDirection::Next); }); };
    expertNew.onClick = [this] { RunCommand([this] { New(); }); };
    // The first page is set after walk_ exists, because PageChanged calls walk_ when it is set.
    nb.SetPageIndex(pdIntro);
}

void TFWizPlan::BuildToolBar() {
    Action& newFile = AddCommand("acNewFile", "&New", "", [] {});
    // It does nothing, so it is not offered.
    newFile.SetVisible(false);
    AddCommand("acOpenFile", "&Open", "Ctrl+O", [this] { Open(); }).SetHint("Open a master plan file");
    AddCommand("acSaveFile", "&Save", "Ctrl+S", [this] { Save(); }).SetHint("Save the master plan file");
    AddCommand("tbInsert", "Insert", "Ctrl+Ins", [this] { TableInsert(); }).SetHint("Insert a row");
    AddCommand("tbDelete", "Delete", "Ctrl+Del", [this] { TableDelete(); }).SetHint("Delete the current row");
    AddCommand("tbPost", "Post", "", [this] { TablePost(); }).SetHint("Store the row being typed");
    AddCommand("tbRefresh", "Refresh", "", [this] { TableRefresh(); }).SetHint("Show the rows again");
    AddCommand("acInsertFld", "Fields...", "", [this] { RefreshFieldsMenu(); })
        .SetHint("Insert a merge field at the cursor: click the down-arrow");
    AddCommand("acHelp", "&Help", "F1", [this] {
        if (setup_.help) setup_.help(kPlanDesignerHelpTopic);
    });
    Action& exit = AddCommand("acExit", "Exit", "Alt+F4", [this] { Dismiss(); });
    exit.SetHint("Close the designer, saving the changes first if you wish");
    // With no table, all four table buttons start disabled until a grid or bound control is
    // entered.
    SetNav(nullptr, false);
}

void TFWizPlan::BuildPages() {
    MemTable& stm = engine_.MasterPlans();
    MemTable& mpl = engine_.MasterSteps();
    MemTable& mpx = engine_.MasterKeyDates();
    MemTable& fld = engine_.MasterFields();
    // Each grid reports entry and exit, so the table buttons act on the grid that has the focus
    // and switch off when it is left.
    auto enterLeave = [this](Grid& g) {
        g.onEnter = [this, name = g.Name()] { ControlEntered(name); };
        g.onExit = [this] { ControlLeft(); };
    };

    // Introduction: the guide text only.
    Label& intro = Add<Label>("laIntro");
    intro.SetCaption("A master plan is a reusable list of steps, each a period before or after a key date. "
                     "Click Next to walk through the master plans of this file.");
    intro.SetParent(PageOf(pdIntro));

    // Plan Grids.
    Grid& dbgStm = Add<Grid>("dbgStm");
    {
        GridColumn ukey = GridColumn::Of("Ukey", "No.", 3);
        ukey.readOnly = true;
        GridColumn use = GridColumn::Of("Use", "Menu", 4);
        use.checkBox = true;
        dbgStm.SetColumns({ukey, GridColumn::Of("Name", "Name", 48), use});
    }
    dbgStm.SetTable(&stm);
    dbgStm.SetStretchField("Name");
    dbgStm.SetParent(PageOf(pdPlanGrids));
    enterLeave(dbgStm);
    Label& note = Add<Label>("laStmNote");
    note.SetCaption("Write notes about this plan here. Double-click memo to zoom.");
    note.SetParent(PageOf(pdPlanGrids));
    RichEdit& description = Add<RichEdit>("redDescription");
    description.SetCaption("Master Plan");
    description.SetHint("Notes about this master plan; double-click to zoom");
    description.SetParent(PageOf(pdPlanGrids));
    description.onDoubleClick = [this] { RunCommand([this] { Zoom("redDescription"); }); };
    // The memo edits the master plan row itself, so only Post is offered while it has the focus.
    description.onEnter = [this] { SetNav(&engine_.MasterPlans(), true); };
    description.onExit = [this] { ControlLeft(); };
    // FieldRichEdit keeps the memo and the Description field of the current master plan in step.
    description_ = std::make_unique<FieldRichEdit>(description, stm, "Description");

    // Skips.
    Label& skipLabel = Add<Label>("laXdaCalc");
    skipLabel.SetCaption("Date Skip-File");
    skipLabel.SetParent(PageOf(pdSkips));
    Menu& pumXdaCalc = Add<Menu>("pumXdaCalc");
    Button& sbXdaCalc = Add<Button>("sbXdaCalc");
    sbXdaCalc.SetCaption(std::string(kNoSkippedDates));
    sbXdaCalc.SetDropDown(&pumXdaCalc);
    sbXdaCalc.SetParent(PageOf(pdSkips));
    sbXdaCalc.onClick = [this] { RunCommand([this] { SkipButtonClick(); }); };
    CheckBox& invert = Add<CheckBox>("cbInvert");
    invert.SetCaption("Invert");
    invert.SetParent(PageOf(pdSkips));
    fieldEdits_.push_back(std::make_unique<FieldEdit>(invert, stm, "Invert", [this] { SetNav(&engine_.MasterPlans(), true); }));

    // StageNames.
    Menu& pumDateNames = Add<Menu>("pumDateNames");
    {
        std::vector<MenuItem> items;
        for (size_t i = 0; i < kDateNamesEntries.size(); ++i) {
            MenuItem m;
            m.caption = kDateNamesEntries[i].caption;
            m.onClick = [this, i] { RunCommand([this, i] { ChooseDateNames(static_cast<int>(i)); }); };
            items.push_back(std::move(m));
        }
        pumDateNames.SetItems(std::move(items));
    }
    Button& sbDateNames = Add<Button>("sbDateNames");
    sbDateNames.SetCaption("Click Down-Arrow to Select Examples");
    sbDateNames.SetDropDown(&pumDateNames);
    sbDateNames.SetHint("Ready-made sets of key date names");
    sbDateNames.SetParent(PageOf(pdStageNames));
    Grid& dbgMpx2 = Add<Grid>("dbgMpx2");
    dbgMpx2.SetColumns({GridColumn::Of("Name", "Name(s) of 'Key' or 'Reference' Date(s)", 50)});
    dbgMpx2.SetTable(&mpx);
    dbgMpx2.SetStretchField("Name");
    dbgMpx2.SetParent(PageOf(pdStageNames));
    enterLeave(dbgMpx2);

    // Example Dates.
    Grid& dbgMpx = Add<Grid>("dbgMpx");
    dbgMpx.SetColumns({GridColumn::Of("Name", "Name of Required Reference Date", 34),
                       GridColumn::Of("Date", engine_.DateColumnTitle(mpx), 14, setup_.dateEntryFormat)});
    dbgMpx.SetTable(&mpx);
    dbgMpx.SetStretchField("Name");
    dbgMpx.SetParent(PageOf(pdExampleDates));
    // The focused cell shows white on navy. The Name column shows as button-face labels, since
    // names are typed on the StageNames page.
    dbgMpx.cellStyle = [](std::string_view field, int, bool, bool focused) {
        CellStyle s;
        if (focused) {
            s.background = CellColour::Fixed(0, 0, 128);
            s.text = CellColour::Fixed(255, 255, 255);
        } else if (field == "Name") {
            // The names are given on the page before: here they read as labels of the dates.
            s.background.role = CellColour::Role::ButtonFace;
            s.text = CellColour::Fixed(0, 0, 0);
        }
        return s;
    };
    enterLeave(dbgMpx);

    // Who: one person per line.
    Label& whoLabel = Add<Label>("laWho");
    whoLabel.SetCaption("People to assign tasks to");
    whoLabel.SetParent(PageOf(pdWho));
    RichEdit& who = Add<RichEdit>("edWho");
    who.SetHint("One name per line");
    who.SetParent(PageOf(pdWho));
    who.onChange = [this] { StoreWho(); };
    who.onEnter = [this] { SetNav(&engine_.MasterPlans(), true); };
    who.onExit = [this] { ControlLeft(); };

    // Steps.
    Grid& dbgMpl = Add<Grid>("dbgMpl");
    dbgMpl.SetColumns(PlanStepColumns());
    dbgMpl.SetTable(&mpl);
    dbgMpl.SetStretchField("Step");
    dbgMpl.SetParent(PageOf(pdSteps));
    // Only the example date column gets text computed here: a flag or the formatted date.
    dbgMpl.cellText = [this](std::string_view field, int row) {
        return field == kPlanStepExampleField ? StepExampleText(row) : std::string();
    };
    dbgMpl.cellStyle = [this](std::string_view field, int row, bool, bool) {
        CellStyle s;
        // A step with a flag (no key date, or no open day reached) has its example cell in bold
        // dark red on pale orange.
        if (field == kPlanStepExampleField && !StepFlag(row).empty()) {
            s.background = CellColour::Fixed(255, 224, 160);
            s.text = CellColour::Fixed(160, 0, 0);
            s.bold = true;
        }
        return s;
    };
    enterLeave(dbgMpl);
    Edit& stepText = Add<Edit>("edMplStep");
    stepText.SetCaption("Step");
    stepText.SetMaxLength(80);
    stepText.SetGeometry({0, 0, 0, 600});
    stepText.SetParent(PageOf(pdSteps));
    fieldEdits_.push_back(std::make_unique<FieldEdit>(stepText, mpl, "Step", [this] { SetNav(&engine_.MasterSteps(), false); }));
    CheckBox& use = Add<CheckBox>("cbMplUse");
    use.SetCaption("Use");
    use.SetParent(PageOf(pdSteps));
    fieldEdits_.push_back(std::make_unique<FieldEdit>(use, mpl, "Use", [this] { SetNav(&engine_.MasterSteps(), false); }));
    Label& stepDate = Add<Label>("laMplDate");
    stepDate.SetHint("This is the resulting date \r\nbased on example date.");
    stepDate.SetParent(PageOf(pdSteps));

    // The lighting pages (never shown).
    Label& astro = Add<Label>("laAstroChoice");
    astro.SetCaption("Calculate Lighting Information");
    astro.SetParent(PageOf(pdAstroChoice));
    ComboBox& astroChoice = Add<ComboBox>("edAstroChoice");
    astroChoice.SetItemTexts({kAstroChoiceItems.begin(), kAstroChoiceItems.end()});
    astroChoice.SetParent(PageOf(pdAstroChoice));
    Label& twilight = Add<Label>("laTwilightChoice");
    twilight.SetCaption("Twilight Standard");
    twilight.SetParent(PageOf(pdAstroTwilight));
    ComboBox& twilightChoice = Add<ComboBox>("edTwilightChoice");
    twilightChoice.SetItemTexts({kTwilightChoiceItems.begin(), kTwilightChoiceItems.end()});
    twilightChoice.SetParent(PageOf(pdAstroTwilight));
    for (const char* name : {"edAstroChoice", "edTwilightChoice"}) {
        ComboBox& c = Get<ComboBox>(name);
        c.onChange = [this, name] {
            RunCommand([this, name] {
                MemTable& t = engine_.MasterPlans();
                SetNav(&t, true);
                // With no master plan the choice is not stored. An ItemIndex of -1 (nothing
                // chosen) is stored as 0.
                if (t.IsEmpty()) return;
                if (!Editing(t)) t.Edit();
                t.FieldByName(std::string(name) == "edAstroChoice" ? "AstroChoice" : "TwilightChoice")
                    .SetInteger(std::max(0, Get<ComboBox>(name).ItemIndex()));
            });
        };
    }

    // Report Type.
    CheckBox& rtf = Add<CheckBox>("cbRTFActive");
    rtf.SetCaption("Activate Custom Text-Report");
    rtf.SetParent(PageOf(pdReportType));
    fieldEdits_.push_back(std::make_unique<FieldEdit>(rtf, stm, "RTFActive", [this] {
        SetNav(&engine_.MasterPlans(), true);
        // The pages that follow depend on it.
        RunCommand([this] { MasterChanged(); });
    }));

    // Fields.
    Grid& dbgMlf = Add<Grid>("dbgMlf");
    dbgMlf.SetColumns({GridColumn::Of("Name", "Field Name", 19), GridColumn::Of("Value", "Default Value", 40)});
    dbgMlf.SetTable(&fld);
    dbgMlf.SetStretchField("Value");
    dbgMlf.SetParent(PageOf(pdFields));
    enterLeave(dbgMlf);

    // Custom: the sample reports and the merge fields above the report's text.
    Menu& pumSample = Add<Menu>("pumSample");
    {
        std::vector<MenuItem> items;
        const std::pair<int, const char*> samples[] = {{1, "Sample - All Elements"}, {2, "Sample - Simple"}};
        for (const auto& [tag, caption] : samples) {
            MenuItem m;
            m.caption = caption;
            // The tag picks the sample file: 1 loads plnrtf1.rtf and 2 loads plnrtf2.rtf, see
            // LoadSample.
            m.onClick = [this, tag = tag] { RunCommand([this, tag] { LoadSample(tag); }); };
            items.push_back(std::move(m));
        }
        pumSample.SetItems(std::move(items));
    }
    Button& tbCustom = Add<Button>("tbCustom");
    tbCustom.SetCaption("Sample");
    tbCustom.SetHint("Start the report from a sample: click the down-arrow");
    tbCustom.SetDropDown(&pumSample);
    tbCustom.SetParent(PageOf(pdCustom));
    Menu& pumMrg = Add<Menu>("pumMrg");
    Button& sbInsertFld = Add<Button>("sbInsertFld");
    sbInsertFld.SetCaption("Fields...");
    // The button and the toolbar's Fields... command share one action, so PageChanged enables and
    // disables both together.
    sbInsertFld.SetAction(&Get<Action>("acInsertFld"));
    sbInsertFld.SetDropDown(&pumMrg);
    sbInsertFld.SetParent(PageOf(pdCustom));
    RichEdit& custom = Add<RichEdit>("redCustom");
    custom.SetCaption("Design Custom Report");
    custom.SetParent(PageOf(pdCustom));
    custom.onDoubleClick = [this] { RunCommand([this] { Zoom("redCustom"); }); };
    custom.onEnter = [this] { SetNav(&engine_.MasterPlans(), true); };
    custom.onExit = [this] { ControlLeft(); };
    custom_ = std::make_unique<FieldRichEdit>(custom, stm, "RTF");

    Label& finish = Add<Label>("laFinish");
    finish.SetCaption("Save the master plan file with Save on the toolbar, then close the designer.");
    finish.SetParent(PageOf(pdFinish));
}

// ---- Walking the pages ------------------------------------------------------------------------

int TFWizPlan::PageIndex() const { return Get<Notebook>("nbExpert").PageIndex(); }

// The pages count from 1 here. Introduction gives 40010 and Steps (index 6) gives 40000 + 10 x 7 =
// 40070.
int32_t TFWizPlan::GuideNumber() const { return 40000 + 10 * (PageIndex() + 1); }

PassOverSet TFWizPlan::PassOver() const {
    PassOverSet s(16);
    // The two lighting pages are always passed over.
    s.Add(pdAstroChoice).Add(pdAstroTwilight);
    MemTable& stm = engine_.MasterPlans();
    // A master plan being inserted counts as present, so its unposted RTFActive already decides
    // the Fields and Custom pages.
    const bool none = stm.IsEmpty() && stm.State() != TableState::Insert;
    if (none || !stm.FieldByName("RTFActive").AsBoolean()) s.Add(pdFields).Add(pdCustom);
    return s;
}

// An abort is cancelled silently. A table error is cancelled and its message shown, so a step or
// New always proceeds from a posted or discarded row.
void TFWizPlan::PostStm() {
    MemTable& stm = engine_.MasterPlans();
    if (!Editing(stm)) return;
    try {
        stm.Post();
    } catch (const TableAbort&) {
        stm.Cancel();
    } catch (const TableError& e) {
        stm.Cancel();
        ui_.Error(e.what());
    }
}

void TFWizPlan::Step(StepDirection direction) {
    PostStm();
    walk_->Step(direction);
}

void TFWizPlan::New() {
    PostStm();
    walk_->New();
}

void TFWizPlan::PageChanged() {
    const int page = PageIndex();
    const bool custom = page == pdCustom;
    // The merge-field and sample commands are only usable on the Custom page, where the report
    // editor is.
    Get<Action>("acInsertFld").SetEnabled(custom);
    Get<Button>("tbCustom").SetEnabled(custom);
    Get<Button>("sbInsertFld").SetEnabled(custom);
    // Entering Example Dates or Steps prepares that page's rows through RunCommand, so a failure
    // is shown instead of blocking the page change.
    if (page == pdExampleDates) RunCommand([this] { EnterExampleDates(); });
    if (page == pdSteps) RunCommand([this] { EnterSteps(); });
    if (page == pdSkips) RefreshSkipMenu();
    if (custom) RefreshFieldsMenu();
    if (walk_) walk_->ShowGuideText();
}

void TFWizPlan::EnterExampleDates() {
    MemTable& stm = engine_.MasterPlans();
    MemTable& mpx = engine_.MasterKeyDates();
    // A master plan without key dates gets one, named kFinishDateName, so the page has a row to
    // type a date into. Plans that already have key dates are left alone.
    if (stm.IsEmpty() || !mpx.IsEmpty()) return;
    mpx.Append();
    mpx.FieldByName("Name").SetString(kFinishDateName);
    mpx.Post();
}

void TFWizPlan::EnterSteps() {
    MemTable& stm = engine_.MasterPlans();
    if (stm.IsEmpty()) return;
    // The master plan, then pending steps and key dates, are posted before the example dates are
    // recomputed. A key date or step the table refuses is cancelled here.
    PostStm();
    MemTable& mpl = engine_.MasterSteps();
    MemTable& mpx = engine_.MasterKeyDates();
    for (MemTable* t : {&mpl, &mpx}) {
        if (!Editing(*t)) continue;
        try {
            t->Post();
        } catch (const TableError&) {
            t->Cancel();
        }
    }
    // keyChoices_ is rebuilt first, because the RelativeTo pick list below and
    // RecomputeExampleDates both read it.
    keyChoices_ = engine_.FillKeyDateChoices(mpx);
    engine_.RecomputeExampleDates(mpl, mpx, &keyChoices_);
    engine_.TakeProblems();
    // The drop-downs of the steps grid: people, before or after, key dates, skip-date choices.
    std::vector<GridColumn> columns = PlanStepColumns();
    for (GridColumn& c : columns) {
        if (c.field == "Who") {
            for (const std::string& w : engine_.WhoChoices()) c.pickList.push_back({w, 0});
        } else if (c.field == "Relativity") {
            for (int i = 0; i < static_cast<int>(kRelativityItems.size()); ++i)
                c.pickList.push_back({kRelativityItems[static_cast<size_t>(i)], i});
        } else if (c.field == "RelativeTo") {
            // Only the text before the first tab is shown: "Trial\tmore" shows as "Trial". Text
            // without a tab is shown whole. The stored value is the key date's Ukey.
            for (const TPln::KeyDateChoice& k : keyChoices_)
                c.pickList.push_back({k.text.substr(0, k.text.find('\t')), static_cast<int>(k.ukey)});
        } else if (c.field == "Skipping") {
            for (int i = 0; i < static_cast<int>(kSkippingItems.size()); ++i)
                c.pickList.push_back({kSkippingItems[static_cast<size_t>(i)], i});
        }
    }
    Get<Grid>("dbgMpl").SetColumns(std::move(columns));
    // Refresh redraws the steps so the recomputed dates and flags appear.
    mpl.Refresh();
    UpdateStepPanel();
}

// ---- The current master plan ------------------------------------------------------------------

void TFWizPlan::UpdateCaption() {
    MemTable& stm = engine_.MasterPlans();
    // With no master plan and none being inserted, the plain caption is shown. Otherwise the
    // current name follows it in quotes.
    if (stm.IsEmpty() && stm.State() != TableState::Insert) {
        SetCaption(kPlanDesignerCaption);
        return;
    }
    SetCaption(std::string(kPlanDesignerCaption) + " - \"" + stm.FieldByName("Name").AsString() + "\"");
}

void TFWizPlan::MasterChanged() {
    UpdateCaption();
    MemTable& stm = engine_.MasterPlans();
    const std::optional<int64_t> current =
        stm.IsEmpty() ? std::nullopt : std::optional<int64_t>(stm.FieldByName("Ukey").AsInteger());
    // The Who editor is only refilled when no row is being typed, so an edit in progress is not
    // overwritten.
    if (stm.State() == TableState::Browse) FillWho();
    // The pages a master plan's report setting passes over, counted afresh.
    if (walk_ && !walk_->Guard().Busy()) {
        walk_->StandardButtonRule(walk_->Place());
        walk_->Wiz().ShowStepCounter(PassOver(), PageIndex(), kPlanDesignerPages - 1);
    }
    // Everything below runs only when the current master plan's Ukey differs from the last one
    // shown. Open resets shownMaster_ to force it.
    if (current == shownMaster_) return;
    shownMaster_ = current;
    // Another master plan: its own skip-date file, without changing what it names.
    if (skipGuard_.Busy()) return;
    skipGuard_.Run([this, current] {
        MemTable& t = engine_.MasterPlans();
        const std::string name = current ? t.FieldByName("SkipFName").AsString() : std::string();
        SkipButtonState button{std::string(kNoSkippedDates), {}};
        if (setup_.config) {
            // Without a config the skip set is left untouched, and the button only shows
            // kNoSkippedDates.
            skip_->ref->fileName = name;
            const std::string expanded = setup_.config->ExpandPathMacros(name);
            // A stored name whose file exists is selected. A missing or empty name clears and
            // deactivates the rules, and for a missing file the hint names the expanded path.
            if (!name.empty() && IsRegularFile(expanded)) {
                SkipFileSelection sel = SelectSkipFile(name, *skip_, *setup_.config);
                if (sel.outcome == SkipSelectOutcome::Selected) button = sel.button;
            } else {
                ResetSkipSet(*skip_);
                ClearSkipRules(*skip_, true);
                skip_->active = false;
                if (!name.empty()) button.hint = "Not found: " + expanded;
            }
        }
        Button& b = Get<Button>("sbXdaCalc");
        b.SetCaption(button.caption);
        b.SetHint(button.hint);
        if (current) {
            Get<ComboBox>("edAstroChoice").SetItemIndex(static_cast<int>(t.FieldByName("AstroChoice").AsInteger()));
            Get<ComboBox>("edTwilightChoice")
                .SetItemIndex(static_cast<int>(t.FieldByName("TwilightChoice").AsInteger()));
        }
    });
    RefreshFieldsMenu();
}

void TFWizPlan::FillWho() {
    // fieldGuard_ is set while StoreWho writes the field, so the editor is not refilled from the
    // change it just made.
    if (fieldGuard_.Busy()) return;
    MemTable& stm = engine_.MasterPlans();
    const std::string who = stm.IsEmpty() ? std::string() : JoinLines(stm.FieldByName("Who").AsString());
    RichEdit& edit = Get<RichEdit>("edWho");
    // The text is only replaced when the lines differ, so a matching editor is left as it is.
    if (edit.Text().PlainText("\r\n") != who) edit.SetText(RichText::FromPlainText(who));
}

void TFWizPlan::StoreWho() {
    fieldGuard_.Run([this] {
        MemTable& stm = engine_.MasterPlans();
        SetNav(&stm, true);
        // With no plan row, the typed names are not stored. The row is only put into Edit when the
        // text actually differs.
        if (stm.IsEmpty() && stm.State() != TableState::Insert) return;
        std::string who = JoinLines(Get<RichEdit>("edWho").Text().PlainText("\r\n"));
        if (stm.FieldByName("Who").AsString() == who) return;
        if (!Editing(stm)) stm.Edit();
        stm.FieldByName("Who").SetString(who);
    });
}

std::string TFWizPlan::DateText(TDateTime d) const {
    // The window's entry format comes first, then the engine's entry format, then "dd/mm/yyyy"
    // when both are empty.
    const std::string& f = setup_.dateEntryFormat.empty() ? engine_.EntryFormat() : setup_.dateEntryFormat;
    return FormatDateTime(f.empty() ? std::string("dd/mm/yyyy") : f, d, engine_.locale);
}

std::string TFWizPlan::StepFlag(int row) {
    MemTable& mpl = engine_.MasterSteps();
    if (row < 0 || row >= mpl.RecordCount()) return {};
    const std::optional<int64_t> key = IntAt(mpl, row, "RelativeTo");
    MemTable& mpx = engine_.MasterKeyDates();
    bool found = false;
    // A step whose RelativeTo is empty, or names no existing key date, gets kNoKeyDateFlag.
    for (int i = 0; i < mpx.RecordCount() && !found; ++i) found = key && IntAt(mpx, i, "Ukey") == key;
    if (!found) return kNoKeyDateFlag;
    const Value& d = mpl.RowValues(row)[static_cast<size_t>(mpl.FieldIndex("Date"))];
    const double* date = std::get_if<double>(&d);
    // A missing or zero Date means the beforePost wrapper or the engine found no reachable date.
    if (!date || *date == 0) return kNoOpenDayFlag;
    return {};
}

std::string TFWizPlan::StepExampleText(int row) {
    const std::string flag = StepFlag(row);
    // An empty flag guarantees Date holds a non-zero double, so the dereference below has a value.
    if (!flag.empty()) return flag;
    MemTable& mpl = engine_.MasterSteps();
    return DateText(*std::get_if<double>(&mpl.RowValues(row)[static_cast<size_t>(mpl.FieldIndex("Date"))]));
}

void TFWizPlan::UpdateStepPanel() {
    MemTable& mpl = engine_.MasterSteps();
    Label& label = Get<Label>("laMplDate");
    // With no steps the label is cleared. While a step is being typed, the label keeps its last
    // caption until the row is posted.
    if (mpl.IsEmpty() || Editing(mpl)) {
        label.SetCaption(mpl.IsEmpty() ? std::string() : label.Caption());
        return;
    }
    // RecNo counts from 1, and the row index from 0.
    const int row = mpl.RecNo() - 1;
    const std::string flag = StepFlag(row);
    label.SetCaption(flag.empty() ? "Example date: " + StepExampleText(row) : "Example date: " + flag);
}

void TFWizPlan::Zoom(const std::string& editor) {
    RichEdit& r = Get<RichEdit>(editor);
    // The RTF is compared before and after the zoom. The bound field is only marked changed when
    // the popup was confirmed and the text actually differs.
    const std::string before = WriteRtf(r.Text());
    // What the zoomed editor changed goes into the master plan as typing would.
    if (r.Engine().OpenDialog(RichDialog::PopupEditor) && WriteRtf(r.Text()) != before) r.UserChanged();
}

// ---- Table buttons ------------------------------------------------------------------------------

void TFWizPlan::SetNav(MemTable* table, bool postOnly) {
    // For example, SetNav(&plans, true) enables Post only, while SetNav(&steps, false) enables all
    // four. A null table disables all four.
    nav_ = table;
    Get<Action>("tbInsert").SetEnabled(table && !postOnly);
    Get<Action>("tbDelete").SetEnabled(table && !postOnly);
    Get<Action>("tbPost").SetEnabled(table != nullptr);
    Get<Action>("tbRefresh").SetEnabled(table && !postOnly);
}

void TFWizPlan::ControlEntered(const std::string& name) {
    // The grids can insert and delete rows. The controls bound to single fields of the master plan
    // can only post.
    if (name == "dbgStm") SetNav(&engine_.MasterPlans(), false);
    else if (name == "dbgMpx" || name == "dbgMpx2") SetNav(&engine_.MasterKeyDates(), false);
    else if (name == "dbgMpl" || name == "edMplStep") SetNav(&engine_.MasterSteps(), false);
    else if (name == "dbgMlf") SetNav(&engine_.MasterFields(), false);
    else if (name == "edWho" || name == "edAstroChoice" || name == "edTwilightChoice" || name == "cbRTFActive")
        SetNav(&engine_.MasterPlans(), true);
}

void TFWizPlan::ControlLeft() { SetNav(nullptr, false); }

void TFWizPlan::TableInsert() {
    MemTable* t = nav_;
    if (!t) return;
    // A second Insert while one is pending is refused with kPostBeforeInsert.
    if (t->State() == TableState::Insert) {
        ui_.Error(kPostBeforeInsert);
        return;
    }
    try {
        t->Insert();
    } catch (...) {
        // A half-made row is cancelled, then the exception goes on to the command runner, which
        // shows it.
        if (Editing(*t)) t->Cancel();
        throw;
    }
}

void TFWizPlan::TableDelete() {
    MemTable* t = nav_;
    // An empty table can only delete when a row is being inserted. The user is asked before
    // anything is removed.
    if (!t || (t->IsEmpty() && t->State() != TableState::Insert)) return;
    if (!ui_.Ask(kDeleteRow)) return;
    try {
        t->Delete();
    } catch (const TableError&) {
        // The engine said why, or refused silently.
    }
}

void TFWizPlan::TablePost() {
    MemTable* t = nav_;
    // Same handling as PostStm, but on whichever table the focused control drives.
    if (!t || !Editing(*t)) return;
    try {
        t->Post();
    } catch (const TableAbort&) {
        t->Cancel();
    } catch (const TableError& e) {
        t->Cancel();
        ui_.Error(e.what());
    }
}

void TFWizPlan::TableRefresh() {
    if (!nav_) return;
    try {
        nav_->Refresh();
    } catch (const std::exception&) {
    }
}

// ---- Skip-date file -----------------------------------------------------------------------------

void TFWizPlan::SelectDesignerSkipFile(const std::string& fileName) {
    if (!setup_.config) return;
    // skipGuard_ keeps the Post below from reloading the skip file through MasterChanged while the
    // selection is being stored.
    skipGuard_.Run([this, &fileName] {
        SkipFileSelection sel = SelectSkipFile(fileName, *skip_, *setup_.config);
        if (!sel.error.empty()) ui_.Error(sel.error);
        // A refused selection, or one with no reference, leaves the stored name and the button as
        // they were.
        if (sel.outcome == SkipSelectOutcome::Refused || sel.outcome == SkipSelectOutcome::NoReference) return;
        MemTable& stm = engine_.MasterPlans();
        // Any outcome other than Selected stores an empty name, that is, no skip file.
        const std::string stored = sel.outcome == SkipSelectOutcome::Selected ? skip_->ref->fileName : std::string();
        if (!stm.IsEmpty() && stm.FieldByName("SkipFName").AsString() != stored) {
            if (!Editing(stm)) stm.Edit();
            stm.FieldByName("SkipFName").SetString(stored);
            // The plan row is written and posted only when the stored name changes.
            stm.Post();
        }
        Button& b = Get<Button>("sbXdaCalc");
        b.SetCaption(sel.button.caption);
        b.SetHint(sel.outcome == SkipSelectOutcome::Selected ? sel.button.hint : std::string());
        // The example dates follow the new rules when the steps are shown next.
    });
}

void TFWizPlan::RefreshSkipMenu() {
    std::vector<MenuItem> items;
    if (setup_.config) {
        for (const SkipMenuItem& item : BuildSkipFileMenu(setup_.config->DataFolderSearchList())) {
            MenuItem m;
            // Separators become "-" items without a click handler. Without a config the menu is
            // empty.
            m.caption = item.separator ? "-" : item.caption;
            if (!item.separator) m.onClick = [this, item] { RunCommand([this, item] { ChooseSkipItem(item); }); };
            items.push_back(std::move(m));
        }
    }
    Get<Menu>("pumXdaCalc").SetItems(std::move(items));
}

void TFWizPlan::ChooseSkipItem(const SkipMenuItem& item) {
    if (!setup_.config || item.separator) return;
    MemTable& stm = engine_.MasterPlans();
    // The exception reaches CommandFailed through RunCommand and is shown as an error.
    if (stm.IsEmpty()) throw TableError(kNoMasterPlanYet);
    PostStm();
    std::string chosen;
    switch (item.tag) {
    // For a listed file, the item's hint holds the path to select. "No file" leaves chosen empty,
    // which stores no file.
    case kSkipMenuChoose: chosen = item.hint; break;
    case kSkipMenuNoFile: break;
    case kSkipMenuFindOther: {
        FileDialogOptions o;
        o.filter = std::string(kFindOtherSkipFilter);
        o.initialDir = setup_.dataFolder;
        const std::optional<std::string> picked = ui_.OpenFileDialog(o);
        // Closing the file dialog without a choice changes nothing.
        if (!picked) return;
        chosen = *picked;
        break;
    }
    case kSkipMenuEdit:
    case kSkipMenuCreate: {
        const std::string current = setup_.config->ExpandPathMacros(stm.FieldByName("SkipFName").AsString());
        // Edit passes the current rules to the editor. Create passes none, so the editor starts a
        // new file.
        chosen = EditSkipFile(item.tag == kSkipMenuEdit ? skip_.get() : nullptr, current, setup_.skipEditor,
                              setup_.dateEntryFormat);
        break;
    }
    default: return;
    }
    SelectDesignerSkipFile(chosen);
    // The menu is rebuilt, since an edited or created file may now be listed.
    RefreshSkipMenu();
}

void TFWizPlan::SkipButtonClick() {
    if (!setup_.config) return;
    MemTable& stm = engine_.MasterPlans();
    const std::string current =
        stm.IsEmpty() ? std::string() : setup_.config->ExpandPathMacros(stm.FieldByName("SkipFName").AsString());
    // The button only edits an existing file. A plan without one, or whose file is missing, gets
    // kEditWithoutSkipFile.
    if (current.empty() || !IsRegularFile(current)) {
        ui_.Error(kEditWithoutSkipFile);
        return;
    }
    SelectDesignerSkipFile(EditSkipFile(skip_.get(), current, setup_.skipEditor, setup_.dateEntryFormat));
}

// ---- Key date names, merge fields, samples ----------------------------------------------------

void TFWizPlan::ChooseDateNames(int index) {
    if (index < 0 || index >= static_cast<int>(kDateNamesEntries.size())) return;
    const DateNamesEntry& e = kDateNamesEntries[static_cast<size_t>(index)];
    if (e.tag < 0) return;
    MemTable& stm = engine_.MasterPlans();
    if (stm.IsEmpty()) throw TableError(kNoMasterPlanYet);
    std::string names;
    // "Delete Unused Dates" (tag 1) merges an empty name list. Other sets merge their caption with
    // any '&' removed.
    if (e.tag != 1)
        for (const char* p = e.caption; *p; ++p)
            if (*p != '&') names += *p;
    MemTable& mpl = engine_.MasterSteps();
    MemTable& mpx = engine_.MasterKeyDates();
    std::string notice = e.tag == 1 ? kDeleteUnusedNotice : "";
    // The notices join with a blank line. With steps present, "Please" opens kKeyDatesKeptNotice
    // when it stands alone and "Also" opens it after the delete notice.
    if (!mpl.IsEmpty()) notice += (notice.empty() ? "Please" : "\r\n\r\nAlso") + std::string(kKeyDatesKeptNotice);
    if (!notice.empty()) ui_.Information(notice);
    PostStm();
    for (MemTable* t : {&mpl, &mpx})
        if (Editing(*t)) t->Post();
    // NextKeyDateUkey(true) is called before the merge, the same call Open and RestoreBaseline
    // make after the key date table is reloaded.
    engine_.NextKeyDateUkey(true);
    engine_.MergeKeyDateNames(names, mpl, mpx);
    keyChoices_ = engine_.FillKeyDateChoices(mpx);
    // On the Steps page, the pick lists and example dates are rebuilt at once for the new key
    // dates.
    if (PageIndex() == pdSteps) EnterSteps();
}

void TFWizPlan::RefreshFieldsMenu() {
    // "Today" is always offered. The fixed fields and the plan's own fields are only added when
    // there is a master plan with fields.
    std::vector<std::pair<std::string, std::string>> entries{{"Today", kPlanMergeTodayToken}};
    MemTable& fld = engine_.MasterFields();
    if (!engine_.MasterPlans().IsEmpty() && !fld.IsEmpty()) {
        std::string list = kPlanMergeFieldList;
        size_t start = 0;
        // Entries are "caption|token" separated by ';'; an entry without '|' is used as both.
        // "A|X;B" gives ("A", "X") and ("B", "B"). Empty entries, as from ";;", are skipped. The
        // <= test lets the last entry, with no ';' after it, be read.
        while (start <= list.size()) {
            size_t end = list.find(';', start);
            if (end == std::string::npos) end = list.size();
            const std::string item = list.substr(start, end - start);
            const size_t bar = item.find('|');
            if (!item.empty())
                entries.emplace_back(item.substr(0, bar), bar == std::string::npos ? item : item.substr(bar + 1));
            start = end + 1;
        }
        const int ni = fld.FieldIndex("Name");
        for (int i = 0; i < fld.RecordCount(); ++i) {
            const auto* name = std::get_if<std::string>(&fld.RowValues(i)[static_cast<size_t>(ni)]);
            if (!name || name->empty()) continue;
            // A plan field's token is "Alt" followed by TokenForm of its name. Unnamed field rows
            // are skipped.
            entries.emplace_back(*name, "Alt" + TokenForm(*name));
        }
    }
    std::vector<MenuItem> items;
    for (const auto& [caption, token] : entries) {
        MenuItem m;
        // A single "&" in a field's name shows as itself.
        std::string shown;
        // For example, "Fees & Costs" becomes "Fees && Costs" in the menu.
        for (char ch : caption) shown += ch == '&' ? std::string("&&") : std::string(1, ch);
        m.caption = shown;
        m.onClick = [this, token = token] { RunCommand([this, token] { InsertToken(token); }); };
        items.push_back(std::move(m));
    }
    Get<Menu>("pumMrg").SetItems(std::move(items));
}

void TFWizPlan::InsertToken(const std::string& token) {
    MemTable& stm = engine_.MasterPlans();
    if (stm.IsEmpty()) throw TableError(kNoMasterPlanYet);
    RichEdit& custom = Get<RichEdit>("redCustom");
    const TokenDelimiters d;
    // The token is inserted at the cursor between the TokenDelimiters open and close characters.
    // UserChanged then stores the text in the RTF field.
    custom.Engine().InsertText(std::string(1, d.open) + token + std::string(1, d.close));
    custom.UserChanged();
}

void TFWizPlan::LoadSample(int tag) {
    const std::filesystem::path file =
        std::filesystem::path(setup_.resourceFolder) / ("plnrtf" + std::to_string(tag) + ".rtf");
    // A missing sample file does nothing, without a message.
    if (!IsRegularFile(file)) return;
    MemTable& stm = engine_.MasterPlans();
    if (stm.IsEmpty()) throw TableError(kNoMasterPlanYet);
    const std::vector<uint8_t> bytes = ReadFileBytes(file);
    std::string error;
    const std::optional<RichText> text =
        TryReadRtf(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), &error);
    if (!text) {
        ui_.Error("The sample report cannot be read:|" + file.string() + "|" + error);
        return;
    }
    // The plan row is put into Edit before the text is replaced, so the change is held as an edit
    // of the current master plan.
    if (!Editing(stm)) stm.Edit();
    RichEdit& custom = Get<RichEdit>("redCustom");
    custom.SetText(*text);
    custom.UserChanged();
}

// ---- The file ------------------------------------------------------------------------------------

std::vector<uint8_t> TFWizPlan::DesignImage() const {
    // All four tables are written into one image, as sections 1 to kImageTables. Comparing two
    // images tells whether anything changed.
    SectionStream s;
    s.StreamSection(engine_.MasterPlans(), 1, "Add Dates");
    s.StreamSection(engine_.MasterSteps(), 2, "Rcr Notes");
    s.StreamSection(engine_.MasterKeyDates(), 3, "Date Formats");
    s.StreamSection(engine_.MasterFields(), kImageTables, "Fields");
    return s.TakeImage();
}

void TFWizPlan::TakeBaseline() {
    // The file name and the current master are kept with the image, so RestoreBaseline can return
    // to them.
    baseline_ = DesignImage();
    baselineFile_ = engine_.FileName();
    baselineMaster_ = engine_.CurrentMaster();
}

bool TFWizPlan::Modified() const {
    // A row still being typed counts as a change, even if its values match the baseline.
    for (MemTable* t : {&engine_.MasterPlans(), &engine_.MasterSteps(), &engine_.MasterKeyDates(),
                        &engine_.MasterFields()})
        if (Editing(*t)) return true;
    return DesignImage() != baseline_;
}

void TFWizPlan::RestoreBaseline() {
    MemTable* tables[] = {&engine_.MasterPlans(), &engine_.MasterSteps(), &engine_.MasterKeyDates(),
                          &engine_.MasterFields()};
    // Pending edits are dropped before the tables are reloaded from the baseline image.
    for (MemTable* t : tables)
        if (Editing(*t)) t->Cancel();
    SectionStream s(baseline_);
    for (int32_t id = 1; id <= kImageTables; ++id) {
        MemTable& t = *tables[id - 1];
        // Handlers are suspended while each table is reloaded, so the step wrappers and engine
        // handlers do not run for every restored row.
        HandlerSuspension quiet(t);
        s.StreamSection(t, id, t.Name());
    }
    engine_.SetFileName(baselineFile_);
    // The next step and key date numbers are set afresh from what the tables now hold, as after a
    // failed Open.
    engine_.NextStepUkey(true);
    engine_.NextKeyDateUkey(true);
    engine_.RefreshAll();
    if (baselineMaster_) engine_.LocateMaster(*baselineMaster_);
}

bool TFWizPlan::Open() {
    // Unsaved changes are offered for saving first. Cancel, or a Save that fails, leaves
    // everything as it is.
    if (Modified()) {
        switch (ui_.Confirm(kSaveChangesQuestion, kPlanDesignerCaption)) {
        case ConfirmResult::Yes:
            if (!Save()) return false;
            break;
        case ConfirmResult::No: break;
        case ConfirmResult::Cancel: return false;
        }
    }
    PlanOpenResult r;
    std::string failure;
    try {
        r = OpenPlanFile(engine_, &ui_, engine_.FileName(), setup_.dataFolder, true, setup_.config);
    } catch (const std::exception& e) {
        failure = e.what();
        // Even after a read failure the engine holds new, partial contents. The method therefore
        // carries on as if a file had opened, so the window reflects what was read.
        r.opened = true;
        // The engine was emptied before the damage was met: number what it holds now.
        engine_.NextStepUkey(true);
        engine_.NextKeyDateUkey(true);
        engine_.RefreshAll();
    }
    // No file opened and no error means the tables were left as they were.
    if (!r.opened && failure.empty()) return false;
    // What could be read stays: the sections read before the damage, each table as far as it goes.
    if (!failure.empty())
        ui_.Error("The master plan file could not be read whole:|" + engine_.FileName() + "|" + failure);
    else if (!r.report.Complete()) {
        std::string parts;
        for (const std::string& p : r.report.problems) parts += "|" + p;
        ui_.Error("Parts of the master plan file could not be read and are left empty:|" + r.chosen + parts);
    }
    for (const std::string& n : r.report.notes) ui_.Error(n);
    MemTable& stm = engine_.MasterPlans();
    if (!stm.IsEmpty()) {
        // The first master plan becomes current in the engine too, so its steps, key dates and
        // fields are the ones shown.
        stm.First();
        engine_.LocateMaster(stm.FieldByName("Ukey").AsInteger());
    }
    // Resetting shownMaster_ makes MasterChanged reload the skip file even when the new plan's
    // Ukey matches the old one.
    shownMaster_.reset();
    MasterChanged();
    // The newly opened contents become the baseline, so they do not count as unsaved changes.
    TakeBaseline();
    if (PageIndex() == pdSteps) EnterSteps();
    walk_->StandardButtonRule(walk_->Place());
    return true;
}

bool TFWizPlan::Save() {
    engine_.PostAll();
    // The fields table is posted separately after the engine's PostAll.
    for (MemTable* t : {&engine_.MasterFields()})
        if (Editing(*t)) t->Post();
    if (!setup_.saveNotice.empty()) ui_.Information(setup_.saveNotice, "Save Master Plan File");
    const std::string before = engine_.FileName();
    try {
        // A false return means nothing was saved, and no message is shown here. The baseline is
        // only renewed after a save that succeeded.
        if (!SavePlanFile(engine_, &ui_, setup_.dataFolder, true)) return false;
    } catch (const std::exception& e) {
        const std::string failed = engine_.FileName();
        // The file was not written: the designer keeps the plans and the name it had.
        engine_.SetFileName(before);
        ui_.Error("The master plan file could not be saved:|" + failed + "|" + e.what());
        return false;
    }
    TakeBaseline();
    return true;
}

void TFWizPlan::Dismiss() {
    if (!Modified()) {
        CloseWith(ModalResult::Ok);
        return;
    }
    // Yes closes only if the save succeeds. No restores the baseline and closes with Cancel.
    // Cancel keeps the designer open.
    switch (ui_.Confirm(kSaveChangesQuestion, kPlanDesignerCaption)) {
    case ConfirmResult::Yes:
        if (Save()) CloseWith(ModalResult::Ok);
        return;
    case ConfirmResult::No:
        RestoreBaseline();
        CloseWith(ModalResult::Cancel);
        return;
    case ConfirmResult::Cancel: return;
    }
}

void TFWizPlan::CommandFailed(const std::exception& e) { ui_.Error(e.what()); }

bool RunPlanDesigner(TPln* engine, UiServices& ui, PlanDesignerSetup setup) {
    std::unique_ptr<TPln> temporary;
    // With no engine given, a temporary one is made. Its plans are discarded once the designer
    // closes.
    if (!engine) {
        temporary = std::make_unique<TPln>(&ui);
        engine = temporary.get();
    }
    TFWizPlan designer(*engine, ui, std::move(setup));
    return ui.ShowModal(designer);
}

}  // namespace clx

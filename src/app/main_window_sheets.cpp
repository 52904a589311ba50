// Each sheet's own controls and handlers: the Start sheet, the shared skip panel, Calendar,
// Chronology, Plan, Birthdays, Various and Notes; the grids' tables and columns.
#include "app/main_window_parts.h"
#include "app/sheet_grids.h"
#include "engine/julian.h"
#include "engine/skipset.h"
#include "files/options.h"
#include "files/skipfile.h"
#include "output/tokens.h"
#include "plans/plan_sheet.h"
#include "platform/format.h"
#include "sheets/birthdays_sheet.h"
#include "sheets/chronology_sheet.h"
#include "sheets/interval_sheet.h"
#include "sheets/math_sheet.h"
#include "sheets/prorata_sheet.h"
#include "sheets/repeat_sheet.h"

namespace clx {

using namespace mainwin;

namespace {

// Records only the short page name as the parent and returns the control for chaining;
// CreateSheetControls later replaces every non-empty parent with the path PagePath gives for it.
Control& OnPage(Control& c, std::string_view page) {
    c.SetParent(std::string(page));
    return c;
}

}  // namespace

// Adds a named check box with its caption on the given page and returns it, so the caller can
// attach onClick in the same expression.
CheckBox& TFMain::AddCheck(const char* name, const char* caption, std::string_view page) {
    CheckBox& c = Add<CheckBox>(name);
    c.SetCaption(caption);
    OnPage(c, page);
    return c;
}

DateEdit& TFMain::AddDate(const char* name, const char* caption, std::string_view page) {
    DateEdit& d = Add<DateEdit>(name);
    d.SetCaption(caption);
    OnPage(d, page);
    return d;
}

// The decimals and the lo..hi range are set on the edit before it is placed; for example edJulian
// takes 5 decimals in 0..999999999.99999, and the Easter first year takes 0 decimals in
// 1753..3000.
NumberEdit& TFMain::AddNumber(const char* name, const char* caption, std::string_view page, int decimals, double lo,
                              double hi) {
    NumberEdit& n = Add<NumberEdit>(name);
    n.SetCaption(caption);
    n.SetDecimals(decimals);
    n.SetRange(lo, hi);
    OnPage(n, page);
    return n;
}

// Any sheet view whose Grids() lists this grid with a non-empty calendarLabel gets a Label of that
// name first, on the same page, so the label precedes the grid in control order; sheets_ must
// already hold the views when this runs.
Grid& TFMain::AddGrid(const char* name, std::string_view page, std::string stretch) {
    // Sheets that share the calculator's skip-date file say which one is in force above the grid.
    for (const auto& view : sheets_)
        for (const SheetGrid& g : view->Grids())
            if (g.grid == name && !g.calendarLabel.empty()) OnPage(Add<Label>(std::string(g.calendarLabel)), page);
    Grid& g = Add<Grid>(name);
    OnPage(g, page);
    g.SetStretchField(std::move(stretch));
    // The name is copied into the lambda as a std::string, so the handler does not rely on the
    // caller's const char* outliving it.
    g.onEnter = [this, n = std::string(name)] { GridEnter(n); };
    return g;
}

// Order matters after creation too: parents are turned into full paths, then views bind to
// controls by name, then grids get their tables, then columns are set, and only then are labels
// and the notes edit tied to table fields.
void TFMain::CreateSheetControls() {
    // In the window's order: the order of creation is the order of the controls.
    CreateStartSheet();
    CreateSkipPanel();
    CreateIntervalSheet();
    CreateMathSheet();
    CreateCalendarSheet();
    CreateMultipleSheet();
    CreateRepeatSheet();
    CreateChronologySheet();
    CreatePlanSheet();
    CreateBirthdaysSheet();
    CreateVariousSheet();
    CreateProRataSheet();
    CreateNotesSheet();
    // Controls with an empty parent are left as they are; this runs only after every Create* call,
    // so each page name given to OnPage or SetParent is resolved once.
    for (Control* c : Controls())
        if (!c->Parent().empty()) c->SetParent(PagePath(c->Parent()));
    // Bind looks controls up by name, so it must follow the creation of every sheet's controls.
    for (auto& view : sheets_) view->Bind();
    // Each grid finds its table from its own name through GridTable; a grid must therefore be
    // named as GridTable expects.
    for (Control* c : Controls()) {
        if (c->Kind() != ControlKind::Grid) continue;
        auto& g = static_cast<Grid&>(*c);
        g.SetTable(GridTable(g.Name()));
    }
    // Columns are set only once every grid has its table.
    SyncGridColumns();
    // Each FieldLabel ties a label to one field of a document table and is kept in fieldLabels_;
    // the labels named here must have been created by the sheets above or Get fails to find them.
    fieldLabels_.push_back(std::make_unique<FieldLabel>(Get<Label>("DBMemo1"), Doc().Table(kIntervalTableName), "CommentsPlus"));
    fieldLabels_.push_back(
        std::make_unique<FieldLabel>(Get<Label>("lbMathExplanation"), Doc().Table(kMathTableName), "Explanation"));
    fieldLabels_.push_back(std::make_unique<FieldLabel>(Get<Label>("DBMemoPro"), Doc().Table(kProRataTableName), "Calculation"));
    fieldLabels_.push_back(std::make_unique<FieldLabel>(Get<Label>("DBMemoRcr"), Doc().Table(kRepeatTableName), "Memo"));
    // The Birthdays notes edit is tied to the Memo field of the Birthdays table, and each edit
    // through it calls LogModify; redStaNotes is created in CreateBirthdaysSheet.
    birthdayNotes_ = std::make_unique<FieldRichEdit>(Get<RichEdit>("redStaNotes"), Doc().Table(kBirthdaysTableName), "Memo",
                                                     [this] { LogModify(); });
}

// Start sheet controls go to the pages of nbStart by full path ("nbStart/Intro" and so on) rather
// than through OnPage.
void TFMain::CreateStartSheet() {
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
    // Each tool entry becomes one button on the Occupations page; clicking it opens the listed
    // sheet with an empty page argument.
    for (const auto& t : kTools) {
        Button& b = Add<Button>(t.name);
        b.SetCaption(t.caption);
        b.SetParent("nbStart/Occupations");
        // The sheet index is captured by value because t only lives for the loop.
        b.onClick = [this, s = t.sheet] { GoToSheetPage(s, {}); };
    }
    Add<TreeView>("tv").SetParent("nbStart/Links");
    Add<Label>("laDateFormat").SetParent("nbStart/Date Format");
    // A double click passes the clicked node's index path to tvDblClick.
    Get<TreeView>("tv").onDoubleClick = [this](const std::vector<int>& path) { tvDblClick(path); };
}

// The panel's controls are all children of paSkipCalc, which sits on the CalcSkip page.
void TFMain::CreateSkipPanel() {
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
    // The group is built afresh on each click from the calculator's skip set and the mutable
    // config; the calculator's choice changes only when ClickSkipFileButton returns a selection
    // inside RunGuarded.
    skipButton.onClick = [this] {
        SkipFileConfigOf<Config> adapter(session_->MutableCfg());
        SkipFileGroup group{session_->CalculatorSkip(), adapter, ui_, SkipDatesEditor()};
        std::optional<SkipFileSelection> sel;
        RunGuarded([&] { sel = ClickSkipFileButton(group); });
        if (sel) CalculatorSkipChosen(*sel);
    };
    CheckBox& invert = Add<CheckBox>("cbInvertSkip");
    invert.SetCaption(kInvertCaption);
    invert.SetParent("paSkipCalc");
    invert.SetHint("Count only the skipped dates instead of skipping them");
    // The header is brought up to date from the controls first; the context's invert flag is then
    // set before ApplyInvert, which reads the new state.
    invert.onClick = [this] {
        SyncHeader(SyncDirection::ToHeader);
        session_->MutableContext().invert = Get<CheckBox>("cbInvertSkip").Checked();
        session_->MutableContext().ApplyInvert();
        LogModify();
    };
    Label& note = Add<Label>("laSkipNote");
    note.SetCaption(kSharedSkipNote);
    note.SetParent("paSkipCalc");
}

void TFMain::CreateCalendarSheet() {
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
        // Day numbers run from the first's whole-day number up to DaysInMonth - 1 days later; for
        // a 30-day month that is 30 days tested.
        for (int d = 0; d < DaysInMonth(year, month); ++d) {
            const int32_t day = WholeDays(*first) + d;
            const std::string why = ClosedDayReason(skip, invert, day, session_->Cfg().GetLocale());
            // Open days (empty reason), weekends and skipped weekdays are not marked, so only the
            // other closures appear.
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
    // Choosing a date on the calendar counts as a change to the document.
    cal.onClick = [this] { LogModify(); };
}

void TFMain::CreateChronologySheet() {
    const SheetContext& ctx = session_->Context();
    // Chronology.
    AddCheck("cbUseTime", "Use Time", "nbChr/Zones").onClick = [this] {
        SyncHeader(SyncDirection::ToHeader);
        session_->Chronology().cbUseTimeClick(Get<CheckBox>("cbUseTime").Checked());
        HVLog();
    };
    AddCheck("cbZone", "Use Time Zones", "nbChr/Zones").onClick = [this] {
        SyncHeader(SyncDirection::ToHeader);
        session_->Chronology().cbZoneClick(Get<CheckBox>("cbZone").Checked());
        HVLog();
    };
    AddCheck("cbAge", "Print Age", "Age").onClick = [this] {
        SyncHeader(SyncDirection::ToHeader);
        session_->Chronology().cbAgeClick(Get<CheckBox>("cbAge").Checked());
        HVLog();
    };
    Add<Label>("laDob").SetCaption("Date of Birth");
    Get<Label>("laDob").SetParent("Age");
    // The date edits only sync the header and log the change; the sheet reads the dates from the
    // header.
    AddDate("edDob", "Date of Birth", "Age").onChange = [this] { SyncHeader(SyncDirection::ToHeader); LogModify(); };
    AddCheck("cbDosToday", "Always calculate as at today", "nbChr/Intro").onClick = [this] {
        SyncHeader(SyncDirection::ToHeader);
        session_->Chronology().cbDosTodayClick(Get<CheckBox>("cbDosToday").Checked());
        HVLog();
    };
    Add<Label>("laDos").SetCaption("Calculate as at");
    Get<Label>("laDos").SetParent("nbChr/Intro");
    DateEdit& dos = AddDate("edDos", "Calculate as at", "nbChr/Intro");
    dos.onChange = [this] { SyncHeader(SyncDirection::ToHeader); LogModify(); };
    // A pick from the drop-down runs a copy of the same handler as typing a date.
    dos.onCloseUp = dos.onChange;
    // The zone grid's columns come from the context's locale here; the chronology grid's columns
    // are set later by ChronologyView.
    AddGrid("dbgZon", "Zones", "Name").SetColumns(ToGridColumns(ZoneColumns(ctx.locale)));
    AddGrid("dbgChr", "ChrGrid", "Name").onDoubleClick = [this] { EditChronology(); };
}

void TFMain::CreatePlanSheet() {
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
    CheckBox& invertPlan = AddCheck("cbInvertSkipPlan", kInvertCaption, "PlanSkip");
    // After the header sync, the plan sheet reads the header back into its controls, guarded by
    // RunGuarded, before the change is logged.
    invertPlan.onClick = [this] {
        SyncHeader(SyncDirection::ToHeader);
        RunGuarded([this] { session_->Plan().HeaderToControls(); });
        LogModify();
    };
    Grid& mpd = AddGrid("dbgMpd", "nbPlan/Dates", "Name");
    // The key-date colours depend only on the row and focus; the field and selection arguments are
    // ignored.
    mpd.cellStyle = [this](std::string_view, int row, bool, bool focused) {
        return FromCellColours(session_->Plan().KeyDateCellColours(row, focused));
    };
    // Only the How column gets computed text, the step's dating from the plan; every other field
    // gets an empty string. The How column is appended in PlanView::SyncGridColumns.
    AddGrid("dbgPln", "Steps", "Step").cellText = [this](std::string_view field, int row) {
        return field == "How" ? session_->Plan().StepHow(row) : std::string();
    };
}

void TFMain::CreateBirthdaysSheet() {
    // Birthdays.
    Grid& sta = AddGrid("dbgSta", "StaGrid", "Name");
    // Birthday colours depend on the field, selection and focus, not on the row.
    sta.cellStyle = [](std::string_view f, int, bool sel, bool foc) { return FromCellColours(BirthdayCellColours(f, sel, foc)); };
    sta.popupActions = {"acStaDodBlank"};
    // The notes edit is created here so CreateSheetControls can tie it to the Birthdays table's
    // Memo field.
    RichEdit& staNotes = Add<RichEdit>("redStaNotes");
    staNotes.SetCaption("Personal Notes");
    staNotes.SetHint("Notes on the person chosen in the grid");
    staNotes.SetParent("StaGrid");
}

void TFMain::CreateVariousSheet() {
    // Various.
    RadioGroup& misc = Add<RadioGroup>("edMiscType");
    misc.SetCaption("Calculation");
    // Item 0 is Julian and item 1 is Easter; VariousView::PagesPassedOver relies on this order.
    misc.SetItems({"Julian Date Conversion", "Easter"});
    misc.SetParent("Menu");
    misc.onClick = [this] { LogModify(); };
    DateEdit& greg = AddDate("edGregorian", "(Gregorian) Date", "Julian");
    greg.SetDisplayFormat("dd/mm/yyyy");
    DateEdit& gtime = Add<DateEdit>("edGregorianTime", true);
    gtime.SetCaption("Time (24 hour)");
    gtime.SetDisplayFormat("hh:nn:ss");
    gtime.SetParent("Julian");
    for (const char* a : {"acGC2JC", "acJC2GC"}) {
        // Each button is named "sb" plus its action's name, for example "sbacGC2JC", and takes the
        // action's caption.
        Button& b = Add<Button>(std::string("sb") + a);
        b.SetAction(&Get<Action>(a));
        b.SetCaption(Get<Action>(a).Caption());
        b.SetParent("Julian");
    }
    AddNumber("edJulian", "Astronomical Julian Date", "Julian", 5, 0, 999999999.99999);
    AddNumber("edEasterFirstYear", "First Year (Minimum 1753)", "Easter", 0, 1753, 3000).onChange = [this] { LogModify(); };
    // A years value of 0 is allowed; calculateEaster then builds the table text but leaves the
    // clipboard alone.
    AddNumber("edEasterYears", "Number of Years", "Easter", 0, 0, 500).onChange = [this] { LogModify(); };
    Button& calc = Add<Button>("sbEaster");
    calc.SetCaption("Calculate");
    calc.SetParent("Easter");
    calc.onClick = [this] { calculateEaster(); };
    // The Easter output is read-only; calculateEaster replaces its whole text.
    RichEdit& easter = Add<RichEdit>("redEaster");
    easter.SetReadOnly(true);
    easter.SetParent("Easter");
}

void TFMain::CreateNotesSheet() {
    // Notes.
    RichEdit& notes = Add<RichEdit>("redNote");
    notes.SetParent("Notes");
    notes.onChange = [this] { LogModify(); };
}

void TFMain::RefreshPlanMenus() {
    PlanSheet& plan = session_->Plan();
    // Declared as std::function so the lambda can call itself for submenus; separators take the
    // caption "-" and only clickable items get a handler.
    std::function<MenuItem(const PlanMenuItem&)> toItem = [&](const PlanMenuItem& p) {
        MenuItem m;
        m.caption = p.separator ? "-" : p.caption;
        for (const PlanMenuItem& sub : p.items) m.items.push_back(toItem(sub));
        if (p.clickable) {
            // p is copied into the handler; after setting the choice the menus are rebuilt and the
            // grid columns synced, since the chosen plan changes the captions and the plan's
            // columns.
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
    // With no plan chosen the caption falls back to kNoneSelected.
    Get<Button>("sbPlan").SetCaption(plan.PlanCaption().empty() ? kNoneSelected : plan.PlanCaption());

    std::vector<MenuItem> skipItems;
    for (const SkipMenuItem& item : plan.SkipMenu()) {
        MenuItem m;
        m.caption = item.separator ? "-" : item.caption;
        // Choosing a skip file item sets the plan's exclusion through the skip editor, then
        // rebuilds both menus so the button's caption and hint follow.
        m.onClick = [this, item] {
            RunGuarded([&] { session_->Plan().SetExclusionChoicePlan(item, SkipDatesEditor()); });
            RefreshPlanMenus();
        };
        skipItems.push_back(std::move(m));
    }
    Get<Menu>("pumXdaPlan").SetItems(std::move(skipItems));
    Button& skip = Get<Button>("sbXdaPlan");
    // An empty caption shows "No Skipped Dates" and an empty hint shows "Open file".
    skip.SetCaption(plan.SkipButton().caption.empty() ? "No Skipped Dates" : plan.SkipButton().caption);
    skip.SetHint(plan.SkipButton().hint.empty() ? "Open file" : plan.SkipButton().hint);
}

// Each sheet view sets its own grids' columns.
void TFMain::SyncGridColumns() {
    for (auto& view : sheets_) view->SyncGridColumns();
}

// Tag 0 converts the Gregorian date and time to a Julian date; any other tag converts back.
void TFMain::convertJG(int tag) {
    DateEdit& greg = Get<DateEdit>("edGregorian");
    DateEdit& time = Get<DateEdit>("edGregorianTime");
    NumberEdit& jul = Get<NumberEdit>("edJulian");
    if (tag == 0) {
        jul.SetValue(GregorianToJulianDate(greg.Value(), time.Value()));
    } else {
        auto g = TryJulianToGregorian(jul.Value());
        // A Julian value with no Gregorian equivalent shows an error and returns before the
        // Gregorian note is considered.
        if (!g) {
            ui_.Error("Bad Date!");
            return;
        }
        greg.SetValue(g->date);
        time.SetValue(g->time);
    }
    // The note is shown only when options are installed, worded from their word table.
    if (NeedsGregorianNote(greg.Value())) {
        if (const Options* o = session_->InstalledOptions()) {
            DataTokenEngine words(const_cast<MemTable&>(o->taWrd), session_->Cfg().GetLocale());
            ui_.Information(words.WordText("BADGREG"));
        }
    }
}

void TFMain::calculateEaster() {
    // The header is first updated from the edits, so the years read below are the ones on screen.
    SyncHeader(SyncDirection::ToHeader);
    const DocumentHeader& h = Doc().header;
    const int first = h.Get(hdr::edEasterFirstYear), years = h.Get(hdr::edEasterYears);
    const Config& cfg = session_->Cfg();
    std::string text = EasterTableText(first, years, cfg.DateDisplayFormat(), cfg.GetLocale());
    // The page promises the dates on the clipboard, one to a line, ready to paste into a list.
    if (years > 0) {
        ui_.SetClipboardText(EasterDateLines(first, years, cfg.DateDisplayFormat(), cfg.GetLocale()));
        // The factory note is used unless options are installed, in which case the options' word
        // table gives the wording.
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

/*
 * Builds and runs a modal editor for a skip-date rule set: a page of weekday and holiday tick
 * boxes, grids for the recurring, range, single-date and inclusion tables, and a year view that
 * shows what the rules close. The boxes are not written into the set's header while editing;
 * HeaderFromBoxes merges them on demand, so the year view, the change check and each save all see
 * the ticks as shown. Change detection compares the serialized file image with a baseline taken
 * after each open, new or save. The rule tables get a row check chained into their beforePost
 * handlers, so a row that could never match is refused. BuildYearView asks the engine why each day
 * is closed and sorts the days into open, weekly off and otherwise closed.
 */
#include "dialogs/skip_dates_editor.h"

#include <array>
#include <cstdlib>
#include <filesystem>

#include "engine/periodrule.h"
#include "files/skipfile.h"
#include "platform/fileio.h"
#include "platform/format.h"

namespace clx {

namespace {

// Names of the notebook pages, in the same order as SkipEditorPage; the page lambdas turn an index
// into the control path "nbExpert/<name>".
constexpr std::array<const char*, kSkipEditorPages> kPageNames{
    "exXdaIntro", "exDaysOfWeek", "exRecur", "exSpans", "exProgram", "exDates", "exExcept"};
// Help topics of the pages; 0: the editor's own.
constexpr std::array<int, kSkipEditorPages> kPageHelp{0, 271, 276, 291, 0, 281, 286};

// Weekday boxes, Sunday first: box i is bit i + 1 of header byte 0.
constexpr std::array<const char*, 7> kWeekdayBoxes{"cbSunday",   "cbMonday", "cbTuesday", "cbWednesday",
                                                   "cbThursday", "cbFriday", "cbSaturday"};
// Captions in the same Sunday-first order as kWeekdayBoxes; RefreshYear reuses them to list the
// ticked days off.
constexpr std::array<const char*, 7> kWeekdayCaptions{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                      "Thursday", "Friday", "Saturday"};
// Ties each holiday tick box to its caption and its header bit; LoadBoxes and HeaderFromBoxes walk
// this table in both directions.
struct HolidayBox {
    const char* name;
    const char* caption;
    SkipHoliday bit;
};
constexpr HolidayBox kHolidayBoxes[] = {
    {"cbEasterSunday", "Easter Sunday", hdEasterSunday}, {"cbGoodFriday", "Good Friday", hdGoodFriday},
    {"cbChristmasDay", "Christmas Day", hdChristmas},    {"cbNewYearsDay", "New Years Day", hdNewYear},
    {"cbEasterMonday", "Easter Monday", hdEasterMonday}, {"cbBoxingDay", "Boxing Day", hdBoxingDay},
};

constexpr const char* kLastTabs = "pcXdaLast";
constexpr const char* kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};
constexpr int kFirstYear = 1753;   // the year view follows the Gregorian Easter rules
// Upper bound shared by the year edit's range, SetYear and the constructor's check of the setup
// year.
constexpr int kLastYear = 9998;

// Name of the year table's field for a day of the month, e.g. DayField(7) is "D7"; the grid's
// cellStyle parses the number back out of the name.
std::string DayField(int day) { return "D" + std::to_string(day); }

// The first character of a UTF-8 text.
std::string FirstLetter(const std::string& s) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so the loop keeps a multi-byte first
    // letter whole instead of cutting it in half.
    if (s.empty()) return s;
    size_t n = 1;
    while (n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) ++n;
    return s.substr(0, n);
}

// The rules' reason without the sentence's "is ".
std::string ReasonText(std::string why) {
    // rfind at position 0 is a prefix test: "is Good Friday" becomes "Good Friday", and text
    // without the prefix comes back unchanged.
    if (why.rfind("is ", 0) == 0) why.erase(0, 3);
    return why;
}

// The grid of a rule table, with the check-box column last.
Grid& RuleGrid(Form& form, const char* name, MemTable& table, std::vector<GridColumn> columns, const std::string& page) {
    Grid& g = form.Add<Grid>(name);
    GridColumn use = GridColumn::Of("Use", "Use", 3);
    use.checkBox = true;
    columns.push_back(GridColumn::Of("Description", "Description", 64));
    columns.push_back(use);
    g.SetColumns(std::move(columns));
    g.SetTable(&table);
    g.SetStretchField("Description");
    g.SetParent(page);
    return g;
}

// The checks of a row before it is stored: a rule that could never match is refused.
void CheckRow(MemTable& t, SkipTable which) {
    // A field counts as entered only when it is not null.
    auto present = [&](const char* f) { return !t.FieldByName(f).IsNull(); };
    switch (which) {
        case SkipTable::Recurring: {
            const int64_t day = t.FieldByName("Day").AsInteger(), month = t.FieldByName("Month").AsInteger();
            if (!present("Month") || month < 1 || month > 12) throw TableError("Choose the month of the yearly day.");
            // Days are checked against a leap year, so 29 February is accepted as a yearly day;
            // for month 4 the limit is 30 and day 31 is refused with "(1 to 30)".
            if (!present("Day") || day < 1 || day > DaysInMonth(2000, static_cast<int>(month)))
                throw TableError("The day must be a day of " + std::string(kMonthNames[month - 1]) + " (1 to " +
                                 std::to_string(DaysInMonth(2000, static_cast<int>(month))) + ").");
            break;
        }
        case SkipTable::Single:
        case SkipTable::Inclusions:
            if (!present("Date")) throw TableError("Enter the date.");
            break;
        case SkipTable::Ranges:
            if (!present("DFrom") || !present("DTo")) throw TableError("Enter the first and the last day of the range.");
            // Only a start after the end is refused; a range whose first and last day are equal
            // passes as a one-day range.
            if (t.FieldByName("DFrom").AsDateTime() > t.FieldByName("DTo").AsDateTime())
                throw TableError("The range ends before it starts: the last day must not be before the first.");
            break;
    }
}

}  // namespace

// Each day gets exactly one mark in BuildYearView, so adding the weekly-off count to the named
// list counts no day twice.
int YearView::Closed() const { return weeklyOff + static_cast<int>(named.size()); }

// Works on copies so neither the caller's set nor its header changes; the header passed in
// replaces the copy's own.
YearView BuildYearView(const SkipSet& set, const SkipHeader& header, int year, const Locale& loc) {
    YearView v;
    v.year = year;
    // The reasons come from the engine, which names only an active set's days.
    auto rules = CreateSkipSet(std::make_shared<SkipFileRef>(), {});
    CopySkipSet(&set, rules.get());
    rules->header = header;
    rules->active = true;
    // The same without the weekday rule: what else closes a weekly day off.
    auto beyondWeek = CreateSkipSet(std::make_shared<SkipFileRef>(), {});
    CopySkipSet(rules.get(), beyondWeek.get());
    // Only the weekday bits are cleared, so holidays and the rule tables still close days in this
    // copy.
    beyondWeek->header.SetWeekdayBits(0);
    beyondWeek->active = true;
    for (int m = 1; m <= 12; ++m) {
        for (int d = 1; d <= 31; ++d) {
            YearMark& mark = v.marks[static_cast<size_t>(m - 1)][static_cast<size_t>(d - 1)];
            // No date exists for cells such as 31 April or 30 February; they are marked None and
            // skipped.
            const std::optional<TDateTime> date = TryEncodeDate(year, m, d);
            if (!date) {
                mark = YearMark::None;
                continue;
            }
            const int32_t day = WholeDays(*date);
            const std::string why = ClosedDayReason(rules.get(), false, day, loc);
            if (why.empty()) {
                mark = YearMark::Open;
                continue;
            }
            // A day closed on a ticked weekday is asked again without the weekday rule: a plain
            // ticked Sunday gets no other reason and becomes WeeklyOff, while Christmas Day on
            // that Sunday keeps the holiday reason and is Closed with weeklyOff set.
            const bool weekly = header.SkipsWeekday(DayOfWeek(day));
            const std::string other = weekly ? ClosedDayReason(beyondWeek.get(), false, day, loc) : why;
            if (other.empty()) {
                mark = YearMark::WeeklyOff;
                ++v.weeklyOff;
                continue;
            }
            mark = YearMark::Closed;
            v.named.push_back({day, ReasonText(other), weekly});
        }
    }
    return v;
}

// Members are set up in a fixed order: Build creates the boxes that LoadBoxes fills, and the
// baseline is taken last so the freshly loaded ticks do not count as a change.
TFWizXda::TFWizXda(SkipSet& set, UiServices& ui, SkipEditorSetup setup)
    : ModalWindow("TFWizXda"), set_(set), ui_(ui), setup_(std::move(setup)) {
    // A setup year outside kFirstYear..kLastYear, including the default 0, falls back to 2000.
    year_ = setup_.year >= kFirstYear && setup_.year <= kLastYear ? setup_.year : 2000;
    Build();
    SetEditorFileName({});
    LoadBoxes();
    TakeBaseline();
}

TFWizXda::~TFWizXda() = default;

void TFWizXda::Build() {
    SetCaption(kSkipEditorCaption);
    Notebook& nb = Add<Notebook>("nbExpert");
    for (const char* p : kPageNames) nb.AddPage(p);
    auto page = [](int index) { return std::string("nbExpert/") + kPageNames[static_cast<size_t>(index)]; };

    // The toolbar.
    AddCommand("acNew", "&New", "Ctrl+N", [this] { New(); }).SetHint("Start a new skip-date list, keeping the ticks");
    AddCommand("acOpen", "Open", "Ctrl+O", [this] { Open(); }).SetHint("Open a skip-date file");
    AddCommand("acSave", "&Save", "Ctrl+S", [this] { Save(); }).SetHint("Save the list as a skip-date file");
    AddCommand("acSaveAs", "Save &As Copy...", "", [this] { SaveAs(); })
        .SetHint("Save the list under a new name and go on editing the copy (a court's own file from a shipped one)");
    // These three actions dereference nav_ only when run; nav_ is created further down, before
    // BuildGrids registers the grids with it.
    Action& insert = AddCommand("acInsert", "Insert", "Ctrl+Ins", [this] { nav_->Insert(); });
    Action& remove = AddCommand("acDelete", "Delete", "Ctrl+Del", [this] { nav_->Delete(); });
    Action& post = AddCommand("acPost", "Post", "", [this] { nav_->Post(); });
    auto help = [this](int topic) {
        if (setup_.help) setup_.help(topic);
    };
    AddCommand("acHelp", "&Help", "F1", [this, help] {
        const int p = Get<Notebook>("nbExpert").PageIndex();
        // A page whose kPageHelp entry is 0, or a page index outside the table, gets the editor's
        // general help topic.
        const int topic = p >= 0 && p < kSkipEditorPages ? kPageHelp[static_cast<size_t>(p)] : 0;
        help(topic ? topic : kSkipEditorHelpTopic);
    });
    AddCommand("acHelpHolidays", "Help on World Holiday Dates", "", [help] { help(kHolidayDatesHelpTopic); });
    AddCommand("acCancel", "Cancel", "", [this] { Cancel(); }).SetHint("Close without saving");
    AddCommand("acExit", "Exit", "Alt+F4", [this] { Exit(); }).SetHint("Close, saving the changes first if you wish");
    nav_ = std::make_unique<TableNavigator>(ui_, insert, remove, post);

    // Page 0: the introduction is the guide text.
    Label& intro = Add<Label>("laXdaIntro");
    intro.SetCaption("A skip-date file names the days that calculations leave out: weekly days off, public "
                     "holidays, court vacations and other closures, and the days that are counted all the same.");
    intro.SetParent(page(xdIntro));

    // Page 1: weekdays and common holidays.
    Panel& week = Add<Panel>("gbDaysOfWeek");
    week.SetCaption(" Days of the Week ");
    week.SetParent(page(xdDaysOfWeek));
    for (size_t i = 0; i < kWeekdayBoxes.size(); ++i) {
        CheckBox& c = Add<CheckBox>(kWeekdayBoxes[i]);
        c.SetCaption(kWeekdayCaptions[i]);
        c.SetParent("gbDaysOfWeek");
    }
    Panel& holidays = Add<Panel>("gbHolidays");
    holidays.SetCaption(" Common Public Holidays ");
    holidays.SetParent(page(xdDaysOfWeek));
    for (const HolidayBox& h : kHolidayBoxes) {
        CheckBox& c = Add<CheckBox>(h.name);
        c.SetCaption(h.caption);
        c.SetParent("gbHolidays");
    }
    Get<CheckBox>("cbBoxingDay")
        .SetHint("NB - this means 26 December only. If it falls on a weekend then check whether there is an "
                 "additional public holiday.");

    // Both builders use nav_ and the page paths, so they must come after the navigator is created.
    BuildGrids();
    BuildYearPage();

    const GuidedControls controls = AddGuidedControls(*this);
    Button& back = controls.back;
    Button& next = controls.next;
    RichEdit& guide = controls.guide;

    // The handler is hooked before the page index is set below, so that first page change already
    // runs PageChanged with walk_ in place.
    nb.onPageChanged = [this] { PageChanged(); };
    GuidedDialog::Parts parts;
    parts.notebook = &nb;
    parts.back = &back;
    parts.next = &next;
    parts.lastPage = xdExcept;
    parts.passOver = [this] { return PassOver(); };
    walk_ = std::make_unique<GuidedDialog>(
        TWizCtrl(guide, &controls.bar, &controls.step, [this] { return GuideNumber(); }, setup_.guideFolder), parts);
    back.onClick = [this] { RunCommand([this] { Step(StepDirection::Back); }); };
    next.onClick = [this] { RunCommand([this] { Step(StepDirection::Next); }); };
    // The notebook starts on its last page; Next stays there and Back settles on the single
    // dates with the buttons set.
    nb.SetPageIndex(xdExcept);
    RunCommand([this] { walk_->Start(); });
}

void TFWizXda::BuildGrids() {
    auto page = [](int index) { return std::string("nbExpert/") + kPageNames[static_cast<size_t>(index)]; };
    std::vector<ComboItem> months;
    // The month column shows names but stores the month number, e.g. "March" is 3.
    for (int m = 1; m <= 12; ++m) months.push_back({kMonthNames[m - 1], m});
    GridColumn month = GridColumn::Of("Month", "Month", 12);
    month.pickList = std::move(months);
    RuleGrid(*this, "dbgXrc", set_.recurring, {GridColumn::Of("Day", "Day", 3), month}, page(xdRecur));
    const std::string& f = setup_.dateEntryFormat;
    // A title stored in the set wins; otherwise the caption is built from the date entry format.
    const std::string from = set_.fromTitle.empty() ? "From~" + f : set_.fromTitle;
    const std::string to = set_.toTitle.empty() ? "To~" + f : set_.toTitle;
    const std::string date = set_.dateTitle.empty() ? "Date~" + f : set_.dateTitle;
    RuleGrid(*this, "dbgXsp", set_.ranges, {GridColumn::Of("DFrom", from, 10, f), GridColumn::Of("DTo", to, 10, f)},
             page(xdSpans));
    RuleGrid(*this, "dbgXda", set_.single, {GridColumn::Of("Date", date, 10, f)}, page(xdDates));

    Notebook& tabs = Add<Notebook>(kLastTabs, true);
    tabs.AddPage("tsXdaInclusions", "Inclusions");
    tabs.AddPage("tsXdaYear", "Year View");
    tabs.SetParent(page(xdExcept));
    tabs.SetPageIndex(xdInclusionsTab);
    // The year view is rebuilt each time its tab is picked, so it reflects rules edited on the
    // other pages.
    tabs.onPageChanged = [this] {
        if (Get<Notebook>(kLastTabs).PageIndex() == xdYearTab) RunCommand([this] { RefreshYear(); });
    };
    RuleGrid(*this, "dbgXin", set_.inclusions, {GridColumn::Of("Date", date, 10, f)},
             std::string(kLastTabs) + "/tsXdaInclusions");

    // Each grid's table is the toolbar's while its page shows or the grid is entered; a row
    // that could never match is refused when it is posted.
    const std::pair<const char*, SkipTable> grids[] = {
        {"dbgXrc", SkipTable::Recurring}, {"dbgXsp", SkipTable::Ranges},
        {"dbgXda", SkipTable::Single},    {"dbgXin", SkipTable::Inclusions}};
    for (const auto& [name, which] : grids) {
        // Each table is registered with the navigator under its grid's name; entering the grid
        // makes it the toolbar's table.
        MemTable& t = set_.Table(which);
        nav_->AddGrid(name, t);
        Grid& g = Get<Grid>(name);
        g.onEnter = [this, n = std::string(name)] { nav_->GridEnter(n); };
        // Any earlier beforePost handler is kept and runs first; a TableError thrown by CheckRow
        // then stops the post.
        TableEvent before = t.handlers.beforePost;
        t.handlers.beforePost = [before, rule = which](MemTable& table) {
            if (before) before(table);
            CheckRow(table, rule);
        };
    }
}

void TFWizXda::BuildYearPage() {
    const std::string tab = std::string(kLastTabs) + "/tsXdaYear";
    // The edit's range matches SetYear's bounds; each change goes through SetYear.
    NumberEdit& year = Add<NumberEdit>("edXdaYear");
    year.SetCaption("Year");
    year.SetRange(kFirstYear, kLastYear);
    year.SetDisplayFormat("0");
    year.SetValue(year_);
    year.SetParent(tab);
    year.onChange = [this] {
        RunCommand([this] { SetYear(static_cast<int>(Get<NumberEdit>("edXdaYear").Value())); });
    };
    Add<Label>("laYearSummary").SetParent(tab);

    // One Month text field plus D1..D31, each holding the first letter of that date's weekday
    // name.
    yearTable_.AddField("Month", FieldType::String, 12);
    std::vector<GridColumn> columns{GridColumn::Of("Month", "Month", 11)};
    for (int d = 1; d <= 31; ++d) {
        yearTable_.AddField(DayField(d), FieldType::String, 4);
        GridColumn c = GridColumn::Of(DayField(d), std::to_string(d), 1);
        c.centred = true;
        columns.push_back(c);
    }
    Grid& grid = Add<Grid>("dbgXyr");
    grid.SetColumns(std::move(columns));
    grid.SetTable(&yearTable_);
    grid.SetReadOnly(true);
    grid.SetHint("Grey: a weekly day off. Red: closed by a holiday or another rule (listed below).");
    grid.SetParent(tab);
    // Grid rows line up with months because RefreshYear loads exactly twelve rows in month order;
    // row 0 is January.
    grid.cellStyle = [this](std::string_view field, int row, bool, bool) {
        CellStyle s;
        // The Month column and any field not of the form "D<n>" keep the default style.
        if (field.size() < 2 || field[0] != 'D' || row < 0 || row >= 12) return s;
        // E.g. field "D17" gives d = 17, which reads marks[row][16].
        const int d = std::atoi(std::string(field.substr(1)).c_str());
        if (d < 1 || d > 31) return s;
        switch (view_.marks[static_cast<size_t>(row)][static_cast<size_t>(d - 1)]) {
            // Every day has colours of its own, so the current row's highlight hides no mark.
            case YearMark::None: s.background.role = CellColour::Role::ButtonFace; break;
            case YearMark::Open:
                s.background.role = CellColour::Role::Window;
                s.text = CellColour::Fixed(0, 0, 0);
                break;
            case YearMark::WeeklyOff:
                s.background = CellColour::Fixed(218, 218, 218);
                s.text = CellColour::Fixed(90, 90, 90);
                break;
            case YearMark::Closed:
                s.background = CellColour::Fixed(232, 110, 100);
                s.text = CellColour::Fixed(255, 255, 255);
                s.bold = true;
                break;
        }
        return s;
    };

    closedTable_.AddField("Date", FieldType::Date);
    closedTable_.AddField("Reason", FieldType::String, 255);
    Grid& list = Add<Grid>("dbgXcl");
    // The date column prefixes the entry format with the weekday, so each closed day shows its day
    // name.
    list.SetColumns({GridColumn::Of("Date", "Closed Day", 16, "ddd " + setup_.dateEntryFormat),
                     GridColumn::Of("Reason", "Why", 64)});
    list.SetTable(&closedTable_);
    list.SetReadOnly(true);
    list.SetStretchField("Reason");
    list.SetParent(tab);
}

void TFWizXda::SetYear(int year) {
    // Years outside the edit's range are ignored and leave the shown year unchanged.
    if (year < kFirstYear || year > kLastYear) return;
    year_ = year;
    NumberEdit& edit = Get<NumberEdit>("edXdaYear");
    // The edit is written only when it differs, so a call that started from the edit's own change
    // does not set it again.
    if (static_cast<int>(edit.Value()) != year) edit.SetValue(year);
    RefreshYear();
}

void TFWizXda::RefreshYear() {
    // Uses the boxes as ticked now, not the set's stored header, so unsaved ticks already show in
    // the calendar.
    view_ = BuildYearView(set_, HeaderFromBoxes(), year_, setup_.locale);
    std::vector<std::vector<Value>> rows;
    for (int m = 1; m <= 12; ++m) {
        std::vector<Value> row{std::string(kMonthNames[m - 1])};
        for (int d = 1; d <= 31; ++d) {
            const std::optional<TDateTime> date = TryEncodeDate(year_, m, d);
            // Dates that do not exist get an empty cell, matching their None mark.
            row.emplace_back(date ? FirstLetter(FormatDateTime("ddd", *date, setup_.locale)) : std::string());
        }
        rows.push_back(std::move(row));
    }
    yearTable_.LoadRows(std::move(rows));
    std::vector<std::vector<Value>> closed;
    for (const NamedClosedDay& c : view_.named)
        closed.push_back({static_cast<double>(c.day), c.reason + (c.weeklyOff ? " (also a weekly day off)" : "")});
    closedTable_.LoadRows(std::move(closed));

    std::string offDays;
    for (size_t i = 0; i < kWeekdayBoxes.size(); ++i) {
        if (!Get<CheckBox>(kWeekdayBoxes[i]).Checked()) continue;
        if (!offDays.empty()) offDays += ", ";
        offDays += kWeekdayCaptions[i];
    }
    // E.g. 104 weekly days off and 6 named days give "<year>: 110 closed days - 104 weekly days
    // off (Saturday, Sunday) and 6 other closed days, listed below."
    std::string text = std::to_string(view_.year) + ": " + std::to_string(view_.Closed()) + " closed days";
    if (view_.Closed() > 0) {
        text += " - " + std::to_string(view_.weeklyOff) + " weekly days off" +
                (offDays.empty() ? std::string() : " (" + offDays + ")") + " and " +
                std::to_string(view_.named.size()) + " other closed days, listed below.";
    } else {
        text += ".";
    }
    text += " Only saved rules reach the sheets.";
    Get<Label>("laYearSummary").SetCaption(text);
}

void TFWizXda::SetEditorFileName(const std::string& name) {
    fileName_ = name;
    // The path keeps its own letter case: on this system two spellings are two files.
    SetCaption(!name.empty() && IsRegularFile(name) ? std::string(kSkipEditorCaption) + " (" + name + ")"
                                                    : std::string(kSkipEditorCaption));
}

void TFWizXda::LoadBoxes() {
    for (size_t i = 0; i < kWeekdayBoxes.size(); ++i)
        Get<CheckBox>(kWeekdayBoxes[i]).SetChecked(set_.header.SkipsWeekday(static_cast<int>(i) + 1));
    for (const HolidayBox& h : kHolidayBoxes) Get<CheckBox>(h.name).SetChecked(set_.header.SkipsHoliday(h.bit));
}

SkipHeader TFWizXda::HeaderFromBoxes() const {
    // Starts from the stored header so every bit the boxes do not cover is kept as it is.
    SkipHeader h = set_.header;
    for (size_t i = 0; i < kWeekdayBoxes.size(); ++i)
        h.SetWeekday(static_cast<int>(i) + 1, Get<CheckBox>(kWeekdayBoxes[i]).Checked());
    for (const HolidayBox& b : kHolidayBoxes) h.SetHoliday(b.bit, Get<CheckBox>(b.name).Checked());
    return h;
}

void TFWizXda::StoreBoxes() { set_.header = HeaderFromBoxes(); }

// xdProgram is passed over when stepping through the pages.
PassOverSet TFWizXda::PassOver() const { return PassOverSet::Of(8, {xdProgram}); }

// E.g. the xdRecur page, index 2, gives guide number 120030.
int32_t TFWizXda::GuideNumber() const { return 120000 + 10 * (Get<Notebook>("nbExpert").PageIndex() + 1); }

void TFWizXda::Step(StepDirection direction) { walk_->Step(direction); }

void TFWizXda::PageChanged() {
    // The page's grid is the one the toolbar's Insert, Delete and Post act on.
    const int p = Get<Notebook>("nbExpert").PageIndex();
    // Pages without a grid give nullptr, so the toolbar's row commands have no table there.
    MemTable* table = p == xdRecur    ? &set_.recurring
                      : p == xdSpans  ? &set_.ranges
                      : p == xdDates  ? &set_.single
                      : p == xdExcept ? &set_.inclusions
                                      : nullptr;
    nav_->SetTable(table);
    // walk_ is checked because a page change can come before Build has created the guided dialog.
    if (walk_) walk_->ShowGuideText();
    if (p == xdExcept && Get<Notebook>(kLastTabs).PageIndex() == xdYearTab) RefreshYear();
}

// Puts the box bits into the header just long enough to serialize, then restores the stored
// header, also when serialization throws; the ticks thus count as changes without being stored.
std::vector<uint8_t> TFWizXda::Image() const {
    SkipHeader saved = set_.header;
    set_.header = HeaderFromBoxes();
    std::vector<uint8_t> image;
    try {
        image = SkipFileImage(set_);
    } catch (...) {
        set_.header = saved;
        throw;
    }
    set_.header = saved;
    return image;
}

void TFWizXda::TakeBaseline() { baseline_ = Image(); }

bool TFWizXda::Modified() const {
    // A table still in insert or edit state counts as a change even when the serialized bytes
    // equal the baseline.
    for (SkipTable t : {SkipTable::Recurring, SkipTable::Single, SkipTable::Inclusions, SkipTable::Ranges})
        if (set_.Table(t).State() != TableState::Browse) return true;
    return Image() != baseline_;
}

bool TFWizXda::PostEdits() {
    // Stops at the first table whose pending row cannot be posted, leaving the later tables as
    // they are.
    for (SkipTable which : {SkipTable::Recurring, SkipTable::Single, SkipTable::Inclusions, SkipTable::Ranges})
        if (!PostPending(set_.Table(which), ui_)) return false;
    return true;
}

bool TFWizXda::SettleUnsaved() {
    if (!Modified()) return true;
    // Yes returns whatever Save returns, so a cancelled or failed save keeps the caller from going
    // on.
    switch (ui_.Confirm(kSaveChangesQuestion, kSkipEditorCaption)) {
        case ConfirmResult::Yes:
            return Save();
        case ConfirmResult::No:
            // No drops only rows still being edited; rows already posted stay in the set.
            for (SkipTable t : {SkipTable::Recurring, SkipTable::Single, SkipTable::Inclusions, SkipTable::Ranges})
                if (set_.Table(t).State() != TableState::Browse) set_.Table(t).Cancel();
            return true;
        case ConfirmResult::Cancel:
            break;
    }
    return false;
}

void TFWizXda::New() {
    if (!SettleUnsaved()) return;
    SetEditorFileName({});
    // The rule lists are emptied while the ticks stay on screen; StoreBoxes then writes them into
    // the new set's header.
    ClearSkipRules(set_, true);
    // The ticks shown stay and are part of the new set; only the lists are emptied.
    StoreBoxes();
    // The new set becomes the baseline, so an untouched new list does not ask to be saved.
    TakeBaseline();
    if (Get<Notebook>("nbExpert").PageIndex() == xdExcept) RefreshYear();
}

bool TFWizXda::Open() {
    if (!SettleUnsaved()) return false;
    FileDialogOptions o;
    o.title = "Open Skip-Dates File";
    o.filter = std::string(kEditorOpenSkipFilter);
    o.initialDir = setup_.dataFolder;
    o.fileName = fileName_;
    const std::optional<std::string> chosen = ui_.OpenFileDialog(o);
    if (!chosen) return false;
    // The file is read whole before the rules are cleared: one that cannot be read changes nothing.
    SkipReadReport report;
    if (!LoadSkipFile(*chosen, &set_, nullptr, &report)) {
        ui_.Error("The skip-date file could not be read:|" + *chosen + "|" + report.fileError);
        return false;
    }
    SetEditorFileName(*chosen);
    // Ticks are reloaded from the header just read, and the baseline follows, so the opened file
    // starts unmodified.
    LoadBoxes();
    TakeBaseline();
    if (Get<Notebook>("nbExpert").PageIndex() == xdExcept) RefreshYear();
    // A partly read file stays open with the unread parts empty; the warning comes after the
    // baseline, so those empty parts are not reported as a change.
    if (!report.Complete())
        ui_.Error("Parts of the skip-date file could not be read and are left empty:|" + *chosen + "|" +
                  report.Summary() + "|Check the rules before you save the file again.");
    return true;
}

bool TFWizXda::WriteTo(const std::string& path) {
    // The ticks are stored in the header before writing, so the file matches what the boxes show.
    StoreBoxes();
    try {
        SaveSkipFile(path, set_);
    } catch (const std::exception& e) {
        ui_.Error("The skip-date file could not be saved:|" + path + "|" + e.what());
        return false;
    }
    // File name and baseline change only after a successful write; a failed save keeps the old
    // name and leaves the editor modified.
    SetEditorFileName(path);
    TakeBaseline();
    return true;
}

bool TFWizXda::Save() {
    // A pending row that cannot be posted ends the save before any dialog appears.
    if (!PostEdits()) return false;
    if (!setup_.saveNotice.empty()) ui_.Information(setup_.saveNotice, "Save Skip-Dates File");
    FileDialogOptions o;
    o.title = "Save Skip-Dates File";
    o.filter = std::string(kEditorSaveSkipFilter);
    o.initialDir = setup_.dataFolder;
    o.fileName = fileName_;
    o.defaultExt = std::string(kSkipFileExt);
    const std::optional<std::string> chosen = ui_.SaveFileDialog(o);
    if (!chosen) return false;
    return WriteTo(*chosen);
}

bool TFWizXda::SaveAs() {
    if (!PostEdits()) return false;
    FileDialogOptions o;
    o.title = "Save a Copy As";
    o.filter = std::string(kEditorSaveSkipFilter);
    o.initialDir = setup_.dataFolder;
    // A copy goes to the data folder under a new name, never over the file it came from.
    const std::string stem = std::filesystem::path(fileName_).stem().string();
    if (!stem.empty())
        o.fileName = (std::filesystem::path(setup_.dataFolder) / (stem + " copy." + std::string(kSkipFileExt))).string();
    o.defaultExt = std::string(kSkipFileExt);
    const std::optional<std::string> chosen = ui_.SaveFileDialog(o);
    if (!chosen) return false;
    return WriteTo(*chosen);
}

void TFWizXda::Exit() {
    if (!SettleUnsaved()) return;
    // A set never saved has no file for the sheet to read: the sheet keeps the file it had.
    CloseWith(!fileName_.empty() && IsRegularFile(fileName_) ? ModalResult::Ok : ModalResult::Cancel);
}

void TFWizXda::Cancel() {
    // Only rows still being edited are cancelled; the modal result tells the caller to ignore the
    // set.
    for (SkipTable t : {SkipTable::Recurring, SkipTable::Single, SkipTable::Inclusions, SkipTable::Ranges})
        if (set_.Table(t).State() != TableState::Browse) set_.Table(t).Cancel();
    CloseWith(ModalResult::Cancel);
}

void TFWizXda::Dismiss() {
    if (!Modified()) {
        CloseWith(ModalResult::Cancel);
        return;
    }
    switch (ui_.Confirm(kSaveChangesQuestion, kSkipEditorCaption)) {
        case ConfirmResult::Yes:
            // The editor closes only when the file was really written; a cancelled or failed save
            // keeps it open.
            if (Save()) CloseWith(ModalResult::Ok);
            return;
        case ConfirmResult::No:
            Cancel();
            return;
        case ConfirmResult::Cancel:
            return;
    }
}

// Shows the exception text to the user as an error.
void TFWizXda::CommandFailed(const std::exception& e) {
    ui_.Error(e.what());
}

std::optional<std::string> RunSkipDatesEditor(SkipSet& set, const std::string& fileName, UiServices& ui,
                                              SkipEditorSetup setup) {
    // The constructor has already loaded the boxes and taken the baseline from the same set, so
    // loading the boxes again does not make the editor look modified.
    TFWizXda editor(set, ui, std::move(setup));
    editor.SetEditorFileName(fileName);
    editor.LoadBoxes();
    // The name returned is the one current at closing, which Open, Save or SaveAs may have changed
    // from fileName.
    if (!ui.ShowModal(editor) || editor.Result() != ModalResult::Ok) return std::nullopt;
    return editor.EditorFileName();
}

}  // namespace clx

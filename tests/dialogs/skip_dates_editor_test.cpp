#include "dialogs/skip_dates_editor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "files/skipfile.h"
#include "platform/fake_ui.h"
#include "sheets/grid_edit.h"

namespace clx {
namespace {

namespace fs = std::filesystem;

constexpr const char* kNotice = "Save it in the data folder.";

class SkipDatesEditorTest : public ::testing::Test {
protected:
    SkipDatesEditorTest() {
        dir = fs::temp_directory_path() / ("clx_xda_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        set = CreateSkipSet(std::make_shared<SkipFileRef>(), "yyyy-mm-dd");
    }
    ~SkipDatesEditorTest() override { fs::remove_all(dir); }

    std::unique_ptr<TFWizXda> Open(const std::string& fileName = {}) {
        SkipEditorSetup s;
        s.guideFolder = (dir / "guide").string();
        s.dataFolder = dir.string();
        s.saveNotice = kNotice;
        s.dateEntryFormat = "yyyy-mm-dd";
        s.year = 2026;
        auto e = std::make_unique<TFWizXda>(*set, ui, s);
        e->SetEditorFileName(fileName);
        e->LoadBoxes();
        return e;
    }
    // A file written from a set with the header bytes and one single date.
    std::string File(const char* name, uint8_t weekdays, uint8_t holidays, bool withDate = true) {
        auto s = CreateSkipSet(std::make_shared<SkipFileRef>(), "yyyy-mm-dd");
        s->header.SetWeekdayBits(weekdays);
        s->header.SetHolidayBits(holidays);
        if (withDate) AddRow(s->single, {EncodeDate(2026, 6, 1)}, "Court closed");
        const std::string path = (dir / name).string();
        SaveSkipFile(path, *s);
        return path;
    }
    static void AddRow(MemTable& t, std::vector<double> dates, const char* description) {
        t.Append();
        const char* fields[] = {t.FieldIndex("DFrom") >= 0 ? "DFrom" : "Date", "DTo"};
        for (size_t i = 0; i < dates.size(); ++i) t.FieldByName(fields[i]).SetDateTime(dates[i]);
        t.FieldByName("Description").SetString(description);
        t.Post();
    }
    SkipHeader Saved(const std::string& path) {
        auto s = CreateSkipSet(std::make_shared<SkipFileRef>(), "yyyy-mm-dd");
        EXPECT_TRUE(LoadSkipFile(path, s.get()));
        return s->header;
    }
    static std::string PageName(TFWizXda& e) { return e.Get<Notebook>("nbExpert").PageName(); }
    static int PageOf(TFWizXda& e) { return e.Get<Notebook>("nbExpert").PageIndex(); }

    fs::path dir;
    FakeUi ui;
    std::unique_ptr<SkipSet> set;
};

// The editor opens on the single dates with both buttons live; Back and Next walk over the
// empty page 4, and the counter counts the six pages shown.
TEST_F(SkipDatesEditorTest, WalksThePagesOverThePassedOverOne) {
    auto e = Open();
    EXPECT_EQ(PageName(*e), "exDates");
    EXPECT_TRUE(e->Get<Button>("sbBack").Enabled());
    EXPECT_TRUE(e->Get<Button>("sbNext").Enabled());
    EXPECT_EQ(e->Get<Label>("laStep").Caption(), "Step 5 of 6");
    EXPECT_TRUE(e->Get<Action>("acInsert").Enabled()) << "the single dates' grid is the toolbar's";

    struct Case { int from; StepDirection dir; int to; const char* step; bool back, next; };
    const Case cases[] = {
        {xdSpans, StepDirection::Next, xdDates, "Step 5 of 6", true, true},
        {xdDates, StepDirection::Back, xdSpans, "Step 4 of 6", true, true},
        {xdDates, StepDirection::Next, xdExcept, "Step 6 of 6", true, false},
        {xdExcept, StepDirection::Next, xdExcept, "Step 6 of 6", true, false},
        {xdDaysOfWeek, StepDirection::Back, xdIntro, "Step 1 of 6", false, true},
        {xdIntro, StepDirection::Back, xdIntro, "Step 1 of 6", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        e->Get<Notebook>("nbExpert").SetPageIndex(c.from);
        e->Step(c.dir);
        EXPECT_EQ(PageOf(*e), c.to);
        EXPECT_EQ(e->Get<Label>("laStep").Caption(), c.step);
        EXPECT_EQ(e->Get<Button>("sbBack").Enabled(), c.back);
        EXPECT_EQ(e->Get<Button>("sbNext").Enabled(), c.next);
    }
    EXPECT_EQ(e->GuideNumber(), 120010);
    EXPECT_TRUE(e->Get<RichEdit>("redWiz").Text().PlainText().empty()) << "no guide file: an empty box";
    EXPECT_FALSE(e->Get<Action>("acInsert").Enabled()) << "the introduction has no grid";
}

// The boxes follow the header's bits when a file is opened, and the caption names the file;
// New keeps the ticks, empties the lists and names no file; saving writes the ticks' bits.
TEST_F(SkipDatesEditorTest, BoxesHeaderBitsAndCaption) {
    const std::string christmas = File("Christmas Only.skx", 0, 1u << 3);
    auto e = Open();
    ui.QueueOpenResult(christmas);
    ASSERT_TRUE(e->Open());
    EXPECT_EQ(e->Caption(), "Skip-Dates Editor (" + christmas + ")") << "the path in its own letter case";
    for (const char* box : {"cbEasterSunday", "cbGoodFriday", "cbChristmasDay", "cbNewYearsDay", "cbEasterMonday",
                            "cbBoxingDay", "cbSunday", "cbSaturday"})
        EXPECT_EQ(e->Get<CheckBox>(box).Checked(), std::string(box) == "cbChristmasDay") << box;
    EXPECT_EQ(set->single.RecordCount(), 1);
    EXPECT_FALSE(e->Modified()) << "as opened";

    e->Get<CheckBox>("cbChristmasDay").UserSetChecked(false);
    e->Get<CheckBox>("cbSunday").UserSetChecked(true);
    e->Get<CheckBox>("cbSaturday").UserSetChecked(true);
    EXPECT_EQ(set->header.HolidayBits(), 1u << 3) << "a tick changes only the box until it is stored";
    EXPECT_TRUE(e->Modified());
    ui.QueueAnswer(ConfirmResult::No);   // the changes are not kept
    e->New();
    EXPECT_EQ(e->Caption(), "Skip-Dates Editor");
    EXPECT_TRUE(e->EditorFileName().empty());
    EXPECT_TRUE(set->single.IsEmpty());
    EXPECT_TRUE(e->Get<CheckBox>("cbSaturday").Checked() && e->Get<CheckBox>("cbSunday").Checked());
    EXPECT_EQ(set->header.WeekdayBits(), (1u << 1) | (1u << 7)) << "New stores the ticks";
    EXPECT_EQ(set->header.HolidayBits(), 0);

    // Saving over an existing file: the notice, the dialog, then the file replaced unasked.
    ui.ClearCalls();
    ui.QueueSaveResult(christmas);
    ASSERT_TRUE(e->Save());
    EXPECT_EQ(ui.Texts(UiCallKind::Information), std::vector<std::string>{kNotice});
    EXPECT_TRUE(ui.Texts(UiCallKind::Confirm).empty());
    const SkipHeader h = Saved(christmas);
    EXPECT_EQ(h.WeekdayBits(), 0x82);
    EXPECT_EQ(h.HolidayBits(), 0);
    EXPECT_EQ(e->Caption(), "Skip-Dates Editor (" + christmas + ")");
}

// Exit closes with OK and Cancel with Cancel; with unsaved changes Exit, Escape and the close
// box ask first, and only a save that happened lets Yes close.
TEST_F(SkipDatesEditorTest, ExitCancelAndTheUnsavedChangesQuestion) {
    const std::string court = File("court.skx", 0x82, 0);
    enum class Do { Exit, Cancel, Dismiss };
    struct Case {
        const char* what;
        Do command;
        bool change;
        std::vector<ConfirmResult> answers;
        std::optional<std::string> saveAs;
        bool closed;
        ModalResult result;
        int rowsOnDisk;
    };
    const Case cases[] = {
        {"nothing changed: Exit", Do::Exit, false, {}, {}, true, ModalResult::Ok, 1},
        {"nothing changed: Escape", Do::Dismiss, false, {}, {}, true, ModalResult::Cancel, 1},
        {"Cancel drops the changes unasked", Do::Cancel, true, {}, {}, true, ModalResult::Cancel, 1},
        {"Exit, No: closed, the file as it was", Do::Exit, true, {ConfirmResult::No}, {}, true, ModalResult::Ok, 1},
        {"Exit, Yes, the save dialog cancelled", Do::Exit, true, {ConfirmResult::Yes}, std::nullopt, false,
         ModalResult::Cancel, 1},
        {"Exit, Cancel", Do::Exit, true, {ConfirmResult::Cancel}, {}, false, ModalResult::Cancel, 1},
        {"Escape, Yes, saved", Do::Dismiss, true, {ConfirmResult::Yes}, court, true, ModalResult::Ok, 2},
        {"Escape, No", Do::Dismiss, true, {ConfirmResult::No}, {}, true, ModalResult::Cancel, 1},
        {"Escape, Cancel", Do::Dismiss, true, {ConfirmResult::Cancel}, {}, false, ModalResult::Cancel, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        File("court.skx", 0x82, 0);
        ASSERT_TRUE(LoadSkipFile(court, set.get()));
        ui = FakeUi();
        auto e = Open(court);
        if (c.change) AddRow(set->single, {EncodeDate(2026, 12, 29)}, "Closure day");
        for (ConfirmResult a : c.answers) ui.QueueAnswer(a);
        ui.QueueSaveResult(c.saveAs);
        switch (c.command) {
            case Do::Exit: e->Exit(); break;
            case Do::Cancel: e->Cancel(); break;
            case Do::Dismiss: e->Dismiss(); break;
        }
        EXPECT_EQ(ui.Texts(UiCallKind::Confirm).size(), c.answers.size());
        EXPECT_EQ(e->Closed(), c.closed);
        if (c.closed) EXPECT_EQ(e->Result(), c.result);
        else EXPECT_EQ(set->single.RecordCount(), 2) << "what was typed is still there";
        auto disk = CreateSkipSet(std::make_shared<SkipFileRef>(), "");
        ASSERT_TRUE(LoadSkipFile(court, disk.get()));
        EXPECT_EQ(disk->single.RecordCount(), c.rowsOnDisk);
    }
    // A list never saved has no file a sheet could read: Exit leaves as a Cancel.
    ui = FakeUi();
    auto fresh = Open();
    fresh->Exit();
    EXPECT_TRUE(fresh->Closed());
    EXPECT_EQ(fresh->Result(), ModalResult::Cancel);
}

// A file that cannot be read or written is named in an error and nothing typed is lost; a
// damaged file loads as far as its parts allow and says which did not; rows that could never
// match and dates that are not dates are refused in the grid.
TEST_F(SkipDatesEditorTest, BadFilesAndBadRows) {
    auto e = Open();
    AddRow(set->single, {EncodeDate(2026, 12, 29)}, "Closure day");
    // Open, unsaved changes dropped (No), of a folder instead of a file.
    ui.QueueAnswer(ConfirmResult::No);
    ui.QueueOpenResult(dir.string());
    EXPECT_FALSE(e->Open());
    ASSERT_EQ(ui.Texts(UiCallKind::Error).size(), 1u);
    EXPECT_NE(ui.Texts(UiCallKind::Error)[0].find(dir.string()), std::string::npos);
    EXPECT_EQ(set->single.RecordCount(), 1) << "nothing cleared";

    // Saving into a folder that does not exist.
    ui.ClearCalls();
    const std::string nowhere = (dir / "missing" / "court.skx").string();
    ui.QueueSaveResult(nowhere);
    EXPECT_FALSE(e->Save());
    ASSERT_EQ(ui.Texts(UiCallKind::Error).size(), 1u);
    EXPECT_NE(ui.Texts(UiCallKind::Error)[0].find(nowhere), std::string::npos);
    EXPECT_FALSE(e->Closed());
    EXPECT_TRUE(e->EditorFileName().empty());
    EXPECT_TRUE(e->Modified()) << "still unsaved";
    EXPECT_EQ(set->single.RecordCount(), 1);

    // A file cut short after its header and first list.
    const std::string whole = File("whole.skx", 0x82, 1u << 3);
    std::ifstream in(whole, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    auto sample = CreateSkipSet(std::make_shared<SkipFileRef>(), "");
    AddRow(sample->single, {EncodeDate(2026, 6, 1)}, "Court closed");
    sample->header.SetWeekdayBits(0x82);
    sample->header.SetHolidayBits(1u << 3);
    const size_t cut = SkipFileImage(*sample).size() - 40;
    const std::string damaged = (dir / "damaged.skx").string();
    std::ofstream(damaged, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(cut));
    ui.ClearCalls();
    ui.QueueAnswer(ConfirmResult::No);
    ui.QueueOpenResult(damaged);
    EXPECT_TRUE(e->Open());
    EXPECT_TRUE(e->Get<CheckBox>("cbChristmasDay").Checked()) << "the header loaded";
    EXPECT_TRUE(e->Get<CheckBox>("cbSaturday").Checked());
    ASSERT_EQ(ui.Texts(UiCallKind::Error).size(), 1u);
    EXPECT_NE(ui.Texts(UiCallKind::Error)[0].find("damaged.skx"), std::string::npos);

    // Rows: refused when posted, the table as it was.
    struct RowCase { const char* grid; std::vector<std::pair<const char*, CellEntry>> cells; const char* says; };
    const RowCase rows[] = {
        {"dbgXrc", {{"Day", CellEntry::Typed("30")}, {"Month", CellEntry::Chosen(2)}}, "February (1 to 29)"},
        {"dbgXrc", {{"Day", CellEntry::Typed("5")}}, "month"},
        {"dbgXsp", {{"DFrom", CellEntry::Typed("2026-08-31")}, {"DTo", CellEntry::Typed("2026-08-01")}},
         "ends before it starts"},
        {"dbgXda", {{"Description", CellEntry::Typed("no date")}}, "Enter the date"},
    };
    for (const RowCase& r : rows) {
        SCOPED_TRACE(r.grid);
        Grid& g = e->Get<Grid>(r.grid);
        MemTable& t = *g.Table();
        const int before = t.RecordCount();
        std::vector<std::string> shown;
        auto show = [&](const std::string& m) { shown.push_back(m); };
        t.Append();
        for (const auto& [field, entry] : r.cells)
            ASSERT_TRUE(GridWriteCell(t, -1, *g.ColumnOf(field), t.FieldIndex(field), entry, Locale::Default(), show));
        EXPECT_FALSE(GridPost(t, show));
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].find(r.says), std::string::npos) << shown[0];
        GridCancel(t);
        EXPECT_EQ(t.RecordCount(), before);
    }
    Grid& dates = e->Get<Grid>("dbgXda");
    std::vector<std::string> shown;
    dates.Table()->Append();
    EXPECT_FALSE(GridWriteCell(*dates.Table(), -1, *dates.ColumnOf("Date"), 0, CellEntry::Typed("31/31/2026"),
                               Locale::Default(), [&](const std::string& m) { shown.push_back(m); }));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("yyyy-mm-dd"), std::string::npos) << shown[0];
    GridCancel(*dates.Table());
}

// The year view marks the weekly days off and names every other closed day with the rules'
// reason, a holiday on a weekly day off included; it follows the ticks before they are saved.
TEST_F(SkipDatesEditorTest, YearViewMarksAndNamesClosedDays) {
    set->header.SetWeekdayBits((1u << 1) | (1u << 7));
    set->header.SetHoliday(hdGoodFriday, true);
    set->header.SetHoliday(hdBoxingDay, true);
    AddRow(set->single, {EncodeDate(2026, 12, 29)}, "Court closure");
    AddRow(set->ranges, {EncodeDate(2026, 8, 3), EncodeDate(2026, 8, 7)}, "Summer vacation");
    AddRow(set->inclusions, {EncodeDate(2026, 3, 7)}, "Saturday sitting");
    auto e = Open();
    e->SetYear(2026);
    const YearView& v = e->ShownYear();
    auto mark = [&](int m, int d) { return v.marks[static_cast<size_t>(m - 1)][static_cast<size_t>(d - 1)]; };
    EXPECT_EQ(mark(2, 30), YearMark::None);
    EXPECT_EQ(mark(3, 7), YearMark::Open) << "the inclusion opens a Saturday";
    EXPECT_EQ(mark(3, 8), YearMark::WeeklyOff);
    EXPECT_EQ(mark(4, 3), YearMark::Closed) << "Good Friday";
    EXPECT_EQ(mark(4, 6), YearMark::Open) << "Easter Monday is not ticked";
    EXPECT_EQ(mark(8, 5), YearMark::Closed);
    EXPECT_EQ(mark(12, 26), YearMark::Closed) << "Boxing Day on a Saturday is named";
    EXPECT_EQ(v.weeklyOff, 104 - 1 - 1);   // less the inclusion and Boxing Day
    ASSERT_EQ(v.named.size(), 1u + 5u + 1u + 1u);
    EXPECT_EQ(v.named[0].reason, "Good Friday");
    EXPECT_EQ(v.named[1].reason.rfind("in the skipped range \"Summer vacation\"", 0), 0u) << v.named[1].reason;
    EXPECT_TRUE(v.named[6].weeklyOff);
    EXPECT_EQ(v.named[6].reason, "Boxing Day");
    EXPECT_EQ(v.named[7].reason, "a skipped date (\"Court closure\")");
    const MemTable& list = *e->Get<Grid>("dbgXcl").Table();
    EXPECT_EQ(list.RecordCount(), 8);
    EXPECT_EQ(std::get<std::string>(list.RowValues(6)[1]), "Boxing Day (also a weekly day off)");
    EXPECT_NE(e->Get<Label>("laYearSummary").Caption().find("2026: 110 closed days - 102 weekly days off (Sunday, Saturday)"),
              std::string::npos)
        << e->Get<Label>("laYearSummary").Caption();

    // Another year, and an unsaved tick.
    e->Get<CheckBox>("cbEasterMonday").UserSetChecked(true);
    e->SetYear(2027);
    EXPECT_EQ(e->ShownYear().year, 2027);
    EXPECT_EQ(e->ShownYear().marks[2][28], YearMark::Closed) << "Easter Monday 29 March 2027";
    EXPECT_FALSE(set->header.SkipsHoliday(hdEasterMonday));
}

// EditSkipFile with the editor: Exit after a save hands the saved name back, and the set
// given is what was saved.
TEST_F(SkipDatesEditorTest, EditSkipFileTakesTheSavedFile) {
    const std::string out = (dir / "new court.skx").string();
    ui.onShowModal = [&](ModalForm& f) {
        auto& e = dynamic_cast<TFWizXda&>(f);
        e.Get<CheckBox>("cbSaturday").UserSetChecked(true);
        ui.QueueSaveResult(out);
        EXPECT_TRUE(e.Save());
        e.Exit();
        return true;
    };
    SkipEditorSetup setup;
    setup.dateEntryFormat = "yyyy-mm-dd";
    SkipEditor editor = [&](SkipSet& s, const std::string& name) { return RunSkipDatesEditor(s, name, ui, setup); };
    EXPECT_EQ(EditSkipFile(set.get(), "", editor, "yyyy-mm-dd"), out);
    EXPECT_TRUE(set->header.SkipsWeekday(7));
    EXPECT_TRUE(Saved(out).SkipsWeekday(7));
}

}  // namespace
}  // namespace clx

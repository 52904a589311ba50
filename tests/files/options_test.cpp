/*
 * Tests for the options and links files: how the fixed 1024-byte header lays out its fields, how
 * the option tables fill in defaults, sort keys and unique keys when a row is posted, and how
 * whole images are written, packed, loaded and rebuilt. Most tests build state through AddRow,
 * which appends, sets fields and posts so that each table's own post logic runs. They read it back
 * through Column, which flattens one field into strings. File tests write images into a per-test
 * temporary folder and check the LoadOptions report section by section, including the fallback to
 * the factory file and what survives damaged or missing sections. The last tests check the factory
 * files the build places in its resource folder.
 */
#include "files/options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "engine/julian.h"
#include "files/bytestream.h"
#include "platform/fileio.h"
#include "files/tablestream.h"
#include "platform/fake_ui.h"

namespace clx {
namespace {

namespace fs = std::filesystem;

// Gives each test its own empty folder, named after the test and removed before and after, so
// files left by one test or run cannot be found by another.
class OptionsFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("clx_options_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path Path(const std::string& name) const { return dir_ / name; }
    // Writes through the same atomic file helper the program uses, so the tests read back exactly
    // what a save would leave.
    void Write(const fs::path& p, std::span<const uint8_t> bytes) { WriteFileAtomic(p, bytes); }

    fs::path dir_;
};

// Fields are set by name between Append and Post. The table's post step fills defaults and
// computes derived fields, so a row that is never posted shows none of them.
void AddRow(MemTable& t, const std::vector<std::pair<const char*, Value>>& values) {
    t.Append();
    for (const auto& [name, v] : values) t.FieldByName(name).SetValue(v);
    t.Post();
}

// Options with something in every part.
void Fill(Options& o) {
    o.header.daysPerYearType = 3;
    o.header.dateEntryFormat = 2;
    o.header.firstDayOfWeek = 6;
    o.header.SetShowTips(true);
    o.header.nextTip = 12;
    AddRow(o.taDaa, {{"Days", int64_t{10}}, {"Months", int64_t{3}}});
    AddRow(o.taDaa, {{"Years", int64_t{1}}, {"MenuCaption", std::string("A year")}});
    AddRow(o.taAno, {{"Format", std::string("Instalment %n of %q")}});
    AddRow(o.taFmt, {{"Format", std::string("d mmmm yyyy")}, {"Approx", false}});
    AddRow(o.taFmt, {{"Format", std::string("yyyy")}, {"Approx", true}});
    AddRow(o.taRpt, {{"Menu", std::string("Interval")}, {"Ukey", int64_t{1}},
                     {"Body", std::string("{\\rtf1 Interval %dd%\\par}")}});
    AddRow(o.taWrd, {{"Token", std::string("BADGREG")}, {"Value", std::string("Before 1753.\r\nCheck.")}});
    AddRow(o.taWrd, {{"Menu", std::string("FIRM")}, {"Value", std::string("Smith & Co \xE2\x80\x94 Solicitors")}});
    o.paths = {"/srv/matters", "/home/kim/Skip Files"};
}

// Turns one field of every stored row into text, in storage order. Strings stay as they are,
// integers become decimal, and booleans become "true" or "false". Any other value, an unset field
// included, becomes "null".
std::vector<std::string> Column(const MemTable& t, const char* field) {
    std::vector<std::string> out;
    const int k = t.FieldIndex(field);
    for (int i = 0; i < t.RecordCount(); ++i) {
        const Value& v = t.RowValues(i)[static_cast<size_t>(k)];
        if (const auto* s = std::get_if<std::string>(&v))
            out.push_back(*s);
        else if (const auto* n = std::get_if<int64_t>(&v))
            out.push_back(std::to_string(*n));
        else if (const auto* b = std::get_if<bool>(&v))
            out.push_back(*b ? "true" : "false");
        else
            out.push_back("null");
    }
    return out;
}

// Takes the image by value and unpacks that copy in place, so the caller's packed bytes stay
// intact.
std::vector<uint8_t> Inflated(std::vector<uint8_t> image) {
    PackStream(image, kPackNormal, PackDirection::Unpack);
    return image;
}

// The ids of the sections of a plain image, in order.
std::vector<int32_t> SectionIds(const std::vector<uint8_t>& image) {
    // Each section starts with its id, a second 32-bit value that is ignored here, and the payload
    // size. Twenty more bytes come before the payload, so the next id sits 32 + size bytes after
    // this one. Only well-formed images are walked with this helper.
    std::vector<int32_t> ids;
    ByteReader r(image);
    while (!r.AtEnd()) {
        ids.push_back(r.ReadI32());
        r.ReadI32();
        int32_t size = r.ReadI32();
        r.Skip(20 + static_cast<size_t>(size));
    }
    return ids;
}

// --- header ---------------------------------------------------------------------------------

TEST(OptionsHeaderLayout, FieldsSitAtTheirOffsets) {
    OptionsHeader h{};
    h.WriteSignature();
    h.daysPerYearType = 4;
    h.dateEntryFormat = 3;
    h.firstDayOfWeek = 7;
    h.SetShowTips(true);
    h.nextTip = 0x01020304;
    // b is read again after Clear below, so it views the header's own storage rather than holding
    // a copy.
    auto b = h.Bytes();
    ASSERT_EQ(b.size(), 1024u);
    // The signature is a length byte followed by that many characters. The four choices are single
    // bytes at 65 to 68, with the tips flag stored as 1. nextTip is stored little-endian at 72 to
    // 75, so 0x01020304 appears as 04 03 02 01. Every other byte stays zero.
    std::vector<uint8_t> expected(1024, 0);
    const std::string sig = "\x08" "Chronlex";
    std::copy(sig.begin(), sig.end(), expected.begin());
    expected[65] = 4;
    expected[66] = 3;
    expected[67] = 7;
    expected[68] = 1;
    expected[72] = 0x04;
    expected[73] = 0x03;
    expected[74] = 0x02;
    expected[75] = 0x01;
    EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.end()), expected);

    // Clear zeroes the whole block, the signature included, not just the choice fields.
    h.Clear();
    EXPECT_TRUE(std::all_of(b.begin(), b.end(), [](uint8_t c) { return c == 0; }));
}

TEST(OptionsHeaderLayout, OutOfRangeChoicesAreNotTakenAtFaceValue) {
    Options o;
    o.header.daysPerYearType = 5;
    o.header.dateEntryFormat = 4;
    // For values outside the choices they know, the accessors return an empty optional instead of
    // the raw byte.
    EXPECT_FALSE(o.DaysPerYearType());
    EXPECT_FALSE(o.DateEntryFormat());
    o.header.daysPerYearType = 0;   // the average of the calendar years is a real choice
    EXPECT_EQ(o.DaysPerYearType(), 0);
}

// --- tables ---------------------------------------------------------------------------------

struct QuickAddCase {
    // The input period in days, months and years, then the Sort value and the caption expected
    // after Post.
    int64_t days, months, years;
    std::string caption;
    int64_t sort;
    std::string shown;
};

TEST(QuickAddTable, SortIsTheWholeDaysOfThePeriodAndNamesBlankEntries) {
    // Sort is the period's length in days, cut toward zero, using 365.25-day years and 30.4375-day
    // months. Ten days and three months give 101.3125, so 101, and minus ten days plus one month
    // give 20.4375, so 20. A blank caption becomes the Sort value followed by " Days"; a caption
    // that was set is kept.
    const std::vector<QuickAddCase> cases = {
        {10, 3, 0, "", 101, "101 Days"},      // 10 + 91.3125
        {0, 0, 1, "", 365, "365 Days"},       // 365.25 cut
        {0, 0, 1, "A year", 365, "A year"},
        {0, 1, 0, "", 30, "30 Days"},         // 30.4375
        {0, 0, 4, "", 1461, "1461 Days"},
        {0, 0, -1, "", -365, "-365 Days"},    // toward zero, not down
        {-10, 1, 0, "", 20, "20 Days"},
        {0, 0, 0, "", 0, "0 Days"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        // Each case uses a fresh Options, so the current row after Post is the only row and its
        // fields are the ones read.
        Options o;
        AddRow(o.taDaa, {{"Days", c.days}, {"Months", c.months}, {"Years", c.years},
                         {"MenuCaption", c.caption.empty() ? Value{} : Value{c.caption}}});
        EXPECT_EQ(o.taDaa.FieldByName("Sort").AsInteger(), c.sort);
        EXPECT_EQ(o.taDaa.FieldByName("MenuCaption").AsString(), c.shown);
    }
}

TEST(QuickAddTable, KeptInSortOrderAndRefusesPeriodsTooLongToCount) {
    Options o;
    AddRow(o.taDaa, {{"Years", int64_t{2}}});
    AddRow(o.taDaa, {{"Days", int64_t{7}}});
    AddRow(o.taDaa, {{"Months", int64_t{6}}});
    // Rows are stored by Sort, not in the order they were added. Two years give 730 (730.5 cut)
    // and six months give 182 (182.625 cut).
    EXPECT_EQ(Column(o.taDaa, "Sort"), (std::vector<std::string>{"7", "182", "730"}));
    EXPECT_EQ(o.taDaa.FieldByName("Sort").AsInteger(), 182);   // the posted row stays current

    o.taDaa.Append();
    // A period this long is refused. Post throws and leaves the row in Insert state, and Cancel
    // then drops it, so the count stays at three.
    o.taDaa.FieldByName("Years").SetInteger(10'000'000);
    EXPECT_THROW(o.taDaa.Post(), TableError);
    EXPECT_EQ(o.taDaa.State(), TableState::Insert);
    o.taDaa.Cancel();
    EXPECT_EQ(o.taDaa.RecordCount(), 3);
}

TEST(OptionTables, DeletingAsksAndAnswerNoKeepsTheRow) {
    FakeUi ui;
    Options o;
    o.ui = &ui;
    int modified = 0;
    // Here onModified fires once per posted row and once per delete that goes through. A refused
    // delete does not fire it.
    o.onModified = [&] { ++modified; };
    AddRow(o.taFmt, {{"Format", std::string("yyyy")}});
    AddRow(o.taFmt, {{"Format", std::string("mmmm yyyy")}});
    EXPECT_EQ(modified, 2);

    ui.QueueAnswer(ConfirmResult::No);
    // A No answer is reported by throwing TableAbort, which leaves the row and the record count
    // untouched.
    EXPECT_THROW(o.taFmt.Delete(), TableAbort);
    EXPECT_EQ(o.taFmt.RecordCount(), 2);
    ui.QueueAnswer(ConfirmResult::Yes);
    o.taFmt.Delete();
    EXPECT_EQ(o.taFmt.RecordCount(), 1);
    EXPECT_EQ(ui.Texts(UiCallKind::Ask), (std::vector<std::string>{"Delete Record?", "Delete Record?"}));
    EXPECT_EQ(modified, 3);

    // The token engine's tables delete without a question.
    AddRow(o.taWrd, {{"Token", std::string("A")}});
    // The token table deletes without asking, so the Ask list still holds only the two earlier
    // questions.
    o.taWrd.Delete();
    EXPECT_EQ(ui.Texts(UiCallKind::Ask).size(), 2u);
}

TEST(OptionTables, NewWordAndReportRowsGetTheirDefaults) {
    Options o;
    AddRow(o.taWrd, {{"Token", std::string("ZED")}});
    AddRow(o.taWrd, {{"Menu", std::string("ALPHA")}});   // Token from Menu
    AddRow(o.taWrd, {});                                 // both stay empty
    // Rows come back ordered by Token with the empty row first. Sort is handed out in steps of 10
    // in the order rows were added: ZED 10, ALPHA 20, the empty row 30.
    EXPECT_EQ(Column(o.taWrd, "Token"), (std::vector<std::string>{"null", "ALPHA", "ZED"}));
    EXPECT_EQ(Column(o.taWrd, "Menu"), (std::vector<std::string>{"null", "ALPHA", "ZED"}));
    EXPECT_EQ(Column(o.taWrd, "Sort"), (std::vector<std::string>{"30", "20", "10"}));
    // On every new token row, four flags default to true and three to false, whatever other fields
    // were set.
    for (const char* f : {"xOut", "xFmt", "AllowUserEdit", "AllowUserSee"})
        EXPECT_EQ(Column(o.taWrd, f), std::vector<std::string>(3, "true")) << f;
    for (const char* f : {"BlankOk", "xVar", "xFirstRun"})
        EXPECT_EQ(Column(o.taWrd, f), std::vector<std::string>(3, "false")) << f;

    AddRow(o.taRpt, {{"Ukey", int64_t{5}}});
    AddRow(o.taRpt, {{"Ukey", int64_t{2}}});
    // Report rows are kept in Ukey order, so 2 comes first although it was added second. Each new
    // report row gets ImageIndex 4, Sequence "-1;0;1", ForceDisclaimer on and Landscape off.
    EXPECT_EQ(Column(o.taRpt, "Ukey"), (std::vector<std::string>{"2", "5"}));
    EXPECT_EQ(Column(o.taRpt, "ImageIndex"), (std::vector<std::string>{"4", "4"}));
    EXPECT_EQ(Column(o.taRpt, "Sequence"), (std::vector<std::string>{"-1;0;1", "-1;0;1"}));
    EXPECT_EQ(Column(o.taRpt, "ForceDisclaimer"), (std::vector<std::string>{"true", "true"}));
    EXPECT_EQ(Column(o.taRpt, "Landscape"), (std::vector<std::string>{"false", "false"}));
}

TEST(OptionTables, FindWordMatchesTheUpperCasedKey) {
    Options o;
    AddRow(o.taWrd, {{"Token", std::string("BADGREG")}, {"Value", std::string("text")}});
    AddRow(o.taWrd, {{"Token", std::string("EMPTY")}});
    // The key is upper-cased before matching. A token with no Value yields an empty string, while
    // an unknown token yields an empty optional.
    EXPECT_EQ(o.FindWord("badgreg"), "text");
    EXPECT_EQ(o.FindWord("EMPTY"), "");
    EXPECT_FALSE(o.FindWord("NOPE"));
}

TEST(LinkTables, NewRowsGetAKeyNoOtherRowCarries) {
    Links l;
    int changes = 0;
    l.onChanged = [&] { ++changes; };
    AddRow(l.taAdl, {{"Menu", std::string("b")}});
    AddRow(l.taAdl, {{"Menu", std::string("a")}});
    // Rows are shown in Menu order, so "a" (added second, key 2) comes before "b" (key 1). New
    // rows start with PC 0, no NB and UseHint false, and each post calls onChanged.
    EXPECT_EQ(Column(l.taAdl, "Ukey"), (std::vector<std::string>{"2", "1"}));
    EXPECT_EQ(Column(l.taAdl, "PC"), (std::vector<std::string>{"0", "0"}));
    EXPECT_EQ(Column(l.taAdl, "NB"), (std::vector<std::string>{"null", "null"}));
    EXPECT_EQ(Column(l.taAdl, "UseHint"), (std::vector<std::string>{"false", "false"}));
    EXPECT_EQ(changes, 2);

    // Loaded rows are numbered again from 1 but keep their stored keys, so the row number of a
    // new row (4) would repeat the key of "d".
    Links loaded;
    // The fifth value of each row lands in Ukey, as the column check below shows.
    loaded.taAdl.LoadRows({{std::string("a"), Value{}, Value{}, Value{}, int64_t{1}, Value{}, Value{}, false},
                           {std::string("c"), Value{}, Value{}, Value{}, int64_t{3}, Value{}, Value{}, false},
                           {std::string("d"), Value{}, Value{}, Value{}, int64_t{4}, Value{}, Value{}, false}});
    AddRow(loaded.taAdl, {{"Menu", std::string("e")}});
    // The new key is one more than the largest key present (4 + 1 = 5), not the row count plus
    // one.
    EXPECT_EQ(Column(loaded.taAdl, "Ukey"), (std::vector<std::string>{"1", "3", "4", "5"}));

    AddRow(l.taAdc, {{"Menu", std::string("Dates")}});
    // Category rows start with Use set, and their keys follow the same rule as links rows.
    EXPECT_EQ(Column(l.taAdc, "Use"), (std::vector<std::string>{"true"}));
    EXPECT_EQ(Column(l.taAdc, "Ukey"), (std::vector<std::string>{"1"}));
}

TEST(LinkTables, FilterKeysReadsOneKeyPerLine) {
    // Keys are split at either line ending and spaces around a number are dropped. Lines that are
    // empty or not a number are skipped, so " 7 " gives 7 while "x" and the blank line give
    // nothing.
    EXPECT_EQ(FilterKeys("1\r\n12\n 7 \r\nx\r\n\r\n3"), (std::vector<int64_t>{1, 12, 7, 3}));
    EXPECT_TRUE(FilterKeys("").empty());
}

// --- files ----------------------------------------------------------------------------------

TEST_F(OptionsFiles, WriteReadWriteGivesTheSameBytes) {
    Options a;
    Fill(a);
    // OptionsImage returns the packed bytes of the whole file.
    std::vector<uint8_t> first = OptionsImage(a);
    Write(Path("options.dcz"), first);

    Options b;
    // The second path is the factory file, which is read only when the first cannot be. It does
    // not exist here, so a successful load proves the user file was read.
    OptionsLoadReport r = LoadOptions(b, Path("options.dcz"), Path("default.dcz"));
    ASSERT_TRUE(r.Loaded()) << r.error;
    EXPECT_FALSE(r.usedFactory);
    EXPECT_EQ(r.sections, std::vector<SectionResult>(7, SectionResult::Loaded));
    EXPECT_EQ(b.header.daysPerYearType, 3);
    EXPECT_EQ(b.header.nextTip, 12);
    EXPECT_EQ(Column(b.taDaa, "MenuCaption"), (std::vector<std::string>{"101 Days", "A year"}));
    EXPECT_EQ(Column(b.taFmt, "Approx"), (std::vector<std::string>{"false", "true"}));
    EXPECT_EQ(b.FindWord("FIRM"), "Smith & Co \xE2\x80\x94 Solicitors");
    EXPECT_EQ(b.paths, a.paths);
    // Loading and writing again must reproduce the file byte for byte. This holds for every
    // section, including text with line breaks and non-ASCII bytes.
    EXPECT_EQ(OptionsImage(b), first);

    // Always deflated: the inflated image holds the seven sections in order.
    EXPECT_EQ(SectionIds(Inflated(first)), (std::vector<int32_t>{0, 1, 2, 3, 7, 8, 9}));
}

TEST_F(OptionsFiles, LinksWriteReadWriteGivesTheSameBytesUncompressed) {
    Links a;
    AddRow(a.taAdl, {{"Menu", std::string("Count days")}, {"PC", int64_t{1}}, {"SNB", std::string("CalcMethod")},
                     {"Hint", std::string("{\\rtf1 Hint\\par}")}, {"UseHint", true}});
    AddRow(a.taAdl, {{"Menu", std::string("Easter")}, {"PC", int64_t{10}}, {"SNB", std::string("Easter")}});
    AddRow(a.taAdc, {{"Menu", std::string("Dates")}, {"Filter", std::string("1\r\n2")}});
    std::vector<uint8_t> first = LinksImage(a);
    // Links images are not packed, so their section ids are read straight from the written bytes.
    EXPECT_EQ(SectionIds(first), (std::vector<int32_t>{1, 2}));
    Write(Path("lnk.dat"), first);

    Links b;
    LinksLoadReport r = LoadLinks(b, "\"" + Path("lnk.dat").string() + "\"");   // quotes are dropped
    ASSERT_TRUE(r.Loaded()) << r.error;
    EXPECT_EQ(Column(b.taAdl, "SNB"), (std::vector<std::string>{"CalcMethod", "Easter"}));
    EXPECT_EQ(LinksImage(b), first);

    FakeUi ui;
    Links c;
    // The third argument receives the error message that goes with a failed load.
    r = LoadLinks(c, Path("missing.dat"), &ui);
    EXPECT_FALSE(r.Loaded());
    EXPECT_EQ(ui.Texts(UiCallKind::Error),
              (std::vector<std::string>{"Could not locate options file\n" + Path("missing.dat").string()}));
}

TEST_F(OptionsFiles, DamagedAndMissingSectionsKeepTheirContent) {
    // Header (70 bytes only), Add Dates, a broken Rcr Notes, Date Formats, then the file ends.
    Options src;
    Fill(src);
    SectionStream s;
    // Only the first 70 bytes of the header go in. That covers the choices at 65 to 68 but stops
    // before nextTip at 72.
    std::vector<uint8_t> shortHeader(src.header.Bytes().begin(), src.header.Bytes().begin() + 70);
    s.StreamSection(std::span<uint8_t>(shortHeader), kOptHeader, "Header");
    s.StreamSection(src.taDaa, kOptAddDates, "Add Dates");
    ByteWriter broken;
    // This payload begins the way a table stream does, then declares an oversized field name, so
    // reading this one section must fail partway through.
    broken.WriteBytes("Ver", 3);
    broken.WriteF64(1.8);
    broken.WriteI32(1);
    broken.WriteI32(81);
    broken.WriteI16(1);
    broken.WriteI16(300);   // a field name longer than 255
    std::vector<uint8_t> brokenPayload = broken.Take();
    s.StreamSection(std::span<uint8_t>(brokenPayload), kOptRcrNotes, "Rcr Notes");
    s.StreamSection(src.taFmt, kOptDateFormats, "Date Formats");
    std::vector<uint8_t> image = s.TakeImage();
    PackStream(image, kPackNormal, PackDirection::Pack);
    Write(Path("options.dcz"), image);

    Options o;
    AddRow(o.taAno, {{"Format", std::string("kept note")}});
    AddRow(o.taWrd, {{"Token", std::string("KEPT")}});
    o.paths = {"/kept"};
    // These values are set before the load so the test can tell which sections replace content and
    // which keep it.
    o.header.nextTip = 77;
    OptionsLoadReport r = LoadOptions(o, Path("options.dcz"), Path("default.dcz"));
    ASSERT_TRUE(r.Loaded()) << r.error;
    // A damaged section is skipped and the sections after it still load. Once the file ends, the
    // remaining sections report End, and their tables and paths keep what they held.
    EXPECT_EQ(r.sections, (std::vector<SectionResult>{SectionResult::Loaded, SectionResult::Loaded,
                                                       SectionResult::Damaged, SectionResult::Loaded,
                                                       SectionResult::End, SectionResult::End, SectionResult::End}));
    ASSERT_EQ(r.sectionErrors.size(), 1u);
    EXPECT_NE(r.sectionErrors[0].find("Rcr Notes"), std::string::npos);
    EXPECT_EQ(o.header.daysPerYearType, 3);
    EXPECT_EQ(o.header.nextTip, 0);   // beyond the short header: cleared, not kept
    EXPECT_EQ(Column(o.taDaa, "MenuCaption").size(), 2u);
    EXPECT_EQ(Column(o.taAno, "Format"), (std::vector<std::string>{"kept note"}));
    EXPECT_EQ(Column(o.taFmt, "Format"), (std::vector<std::string>{"d mmmm yyyy", "yyyy"}));
    EXPECT_EQ(Column(o.taWrd, "Token"), (std::vector<std::string>{"KEPT"}));
    EXPECT_EQ(o.paths, (std::vector<std::string>{"/kept"}));
}

TEST_F(OptionsFiles, MissingOrUnreadableFilesGiveWayToTheFactoryFile) {
    Options factory;
    Fill(factory);
    Write(Path("default.dcz"), OptionsImage(factory));

    Options o;
    // The user path is given in quotes and names no file, so the factory file is loaded instead
    // and the report names it.
    OptionsLoadReport r = LoadOptions(o, "\"" + Path("options.dcz").string() + "\"", Path("default.dcz"));
    ASSERT_TRUE(r.Loaded()) << r.error;
    EXPECT_TRUE(r.usedFactory);
    EXPECT_EQ(r.file, Path("default.dcz"));
    EXPECT_EQ(o.header.daysPerYearType, 3);

    // Bytes that do not unpack count as an unreadable user file, which also falls back to the
    // factory file.
    const std::vector<uint8_t> notDeflate = {'n', 'o', 't', ' ', 'o', 'p', 't', 'i', 'o', 'n', 's'};
    Write(Path("options.dcz"), notDeflate);
    Options p;
    r = LoadOptions(p, Path("options.dcz"), Path("default.dcz"));
    ASSERT_TRUE(r.Loaded()) << r.error;
    EXPECT_TRUE(r.usedFactory);
    EXPECT_EQ(p.paths, factory.paths);
}

TEST_F(OptionsFiles, NoFileAtAllKeepsTheTablesAndClearsTheHeader) {
    FakeUi ui;
    Options o;
    AddRow(o.taAno, {{"Format", std::string("kept")}});
    o.header.daysPerYearType = 2;
    // With neither file present the load fails, the error names the factory path, and the same
    // text is shown through the UI.
    OptionsLoadReport r = LoadOptions(o, Path("options.dcz"), Path("default.dcz"), &ui);
    EXPECT_FALSE(r.Loaded());
    EXPECT_EQ(r.error, "Could not locate options file\n" + Path("default.dcz").string());
    EXPECT_EQ(ui.Texts(UiCallKind::Error), (std::vector<std::string>{r.error}));
    // The header is cleared while the tables keep their rows, and the cursor is left at its
    // default.
    EXPECT_EQ(o.header.daysPerYearType, 0);
    EXPECT_EQ(Column(o.taAno, "Format"), (std::vector<std::string>{"kept"}));
    EXPECT_EQ(ui.CurrentCursor(), Cursor::Default);
}

TEST_F(OptionsFiles, OptionsWithoutDateFormatsTakeTheFactoryFormats) {
    Options factory;
    Fill(factory);
    Write(Path("default.dcz"), OptionsImage(factory));

    // An older file: header and quick-add menu only.
    Options old;
    Fill(old);
    SectionStream s;
    s.StreamSection(old.header.Bytes(), kOptHeader, "Header");
    s.StreamSection(old.taDaa, kOptAddDates, "Add Dates");
    std::vector<uint8_t> image = s.TakeImage();
    PackStream(image, kPackNormal, PackDirection::Pack);
    Write(Path("options.dcz"), image);

    Options o;
    OptionsLoadReport r = LoadOptions(o, Path("options.dcz"), Path("default.dcz"));
    // A file with no date-format section takes the factory's formats and flags this in the report.
    EXPECT_TRUE(r.formatsFromFactory);
    EXPECT_EQ(Column(o.taFmt, "Format"), (std::vector<std::string>{"d mmmm yyyy", "yyyy"}));
    o.taFmt.Last();
    // Formats keep their stored order, so the second factory format stays record 2.
    EXPECT_EQ(o.taFmt.RecordNumber(), 2);   // chronology rows refer to formats by this number

    // A file whose format list was emptied on purpose stays empty.
    Options emptied;
    Fill(emptied);
    emptied.taFmt.EmptyTable();
    Write(Path("options.dcz"), OptionsImage(emptied));
    Options p;
    r = LoadOptions(p, Path("options.dcz"), Path("default.dcz"));
    // A format section that is present but empty is not replaced, so the flag stays false.
    EXPECT_FALSE(r.formatsFromFactory);
    EXPECT_TRUE(p.taFmt.IsEmpty());
}

TEST_F(OptionsFiles, SavingRotatesTheBackupAndPostsPendingEdits) {
    Options o;
    Fill(o);
    fs::path target = Path("options.dcz");
    Write(Path("default.dcz"), OptionsImage(o));   // a resource folder is never empty
    // The first save has no earlier file to keep, so it simply writes the image.
    ASSERT_EQ(SaveOptions(o, target), SaveOutcome::Written);
    std::vector<uint8_t> firstImage = ReadFileBytes(target);

    o.taAno.Append();
    o.taAno.FieldByName("Format").SetString("unposted note");
    // The second save first copies the previous file to "options.~cz". It also posts the pending
    // Append before writing, so the unposted note is saved and the table returns to Browse state.
    ASSERT_EQ(SaveOptions(o, target), SaveOutcome::Written);
    EXPECT_EQ(o.taAno.State(), TableState::Browse);
    EXPECT_EQ(ReadFileBytes(Path("options.~cz")), firstImage);

    Options back;
    // An empty factory path means no fallback, so this load can only succeed from the saved file.
    ASSERT_TRUE(LoadOptions(back, target, {}).Loaded());
    EXPECT_EQ(Column(back.taAno, "Format"), (std::vector<std::string>{"Instalment %n of %q", "unposted note"}));
    // Saving writes the header signature, whose first byte is its length, 8.
    EXPECT_EQ(back.header.signature[0], 8);
}

TEST_F(OptionsFiles, SavingIntoAMissingOrEmptyFolderWritesNothing) {
    FakeUi ui;
    Options o;
    fs::create_directories(Path("empty"));
    // The empty folder and the missing one are refused the same way: the target path is shown as
    // information and no file is created.
    for (const fs::path& target : {Path("empty") / "options.dcz", Path("gone") / "options.dcz"}) {
        SCOPED_TRACE(target.string());
        ui.ClearCalls();
        EXPECT_EQ(SaveOptions(o, target, &ui), SaveOutcome::FolderMissing);
        EXPECT_FALSE(fs::exists(target));
        EXPECT_EQ(ui.Texts(UiCallKind::Information), (std::vector<std::string>{target.string()}));
    }
}

TEST_F(OptionsFiles, RestoreDefaultsLoadsTheFactoryOptionsOnlyOnYes) {
    Options factory;
    Fill(factory);
    Write(Path("default.dcz"), OptionsImage(factory));

    FakeUi ui;
    Options o;
    o.header.daysPerYearType = 4;
    AddRow(o.taAno, {{"Format", std::string("mine")}});
    ui.QueueAnswer(ConfirmResult::No);
    // A No answer returns an empty result and changes nothing.
    EXPECT_FALSE(RestoreDefaults(o, Path("default.dcz"), ui));
    EXPECT_EQ(o.header.daysPerYearType, 4);
    EXPECT_EQ(Column(o.taAno, "Format"), (std::vector<std::string>{"mine"}));

    ui.QueueAnswer(ConfirmResult::Yes);
    // A Yes answer loads the factory file into the same Options and returns its load report. Rows
    // are replaced, not added to.
    auto r = RestoreDefaults(o, Path("default.dcz"), ui);
    ASSERT_TRUE(r && r->Loaded());
    EXPECT_EQ(o.header.daysPerYearType, 3);
    EXPECT_EQ(Column(o.taAno, "Format"), (std::vector<std::string>{"Instalment %n of %q"}));
    EXPECT_EQ(ui.Texts(UiCallKind::Ask), (std::vector<std::string>(2, std::string(kRestoreDefaultsQuestion))));
    EXPECT_FALSE(fs::exists(Path("options.dcz")));   // nothing is written
}

TEST(OptionsReader, CutAndCorruptedImagesLoadWithoutHarmAndReadBackAsWritten) {
    Options src;
    Fill(src);
    const std::vector<uint8_t> good = Inflated(OptionsImage(src));
    // A fixed-seed linear congruential generator makes every run damage the image in the same way.
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    for (int round = 0; round < 120; ++round) {
        std::vector<uint8_t> image = good;
        // Every third round cuts the image to a random shorter length, zero included. The other
        // rounds overwrite one to four random bytes.
        if (round % 3 == 0) {
            image.resize(next() % image.size());
        } else {
            for (int k = 0; k < 1 + round % 4; ++k) image[next() % image.size()] = static_cast<uint8_t>(next());
        }
        SCOPED_TRACE(round);
        Options o;
        SectionStream in(image);
        // Reading arbitrary damage must not throw. Whatever it produces is written, read and
        // written again, and the two writes must match.
        ASSERT_NO_THROW(StreamOptions(o, in));
        const std::vector<uint8_t> written = OptionsImage(o);
        Options back;
        SectionStream again(Inflated(written));
        StreamOptions(back, again);
        ASSERT_EQ(OptionsImage(back), written);
    }
}

// --- the factory files of the build ---------------------------------------------------------

const fs::path kRsc = fs::path(CLX_BUILD_ROOT) / "Bin" / "Rsc" / "Eng";

// The word tokens the program asks for.
const std::vector<std::string> kWordTokens = {"NOHLP", "LOADDEMO", "BADGREG", "EASTERCLIP",
                                              "XDASAVE", "PLNFNAME", "TIPSOFF"};

TEST(FactoryFiles, OptionsAreCompleteAndBothCopiesAgree) {
    // The message names the build target that produces these files.
    ASSERT_TRUE(fs::exists(kRsc / "default.dcz")) << "build the clx_rsc_options target";
    // The shipped user file must be a byte copy of the factory file.
    EXPECT_EQ(ReadFileBytes(kRsc / "default.dcz"), ReadFileBytes(kRsc / "options.dcz"));

    Options o;
    OptionsLoadReport r = LoadOptions(o, kRsc / "default.dcz", {});
    ASSERT_TRUE(r.Loaded()) << r.error;
    EXPECT_EQ(r.sections[0], SectionResult::Loaded);
    // Sections 1 to 5 must load and are reported by label; the last section is left unchecked
    // here.
    for (size_t i = 1; i < 6; ++i) EXPECT_EQ(r.sections[i], SectionResult::Loaded) << kOptionsSections[i].label;
    EXPECT_EQ(o.header.daysPerYearType, 1);
    EXPECT_EQ(o.header.dateEntryFormat, 0);
    EXPECT_TRUE(o.header.ShowTips());
    EXPECT_TRUE(o.paths.empty());

    // Each token the program asks for must exist with more than 20 characters, and only NOHLP may
    // hold a "%s" placeholder.
    for (const std::string& token : kWordTokens) {
        auto text = o.FindWord(token);
        ASSERT_TRUE(text) << token;
        EXPECT_GT(text->size(), 20u) << token;
        EXPECT_EQ(text->find("%s") != std::string::npos, token == "NOHLP") << token;
    }
    EXPECT_EQ(o.FindWord("BADGREG"), kFactoryBadGregText);
    EXPECT_EQ(o.FindWord("EASTERCLIP"), kFactoryEasterClipText);
    const std::string nohlp = *o.FindWord("NOHLP");
    size_t first = nohlp.find("%s");
    EXPECT_NE(nohlp.find("%s", first + 2), std::string::npos);
    EXPECT_EQ(nohlp.find("%s", nohlp.find("%s", first + 2) + 2), std::string::npos);   // exactly two

    // Stock notes use only the placeholders the repeat sheet expands.
    ASSERT_FALSE(o.taAno.IsEmpty());
    // Each '%' must be followed by n, q or r. The search resumes two places on, past the letter
    // just checked.
    for (const std::string& note : Column(o.taAno, "Format")) {
        for (size_t p = note.find('%'); p != std::string::npos; p = note.find('%', p + 2))
            EXPECT_NE(std::string("nqr").find(note[p + 1]), std::string::npos) << note;
    }
    // Chronology date formats fit the chronology's own Format field.
    ASSERT_FALSE(o.taFmt.IsEmpty());
    for (const std::string& f : Column(o.taFmt, "Format")) EXPECT_LE(f.size(), 24u) << f;
    // The factory file ships eight report rows.
    EXPECT_EQ(Column(o.taRpt, "Ukey").size(), 8u);
    EXPECT_FALSE(o.taDaa.IsEmpty());
}

TEST(FactoryFiles, LinksLeadToEverySheetThatCanBeShown) {
    Links l;
    LinksLoadReport r = LoadLinks(l, kRsc / "lnk.dat");
    ASSERT_TRUE(r.Loaded()) << r.error;
    EXPECT_EQ(r.sections, std::vector<SectionResult>(2, SectionResult::Loaded));

    // Maps each link key to the sheet number in its PC field. A repeated key would leave fewer map
    // entries than rows.
    std::map<int64_t, int64_t> sheetOfKey;
    const auto keys = Column(l.taAdl, "Ukey");
    const auto sheets = Column(l.taAdl, "PC");
    for (size_t i = 0; i < keys.size(); ++i) sheetOfKey[std::stoll(keys[i])] = std::stoll(sheets[i]);
    EXPECT_EQ(sheetOfKey.size(), keys.size()) << "keys are unique";

    std::set<int64_t> reached;
    const auto use = Column(l.taAdc, "Use");
    const auto filters = Column(l.taAdc, "Filter");
    // Only categories in use count. Each key in their filter must name a known link, and the
    // sheets reached must be exactly this set, which does not include 9.
    for (size_t i = 0; i < filters.size(); ++i) {
        if (use[i] != "true") continue;
        for (int64_t k : FilterKeys(filters[i])) {
            ASSERT_TRUE(sheetOfKey.count(k)) << "category " << i << " lists the unknown key " << k;
            reached.insert(sheetOfKey[k]);
        }
    }
    EXPECT_EQ(reached, (std::set<int64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12}));
}

}  // namespace
}  // namespace clx

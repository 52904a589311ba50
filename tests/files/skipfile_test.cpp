/*
 * Tests how skip-date sets are written to and read from their five-section file image, and how a
 * file is loaded, selected, listed in a menu, edited and found among factory and fuzz inputs.
 * Small helpers build sets row by row (AddDate, AddRecurring, AddRange, CourtSet). Bytes and
 * TableHead build expected images by hand, and ImageWith rebuilds the CourtSet image with one
 * section swapped for damaged bytes. Tests that touch disk share the SkipFileDir fixture, which
 * gives each test its own empty temporary folder. FakeConfig supplies path macros and data folders
 * to the selection and button code.
 */
#include "files/skipfile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "../../fuzz/skipfile_checks.h"
#include "platform/fileio.h"
#include "files/sectionstream.h"
#include "files/tablestream.h"
#include "platform/datetime.h"
#include "platform/fake_ui.h"

namespace clx {
namespace {

namespace fs = std::filesystem;

// D gives the TDateTime the tables store, and Day gives the whole-day number that IsSkipDate
// takes, both for the same calendar date.
TDateTime D(int y, int m, int d) { return EncodeDate(y, m, d); }
int32_t Day(int y, int m, int d) { return WholeDays(EncodeDate(y, m, d)); }

// Appends and posts one row with Date and Description. Use is written only when it is false;
// otherwise the field keeps whatever Append leaves in it, and the tests treat such rows as in use.
void AddDate(MemTable& t, TDateTime date, const std::string& text, bool use = true) {
    t.Append();
    t.FieldByName("Date").SetDateTime(date);
    t.FieldByName("Description").SetString(text);
    if (!use) t.FieldByName("Use").SetBoolean(false);
    t.Post();
}

// Same pattern for the recurring table, where a rule is a day and month without a year.
void AddRecurring(SkipSet& s, int day, int month, const std::string& text, bool use = true) {
    s.recurring.Append();
    s.recurring.FieldByName("Day").SetInteger(day);
    s.recurring.FieldByName("Month").SetInteger(month);
    s.recurring.FieldByName("Description").SetString(text);
    if (!use) s.recurring.FieldByName("Use").SetBoolean(false);
    s.recurring.Post();
}

// Range rows take no Use argument, so Use is never set on them here.
void AddRange(SkipSet& s, TDateTime from, TDateTime to, const std::string& text) {
    s.ranges.Append();
    s.ranges.FieldByName("DFrom").SetDateTime(from);
    s.ranges.FieldByName("DTo").SetDateTime(to);
    s.ranges.FieldByName("Description").SetString(text);
    s.ranges.Post();
}

// Each call gets its own SkipFileRef, so sets never share a file name or invert flag. The name
// defaults to empty, and the date entry format is always "dd/mm/yyyy".
std::unique_ptr<SkipSet> NewSet(std::string fileName = {}) {
    auto ref = std::make_shared<SkipFileRef>();
    ref->fileName = std::move(fileName);
    return CreateSkipSet(ref, "dd/mm/yyyy");
}

// A set with a row in every table and bits in both header bytes.
std::unique_ptr<SkipSet> CourtSet() {
    // Six rows in all: two single dates (the second not in use), two recurring days, one range and
    // one inclusion. Weekdays 1 and 7 come out as 0x82 in header byte 0, as the layout test spells
    // out.
    auto s = NewSet();
    s->header.SetWeekday(1, true);
    s->header.SetWeekday(7, true);
    s->header.SetHoliday(hdChristmas, true);
    s->header.SetHoliday(hdGoodFriday, true);
    AddDate(s->single, D(2027, 3, 1), "Registry closed for stocktaking");
    AddDate(s->single, D(2027, 6, 14), "Judges' conference", false);
    AddRecurring(*s, 1, 5, "Labour Day");
    AddRecurring(*s, 11, 11, "Armistice Day");
    AddRange(*s, D(2027, 8, 2), D(2027, 8, 27), "Summer closure");
    AddDate(s->inclusions, D(2027, 3, 13), "Saturday sitting");
    return s;
}

// Totals the rows of all four tables, so one count covers a load that dropped or kept any of them.
size_t Rows(const SkipSet& s) {
    return s.recurring.RecordCount() + s.single.RecordCount() + s.ranges.RecordCount() +
           s.inclusions.RecordCount();
}

// Little-endian bytes built by hand, independent of the writers under test.
struct Bytes {
    // The bytes in the order they were appended; every method returns *this so calls chain. I16,
    // I32 and F64 copy the value's in-memory bytes, and Str writes no terminator.
    std::vector<uint8_t> b;
    Bytes& U8(uint8_t v) { b.push_back(v); return *this; }
    Bytes& I16(int16_t v) { return Raw(&v, 2); }
    Bytes& I32(int32_t v) { return Raw(&v, 4); }
    Bytes& F64(double v) { return Raw(&v, 8); }
    Bytes& Str(const char* s) { return Raw(s, std::strlen(s)); }
    Bytes& Zero(size_t n) { b.insert(b.end(), n, 0); return *this; }
    Bytes& Raw(const void* p, size_t n) {
        auto c = static_cast<const uint8_t*>(p);
        b.insert(b.end(), c, c + n);
        return *this;
    }
    // One field descriptor of a table head: a 32-bit size, a 16-bit type code, a 16-bit name
    // length that counts a terminator, the name and a zero byte. For "Use" that is length 4
    // followed by "Use" and 0.
    Bytes& Field(int32_t size, int16_t code, const char* name) {
        I32(size).I16(code).I16(int16_t(std::strlen(name) + 1)).Str(name).U8(0);
        return *this;
    }
    // A 32-byte section header followed by the payload: id, a zero int32, the payload length, then
    // a length byte 7, seven characters and 12 zero bytes (4+4+4+1+7+12 = 32). The damage test
    // relies on this 32 when it computes offsets.
    Bytes& Section(int32_t id, const std::vector<uint8_t>& payload) {
        I32(id).I32(0).I32(int32_t(payload.size())).U8(7).Str("1234567").Zero(12);
        b.insert(b.end(), payload.begin(), payload.end());
        return *this;
    }
};

// The head of an empty table stream: "Ver", the double 1.8 and a field count of the keys plus two.
// Then each key field with size 4, and last Description (size 65, code 1) and Use (size 2, code
// 5). With {{"Date", 9}} the count is 3.
std::vector<uint8_t> TableHead(std::initializer_list<std::pair<const char*, int>> keys) {
    Bytes t;
    t.Str("Ver").F64(1.8).I32(int32_t(keys.size() + 2));
    for (auto [name, code] : keys) t.Field(4, int16_t(code), name);
    t.Field(65, 1, "Description").Field(2, 5, "Use");
    return t.b;
}

// The expected image is built without the writer, so a change to any byte of the format fails
// here.
TEST(SkipFileLayout, SmallFileHasTheFiveSectionsByteForByte) {
    auto s = NewSet();
    s->header.SetWeekday(1, true);
    s->header.SetWeekday(7, true);
    s->header.SetHoliday(hdChristmas, true);
    AddDate(s->single, D(2027, 1, 4), "Court closed");

    // The header payload is always 1024 bytes, and bytes not set by weekdays or holidays stay
    // zero.
    std::vector<uint8_t> header(1024, 0);
    header[0] = 0x82;   // Sunday (bit 1) and Saturday (bit 7)
    header[1] = 0x08;   // Christmas
    Bytes single;
    // The single-dates section is the head of a one-key table followed by its one record.
    single.Raw(TableHead({{"Date", 9}}).data(), TableHead({{"Date", 9}}).size());
    // The record stores the date as Day plus 693594 in 32 bits, then the description as length 13
    // (12 characters plus the terminator) and its text. The single 1 bytes before the date and
    // before Use, and Use as a 16-bit 1, complete the record.
    single.U8(1).I32(Day(2027, 1, 4) + 693594).I32(13).Str("Court closed").U8(0).U8(1).I16(1);

    // Sections come in id order 0 to 4: header, single dates, recurring days (Day and Month with
    // code 3), ranges (DFrom and DTo with code 9) and inclusions. An empty table still writes its
    // head.
    Bytes expected;
    expected.Section(0, header)
        .Section(1, single.b)
        .Section(2, TableHead({{"Day", 3}, {"Month", 3}}))
        .Section(3, TableHead({{"DFrom", 9}, {"DTo", 9}}))
        .Section(4, TableHead({{"Date", 9}}));
    EXPECT_EQ(SkipFileImage(*s), expected.b);
}

TEST(SkipFileLayout, WritingWhatWasReadGivesTheSameBytes) {
    auto s = CourtSet();
    // Byte 500 is not reached by any header setter used here, so it shows that the whole 1024-byte
    // array is carried through, not only the known bits.
    s->header.bytes[500] = 0x5A;   // reserved bytes travel with the header
    const std::vector<uint8_t> image = SkipFileImage(*s);

    auto back = NewSet();
    SectionStream in(image);
    // ReadSkipSections reads from an in-memory SectionStream into the set it is given. The
    // report's Complete and Summary describe each part that failed.
    SkipReadReport r = ReadSkipSections(in, *back);
    EXPECT_TRUE(r.Complete()) << r.Summary();
    EXPECT_EQ(back->header, s->header);
    EXPECT_EQ(Rows(*back), 6u);
    // Writing the read set again must reproduce the first image exactly, reserved byte included.
    EXPECT_EQ(SkipFileImage(*back), image);
    // 10 August 2027 lies inside the Summer closure range of 2 to 27 August.
    EXPECT_TRUE(IsSkipDate(back.get(), Day(2027, 8, 10)));
    EXPECT_FALSE(IsSkipDate(back.get(), Day(2027, 3, 13)));   // Saturday, included
    EXPECT_FALSE(IsSkipDate(back.get(), Day(2027, 6, 14)));   // row not in use
    EXPECT_TRUE(IsSkipDate(back.get(), Day(2027, 3, 26)));    // Good Friday
}

// ---- loading files -------------------------------------------------------------------------

class SkipFileDir : public ::testing::Test {
protected:
    // The folder name joins the process id and the test name, so concurrent test processes and
    // different tests never share a folder. Any leftover from an earlier run with the same name is
    // removed first.
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("clx_skipfile_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    // Owner permissions are added back to the folder before removal in case a test changed them.
    // The error_code overloads keep TearDown from throwing when the folder is already gone.
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    // Parent folders are created first, so nested names such as "data/courts/vic/supreme.skx"
    // work. The full path is returned for use in the call under test.
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        fs::create_directories((dir_ / name).parent_path());
        WriteFileAtomic(dir_ / name, bytes);
        return Path(name);
    }
    // An empty file, enough for the menu tests, which look only at names.
    std::string Touch(const std::string& name) const { return Write(name, {}); }

    fs::path dir_;
};

using SkipFileLoad = SkipFileDir;

// Loading replaces every table and the header. The result equals the source image, so the old rule
// and date are gone, but the set's active flag and its reference's file name are not touched.
TEST_F(SkipFileLoad, SavedFileLoadsIntoASetWithRulesAlready) {
    auto src = CourtSet();
    SaveSkipFile(Path("court.skx"), *src);

    auto s = NewSet("kept");
    AddRecurring(*s, 25, 12, "Old rule");
    AddDate(s->single, D(2001, 1, 1), "old");
    s->active = false;
    SkipReadReport r;
    ASSERT_TRUE(LoadSkipFile(Path("court.skx"), s.get(), nullptr, &r));
    EXPECT_TRUE(r.Complete()) << r.Summary();
    EXPECT_EQ(SkipFileImage(*s), SkipFileImage(*src));
    EXPECT_FALSE(s->active);            // loading does not activate
    EXPECT_EQ(s->ref->fileName, "kept");
}

// A path that does not exist, a folder with a .skx name and an empty name must each fail with a
// file error and leave the set's image unchanged.
TEST_F(SkipFileLoad, MissingOrUnusableFileLeavesTheSetAlone) {
    auto s = CourtSet();
    const auto before = SkipFileImage(*s);
    fs::create_directories(dir_ / "folder.skx");
    for (const std::string& name : {Path("none.skx"), Path("folder.skx"), std::string()}) {
        SkipReadReport r;
        EXPECT_FALSE(LoadSkipFile(name, s.get(), nullptr, &r)) << name;
        EXPECT_FALSE(r.fileError.empty());
        EXPECT_EQ(SkipFileImage(*s), before);
    }
    // A null set makes the load fail rather than crash.
    EXPECT_FALSE(LoadSkipFile(Path("none.skx"), nullptr));
}

TEST_F(SkipFileLoad, UnreadableFileLeavesTheSetAlone) {
    // File permissions do not stop root from reading, so the test cannot make the failure happen
    // when run as root.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    auto src = CourtSet();
    SaveSkipFile(Path("locked.skx"), *src);
    fs::permissions(Path("locked.skx"), fs::perms::none);
    auto s = CourtSet();
    AddRecurring(*s, 2, 2, "extra");
    const auto before = SkipFileImage(*s);
    SkipReadReport r;
    EXPECT_FALSE(LoadSkipFile(Path("locked.skx"), s.get(), nullptr, &r));
    EXPECT_FALSE(r.fileError.empty());
    EXPECT_EQ(SkipFileImage(*s), before);
}

// The image of CourtSet with one section changed by `edit` (sections 0-4).
std::vector<uint8_t> ImageWith(int section, const std::function<void(Bytes&, std::vector<uint8_t>&)>& edit) {
    // Payloads are rebuilt the way the writer builds them: the raw header bytes, then each table
    // through SaveToStream in the order single, recurring, ranges, inclusions, which matches ids 1
    // to 4.
    auto s = CourtSet();
    std::vector<std::vector<uint8_t>> payloads;
    payloads.push_back(std::vector<uint8_t>(s->header.bytes.begin(), s->header.bytes.end()));
    for (MemTable* t : {&s->single, &s->recurring, &s->ranges, &s->inclusions}) payloads.push_back(SaveToStream(*t));
    Bytes out;
    for (int i = 0; i < 5; ++i) {
        if (i == section) {
            // The edit gets the output so far and the original payload. It may write it under
            // another id, add sections, write a different payload or write raw bytes in place of a
            // section.
            edit(out, payloads[i]);
        } else {
            out.Section(i, payloads[i]);
        }
    }
    return out.b;
}

// One damaged image and what a load of it must leave behind.
struct DamageCase {
    // Label shown through SCOPED_TRACE when a case fails.
    const char* what;
    std::vector<uint8_t> image;
    // Rows expected after the load (single, recurring, ranges, inclusions) and header byte 0.
    std::array<int, 4> rows;
    // Expected header byte 0, read through WeekdayBits; 0 means the header section was not taken.
    uint8_t weekdays;
    // Expected number of entries in the report's problem list.
    size_t problems;
};

TEST_F(SkipFileLoad, DamagedPartsStayClearedAndTheRestLoads) {
    const std::vector<uint8_t> whole = SkipFileImage(*CourtSet());
    // Offset where the recurring section starts: the header section (32 + 1024) plus the
    // single-dates section header (32) and its payload.
    const size_t headerAndSingle = 32 + 1024 + 32 + SaveToStream(CourtSet()->single).size();
    std::vector<uint8_t> nameTooLong = TableHead({{"DFrom", 9}, {"DTo", 9}});
    // The first field's name length sits at bytes 21 and 22: "Ver" (3), the version double (8),
    // the field count (4) and the field size (4) come to 19, and the type code takes two more.
    // Writing 0x00, 0x01 makes the 16-bit length 256.
    nameTooLong[21] = 0x00;
    nameTooLong[22] = 0x01;   // first field name length 256
    // In these cases the load first clears the set, so any part that fails stays empty while later
    // parts still load. An empty file reports all five parts. A cut after the single dates reports
    // the three tables after it. A one-byte header payload is taken without a problem, with the
    // rest of the header zero.
    const std::vector<DamageCase> cases = {
        {"whole", whole, {2, 2, 1, 1}, 0x82, 0},
        {"empty file", {}, {0, 0, 0, 0}, 0, 5},
        {"ends after the single dates", std::vector<uint8_t>(whole.begin(), whole.begin() + headerAndSingle),
         {2, 0, 0, 0}, 0x82, 3},
        {"ends inside the recurring section", std::vector<uint8_t>(whole.begin(), whole.begin() + headerAndSingle + 40),
         {2, 0, 0, 0}, 0x82, 3},
        {"header with another id", ImageWith(0, [](Bytes& o, std::vector<uint8_t>& p) { o.Section(9, p); }),
         {2, 2, 1, 1}, 0, 1},
        {"single dates with another id", ImageWith(1, [](Bytes& o, std::vector<uint8_t>& p) { o.Section(7, p); }),
         {0, 2, 1, 1}, 0x82, 1},
        {"extra section before the recurring days",
         ImageWith(2, [](Bytes& o, std::vector<uint8_t>& p) { o.Section(44, {1, 2, 3}).Section(2, p); }),
         {2, 0, 0, 0}, 0x82, 4},   // no resynchronising: each later part meets the previous id
        {"ranges with a name length over 255",
         ImageWith(3, [&](Bytes& o, std::vector<uint8_t>&) { o.Section(3, nameTooLong); }), {2, 2, 0, 1}, 0x82, 1},
        {"ranges that are not a table",
         ImageWith(3, [](Bytes& o, std::vector<uint8_t>&) { o.Section(3, {'V', 'e', 'r', 1, 2}); }),
         {2, 2, 0, 1}, 0x82, 1},
        {"empty inclusions section", ImageWith(4, [](Bytes& o, std::vector<uint8_t>&) { o.Section(4, {}); }),
         {2, 2, 1, 0}, 0x82, 1},
        {"negative payload size", ImageWith(2, [](Bytes& o, std::vector<uint8_t>&) { o.I32(2).I32(0).I32(-5).Zero(20); }),
         {2, 0, 0, 0}, 0x82, 3},
        {"short header payload", ImageWith(0, [](Bytes& o, std::vector<uint8_t>&) { o.Section(0, {0x40}); }),
         {2, 2, 1, 1}, 0x40, 0},
        {"trailing bytes", [&] { auto b = whole; b.push_back(0); return b; }(), {2, 2, 1, 1}, 0x82, 1},
    };
    // Every case starts from a fresh CourtSet, so the expected rows come only from the file and
    // never from rows the set held before.
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = CourtSet();
        s->header.bytes[900] = 1;   // cleared before the read
        const std::string path = Write("case.skx", c.image);
        SkipReadReport r;
        // Damaged contents do not make LoadSkipFile fail; it returns false only when the file
        // itself cannot be read, as the earlier tests show.
        ASSERT_TRUE(LoadSkipFile(path, s.get(), nullptr, &r));
        EXPECT_EQ(s->single.RecordCount(), c.rows[0]);
        EXPECT_EQ(s->recurring.RecordCount(), c.rows[1]);
        EXPECT_EQ(s->ranges.RecordCount(), c.rows[2]);
        EXPECT_EQ(s->inclusions.RecordCount(), c.rows[3]);
        EXPECT_EQ(s->header.WeekdayBits(), c.weekdays);
        EXPECT_EQ(s->header.bytes[900], 0);
        EXPECT_EQ(r.problems.size(), c.problems) << r.Summary();
    }
}

// An image whose ranges payload is only "Ver" and whose last 10 bytes are cut off fails in two
// parts, while the recurring days still load.
TEST(SkipFileSections, ReadingKeepsWhatDamagedPartsHeld) {
    // The editor reads into a set it has not cleared: a broken part keeps its rows.
    std::vector<uint8_t> image = ImageWith(3, [](Bytes& o, std::vector<uint8_t>&) { o.Section(3, {'V', 'e', 'r'}); });
    image.resize(image.size() - 10);   // and the inclusions are cut short
    auto s = NewSet();
    AddRange(*s, D(2001, 1, 1), D(2001, 1, 5), "kept range");
    AddDate(s->inclusions, D(2001, 2, 3), "kept inclusion");
    SectionStream in(image);
    SkipReadReport r = ReadSkipSections(in, *s);
    // One problem for the ranges and one for the inclusions, and nothing else.
    EXPECT_EQ(r.problems.size(), 2u) << r.Summary();
    ASSERT_EQ(s->ranges.RecordCount(), 1);
    s->ranges.First();
    EXPECT_EQ(s->ranges.FieldByName("Description").AsString(), "kept range");
    EXPECT_EQ(s->inclusions.RecordCount(), 1);
    // The set started with no recurring rows, so these two came from the file.
    EXPECT_EQ(s->recurring.RecordCount(), 2);
    // The summary names each failing part, which is how a user learns which table kept its old
    // rows.
    EXPECT_NE(r.Summary().find("ranges"), std::string::npos);
    EXPECT_NE(r.Summary().find("inclusions"), std::string::npos);
}

// ---- choosing a file -----------------------------------------------------------------------

// "<DAT>" stands for the test folder; records the folders added.
class FakeConfig : public SkipFileConfig {
public:
    // dat_ is the folder that "<DAT>" stands for, held without a trailing slash.
    explicit FakeConfig(std::string dat) : dat_(std::move(dat)) {}
    // A leading "<DAT>" becomes dat_ plus "/", and one slash right after the macro is dropped, so
    // "<DAT>/a.skx" and "<DAT>a.skx" both expand to dat_/a.skx. Other paths come back unchanged.
    std::string ExpandPathMacros(std::string_view p) const override {
        if (p.substr(0, 5) == "<DAT>") return dat_ + "/" + std::string(p.substr(p.size() > 5 && p[5] == '/' ? 6 : 5));
        return std::string(p);
    }
    // Any path under dat_ + "/", in subfolders too, gets the macro form, as with
    // "<DAT>/other/weekends.skx". A path that only starts with the same letters as dat_ is not
    // changed.
    std::string ContractPathMacros(std::string_view p) const override {
        if (p.substr(0, dat_.size() + 1) == dat_ + "/") return "<DAT>/" + std::string(p.substr(dat_.size() + 1));
        return std::string(p);
    }
    std::vector<std::string> DataFolderSearchList() const override { return folders; }
    // Reports a change only for a folder that is neither the data folder itself nor one already
    // added. Each new folder is recorded in added, so the test can see exactly which folders were
    // added.
    bool AddDataFolderOf(std::string_view file) override {
        std::string folder = fs::path(std::string(file)).parent_path().string();
        if (folder == dat_) return false;
        for (const auto& f : added)
            if (f == folder) return false;
        added.push_back(folder);
        return true;
    }
    std::string DateEntryFormat() const override { return "dd/mm/yyyy"; }

    // folders is what DataFolderSearchList returns, and added collects the folders taken by
    // AddDataFolderOf.
    std::vector<std::string> folders, added;

private:
    std::string dat_;
};

using SkipFileSelect = SkipFileDir;

TEST_F(SkipFileSelect, ChoosingFilesAndNoFile) {
    SaveSkipFile(Path("vic holidays.2003.skx"), *CourtSet());
    fs::create_directories(dir_ / "other");
    auto weekends = NewSet();
    weekends->header.SetWeekday(1, true);
    SaveSkipFile(Path("other/weekends.skx"), *weekends);

    FakeConfig cfg(dir_.string());
    auto s = NewSet();
    // The invert flag is set so the test can show that clearing the selection keeps it.
    s->ref->invert = true;

    SkipFileSelection a = SelectSkipFile(Path("vic holidays.2003.skx"), *s, cfg);
    EXPECT_EQ(a.outcome, SkipSelectOutcome::Selected);
    // The caption is "vic holidays": the trailing ".2003.skx" is left out. The button's second
    // value is the full expanded path.
    EXPECT_EQ(a.button, (SkipButtonState{"vic holidays", Path("vic holidays.2003.skx")}));
    EXPECT_TRUE(a.documentModified);
    EXPECT_FALSE(a.optionsChanged);   // the data folder itself
    // The stored name uses the macro form from ContractPathMacros, not the absolute path.
    EXPECT_EQ(s->ref->fileName, "<DAT>/vic holidays.2003.skx");
    EXPECT_TRUE(s->active);
    EXPECT_EQ(Rows(*s), 6u);

    // The same file again, also by its macro name: not a change.
    EXPECT_FALSE(SelectSkipFile(Path("vic holidays.2003.skx"), *s, cfg).documentModified);
    // Selecting the file the set already names, by either spelling, does not mark the document
    // modified.
    EXPECT_FALSE(SelectSkipFile("<DAT>/vic holidays.2003.skx", *s, cfg).documentModified);

    // A file in a subfolder is under "<DAT>" too, but its folder is new to the config, so the
    // options change and the folder is recorded.
    SkipFileSelection b = SelectSkipFile(Path("other/weekends.skx"), *s, cfg);
    EXPECT_TRUE(b.documentModified);
    EXPECT_TRUE(b.optionsChanged);
    EXPECT_EQ(cfg.added, std::vector<std::string>{Path("other")});
    EXPECT_EQ(s->ref->fileName, "<DAT>/other/weekends.skx");
    EXPECT_EQ(Rows(*s), 0u);
    // 0x02 is weekday 1 alone, the only rule in weekends.skx; its tables are empty, so Rows is 0.
    EXPECT_EQ(s->header.WeekdayBits(), 0x02);

    // A stored file deleted since: no skipped dates, the name dropped, the invert flag kept.
    fs::remove(Path("other/weekends.skx"));
    // The stored macro name is passed back as it is, the way a document would reselect its file on
    // opening.
    SkipFileSelection c = SelectSkipFile(s->ref->fileName, *s, cfg);
    EXPECT_EQ(c.outcome, SkipSelectOutcome::Cleared);
    EXPECT_EQ(c.button, (SkipButtonState{"No Skipped Dates", ""}));
    EXPECT_TRUE(c.documentModified);
    EXPECT_TRUE(c.error.empty());
    EXPECT_EQ(s->ref->fileName, "");
    EXPECT_TRUE(s->ref->invert);
    EXPECT_FALSE(s->active);
    EXPECT_EQ(s->header.WeekdayBits(), 0);

    // No file when there was none: nothing to save.
    SkipFileSelection d = SelectSkipFile("", *s, cfg);
    EXPECT_EQ(d.outcome, SkipSelectOutcome::Cleared);
    EXPECT_FALSE(d.documentModified);
}

// Damage inside the file still selects it and activates the set. The problems are reported in the
// selection's report, and no error text is set.
TEST_F(SkipFileSelect, DamagedFileIsStillSelected) {
    Write("broken.skx", {1, 2, 3});
    FakeConfig cfg(dir_.string());
    auto s = CourtSet();
    SkipFileSelection r = SelectSkipFile(Path("broken.skx"), *s, cfg);
    EXPECT_EQ(r.outcome, SkipSelectOutcome::Selected);
    EXPECT_TRUE(s->active);
    EXPECT_EQ(Rows(*s), 0u);
    EXPECT_FALSE(r.report.Complete());
    EXPECT_TRUE(r.error.empty());
}

// A set made with a null reference is not loaded, not activated and reported as NoReference.
TEST_F(SkipFileSelect, SetWithoutReferenceIsLeftAlone) {
    SaveSkipFile(Path("a.skx"), *CourtSet());
    FakeConfig cfg(dir_.string());
    auto s = CreateSkipSet(nullptr, "dd/mm/yyyy");
    EXPECT_EQ(SelectSkipFile(Path("a.skx"), *s, cfg).outcome, SkipSelectOutcome::NoReference);
    EXPECT_EQ(Rows(*s), 0u);
    EXPECT_FALSE(s->active);
}

// A name of 170 letters plus ".skx", or one with characters outside the code page, is refused
// before loading. The set keeps its old name and active flag, and no rows are loaded.
TEST_F(SkipFileSelect, NameTheDocumentCannotKeepIsRefused) {
    const std::string longName = std::string(170, 'x') + ".skx";
    SaveSkipFile(Path(longName), *CourtSet());
    SaveSkipFile(Path("\xd0\x9a\xd0\xb8\xd1\x97\xd0\xb2.skx"), *CourtSet());   // Cyrillic: not in the code page
    SaveSkipFile(Path("\xc3\xa9t\xc3\xa9.skx"), *CourtSet());                 // accented: kept
    FakeConfig cfg(dir_.string());
    auto s = NewSet("<DAT>/before.skx");
    s->active = true;
    for (const std::string& name : {longName, std::string("\xd0\x9a\xd0\xb8\xd1\x97\xd0\xb2.skx")}) {
        SkipFileSelection r = SelectSkipFile(Path(name), *s, cfg);
        EXPECT_EQ(r.outcome, SkipSelectOutcome::Refused);
        EXPECT_FALSE(r.error.empty());
        EXPECT_FALSE(r.documentModified);
        EXPECT_EQ(s->ref->fileName, "<DAT>/before.skx");
        EXPECT_EQ(Rows(*s), 0u);
        EXPECT_TRUE(s->active);
    }
    SkipFileSelection ok = SelectSkipFile(Path("\xc3\xa9t\xc3\xa9.skx"), *s, cfg);
    EXPECT_EQ(ok.outcome, SkipSelectOutcome::Selected);
    // The caption keeps the accented UTF-8 text unchanged, minus the extension.
    EXPECT_EQ(ok.button.caption, "\xc3\xa9t\xc3\xa9");
}

TEST(SkipFileCaptions, MenuAndButtonCaptions) {
    // Menus and buttons show the file's name as it is written, "&" doubled for the mnemonic.
    const std::pair<const char*, const char*> cases[] = {
        {"/data/vic holidays.2003.skx", "vic holidays"},
        {"/data/NSW COURTS.skx", "NSW COURTS"},
        {"o'brien (county)-court.skx", "o'brien (county)-court"},
        {"/data/R&D days.skx", "R&&D days"},
        {"/data/a&&b.SKX", "a&&&&b"},
        {"/data/.hidden.skx", ".hidden.skx"},
        {"/data/2027 sittings.skx", "2027 sittings"},
    };
    // The extension is dropped in any letter case, each "&" is doubled, and a name that begins
    // with a dot keeps its whole text.
    for (const auto& [path, caption] : cases) EXPECT_EQ(SkipMenuCaption(path), caption) << path;
}

// ---- the menu ------------------------------------------------------------------------------

using SkipFileMenu = SkipFileDir;

// Separators become "-" so a whole menu compares as one list of strings.
std::vector<std::string> Captions(const std::vector<SkipMenuItem>& menu) {
    std::vector<std::string> out;
    for (const auto& m : menu) out.push_back(m.separator ? "-" : m.caption);
    return out;
}

TEST_F(SkipFileMenu, ListsSubfoldersAndEachFileOnce) {
    Touch("rsc/factory.skx");
    Touch("data/zeta.skx");
    Touch("data/Alpha.SKX");
    Touch("data/notes.txt");
    Touch("data/skx");
    Touch("data/courts/vic/supreme.skx");
    Touch("data/courts/federal.skx");
    Touch("extra/r&d.skx");
    fs::create_directories(dir_ / "data/empty");
    fs::create_symlink(dir_ / "data", dir_ / "data/courts/loop");   // never entered
    // Linked points at data, so the path "Linked/courts/" reaches the same folder as data/courts.
    fs::create_directory_symlink(dir_ / "data", dir_ / "Linked");

    const std::vector<std::string> folders = {Path("rsc"), Path("data"),
                                              Path("data/courts"),      // inside the data folder
                                              Path("Linked/courts/"),   // the same folder again
                                              Path("DATA"),             // no such folder here
                                              Path("missing"), Path("extra")};
    // Each file appears once even though data/courts is reached through data, by its own entry and
    // through Linked. Only names ending in .skx, in any case, count, so notes.txt and the file
    // named "skx" are left out. Alpha comes before zeta regardless of case.
    const std::vector<std::string> expectedFiles = {
        Path("rsc/factory.skx"),         Path("data/Alpha.SKX"),      Path("data/zeta.skx"),
        Path("data/courts/federal.skx"), Path("data/courts/vic/supreme.skx"), Path("extra/r&d.skx")};
    EXPECT_EQ(FindSkipFiles(folders), expectedFiles);

    // The menu is "No Skip-Dates", a separator, one entry per file in the order above, a
    // separator, Find Other, a separator, then Edit and Create. That makes 13 items, with the
    // files at indices 2 to 7.
    const auto menu = BuildSkipFileMenu(folders);
    EXPECT_EQ(Captions(menu), (std::vector<std::string>{"No Skip-Dates", "-", "factory", "Alpha", "zeta",
                                                        "federal", "supreme", "r&&d", "-",
                                                        "Find Other Skip-Dates File...", "-",
                                                        "Edit Skip-Dates File...",
                                                        "Create New Skip-Dates file..."}));
    EXPECT_EQ(menu[0].tag, kSkipMenuChoose);
    EXPECT_EQ(menu[0].hint, "");
    // A file entry's hint is its full path; "No Skip-Dates" has an empty hint with the same choose
    // tag.
    EXPECT_EQ(menu[5].hint, Path("data/courts/federal.skx"));
    EXPECT_EQ(menu[9].tag, kSkipMenuFindOther);
    EXPECT_EQ(menu[11].tag, kSkipMenuEdit);
    EXPECT_EQ(menu[12].tag, kSkipMenuCreate);
}

// With no files found, the file block, its separator and Find Other are all left out. A missing
// folder and an empty folder string are passed over without error.
TEST_F(SkipFileMenu, WithoutFilesOnlyNoneEditAndCreate) {
    Touch("data/readme.txt");
    const auto menu = BuildSkipFileMenu({Path("data"), Path("nowhere"), ""});
    EXPECT_EQ(Captions(menu), (std::vector<std::string>{"No Skip-Dates", "-", "Edit Skip-Dates File...",
                                                        "Create New Skip-Dates file..."}));
}

// ---- the editor and the button -------------------------------------------------------------

TEST(SkipFileEditor, EditsACopyAndCopiesBackOnlyWhenAccepted) {
    auto s = CourtSet();
    int calls = 0;
    // The editor works on a copy: its deletion must not reach s when it returns nullopt.
    SkipEditor cancel = [&](SkipSet& e, const std::string& name) -> std::optional<std::string> {
        ++calls;
        EXPECT_EQ(name, "/d/court.skx");
        EXPECT_EQ(Rows(e), 6u);
        e.recurring.First();
        e.recurring.Delete();
        return std::nullopt;
    };
    // On cancel, EditSkipFile returns the name it was given.
    EXPECT_EQ(EditSkipFile(s.get(), "/d/court.skx", cancel, "dd/mm/yyyy"), "/d/court.skx");
    EXPECT_EQ(Rows(*s), 6u);

    SkipEditor accept = [&](SkipSet& e, const std::string&) -> std::optional<std::string> {
        ++calls;
        e.header.SetWeekday(2, true);
        AddRecurring(e, 26, 1, "Australia Day");
        return "/d/renamed.skx";
    };
    // On accept, the copy's header and tables replace the set's, so the new rule and weekday 2
    // appear, and the editor's name is returned.
    EXPECT_EQ(EditSkipFile(s.get(), "/d/court.skx", accept, "dd/mm/yyyy"), "/d/renamed.skx");
    EXPECT_EQ(s->recurring.RecordCount(), 3);
    EXPECT_TRUE(s->header.SkipsWeekday(2));

    SkipEditor fresh = [&](SkipSet& e, const std::string& name) -> std::optional<std::string> {
        ++calls;
        EXPECT_EQ(Rows(e), 0u);
        EXPECT_EQ(e.header, SkipHeader{});
        EXPECT_EQ(name, "/d/proposed.skx");
        return "/d/new.skx";
    };
    // With no set, the editor gets an empty set with a default header and the proposed name.
    EXPECT_EQ(EditSkipFile(nullptr, "/d/proposed.skx", fresh, "dd/mm/yyyy"), "/d/new.skx");
    EXPECT_EQ(calls, 3);
    // With an empty SkipEditor the name comes back unchanged.
    EXPECT_EQ(EditSkipFile(s.get(), "/d/x.skx", SkipEditor{}, "dd/mm/yyyy"), "/d/x.skx");
}

using SkipFileButton = SkipFileDir;

TEST_F(SkipFileButton, MenuChoicesAndButtonClick) {
    SaveSkipFile(Path("court.skx"), *CourtSet());
    FakeConfig cfg(dir_.string());
    FakeUi ui;
    auto s = NewSet();
    std::vector<std::string> edited;
    // The group ties the set, config, UI and editor together. This editor records the name it got
    // and the row count, saves a Saturday-only file and returns its path as the saved file.
    SkipFileGroup g{*s, cfg, ui, [&](SkipSet& e, const std::string& name) -> std::optional<std::string> {
                        edited.push_back(name + "|" + std::to_string(Rows(e)));
                        auto w = NewSet();
                        w->header.SetWeekday(7, true);
                        SaveSkipFile(Path("saved.skx"), *w);
                        return Path("saved.skx");
                    }};

    // The button with nothing chosen.
    EXPECT_FALSE(ClickSkipFileButton(g).has_value());
    EXPECT_EQ(ui.Texts(UiCallKind::Error), std::vector<std::string>{std::string(kEditWithoutSkipFile)});

    // Find Other: cancelled, then a file.
    SkipMenuItem findOther{"Find Other Skip-Dates File...", {}, kSkipMenuFindOther, false};
    // No open result is queued, so the dialog counts as cancelled and nothing is chosen.
    EXPECT_FALSE(ChooseSkipMenuItem(g, findOther).has_value());
    ui.QueueOpenResult(Path("court.skx"));
    auto chosen = ChooseSkipMenuItem(g, findOther);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->button.caption, "court");
    // The last UI call is the open dialog, and it uses the Find Other filter.
    EXPECT_EQ(ui.Calls().back().dialog.filter, kFindOtherSkipFilter);
    EXPECT_EQ(s->ref->fileName, "<DAT>/court.skx");

    // The button edits the chosen file and selects what the editor saved.
    auto clicked = ClickSkipFileButton(g);
    ASSERT_TRUE(clicked.has_value());
    EXPECT_EQ(edited.back(), Path("court.skx") + "|6");
    EXPECT_EQ(s->ref->fileName, "<DAT>/saved.skx");
    // 0x80 is weekday 7 alone, the rule in saved.skx.
    EXPECT_EQ(s->header.WeekdayBits(), 0x80);

    // Create starts empty with the current name proposed.
    ChooseSkipMenuItem(g, {"Create New Skip-Dates file...", {}, kSkipMenuCreate, false});
    EXPECT_EQ(edited.back(), Path("saved.skx") + "|0");

    // "No Skip-Dates".
    auto none = ChooseSkipMenuItem(g, {"No Skip-Dates", {}, kSkipMenuChoose, false});
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(none->button.caption, "No Skipped Dates");
    EXPECT_FALSE(s->active);
    // Only the first button click raised an error; the menu choices since then added none.
    EXPECT_EQ(ui.Texts(UiCallKind::Error).size(), 1u);
}

// ---- factory files -------------------------------------------------------------------------

TEST(SkipFactoryFiles, LoadWholeAndSkipTheirDays) {
    // A date and whether the factory file must skip it.
    struct Check {
        int y, m, d;
        bool skipped;
    };
    const std::vector<std::pair<std::string, std::vector<Check>>> files = {
        {"Weekends.skx",
         {{2027, 3, 13, true}, {2027, 3, 14, true}, {2027, 3, 15, false}, {2027, 3, 26, false}, {2027, 12, 27, false}}},
        {"Weekends and Christian holidays.skx",
         {{2027, 3, 26, true},     // Good Friday
          {2027, 3, 29, true},     // Easter Monday
          {2027, 3, 25, false},
          {2028, 12, 25, true},
          {2028, 12, 26, true},
          {2027, 1, 1, true},
          {2027, 12, 24, false},
          {2027, 3, 20, true}}},
        {"Christian holidays.skx",
         {{2027, 3, 28, true},     // Easter Sunday
          {2027, 3, 27, false},    // Saturdays count
          {2027, 3, 26, true},
          {2027, 3, 29, true},
          {2028, 1, 1, true},
          {2027, 3, 14, false}}},
        {"Sample court closures.skx",
         {{2027, 3, 13, false},    // Saturday sitting
          {2027, 3, 20, true},
          {2027, 3, 26, true},
          {2027, 8, 10, true},     // summer closure
          {2027, 8, 30, false},
          {2028, 5, 1, true},      // May Day, every year
          {2029, 5, 1, true},
          {2027, 6, 18, true},
          {2027, 12, 31, true},
          {2028, 1, 4, false},     // vacation sitting inside the vacation
          {2028, 1, 5, true},
          {2028, 1, 10, false},
          {2027, 3, 22, false}}},
    };
    // Factory files are read from the Data folder of the build tree.
    const fs::path data = fs::path(CLX_BUILD_ROOT) / "Data";
    for (const auto& [name, checks] : files) {
        SCOPED_TRACE(name);
        auto s = NewSet();
        SkipReadReport r;
        ASSERT_TRUE(LoadSkipFile((data / name).string(), s.get(), nullptr, &r));
        EXPECT_TRUE(r.Complete()) << r.Summary();
        for (const Check& c : checks)
            EXPECT_EQ(IsSkipDate(s.get(), Day(c.y, c.m, c.d)), c.skipped) << c.y << "-" << c.m << "-" << c.d;
        // Written again, the file comes out byte for byte.
        EXPECT_EQ(SkipFileImage(*s), ReadFileBytes(data / name));
    }
}

// ---- fuzz inputs ---------------------------------------------------------------------------

const fs::path kFuzzDir = fs::path(CLX_SOURCE_DIR) / "fuzz";

std::map<std::string, std::vector<uint8_t>> SkipSeeds() {
    std::map<std::string, std::vector<uint8_t>> seeds;
    const std::vector<uint8_t> court = SkipFileImage(*CourtSet());
    seeds["court"] = court;
    seeds["empty"] = SkipFileImage(*NewSet());
    // The first half of the court image, cut mid-section.
    seeds["cut"] = std::vector<uint8_t>(court.begin(), court.begin() + court.size() / 2);
    // The same image as the damage case with an unknown section before the recurring days.
    seeds["other_ids"] = ImageWith(2, [](Bytes& o, std::vector<uint8_t>& p) { o.Section(44, {1, 2, 3}).Section(2, p); });
    // Values at the edges: days and months no calendar has, the first and last days of the
    // calendar, a range over all of it, and a row of nulls.
    auto edge = NewSet();
    // Every header byte set, reserved ones included.
    edge->header.bytes.fill(0xFF);
    // LoadRows takes values in field order (Day, Month, Description, Use for recurring), and
    // Value{} stands for a null field.
    edge->recurring.LoadRows({{int64_t{2147483647}, int64_t{-1}, std::string("huge"), true},
                              {int64_t{0}, int64_t{13}, Value{}, true},
                              {Value{}, Value{}, Value{}, Value{}}});
    edge->single.LoadRows({{D(1, 1, 1), std::string("first"), true}, {Value{}, Value{}, true}});
    edge->ranges.LoadRows({{D(1, 1, 1), D(9999, 12, 31), std::string("everything"), true},
                           {D(9999, 12, 31), D(1, 1, 1), std::string("backwards"), true}});
    edge->inclusions.LoadRows({{D(9999, 12, 31), std::string("last"), true}, {D(2027, 3, 1), Value{}, Value{}}});
    seeds["edges"] = SkipFileImage(*edge);
    return seeds;
}

TEST(SkipFileFuzzInputs, SeedsAreTheWritersOutput) {
    // When CLX_UPDATE_FUZZ_SEEDS is set, the seed files are rewritten from the writer before being
    // compared; otherwise they must already match.
    const bool update = std::getenv("CLX_UPDATE_FUZZ_SEEDS") != nullptr;
    for (const auto& [name, bytes] : SkipSeeds()) {
        const fs::path p = kFuzzDir / "corpus" / "skipfile_fuzz" / name;
        if (update) {
            fs::create_directories(p.parent_path());
            WriteFileAtomic(p, bytes);
        }
        ASSERT_TRUE(fs::exists(p)) << p << " is missing (CLX_UPDATE_FUZZ_SEEDS=1 writes it)";
        EXPECT_EQ(ReadFileBytes(p), bytes) << p << " differs from what the writer produces now";
    }
}

// Every regular file in the corpus and regressions folders, except .gitkeep, must pass
// CheckSkipFile without throwing. A folder that does not exist is passed over.
TEST(SkipFileFuzzInputs, EveryKeptInputPassesTheChecks) {
    int n = 0;
    for (const char* kind : {"corpus", "regressions"}) {
        const fs::path dir = kFuzzDir / kind / "skipfile_fuzz";
        if (!fs::is_directory(dir)) continue;
        for (const auto& e : fs::directory_iterator(dir)) {
            if (!e.is_regular_file() || e.path().filename() == ".gitkeep") continue;
            EXPECT_NO_THROW(fuzz::CheckSkipFile(ReadFileBytes(e.path()))) << e.path();
            ++n;
        }
    }
    // At least the five seeds written by SkipSeeds must have been checked.
    EXPECT_GE(n, 5);
}

}  // namespace
}  // namespace clx

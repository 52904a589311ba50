/*
 * Tests a DocumentSession end to end: each sheet's calculated results, save-load-save byte
 * equality, backups, the calculator skip file, master plans, refused rows and series, how field
 * text is parsed, the factory template and demonstration, and how stale chronology rows are
 * repaired on reading. The fixture builds a Bin/Rsc/Eng and Data tree under a temporary folder and
 * a Config rooted at Bin/clx. Session() pins today to 1 July 2024, so results that depend on today
 * repeat from run to run. Fill enters rows on every sheet the way a user would, then recalculates
 * everything.
 */
#include "app/document_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <unistd.h>

#include "platform/fileio.h"
#include "files/skipfile.h"
#include "files/tablestream.h"
#include "output/delimited.h"
#include "plans/plan_file.h"
#include "plans/plan_sheet.h"

#include <fmt/format.h>

namespace clx {
namespace {

namespace fs = std::filesystem;

TDateTime D(int y, int m, int d) { return EncodeDate(y, m, d); }

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is keyed by process id, and remove_all clears what an earlier test in the
        // same process left behind.
        root = fs::temp_directory_path() / ("clx_session_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "Bin" / "Rsc" / "Eng");
        fs::create_directories(root / "Data");
        config = std::make_unique<Config>((root / "Bin" / "clx").string(), Locale::Default());
    }
    void TearDown() override { fs::remove_all(root); }

    std::unique_ptr<DocumentSession> Session() {
        auto s = std::make_unique<DocumentSession>(*config, nullptr);
        // Today is fixed so that defaults taken from it can be checked, such as the new document's
        // clip range.
        s->SetToday([] { return D(2024, 7, 1); });
        return s;
    }
    std::string Path(const std::string& name) const { return (root / "Data" / name).string(); }
    // A weekend skip-date file as the document's calculator skip set.
    void UseWeekendSkipFile(DocumentSession& s) {
        auto weekends = CreateSkipSet(std::make_shared<SkipFileRef>(), "dd/mm/yyyy");
        // Days 1 and 7 are the two weekend days: the Interval test counts 5 of the 7 days from
        // Monday 4 to Sunday 10 March.
        weekends->header.SetWeekday(1, true);
        weekends->header.SetWeekday(7, true);
        SaveSkipFile(Path("weekends.skx"), *weekends);
        s.Doc().tools.ApplyOutputRecordRule(true);
        // The file name is stored in its macro-contracted form, the same string the missing-file
        // case expects to survive a save.
        s.Doc().header.SetSkipRef(SkipSlot::Calculator, {false, config->ContractPathMacros(Path("weekends.skx"))});
        // The header change alone does not rebuild the session's skip set, so it is reloaded here
        // from the named file.
        s.ReloadSkipSet();
    }

    static int64_t Int(MemTable& t, int row, const char* field) {
        const Value& v = t.RowValues(row)[static_cast<size_t>(t.FieldIndex(field))];
        // Any other alternative, such as a null cell, gives -1, so a wrong type fails the
        // comparison instead of throwing bad_variant_access.
        return std::holds_alternative<int64_t>(v) ? std::get<int64_t>(v) : -1;
    }
    static double Float(MemTable& t, int row, const char* field) {
        const Value& v = t.RowValues(row)[static_cast<size_t>(t.FieldIndex(field))];
        return std::holds_alternative<double>(v) ? std::get<double>(v) : -1;
    }

    // Rows on every sheet that has a table module, entered as a user would.
    void Fill(DocumentSession& s) {
        s.Doc().tools.ApplyOutputRecordRule(true);
        // With the last day included, 1 January to 31 March 2024 is 31 + 29 + 31 = 91 days.
        s.InsertRow(SheetKind::Interval, {{"DFrom", "2024-01-01"}, {"DTo", "2024-03-31"}, {"IncludeLast", "yes"},
                                          {"Description", "First quarter, both days"}, {"Order", "1"}});
        // One month on from 31 January 2001 is expected to land on 28 February, the last day of
        // that month.
        s.InsertRow(SheetKind::Math, {{"DFrom", "2001-01-31"}, {"Months", "1"}, {"Description", "one month"}});
        // The three dates show as two rows on the Multiple sheet.
        for (const char* d : {"2024-01-01", "2024-04-01", "2024-07-01"})
            s.InsertRow(SheetKind::Multiple, {{"Date", d}, {"Event", "quarter day"}});
        SetHeaderText(s.Doc().header, "rgRcrStyle", "1");
        SetHeaderText(s.Doc().header, "lmClipLo", "2024-01-15");
        SetHeaderText(s.Doc().header, "lmFreq", "3");
        SetHeaderText(s.Doc().header, "lmUnits", "1");
        SetHeaderText(s.Doc().header, "edNumRep", "3");
        SetHeaderText(s.Doc().header, "edRcrSeriesTitle", "Payment %n of %q");
        SetHeaderText(s.Doc().header, "edRcrAmount", "-250.5");
        // These header settings make a series of three rows from 15 January 2024, each of -250.5
        // and titled by the %n/%q pattern.
        EXPECT_EQ(s.InsertSeries(), 3);
        // Dated 1 January, this row sorts ahead of the series, so the balances run 1000, 749.5,
        // 499 and 248.5.
        s.InsertRow(SheetKind::Repeat, {{"Date", "2024-01-01"}, {"Comments", "Opening"}, {"Amount", "1000"}});
        SetHeaderText(s.Doc().header, "edProAmt", "1000");
        SetHeaderText(s.Doc().header, "edProDFrom", "2004-01-01");
        SetHeaderText(s.Doc().header, "edProDTo", "2004-12-31");
        SetHeaderText(s.Doc().header, "cbProIncludeFirst", "1");
        SetHeaderText(s.Doc().header, "cbProIncludeLast", "1");
        // 2004 is a leap year of 366 days. A covers 182 of them, so its share is 1000 × 182 / 366
        // = 497.27. B covers the other 184, so its share is 502.73.
        s.InsertRow(SheetKind::ProRata, {{"Name", "A"}, {"DFrom", "2004-01-01"}, {"DTo", "2004-06-30"}});
        s.InsertRow(SheetKind::ProRata, {{"Name", "B"}, {"DFrom", "2004-07-01"}, {"DTo", "2004-12-31"}});
        SetHeaderText(s.Doc().header, "cbUseTime", "1");
        SetHeaderText(s.Doc().header, "cbZone", "1");
        MemTable& zones = s.Doc().Table("taZon");
        // The zone row is added directly to taZon. The chronology row with iZone 1 refers to it.
        zones.Append();
        SetFieldText(zones.FieldByName("Location"), "Sydney", s.Cfg());
        SetFieldText(zones.FieldByName("Adj"), "+10:00", s.Cfg());
        zones.Post();
        s.InsertRow(SheetKind::Chronology,
                    {{"Date", "2024-03-06"}, {"Time", "09:00"}, {"Name", "Letter sent"}, {"Memo", "By courier"}});
        s.InsertRow(SheetKind::Chronology,
                    {{"Date", "2024-03-05"}, {"Time", "14:30"}, {"iZone", "1"}, {"Name", "Call from Sydney"}});
        s.InsertRow(SheetKind::Birthdays, {{"Name", "Ann"}, {"DOB", "1970-05-10"}, {"DOD", "2020-05-11"}});
        // Bob's 29 February birth comes back as row 0 (Pisces). Ann, who died one day after her
        // 50th birthday, comes back as row 1 with age 50.
        s.InsertRow(SheetKind::Birthdays, {{"Name", "Bob"}, {"DOB", "1960-02-29"}, {"TOB", "06:30"}});
        s.Doc().Rtf("redNote") = "{\\rtf1\\ansi Notes of the matter\\par}";
        // Derived fields are filled only once everything is recalculated; the tests read the shown
        // tables after this.
        s.RecalculateAll();
    }

    fs::path root;
    std::unique_ptr<Config> config;
};

TEST_F(SessionTest, TheSheetsCalculateWhatTheyShow) {
    auto s = Session();
    Fill(*s);
    MemTable& one = s->ShownTable(SheetKind::Interval);
    ASSERT_EQ(one.RecordCount(), 1);
    EXPECT_EQ(Int(one, 0, "Days"), 91);
    MemTable& mth = s->ShownTable(SheetKind::Math);
    EXPECT_EQ(Float(mth, 0, "DTo"), D(2001, 2, 28));
    MemTable& mul = s->ShownTable(SheetKind::Multiple);
    ASSERT_EQ(mul.RecordCount(), 2);
    // "Count First Date" is off in a document that did not come from the template.
    EXPECT_EQ(s->Doc().header.Get(hdr::MulFirstStart), D(2024, 1, 2));
    MemTable& rcr = s->ShownTable(SheetKind::Repeat);
    ASSERT_EQ(rcr.RecordCount(), 4);
    // The opening row sorts first; the balance runs through all rows in date order.
    EXPECT_DOUBLE_EQ(Float(rcr, 0, "Balance"), 1000);
    // Three payments of 250.5 take the opening 1000 down to 248.5 on the last row.
    EXPECT_DOUBLE_EQ(Float(rcr, 3, "Balance"), 1000 - 3 * 250.5);
    MemTable& pro = s->ShownTable(SheetKind::ProRata);
    ASSERT_EQ(pro.RecordCount(), 2);
    EXPECT_DOUBLE_EQ(Float(pro, 0, "Share"), 497.27);
    EXPECT_DOUBLE_EQ(Float(pro, 1, "Share"), 502.73);
    // The Sydney call comes first: 14:30 there is 00:30 the next day here.
    MemTable& chr = s->ShownTable(SheetKind::Chronology);
    ASSERT_EQ(chr.RecordCount(), 2);
    EXPECT_NEAR(Float(chr, 0, "LocalDateTime"), D(2024, 3, 6) + 0.5 / 24, 1e-9);
    EXPECT_NEAR(Float(chr, 1, "LocalDateTime"), D(2024, 3, 6) + 9.0 / 24, 1e-9);
    MemTable& sta = s->ShownTable(SheetKind::Birthdays);
    ASSERT_EQ(sta.RecordCount(), 2);
    EXPECT_EQ(std::get<std::string>(sta.RowValues(0)[static_cast<size_t>(sta.FieldIndex("StarSign"))]), "Pisces");
    EXPECT_DOUBLE_EQ(Float(sta, 1, "Age"), 50);
}

TEST_F(SessionTest, SaveLoadSaveGivesTheSameBytes) {
    // Each document format is checked the same way: save, reopen, then save again under a name
    // that differs only in its first letter.
    for (const char* name : {"a.cxz", "a.qdk"}) {
        auto s = Session();
        Fill(*s);
        s->Save(Path(name));
        const std::vector<uint8_t> first = ReadFileBytes(Path(name));

        auto again = Session();
        const LoadReport report = again->Open(Path(name));
        // A section may load with a lesser outcome. Only a Damaged outcome fails the round trip.
        for (const SectionOutcome& o : report) EXPECT_NE(o.result, SectionResult::Damaged) << o.error;
        EXPECT_EQ(again->ShownTable(SheetKind::Repeat).RecordCount(), 4);
        EXPECT_EQ(again->Doc().Rtf("redNote"), "{\\rtf1\\ansi Notes of the matter\\par}");
        // Skipping the first character turns "a.cxz" into "b.cxz".
        const std::string copy = std::string("b") + (name + 1);
        again->Save(Path(copy));
        EXPECT_EQ(ReadFileBytes(Path(copy)), first) << name;
        EXPECT_TRUE(again->TakeNotes().empty());
    }
}

TEST_F(SessionTest, MathRowRulesTravelWithTheDocumentAndUnknownOnesAreNamed) {
    auto s = Session();
    s->InsertRow(SheetKind::Math, {{"DFrom", "2026-04-04"}, {"Days", "14"}, {"Rule", "1"}, {"Description", "a"}});
    // Rule 12 is a value this program does not know. Rule 1 is one it does.
    s->InsertRow(SheetKind::Math, {{"DFrom", "2026-04-04"}, {"Days", "14"}, {"Rule", "12"}, {"Description", "b"}});
    s->Save(Path("rules.cxz"));

    auto again = Session();
    again->Open(Path("rules.cxz"));
    MemTable& t = again->ShownTable(SheetKind::Math);
    EXPECT_EQ(Int(t, 0, "Rule"), 1);
    EXPECT_EQ(Int(t, 1, "Rule"), 12);   // kept as stored, dated by the default rule
    const std::vector<std::string> notes = again->TakeNotes();
    ASSERT_EQ(notes.size(), 1u);
    // The note gives the file, the row counted from 1 and the stored value.
    EXPECT_NE(notes[0].find("rules.cxz: Math sheet row 2: value 12"), std::string::npos) << notes[0];
    EXPECT_NE(notes[0].find("Count only open days"), std::string::npos) << notes[0];
}

TEST_F(SessionTest, SavingOverADocumentKeepsItsBackup) {
    auto s = Session();
    Fill(*s);
    s->Save(Path("a.cxz"));
    const std::vector<uint8_t> first = ReadFileBytes(Path("a.cxz"));
    s->InsertRow(SheetKind::Interval, {{"DFrom", "2024-05-01"}, {"DTo", "2024-05-02"}});
    // The second save over the same path is expected to move the earlier bytes to a.~dz first.
    s->Save(Path("a.cxz"));
    EXPECT_EQ(ReadFileBytes(Path("a.~dz")), first);
    EXPECT_NE(ReadFileBytes(Path("a.cxz")), first);
    // A save that cannot be written leaves no file behind and throws.
    EXPECT_THROW(s->Save(Path("missing folder/a.cxz")), DocumentError);
    EXPECT_FALSE(fs::exists(root / "Data" / "missing folder"));
}

TEST_F(SessionTest, TheCalculatorSkipSetComesFromTheDocumentsFile) {
    auto s = Session();
    UseWeekendSkipFile(*s);
    EXPECT_TRUE(IsSkipActive(&s->CalculatorSkip()));
    // Monday 4 to Sunday 10 March 2024: the weekend is skipped.
    s->InsertRow(SheetKind::Interval, {{"DFrom", "2024-03-04"}, {"DTo", "2024-03-10"}, {"IncludeLast", "1"}});
    // Monday to Friday are counted; Saturday and Sunday are skipped, giving 5 of the 7 days.
    EXPECT_EQ(Int(s->ShownTable(SheetKind::Interval), 0, "Days"), 5);
    s->Save(Path("skip.cxz"));

    auto again = Session();
    again->Open(Path("skip.cxz"));
    // The count is read after ShowResultPage, from the reopened document's own skip file.
    again->ShowResultPage(SheetKind::Interval);
    EXPECT_EQ(Int(again->ShownTable(SheetKind::Interval), 0, "Days"), 5);

    // Inverted: only the weekend counts.
    again->Doc().header.Set(hdr::cbInvertSkip, true);
    again->ShowResultPage(SheetKind::Interval);
    // Inverted, only Saturday and Sunday count: 2 days.
    EXPECT_EQ(Int(again->ShownTable(SheetKind::Interval), 0, "Days"), 2);

    // Without the file nothing is skipped, the user is told, and the document keeps the name.
    fs::remove(Path("weekends.skx"));
    auto missing = Session();
    missing->Open(Path("skip.cxz"));
    EXPECT_FALSE(IsSkipActive(&missing->CalculatorSkip()));
    const auto notes = missing->TakeNotes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("weekends.skx named by this document cannot be found"), std::string::npos) << notes[0];
    missing->ShowResultPage(SheetKind::Interval);
    // With no skip set active, all 7 days count.
    EXPECT_EQ(Int(missing->ShownTable(SheetKind::Interval), 0, "Days"), 7);
    missing->Save(Path("skip2.cxz"));
    auto reread = Session();
    reread->Open(Path("skip2.cxz"));
    EXPECT_EQ(reread->Doc().header.SkipRef(SkipSlot::Calculator).fileName,
              config->ContractPathMacros(Path("weekends.skx")));
}

// A master plan file with one plan: key dates "Issue Proceedings" (1 March 2026) and "Trial"
// (1 June 2026), a step 28 days after issue, a merge field and a report template.
void WriteLitigationPlan(const std::string& path) {
    TPln e;
    MemTable& p = e.MasterPlans();
    p.Append();
    p.FieldByName("Name").SetString("Litigation");
    p.FieldByName("RTF").SetString("{\\rtf1\\ansi %PlnName% in %AltCourt%\\par %PlnPlan%\\par}");
    p.Post();
    MemTable& k = e.MasterKeyDates();
    // This is read after Post, and the step's RelativeTo refers to it, which ties the step to
    // Issue Proceedings.
    int64_t issue = 0;
    for (int i = 0; i < 2; ++i) {
        k.Append();
        k.FieldByName("Name").SetString(i ? "Trial" : "Issue Proceedings");
        k.FieldByName("Date").SetDateTime(i ? D(2026, 6, 1) : D(2026, 3, 1));
        k.Post();
        if (!i) issue = k.FieldByName("Ukey").AsInteger();
    }
    MemTable& st = e.MasterSteps();
    st.Append();
    st.FieldByName("Step").SetString("Serve the claim form");
    st.FieldByName("Who").SetString("Me");
    st.FieldByName("RelativeTo").SetInteger(issue);
    st.FieldByName("Days").SetInteger(28);
    // The step falls 28 days after its key date: from 10 May 2026 that is 7 June.
    st.FieldByName("Relativity").SetInteger(srAfter);
    st.Post();
    MemTable& f = e.MasterFields();
    f.Append();
    f.FieldByName("Name").SetString("Court");
    f.FieldByName("Value").SetString("County Court");
    f.Post();
    // The Court field fills %AltCourt% in the report text, which is what the first 26 characters
    // of the plan report are checked against.
    WritePlanFile(e, path);
}

// Renders each row as "yyyy-mm-dd step" in table order, so comparing the lines also checks the
// order of the rows. std::get throws if a Date cell is not a double.
std::vector<std::string> PlanLines(MemTable& t) {
    std::vector<std::string> out;
    for (int i = 0; i < t.RecordCount(); ++i) {
        const auto& v = t.RowValues(i);
        const CivilDate c = DecodeDate(std::get<double>(v[static_cast<size_t>(t.FieldIndex("Date"))]));
        out.push_back(fmt::format("{:04}-{:02}-{:02} {}", c.year, c.month, c.day,
                                  std::get<std::string>(v[static_cast<size_t>(t.FieldIndex("Step"))])));
    }
    return out;
}

TEST_F(SessionTest, ThePlanTravelsWithTheDocument) {
    WriteLitigationPlan(Path("litigation.cpz"));
    {
        auto s = Session();
        s->Doc().tools.ApplyOutputRecordRule(true);
        // The header stores the plan file under the <DAT> macro, because the file lies in the data
        // folder.
        s->ChoosePlan(Path("litigation.cpz"), 1);
        EXPECT_EQ(s->Doc().header.Get(hdr::PlanFile), "<DAT>litigation.cpz");
        EXPECT_EQ(s->Plan().PlanCaption(), "Litigation");
        // A template: the custom text report becomes the plan's output destination.
        EXPECT_EQ(s->Doc().tools[soPlan].Destination(), static_cast<uint8_t>(OutputDestination::MergeText));
        // Key-date names match regardless of case. The moved issue date carries the 28-day step
        // with it, to 7 June.
        s->EnterKeyDates({{"issue proceedings", "2026-05-10"}});
        EXPECT_EQ(PlanLines(s->ShownTable(SheetKind::Plan)),
                  (std::vector<std::string>{"2026-05-10 Issue Proceedings", "2026-06-01 Trial",
                                            "2026-06-07 Serve the claim form"}));
        // An unknown key-date name and an impossible month are refused with different exception
        // types.
        EXPECT_THROW(s->EnterKeyDates({{"Hearing", "2026-05-01"}}), std::invalid_argument);
        EXPECT_THROW(s->EnterKeyDates({{"Trial", "2026-13-01"}}), FieldValueError);
        // A row of the user's own.
        MemTable& steps = s->PlanEngine().PlanSteps();
        // A row added straight to the plan steps table carries no link to a key date. It must
        // survive the save and reopen, sorted by its date.
        steps.Append();
        steps.FieldByName("Step").SetString("Call the client");
        steps.FieldByName("Date").SetDateTime(D(2026, 5, 20));
        steps.Post();
        EXPECT_EQ(s->Titles().PlanName(), "Litigation");
        EXPECT_EQ(s->PlanReport().PlainText().substr(0, 26), "Litigation in County Court");
        s->Save(Path("plan.cxz"));
    }
    const std::vector<std::string> expected{"2026-05-10 Issue Proceedings", "2026-05-20 Call the client",
                                            "2026-06-01 Trial", "2026-06-07 Serve the claim form"};
    auto s = Session();
    s->Open(Path("plan.cxz"));
    // Opening reloads the master plan file and keeps the plan's rows.
    EXPECT_EQ(s->Plan().PlanCaption(), "Litigation");
    EXPECT_EQ(PlanLines(s->ShownTable(SheetKind::Plan)), expected);
    s->ShowResultPage(SheetKind::Plan);
    EXPECT_EQ(PlanLines(s->ShownTable(SheetKind::Plan)), expected);
    EXPECT_TRUE(s->Notes().empty());
    s->Save(Path("plan2.cxz"));
    // Only the sizes are compared here, not the bytes.
    EXPECT_EQ(ReadFileBytes(Path("plan.cxz")).size(), ReadFileBytes(Path("plan2.cxz")).size());

    // The master plan file gone: the plan's rows stay, nothing is recalculated.
    fs::remove(Path("litigation.cpz"));
    auto t = Session();
    t->Open(Path("plan.cxz"));
    // Without the file the plan is shown as none selected, but the stored rows remain, and
    // building the report throws.
    EXPECT_EQ(t->Plan().PlanCaption(), kNoneSelected);
    t->ShowResultPage(SheetKind::Plan);
    EXPECT_EQ(PlanLines(t->ShownTable(SheetKind::Plan)), expected);
    EXPECT_THROW(t->PlanReport(), std::runtime_error);

    // "No Master Plan" starts a new plan.
    s->ChoosePlan(std::string(), std::nullopt);
    EXPECT_EQ(s->ShownTable(SheetKind::Plan).RecordCount(), 0);
    EXPECT_EQ(s->Doc().header.Get(hdr::PlanUkey), -1);
}

TEST_F(SessionTest, RowsThatCannotBeAddedLeaveTheTableAsItWas) {
    auto s = Session();
    MemTable& one = s->Doc().Table("taOne");
    // A misspelt field name, 30 February, and Days given on its own are each refused.
    EXPECT_THROW(s->InsertRow(SheetKind::Interval, {{"Dfromm", "2024-01-01"}}), FieldValueError);
    EXPECT_THROW(s->InsertRow(SheetKind::Interval, {{"DFrom", "2024-02-30"}}), FieldValueError);
    EXPECT_THROW(s->InsertRow(SheetKind::Interval, {{"Days", "3"}}), FieldValueError);
    EXPECT_EQ(one.RecordCount(), 0);
    // A failed insert leaves no half-made row and returns the table to Browse.
    EXPECT_EQ(one.State(), TableState::Browse);
    // The new-row defaults fill what is not given.
    s->InsertRow(SheetKind::Interval, {});
    ASSERT_EQ(one.RecordCount(), 1);
    // The new-row defaults give an interval of 7 days.
    EXPECT_EQ(Int(one, 0, "Days"), 7);
}

TEST_F(SessionTest, FieldTextIsCheckedAgainstTheField) {
    MemTable t("t");
    // The string field holds 5; the two-byte é still lets "café" fit.
    t.AddField("S", FieldType::String, 5);
    t.AddField("N", FieldType::Integer);
    t.AddField("W", FieldType::SmallInt);
    t.AddField("B", FieldType::Boolean);
    t.AddField("F", FieldType::Float);
    t.AddField("D", FieldType::Date);
    t.AddField("DT", FieldType::DateTime);
    t.AddField("T", FieldType::Time);
    t.AddField("P", FieldType::BCD, 4);
    t.AddField("A", FieldType::AutoInc);
    t.AddField("C", FieldType::Integer, 0, FieldKind::Calculated);
    struct Case {
        const char* field;
        const char* text;
        bool ok;
        Value value;
    };
    const std::vector<Case> cases = {
        {"S", "abcde", true, std::string("abcde")},
        {"S", "abcdef", false, {}},
        {"S", "caf\xC3\xA9", true, std::string("caf\xC3\xA9")},
        {"S", "\xE2\x82\xAC", true, std::string("\xE2\x82\xAC")},   // the euro sign is in the code page
        {"S", "\xE4\xB8\xAD", false, {}},                             // a character outside it is not
        {"N", "-12", true, int64_t{-12}},
        {"N", "+7", true, int64_t{7}},
        {"N", "1.5", false, {}},
        {"N", "3000000000", false, {}},
        {"W", "40000", false, {}},
        {"B", "Yes", true, true},
        {"B", "off", true, false},
        {"B", "maybe", false, {}},
        {"F", "1.25", true, 1.25},
        {"F", "1,25", false, {}},
        {"F", "nan", false, {}},
        {"D", "2024-02-29", true, D(2024, 2, 29)},
        {"D", "02/29/2024", true, D(2024, 2, 29)},   // the entry format of the default locale
        {"D", "2023-02-29", false, {}},
        {"DT", "2024-03-05T14:30", true, D(2024, 3, 5) + 14.5 / 24},
        {"DT", "2024-03-05T25:00", false, {}},
        {"T", "09:15", true, 9.25 / 24},
        {"T", "9", false, {}},
        {"P", "-1.25", true, std::string("-1.2500")},
        {"P", "1e3", false, {}},
        {"A", "5", false, {}},
        {"C", "5", false, {}},
        {"N", "", true, Value{}},
    };
    // Each case appends a row, sets the field, and cancels, so every case starts from a fresh row
    // and the table stays empty.
    for (const Case& c : cases) {
        t.Append();
        if (c.ok) {
            EXPECT_NO_THROW(SetFieldText(t.FieldByName(c.field), c.text, *config)) << c.field << " " << c.text;
            const Value& v = t.FieldByName(c.field).AsValue();
            // Dates and times are day fractions, such as 14.5 / 24, so they are compared within
            // 1e-9 rather than exactly.
            if (std::holds_alternative<double>(c.value))
                EXPECT_NEAR(std::get<double>(v), std::get<double>(c.value), 1e-9) << c.field << " " << c.text;
            else
                EXPECT_EQ(v, c.value) << c.field << " " << c.text;
        } else {
            EXPECT_THROW(SetFieldText(t.FieldByName(c.field), c.text, *config), FieldValueError)
                << c.field << " " << c.text;
        }
        t.Cancel();
    }
}

TEST_F(SessionTest, ASeriesTheSettingsCannotMakeIsRefused) {
    auto s = Session();
    SetHeaderText(s->Doc().header, "rgRcrStyle", "0");
    SetHeaderText(s->Doc().header, "lmClipLo", "2024-01-01");
    SetHeaderText(s->Doc().header, "lmClipHi", "2400-01-01");
    SetHeaderText(s->Doc().header, "lmFreq", "1");
    SetHeaderText(s->Doc().header, "lmUnits", "1");
    // A clip range running to 2400 with these settings is refused with runtime_error, and no rows
    // are added.
    EXPECT_THROW(s->InsertSeries(), std::runtime_error);
    EXPECT_EQ(s->Doc().Table("taRcr").RecordCount(), 0);
}

// The Repeat sheet's business-day rule travels with the document. A document without it (the
// byte is zero) inserts the rows it always did; a value this program does not know reads as no
// rule, and the user is told which file and setting.
TEST_F(SessionTest, TheSeriesDayRuleTravelsWithTheDocument) {
    auto s = Session();
    UseWeekendSkipFile(*s);
    for (auto [name, text] : {std::pair{"rgRcrStyle", "1"}, {"lmClipLo", "2026-03-31"}, {"lmFreq", "3"},
                              {"lmUnits", "1"}, {"edNumRep", "3"}})
        SetHeaderText(s->Doc().header, name, text);
    // This file is saved before lmDayRule is set, so its byte stays zero.
    s->Save(Path("old.cxz"));
    SetHeaderText(s->Doc().header, "lmDayRule", "1");
    s->Save(Path("rule.cxz"));

    // 31 March, 30 April and Sunday 31 May 2026.
    auto dates = [](DocumentSession& d) {
        // Each call expects three new rows and returns the Date column in shown order.
        EXPECT_EQ(d.InsertSeries(), 3);
        MemTable& t = d.ShownTable(SheetKind::Repeat);
        std::vector<TDateTime> out;
        for (int i = 0; i < t.RecordCount(); ++i)
            out.push_back(std::get<double>(t.RowValues(i)[static_cast<size_t>(t.FieldIndex("Date"))]));
        return out;
    };
    auto old = Session();
    old->Open(Path("old.cxz"));
    EXPECT_EQ(dates(*old), (std::vector<TDateTime>{D(2026, 3, 31), D(2026, 4, 30), D(2026, 5, 31)}));
    auto ruled = Session();
    ruled->Open(Path("rule.cxz"));
    EXPECT_EQ(ruled->Doc().header.Get(hdr::lmDayRule), 1);
    // Rule 1 moves Sunday 31 May 2026 to Monday 1 June. The two dates that already fall on
    // weekdays stay where they are.
    EXPECT_EQ(dates(*ruled), (std::vector<TDateTime>{D(2026, 3, 31), D(2026, 4, 30), D(2026, 6, 1)}));
    EXPECT_TRUE(ruled->TakeNotes().empty());

    ruled->Doc().header.Set(hdr::lmDayRule, uint8_t{7});
    ruled->Save(Path("later.cxz"));
    auto later = Session();
    later->Open(Path("later.cxz"));
    const auto notes = later->TakeNotes();
    ASSERT_EQ(notes.size(), 1u);
    // The note gives the file path, the setting's name, and the unknown value 7.
    EXPECT_NE(notes[0].find(Path("later.cxz") + ": the Repeat sheet's business-day rule (lmDayRule) holds 7"),
              std::string::npos)
        << notes[0];
    // The table is emptied so that only the newly inserted series is read. The dates match the
    // no-rule case.
    later->Doc().Table("taRcr").EmptyTable();
    EXPECT_EQ(dates(*later), (std::vector<TDateTime>{D(2026, 3, 31), D(2026, 4, 30), D(2026, 5, 31)}));
}

// ---- the factory documents of the build -----------------------------------------------------

class FactoryDocuments : public ::testing::Test {
protected:
    // CLX_BUILD_ROOT points at the build tree, whose Bin folder holds the factory template and
    // demonstration.
    FactoryDocuments() : config(std::string(CLX_BUILD_ROOT) + "/Bin/clx", Locale::Default()) {}
    Config config;
};

TEST_F(FactoryDocuments, TheTemplateMakesAnEmptyNewDocument) {
    DocumentSession s(config);
    s.SetToday([] { return D(2024, 7, 1); });
    const LoadReport report = s.Open(config.Files().newTemplate);
    for (const SectionOutcome& o : report) EXPECT_EQ(o.result, SectionResult::Loaded) << o.index;
    for (const auto& sec : kDocumentSections) {
        if (sec.kind == SectionKind::Table) {
            EXPECT_EQ(s.Doc().Table(sec.object).RecordCount(), 0) << sec.object;
        }
    }
    for (int i = 0; i < kToolRecCount; ++i) EXPECT_TRUE(s.Doc().tools[i].Initialised());
    // The CSV file name keeps its <TMP> macro as stored.
    EXPECT_EQ(s.Doc().tools[soInterval].FileName(ToolFile::Csv), "<TMP>interval.csv");
    EXPECT_NE(s.Doc().Rtf("redCalcTitle").find("Interval Calculation"), std::string::npos);

    s.NewDocument();
    EXPECT_TRUE(s.Doc().Untitled()) << "a new document has no file until it is saved";
    EXPECT_FALSE(s.Doc().Modified());
    EXPECT_EQ(s.Doc().header.Get(hdr::lmClipLo), D(2024, 7, 1));
    // The new document's clip range runs from today to 183 days later.
    EXPECT_EQ(s.Doc().header.Get(hdr::lmClipHi), D(2024, 7, 1) + 183);
    EXPECT_EQ(s.Doc().header.Get(hdr::edDos), D(2024, 7, 1));
    EXPECT_EQ(s.Doc().header.Get(hdr::edRcrSeriesTitle), "Date No. %n");
    EXPECT_TRUE(s.Doc().header.Get(hdr::cbProIncludeFirst));
}

TEST_F(FactoryDocuments, TheDemonstrationHasEverySheetAtWork) {
    DocumentSession s(config);
    const LoadReport report = s.Open(config.Files().demo);
    for (const SectionOutcome& o : report) EXPECT_EQ(o.result, SectionResult::Loaded) << o.index;
    s.RecalculateAll();
    EXPECT_TRUE(s.TakeNotes().empty());
    for (const SheetInfo& info : DocumentSheets()) {
        if (info.kind == SheetKind::Plan) continue;
        // A sheet whose table has no fields is absent from this build and is passed over.
        if (s.Doc().Table(info.table).FieldCount() == 0) continue;   // a sheet this build lacks
        EXPECT_GT(s.ShownTable(info.kind).RecordCount(), 0) << info.name;
    }
    // The loan runs down to nil on its last repayment.
    MemTable& rcr = s.ShownTable(SheetKind::Repeat);
    ASSERT_EQ(rcr.RecordCount(), 25);
    const int bal = rcr.FieldIndex("Balance");
    EXPECT_DOUBLE_EQ(std::get<double>(rcr.RowValues(0)[static_cast<size_t>(bal)]), 24000);
    // The loan's 25 rows start at 24000 and end at zero.
    EXPECT_DOUBLE_EQ(std::get<double>(rcr.RowValues(24)[static_cast<size_t>(bal)]), 0);
    // The premium is shared out to the cent.
    MemTable& mul = s.ShownTable(SheetKind::Multiple);
    ASSERT_EQ(mul.RecordCount(), 4);
    double shared = 0;
    for (int i = 0; i < 4; ++i) shared += std::get<double>(mul.RowValues(i)[static_cast<size_t>(mul.FieldIndex("Amount"))]);
    EXPECT_NEAR(shared, 12000, 1e-6);
    // The four amounts add up to 12000, and MulTotalDays is 366.
    EXPECT_EQ(s.Doc().header.Get(hdr::MulTotalDays), 366);
}

// The demonstration's zones are fixed adjustments: a version that knows time zones writes it
// back exactly as it was, so older versions read what it saves.
TEST_F(FactoryDocuments, TheDemonstrationIsWrittenBackByteForByte) {
    const fs::path copy = fs::temp_directory_path() / ("clx_demo_copy_" + std::to_string(::getpid()) + ".cxz");
    DocumentSession s(config);
    s.Open(config.Files().demo);
    s.Save(copy.string());
    // The saved copy must match the factory file byte for byte.
    EXPECT_EQ(ReadFileBytes(copy.string()), ReadFileBytes(config.Files().demo));
    fs::remove(copy);
    // Written plain, the zones carry no trace of the time zone field an older reader lacks.
    const fs::path plain = copy.string() + ".qdk";
    s.Save(plain.string());
    const std::vector<uint8_t> bytes = ReadFileBytes(plain.string());
    const std::string field = "TimeZone";
    // The plain .qdk form must not contain the text TimeZone anywhere.
    EXPECT_EQ(std::search(bytes.begin(), bytes.end(), field.begin(), field.end()), bytes.end());
    fs::remove(plain);
}

// A document from another program: the chronology's derived fields are empty or out of date,
// so its rows were stored in the wrong order. Reading it recomputes them and sorts once; a row
// whose time cannot be read keeps what it had.
TEST_F(SessionTest, ReadingRecomputesTheChronologysDerivedFieldsAndOrder) {
    {
        auto s = Session();
        MemTable& t = s->Doc().Table("taChr");
        struct Stale { const char* name; TDateTime date; const char* time; const char* adj; Value local; Value dateString; };
        // A is 14:30 shifted by -10:00, which is 04:30 on 5 March. B is 09:00 on 5 March. C has no
        // time, so it is midnight on 4 March. D's time "zz" cannot be read, so it keeps 06:00 on 5
        // March. In order, that is C, A, D, B.
        const Stale rows[] = {
            {"A", D(2004, 3, 5), "14:30", "-10:00", Value{}, Value{}},
            {"B", D(2004, 3, 5), "09:00", "", Value{D(2001, 1, 1)}, Value{std::string("01/01/2001")}},
            {"C", D(2004, 3, 4), "", "", Value{D(2010, 1, 1)}, Value{}},
            {"D", D(2004, 3, 6), "zz", "", Value{D(2004, 3, 5) + 0.25}, Value{std::string("kept")}},
        };
        std::vector<std::vector<Value>> values;
        for (const Stale& r : rows) {
            std::vector<Value> v(static_cast<size_t>(t.FieldCount()));
            auto set = [&](const char* f, Value x) { v[static_cast<size_t>(t.FieldIndex(f))] = std::move(x); };
            set("Name", Value{std::string(r.name)});
            set("Date", Value{r.date});
            set("Time", Value{std::string(r.time)});
            set("Adj", Value{std::string(r.adj)});
            set("iZone", Value{int64_t{0}});
            set("Format", Value{std::string("dd/mm/yyyy")});
            set("Print", Value{true});
            set("LocalDateTime", r.local);
            set("DateString", r.dateString);
            values.push_back(std::move(v));
        }
        // The rows go in exactly as given, stale derived values included, which is what makes the
        // saved file look like another program's.
        t.LoadRows(std::move(values));
        s->Save(Path("stale.cxz"));
    }
    auto s = Session();
    s->Open(Path("stale.cxz"));
    // The derived fields are recomputed and the rows re-sorted while reading, yet the document
    // still counts as unmodified.
    EXPECT_FALSE(s->Doc().Modified());
    MemTable& chr = s->ShownTable(SheetKind::Chronology);
    auto names = [&] {
        std::string out;
        for (int i = 0; i < chr.RecordCount(); ++i)
            out += std::get<std::string>(chr.RowValues(i)[static_cast<size_t>(chr.FieldIndex("Name"))]);
        return out;
    };
    auto text = [&](int row, const char* field) {
        const Value& v = chr.RowValues(row)[static_cast<size_t>(chr.FieldIndex(field))];
        return v.index() == 0 ? std::string("<null>") : std::get<std::string>(v);
    };
    ASSERT_EQ(names(), "CADB");
    EXPECT_NEAR(Float(chr, 0, "LocalDateTime"), D(2004, 3, 4), 1e-9);
    EXPECT_NEAR(Float(chr, 1, "LocalDateTime"), D(2004, 3, 5) + 4.5 / 24, 1e-9);
    EXPECT_NEAR(Float(chr, 2, "LocalDateTime"), D(2004, 3, 5) + 0.25, 1e-9);
    EXPECT_NEAR(Float(chr, 3, "LocalDateTime"), D(2004, 3, 5) + 9.0 / 24, 1e-9);
    EXPECT_EQ(text(0, "DateString"), "04/03/2004");
    EXPECT_EQ(text(3, "DateString"), "05/03/2004");
    // D's time cannot be read, so it keeps its stored DateString as well as its LocalDateTime.
    EXPECT_EQ(text(2, "DateString"), "kept");
    EXPECT_EQ(Int(chr, 0, "Sheet"), 0);
    // Shown again, nothing changes.
    s->ShowResultPage(SheetKind::Chronology);
    EXPECT_EQ(names(), "CADB");
    EXPECT_FALSE(s->Doc().Modified());
}

}  // namespace
}  // namespace clx

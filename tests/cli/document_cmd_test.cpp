/*
 * Runs the document commands of clx (new, set, insert, series-insert, export, recalc, show and
 * plan key) against a fresh document made by clx new in a per-process temporary folder, and
 * against the demonstration document at kDemo. Outcome adds ErrLines, and most refusals are
 * checked as an exit code, exactly one stderr line and file bytes left as they were. IcsEvents
 * turns an exported calendar into maps keyed by property name so events and UIDs can be compared.
 * A few tests write tables through DocumentSession directly, such as a table filled close to its
 * limit or chronology rows without derived fields, and then check what the commands make of them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "app/document_session.h"
#include "damaged_documents.h"
#include "files/document_check.h"
#include "cli/clx.h"
#include "cli/clx_runner.h"
#include "platform/fileio.h"
#include "platform/text.h"

namespace clx::cli {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct Outcome : test_support::ClxOutcome {
    json Json() const { return json::parse(out); }
    // Counts newlines on stderr; each message ends with one, so this is the number of messages.
    int ErrLines() const { return static_cast<int>(std::count(err.begin(), err.end(), '\n')); }
};

Outcome Clx(const std::vector<std::string>& args) { return {test_support::RunClx(args)}; }

// Reads the whole file in binary, so CRLF line ends in the exports are compared as written.
std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// CLX_BUILD_ROOT is set at build time; tests that change the demo work on a copy of it.
const std::string kDemo = std::string(CLX_BUILD_ROOT) + "/Bin/Rsc/Eng/demo.cxz";

// The events of a calendar file: each event's content lines (folds undone) by property name
// with its parameters ("DTSTART;VALUE=DATE"); the reminder's lines are prefixed "VALARM/".
using IcsEvent = std::map<std::string, std::string>;
// Two passes: first trailing CRs are dropped and folds are undone, a line starting with a space
// being added without that space to the line before; then each line inside an event is split at
// its first colon into key and value. Lines before the first BEGIN:VEVENT and lines without a
// colon are ignored, and a repeated key keeps its last value.
std::vector<IcsEvent> IcsEvents(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == ' ' && !lines.empty()) lines.back() += line.substr(1);
        else lines.push_back(line);
    }
    std::vector<IcsEvent> events;
    std::string prefix;
    for (const std::string& line : lines) {
        // The prefix lasts until END:VALARM, so the alarm's ACTION and TRIGGER do not overwrite
        // the event's own properties.
        if (line == "BEGIN:VEVENT") events.emplace_back();
        else if (line == "BEGIN:VALARM") prefix = "VALARM/";
        else if (line == "END:VALARM") prefix.clear();
        else if (!events.empty() && line != "END:VEVENT" && line.find(':') != std::string::npos)
            events.back()[prefix + line.substr(0, line.find(':'))] = line.substr(line.find(':') + 1);
    }
    return events;
}
std::set<std::string> Uids(const std::vector<IcsEvent>& events) {
    std::set<std::string> u;
    // at() throws if an event has no UID, which fails the test.
    for (const IcsEvent& e : events) u.insert(e.at("UID"));
    return u;
}

class DocumentCommands : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name carries the process id so separate runs of the test binary do not share
        // it; it is cleared first in case an earlier run left it behind.
        dir = fs::temp_directory_path() / ("clx_doccmd_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        doc = (dir / "matter.cxz").string();
        // Every test starts from a document just made from the template.
        ASSERT_EQ(Clx({"new", doc}).code, 0);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::vector<uint8_t> Bytes() const { return ReadFileBytes(doc); }
    // Shows one sheet as JSON, of the fixture's document unless another file is given; after a
    // failed show the Json() call throws on the empty output.
    json Sheet(const std::string& sheet, const std::string& file = {}) {
        const Outcome o = Clx({"show", file.empty() ? doc : file, "--sheet", sheet, "--json"});
        EXPECT_EQ(o.code, 0) << o.err;
        return o.Json();
    }

    fs::path dir;
    std::string doc;
};

TEST_F(DocumentCommands, NewMakesADocumentFromTheTemplate) {
    // new refuses an existing file with exit 2 and one line; with --force it writes the document
    // again and keeps the earlier bytes as matter.~dz.
    const Outcome again = Clx({"new", doc});
    EXPECT_EQ(again.code, 2);
    EXPECT_EQ(again.ErrLines(), 1);
    EXPECT_NE(again.err.find("exists"), std::string::npos);
    const std::vector<uint8_t> first = Bytes();
    EXPECT_EQ(Clx({"new", doc, "--force"}).code, 0);
    EXPECT_EQ(ReadFileBytes(dir / "matter.~dz"), first);

    // The template holds eight sheets.
    const json summary = Clx({"show", doc, "--json"}).Json();
    ASSERT_EQ(summary["sheets"].size(), 8u);
    // Shown on their result pages, the Multiple sheet says what it lacks and the Pro-rata sheet
    // gives the whole (empty) amount to its remainder row; the others are empty.
    for (const json& s : summary["sheets"]) {
        EXPECT_EQ(s["rows"], s["sheet"] == "multiple" || s["sheet"] == "prorata" ? 1 : 0) << s["sheet"];
    }
    EXPECT_EQ(Sheet("multiple")["rows"][0]["Comments"], "Need at least two different dates!");
    EXPECT_EQ(Sheet("prorata")["rows"][0]["Name"], "Fraction");
    EXPECT_EQ(Sheet("prorata")["rows"][0]["ShareFrac"], 100.0);
    const json repeat = Sheet("repeat");
    // The repeat sheet's settings start from the template's values, and the date setting lmClipLo
    // comes back as a string.
    EXPECT_EQ(repeat["settings"]["lmFreq"], 2);
    EXPECT_EQ(repeat["settings"]["lmUnits"], 2);
    EXPECT_EQ(repeat["settings"]["RcrSeriesCounter"], 0);
    EXPECT_TRUE(repeat["settings"]["lmClipLo"].is_string());
}

TEST_F(DocumentCommands, SetChangesSettingsByControlNameAllOrNothing) {
    // Control names are matched without regard to case, so edcalcmethod is echoed as edCalcMethod;
    // a value may hold spaces and % placeholders.
    const Outcome ok = Clx({"set", doc, "edcalcmethod=2", "lmClipLo=2024-01-31", "edRcrSeriesTitle=Rent %n"});
    ASSERT_EQ(ok.code, 0) << ok.err;
    EXPECT_EQ(ok.out, "edCalcMethod = 2\nlmClipLo = 2024-01-31\nedRcrSeriesTitle = Rent %n\n");
    EXPECT_EQ(Sheet("interval")["settings"]["edCalcMethod"], 2);
    // The method is also reported by its name.
    EXPECT_EQ(Sheet("interval")["settings"]["calcMethodName"], "Finance - Actual/actual");
    EXPECT_EQ(Sheet("repeat")["settings"]["lmClipLo"], "2024-01-31");

    const std::vector<uint8_t> before = Bytes();
    // Each bad set exits 2 with one line and leaves the document byte for byte: an unknown name
    // beside a good one, so edCalcMethod=1 is not applied either, an out-of-range method, an
    // impossible date, a name without '=', and a document that does not exist.
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"set", doc, "edCalcMethod=1", "noSuchSetting=1"},
             {"set", doc, "edCalcMethod=9"},
             {"set", doc, "lmClipLo=2024-02-30"},
             {"set", doc, "edCalcMethod"},
             {"set", (dir / "absent.cxz").string(), "edCalcMethod=1"},
         }) {
        const Outcome o = Clx(bad);
        EXPECT_EQ(o.code, 2) << bad[2];
        EXPECT_EQ(o.ErrLines(), 1) << o.err;
        EXPECT_EQ(Bytes(), before) << bad[2];
    }
    // A set on a missing document does not create it.
    EXPECT_FALSE(fs::exists(dir / "absent.cxz"));
}

TEST_F(DocumentCommands, TheSkipFileNamedInTheDocumentIsUsed) {
    // 4 to 10 March 2024 runs Monday to Sunday, 7 days with both ends counted, 5 once the weekends
    // file is applied and 2 when cbInvertSkip inverts it.
    ASSERT_EQ(Clx({"insert", doc, "--sheet", "interval", "DFrom=2024-03-04", "DTo=2024-03-10", "IncludeLast=1"}).code,
              0);
    const std::string weekends = std::string(CLX_BUILD_ROOT) + "/Data/Weekends.skx";
    const Outcome set = Clx({"set", doc, "SkipFile=" + weekends});
    ASSERT_EQ(set.code, 0) << set.err;
    // The path under the build's Data folder is stored as <DAT>Weekends.skx, a folder macro, not
    // the full path.
    EXPECT_EQ(set.out, "SkipFile = <DAT>Weekends.skx\n");
    json one = Sheet("interval");
    EXPECT_EQ(one["settings"]["skipActive"], true);
    EXPECT_EQ(one["rows"][0]["Days"], 5);
    EXPECT_EQ(one["rows"][0]["Comments"], "2 days skipped");
    ASSERT_EQ(Clx({"set", doc, "cbInvertSkip=1"}).code, 0);
    EXPECT_EQ(Sheet("interval")["rows"][0]["Days"], 2);

    // A file that is not there: a note, nothing skipped, and the name kept.
    const Outcome missing = Clx({"set", doc, "SkipFile=<DAT>No such file.skx", "cbInvertSkip=0"});
    // A skip file that cannot be found is a note, not an error: exit 0, all 7 days counted and the
    // stored name left as given.
    EXPECT_EQ(missing.code, 0);
    EXPECT_NE(missing.err.find("cannot be found on this machine"), std::string::npos) << missing.err;
    const Outcome shown = Clx({"show", doc, "--sheet", "interval", "--json"});
    EXPECT_EQ(shown.Json()["rows"][0]["Days"], 7);
    EXPECT_EQ(shown.Json()["settings"]["SkipFile"], "<DAT>No such file.skx");
    // show gives the same note on stderr, once.
    EXPECT_EQ(shown.ErrLines(), 1);
}

TEST_F(DocumentCommands, InsertAddsARowThroughTheSheetsEvents) {
    // Everything after the first '=' is the value, so a description holding a comma and spaces is
    // kept whole.
    const Outcome ok = Clx({"insert", doc, "--sheet", "interval", "DFrom=2001-01-01", "DTo=2001-01-31",
                            "IncludeLast=true", "Description=January, both days"});
    ASSERT_EQ(ok.code, 0) << ok.err;
    const json one = Sheet("interval");
    ASSERT_EQ(one["rows"].size(), 1u);
    const json& row = one["rows"][0];
    // Dates come back as ISO date-times, and Days, Years and both comments are filled in by the
    // sheet when the row is inserted.
    EXPECT_EQ(row["DFrom"], "2001-01-01T00:00:00");
    EXPECT_EQ(row["IncludeFirst"], true);   // the sheet's new-row default
    EXPECT_EQ(row["Days"], 31);
    EXPECT_EQ(row["Years"], 0.0821);
    EXPECT_EQ(row["Comments"], "Inclusive");
    EXPECT_EQ(row["CommentsPlus"],
              "From Monday 1 January 2001 until Wednesday 31 January 2001 is 31 days or 4 weeks and 3 days or 0.082 years "
              "inclusive using normal method.");
    EXPECT_TRUE(row["Order"].is_null());

    const std::vector<uint8_t> before = Bytes();
    // Each refusal leaves the file as it was: an unknown field, a date that cannot be read, a
    // computed field such as Days, the plan and calendar sheets, and a field with no value.
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"insert", doc, "--sheet", "interval", "DFrum=2001-01-01"},
             {"insert", doc, "--sheet", "interval", "DFrom=31.01.2001"},
             {"insert", doc, "--sheet", "interval", "Days=5"},
             {"insert", doc, "--sheet", "plan"},
             {"insert", doc, "--sheet", "calendar"},
             {"insert", doc, "--sheet", "math", "Description"},
         }) {
        const Outcome o = Clx(bad);
        EXPECT_EQ(o.code, 2) << bad.back();
        EXPECT_EQ(o.ErrLines(), 1) << o.err;
        EXPECT_EQ(Bytes(), before) << bad.back();
    }
}

TEST_F(DocumentCommands, SeriesInsertUsesTheDocumentsSettings) {
    // The series comes from document settings alone: 12 dates from 15 January 2024, one a month,
    // each of -100, with %n in the title replaced by the repeat number and %r by the number still
    // to come.
    ASSERT_EQ(Clx({"set", doc, "rgRcrStyle=1", "lmClipLo=2024-01-15", "lmFreq=3", "lmUnits=1", "edNumRep=12",
                   "edRcrAmount=-100", "edRcrSeriesTitle=Repayment %n (%r remaining)"})
                  .code,
              0);
    const Outcome o = Clx({"series-insert", doc});
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.out, "Inserted series 1: 12 rows\n");
    const json rcr = Sheet("repeat");
    ASSERT_EQ(rcr["rows"].size(), 12u);
    EXPECT_EQ(rcr["rows"][0]["Comments"], "Repayment 1 (11 remaining)");
    EXPECT_EQ(rcr["rows"][0]["Day"], "Mon");
    // The twelfth row is 15 December and the balance has reached 12 × -100 = -1200.
    EXPECT_EQ(rcr["rows"][11]["Date"], "2024-12-15T00:00:00");
    EXPECT_EQ(rcr["rows"][11]["Comments"], "Repayment 12 (0 remaining)");
    EXPECT_EQ(rcr["rows"][11]["Balance"], -1200.0);
    // RcrSeriesCounter counts the inserted series, and "series 1" in the output is its new value.
    EXPECT_EQ(rcr["settings"]["RcrSeriesCounter"], 1);

    // Settings the generator cannot use: nothing is written.
    ASSERT_EQ(Clx({"set", doc, "rgRcrStyle=0", "lmClipHi=2400-01-01", "lmFreq=1"}).code, 0);
    const std::vector<uint8_t> before = Bytes();
    const Outcome refused = Clx({"series-insert", doc});
    EXPECT_EQ(refused.code, 2);
    EXPECT_EQ(refused.ErrLines(), 1) << refused.err;
    EXPECT_EQ(Bytes(), before);
}

// A table holds at most 4,194,304 values. A series that would pass the limit is refused whole
// and the file is left as it was; a document filled to the limit is written and read back whole.
TEST_F(DocumentCommands, SeriesStopAtTheLimitADocumentCanReadBack) {
    ASSERT_EQ(Clx({"set", doc, "rgRcrStyle=1", "lmClipLo=2024-01-15", "lmFreq=3", "lmUnits=1", "edNumRep=12"}).code, 0);
    size_t max = 0;
    {
        // The session writes the table directly; its block ends before the commands open the same
        // file again.
        DocumentSession s(Config((dir / "clx").string(), Locale::Default()), nullptr);
        ASSERT_FALSE(s.Open(doc).empty());
        MemTable& t = s.Doc().Table("taRcr");
        max = t.MaxRows();
        // MaxRows is the value limit divided by the field count, so a wider table holds fewer
        // rows.
        ASSERT_EQ(max, kMaxTableValues / static_cast<size_t>(t.FieldCount()));
        std::vector<std::vector<Value>> rows(max - 8);
        for (size_t i = 0; i < rows.size(); ++i) {
            rows[i].resize(static_cast<size_t>(t.FieldCount()));
            // Only Date is set; i / 64 gives each day 64 rows from 1 January 2030 on, so the dates
            // stay in order.
            rows[i][static_cast<size_t>(t.FieldIndex("Date"))] = EncodeDate(2030, 1, 1) + static_cast<double>(i / 64);
        }
        t.LoadRows(std::move(rows));
        s.Save(doc);
    }
    // 12 monthly dates do not fit in the 8 places left: refused whole, the file as it was.
    const std::vector<uint8_t> before = Bytes();
    const Outcome refused = Clx({"series-insert", doc});
    EXPECT_EQ(refused.code, 2);
    // The refusal gives both the room left and the value limit, written with thousands separators.
    EXPECT_NE(refused.err.find("room for 8 more"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("4,194,304 values"), std::string::npos) << refused.err;
    EXPECT_EQ(Bytes(), before);

    // 8 fill the table to the limit; one more row by hand is refused with the limit named.
    ASSERT_EQ(Clx({"set", doc, "edNumRep=8"}).code, 0);
    ASSERT_EQ(Clx({"series-insert", doc}).code, 0);
    const Outcome full = Clx({"insert", doc, "--sheet", "repeat", "Date=2031-01-01"});
    EXPECT_NE(full.code, 0);
    // A single row added by hand past the limit fails with the row limit, formatted by
    // GroupedCount.
    EXPECT_NE(full.err.find("can hold at most " + GroupedCount(max)), std::string::npos) << full.err;

    // Written at the limit, read back whole.
    DocumentSession s(Config((dir / "clx").string(), Locale::Default()), nullptr);
    const LoadReport report = s.Open(doc);
    // No section of the document read back may be marked damaged, and all max rows must be stored.
    EXPECT_TRUE(std::none_of(report.begin(), report.end(),
                             [](const SectionOutcome& o) { return o.result == SectionResult::Damaged; }));
    EXPECT_EQ(s.Doc().Table("taRcr").StoredRowCount(), max);
}

// The document's business-day rule moves the inserted dates off the skip file's days.
TEST_F(DocumentCommands, SeriesInsertMovesDatesByTheDocumentsRule) {
    const std::string weekends = std::string(CLX_BUILD_ROOT) + "/Data/Weekends.skx";
    // With lmDayRule=1 and the weekends file, 31 May 2026, a Sunday, is moved to Monday 1 June and
    // the move is recorded in the row's Memo.
    ASSERT_EQ(Clx({"set", doc, "SkipFile=" + weekends, "rgRcrStyle=1", "lmClipLo=2026-03-31", "lmFreq=3",
                   "lmUnits=1", "edNumRep=3", "lmDayRule=1"})
                  .code,
              0);
    EXPECT_EQ(Clx({"show", doc, "--sheet", "repeat", "--json"}).Json()["settings"]["lmDayRule"], 1);
    const Outcome o = Clx({"series-insert", doc});
    ASSERT_EQ(o.code, 0) << o.err;
    const json rows = Sheet("repeat")["rows"];
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2]["Date"], "2026-06-01T00:00:00");
    EXPECT_EQ(rows[2]["Memo"], "Due Sunday 31 May 2026, which is a weekend day; moved to Monday 1 June 2026.");
    EXPECT_EQ(rows[1]["Date"], "2026-04-30T00:00:00");
    // A date that was not moved has a null Memo.
    EXPECT_EQ(rows[1]["Memo"], nullptr);
    EXPECT_EQ(Clx({"set", doc, "lmDayRule=4"}).code, 2);   // no such rule
}

TEST_F(DocumentCommands, ExportWritesTheGridAsAWebPageOrSylk) {
    // The description holds characters each format must treat: & < > for HTML and ; for SYLK.
    ASSERT_EQ(Clx({"insert", doc, "--sheet", "interval", "DFrom=2001-01-01", "DTo=2001-01-31", "IncludeLast=1",
                   "Description=Smith & Jones; <Zoë>"})
                  .code,
              0);
    const fs::path html = dir / "interval.htm", sylk = dir / "interval.slk", tsv = dir / "interval.tsv";
    const Outcome h = Clx({"export", doc, "--sheet", "interval", "--html", html.string()});
    ASSERT_EQ(h.code, 0) << h.err;
    EXPECT_EQ(h.out, "Wrote 1 row of the Interval sheet to " + html.string() + "\n");
    const std::string page = ReadText(html);
    // HTML escapes &, < and >, and dates use the locale's display form.
    EXPECT_NE(page.find("<td>Smith &amp; Jones; &lt;Zoë&gt;</td>"), std::string::npos) << page;
    EXPECT_NE(page.find("<td>01/01/2001</td>"), std::string::npos) << page;

    ASSERT_EQ(Clx({"export", doc, "--sheet", "interval", "--sylk", sylk.string()}).code, 0);
    const std::string slk = ReadText(sylk);
    // A SYLK file starts with its ID record, and a ';' inside a string value is doubled.
    EXPECT_EQ(slk.rfind("ID;P", 0), 0u);
    EXPECT_NE(slk.find(";K\"Smith & Jones;; <Zoë>\"\r\n"), std::string::npos) << slk;
    EXPECT_NE(slk.find(";K36892\r\n"), std::string::npos) << slk;   // 1 January 2001 as a date value
    EXPECT_NE(slk.find(";K31\r\n"), std::string::npos) << slk;      // the days as a number

    ASSERT_EQ(Clx({"export", doc, "--sheet", "interval", "--tsv", tsv.string()}).code, 0);
    // TSV uses the column captions as its header and Yes for booleans, and writes the text with no
    // escaping.
    EXPECT_EQ(ReadText(tsv), "From mm/dd/yyyy\tIncl. From\tTo mm/dd/yyyy\tIncl. To\tOptional Description\tDays\n"
                            "01/01/2001\tYes\t01/31/2001\tYes\tSmith & Jones; <Zoë>\t31\n");

    // One target, and a target that can be written.
    EXPECT_EQ(Clx({"export", doc, "--sheet", "interval"}).code, 2);
    // Exactly one target is allowed: none or two exit 2. A target in a folder that does not exist
    // exits 1, names the path and does not create the folder.
    EXPECT_EQ(Clx({"export", doc, "--sheet", "interval", "--html", html.string(), "--sylk", sylk.string()}).code, 2);
    const fs::path missing = dir / "no folder" / "x.slk";
    const Outcome unwritable = Clx({"export", doc, "--sheet", "interval", "--sylk", missing.string()});
    EXPECT_EQ(unwritable.code, 1);
    EXPECT_NE(unwritable.err.find(missing.string()), std::string::npos) << unwritable.err;
    EXPECT_FALSE(fs::exists(missing.parent_path()));
}

TEST_F(DocumentCommands, ExportWritesTheSheetsFieldList) {
    ASSERT_EQ(Clx({"insert", doc, "--sheet", "interval", "DFrom=2001-01-01", "DTo=2001-01-31", "IncludeLast=1",
                   "Description=Smith, John"})
                  .code,
              0);
    const fs::path out = dir / "interval.csv";
    // --names writes field names instead of captions as the header, ends lines with CRLF, quotes a
    // value holding the delimiter and writes booleans as True.
    const Outcome o = Clx({"export", doc, "--sheet", "interval", "--csv", out.string(), "--names"});
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(ReadText(out),
              "DFrom,IncludeFirst,DTo,IncludeLast,Days,Years,Description,CommentsPlus\r\n"
              "01/01/2001,True,01/31/2001,True,31,0.0821,\"Smith, John\",From Monday 1 January 2001 until "
              "Wednesday 31 January 2001 is 31 days or 4 weeks and 3 days or 0.082 years inclusive using normal method.\r\n");
    // Without --names there is no header row, so the file starts with the first row's data.
    ASSERT_EQ(Clx({"export", doc, "--sheet", "interval", "--csv", out.string(), "--delimiter", "tab"}).code, 0);
    EXPECT_EQ(ReadText(out).substr(0, 40), "01/01/2001\tTrue\t01/31/2001\tTrue\t31\t0.082");

    // Only named delimiters such as tab are accepted; pipe exits 2.
    EXPECT_EQ(Clx({"export", doc, "--sheet", "interval", "--csv", out.string(), "--delimiter", "pipe"}).code, 2);
    const Outcome unwritable =
        Clx({"export", doc, "--sheet", "interval", "--csv", (dir / "no folder" / "x.csv").string()});
    EXPECT_EQ(unwritable.code, 1);
    EXPECT_EQ(unwritable.ErrLines(), 1);
}

TEST_F(DocumentCommands, ExportWritesTheChronologyAndRepeatSeriesAsACalendar) {
    ASSERT_EQ(Clx({"set", doc, "cbUseTime=1"}).code, 0);
    // Four rows: a timed hearing, an approximate date, a range ending on DateTo, and an undated
    // note that the export leaves out.
    for (const std::vector<std::string>& row : std::vector<std::vector<std::string>>{
             {"Date=2024-03-01", "Time=14:30", "Name=Hearing; court 3, Müller \\ Søn"},
             {"Date=2023-05-01", "Approx=1", "Name=Contract signed"},
             {"Date=2023-06-01", "DateTo=2023-06-03", "Name=Site visit"},
             {"Date=", "Name=Undated note"},
         }) {
        std::vector<std::string> args{"insert", doc, "--sheet", "chronology"};
        args.insert(args.end(), row.begin(), row.end());
        ASSERT_EQ(Clx(args).code, 0);
    }
    const fs::path ics = dir / "chronology.ics";
    const Outcome o = Clx({"export", doc, "--sheet", "chronology", "--ics", ics.string()});
    ASSERT_EQ(o.code, 0) << o.err;
    // Events and rows left out for lack of a date are reported separately.
    EXPECT_EQ(o.out, "Wrote 3 events of the Chronology sheet to " + ics.string() + " (1 row without a date left out)\n");
    const std::vector<IcsEvent> first = IcsEvents(ReadText(ics));
    ASSERT_EQ(first.size(), 3u);
    // In date order: an approximate all-day event, a three-day one, and a timed one in floating time.
    EXPECT_EQ(first[0].at("DTSTART;VALUE=DATE"), "20230501");
    // An all-day DTEND is the day after the last day, so a one-day event on 1 May ends 20230502
    // and 1 to 3 June ends 20230604.
    EXPECT_EQ(first[0].at("DTEND;VALUE=DATE"), "20230502");
    EXPECT_EQ(first[0].at("DESCRIPTION"), "Approximate date: 05/01/2023.");
    EXPECT_EQ(first[1].at("DTEND;VALUE=DATE"), "20230604");
    // The timed event has neither Z nor TZID and no DTEND.
    EXPECT_EQ(first[2].at("DTSTART"), "20240301T143000");
    EXPECT_EQ(first[2].count("DTEND"), 0u);
    // In SUMMARY each ';', ',' and '\' gets a backslash, as the iCalendar text type requires;
    // letters outside ASCII are written as they are.
    EXPECT_EQ(first[2].at("SUMMARY"), "Hearing\\; court 3\\, Müller \\\\ Søn");

    // Another event later: the events already exported keep their UIDs.
    ASSERT_EQ(Clx({"insert", doc, "--sheet", "chronology", "Date=2023-01-01", "Name=Earlier"}).code, 0);
    ASSERT_EQ(Clx({"export", doc, "--sheet", "chronology", "--ics", ics.string()}).code, 0);
    const std::set<std::string> before = Uids(first), after = Uids(IcsEvents(ReadText(ics)));
    EXPECT_EQ(after.size(), 4u);
    // The second export has four UIDs, and all three from the first are among them.
    EXPECT_TRUE(std::includes(after.begin(), after.end(), before.begin(), before.end()));

    ASSERT_EQ(Clx({"set", doc, "rgRcrStyle=1", "lmClipLo=2024-01-15", "lmFreq=3", "lmUnits=1", "edNumRep=2",
                   "edRcrAmount=-1234.5", "edRcrSeriesTitle=Repayment %n"})
                  .code,
              0);
    ASSERT_EQ(Clx({"series-insert", doc}).code, 0);
    const fs::path rcr = dir / "repeat.ics";
    ASSERT_EQ(Clx({"export", doc, "--sheet", "repeat", "--ics", rcr.string(), "--reminder-days", "3"}).code, 0);
    const std::vector<IcsEvent> repeat = IcsEvents(ReadText(rcr));
    ASSERT_EQ(repeat.size(), 2u);
    EXPECT_EQ(repeat[1].at("DTSTART;VALUE=DATE"), "20240215");
    // Amounts are written in parentheses with a currency sign and thousands separators, and the
    // balance after two repayments of -1234.5 is (2,469.00); each comma is escaped.
    EXPECT_EQ(repeat[1].at("SUMMARY"), "Repayment 2: ($1\\,234.50)\\, balance ($2\\,469.00)");
    // --reminder-days 3 becomes a trigger of 2 days 15 hours before the all-day start at midnight,
    // that is 09:00 three days before.
    EXPECT_EQ(repeat[1].at("VALARM/TRIGGER"), "-P2DT15H");
    EXPECT_EQ(repeat[1].at("VALARM/ACTION"), "DISPLAY");
}

TEST_F(DocumentCommands, CalendarExportRefusesOtherSheetsAndBadReminders) {
    // A sheet without rows still gives a calendar.
    const fs::path ics = dir / "plan.ics";
    const Outcome empty = Clx({"export", doc, "--sheet", "plan", "--ics", ics.string()});
    ASSERT_EQ(empty.code, 0) << empty.err;
    // The file is the calendar's header and footer alone, CRLF throughout.
    EXPECT_EQ(ReadText(ics), "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Chronolex//Chronolex Calendar Export//EN\r\n"
                             "CALSCALE:GREGORIAN\r\nEND:VCALENDAR\r\n");

    const Outcome other = Clx({"export", doc, "--sheet", "interval", "--ics", ics.string()});
    EXPECT_EQ(other.code, 2);
    EXPECT_NE(other.err.find("plan, chronology or repeat"), std::string::npos) << other.err;
    // Usage errors with one line each: reminder days of -1 or 366, reminder days with a CSV
    // target, and two targets at once.
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"--ics", ics.string(), "--reminder-days", "-1"},
             {"--ics", ics.string(), "--reminder-days", "366"},
             {"--csv", ics.string(), "--reminder-days", "1"},
             {"--ics", ics.string(), "--html", ics.string()},
         }) {
        std::vector<std::string> args{"export", doc, "--sheet", "plan"};
        args.insert(args.end(), bad.begin(), bad.end());
        const Outcome o = Clx(args);
        EXPECT_EQ(o.code, 2) << bad[2] << " " << bad[3];
        EXPECT_EQ(o.ErrLines(), 1) << o.err;
    }
    const fs::path missing = dir / "no folder" / "x.ics";
    const Outcome unwritable = Clx({"export", doc, "--sheet", "plan", "--ics", missing.string()});
    EXPECT_EQ(unwritable.code, 1);
    EXPECT_NE(unwritable.err.find(missing.string()), std::string::npos) << unwritable.err;
    EXPECT_FALSE(fs::exists(missing.parent_path()));
}

TEST_F(DocumentCommands, RecalcAndDocumentsThatCannotBeRead) {
    // recalc writes the document again and keeps the earlier version as matter.~dz.
    EXPECT_EQ(Clx({"recalc", doc}).code, 0);
    EXPECT_TRUE(fs::exists(dir / "matter.~dz"));

    const Outcome missing = Clx({"show", (dir / "none.cxz").string()});
    EXPECT_EQ(missing.code, 2);
    EXPECT_EQ(missing.ErrLines(), 1);
    { std::ofstream(dir / "junk.cxz") << "this is not a document"; }
    // A file of plain text is not read as a document: show exits 2 with one line.
    const Outcome junk = Clx({"show", (dir / "junk.cxz").string()});
    EXPECT_EQ(junk.code, 2);
    EXPECT_EQ(junk.ErrLines(), 1);
    // recalc on it also exits 2 and leaves the text as it was.
    EXPECT_EQ(Clx({"recalc", (dir / "junk.cxz").string()}).code, 2);
    EXPECT_EQ(ReadText(dir / "junk.cxz"), "this is not a document");
}

TEST_F(DocumentCommands, ADocumentWithADamagedPartIsShownButNotRewritten) {
    const std::string plain = (dir / "plain.qdk").string();
    ASSERT_EQ(Clx({"new", plain}).code, 0);
    ASSERT_EQ(Clx({"insert", plain, "--sheet", "interval", "DFrom=2001-01-01", "DTo=2001-01-31"}).code, 0);
    // Spoil the field count of the interval table's image.
    std::vector<uint8_t> bytes = ReadFileBytes(plain);
    const std::string text(bytes.begin(), bytes.end());
    const size_t field = text.find("IncludeFirst");
    ASSERT_NE(field, std::string::npos);
    // The last "Ver" before the first field name starts the interval table's image; four bytes at
    // a fixed distance after it are set to 0xFF.
    const size_t ver = text.rfind("Ver", field);
    ASSERT_NE(ver, std::string::npos);
    for (size_t i = ver + 11; i < ver + 15; ++i) bytes[i] = 0xFF;
    { std::ofstream(plain, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size()); }

    const Outcome shown = Clx({"show", plain, "--sheet", "interval", "--json"});
    // show still exits 0 and prints what it could read, with a damage note on stderr; set exits 1
    // with one line and the file stays byte for byte.
    EXPECT_EQ(shown.code, 0);
    EXPECT_NE(shown.err.find("damaged"), std::string::npos);
    const Outcome set = Clx({"set", plain, "edCalcMethod=1"});
    EXPECT_EQ(set.code, 1);
    EXPECT_EQ(set.ErrLines(), 1);
    EXPECT_EQ(ReadFileBytes(plain), bytes);
}

// Each damaged copy of the demonstration document: reading commands print what could be read
// and exit 0 with one note naming the file and the lost part, or refuse it (2); writing
// commands refuse it (1); the file is never written.
TEST_F(DocumentCommands, DamagedCopiesAreNotedAndNeverWrittenOver) {
    // The demo is unpacked once so DamagedDocuments can change its plain bytes; each damaged copy
    // is packed again before it is written.
    std::vector<uint8_t> sound = ReadFileBytes(kDemo);
    PackStream(sound, kPackNormal, PackDirection::Unpack);
    const std::string file = (dir / "matter.cxz").string();
    for (auto c : clx::testing::DamagedDocuments(sound)) {
        PackStream(c.plain, kPackNormal, PackDirection::Pack);
        WriteFileAtomic(file, c.plain);
        const Outcome shown = Clx({"show", file, "--sheet", "chronology"});
        EXPECT_EQ(shown.ErrLines(), 1) << c.name << ": " << shown.err;
        EXPECT_NE(shown.err.find(file), std::string::npos) << c.name << ": " << shown.err;
        // kRefused marks copies that cannot be opened at all; every other copy loses one part,
        // named in the note by DocumentPartName.
        if (c.part == clx::testing::kRefused) {
            EXPECT_EQ(shown.code, 2) << c.name << ": " << shown.err;
        } else {
            EXPECT_EQ(shown.code, 0) << c.name << ": " << shown.err;
            EXPECT_NE(shown.err.find(DocumentPartName(static_cast<size_t>(c.part))), std::string::npos) << shown.err;
            EXPECT_NE(shown.err.find("damaged"), std::string::npos) << shown.err;
        }
        // A set and an insert must both fail, each with one line on stderr.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"set", file, "edCalcMethod=1"},
              std::vector<std::string>{"insert", file, "--sheet", "interval", "DFrom=2001-01-01", "DTo=2001-01-31"}}) {
            const Outcome written = Clx(args);
            EXPECT_NE(written.code, 0) << c.name << ": " << args[0];
            EXPECT_EQ(written.ErrLines(), 1) << c.name << ": " << written.err;
        }
        // The file is unchanged and no backup exists, so the refusal came before anything on disk
        // was written.
        EXPECT_EQ(ReadFileBytes(file), c.plain) << c.name;
        EXPECT_FALSE(fs::exists(dir / "matter.~dz")) << c.name;
    }
}

// Chronology rows written by another program without their derived fields: show gives them
// their local times and order.
TEST_F(DocumentCommands, ShowRecomputesAChronologyWrittenWithoutLocalTimes) {
    const std::string bare = (dir / "bare.cxz").string();
    {
        DocumentSession s(Config((dir / "clx").string(), Locale::Default()), nullptr);
        MemTable& t = s.Doc().Table("taChr");
        std::vector<std::vector<Value>> rows;
        // The rows are loaded late first, with only Name, Date, Time and Format set, so
        // LocalDateTime and the order can only come from show.
        for (auto [name, date, time] : {std::tuple{"late", EncodeDate(2024, 6, 3), "18:00"},
                                        std::tuple{"early", EncodeDate(2024, 6, 3), "08:15"}}) {
            std::vector<Value> v(static_cast<size_t>(t.FieldCount()));
            v[static_cast<size_t>(t.FieldIndex("Name"))] = std::string(name);
            v[static_cast<size_t>(t.FieldIndex("Date"))] = date;
            v[static_cast<size_t>(t.FieldIndex("Time"))] = std::string(time);
            // The row's own Format decides DateString, which comes back day first.
            v[static_cast<size_t>(t.FieldIndex("Format"))] = std::string("dd/mm/yyyy");
            rows.push_back(std::move(v));
        }
        t.LoadRows(std::move(rows));
        s.Save(bare);
    }
    const json j = Sheet("chronology", bare);
    ASSERT_EQ(j["rows"].size(), 2u);
    // early comes first because of its earlier time on the same day.
    EXPECT_EQ(j["rows"][0]["Name"], "early");
    EXPECT_EQ(j["rows"][0]["LocalDateTime"], "2024-06-03T08:15:00");
    EXPECT_EQ(j["rows"][1]["LocalDateTime"], "2024-06-03T18:00:00");
    EXPECT_EQ(j["rows"][1]["DateString"], "03/06/2024");
}

// ---- the demonstration document ------------------------------------------------------------

class Demo : public ::testing::Test {
protected:
    // Every demo sheet must show with nothing on stderr, so a damaged demo or a lost skip file
    // fails here.
    static json Show(const std::string& sheet) {
        const Outcome o = Clx({"show", kDemo, "--sheet", sheet, "--json"});
        EXPECT_EQ(o.code, 0) << o.err;
        EXPECT_EQ(o.err, "");
        return o.Json();
    }
    // Collects one field from every row, in row order.
    static std::vector<json> Column(const json& sheet, const char* field) {
        std::vector<json> v;
        for (const json& r : sheet["rows"]) v.push_back(r[field]);
        return v;
    }
};

TEST_F(Demo, Interval) {
    const json j = Show("interval");
    EXPECT_EQ(Column(j, "Days"), (std::vector<json>{2177, 1093, 91, 184}));
    EXPECT_EQ(j["rows"][0]["DFromI"], "2018-03-15T00:00:00");
    EXPECT_EQ(j["rows"][0]["DToI"], "2024-02-28T00:00:00");
    EXPECT_EQ(j["settings"]["calcMethodName"], "Normal");
}

TEST_F(Demo, Math) {
    const json j = Show("math");
    EXPECT_EQ(Column(j, "DTo"), (std::vector<json>{"2024-05-22T00:00:00", "2024-06-05T00:00:00",
                                                    "2024-07-03T00:00:00", "2024-08-30T00:00:00",
                                                    "2024-03-14T00:00:00"}));
}

TEST_F(Demo, Multiple) {
    const json j = Show("multiple");
    EXPECT_EQ(Column(j, "Days"), (std::vector<json>{85, 91, 97, 93}));
    EXPECT_EQ(Column(j, "Amount"), (std::vector<json>{2786.88, 2983.6, 3180.32, 3049.2}));
    // The four periods' days add up to 85 + 91 + 97 + 93 = 366, the whole of 2024 from its first
    // to its last day.
    EXPECT_EQ(j["totals"]["MulTotalDays"], 366);
    EXPECT_EQ(j["totals"]["MulFirstStart"], "2024-01-01");
    EXPECT_EQ(j["totals"]["MulLastEnd"], "2024-12-31");
    EXPECT_EQ(j["dates"].size(), 5u);
}

TEST_F(Demo, Repeat) {
    const json j = Show("repeat");
    ASSERT_EQ(j["rows"].size(), 25u);
    EXPECT_EQ(j["rows"][0]["Comments"], "Loan advance");
    EXPECT_EQ(j["rows"][0]["Balance"], 24000.0);
    EXPECT_EQ(j["rows"][1]["Comments"], "Repayment 1 of 24 (23 remaining)");
    EXPECT_EQ(j["rows"][24]["Date"], "2026-01-15T00:00:00");
    EXPECT_EQ(j["rows"][24]["Balance"], 0.0);
    EXPECT_EQ(Column(j, "Series")[24], 2);
}

TEST_F(Demo, ProRata) {
    const json j = Show("prorata");
    ASSERT_EQ(j["rows"].size(), 2u);
    // The shares add up to 6000, split as 47 and 44 of 91 days: 47 / 91 × 6000 = 3098.9, or 51.65
    // percent.
    EXPECT_EQ(Column(j, "Days"), (std::vector<json>{47, 44}));
    EXPECT_EQ(Column(j, "Share"), (std::vector<json>{3098.9, 2901.1}));
    EXPECT_EQ(Column(j, "ShareFrac"), (std::vector<json>{51.65, 48.35}));
}

TEST_F(Demo, Chronology) {
    const json j = Show("chronology");
    EXPECT_EQ(Column(j, "LocalDateTime"),
              (std::vector<json>{"2024-06-03T00:15:00", "2024-06-03T10:30:00", "2024-06-04T07:45:00",
                                 "2024-06-05T11:00:00", "2024-06-10T14:00:00", "2024-06-24T23:30:00",
                                 "2024-07-08T10:00:00"}));
    EXPECT_EQ(Column(j, "caAdj"), (std::vector<json>{"-9:00", "", "-9:00", "", "", "-9:00", ""}));
    EXPECT_EQ(Column(j, "DayNumber"), (std::vector<json>{1, 1, 2, 3, 8, 22, 36}));
    EXPECT_EQ(Column(j, "Ago"),
              (std::vector<json>{"4 weeks", "4 weeks", "3.8 weeks", "3.7 weeks", "3 weeks", "6 days", "7 days"}));
    EXPECT_EQ(j["rows"][0]["TimeDiff"], "10hrs 15mins");
    EXPECT_EQ(j["rows"][0]["DateString"], "03 Jun 2024");
    EXPECT_EQ(j["zones"][0]["Adj"], "-9:00");
}

TEST_F(Demo, Birthdays) {
    const json j = Show("birthdays");
    EXPECT_EQ(Column(j, "StarSign"), (std::vector<json>{"Aries", "Virgo", "Capricorn", "Aquarius", "Pisces"}));
    // Margaret Ellis, born 20 April 1938, died 2 November 2023: 85 birthdays, then 196 of the
    // 366 days to the next, shown cut to tenths.
    EXPECT_DOUBLE_EQ(j["rows"][0]["Age"].get<double>(), 85.5);
    EXPECT_EQ(j["rows"][0]["DOD"], "2023-11-02T00:00:00");
    EXPECT_TRUE(j["rows"][1]["DOD"].is_null());
}

TEST_F(Demo, PlanIsTheSampleTimetableDatedForTheMatter) {
    const json j = Show("plan");
    // Kept by folder macro, so the master plan is found from whatever installation opens it.
    EXPECT_EQ(j["settings"]["PlanFile"], "<DAT>Sample master plans.cpz");
    EXPECT_EQ(j["settings"]["PlanUkey"], 1);
    std::vector<std::string> keys;
    // Key dates and steps are compared as "YYYY-MM-DD name" strings, so sorting them as text also
    // checks date order.
    for (const json& k : j["keyDates"]) keys.push_back(k["Date"].get<std::string>().substr(0, 10) + " " + k["Name"].get<std::string>());
    EXPECT_EQ(keys, (std::vector<std::string>{"2024-07-08 Issue Proceedings", "2024-07-22 Service of Particulars",
                                              "2024-09-20 Case Management Conference", "2025-10-09 Trial"}));
    std::vector<std::string> steps;
    for (const json& r : j["rows"])
        if (!r["Date"].is_null()) steps.push_back(r["Date"].get<std::string>().substr(0, 10) + " " + r["Step"].get<std::string>());
    // Only rows with a date are kept; sixteen of them are dated.
    ASSERT_EQ(steps.size(), 16u);
    EXPECT_EQ(steps.front(), "2024-04-08 Send letter of claim under the pre-action protocol");
    EXPECT_EQ(steps[5], "2024-08-30 File and exchange costs budgets (Precedent H)");
    EXPECT_EQ(steps[9], "2025-01-09 Exchange lists of documents (disclosure)");
    EXPECT_EQ(steps.back(), "2025-10-30 Last day to file an appellant's notice (CPR 52.12)");
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
    std::vector<std::string> fields;
    for (const json& f : j["fields"]) fields.push_back(f["Name"].get<std::string>() + "=" + f["Value"].get<std::string>());
    EXPECT_EQ(fields, (std::vector<std::string>{"Claim Number=CL-2024-000412", "Client=Harbour Trading Ltd",
                                                "Court=Commercial Court, London",
                                                "Opponent=Southern Cross Supplies Pty Ltd"}));

    const Outcome text = Clx({"show", kDemo, "--sheet", "plan"});
    ASSERT_EQ(text.code, 0) << text.err;
    // Text show begins with a heading naming the plan and its file as stored.
    EXPECT_EQ(text.out.rfind("Plan sheet: Civil Litigation Timetable (<DAT>Sample master plans.cpz)\n", 0), 0u) << text.out;
}

TEST_F(Demo, ThePlansCalendarKeepsItsUidsWhenTheMatterIsRedated) {
    // Works on a copy in its own folder, because plan key writes to the document.
    const fs::path dir = fs::temp_directory_path() / ("clx_demo_ics_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path doc = dir / "demo.cxz", ics = dir / "plan.ics";
    fs::copy_file(kDemo, doc);
    ASSERT_EQ(Clx({"export", doc.string(), "--sheet", "plan", "--ics", ics.string(), "--reminder-days", "2"}).code, 0);
    const std::vector<IcsEvent> before = IcsEvents(ReadText(ics));
    ASSERT_EQ(before.size(), 16u);
    const IcsEvent& letter = before.front();
    EXPECT_EQ(letter.at("SUMMARY"), "Send letter of claim under the pre-action protocol");
    EXPECT_EQ(letter.at("DTSTART;VALUE=DATE"), "20240408");
    EXPECT_EQ(letter.at("DTEND;VALUE=DATE"), "20240409");
    EXPECT_EQ(letter.at("CATEGORIES"), "Partner");
    EXPECT_EQ(letter.at("DESCRIPTION"),
              "3 months before Issue Proceedings on 07/08/2024.\\nCalendar period\\, then previous open day. Skip-date "
              "file: England and Wales.skx.\\nPlan: Civil Litigation Timetable");
    // Two reminder days give -P1DT15H: 09:00 two days before the all-day start.
    EXPECT_EQ(letter.at("VALARM/TRIGGER"), "-P1DT15H");

    // Redating the matter moves the steps; re-importing must update them, so the UIDs stay.
    ASSERT_EQ(Clx({"plan", "key", doc.string(), "Issue Proceedings=2024-09-02"}).code, 0);
    ASSERT_EQ(Clx({"export", doc.string(), "--sheet", "plan", "--ics", ics.string()}).code, 0);
    const std::vector<IcsEvent> after = IcsEvents(ReadText(ics));
    EXPECT_EQ(Uids(after), Uids(before));
    EXPECT_EQ(Uids(before).size(), before.size()) << "every step has its own UID";
    const auto moved = std::find_if(after.begin(), after.end(), [&](const IcsEvent& e) { return e.at("UID") == letter.at("UID"); });
    ASSERT_NE(moved, after.end());
    // 3 months before Monday 2 September 2024 is Sunday 2 June: the previous open day is Friday.
    EXPECT_EQ(moved->at("DTSTART;VALUE=DATE"), "20240531");

    // A key date on a Saturday is marked in the step list and in its event.
    ASSERT_EQ(Clx({"plan", "key", doc.string(), "Issue Proceedings=2024-09-07"}).code, 0);
    const Outcome shown = Clx({"show", doc.string(), "--sheet", "plan"});
    const size_t issue = shown.out.find("Sat 09/07/2024  Issue Proceedings");
    ASSERT_NE(issue, std::string::npos) << shown.out;
    const std::string line = shown.out.substr(issue, shown.out.find('\n', issue) - issue);
    EXPECT_TRUE(line.ends_with("falls on a closed day: a weekend day")) << line;
    ASSERT_EQ(Clx({"export", doc.string(), "--sheet", "plan", "--ics", ics.string()}).code, 0);
    const std::vector<IcsEvent> redated = IcsEvents(ReadText(ics));
    EXPECT_TRUE(std::any_of(redated.begin(), redated.end(), [](const IcsEvent& e) {
        return e.at("SUMMARY") == "Issue Proceedings" &&
               e.at("DESCRIPTION").find("Falls on a closed day: a weekend day.") != std::string::npos;
    }));
    // A failed ASSERT returns before this line and leaves the folder behind; the next run's
    // remove_all clears it.
    fs::remove_all(dir);
}

TEST_F(Demo, SummaryAndExportOfEverySheet) {
    // Each of the eight sheets must show and export to CSV with names, HTML and SYLK without
    // error; all the exports reuse one temporary file, which is removed at the end.
    const Outcome summary = Clx({"show", kDemo});
    ASSERT_EQ(summary.code, 0) << summary.err;
    EXPECT_NE(summary.out.find("Repeat"), std::string::npos);
    const fs::path out = fs::temp_directory_path() / ("clx_demo_" + std::to_string(::getpid()) + ".csv");
    for (const char* sheet : {"interval", "math", "multiple", "repeat", "chronology", "birthdays", "prorata", "plan"}) {
        const Outcome o = Clx({"show", kDemo, "--sheet", sheet});
        EXPECT_EQ(o.code, 0) << sheet << o.err;
        const Outcome e = Clx({"export", kDemo, "--sheet", sheet, "--csv", out.string(), "--names"});
        EXPECT_EQ(e.code, 0) << sheet << e.err;
        for (const char* kind : {"--html", "--sylk"}) {
            const Outcome g = Clx({"export", kDemo, "--sheet", sheet, kind, out.string()});
            EXPECT_EQ(g.code, 0) << sheet << kind << g.err;
        }
    }
    fs::remove(out);
}

}  // namespace
}  // namespace clx::cli

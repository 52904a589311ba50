/*
 * Tests the clx "options" and "word" commands, and the days-per-year lookup, against options files
 * the fixture writes into a temporary folder made for each test. MakeOptions fills an Options
 * record's header and gives each of its tables one row. It serialises the record with OptionsImage
 * and writes it with WriteFileAtomic, so a test reads back exactly what it set. Most tests run clx
 * through the shared runner and check the exit code, the JSON or text on standard output, and the
 * error text. The last test calls ResolveDaysPerYear directly with a Context whose program path
 * lies inside the temporary folder, so installation files can be added one at a time to follow the
 * fallback order.
 */
#include "cli/options_cmd.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/clx.h"
#include "cli/clx_runner.h"
#include "platform/fileio.h"
#include "files/options.h"

namespace clx::cli {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using Outcome = test_support::ClxOutcome;

// Takes the arguments by value and passes them to the shared runner; the result carries the exit
// code, standard output and standard error that the tests compare.
Outcome Clx(std::vector<std::string> args) { return test_support::RunClx(args); }

// Each row is opened with Append, filled field by field by name, then committed with Post; the
// names given must be fields of that table.
void AddRow(MemTable& t, const std::vector<std::pair<const char*, Value>>& values) {
    t.Append();
    for (const auto& [name, v] : values) t.FieldByName(name).SetValue(v);
    t.Post();
}

class OptionsCmd : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is named after the running test so tests never share files. remove_all runs
        // first to clear anything an earlier run left when it did not reach TearDown.
        dir_ = fs::temp_directory_path() /
               ("clx_optcmd_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // An options file with the given days per year and a little of everything else.
    std::string MakeOptions(const std::string& name, int daysPerYear) {
        Options o;
        // The choice is narrowed to uint8_t, so a test can also store a value that is not a known
        // choice, as the fallback test does with 9.
        o.header.daysPerYearType = static_cast<uint8_t>(daysPerYear);
        o.header.dateEntryFormat = 2;
        o.header.firstDayOfWeek = 0;
        o.header.SetShowTips(false);
        o.header.nextTip = 3;
        // The show test expects this row to come back with caption "101 Days" and sort 101.
        AddRow(o.taDaa, {{"Days", int64_t{10}}, {"Months", int64_t{3}}});
        AddRow(o.taAno, {{"Format", std::string("Repayment %n (%r remaining)")}});
        AddRow(o.taFmt, {{"Format", std::string("mmmm yyyy")}, {"Approx", true}});
        AddRow(o.taRpt, {{"Menu", std::string("Interval")}, {"Ukey", int64_t{1}}, {"InternalName", std::string("Interval")}});
        // The value keeps a CRLF line break: the word command prints it as two plain lines in text
        // mode but returns the raw CRLF in JSON.
        AddRow(o.taWrd, {{"Token", std::string("BADGREG")}, {"Value", std::string("Before 1753.\r\nSee the records.")}});
        o.paths = {"/srv/matters"};
        fs::path p = dir_ / name;
        // The parent folder is created so that names such as "a/options.dcz" or
        // "Bin/Rsc/Eng/options.dcz" also work.
        fs::create_directories(p.parent_path());
        WriteFileAtomic(p, OptionsImage(o));
        return p.string();
    }

    fs::path dir_;
};

// Each stored code comes back as its number and as a readable name: days-per-year choice 3 as "365
// days/year", date entry 2 as "dd/mm/yyyy" and first day 0 as "Monday". The sections map also
// reports that Paths was loaded.
TEST_F(OptionsCmd, ShowPrintsEveryPartAsJson) {
    std::string file = MakeOptions("options.dcz", 3);
    Outcome o = Clx({"options", "show", file, "--json"});
    ASSERT_EQ(o.code, 0) << o.err;
    json j = json::parse(o.out);
    EXPECT_EQ(j["file"], file);
    EXPECT_EQ(j["header"]["days_per_year_type"], 3);
    EXPECT_EQ(j["header"]["days_per_year"], "365 days/year");
    EXPECT_EQ(j["header"]["date_entry_format_name"], "dd/mm/yyyy");
    EXPECT_EQ(j["header"]["first_day_of_week_name"], "Monday");
    EXPECT_EQ(j["header"]["show_tips"], false);
    EXPECT_EQ(j["header"]["next_tip"], 3);
    EXPECT_EQ(j["quick_add"][0]["caption"], "101 Days");
    EXPECT_EQ(j["quick_add"][0]["sort"], 101);
    EXPECT_EQ(j["notes"][0], "Repayment %n (%r remaining)");
    EXPECT_EQ(j["date_formats"][0]["approx"], true);
    EXPECT_EQ(j["report_formats"][0]["internal_name"], "Interval");
    EXPECT_EQ(j["words"][0]["token"], "BADGREG");
    EXPECT_EQ(j["paths"][0], "/srv/matters");
    EXPECT_EQ(j["sections"]["Paths"], "loaded");
}

// Choice 0 reads as the average of the calendar years. A multi-line word value is indented on each
// line, and the folder list is headed with its count.
TEST_F(OptionsCmd, ShowPrintsReadableText) {
    Outcome o = Clx({"options", "show", MakeOptions("options.dcz", 0)});
    ASSERT_EQ(o.code, 0) << o.err;
    for (const char* line : {"Days per year:  average of the calendar years (0)", "Date entry:     dd/mm/yyyy (2)",
                             "Show tips:      no", "  101 Days", "  Repayment %n (%r remaining)",
                             "   1  mmmm yyyy  (approximate)", "  BADGREG\n      Before 1753.\n      See the records.\n",
                             "Data folders (1):\n  /srv/matters\n"})
        EXPECT_NE(o.out.find(line), std::string::npos) << line << "\n" << o.out;
}

// All three cases exit with status 2: a path that does not exist, a file whose bytes are not an
// options image, and "options" with no subcommand. The first two also name the file in the error.
TEST_F(OptionsCmd, ShowRefusesFilesThatAreNotOptions) {
    Outcome o = Clx({"options", "show", (dir_ / "missing.dcz").string()});
    EXPECT_EQ(o.code, 2);
    EXPECT_NE(o.err.find("missing.dcz"), std::string::npos) << o.err;

    const std::vector<uint8_t> text = {'h', 'e', 'l', 'l', 'o'};
    WriteFileAtomic(dir_ / "plain.dcz", text);
    o = Clx({"options", "show", (dir_ / "plain.dcz").string()});
    EXPECT_EQ(o.code, 2);
    EXPECT_NE(o.err.find("plain.dcz"), std::string::npos) << o.err;

    o = Clx({"options"});
    EXPECT_EQ(o.code, 2);
}

// The token lookup ignores case, since "badgreg" finds BADGREG. An unknown token exits with status
// 2 and the exact one-line message shown.
TEST_F(OptionsCmd, WordPrintsTheTextOrNamesTheUnknownToken) {
    std::string file = MakeOptions("options.dcz", 1);
    Outcome o = Clx({"word", "badgreg", "--options", file});
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.out, "Before 1753.\nSee the records.\n");

    o = Clx({"word", "BADGREG", "--options", file, "--json"});
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(json::parse(o.out)["value"], "Before 1753.\r\nSee the records.");

    o = Clx({"word", "NOSUCH", "--options", file});
    EXPECT_EQ(o.code, 2);
    EXPECT_EQ(o.err, "clx word: unknown word token 'NOSUCH'\n");
}

// Choice 4 in the options file must give the same years_e4 as an explicit --days-per-year 360, and
// a different one from 365.25.
TEST_F(OptionsCmd, CalculationsTakeTheirDaysPerYearFromTheOptions) {
    std::string file360 = MakeOptions("a/options.dcz", 4);
    auto years = [](const Outcome& o) { return json::parse(o.out)["years_e4"]; };
    const std::vector<std::string> base = {"interval", "2001-01-01", "2003-03-31", "--json"};

    // Every run must also leave standard error empty, so loading the options file adds no note or
    // warning.
    auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = base;
        args.insert(args.end(), extra.begin(), extra.end());
        Outcome o = Clx(args);
        EXPECT_EQ(o.code, 0) << o.err;
        EXPECT_EQ(o.err, "");
        return o;
    };
    Outcome fromOptions = with({"--options", file360});
    Outcome given = with({"--days-per-year", "360"});
    Outcome plain = with({"--days-per-year", "365.25"});
    EXPECT_EQ(years(fromOptions), years(given));
    EXPECT_NE(years(fromOptions), years(plain));
    // An explicit choice wins over the options.
    EXPECT_EQ(years(with({"--options", file360, "--days-per-year", "365.25"})), years(plain));

    // A --options path that does not exist is refused with status 2, and the error names the flag,
    // even for a command other than interval.
    Outcome missing = Clx({"add", "2001-01-01", "--years", "1", "--options", (dir_ / "none.dcz").string()});
    EXPECT_EQ(missing.code, 2);
    EXPECT_NE(missing.err.find("--options"), std::string::npos) << missing.err;

    Outcome series = Clx({"series", "--first", "2001-01-31", "--repeats", "2", "--options", file360});
    EXPECT_EQ(series.code, 0) << series.err;
}

// The installation's options sit in the resource folder of the program's root.
TEST_F(OptionsCmd, InstallationDefaultFallsBackTo36525WithANote) {
    // A program path of dir_/Bin/clx puts the installation's options at Bin/Rsc/Eng/options.dcz,
    // which the assertion confirms before any file exists.
    const fs::path rsc = dir_ / "Bin" / "Rsc" / "Eng";
    Context ctx(Locale::Default(), (dir_ / "Bin" / "clx").string());
    ASSERT_EQ(fs::path(ctx.Cfg().Files().options), rsc / "options.dcz");
    DaysPerYearOption opt;
    opt.command = "interval";

    std::ostringstream err;
    // With neither options.dcz nor default.dcz present, the result is choice 1 and a note that
    // mentions 365.25.
    EXPECT_EQ(ResolveDaysPerYear(opt, ctx, err), 1);
    EXPECT_NE(err.str().find("clx interval: note: Could not locate options file"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("365.25"), std::string::npos);

    // Only default.dcz exists here, and its choice 2 is taken without any note.
    MakeOptions("Bin/Rsc/Eng/default.dcz", 2);   // the factory copy stands in for a missing options.dcz
    err.str("");
    EXPECT_EQ(ResolveDaysPerYear(opt, ctx, err), 2);
    EXPECT_EQ(err.str(), "");

    // err is not cleared here, but it was checked empty just before, so the EXPECT_EQ still covers
    // this call alone; options.dcz now exists and wins over default.dcz.
    MakeOptions("Bin/Rsc/Eng/options.dcz", 0);
    EXPECT_EQ(ResolveDaysPerYear(opt, ctx, err), 0);
    EXPECT_EQ(err.str(), "");

    // An out-of-range choice falls back to 1 with a note naming the value.
    MakeOptions("Bin/Rsc/Eng/options.dcz", 9);   // not a choice: never used as a number of days
    EXPECT_EQ(ResolveDaysPerYear(opt, ctx, err), 1);
    EXPECT_NE(err.str().find("unknown days-per-year choice 9"), std::string::npos) << err.str();

    // With an explicit value the result is 2 and no note appears, although options.dcz still holds
    // choice 9, so an explicit value is resolved without the file's choice.
    opt.value = "366";
    err.str("");
    EXPECT_EQ(ResolveDaysPerYear(opt, ctx, err), 2);
    EXPECT_EQ(err.str(), "");
}

}  // namespace
}  // namespace clx::cli

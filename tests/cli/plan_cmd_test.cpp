/*
 * Tests the clx plan subcommands (run, show, merge, key, field), and the document commands that
 * use a plan, against master plan files the fixture builds with the plan engine. SetUp fills a
 * TPln with AddPlan, AddKeyDate and AddStep, then saves it with WritePlanFile. A key date has to
 * be added before any step that uses it, because AddKeyDate returns the Ukey that the step stores
 * in RelativeTo. Each test runs clx through the runner and compares dates, key-date status, rule
 * text, warnings and one-line errors in the JSON or text output; some tests write their own plan
 * file into the same folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <unistd.h>
#include <vector>

#include "cli/clx_runner.h"
#include "plans/plan_engine.h"
#include "plans/plan_file.h"
#include "platform/richtext.h"

namespace clx::cli {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

using Outcome = test_support::JsonOutcome;
using test_support::Clx;

// Plan 1 "Litigation": "Issue Proceedings" (1 March 2026) and "Trial" (1 June 2026), a step
// 28 days after the first and one 2 months 1 day before the second, a merge field.
// Plan 2 "Appeal", not in the menu: a step 28 days before "Issue Proceedings", an unused key
// date "Hearing", and a skip-date file that does not exist.
class PlanCmd : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name combines the process id and the test name, so separate runs and separate
        // tests never write into the same folder.
        dir_ = fs::temp_directory_path() /
               ("clx_plancmd_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        file_ = Path("matters.cpz");

        TPln e;
        // Pins the engine's today to a fixed day so nothing in the built file depends on the day
        // the test runs.
        e.today = [] { return EncodeDate(2026, 1, 15); };
        AddPlan(e, "Litigation", true, "");
        // The returned Ukey is what the steps below store as their RelativeTo.
        const int64_t issue = AddKeyDate(e, "Issue Proceedings", EncodeDate(2026, 3, 1));
        const int64_t trial = AddKeyDate(e, "Trial", EncodeDate(2026, 6, 1));
        AddStep(e, "Serve defence", "Me", issue, 0, 0, 28, srAfter);
        // Dated from Trial's example date, 2 months 1 day before 1 June gives 31 March, which
        // appears first in the run output.
        AddStep(e, "Exchange witness statements", "You", trial, 0, 2, 1, srBefore);
        // Court is the plan's merge field, with "Supreme Court" as its default; plan field later
        // sets a document's own value for it.
        MemTable& f = e.MasterFields();
        f.Append();
        f.FieldByName("Name").SetString("Court");
        f.FieldByName("Value").SetString("Supreme Court");
        f.Post();

        // The skip file gone.skx is never created, which is what the run test for plan 2 depends
        // on.
        AddPlan(e, "Appeal", false, Path("gone.skx"));
        // This key date has the same name as plan 1's, but it is a separate row with its own Ukey,
        // so plan 2's step links to this one.
        const int64_t issue2 = AddKeyDate(e, "Issue Proceedings", EncodeDate(2026, 3, 1));
        AddKeyDate(e, "Hearing", EncodeDate(2026, 9, 1));
        AddStep(e, "Brief counsel", "Me", issue2, 0, 0, 28, srBefore);
        // Both plans go into one file and are numbered 1 and 2 in the order they were added, as
        // the error listing "1 Litigation, 2 Appeal" shows.
        WritePlanFile(e, file_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // Use is the in-menu flag. An empty SkipFName means no skip file, which plan show reports as
    // null.
    static void AddPlan(TPln& e, const std::string& name, bool inMenu, const std::string& skipFile) {
        MemTable& t = e.MasterPlans();
        t.Append();
        t.FieldByName("Name").SetString(name);
        t.FieldByName("Use").SetBoolean(inMenu);
        t.FieldByName("SkipFName").SetString(skipFile);
        t.Post();
    }
    static int64_t AddKeyDate(TPln& e, const std::string& name, TDateTime date) {
        MemTable& t = e.MasterKeyDates();
        t.Append();
        t.FieldByName("Name").SetString(name);
        t.FieldByName("Date").SetDateTime(date);
        t.Post();
        // The Ukey is read after Post, so it is the key the table assigned to the new row.
        return t.FieldByName("Ukey").AsInteger();
    }
    static void AddStep(TPln& e, const std::string& text, const std::string& who, int64_t key, int years,
                        int months, int days, int relativity, int skipping = skDefault) {
        MemTable& t = e.MasterSteps();
        t.Append();
        t.FieldByName("Skipping").SetInteger(skipping);
        t.FieldByName("Step").SetString(text);
        t.FieldByName("Who").SetString(who);
        t.FieldByName("RelativeTo").SetInteger(key);
        t.FieldByName("Years").SetInteger(years);
        t.FieldByName("Months").SetInteger(months);
        t.FieldByName("Days").SetInteger(days);
        t.FieldByName("Relativity").SetInteger(relativity);
        t.Post();
    }

    // "date step" of each plan row.
    static std::vector<std::string> Steps(const ordered_json& j) {
        // Covers key-date rows as well as steps, in output order, so comparing whole vectors also
        // checks how the rows are sorted.
        std::vector<std::string> v;
        for (const auto& s : j["steps"]) v.push_back(s["Date"].get<std::string>() + " " + s["Step"].get<std::string>());
        return v;
    }

    // The date of the plan row with that text, "none" when there is none.
    static std::string DateOf(const ordered_json& j, const std::string& step) {
        for (const auto& s : j["steps"])
            if (s["Step"] == step) return s["Date"].is_null() ? "null" : s["Date"].get<std::string>();
        return "none";
    }

    fs::path dir_;
    std::string file_;
};

// Key names match without regard to case. Serve defence is 28 days after 10 May, giving 7 June.
// Trial keeps its example date, so the step before it stays on 31 March.
TEST_F(PlanCmd, RunDatesTheStepsFromTheKeyDatesGiven) {
    const Outcome o = Clx({"plan", "run", file_, "--plan", "1", "--key", "issue proceedings=2026-05-10", "--json"});
    ASSERT_EQ(o.code, 0) << o.err;
    // The key date not given dates its step from the master plan's example: said, not silent.
    EXPECT_EQ(o.err, "clx plan run: warning: key date 'Trial' was not given (--key \"Trial=DATE\"); it took its "
                     "example date Mon 06/01/2026\n");
    const ordered_json j = o.Json();
    EXPECT_EQ(j["plan"], "Litigation");
    EXPECT_EQ(Steps(j), (std::vector<std::string>{"2026-03-31 Exchange witness statements",
                                                  "2026-05-10 Issue Proceedings", "2026-06-01 Trial",
                                                  "2026-06-07 Serve defence"}));
    EXPECT_EQ(j["steps"][3], ordered_json::parse(R"({"Date": "2026-06-07", "Step": "Serve defence", "Who": "Me",
        "Lock": false, "mUkey": 1, "Origin": 1, "Skipping": "Use Default Settings", "Rule": null, "ClosedDay": null})"));
    // Key-date rows carry mUkey -1; step rows carry their master step's Ukey.
    EXPECT_EQ(j["steps"][1]["mUkey"], -1);   // the key date row
    // Status 1 marks a key date that some step uses; plan 2's unused Hearing gets 0.
    EXPECT_EQ(j["keys"], ordered_json::parse(R"([{"Name": "Issue Proceedings", "Date": "2026-05-10", "Status": 1},
        {"Name": "Trial", "Date": "2026-06-01", "Status": 1}])"));

    // Without keys the example dates give the plan; an empty date brings the example back.
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{}, std::vector<std::string>{"--key", "Issue Proceedings="}}) {
        std::vector<std::string> args{"plan", "run", file_, "--plan", "1", "--json"};
        args.insert(args.end(), extra.begin(), extra.end());
        const Outcome ex = Clx(args);
        ASSERT_EQ(ex.code, 0) << ex.err;
        EXPECT_EQ(DateOf(ex.Json(), "Serve defence"), "2026-03-29");
    }
}

TEST_F(PlanCmd, RunBeforeAKeyDateAndAPlanSkipFileThatCannotBeRead) {
    // 28 days before 10 May is 12 April. The unreadable skip file is named in a warning, the run
    // goes on without skip dates, and it still exits 0.
    const Outcome o = Clx({"plan", "run", file_, "--plan", "2", "--key", "Issue Proceedings=2026-05-10", "--json"});
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_NE(o.err.find("gone.skx"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("without skip dates"), std::string::npos) << o.err;
    EXPECT_EQ(Steps(o.Json()), (std::vector<std::string>{"2026-04-12 Brief counsel", "2026-05-10 Issue Proceedings",
                                                         "2026-09-01 Hearing"}));
    EXPECT_EQ(o.Json()["keys"][1]["Status"], 0);   // no step uses "Hearing"

    const Outcome text = Clx({"plan", "run", file_, "--plan", "2"});
    ASSERT_EQ(text.code, 0) << text.err;
    EXPECT_NE(text.out.find("Plan 2: Appeal"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Hearing  (no step uses it)"), std::string::npos) << text.out;
    // Only the unused key date carries the marker.
    EXPECT_EQ(text.out.find("Issue Proceedings  (no step uses it)"), std::string::npos) << text.out;
}

TEST_F(PlanCmd, SkipFileMovesADateAndInvertFlipsIt) {
    const std::string weekends = Path("weekends.skx");
    ASSERT_EQ(Clx({"skip", "new", weekends, "--skip-weekdays", "sat,sun"}).code, 0);
    auto serve = [&](std::vector<std::string> extra) {
        std::vector<std::string> args{"plan", "run", file_, "--plan", "1", "--key", "Issue Proceedings=2026-05-10",
                                      "--json"};
        args.insert(args.end(), extra.begin(), extra.end());
        const Outcome o = Clx(args);
        EXPECT_EQ(o.code, 0) << o.err;
        // On failure the lambda returns the error text in place of a date, so the failed
        // comparison shows the message.
        return o.code == 0 ? DateOf(o.Json(), "Serve defence") : o.err;
    };
    // 28 days after Sunday 10 May 2026 is Sunday 7 June; 28 weekdays later is 17 June, 28
    // weekend days later 16 August.
    EXPECT_EQ(serve({"--skip-file", weekends}), "2026-06-17");
    EXPECT_EQ(serve({"--skip-file", weekends, "--invert"}), "2026-08-16");

    // Plan 2's own file is replaced by the one given: no note.
    const Outcome two = Clx({"plan", "run", file_, "--plan", "2", "--skip-file", weekends});
    EXPECT_EQ(two.code, 0);
    EXPECT_EQ(two.err.find("note"), std::string::npos) << two.err;
}

// A court timetable: each step settles a closed last day by its own Skip-Dates choice.
TEST_F(PlanCmd, EachStepIsDatedByItsOwnRule) {
    TPln e;
    AddPlan(e, "Court rules", true, "");
    const int64_t issue = AddKeyDate(e, "Issue", EncodeDate(2026, 4, 4));   // a Saturday
    const int64_t trial = AddKeyDate(e, "Trial", EncodeDate(2026, 5, 17));
    // Serve lands on Saturday 18 April and moves forward to Monday 20. Budget lands on Sunday 3
    // May and moves back to Friday 1 May.
    AddStep(e, "Serve", "Me", issue, 0, 0, 14, srAfter, skNextOpenDay);
    AddStep(e, "Budget", "Me", trial, 0, 0, 14, srBefore, skPreviousOpenDay);
    AddStep(e, "Notice", "Me", issue, 0, 0, 14, srAfter, skNone);
    AddStep(e, "Answer", "Me", issue, 0, 0, 14, srAfter, skDefault);
    // Skipping 9 is not a known choice: the run warns about it and dates the step as the default,
    // so Reply lands on the same day as Answer.
    AddStep(e, "Reply", "Me", issue, 0, 0, 14, srAfter, 9);   // a choice from a newer program
    const std::string rules = Path("rules.cpz");
    WritePlanFile(e, rules);
    const std::string weekends = Path("weekends.skx");
    // The weekdays go in as separate arguments here and as one comma list elsewhere; skip new
    // accepts both.
    ASSERT_EQ(Clx({"skip", "new", weekends, "--skip-weekdays", "sat", "sun"}).code, 0);

    // Both keys are given empty, so both take their example dates.
    const Outcome o = Clx({"plan", "run", rules, "--plan", "1", "--skip-file", weekends, "--key", "Issue=",
                           "--key", "Trial=", "--json"});
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_NE(o.err.find("step \"Reply\": Skip-Dates value 9"), std::string::npos) << o.err;
    const ordered_json j = o.Json();
    // 14 days after Saturday 4 April 2026 is Saturday 18 April; 14 days before Sunday 17 May
    // is Sunday 3 May; counting only open days, 14 of them end on Thursday 23 April.
    EXPECT_EQ(DateOf(j, "Serve"), "2026-04-20");
    EXPECT_EQ(DateOf(j, "Budget"), "2026-05-01");
    EXPECT_EQ(DateOf(j, "Notice"), "2026-04-18");
    EXPECT_EQ(DateOf(j, "Answer"), "2026-04-23");
    EXPECT_EQ(DateOf(j, "Reply"), "2026-04-23");
    for (const auto& step : j["steps"]) {
        // ClosedDay is filled only on rows that still fall on a closed day: Notice, which is not
        // moved, and the key dates Issue (a Saturday) and Trial (a Sunday).
        const bool closed = step["Step"] == "Notice" || step["Step"] == "Issue" || step["Step"] == "Trial";
        EXPECT_EQ(step["ClosedDay"], closed ? ordered_json("a weekend day") : ordered_json(nullptr)) << step["Step"];
    }

    const Outcome text = Clx({"plan", "run", rules, "--plan", "1", "--skip-file", weekends});
    ASSERT_EQ(text.code, 0) << text.err;
    for (const char* said : {"Skip dates: ", "Calendar period, then next open day", "Calendar period, then previous open day",
                             "Don't Skip Dates; falls on a closed day: a weekend day"})
        EXPECT_NE(text.out.find(said), std::string::npos) << said << "\n" << text.out;
    // With no --key at all, the text run still warns on standard error for each key date left on
    // its example.
    EXPECT_NE(text.err.find("key date 'Issue' was not given"), std::string::npos) << text.err;

    // Rules that close every day leave no open day to move to.
    const std::string closed = Path("closed.skx");
    // Every weekday is closed, so neither next-open nor previous-open can find a day.
    ASSERT_EQ(Clx({"skip", "new", closed, "--skip-weekdays", "mon", "tue", "wed", "thu", "fri", "sat", "sun"}).code, 0);
    const Outcome none = Clx({"plan", "run", rules, "--plan", "1", "--skip-file", closed});
    // The run fails and prints no partial plan on standard output.
    EXPECT_NE(none.code, 0);
    EXPECT_NE(none.err.find("open day"), std::string::npos) << none.err;
    EXPECT_EQ(none.out, "");
}

// A step's rule citation beside how its date was reached: plan show, plan run, the merged
// report and the calendar of a document's plan.
TEST_F(PlanCmd, RuleCitationsAreShownBesideHowEachDateWasReached) {
    TPln e;
    AddPlan(e, "Federal", true, "");
    e.MasterPlans().Edit();
    // The plan's RTF template holds the rules merge code, which the merged report below expands
    // into each step's citation.
    e.MasterPlans().FieldByName("RTF").SetString("{\\rtf1 %PlnPlanRules%\\par}");
    e.MasterPlans().Post();
    // 21 days after Thursday 5 November is Thursday 26 November, an open day, so the next-open
    // rule leaves it there.
    const int64_t served = AddKeyDate(e, "Service", EncodeDate(2026, 11, 5));   // a Thursday
    AddStep(e, "Answer", "Me", served, 0, 0, 21, srAfter, skNextOpenDay);
    // Edit works on the step AddStep has just posted, which is Answer.
    e.MasterSteps().Edit();
    e.MasterSteps().FieldByName("Rule").SetString("FRCP 12(a)(1)(A)(i)");
    e.MasterSteps().Post();
    AddStep(e, "Call the client", "You", served, 0, 0, 7, srAfter);
    const std::string rules = Path("federal.cpz");
    WritePlanFile(e, rules);
    const char* cited = "FRCP 12(a)(1)(A)(i)";

    const Outcome show = Clx({"plan", "show", rules, "--json"});
    ASSERT_EQ(show.code, 0) << show.err;
    const ordered_json shown = show.Json();
    for (const auto& step : shown["plans"][0]["steps"])
        EXPECT_EQ(step["rule"], step["step"] == "Answer" ? ordered_json(cited) : ordered_json(nullptr)) << step;
    const Outcome showText = Clx({"plan", "show", rules});
    EXPECT_NE(showText.out.find("21 days after Service, calendar period, then next open day; FRCP 12(a)(1)(A)(i)\n"),
              std::string::npos)
        << showText.out;

    const Outcome run = Clx({"plan", "run", rules, "--plan", "1", "--key", "Service=2026-11-05", "--json"});
    ASSERT_EQ(run.code, 0) << run.err;
    const ordered_json ran = run.Json();
    for (const auto& step : ran["steps"])
        EXPECT_EQ(step["Rule"], step["Step"] == "Answer" ? ordered_json(cited) : ordered_json(nullptr)) << step;
    EXPECT_EQ(DateOf(run.Json(), "Answer"), "2026-11-26");
    const Outcome runText = Clx({"plan", "run", rules, "--plan", "1", "--key", "Service=2026-11-05"});
    ASSERT_EQ(runText.code, 0) << runText.err;
    EXPECT_NE(runText.out.find("Answer           Me   FRCP 12(a)(1)(A)(i); Calendar period, then next open day\n"),
              std::string::npos)
        << runText.out;
    EXPECT_NE(runText.out.find("Call the client  You\n"), std::string::npos) << runText.out;

    // A document's plan: the merged report's steps with their rules, and the calendar.
    const std::string doc = Path("matter.cxz");
    ASSERT_EQ(Clx({"new", doc}).code, 0);
    ASSERT_EQ(Clx({"set", doc, "planfile=" + rules, "plan=1"}).code, 0);
    ASSERT_EQ(Clx({"plan", "key", doc, "Service=2026-11-05"}).code, 0);
    const Outcome merged = Clx({"plan", "merge", doc, Path("out.rtf")});
    ASSERT_EQ(merged.code, 0) << merged.err;
    // The merged RTF is turned into plain text, with a newline between paragraphs and tabs between
    // columns.
    const std::string rtf = ReadRtf([&] {
        std::ifstream in(Path("out.rtf"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }()).PlainText("\n");
    EXPECT_NE(rtf.find("Answer\tMe\tFRCP 12(a)(1)(A)(i)\t21 days after Service; "), std::string::npos) << rtf;
    // A step without a rule leaves its rule column empty, which gives two tabs in a row.
    EXPECT_NE(rtf.find("Call the client\tYou\t\t7 days after Service; "), std::string::npos) << rtf;

    const std::string ics = Path("plan.ics");
    ASSERT_EQ(Clx({"export", doc, "--sheet", "plan", "--ics", ics}).code, 0);
    std::string calendar = [&] {
        std::ifstream in(ics, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    // Removes iCalendar line folding (CRLF followed by a space) so a long description can be
    // searched as one line.
    for (size_t at; (at = calendar.find("\r\n ")) != std::string::npos;) calendar.erase(at, 3);   // unfold
    EXPECT_NE(calendar.find("21 days after Service on "), std::string::npos) << calendar;
    EXPECT_NE(calendar.find("\\nRule: FRCP 12(a)(1)(A)(i).\\n"), std::string::npos) << calendar;
    const size_t call = calendar.find("SUMMARY:Call the client");
    ASSERT_NE(call, std::string::npos) << calendar;
    // Cuts out the text from this event's SUMMARY up to its END:VEVENT, so the check for a rule
    // line covers only the step that has no rule.
    const std::string event = calendar.substr(call, calendar.find("END:VEVENT", call) - call);
    EXPECT_EQ(event.find("Rule: "), std::string::npos) << event;
}

TEST_F(PlanCmd, BadRequestsGetOneClearLine) {
    // Creates a text file that is not a plan, then an empty file, to test the file-type checks.
    std::ofstream(Path("notes.cpz")) << "not a master plan at all\n";
    std::ofstream(Path("empty.cpz"));
    const std::string weekends = Path("weekends.skx");
    ASSERT_EQ(Clx({"skip", "new", weekends, "--skip-weekdays", "sat,sun"}).code, 0);
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> said;
    } cases[] = {
        {{"run", file_, "--plan", "7"}, {"master plan 7", "1 Litigation, 2 Appeal"}},
        {{"run", file_, "--plan", "1", "--key", "Mediation=2026-05-10"}, {"'Mediation'", "Issue Proceedings, Trial"}},
        {{"run", file_, "--plan", "1", "--key", "Trial=2026-02-30"}, {"2026-02-30", "not a valid date"}},
        {{"run", file_, "--plan", "1", "--key", "Trial"}, {"NAME=DATE"}},
        {{"run", file_, "--plan", "1", "--invert"}, {"--invert"}},
        {{"run", file_, "--plan", "1", "--skip-file", Path("none.skx")}, {"none.skx"}},
        {{"run", Path("missing.cpz"), "--plan", "1"}, {"missing.cpz", "does not exist"}},
        {{"run", Path("notes.cpz"), "--plan", "1"}, {"notes.cpz", "master plan file"}},
        {{"show", Path("empty.cpz")}, {"empty.cpz", "master plan file"}},
        {{"show", weekends}, {"weekends.skx", "master plan file"}},
        {{"show", dir_.string()}, {"not a file"}},
        {{"run", file_, "--plan", "x"}, {"whole number"}},
        {{"run", file_, "--plan", "99999999999999999999"}, {"not a plan number"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"plan"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome o = Clx(args);
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        // Every bad request must exit with status 2, print nothing on standard output, and end its
        // error with one newline.
        EXPECT_EQ(o.code, 2) << o.err;
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << "one line: " << o.err;
        for (const std::string& s : c.said) EXPECT_NE(o.err.find(s), std::string::npos) << o.err;
    }
}

// The whole JSON for plan 1 is fixed. people lists the Who values of its steps, and each step's
// exampleDate is worked out from the example key dates.
TEST_F(PlanCmd, ShowListsEveryMasterPlan) {
    const Outcome o = Clx({"plan", "show", file_, "--json"});
    ASSERT_EQ(o.code, 0) << o.err;
    const ordered_json j = o.Json();
    ASSERT_EQ(j["plans"].size(), 2u);
    EXPECT_EQ(j["plans"][0], ordered_json::parse(R"({
        "number": 1, "name": "Litigation", "inMenu": true, "people": ["Me", "You"], "skipFile": null,
        "customTextReport": true,
        "keyDates": [{"name": "Issue Proceedings", "exampleDate": "2026-03-01"},
                     {"name": "Trial", "exampleDate": "2026-06-01"}],
        "steps": [
            {"step": "Serve defence", "who": "Me", "period": "28 days after Issue Proceedings", "skipDates": true,
             "skipping": "Use Default Settings", "years": 0,
             "months": 0, "days": 28, "relativity": "after", "keyDate": "Issue Proceedings", "rule": null,
             "exampleDate": "2026-03-29"},
            {"step": "Exchange witness statements", "who": "You", "period": "2 months 1 day before Trial",
             "skipDates": true, "skipping": "Use Default Settings", "years": 0, "months": 2, "days": 1,
             "relativity": "before", "keyDate": "Trial", "rule": null,
             "exampleDate": "2026-03-31"}],
        "fields": [{"name": "Court", "default": "Supreme Court"}]
    })"));
    EXPECT_EQ(j["plans"][1]["name"], "Appeal");
    EXPECT_EQ(j["plans"][1]["inMenu"], false);
    EXPECT_EQ(j["plans"][1]["steps"][0]["period"], "28 days before Issue Proceedings");

    const Outcome text = Clx({"plan", "show", file_});
    ASSERT_EQ(text.code, 0) << text.err;
    // Plan 2 is marked as not in the menu, and the field line shows its default value.
    for (const char* line : {"2 master plans", "Plan 1: Litigation\n", "Plan 2: Appeal  (not in the menu)",
                             "People:              Me, You", "Custom text report:  active",
                             "28 days after Issue Proceedings", "2 months 1 day before Trial",
                             "Court  Supreme Court"})
        EXPECT_NE(text.out.find(line), std::string::npos) << line << "\n" << text.out;
}

}  // namespace
}  // namespace clx::cli

namespace clx::cli {
namespace {

// A document's plan through set, plan key, plan field, show and plan merge, and what each
// refuses without touching the file.
TEST_F(PlanCmd, DocumentPlanFromChoiceToReport) {
    const std::string doc = Path("matter.cxz");
    ASSERT_EQ(Clx({"new", doc}).code, 0);
    // planfile and plan are set in one call, and the output names the chosen plan.
    const Outcome set = Clx({"set", doc, "planfile=" + file_, "plan=1"});
    ASSERT_EQ(set.code, 0) << set.err;
    EXPECT_NE(set.out.find("PlanUkey = 1 (Litigation)"), std::string::npos) << set.out;

    // The key-date and field names match without regard to case.
    const Outcome key = Clx({"plan", "key", doc, "issue proceedings=2026-05-10"});
    ASSERT_EQ(key.code, 0) << key.err;
    const Outcome field = Clx({"plan", "field", doc, "court=High Court"});
    ASSERT_EQ(field.code, 0) << field.err;

    const Outcome shown = Clx({"show", doc, "--sheet", "plan", "--json"});
    ASSERT_EQ(shown.code, 0) << shown.err;
    const ordered_json j = shown.Json();
    std::vector<std::string> steps;
    // Only the first ten characters of each Date are compared, the ISO date part.
    for (const auto& r : j["rows"]) steps.push_back(r["Date"].get<std::string>().substr(0, 10) + " " + r["Step"].get<std::string>());
    EXPECT_EQ(steps, (std::vector<std::string>{"2026-03-31 Exchange witness statements", "2026-05-10 Issue Proceedings",
                                               "2026-06-01 Trial", "2026-06-07 Serve defence"}));
    EXPECT_EQ(j["fields"][0]["Value"], "High Court");

    // Refusals leave the document as it was.
    const std::vector<uint8_t> before = [&] {
        std::ifstream in(doc, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }();
    struct Bad { std::vector<std::string> args; std::string says; };
    for (const Bad& b : std::vector<Bad>{
             {{"set", doc, "plan=9"}, "has no master plan 9"},
             {{"set", doc, "planfile=" + Path("none.cpz")}, "cannot locate the master plan file"},
             {{"plan", "key", doc, "Hearing=2026-01-01"}, "its key dates are"},
             {{"plan", "key", doc, "Trial=2026-02-30"}, "not a valid date"},
             {{"plan", "field", doc, "Judge=X"}, "its fields are"},
         }) {
        const Outcome o = Clx(b.args);
        EXPECT_EQ(o.code, 2) << b.args[0];
        EXPECT_NE(o.err.find(b.says), std::string::npos) << o.err;
    }
    std::ifstream in(doc, std::ios::binary);
    EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}), before);

    // The plan has no template: no report.
    EXPECT_EQ(Clx({"plan", "merge", doc, Path("out.rtf")}).code, 1);
    EXPECT_FALSE(fs::exists(Path("out.rtf")));
}

}  // namespace
}  // namespace clx::cli

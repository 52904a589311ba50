// The factory master plan file and the designer's sample reports, as the build makes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/skipset.h"
#include "platform/fileio.h"
#include "files/skipfile.h"
#include "plans/plan_engine.h"
#include "plans/plan_file.h"
#include "platform/richtext.h"

namespace clx {
namespace {

const std::string kPlanFile = CLX_BUILD_ROOT "/Data/Sample master plans.cpz";
const std::string kRsc = CLX_BUILD_ROOT "/Bin/Rsc/Eng/";

TDateTime D(int y, int m, int d) { return EncodeDate(y, m, d); }

bool Find(MemTable& t, const std::string& field, const std::string& text) {
    for (int i = 1; i <= t.RecordCount(); ++i) {
        t.SetRecNo(i);
        if (t.FieldByName(field).AsString() == text) return true;
    }
    return false;
}

std::string Iso(TDateTime d) {
    const CivilDate c = DecodeDate(d);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", c.year, c.month, c.day);
    return buf;
}

struct KeyDate {
    const char* name;
    TDateTime date;
};
struct StepDate {
    const char* step;
    const char* date;   // YYYY-MM-DD
};

// The Plan sheet's way: open the file, pick the plan from the menu, enter the key dates and
// recalculate.
struct FactoryPlans : ::testing::Test {
    TPln e;

    void SetUp() override {
        e.today = [] { return D(2026, 1, 15); };
        const PlanOpenResult r = OpenPlanFile(e, nullptr, kPlanFile, {}, false);
        ASSERT_TRUE(r.opened) << kPlanFile;
        ASSERT_TRUE(r.report.Complete());
    }
    void Select(const std::string& plan) {
        MemTable menu("menu");
        DefineMenuFields(menu);
        ASSERT_EQ(ReadPlanFileMenu(kPlanFile, menu), 4);
        ASSERT_TRUE(Find(menu, "Name", plan)) << plan;
        ASSERT_TRUE(e.LocateMaster(menu.FieldByName("Ukey").AsInteger()));
        e.Recalculate(1, nullptr, false);
    }
    void Enter(const std::vector<KeyDate>& keys, const SkipSet* skip = nullptr) {
        MemTable& k = e.PlanKeyDates();
        for (const KeyDate& key : keys) {
            ASSERT_TRUE(Find(k, "Name", key.name)) << key.name;
            k.Edit();
            k.FieldByName("Date").SetDateTime(key.date);
            k.Post();
        }
        e.Recalculate(1, skip, false);
    }
    void Expect(const std::vector<StepDate>& steps) {
        for (const StepDate& s : steps) {
            ASSERT_TRUE(Find(e.PlanSteps(), "Step", s.step)) << s.step;
            EXPECT_EQ(Iso(e.PlanSteps().FieldByName("Date").AsDateTime()), s.date) << s.step;
        }
    }
};

TEST_F(FactoryPlans, MenuListsTheFourPlansAndEachIsComplete) {
    MemTable menu("menu");
    DefineMenuFields(menu);
    ASSERT_EQ(ReadPlanFileMenu(kPlanFile, menu), 4);
    std::vector<std::string> names;
    for (int i = 1; i <= menu.RecordCount(); ++i) {
        menu.SetRecNo(i);
        names.push_back(menu.FieldByName("Name").AsString());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Civil Litigation Timetable", "Commercial Lease",
                                               "Company Annual Compliance Calendar", "US Federal Civil Timetable"}));

    struct Case {
        const char* plan;
        std::vector<std::string> who;
        std::vector<std::string> tokens;   // in the custom report's template
    };
    const Case cases[] = {
        {"Civil Litigation Timetable", {"Partner", "Associate", "Paralegal"},
         {"%PlnName%", "%PlnDate%", "%PlnKey%", "%PlnPlan%", "%PlnSkipName%", "%AltClaim_Number%", "%AltCourt%"}},
        {"Commercial Lease", {"Partner", "Associate", "Paralegal", "Surveyor"},
         {"%PlnName%", "%PlnPlan%", "%AltLandlord%", "%AltTenant%", "%AltPremises%"}},
        {"Company Annual Compliance Calendar", {"Company Secretary", "Finance Director", "Auditors"},
         {"%PlnName%", "%PlnPlan%", "%AltCompany_Number%"}},
        {"US Federal Civil Timetable", {"Attorney", "Associate", "Paralegal"},
         {"%PlnName%", "%PlnKey%", "%PlnPlanRules%", "%PlnSkipName%", "%AltPlaintiff%", "%AltCase_Number%"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plan);
        ASSERT_TRUE(Find(menu, "Name", c.plan));
        ASSERT_TRUE(e.LocateMaster(menu.FieldByName("Ukey").AsInteger()));
        MemTable& p = e.MasterPlans();
        EXPECT_EQ(p.FieldByName("Name").AsString(), c.plan);
        EXPECT_EQ(e.WhoChoices(), c.who);
        EXPECT_TRUE(p.FieldByName("RTFActive").AsBoolean());
        const std::string tmpl = ReadRtf(p.FieldByName("RTF").AsString()).PlainText();
        for (const std::string& t : c.tokens) EXPECT_NE(tmpl.find(t), std::string::npos) << t;
        EXPECT_NE(ReadRtf(p.FieldByName("Description").AsString()).PlainText().find(c.plan), std::string::npos);
        EXPECT_GE(e.MasterKeyDates().RecordCount(), 3);
        EXPECT_GE(e.MasterSteps().RecordCount(), 10);
        EXPECT_LE(e.MasterSteps().RecordCount(), 12);
        EXPECT_GE(e.MasterFields().RecordCount(), 3);
        // Every step is given to one of the plan's people.
        for (int i = 1; i <= e.MasterSteps().RecordCount(); ++i) {
            e.MasterSteps().SetRecNo(i);
            const std::string who = e.MasterSteps().FieldByName("Who").AsString();
            EXPECT_NE(std::find(c.who.begin(), c.who.end(), who), c.who.end()) << who;
        }
    }
}

TEST_F(FactoryPlans, CivilLitigationDatesFromTheEnteredKeyDates) {
    Select("Civil Litigation Timetable");
    // The example dates first.
    Expect({{"Issue Proceedings", "2026-03-02"}, {"Last day to serve the claim form (CPR 7.5)", "2026-07-02"}});
    Enter({{"Issue Proceedings", D(2026, 5, 11)},
           {"Service of Particulars", D(2026, 5, 18)},
           {"Case Management Conference", D(2026, 9, 14)},
           {"Trial", D(2027, 1, 18)}});
    Expect({{"Issue Proceedings", "2026-05-11"},
            {"Send letter of claim under the pre-action protocol", "2026-02-11"},
            {"Last day to serve the claim form (CPR 7.5)", "2026-09-11"},
            {"Acknowledgment of service due", "2026-06-01"},
            {"Defence due (acknowledgment of service filed)", "2026-06-15"},
            {"File and exchange costs budgets (Precedent H)", "2026-08-24"},
            {"Exchange lists of documents (disclosure)", "2026-04-18"},
            {"File pre-trial checklist", "2026-11-23"},
            {"Last day to lodge the trial bundle", "2027-01-15"},
            {"Last day to file an appellant's notice (CPR 52.12)", "2027-02-08"}});
}

TEST_F(FactoryPlans, CommercialLeaseNoticesClipToTheEndOfTheMonth) {
    Select("Commercial Lease");
    Enter({{"Lease Start", D(2026, 4, 1)}, {"Break Date", D(2029, 3, 31)}, {"Rent Review Date", D(2031, 4, 1)}});
    Expect({{"Serve the 1954 Act contracting-out warning notice", "2026-03-11"},
            {"Complete the lease and hand over the keys", "2026-04-01"},
            {"Submit SDLT return and pay any tax due", "2026-04-15"},
            // Six months before 31 March: September has no 31st.
            {"Last day to serve the break notice (6 months' notice)", "2028-09-30"},
            {"Serve the rent review trigger notice", "2030-10-01"},
            {"Apply for an independent expert if the rent is not agreed", "2031-07-01"}});
}

TEST_F(FactoryPlans, CompanyFilingDeadlinesFollowTheYearEnd) {
    Select("Company Annual Compliance Calendar");
    Enter({{"Financial Year End", D(2025, 12, 31)}, {"Confirmation Statement Date", D(2026, 6, 30)}});
    Expect({{"Last day to file the accounts at Companies House", "2026-09-30"},
            {"Corporation tax payment due", "2026-10-01"},
            {"Last day to file the company tax return (CT600)", "2026-12-31"},
            {"Last day to file the confirmation statement (CS01)", "2026-07-14"}});
    Enter({{"Financial Year End", D(2026, 3, 31)}});
    Expect({{"Last day to file the accounts at Companies House", "2026-12-31"},
            {"Corporation tax payment due", "2027-01-01"}});
}

TEST_F(FactoryPlans, WeekendsMoveClosedLastDaysByEachStepsRule) {
    std::unique_ptr<SkipSet> weekends = CreateSkipSet(std::make_shared<SkipFileRef>(), "dd/mm/yyyy");
    ASSERT_TRUE(LoadSkipFile(CLX_BUILD_ROOT "/Data/Weekends.skx", weekends.get()));
    weekends->active = true;
    Select("Civil Litigation Timetable");
    Enter({{"Issue Proceedings", D(2026, 3, 4)}, {"Service of Particulars", D(2026, 5, 18)}, {"Trial", D(2027, 6, 7)}},
          weekends.get());
    // Calendar days after Monday 18 May 2026: both ends are weekdays and stay. Four months
    // after 4 March is Saturday 4 July: the claim form must be served by Friday 3 July. The
    // trial bundle's 3 days count working days only: 3 before Monday 7 June 2027 is Wednesday.
    Expect({{"Service of Particulars", "2026-05-18"},
            {"Acknowledgment of service due", "2026-06-01"},
            {"Defence due (acknowledgment of service filed)", "2026-06-15"},
            {"Last day to serve the claim form (CPR 7.5)", "2026-07-03"},
            {"Last day to lodge the trial bundle", "2027-06-02"}});
    // Without the rules, calendar days throughout.
    e.Recalculate(1, nullptr, false);
    Expect({{"Last day to serve the claim form (CPR 7.5)", "2026-07-04"}, {"Last day to lodge the trial bundle", "2027-06-04"}});
}

// The rule each step of the selected plan cites, by step text.
std::map<std::string, std::string> CitedRules(MemTable& steps) {
    std::map<std::string, std::string> out;
    for (int i = 1; i <= steps.RecordCount(); ++i) {
        steps.SetRecNo(i);
        out[steps.FieldByName("Step").AsString()] = steps.FieldByName("Rule").AsString();
    }
    return out;
}

TEST_F(FactoryPlans, CivilLitigationStepsCiteTheirRules) {
    Select("Civil Litigation Timetable");
    const std::map<std::string, std::string> rules = CitedRules(e.PlanSteps());
    EXPECT_EQ(rules.at("Last day to serve the claim form (CPR 7.5)"), "CPR 7.5(1)");
    EXPECT_EQ(rules.at("Acknowledgment of service due"), "CPR 10.3(1)");
    EXPECT_EQ(rules.at("Defence due (acknowledgment of service filed)"), "CPR 15.4(1)(b)");
    EXPECT_EQ(rules.at("Last day to lodge the trial bundle"), "CPR 39.5(2)");
    EXPECT_EQ(rules.at("Last day to file an appellant's notice (CPR 52.12)"), "CPR 52.12(2)(b)");
    // Steps the court's directions or the protocol set cite nothing.
    EXPECT_EQ(rules.at("Exchange witness statements"), "");
    EXPECT_EQ(rules.at("Trial"), "");
}

// The federal timetable under its own skip-date file: weekends, federal holidays and their
// observed days close the courts. Each expected date is counted by hand as FRCP 6(a) counts.
TEST_F(FactoryPlans, UsFederalDeadlinesFollowFrcp6a) {
    Select("US Federal Civil Timetable");
    EXPECT_EQ(e.MasterPlans().FieldByName("SkipFName").AsString(), "<DAT>Holidays/United States federal.skx");
    std::unique_ptr<SkipSet> federal = CreateSkipSet(std::make_shared<SkipFileRef>(), "dd/mm/yyyy");
    ASSERT_TRUE(LoadSkipFile(CLX_BUILD_ROOT "/Data/Holidays/United States federal.skx", federal.get()));
    federal->active = true;
    Enter({{"Complaint Filed", D(2026, 8, 13)},          // a Thursday
           {"Waiver Request Sent", D(2026, 10, 7)},      // a Wednesday
           {"Service of Summons", D(2026, 11, 5)},       // a Thursday
           {"Service of Answer", D(2026, 11, 6)},        // a Friday
           {"Rule 26(f) Conference", D(2027, 1, 4)},     // a Monday
           {"Scheduling Conference", D(2027, 2, 8)},     // a Monday
           {"Entry of Judgment", D(2027, 6, 4)}},        // a Friday
          federal.get());
    struct Deadline {
        const char* step;
        const char* date;
        const char* rule;
    };
    const Deadline deadlines[] = {
        // 90 days after Thu 13 Aug 2026 (18 + 30 + 31 + 11) is Wed 11 Nov, Veterans Day: Thu 12 Nov.
        {"Last day to serve the summons and complaint", "2026-11-12", "FRCP 4(m)"},
        // 21 days after Thu 5 Nov 2026 is Thu 26 Nov, Thanksgiving: Fri 27 Nov, a working day.
        {"Answer due: 21 days after service of the summons", "2026-11-27", "FRCP 12(a)(1)(A)(i)"},
        // 60 days after Wed 7 Oct 2026 (24 + 30 + 6) is Sun 6 Dec: Mon 7 Dec.
        {"Answer due: 60 days after the waiver request was sent", "2026-12-07", "FRCP 12(a)(1)(A)(ii)"},
        // 21 days after Fri 6 Nov 2026 is Fri 27 Nov, open.
        {"Reply to a counterclaim due", "2026-11-27", "FRCP 12(a)(1)(B)"},
        // Served by mail: the 21 days end on open Fri 27 Nov; 3 days more end on Mon 30 Nov.
        {"Reply to a counterclaim if the answer was served by mail: 21 + 3 days", "2026-11-30",
         "FRCP 12(a)(1)(B), 6(d)"},
        // 21 days before Mon 8 Feb 2027 is Mon 18 Jan, Martin Luther King Jr. Day; counted
        // backward (FRCP 6(a)(5)) the conference must be held by Fri 15 Jan.
        {"Last day to hold the Rule 26(f) conference", "2027-01-15", "FRCP 26(f)(1)"},
        // 14 days after Mon 4 Jan 2027 is Mon 18 Jan, the holiday: Tue 19 Jan.
        {"Initial disclosures due", "2027-01-19", "FRCP 26(a)(1)(C)"},
        // 28 days after Fri 4 Jun 2027 is Fri 2 Jul, open.
        {"Last day to move for a new trial or to alter or amend the judgment", "2027-07-02", "FRCP 59(b), (e)"},
        // 30 days after Fri 4 Jun 2027 is Sun 4 Jul; Independence Day is observed on Mon 5 Jul:
        // Tue 6 Jul.
        {"Last day to file a notice of appeal", "2027-07-06", "FRAP 4(a)(1)(A)"},
        // 60 days after Fri 4 Jun 2027 (26 + 31 + 3) is Tue 3 Aug, open.
        {"Notice of appeal if the United States is a party", "2027-08-03", "FRAP 4(a)(1)(B)"},
    };
    for (const Deadline& d : deadlines) {
        SCOPED_TRACE(d.step);
        ASSERT_TRUE(Find(e.PlanSteps(), "Step", d.step));
        EXPECT_EQ(Iso(e.PlanSteps().FieldByName("Date").AsDateTime()), d.date);
        EXPECT_EQ(e.PlanSteps().FieldByName("Rule").AsString(), d.rule);
    }

    // Answer served by mail on Fri 4 Dec 2026: the 21 days end on Fri 25 Dec, Christmas, so
    // the reply is due Mon 28 Dec; by mail FRCP 6(d) adds 3 days to Mon 28 Dec, giving Thu 31
    // Dec. The plan counts 24 days (Mon 28 Dec, open) and so never shows a later day than
    // the rule gives.
    Enter({{"Service of Answer", D(2026, 12, 4)}}, federal.get());
    Expect({{"Reply to a counterclaim due", "2026-12-28"},
            {"Reply to a counterclaim if the answer was served by mail: 21 + 3 days", "2026-12-28"}});
}

TEST(FactorySampleReports, BothSamplesReadAsRichTextWithThePlanTokens) {
    struct Case {
        const char* file;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {"plnrtf1.rtf", {"%PlnName%", "%PlnDate%", "%PlnKey%", "%PlnPlan%", "%PlnSkipName%", "%PlnSkipFile%"}},
        {"plnrtf2.rtf", {"%PlnName%", "%PlnPlan%"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<uint8_t> bytes = ReadFileBytes(kRsc + c.file);
        const std::string rtf(bytes.begin(), bytes.end());
        ASSERT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
        std::string error;
        const std::optional<RichText> text = TryReadRtf(rtf, &error);
        ASSERT_TRUE(text) << error;
        const std::string plain = text->PlainText();
        for (const std::string& t : c.tokens) EXPECT_NE(plain.find(t), std::string::npos) << t;
        EXPECT_TRUE(text->Paragraphs()[0].runs[0].format.bold);
    }
}

}  // namespace
}  // namespace clx

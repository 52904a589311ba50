#include "dialogs/plan_designer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "dialogs/skip_dates_editor.h"
#include "engine/skipset.h"
#include "plans/plan_file.h"
#include "platform/fake_ui.h"
#include "plain_folders.h"
#include "platform/fileio.h"

namespace clx {
namespace {

namespace fs = std::filesystem;

TDateTime D(int y, int m, int d) { return EncodeDate(y, m, d); }

using testing::PlainFolders;

constexpr const char* kSaveNotice = "Keep master plans in the data folder.";

// A master plan "Litigation" with the key dates "Issue Proceedings" (example 1 March 2027) and
// "Trial" (1 June 2027) and one step 28 days after "Issue Proceedings".
class PlanDesignerTest : public ::testing::Test {
protected:
    PlanDesignerTest() {
        dir = fs::temp_directory_path() / ("clx_wizplan_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "rsc");
        folders = std::make_unique<PlainFolders>(dir.string(), "yyyy-mm-dd");
        engine = NewEngine();
    }
    ~PlanDesignerTest() override {
        designer.reset();
        fs::remove_all(dir);
    }

    std::unique_ptr<TPln> NewEngine() {
        auto e = std::make_unique<TPln>(&ui);
        e->today = [] { return D(2027, 1, 4); };
        return e;
    }
    void AddPlan(TPln& e, const char* name, bool rtf, bool withStep = true) {
        MemTable& m = e.MasterPlans();
        m.Append();
        m.FieldByName("Name").SetString(name);
        m.FieldByName("RTFActive").SetBoolean(rtf);
        m.FieldByName("Who").SetString("Partner\r\nAssociate");
        m.Post();
        e.LocateMaster(m.FieldByName("Ukey").AsInteger());
        MemTable& k = e.MasterKeyDates();
        const std::pair<const char*, TDateTime> keys[] = {{"Issue Proceedings", D(2027, 3, 1)}, {"Trial", D(2027, 6, 1)}};
        for (const auto& [n, d] : keys) {
            k.Append();
            k.FieldByName("Name").SetString(n);
            k.FieldByName("Date").SetDateTime(d);
            k.Post();
        }
        if (!withStep) return;
        AddStep(e, "Serve defence", KeyUkey(e, "Issue Proceedings"), 28, srAfter);
    }
    static void AddStep(TPln& e, const char* text, int64_t key, int days, int relativity) {
        MemTable& s = e.MasterSteps();
        s.Append();
        s.FieldByName("Step").SetString(text);
        s.FieldByName("RelativeTo").SetInteger(key);
        s.FieldByName("Days").SetInteger(days);
        s.FieldByName("Relativity").SetInteger(relativity);
        s.Post();
    }
    static int64_t KeyUkey(TPln& e, const std::string& name) {
        MemTable& k = e.MasterKeyDates();
        for (int i = 1; i <= k.RecordCount(); ++i) {
            k.SetRecNo(i);
            if (k.FieldByName("Name").AsString() == name) return k.FieldByName("Ukey").AsInteger();
        }
        ADD_FAILURE() << "no key date " << name;
        return 0;
    }
    static std::vector<std::string> Names(MemTable& t) {
        std::vector<std::string> out;
        for (int i = 1; i <= t.RecordCount(); ++i) {
            t.SetRecNo(i);
            out.push_back(t.FieldByName("Name").AsString());
        }
        return out;
    }
    static TDateTime StepDate(TPln& e, const std::string& text) {
        MemTable& s = e.MasterSteps();
        for (int i = 1; i <= s.RecordCount(); ++i) {
            s.SetRecNo(i);
            if (s.FieldByName("Step").AsString() == text) return s.FieldByName("Date").AsDateTime();
        }
        ADD_FAILURE() << "no step " << text;
        return -1;
    }

    TFWizPlan& Open(TPln* e = nullptr) {
        PlanDesignerSetup s;
        s.guideFolder = (dir / "guide").string();
        s.resourceFolder = (dir / "rsc").string();
        s.dataFolder = dir.string();
        s.saveNotice = kSaveNotice;
        s.dateEntryFormat = "yyyy-mm-dd";
        s.config = folders.get();
        s.skipEditor = [this](SkipSet& set, const std::string& name) -> std::optional<std::string> {
            edited.push_back(name);
            if (editorResult.empty()) return std::nullopt;
            SaveSkipFile(editorResult, set);
            return editorResult;
        };
        s.help = [this](int topic) { helpTopics.push_back(topic); };
        designer = std::make_unique<TFWizPlan>(e ? *e : *engine, ui, s);
        return *designer;
    }
    std::string PageName() { return designer->Get<Notebook>("nbExpert").PageName(); }
    void GoTo(int page) {
        for (int guard = 0; guard < 20 && designer->PageIndex() < page; ++guard) designer->Step(StepDirection::Next);
        ASSERT_EQ(designer->PageIndex(), page);
    }
    std::string SkipFile(const char* name, int weekdays) {
        auto s = CreateSkipSet(std::make_shared<SkipFileRef>(), "yyyy-mm-dd");
        for (int d = 1; d <= weekdays; ++d) s->header.SetWeekday(d == 1 ? 1 : (d == 2 ? 7 : d - 1), true);
        const std::string path = (dir / name).string();
        SaveSkipFile(path, *s);
        return path;
    }

    fs::path dir;
    FakeUi ui;
    std::unique_ptr<PlainFolders> folders;
    std::unique_ptr<TPln> engine;
    std::unique_ptr<TFWizPlan> designer;
    std::vector<std::string> edited;
    std::string editorResult;
    std::vector<int> helpTopics;
};

// Next walks past the lighting pages always, and past "Fields" and "Custom" unless the plan's
// custom report is active; Back retraces; New sits on the last page shown only.
TEST_F(PlanDesignerTest, PageWalkWithAndWithoutTheCustomReport) {
    struct Case {
        bool rtf;
        std::vector<std::string> pages;
    };
    const Case cases[] = {
        {false, {"Introduction", "Plan Grids", "Skips", "StageNames", "Example Dates", "Who", "Steps", "Report Type", "Finish"}},
        {true, {"Introduction", "Plan Grids", "Skips", "StageNames", "Example Dates", "Who", "Steps", "Report Type",
                "Fields", "Custom", "Finish"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rtf);
        designer.reset();
        engine = NewEngine();
        AddPlan(*engine, "Litigation", c.rtf);
        Open();
        std::vector<std::string> walked{PageName()};
        EXPECT_FALSE(designer->Get<Button>("sbBack").Enabled());
        for (int i = 0; i < 20 && designer->Get<Button>("sbNext").Enabled(); ++i) {
            EXPECT_FALSE(designer->Get<Button>("sbExpertNew").Enabled());
            designer->Step(StepDirection::Next);
            walked.push_back(PageName());
        }
        EXPECT_EQ(walked, c.pages);
        EXPECT_TRUE(designer->Get<Button>("sbExpertNew").Enabled());
        EXPECT_EQ(designer->Get<Label>("laStep").Caption(),
                  "Step " + std::to_string(c.pages.size()) + " of " + std::to_string(c.pages.size()));
        std::vector<std::string> back{PageName()};
        while (designer->Get<Button>("sbBack").Enabled()) {
            designer->Step(StepDirection::Back);
            back.push_back(PageName());
        }
        std::reverse(back.begin(), back.end());
        EXPECT_EQ(back, c.pages);
        EXPECT_EQ(designer->GuideNumber(), 40010);
        // Only "Custom" offers the samples and the merge fields.
        for (const std::string& p : c.pages) {
            designer->Get<Notebook>("nbExpert").SetPageName(p);
            EXPECT_EQ(designer->Get<Action>("acInsertFld").Enabled(), p == "Custom") << p;
            EXPECT_EQ(designer->Get<Button>("tbCustom").Enabled(), p == "Custom") << p;
        }
    }
}

// Ticking the report box on "Report Type" opens the way to "Fields" at once; New goes back to
// the start.
TEST_F(PlanDesignerTest, TickingTheReportChangesTheWalk) {
    AddPlan(*engine, "Litigation", false);
    Open();
    GoTo(pdReportType);
    EXPECT_TRUE(designer->Get<Button>("sbNext").Enabled());
    designer->Get<CheckBox>("cbRTFActive").Click();
    EXPECT_EQ(designer->NavSource(), &engine->MasterPlans());
    designer->Step(StepDirection::Next);
    EXPECT_EQ(PageName(), "Fields");
    EXPECT_TRUE(engine->MasterPlans().FieldByName("RTFActive").AsBoolean());
    GoTo(pdFinish);
    designer->Get<Button>("sbExpertNew").Click();
    EXPECT_EQ(PageName(), "Introduction");
}

// The table buttons act on the table of the control entered: a grid's with all four, the
// people, lighting and report controls the master plan's with Post only; leaving, none.
TEST_F(PlanDesignerTest, NavSourceFollowsTheFocus) {
    AddPlan(*engine, "Litigation", true);
    Open();
    struct Case {
        const char* control;
        MemTable* table;
        bool all;
    };
    const Case cases[] = {
        {"dbgStm", &engine->MasterPlans(), true},  {"dbgMpx", &engine->MasterKeyDates(), true},
        {"dbgMpx2", &engine->MasterKeyDates(), true}, {"dbgMpl", &engine->MasterSteps(), true},
        {"dbgMlf", &engine->MasterFields(), true}, {"edWho", &engine->MasterPlans(), false},
        {"edMplStep", &engine->MasterSteps(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        if (std::string(c.control).rfind("dbg", 0) == 0) designer->Get<Grid>(c.control).Enter();
        else if (std::string(c.control) == "edWho") designer->Get<RichEdit>(c.control).Enter();
        else designer->ControlEntered(c.control);
        EXPECT_EQ(designer->NavSource(), c.table);
        EXPECT_EQ(designer->Get<Action>("tbInsert").Enabled(), c.all);
        EXPECT_EQ(designer->Get<Action>("tbDelete").Enabled(), c.all);
        EXPECT_EQ(designer->Get<Action>("tbRefresh").Enabled(), c.all);
        EXPECT_TRUE(designer->Get<Action>("tbPost").Enabled());
        // Leaving the control entered.
        if (std::string(c.control).rfind("dbg", 0) == 0) designer->Get<Grid>(c.control).Exit();
        else if (std::string(c.control) == "edWho") designer->Get<RichEdit>(c.control).Exit();
        else designer->ControlLeft();
        EXPECT_EQ(designer->NavSource(), nullptr);
        for (const char* a : {"tbInsert", "tbDelete", "tbPost", "tbRefresh"}) EXPECT_FALSE(designer->Get<Action>(a).Enabled());
    }
}

// Insert twice without posting is refused; Delete asks first; a key date a step uses stays;
// no master plan yet: the engine's message.
TEST_F(PlanDesignerTest, TableButtons) {
    Open();
    designer->Get<Grid>("dbgMpx").Enter();
    designer->Get<Action>("tbInsert").Execute();
    EXPECT_EQ(ui.Texts(UiCallKind::Error), std::vector<std::string>{kNoMasterPlanYet});
    EXPECT_EQ(engine->MasterKeyDates().State(), TableState::Browse);
    ui.ClearCalls();

    designer->Get<Grid>("dbgStm").Enter();
    designer->Get<Action>("tbInsert").Execute();
    designer->Get<Action>("tbInsert").Execute();
    EXPECT_EQ(ui.Texts(UiCallKind::Error), std::vector<std::string>{kPostBeforeInsert});
    designer->Get<Action>("tbPost").Execute();
    EXPECT_EQ(Names(engine->MasterPlans()), std::vector<std::string>{kNewMasterPlanName});
    ui.ClearCalls();

    designer.reset();
    engine = NewEngine();
    AddPlan(*engine, "Litigation", false);
    Open();
    designer->Get<Grid>("dbgMpx").Enter();
    engine->MasterKeyDates().First();   // "Issue Proceedings", used by the step
    ui.QueueAnswer(ConfirmResult::No);
    designer->Get<Action>("tbDelete").Execute();
    EXPECT_EQ(engine->MasterKeyDates().RecordCount(), 2);
    ui.QueueAnswer(ConfirmResult::Yes);
    designer->Get<Action>("tbDelete").Execute();
    EXPECT_EQ(engine->MasterKeyDates().RecordCount(), 2);
    EXPECT_EQ(ui.Texts(UiCallKind::Error), std::vector<std::string>{kKeyDateInUse});
}

// The example names: tags, notices, what is kept.
TEST_F(PlanDesignerTest, KeyDateNamesMenu) {
    const std::vector<std::string> stages{"Stage 1", "Stage 2", "Stage 3", "Stage 4"};
    auto menuIndex = [](const char* caption) {
        for (size_t i = 0; i < kDateNamesEntries.size(); ++i)
            if (std::string(kDateNamesEntries[i].caption) == caption) return static_cast<int>(i);
        return -1;
    };
    const int stagesEntry = menuIndex("Stage 1;Stage 2;Stage 3;Stage 4");
    const int deleteEntry = menuIndex("Delete Unused Dates");

    // "Finish Date" used by a step is kept and the stages added.
    AddPlan(*engine, "Litigation", false, false);
    Open();
    designer->ChooseDateNames(deleteEntry);
    EXPECT_EQ(ui.Texts(UiCallKind::Information), std::vector<std::string>{kDeleteUnusedNotice});
    EXPECT_EQ(Names(engine->MasterKeyDates()), std::vector<std::string>{kFinishDateName});
    ui.ClearCalls();
    AddStep(*engine, "File reply", KeyUkey(*engine, kFinishDateName), 7, srBefore);
    designer->Get<Menu>("pumDateNames").ClickItem({stagesEntry});
    EXPECT_EQ(ui.Texts(UiCallKind::Information),
              std::vector<std::string>{"Please note that Key Dates currently in use will be retained."});
    std::vector<std::string> expected = stages;
    expected.insert(expected.begin(), kFinishDateName);
    std::vector<std::string> got = Names(engine->MasterKeyDates());
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);

    // With steps, Delete Unused keeps the used one and says both things.
    ui.ClearCalls();
    designer->ChooseDateNames(deleteEntry);
    EXPECT_EQ(ui.Texts(UiCallKind::Information),
              std::vector<std::string>{std::string(kDeleteUnusedNotice) + "\r\n\r\nAlso" + kKeyDatesKeptNotice});
    EXPECT_EQ(Names(engine->MasterKeyDates()), std::vector<std::string>{kFinishDateName});

    // No step uses "Finish Date": the stages replace it, without a notice.
    designer.reset();
    engine = NewEngine();
    AddPlan(*engine, "Lease", false, false);
    Open();
    designer->ChooseDateNames(deleteEntry);
    ui.ClearCalls();
    designer->ChooseDateNames(stagesEntry);
    EXPECT_TRUE(ui.Texts(UiCallKind::Information).empty());
    auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(sorted(Names(engine->MasterKeyDates())), stages);
    // Cancel changes nothing.
    designer->ChooseDateNames(menuIndex("Cancel"));
    EXPECT_EQ(sorted(Names(engine->MasterKeyDates())), stages);
    // Numbers stay unique in the file.
    std::set<int64_t> ukeys;
    for (const std::string& s : stages) ukeys.insert(KeyUkey(*engine, s));
    EXPECT_EQ(ukeys.size(), 4u);
}

// Entering "Steps" recomputes every example date from the example key dates and fills the
// drop-downs; a plan without key dates gets "Finish Date" on "Example Dates".
TEST_F(PlanDesignerTest, EnteringStepsRecomputesExampleDates) {
    AddPlan(*engine, "Litigation", false);
    Open();
    EXPECT_EQ(StepDate(*engine, "Serve defence"), D(2027, 3, 29));
    MemTable& k = engine->MasterKeyDates();
    k.First();
    ASSERT_EQ(k.FieldByName("Name").AsString(), "Issue Proceedings");
    k.Edit();
    k.FieldByName("Date").SetDateTime(D(2027, 4, 1));
    k.Post();
    EXPECT_EQ(StepDate(*engine, "Serve defence"), D(2027, 3, 29)) << "not yet recomputed";
    GoTo(pdSteps);
    EXPECT_EQ(StepDate(*engine, "Serve defence"), D(2027, 4, 29));
    const Grid& g = designer->Get<Grid>("dbgMpl");
    ASSERT_NE(g.ColumnOf("RelativeTo"), nullptr);
    EXPECT_EQ(g.ColumnOf("RelativeTo")->pickList,
              (std::vector<ComboItem>{{"Issue Proceedings", static_cast<int>(KeyUkey(*engine, "Issue Proceedings"))},
                                      {"Trial", static_cast<int>(KeyUkey(*engine, "Trial"))}}));
    EXPECT_EQ(g.ColumnOf("Who")->pickList, (std::vector<ComboItem>{{"Partner", 0}, {"Associate", 0}}));
    EXPECT_EQ(g.ColumnOf("Relativity")->pickList, (std::vector<ComboItem>{{"Before", 0}, {"After", 1}}));
    EXPECT_EQ(g.ColumnOf("Skipping")->pickList.size(), kSkippingItems.size());
    EXPECT_EQ(g.ColumnOf("Days")->title, "Period~Days");
    engine->MasterSteps().First();
    EXPECT_EQ(designer->StepExampleText(0), "2027-04-29");
    EXPECT_EQ(designer->Get<Label>("laMplDate").Caption(), "Example date: 2027-04-29");

    // A new master plan has no key date until its example dates are shown.
    designer->Get<Grid>("dbgStm").Enter();
    designer->Get<Action>("tbInsert").Execute();
    designer->Get<Action>("tbPost").Execute();
    EXPECT_TRUE(engine->MasterKeyDates().IsEmpty());
    designer->Get<Notebook>("nbExpert").SetPageIndex(pdExampleDates);
    EXPECT_EQ(Names(engine->MasterKeyDates()), std::vector<std::string>{kFinishDateName});
    // Its first step starts relative to that key date, not to none.
    designer->Get<Notebook>("nbExpert").SetPageIndex(pdSteps);
    designer->Get<Grid>("dbgMpl").Enter();
    designer->Get<Action>("tbInsert").Execute();
    designer->Get<Action>("tbPost").Execute();
    EXPECT_EQ(engine->MasterSteps().FieldByName("RelativeTo").AsInteger(), KeyUkey(*engine, kFinishDateName));
    EXPECT_EQ(designer->StepFlag(0), "");
}

// A step whose key date is gone, or whose period no open day can end, says so instead of
// showing a date from 1899 or far away; the Plan sheet is not left the engine's complaints.
TEST_F(PlanDesignerTest, StepsThatCannotBeDatedAreFlagged) {
    AddPlan(*engine, "Litigation", false);
    AddStep(*engine, "Orphan", 99999, 3, srAfter);
    SkipFile("Closed.skx", 7);
    engine->MasterPlans().Edit();
    engine->MasterPlans().FieldByName("SkipFName").SetString((dir / "Closed.skx").string());
    engine->MasterPlans().Post();
    Open();
    EXPECT_EQ(designer->Get<Button>("sbXdaCalc").Caption(), "Closed");
    GoTo(pdSteps);
    MemTable& s = engine->MasterSteps();
    std::map<std::string, std::string> shown;
    for (int i = 0; i < s.RecordCount(); ++i) {
        s.SetRecNo(i + 1);
        shown[s.FieldByName("Step").AsString()] = designer->StepExampleText(i);
    }
    EXPECT_EQ(shown["Orphan"], kNoKeyDateFlag);
    EXPECT_EQ(shown["Serve defence"], kNoOpenDayFlag);
    EXPECT_EQ(StepDate(*engine, "Orphan"), 0);
    EXPECT_TRUE(engine->TakeProblems().empty());

    // With weekends skipped the 28 days are working days: Thursday 8 April.
    const std::string weekends = SkipFile("Weekends.skx", 2);
    designer->ChooseSkipItem({"Weekends", weekends, kSkipMenuChoose});
    designer->Get<Notebook>("nbExpert").SetPageIndex(pdWho);
    designer->Get<Notebook>("nbExpert").SetPageIndex(pdSteps);
    EXPECT_EQ(StepDate(*engine, "Serve defence"), D(2027, 4, 8));
}

// The caption names the current master plan and follows it.
TEST_F(PlanDesignerTest, CaptionFollowsTheMasterPlan) {
    Open();
    EXPECT_EQ(designer->Caption(), "Master Plan Designer");
    designer.reset();
    AddPlan(*engine, "Litigation", false);
    AddPlan(*engine, "Lease", false);
    engine->MasterPlans().First();
    Open();
    EXPECT_EQ(designer->Caption(), "Master Plan Designer - \"Litigation\"");
    engine->MasterPlans().Last();
    EXPECT_EQ(designer->Caption(), "Master Plan Designer - \"Lease\"");
    engine->MasterPlans().Edit();
    engine->MasterPlans().FieldByName("Name").SetString("Lease renewal");
    EXPECT_EQ(designer->Caption(), "Master Plan Designer - \"Lease renewal\"");
}

// The skip-date file menu by tag, the button, and the file each master plan names.
TEST_F(PlanDesignerTest, SkipDateFileChoices) {
    const std::string weekends = SkipFile("Weekends.skx", 2);
    const std::string courts = SkipFile("Courts.skx", 2);
    AddPlan(*engine, "Litigation", false);
    AddPlan(*engine, "Lease", false);
    engine->MasterPlans().First();
    Open();
    MemTable& stm = engine->MasterPlans();
    Button& button = designer->Get<Button>("sbXdaCalc");
    EXPECT_EQ(button.Caption(), "No Skipped Dates");
    button.Click();
    EXPECT_EQ(ui.Texts(UiCallKind::Error), std::vector<std::string>{std::string(kEditWithoutSkipFile)});

    // The menu lists the files found; choosing one stores it in the master plan.
    designer->Get<Notebook>("nbExpert").SetPageIndex(pdSkips);
    const Menu& menu = designer->Get<Menu>("pumXdaCalc");
    std::vector<std::string> captions;
    for (const MenuItem& m : menu.Items()) captions.push_back(m.caption);
    ASSERT_GE(captions.size(), 3u);
    designer->ChooseSkipItem({"Weekends", weekends, kSkipMenuChoose});
    EXPECT_EQ(stm.FieldByName("SkipFName").AsString(), weekends);
    EXPECT_EQ(button.Caption(), "Weekends");
    EXPECT_EQ(button.Hint(), weekends);
    EXPECT_TRUE(designer->DesignerSkipSet().active);
    // Find Other: the open dialog.
    ui.QueueOpenResult(courts);
    designer->ChooseSkipItem({"Find Other Skip-Dates File...", {}, kSkipMenuFindOther});
    EXPECT_EQ(stm.FieldByName("SkipFName").AsString(), courts);
    // Edit: the editor on the current file, then the file it returns.
    editorResult = (dir / "Edited.skx").string();
    designer->ChooseSkipItem({"Edit Skip-Dates File...", {}, kSkipMenuEdit});
    EXPECT_EQ(edited.back(), courts);
    EXPECT_EQ(stm.FieldByName("SkipFName").AsString(), editorResult);
    // Create: a new file from the current name.
    editorResult = (dir / "New.skx").string();
    designer->ChooseSkipItem({"Create New Skip-Dates file...", {}, kSkipMenuCreate});
    EXPECT_EQ(stm.FieldByName("SkipFName").AsString(), editorResult);
    // The button edits the current file.
    editorResult.clear();
    button.Click();
    EXPECT_EQ(edited.back(), (dir / "New.skx").string());
    // No file.
    designer->ChooseSkipItem({"No Skip-Dates", {}, kSkipMenuNoFile});
    EXPECT_EQ(stm.FieldByName("SkipFName").AsString(), "");
    EXPECT_EQ(button.Caption(), "No Skipped Dates");
    EXPECT_FALSE(designer->DesignerSkipSet().active);

    // Each master plan shows its own file; one that is missing here is shown, not erased.
    designer->ChooseSkipItem({"Weekends", weekends, kSkipMenuChoose});
    stm.Last();
    stm.Edit();
    stm.FieldByName("SkipFName").SetString((dir / "Gone.skx").string());
    stm.Post();
    stm.First();
    EXPECT_EQ(button.Caption(), "Weekends");
    stm.Last();
    EXPECT_EQ(button.Caption(), "No Skipped Dates");
    EXPECT_EQ(stm.FieldByName("SkipFName").AsString(), (dir / "Gone.skx").string());
}

// The merge field menu: Today always; the plan's values and its own fields once it has fields,
// a field's name with a blank in token form.
TEST_F(PlanDesignerTest, MergeFieldMenu) {
    AddPlan(*engine, "Litigation", true);
    Open();
    GoTo(pdCustom);
    auto captions = [this] {
        std::vector<std::string> out;
        for (const MenuItem& m : designer->Get<Menu>("pumMrg").Items()) out.push_back(m.caption);
        return out;
    };
    EXPECT_EQ(captions(), std::vector<std::string>{"Today"});
    MemTable& f = engine->MasterFields();
    for (const char* name : {"Client Name", "Court"}) {
        f.Append();
        f.FieldByName("Name").SetString(name);
        f.FieldByName("Value").SetString("?");
        f.Post();
    }
    EXPECT_EQ(captions(), (std::vector<std::string>{"Today", "Plan Name", "Plan Date", "Plan Key Dates", "Plan Steps",
                                                    "Plan Steps with Rules", "Skip File", "Skip File Name",
                                                    "Client Name", "Court"}));
    Menu& menu = designer->Get<Menu>("pumMrg");
    menu.ClickItem({8});
    menu.ClickItem({0});
    EXPECT_EQ(designer->Get<RichEdit>("redCustom").Text().PlainText(), "%AltClient_Name%%@%");
    engine->MasterPlans().Post();
    EXPECT_NE(engine->MasterPlans().FieldByName("RTF").AsString().find("AltClient_Name"), std::string::npos);
    // A double-click on the notes or the report opens the zoomed editor.
    RichEdit& notes = designer->Get<RichEdit>("redDescription");
    notes.onDoubleClick();
    auto* plain = dynamic_cast<PlainRichEditEngine*>(&notes.Engine());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->dialogs, std::vector<RichDialog>{RichDialog::PopupEditor});
    EXPECT_EQ(engine->MasterPlans().State(), TableState::Browse) << "nothing changed, nothing to post";
}

// "Sample": the resource folder's plnrtf1.rtf and plnrtf2.rtf replace the report's text; a
// missing one changes nothing.
TEST_F(PlanDesignerTest, SampleReports) {
    AddPlan(*engine, "Litigation", true);
    std::ofstream(dir / "rsc" / "plnrtf1.rtf") << "{\\rtf1\\ansi {\\b %PlnName%}\\par %PlnPlan%}";
    Open();
    GoTo(pdCustom);
    designer->Get<Menu>("pumSample").ClickItem({0});
    EXPECT_EQ(designer->Get<RichEdit>("redCustom").Text().PlainText(), "%PlnName%\r\n%PlnPlan%");
    designer->Get<Menu>("pumSample").ClickItem({1});
    EXPECT_EQ(designer->Get<RichEdit>("redCustom").Text().PlainText(), "%PlnName%\r\n%PlnPlan%");
    engine->MasterPlans().Post();
    EXPECT_NE(engine->MasterPlans().FieldByName("RTF").AsString().find("PlnPlan"), std::string::npos);
}

// Save asks for the name after PLNFNAME's notice and writes the file whole; Open reads it back;
// a file that cannot be written is named and nothing is lost.
TEST_F(PlanDesignerTest, SaveOpenRoundTripAndAFailedWrite) {
    AddPlan(*engine, "Litigation", true);
    Open();
    EXPECT_FALSE(designer->Modified());
    engine->MasterPlans().Edit();
    engine->MasterPlans().FieldByName("Name").SetString("Litigation (High Court)");
    EXPECT_TRUE(designer->Modified());

    ui.QueueSaveResult((dir / "no such folder" / "plans.cpz").string());
    EXPECT_FALSE(designer->Save());
    ASSERT_EQ(ui.Texts(UiCallKind::Error).size(), 1u);
    EXPECT_NE(ui.Texts(UiCallKind::Error)[0].find("no such folder/plans.cpz"), std::string::npos);
    EXPECT_TRUE(designer->Modified());
    EXPECT_EQ(engine->FileName(), "");

    const std::string path = (dir / "plans.cpz").string();
    ui.ClearCalls();
    ui.QueueSaveResult(path);
    designer->Get<Action>("acSaveFile").Execute();
    EXPECT_EQ(ui.Texts(UiCallKind::Information), std::vector<std::string>{kSaveNotice});
    EXPECT_TRUE(fs::exists(path));
    EXPECT_FALSE(designer->Modified());
    EXPECT_EQ(engine->FileName(), path);

    designer.reset();
    engine = NewEngine();
    Open();
    ui.QueueOpenResult(path);
    designer->Get<Action>("acOpenFile").Execute();
    EXPECT_EQ(Names(engine->MasterPlans()), std::vector<std::string>{"Litigation (High Court)"});
    EXPECT_EQ(Names(engine->MasterKeyDates()), (std::vector<std::string>{"Issue Proceedings", "Trial"}));
    EXPECT_EQ(StepDate(*engine, "Serve defence"), D(2027, 3, 29));
    EXPECT_EQ(designer->Caption(), "Master Plan Designer - \"Litigation (High Court)\"");
    EXPECT_FALSE(designer->Modified());
}

// A damaged file opens as far as it can and says so.
TEST_F(PlanDesignerTest, ADamagedFileOpensAsFarAsItCan) {
    AddPlan(*engine, "Litigation", true);
    const std::string path = (dir / "plans.cpz").string();
    WritePlanFile(*engine, path);
    std::vector<uint8_t> bytes = ReadFileBytes(path);
    bytes.resize(bytes.size() - 20);
    WriteFileAtomic(path, bytes);
    engine = NewEngine();
    Open();
    ui.QueueOpenResult(path);
    EXPECT_TRUE(designer->Open());
    ASSERT_FALSE(ui.Texts(UiCallKind::Error).empty());
    EXPECT_NE(ui.Texts(UiCallKind::Error)[0].find(path), std::string::npos);
    // The designer still works on what was read.
    GoTo(pdFinish);
}

// Escape and the close box: no question without changes; Cancel stays, No puts the plans back,
// Yes saves and closes.
TEST_F(PlanDesignerTest, ExitWithUnsavedChanges) {
    AddPlan(*engine, "Litigation", false);
    Open();
    designer->Dismiss();
    EXPECT_TRUE(designer->Closed());
    EXPECT_TRUE(ui.Texts(UiCallKind::Confirm).empty());

    Open();
    MemTable& stm = engine->MasterPlans();
    stm.Edit();
    stm.FieldByName("Name").SetString("Renamed");
    stm.Post();
    AddStep(*engine, "Extra", KeyUkey(*engine, "Trial"), 1, srBefore);
    ui.QueueAnswer(ConfirmResult::Cancel);
    designer->Get<Action>("acExit").Execute();
    EXPECT_FALSE(designer->Closed());
    EXPECT_EQ(ui.Texts(UiCallKind::Confirm), std::vector<std::string>{kSaveChangesQuestion});

    ui.QueueAnswer(ConfirmResult::No);
    designer->Dismiss();
    EXPECT_TRUE(designer->Closed());
    EXPECT_EQ(Names(stm), std::vector<std::string>{"Litigation"});
    EXPECT_EQ(engine->MasterSteps().RecordCount(), 1);

    Open();
    stm.Edit();
    stm.FieldByName("Name").SetString("Renamed");
    const std::string path = (dir / "renamed.cpz").string();
    ui.QueueAnswer(ConfirmResult::Yes);
    ui.QueueSaveResult(path);
    designer->Dismiss();
    EXPECT_TRUE(designer->Closed());
    auto check = NewEngine();
    ASSERT_TRUE(OpenPlanFile(*check, &ui, path, dir.string(), false).opened);
    EXPECT_EQ(Names(check->MasterPlans()), std::vector<std::string>{"Renamed"});
}

}  // namespace
}  // namespace clx

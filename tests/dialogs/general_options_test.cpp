#include "dialogs/general_options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/fake_ui.h"
#include "platform/fileio.h"

namespace clx {
namespace {

namespace fs = std::filesystem;

// Rows of a one-text-field option table, in order.
std::vector<std::string> Texts(const MemTable& t, const char* field) {
    std::vector<std::string> out;
    const int f = t.FieldIndex(field);
    for (int i = 0; i < t.RecordCount(); ++i)
        if (const auto* s = std::get_if<std::string>(&t.RowValues(i)[static_cast<size_t>(f)])) out.push_back(*s);
    return out;
}

void AddRow(MemTable& t, const std::string& format) {
    t.Append();
    t.FieldByName("Format").SetString(format);
    t.Post();
}

class GeneralOptionsTest : public ::testing::Test {
protected:
    GeneralOptionsTest() {
        dir = fs::temp_directory_path() / ("clx_genopt_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
        fs::create_directories(dir / "rsc");
        fs::create_directories(dir / "court calendars");
        // The user's options: 366 days, yyyy/mm/dd, Sunday first, no tips, tip 5 seen last.
        o.header.daysPerYearType = 2;
        o.header.dateEntryFormat = 3;
        o.header.firstDayOfWeek = 6;
        o.header.nextTip = 5;
        AddRow(o.taFmt, "d mmmm yyyy");
        AddRow(o.taAno, "Instalment %n of %q");
        AddRow(o.taAno, "Review %n");
        o.paths = {(dir / "court calendars").string()};
        // The factory file: the average year, the system's dates, the locale's first day, tips on.
        Options factory;
        factory.header.dateEntryFormat = 0;
        factory.header.firstDayOfWeek = kFirstDayLocaleDefault;
        factory.header.SetShowTips(true);
        AddRow(factory.taFmt, "mmmm yyyy");
        AddRow(factory.taAno, "Date No. %n");
        WriteFileAtomic(dir / "rsc" / "default.dcz", OptionsImage(factory));
    }
    ~GeneralOptionsTest() override { fs::remove_all(dir); }

    GeneralOptionsSetup MakeSetup() {
        GeneralOptionsSetup s;
        s.guideFolder = (dir / "rsc").string();
        s.factoryFile = (dir / "rsc" / "default.dcz").string();
        s.locations = {"/opt/chronolex/Bin/chronolex", "/opt/chronolex/Help/chronolex.html",
                       (dir / "options.dcz").string(), (dir / "data").string(), (dir / "rsc").string()};
        s.systemDateFormat = "dd/mm/yyyy";
        s.today = EncodeDate(2026, 12, 13);
        s.help = [this](int topic) { topics.push_back(topic); };
        s.save = [this](Options& options) {
            ++saves;
            if (!saveError.empty()) throw FileError(saveError);
            WriteFileAtomic(dir / "options.dcz", OptionsImage(options));
        };
        return s;
    }
    // The dialog as RunGeneralOptions prepares it.
    std::unique_ptr<TFdcopt> Open(int tab = goGeneral) {
        auto d = std::make_unique<TFdcopt>(o, ui, MakeSetup());
        d->LoadFolders(o.paths);
        d->SelectTab(tab);
        d->HeaderToControls(o.header);
        d->Activate();
        return d;
    }
    // RunGeneralOptions with the person's doings.
    GeneralOptionsOutcome Run(int tab, std::function<void(TFdcopt&)> person) {
        ui.onShowModal = [person](ModalForm& f) {
            person(dynamic_cast<TFdcopt&>(f));
            return true;
        };
        return RunGeneralOptions(o, ui, tab, MakeSetup());
    }
    static bool Enabled(TFdcopt& d) {
        return d.Get<Action>("acInsert").Enabled() && d.Get<Action>("acDelete").Enabled() &&
               d.Get<Action>("acPost").Enabled();
    }
    static bool Disabled(TFdcopt& d) {
        return !d.Get<Action>("acInsert").Enabled() && !d.Get<Action>("acDelete").Enabled() &&
               !d.Get<Action>("acPost").Enabled();
    }

    fs::path dir;
    FakeUi ui;
    Options o;
    std::vector<int> topics;
    int saves = 0;
    std::string saveError;
};

TEST_F(GeneralOptionsTest, OnlyTheFourTabsArePartOfTheDialogEachWithItsGuideNumber) {
    auto d = Open();
    const Notebook& pc1 = d->Get<Notebook>("pc1");
    std::vector<std::string> captions;
    for (const Notebook::Page& p : pc1.Pages()) {
        EXPECT_TRUE(p.visible) << p.caption;
        captions.push_back(p.caption);
    }
    EXPECT_EQ(captions, (std::vector<std::string>{"General", "File Locations", "Chronology", "Repeat"}));
    for (const char* hidden : {"dbgRpt", "dbgWrd", "dbgDaa"}) EXPECT_EQ(d->Find(hidden), nullptr) << hidden;
    for (int tab = 0; tab < kGeneralOptionsTabs; ++tab) {
        d->SelectTab(tab);
        EXPECT_EQ(d->GuideNumber(), 50010 + 10 * tab);
    }
    // A tab the dialog does not have (the report formats' 4, say) opens the first.
    for (int tab : {4, 6, -1}) {
        const GeneralOptionsOutcome r = Run(tab, [](TFdcopt& dlg) {
            EXPECT_EQ(dlg.Tab(), goGeneral);
            dlg.Cancel();
        });
        EXPECT_EQ(r.tab, goGeneral);
    }
}

TEST_F(GeneralOptionsTest, EachListPositionIsTheHeaderByteItEdits) {
    struct Case {
        const char* control;
        size_t offset;
        int position;
    };
    const Case cases[] = {
        {"dbcDpy", 65, 0}, {"dbcDpy", 65, 4}, {"edDEF", 66, 0}, {"edDEF", 66, 2},
        {"edDEF", 66, 3},  {"edCalDayOfWeek", 67, 0}, {"edCalDayOfWeek", 67, 6}, {"edCalDayOfWeek", 67, 7},
    };
    for (const Case& c : cases) {
        auto d = Open();
        d->Get<ComboBox>(c.control).UserSetItemIndex(c.position);
        OptionsHeader h = o.header;
        d->ControlsToHeader(h);
        EXPECT_EQ(h.Bytes()[c.offset], c.position) << c.control << " " << c.position;
        // The other choices and the tip seen last are not touched.
        OptionsHeader expected = o.header;
        expected.Bytes()[c.offset] = static_cast<uint8_t>(c.position);
        EXPECT_TRUE(std::equal(h.Bytes().begin(), h.Bytes().end(), expected.Bytes().begin())) << c.control;
        // And back: the byte shows as the same position.
        d->HeaderToControls(h);
        EXPECT_EQ(d->Get<ComboBox>(c.control).ItemIndex(), c.position);
    }
    auto d = Open();
    EXPECT_EQ(d->Get<ComboBox>("dbcDpy").Items()[2].text, "366 days/year");
    EXPECT_EQ(d->Get<ComboBox>("edDEF").Items()[3].text, "yyyy/mm/dd");
    EXPECT_EQ(d->Get<ComboBox>("edCalDayOfWeek").Items()[7].text, "Locale Default");
    // "Show tips at startup" is byte 68.
    d->Get<CheckBox>("cbShowTips").Click();
    OptionsHeader h = o.header;
    d->ControlsToHeader(h);
    EXPECT_EQ(h.Bytes()[68], 1);
}

TEST_F(GeneralOptionsTest, AStoredChoiceTheListDoesNotKnowIsShownAsNoneAndKept) {
    o.header.dateEntryFormat = 9;
    auto d = Open();
    EXPECT_EQ(d->Get<ComboBox>("edDEF").ItemIndex(), -1);
    OptionsHeader h = o.header;
    d->ControlsToHeader(h);
    EXPECT_EQ(h.dateEntryFormat, 9);
}

TEST_F(GeneralOptionsTest, TheSystemsDateChoiceAndTheCurrencySayWhatTheyGiveNow) {
    auto d = Open();
    EXPECT_EQ(d->Get<ComboBox>("edDEF").Items()[0].text, "Use the system's setting (dd/mm/yyyy)");
    EXPECT_EQ(d->Get<Label>("laDateExample").Caption(), "Dates are typed and shown as yyyy/mm/dd, for example 2026/12/13.");
    d->Get<ComboBox>("edDEF").UserSetItemIndex(0);
    EXPECT_EQ(d->Get<Label>("laDateExample").Caption(),
              "Dates are typed and shown as dd/mm/yyyy, for example 13/12/2026, as your regional settings (LC_TIME) "
              "order them.");
    EXPECT_NE(d->Get<Label>("laCurrency").Caption().find("$1,234.56"), std::string::npos);

    GeneralOptionsSetup s = MakeSetup();
    s.locale.currencySymbol = "";
    TFdcopt plain(o, ui, s);
    EXPECT_NE(plain.CurrencyText().find("without a currency symbol, for example 1,234.56"), std::string::npos);
}

TEST_F(GeneralOptionsTest, TheNavigatorFollowsTheFocusedGridAndIsDisabledWithoutOne) {
    auto d = Open(goChronology);
    EXPECT_TRUE(Disabled(*d)) << "no grid has the focus yet";
    d->Get<Grid>("dbgFmt").Enter();
    EXPECT_EQ(d->NavTable(), &o.taFmt);
    EXPECT_TRUE(Enabled(*d));
    d->SelectTab(goRepeat);
    EXPECT_TRUE(Disabled(*d)) << "the grid is on the tab left";
    d->Get<Grid>("dbgAno").Enter();
    EXPECT_EQ(d->NavTable(), &o.taAno);
    d->SetFocusedControl("dbgAno");   // a cell editor inside the grid
    EXPECT_EQ(d->NavTable(), &o.taAno);
    d->SetFocusedControl("edDEF");
    EXPECT_EQ(d->NavTable(), nullptr);
    EXPECT_TRUE(Disabled(*d));
    EXPECT_FALSE(d->Get<Action>("acInsert").Execute()) << "a disabled command does nothing";
}

TEST_F(GeneralOptionsTest, NavigatorInsertPostAndDeleteWithItsQuestion) {
    auto d = Open(goRepeat);
    d->Get<Grid>("dbgAno").Enter();
    d->Get<Action>("acInsert").Execute();
    o.taAno.FieldByName("Format").SetString("Payment %n");
    d->Get<Action>("acPost").Execute();
    EXPECT_EQ(Texts(o.taAno, "Format").size(), 3u);

    o.taAno.First();
    ui.QueueAnswer(ConfirmResult::No);
    d->Get<Action>("acDelete").Execute();
    EXPECT_EQ(ui.Messages().back().text, "Delete this row?");
    EXPECT_EQ(Texts(o.taAno, "Format").size(), 3u);
    ui.QueueAnswer(ConfirmResult::Yes);
    d->Get<Action>("acDelete").Execute();
    EXPECT_EQ(Texts(o.taAno, "Format").size(), 2u);
}

TEST_F(GeneralOptionsTest, DefaultAsksThenShowsTheFactoryChoicesAndCancelPutsEverythingBack) {
    const std::vector<std::string> formats = Texts(o.taFmt, "Format"), notes = Texts(o.taAno, "Format");
    const OptionsHeader before = o.header;
    const GeneralOptionsOutcome r = Run(goGeneral, [&](TFdcopt& d) {
        ui.QueueAnswer(ConfirmResult::No);
        d.Get<Action>("acDefault").Execute();
        EXPECT_EQ(ui.Messages().back().text,
                  "This will replace all current settings\r\nwith the default factory settings. Proceed?");
        EXPECT_EQ(d.Get<ComboBox>("edDEF").ItemIndex(), 3) << "No changes nothing";

        ui.QueueAnswer(ConfirmResult::Yes);
        d.Get<Action>("acDefault").Execute();
        EXPECT_EQ(d.Get<ComboBox>("edDEF").ItemIndex(), 0);
        EXPECT_EQ(d.Get<ComboBox>("edCalDayOfWeek").ItemIndex(), 7);
        EXPECT_TRUE(d.Get<CheckBox>("cbShowTips").Checked());
        EXPECT_EQ(Texts(o.taFmt, "Format"), std::vector<std::string>{"mmmm yyyy"});
        EXPECT_EQ(d.Folders().size(), 1u) << "the user's folders stay in the list";
        d.Get<Button>("bbCancel").Click();
    });
    EXPECT_FALSE(r.applied);
    EXPECT_EQ(saves, 0);
    EXPECT_TRUE(std::equal(before.Bytes().begin(), before.Bytes().end(), o.header.Bytes().begin()));
    EXPECT_EQ(Texts(o.taFmt, "Format"), formats);
    EXPECT_EQ(Texts(o.taAno, "Format"), notes);
    EXPECT_EQ(o.paths.size(), 1u);
}

TEST_F(GeneralOptionsTest, DefaultWithoutAFactoryFileSaysSoAndKeepsTheChoices) {
    fs::remove(dir / "rsc" / "default.dcz");
    auto d = Open();
    ui.QueueAnswer(ConfirmResult::Yes);
    d->Get<Action>("acDefault").Execute();
    ASSERT_FALSE(ui.Texts(UiCallKind::Error).empty());
    EXPECT_NE(ui.Texts(UiCallKind::Error).back().find("default.dcz"), std::string::npos);
    EXPECT_EQ(o.header.dateEntryFormat, 3);
    EXPECT_EQ(o.header.nextTip, 5);
    EXPECT_EQ(d->Get<ComboBox>("edDEF").ItemIndex(), 3);
}

TEST_F(GeneralOptionsTest, CancelLeavesTheOptionsAndTheFileUntouched) {
    const OptionsHeader before = o.header;
    const std::vector<std::string> notes = Texts(o.taAno, "Format");
    const GeneralOptionsOutcome r = Run(goGeneral, [&](TFdcopt& d) {
        d.Get<ComboBox>("edDEF").UserSetItemIndex(2);
        d.Get<CheckBox>("cbShowTips").Click();
        fs::create_directories(dir / "shared");
        ui.QueueOpenResult((dir / "shared" / "x.skx").string());
        d.Get<Button>("sbAddPath").Click();
        EXPECT_EQ(d.Folders().size(), 2u);
        d.SelectTab(goRepeat);
        d.Get<Grid>("dbgAno").Enter();
        ui.QueueAnswer(ConfirmResult::Yes);
        d.Get<Action>("acDelete").Execute();   // the grids edit the table itself
        d.Dismiss();                           // Escape
    });
    EXPECT_FALSE(r.applied);
    EXPECT_EQ(r.tab, goRepeat);
    EXPECT_EQ(saves, 0);
    EXPECT_FALSE(fs::exists(dir / "options.dcz"));
    EXPECT_TRUE(std::equal(before.Bytes().begin(), before.Bytes().end(), o.header.Bytes().begin()));
    EXPECT_EQ(o.paths, std::vector<std::string>{(dir / "court calendars").string()});
    EXPECT_EQ(Texts(o.taAno, "Format"), notes);
}

TEST_F(GeneralOptionsTest, ApplyStoresTheChoicesAndFoldersAndWritesTheFile) {
    fs::create_directories(dir / "Plans");
    std::ofstream(dir / "Plans" / "family.cpz") << "x";
    const GeneralOptionsOutcome r = Run(goFileLocations, [&](TFdcopt& d) {
        ui.QueueOpenResult((dir / "Plans" / "family.cpz").string());
        d.Get<Button>("sbAddPath").Click();
        d.SelectTab(goGeneral);
        d.Get<ComboBox>("edDEF").UserSetItemIndex(2);
        d.Get<ComboBox>("dbcDpy").UserSetItemIndex(3);
        d.Get<Button>("bbApply").Click();
    });
    EXPECT_TRUE(r.applied);
    EXPECT_EQ(r.tab, goGeneral);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(o.header.dateEntryFormat, 2);
    EXPECT_EQ(o.header.daysPerYearType, 3);
    EXPECT_EQ(o.header.nextTip, 5);
    EXPECT_EQ(o.paths, (std::vector<std::string>{(dir / "court calendars").string(), (dir / "Plans").string()}))
        << "the folder keeps its letter case";
    Options written;
    const OptionsLoadReport load = LoadOptions(written, dir / "options.dcz", {});
    ASSERT_TRUE(load.Loaded());
    EXPECT_EQ(written.header.dateEntryFormat, 2);
    EXPECT_EQ(written.paths, o.paths);
}

TEST_F(GeneralOptionsTest, AFileThatCannotBeWrittenIsNamedAndTheDialogKeepsItsValues) {
    saveError = "Cannot write '/read-only/options.dcz': Permission denied";
    bool closed = true;
    const GeneralOptionsOutcome r = Run(goGeneral, [&](TFdcopt& d) {
        d.Get<ComboBox>("edDEF").UserSetItemIndex(1);
        d.Get<Button>("bbApply").Click();
        closed = d.Closed();
        EXPECT_EQ(d.Get<ComboBox>("edDEF").ItemIndex(), 1);
        // The person gives up.
        d.Get<Button>("bbCancel").Click();
    });
    EXPECT_FALSE(closed);
    EXPECT_FALSE(r.applied);
    ASSERT_EQ(ui.Texts(UiCallKind::Error).size(), 1u);
    EXPECT_NE(ui.Texts(UiCallKind::Error)[0].find("/read-only/options.dcz"), std::string::npos);
    EXPECT_EQ(o.header.dateEntryFormat, 3) << "Cancel after the failure leaves the options as they were";
}

TEST_F(GeneralOptionsTest, AFolderThatCannotBeAddedIsSaidAndTheListKept) {
    struct Case {
        fs::path chosen;
        std::string said;
    };
    std::ofstream(dir / "data" / "a.skx") << "x";
    std::ofstream(dir / "court calendars" / "b.skx") << "x";
    const Case cases[] = {
        {dir / "gone" / "a.skx", "does not exist"},
        {dir / "data" / "a.skx", "standard data folders"},
        {dir / "court calendars" / "b.skx", "in the list already"},
    };
    for (const Case& c : cases) {
        auto d = Open(goFileLocations);
        ui.ClearCalls();
        ui.QueueOpenResult(c.chosen.string());
        d->Get<Button>("sbAddPath").Click();
        ASSERT_EQ(ui.Texts(UiCallKind::Error).size(), 1u) << c.chosen;
        EXPECT_NE(ui.Texts(UiCallKind::Error)[0].find(c.said), std::string::npos) << ui.Texts(UiCallKind::Error)[0];
        EXPECT_NE(ui.Texts(UiCallKind::Error)[0].find(c.chosen.parent_path().string()), std::string::npos);
        EXPECT_EQ(d->Folders(), o.paths);
    }
    if (::geteuid() != 0) {
        fs::create_directories(dir / "locked");
        fs::permissions(dir / "locked", fs::perms::none);
        auto d = Open(goFileLocations);
        ui.ClearCalls();
        ui.QueueOpenResult((dir / "locked").string());
        d->Get<Button>("sbAddPath").Click();
        fs::permissions(dir / "locked", fs::perms::owner_all);
        ASSERT_EQ(ui.Texts(UiCallKind::Error).size(), 1u);
        EXPECT_NE(ui.Texts(UiCallKind::Error)[0].find("cannot be read"), std::string::npos);
        EXPECT_EQ(d->Folders(), o.paths);
    }
    // Delete takes the selected folder off the list.
    auto d = Open(goFileLocations);
    d->Get<Button>("sbDelPath").Click();
    EXPECT_TRUE(d->Folders().empty());
}

TEST_F(GeneralOptionsTest, HelpShowsTheFocusedFieldsTopicElseTheDialogs) {
    auto d = Open();
    d->Get<Action>("acHelp").Execute();
    d->SetFocusedControl("dbcDpy");
    d->Get<Action>("acHelp").Execute();
    d->SetFocusedControl("edDEF");
    d->Get<Action>("acHelp").Execute();
    d->SetFocusedControl("cbShowTips");
    d->Get<Action>("acHelp").Execute();
    EXPECT_EQ(topics, (std::vector<int>{700, 1040, 1020, 700}));
}

TEST_F(GeneralOptionsTest, TheSummaryNamesTheProgramsFilesAndFolders) {
    auto d = Open(goFileLocations);
    const std::string& s = d->Get<Label>("laPath").Caption();
    EXPECT_EQ(s.rfind("Program files:\nExe=/opt/chronolex/Bin/chronolex\nHelp=/opt/chronolex/Help/chronolex.html\n", 0), 0u);
    EXPECT_NE(s.find("\n\nStandard data folders:\nData=" + (dir / "data").string() + "\nRsc="), std::string::npos);
    EXPECT_TRUE(s.ends_with("\n\nAdditional data folders:"));
}

}  // namespace
}  // namespace clx

// What the window tells the user after exports and copies, where the manual opens, the Easter
// dates on the clipboard and the "Launch Application" choice kept with the user's settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "app/export_notice.h"
#include "app/help_viewer.h"
#include "app/main_window.h"
#include "window_model_fixture.h"
#include "files/docheader.h"
#include "output/grid_export.h"
#include "platform/fake_ui.h"

namespace clx {
namespace {

namespace fs = std::filesystem;

class WindowNoticesTest : public testing::WindowModelFixture {
protected:
    void Open(std::string document = std::string(CLX_BUILD_ROOT) + "/Bin/Rsc/Eng/demo.cxz") {
        w.reset();
        w = std::make_unique<TFMain>(Setup(std::move(document)), ui);
        w->OpenStartDocument();
        w->Activate();
        ui.ClearCalls();
    }
    size_t Count(UiCallKind kind) const {
        size_t n = 0;
        for (const UiCall& c : ui.Calls()) n += c.kind == kind;
        return n;
    }
};

// Off until the user ticks it, whatever the document stored; the choice outlives the document
// (read back from the settings file); the record's other bits stay.
TEST_F(WindowNoticesTest, LaunchChoiceIsTheUsersAndOffUntilChosen) {
    ToolRec record;
    record.SetLaunchBits(kLaunchDefaults);   // what documents have stored: every launch on
    ApplyLaunchChoices(record, nullptr);
    EXPECT_EQ(record.LaunchBits(), kLaunchDefaults & ~(kLaunchCsv | kLaunchWeb | kLaunchSylk));
    ApplyLaunchChoices(record, user.get());
    EXPECT_FALSE(record.Launch(kLaunchCsv) || record.Launch(kLaunchWeb) || record.Launch(kLaunchSylk));

    record.SetLaunchBits(record.LaunchBits() | kLaunchSylk);
    RememberLaunchChoice(user.get(), record, ExportFileKind::Sylk);
    IniFile reread(user->Path());
    ToolRec other;
    other.SetLaunchBits(kLaunchCsv);
    ApplyLaunchChoices(other, &reread);
    EXPECT_EQ(other.LaunchBits(), kLaunchSylk);

    record.SetLaunchBits(0);
    RememberLaunchChoice(user.get(), record, ExportFileKind::Sylk);
    ApplyLaunchChoices(other, user.get());
    EXPECT_EQ(other.LaunchBits(), 0);
}

// After a file is written the user hears what and where; a program that cannot open it is no
// error: the file is there all the same.
TEST_F(WindowNoticesTest, AfterAnExportSaysWhatWasWrittenAndWhere) {
    const std::string file = (dir / "dates.csv").string();
    { std::ofstream(file) << "x"; }
    struct Case { bool launch; bool desktopOpens; size_t opens; bool saysNoProgram; };
    for (const Case c : {Case{false, true, 0, false}, {true, true, 1, false}, {true, false, 1, true}}) {
        FakeUi u;
        u.SetOpenDocumentResult(c.desktopOpens);
        AfterExport(u, file, ExportFileKind::Delimited, c.launch, CountOf(12, "row", "rows"));
        size_t opens = 0;
        for (const UiCall& call : u.Calls()) opens += call.kind == UiCallKind::OpenDocument;
        EXPECT_EQ(opens, c.opens) << c.launch << c.desktopOpens;
        EXPECT_TRUE(u.Texts(UiCallKind::Error).empty()) << u.Texts(UiCallKind::Error).front();
        const std::vector<std::string> said = u.Texts(UiCallKind::Information);
        ASSERT_EQ(said.size(), 1u);
        EXPECT_EQ(said[0].rfind("12 rows written to\n" + file, 0), 0u) << said[0];
        EXPECT_EQ(said[0].find("No program") != std::string::npos, c.saysNoProgram) << said[0];
        if (c.saysNoProgram) EXPECT_TRUE(said[0].ends_with("\n" + dir.string())) << said[0] << " names the folder";
    }
    EXPECT_EQ(CountOf(1, "event", "events"), "1 event");
    EXPECT_EQ(CountOf(0, "row", "rows"), "0 rows");
}

TEST_F(WindowNoticesTest, ClipboardNoticeCountsRowsAndTotals) {
    ExportGrid g;
    g.columns.resize(2);
    g.cells.resize(6);
    EXPECT_EQ(ClipboardNotice(g, "Repeat"),
              "3 rows of the Repeat sheet and the column titles copied to the clipboard, as text and as a table.");
    g.totals.resize(2);
    g.cells.resize(2);
    EXPECT_EQ(ClipboardNotice(g, "Multiple"), "1 row of the Multiple sheet, the column titles and the totals row "
                                              "copied to the clipboard, as text and as a table.");
}

// One request, one page: the browser, else the built-in viewer at the topic, never a second
// (general) page; a missing manual is named.
TEST_F(WindowNoticesTest, OneHelpRequestOpensOnePage) {
    const std::string manual = (dir / "chronolex.html").string();
    { std::ofstream(manual) << "<html></html>"; }
    struct Case { bool exists, browser, viewer; size_t helps, modals; UiCallKind said; };
    const Case cases[] = {
        {true, true, true, 1, 0, UiCallKind::ProcessMessages},   // the browser shows it, nothing said
        {true, false, true, 1, 1, UiCallKind::ProcessMessages},  // the viewer shows it, nothing said
        {true, false, false, 1, 1, UiCallKind::Error},
        {false, true, true, 0, 0, UiCallKind::Information},
    };
    for (const Case& c : cases) {
        FakeUi u;
        u.SetShowHelpResult(c.browser);
        std::string viewerFile, viewerAnchor;
        u.onShowModal = [&](ModalForm& f) {
            auto& v = dynamic_cast<HelpViewerForm&>(f);
            viewerFile = v.File();
            viewerAnchor = v.Anchor();
            return c.viewer;
        };
        ShowManualTopic(u, c.exists ? manual : (dir / "missing.html").string(), 700000);
        size_t helps = 0, modals = 0;
        for (const UiCall& call : u.Calls()) {
            helps += call.kind == UiCallKind::ShowHelp;
            modals += call.kind == UiCallKind::ShowModal;
            if (call.kind == UiCallKind::ShowHelp) EXPECT_EQ(call.number, 700000);
        }
        EXPECT_EQ(helps, c.helps) << c.exists << c.browser << c.viewer;
        EXPECT_EQ(modals, c.modals) << c.exists << c.browser << c.viewer;
        if (c.modals) {
            EXPECT_EQ(viewerFile, manual);
            EXPECT_EQ(viewerAnchor, "topic-700000");
        }
        const std::vector<UiCall> messages = u.Messages();
        if (c.said == UiCallKind::ProcessMessages) {
            EXPECT_TRUE(messages.empty()) << messages.front().text;
        } else {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].kind, c.said);
            EXPECT_NE(messages[0].text.find(c.exists ? manual : "missing.html"), std::string::npos);
        }
    }
    EXPECT_EQ(HelpViewerForm("m.html", 0).Anchor(), "") << "no topic: the manual's top";
}

// F1 in the window with no browser asks the desktop once and falls to the viewer.
TEST_F(WindowNoticesTest, HelpWithoutABrowserOpensTheViewerOnce) {
    Open();
    ui.SetShowHelpResult(false);
    int viewers = 0;
    ui.onShowModal = [&](ModalForm& f) {
        viewers += f.FormName() == "TFHelpViewer";
        return true;
    };
    w->ShowSheet(shChronology);
    w->Get<Action>("acHelp").Execute();
    EXPECT_EQ(Count(UiCallKind::ShowHelp), 1u);
    EXPECT_EQ(viewers, 1);
    EXPECT_TRUE(ui.Messages().empty());
}

// Calculate lists the dates five to a line and puts them on the clipboard one to a line, as
// the page says; no years, nothing copied and no such claim.
TEST_F(WindowNoticesTest, EasterDatesGoToTheClipboardOneToALine) {
    Open();
    w->ShowSheet(shVarious);
    w->Get<RadioGroup>("edMiscType").UserSetItemIndex(1);
    w->Get<Button>("sbNextMisc").Click();
    ASSERT_EQ(w->CurrentPageName(), "Easter");
    w->Get<NumberEdit>("edEasterFirstYear").UserSetValue(2024);
    w->Get<NumberEdit>("edEasterYears").UserSetValue(6);
    w->Get<Button>("sbEaster").Click();
    EXPECT_EQ(ui.Clipboard(), "Sun 03/31/2024\nSun 04/20/2025\nSun 04/05/2026\nSun 03/28/2027\nSun 04/16/2028\n"
                              "Sun 04/01/2029\n");
    const std::string shown = w->Get<RichEdit>("redEaster").Text().PlainText("\n");
    EXPECT_NE(shown.find("Sun 03/31/2024, Sun 04/20/2025"), std::string::npos) << shown;
    EXPECT_NE(shown.find("copied to the clipboard"), std::string::npos) << shown;

    ui.SetClipboardText("kept");
    w->Get<NumberEdit>("edEasterYears").UserSetValue(0);
    w->Get<Button>("sbEaster").Click();
    EXPECT_EQ(ui.Clipboard(), "kept");
    EXPECT_EQ(w->Get<RichEdit>("redEaster").Text().PlainText("\n").find("clipboard"), std::string::npos);
}

// Through the wizard: the CSV and SYLK exports say how many rows went where, the copy says what
// it copied, and the launch box starts unticked and remembers the last choice.
TEST_F(WindowNoticesTest, WizardExportsConfirmAndRememberTheLaunchChoice) {
    Open();
    w->ShowSheet(shBirthdays);
    const std::string slk = (dir / "birthdays.slk").string();
    const int rows = w->Doc().Table("taSta").RecordCount();
    ASSERT_GT(rows, 0);
    bool firstTicked = true;
    ui.QueueSaveResult(slk);
    ui.onShowModal = [&](ModalForm& f) {
        auto& wiz = dynamic_cast<TFwizOut&>(f);
        auto choose = [&](int value) { testing::ChooseValue(wiz.Get<ComboBox>("edDestination"), value); };
        choose(5);
        wiz.Get<Button>("sbCopy").Click();
        choose(4);
        wiz.Get<Button>("sbNext").Click();
        firstTicked = wiz.Get<CheckBox>("cbLaunchSylk").Checked();
        wiz.Get<CheckBox>("cbLaunchSylk").Click();   // ticked now
        wiz.Get<Button>("sbCreateSylk").Click();
        wiz.Get<Action>("acExit").Execute();
        return true;
    };
    w->Get<Action>("acRunStaOut").Execute();
    EXPECT_FALSE(firstTicked) << "Launch Application starts unticked";
    const std::vector<std::string> said = ui.Texts(UiCallKind::Information);
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[0].rfind(std::to_string(rows) + " rows of the Birthdays sheet", 0), 0u) << said[0];
    EXPECT_EQ(said[1].rfind(std::to_string(rows) + " rows written to\n" + slk, 0), 0u) << said[1];
    EXPECT_EQ(Count(UiCallKind::OpenDocument), 1u) << "ticked: the file is opened";
    EXPECT_TRUE(ui.Texts(UiCallKind::Error).empty());

    // The next wizard, even over another document, starts with the box as it was left.
    Open();
    w->ShowSheet(shBirthdays);
    bool secondTicked = false;
    ui.onShowModal = [&](ModalForm& f) {
        auto& wiz = dynamic_cast<TFwizOut&>(f);
        secondTicked = wiz.Get<CheckBox>("cbLaunchSylk").Checked();
        wiz.Get<Action>("acExit").Execute();
        return true;
    };
    w->Get<Action>("acRunStaOut").Execute();
    EXPECT_TRUE(secondTicked);
}

}  // namespace
}  // namespace clx

/*
 * Tests the output wizard TFwizOut: which destinations a mask offers, where each destination
 * leads, and how leaving the wizard treats typed edits and the tool record. The fixture sets up a
 * merge table with Name and Value fields and resets a ToolRec. Open prepares a run parameter,
 * records each print kind through onPrint, builds the wizard over the fake UI and activates it.
 * Tests drive the wizard as a user would, through controls fetched by name with Get, and read the
 * current page from the notebook's page name. The RunOutputWizard test instead scripts the modal
 * form through ui.onShowModal.
 */
#include "output/output_wizard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/fake_ui.h"

namespace clx {
namespace {

class OutputWizardTest : public ::testing::Test {
protected:
    OutputWizardTest() {
        merge.AddField("Name", FieldType::String, 32);
        merge.AddField("Value", FieldType::String, 200);
        record.Reset(soInterval);
    }
    // Activate has to run before the pages and destinations are inspected, since the tests read
    // them straight after construction.
    std::unique_ptr<TFwizOut> Open(uint16_t mask, OutputActions actions = {}) {
        TOutRunParam p = PrepareOutputRun(mask, &grid, "RTF", nullptr, &merge);
        p.onPrint = [this](int kind) { printed.push_back(kind); };
        auto w = std::make_unique<TFwizOut>(p, record, "/nonexistent/", ui, std::move(actions));
        w->Activate();
        return w;
    }
    std::vector<std::string> DestinationTexts(TFwizOut& w) {
        std::vector<std::string> out;
        for (const ComboItem& i : w.Get<ComboBox>("edDestination").Items()) out.push_back(i.text);
        return out;
    }
    // Chooses by item value rather than position, because a destination's position depends on
    // which mask bits are set. Nothing is selected if the value is not offered.
    void Choose(TFwizOut& w, int destination) {
        ComboBox& d = w.Get<ComboBox>("edDestination");
        for (size_t i = 0; i < d.Items().size(); ++i)
            if (d.Items()[i].value == destination) d.UserSetItemIndex(static_cast<int>(i));
    }
    const std::string& Page(TFwizOut& w) { return w.Get<Notebook>("nbExpert").PageName(); }
    Button& Next(TFwizOut& w) { return w.Get<Button>("sbNext"); }

    FakeUi ui;
    Grid grid{"dbgOne"};
    MemTable merge{"taPlf"};
    ToolRec record;
    std::vector<int> printed;
};

TEST_F(OutputWizardTest, MasksOfferTheirDestinationsInOrder) {
    // 27 sets bits 0, 1, 3 and 4. The values chosen in these tests (0 printer, 1 CSV, 2 merge, 4
    // SYLK, and the calendar on bit 7) match those bit positions, and 31 adds bit 2, which puts
    // merge third.
    auto w = Open(27);
    EXPECT_EQ(DestinationTexts(*w), (std::vector<std::string>{"Default Printer Report", "Export as CSV File",
                                                              "Export as Web Page", "Export in SYLK Spreadsheet format"}));
    EXPECT_EQ(Page(*w), "exOutDestination") << "the introduction is passed over";
    EXPECT_FALSE(w->Get<Button>("sbBack").Enabled()) << "nothing to go back to";
    auto m = Open(31);
    EXPECT_EQ(DestinationTexts(*m)[2], "Merge Custom Text Report");
    TOutRunParam noGrid = PrepareOutputRun(27, nullptr);
    TFwizOut g(noGrid, record, "", ui);
    g.Activate();
    // Without a grid only two of the four destinations remain.
    EXPECT_EQ(DestinationTexts(g).size(), 2u) << "without a grid there is nothing to export as a sheet";
}

TEST_F(OutputWizardTest, PrinterReportEndsOnThePrintPageWhereNextReturns) {
    auto w = Open(27);
    Choose(*w, 0);
    Next(*w).Click();
    EXPECT_EQ(Page(*w), "exOutStandard");
    EXPECT_EQ(Next(*w).Caption(), "Return");
    EXPECT_TRUE(w->Get<Button>("sbBack").Enabled());
    w->Get<Button>("sbPreview").Click();   // no preview callback: disabled
    w->Get<Button>("sbPrintReport").Click();
    // Print Report passes kind 1 to onPrint. The earlier Preview click added nothing.
    EXPECT_EQ(printed, std::vector<int>{1});
    Next(*w).Click();
    EXPECT_TRUE(w->Closed());
    EXPECT_FALSE(w->Accepted());
}

TEST_F(OutputWizardTest, MergeWalksThroughFieldValuesOnlyWhenThereAreSome) {
    int merges = 0;
    OutputActions actions;
    // The stub counts merges and adds the merge table's current Value, so the text shows which
    // edit had been posted when the merge ran.
    actions.mergeText = [&](ToolRec&, const TOutRunParam& p) {
        ++merges;
        std::string text = "Merged";
        if (p.mergeTable && !p.mergeTable->IsEmpty()) text += " " + p.mergeTable->FieldByName("Value").AsString();
        return RichText::FromPlainText(text);
    };
    {
        auto w = Open(31, actions);
        Choose(*w, 2);
        Next(*w).Click();
        EXPECT_EQ(Page(*w), "exOutRtfMerged") << "no merge fields: straight to the merged text";
        EXPECT_TRUE(w->Get<Action>("acPrintMerged").Enabled());
    }
    merge.Append();
    merge.FieldByName("Name").SetString("Client");
    merge.FieldByName("Value").SetString("Harbour Trading");
    merge.Post();
    auto w = Open(31, actions);
    Choose(*w, 2);
    Next(*w).Click();
    EXPECT_EQ(Page(*w), "exOutRtfFields");
    // Edit without Post. Next must post it before merging, which the expected "Southern Cross"
    // proves.
    merge.Edit();
    merge.FieldByName("Value").SetString("Southern Cross");
    Next(*w).Click();
    EXPECT_EQ(Page(*w), "exOutRtfMerged");
    EXPECT_EQ(w->Get<RichEdit>("redFin").Text().PlainText(), "Merged Southern Cross") << "the edit was posted first";
    EXPECT_EQ(Next(*w).Caption(), "Return");
    w->Get<Button>("sbBack").Click();
    w->Get<Button>("sbNext").Click();
    // One merge in the first wizard, one on the first Next here, and one after Back and Next.
    EXPECT_EQ(merges, 3) << "entering the merged text again merges again";
}

TEST_F(OutputWizardTest, TheDocumentsRecordChangesOnlyOnAccept) {
    OutputActions actions;
    // Stands in for the export by writing a CSV file name into the wizard's record, so the test
    // can see whether that change reaches the caller's record.
    actions.exportCsv = [](ToolRec& r, const TOutRunParam&) { r.SetFileName(ToolFile::Csv, "<TMP>chosen.csv"); };
    ui.onShowModal = [](ModalForm& f) {
        auto& w = dynamic_cast<TFwizOut&>(f);
        ComboBox& d = w.Get<ComboBox>("edDestination");
        d.UserSetItemIndex(1);   // CSV
        w.Get<Button>("sbNext").Click();
        w.Get<CheckBox>("cbFieldNames").Click();
        w.Get<Button>("sbExportCsv").Click();
        w.Get<Action>("acExit").Execute();   // Cancel
        return true;
    };
    TOutRunParam p = PrepareOutputRun(27, &grid);
    const ToolRec before = record;
    // Cancel after a completed export: RunOutputWizard returns false and the caller's record must
    // compare equal to its old copy.
    EXPECT_FALSE(RunOutputWizard(p, record, ui, "", actions));
    EXPECT_EQ(record, before) << "Cancel keeps the old CSV file name";

    ui.onShowModal = [](ModalForm& f) {
        auto& w = dynamic_cast<TFwizOut&>(f);
        w.Get<ComboBox>("edDestination").UserSetItemIndex(1);
        w.Get<Button>("sbNext").Click();
        w.Get<Button>("sbExportCsv").Click();
        w.Get<Action>("acAccept").Execute();
        return true;
    };
    EXPECT_TRUE(RunOutputWizard(p, record, ui, "", actions));
    EXPECT_EQ(record.FileName(ToolFile::Csv), "<TMP>chosen.csv");
    // Accept carries back both the chosen file name and the CSV destination, 1.
    EXPECT_EQ(record.Destination(), 1);
}

TEST_F(OutputWizardTest, TheCalendarIsOfferedPastTheIntroBitAndCarriesItsReminder) {
    std::vector<std::optional<int>> exported;
    OutputActions actions;
    actions.exportIcs = [&](ToolRec&, const TOutRunParam&, std::optional<int> days) { exported.push_back(days); };
    // Bit 6 asks for the intro page and never offers a destination; the calendar is bit 7.
    auto all = Open(0xFF, actions);
    const std::vector<std::string> texts = DestinationTexts(*all);
    ASSERT_EQ(texts.size(), 7u);
    EXPECT_EQ(texts.back(), "Export as Calendar (ICS)");
    EXPECT_EQ(std::count(texts.begin(), texts.end(), ""), 0);
    EXPECT_EQ(Page(*all), "exOutIntro");
    // 27, 65 (bits 0 and 6) and 27|32 all leave bit 7 clear, so none of them may offer the
    // calendar.
    for (uint16_t old : {uint16_t{27}, uint16_t{65}, uint16_t{27 | 32}}) {
        const std::vector<std::string> offered = DestinationTexts(*Open(old));
        EXPECT_EQ(std::count(offered.begin(), offered.end(), "Export as Calendar (ICS)"), 0) << old;
    }

    auto w = Open(27 | kCalendarDestinationBit, actions);
    Choose(*w, kCalendarDestination);
    Next(*w).Click();
    EXPECT_EQ(Page(*w), "exOutIcs");
    EXPECT_EQ(Next(*w).Caption(), "Return");
    // The first Create comes before any reminder is set and passes nullopt. After SetValue(2), the
    // same button passes 2.
    w->Get<Button>("sbCreateIcs").Click();
    ComboBox& reminder = w->Get<ComboBox>("edReminder");
    ASSERT_TRUE(reminder.SetValue(2));
    EXPECT_EQ(reminder.Items()[static_cast<size_t>(reminder.ItemIndex())].text, "At 9:00, 2 days before");
    w->Get<Button>("sbCreateIcs").Click();
    EXPECT_EQ(exported, (std::vector<std::optional<int>>{std::nullopt, 2}));
    w->Accept();
    EXPECT_EQ(w->Record().Destination(), kCalendarDestination);

    // That record on a sheet without the calendar falls back to the first destination.
    record = w->Record();
    auto other = Open(27);
    // Destination 0 is the printer report, the first item of mask 27.
    EXPECT_EQ(other->Destination(), 0);
}

// Every way out but Accept (Cancel, Return, Escape or the close box) drops the merge value
// and template text typed but not posted; Accept posts them. Values posted before stay.
TEST_F(OutputWizardTest, LeavingWithoutAcceptDropsUnpostedEdits) {
    struct Case {
        const char* how;
        std::function<void(TFwizOut&)> leave;
        bool kept;
        bool onLastPage = false;   // walked there before the typing (a page change posts)
    };
    // Return only closes from the last page, so that case walks there first; the walk posts, which
    // is why it happens before the typing.
    const std::vector<Case> cases = {
        {"Cancel", [](TFwizOut& w) { w.Get<Action>("acExit").Execute(); }, false},
        {"Escape", [](TFwizOut& w) { w.Dismiss(); }, false},
        {"Return", [this](TFwizOut& w) { Next(w).Click(); }, false, true},
        {"Accept", [](TFwizOut& w) { w.Get<Action>("acAccept").Execute(); }, true},
    };
    for (const Case& c : cases) {
        // Fresh tables for each case, so an edit kept by one case cannot leak into the next.
        MemTable merge{"taPlf"}, source{"taTpl"};
        merge.AddField("Name", FieldType::String, 32);
        merge.AddField("Value", FieldType::String, 200);
        merge.AppendRaw({std::string("Court"), std::string("posted")});
        merge.AppendRaw({std::string("Judge"), std::string("as was")});
        source.AddField("RTF", FieldType::String, 200);
        source.AppendRaw({std::string("template")});
        TOutRunParam p = PrepareOutputRun(31, &grid, "RTF", &source, &merge);
        TFwizOut w(p, record, "/nonexistent/", ui);
        w.Activate();
        if (c.onLastPage) {
            Choose(w, 0);
            Next(w).Click();
            ASSERT_EQ(Next(w).Caption(), "Return");
        }
        // Both tables are left in Edit state. Every way out must end them in Browse, either
        // posting the typed values (Accept) or dropping them.
        merge.Last();
        merge.Edit();
        merge.FieldByName("Value").SetString("typed");
        source.First();
        source.Edit();
        source.FieldByName("RTF").SetString("typed");
        c.leave(w);
        EXPECT_TRUE(w.Closed()) << c.how;
        EXPECT_EQ(w.Accepted(), c.kept) << c.how;
        EXPECT_EQ(merge.State(), TableState::Browse) << c.how;
        EXPECT_EQ(source.State(), TableState::Browse) << c.how;
        merge.Last();
        EXPECT_EQ(merge.FieldByName("Value").AsString(), c.kept ? "typed" : "as was") << c.how;
        EXPECT_EQ(source.FieldByName("RTF").AsString(), c.kept ? "typed" : "template") << c.how;
        // The first merge row was posted before the wizard opened, so no way out may change it.
        merge.First();
        EXPECT_EQ(merge.FieldByName("Value").AsString(), "posted") << c.how;
    }
}

TEST_F(OutputWizardTest, AFailingExportIsShownAndTheWizardStays) {
    OutputActions actions;
    // The export throws. The wizard must show the message through the UI as an Error and stay
    // open, rather than let the exception escape.
    actions.exportSylk = [](ToolRec&, const TOutRunParam&) { throw std::runtime_error("Cannot write /ro/x.slk"); };
    auto w = Open(27, actions);
    Choose(*w, 4);
    Next(*w).Click();
    EXPECT_EQ(Page(*w), "exOutSylk");
    w->Get<Button>("sbCreateSylk").Click();
    EXPECT_EQ(ui.Texts(UiCallKind::Error), std::vector<std::string>{"Cannot write /ro/x.slk"});
    EXPECT_FALSE(w->Closed());
}

}  // namespace
}  // namespace clx

/*
 * Tests the control model: values set from code notify observers without running click handlers,
 * while simulated user clicks do both. Further cases cover combo boxes mapping items to stored
 * values, notebooks switched by page name or index, buttons and menu items driving actions, a rich
 * edit whose text moves between engines, and form name lookup and parent page paths.
 */
#include "platform/controls.h"

#include <gtest/gtest.h>

namespace clx {
namespace {

// Records each change notice an observed control sends.
struct Recorder : ControlObserver {
    std::vector<ControlChange> changes;
    void ControlChanged(Control&, ControlChange c) override { changes.push_back(c); }
};

TEST(Controls, ValuesFromCodeNotifyOnlyAndTheUserRunsTheHandler) {
    Form form("TFTest");
    auto& cb = form.Add<CheckBox>("cbUseTime");
    Recorder rec;
    cb.AddObserver(&rec);
    int clicks = 0;
    cb.onClick = [&] { ++clicks; };
    cb.SetChecked(true);
    // The first call changed the value and sent one notice; this repeat sends none.
    cb.SetChecked(true);   // no change, no notice
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(rec.changes, std::vector<ControlChange>{ControlChange::Value});
    // A click toggles the box off and runs onClick once.
    cb.Click();
    EXPECT_FALSE(cb.Checked());
    EXPECT_EQ(clicks, 1);
    cb.RemoveObserver(&rec);
}

TEST(Controls, ComboKeepsStoredValuesAndRefusesFreeTextWhenChooseOnly) {
    ComboBox c("edCalcMethod");
    c.SetItems({{"Normal", 0}, {"30/360", 3}, {"Actual/365", 5}});
    // The item is found by its stored value 3, giving index 1 and the text "30/360".
    EXPECT_TRUE(c.SetValue(3));
    EXPECT_EQ(c.Text(), "30/360");
    EXPECT_EQ(c.ItemIndex(), 1);
    // An unknown value is refused and leaves no value selected.
    EXPECT_FALSE(c.SetValue(9));
    EXPECT_EQ(c.Value(), std::nullopt);
    // While the combo is not editable, free text is dropped.
    c.SetText("typed");
    EXPECT_EQ(c.Text(), "");
    c.SetEditable(true);
    c.SetText("typed");
    EXPECT_EQ(c.Text(), "typed");
    // Text matching an item selects that item's stored value, 5.
    c.SetText("Actual/365");
    EXPECT_EQ(c.Value(), 5);
}

TEST(Controls, NotebookTurnsByNameAndIgnoresUnknownPages) {
    Notebook nb("nbCalc");
    for (auto* p : {"CalcMethod", "CalcSkip", "CalcMain"}) nb.AddPage(p);
    int changes = 0;
    nb.onPageChanged = [&] { ++changes; };
    EXPECT_EQ(nb.PageIndex(), 0);
    EXPECT_TRUE(nb.SetPageName("CalcMain"));
    EXPECT_FALSE(nb.SetPageName("Nowhere"));
    // Index 7 is out of range and ignored, and 2 is the current page, so only the change to
    // "CalcMain" fires the handler.
    nb.SetPageIndex(7);
    nb.SetPageIndex(2);    // already shown
    EXPECT_EQ(nb.PageName(), "CalcMain");
    EXPECT_EQ(changes, 1);
}

TEST(Controls, DisabledActionsAndButtonsDoNothing) {
    Action a("acPrint");
    int runs = 0;
    a.onExecute = [&](Action&) { ++runs; };
    Button b("tbPrint");
    b.SetAction(&a);
    b.Click();
    a.SetEnabled(false);
    b.Click();
    // Once the action is disabled, neither the button nor Execute runs it, and Execute returns
    // false.
    EXPECT_FALSE(a.Execute());
    EXPECT_EQ(runs, 1);
}

TEST(Controls, MenuClicksReachItemsAndActionsByPath) {
    Menu m("mnuFile");
    Action open("acOpen");
    int opened = 0, recent = 0;
    open.onExecute = [&](Action&) { ++opened; };
    MenuItem sub{"mru", "Recent", nullptr, true, false, {}, {}};
    sub.items.push_back({"mru0", "a.cxz", nullptr, true, false, [&] { ++recent; }, {}});
    m.SetItems({{"miOpen", "", &open, true, false, {}, {}}, sub});
    // Paths index into nested items: {0} runs the open action and {1, 0} the submenu handler; {1,
    // 5} is out of range and ignored.
    m.ClickItem({0});
    m.ClickItem({1, 0});
    m.ClickItem({1, 5});
    m.SetItemVisible("mru0", false);
    // A hidden item no longer responds to clicks, yet FindItem still finds it.
    m.ClickItem({1, 0});
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(recent, 1);
    ASSERT_NE(m.FindItem("mru0"), nullptr);
}

TEST(Controls, RichEditFormatsTheSelectionAndHandsItsTextToAnotherEngine) {
    RichEdit red("redNote");
    red.SetText(RichText::FromPlainText("Claim form served"));
    auto& e = red.Engine();
    // Selections are start and length: {0, 5} covers "Claim".
    e.SetSelection({0, 5});
    EXPECT_FALSE(e.Format().bold);
    e.SetBold(true);
    EXPECT_TRUE(e.Format().bold);
    e.SetSelection({0, 10});
    EXPECT_FALSE(e.Format().bold) << "only part of the selection is bold";
    e.SetAlignment(Alignment::Centre);
    EXPECT_EQ(e.Format().alignment, Alignment::Centre);

    PlainRichEditEngine desk;
    // Attaching an engine hands it the current text; detaching with nullptr takes the engine's
    // text back.
    red.SetEngine(&desk);
    EXPECT_EQ(desk.Text(), red.Text());
    desk.SetText(RichText::FromPlainText("changed on the desktop"));
    red.SetEngine(nullptr);
    EXPECT_EQ(red.Text().PlainText(), "changed on the desktop");
}

// A token goes in at the caret or over the selection, bold where the text around it is bold;
// the caret ends after it.
TEST(Controls, RichEditInsertsTextAtTheCaretOrOverTheSelection) {
    PlainRichEditEngine e;
    e.SetText(RichText::FromPlainText("Report of "));
    e.SetSelection({0, 6});
    e.SetBold(true);
    e.SetSelection({10, 0});
    // The caret is at 10, the end of "Report of "; three characters go in, so it ends at 13.
    e.InsertText("%d%");
    EXPECT_EQ(e.Text().PlainText(), "Report of %d%");
    EXPECT_EQ(e.Selection(), (TextRange{13, 0}));
    e.SetSelection({0, 6});
    // The six bold characters "Report" become the seven characters "Summary", still bold.
    e.InsertText("Summary");
    EXPECT_EQ(e.Text().PlainText(), "Summary of %d%");
    e.SetSelection({0, 7});
    EXPECT_TRUE(e.Format().bold) << "the replacement takes the replaced text's format";
    e.SetSelection({99, 0});
    e.InsertText("!");
    EXPECT_EQ(e.Text().PlainText(), "Summary of %d%!") << "a caret past the end appends";
}

TEST(Controls, FormRefusesDuplicateNamesAndWrongKinds) {
    Form form("TFMain");
    form.Add<Label>("laIntro");
    // Adding an existing name throws, and so does Get with the wrong control type; Find returns
    // null for an unknown name.
    EXPECT_THROW(form.Add<Label>("laIntro"), FormError);
    EXPECT_THROW(form.Get<CheckBox>("laIntro"), FormError);
    EXPECT_EQ(&form.Get<Label>("laIntro"), form.Find("laIntro"));
    EXPECT_EQ(form.Find("nothing"), nullptr);
}

// A control's parent page is always "notebook/page", however it was named; a page name two
// notebooks share goes to the notebook before the tabs; panels and unknown names stay.
TEST(Controls, ParentPagesAreNamedByTheirNotebook) {
    Form form("TFTest");
    Notebook& tabs = form.Add<Notebook>("pc1", true);
    tabs.AddPage("Interval");
    tabs.AddPage("Intro");
    Notebook& steps = form.Add<Notebook>("nbSteps");
    steps.AddPage("Intro");
    steps.AddPage("Result");
    form.Add<Panel>("paSkip");
    const struct {
        const char* given;
        const char* stored;
    } cases[] = {
        {"Result", "nbSteps/Result"}, {"Interval", "pc1/Interval"}, {"Intro", "nbSteps/Intro"},
        {"pc1/Intro", "pc1/Intro"},   {"paSkip", "paSkip"},         {"", ""},
    };
    Label& label = form.Add<Label>("laIntro");
    for (const auto& c : cases) {
        // SetParent and PagePath resolve a given name to the same stored path.
        label.SetParent(c.given);
        EXPECT_EQ(label.Parent(), c.stored) << c.given;
        EXPECT_EQ(form.PagePath(c.given), c.stored) << c.given;
    }
}

}  // namespace
}  // namespace clx

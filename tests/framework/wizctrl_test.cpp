#include "framework/wizctrl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/richtext.h"

using namespace clx;
namespace fs = std::filesystem;

namespace {

class TempFolder {
public:
    TempFolder() {
        std::string tmpl = (fs::temp_directory_path() / "clx_wiz_XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("no temporary folder");
        dir_ = tmpl;
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string Path() const { return dir_.string(); }
    void WriteText(int number, const std::string& text) const {
        Write(number, WriteRtf(RichText::FromPlainText(text)));
    }
    void Write(int number, const std::string& data) const {
        std::ofstream(dir_ / (std::to_string(number) + ".rtf"), std::ios::binary) << data;
    }

private:
    fs::path dir_;
};

// A window laid out like the skip-dates editor: seven pages, page 4 passed over, its guide
// texts numbered 120000 + 10 × (page + 1).
struct SkipDatesEditor : Form {
    Notebook& nb = Add<Notebook>("nbWiz");
    Button& back = Add<Button>("sbBack");
    Button& next = Add<Button>("sbNext");
    Button& newButton = Add<Button>("sbExpertNew");
    RichEdit& box = Add<RichEdit>("redWiz");
    Label& step = Add<Label>("lbStep");
    ProgressBar& bar = Add<ProgressBar>("pbWiz");
    PassOverSet passOver = PassOverSet::Of(8, {4});
    int newCommands = 0;
    std::unique_ptr<GuidedDialog> guide;

    explicit SkipDatesEditor(const std::string& folder,
                             std::function<void(const GuidedPlace&)> buttonRule = nullptr)
        : Form("FWizXda") {
        for (int i = 0; i < 7; ++i) nb.AddPage("Page" + std::to_string(i));
        GuidedDialog::Parts parts;
        parts.notebook = &nb;
        parts.back = &back;
        parts.next = &next;
        parts.newButton = &newButton;
        parts.lastPage = 6;
        parts.passOver = [this] { return passOver; };
        parts.newCommand = [this] { ++newCommands; };
        parts.buttonRule = std::move(buttonRule);
        guide = std::make_unique<GuidedDialog>(
            TWizCtrl(box, &bar, &step, [this] { return 120000 + 10 * (nb.PageIndex() + 1); }, folder),
            std::move(parts));
        guide->Start();
    }
    std::string Shown() const { return box.Text().PlainText(); }
};

}  // namespace

TEST(PassOverSet, WidthBoundsWhatCanBePassedOver) {
    PassOverSet s8 = PassOverSet::Of(8, {0, 7, 8, 12, -1});
    EXPECT_TRUE(s8.Contains(0));
    EXPECT_TRUE(s8.Contains(7));
    EXPECT_FALSE(s8.Contains(8));
    EXPECT_FALSE(s8.Contains(12));
    EXPECT_FALSE(s8.Contains(-1));
    EXPECT_EQ(s8.Bits(), 0x81);
    PassOverSet s16 = PassOverSet::Of(16, {12, 15, 16});
    EXPECT_EQ(s16.Bits(), 0x9000);
    EXPECT_FALSE(s16.Remove(12).Contains(12));
    EXPECT_THROW(PassOverSet(9), std::invalid_argument);
}

TEST(CountSteps, CountsPagesNotPassedOver) {
    struct Case { PassOverSet set; int page, last; StepCount expected; };
    const Case cases[] = {
        {PassOverSet::Of(8, {4}), 0, 6, {1, 6}},
        {PassOverSet::Of(8, {4}), 3, 6, {4, 6}},
        {PassOverSet::Of(8, {4}), 4, 6, {4, 6}},
        {PassOverSet::Of(8, {4}), 5, 6, {5, 6}},
        {PassOverSet::Of(8, {0, 1}), 1, 1, {0, 0}},
        {PassOverSet::Of(8, {0, 1, 2, 3, 4, 5, 6, 7}), 9, 9, {2, 2}},   // 8 and 9 lie above the set
        {PassOverSet::Of(16, {}), 12, 12, {13, 13}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.page << " last " << c.last);
        EXPECT_EQ(CountSteps(c.set, c.page, c.last), c.expected);
    }
}

TEST(GuidedStep, MovesToTheNearestPageNotPassedOver) {
    Notebook nb("nb");
    for (int i = 0; i < 7; ++i) nb.AddPage("p" + std::to_string(i));
    const PassOverSet s = PassOverSet::Of(8, {0, 4, 6});
    struct Case { int from; StepDirection dir; int expected; };
    const Case cases[] = {
        {3, StepDirection::Next, 5}, {5, StepDirection::Back, 3}, {1, StepDirection::Back, 1},
        {5, StepDirection::Next, 5},   // page 6 is passed over and there is no page 7
        {0, StepDirection::Next, 1},
    };
    for (const auto& c : cases) {
        nb.SetPageIndex(c.from);
        EXPECT_EQ(GuidedStep(c.dir, nb, s), c.expected) << "from " << c.from;
    }
    EXPECT_EQ(DirectionOfTag(0), StepDirection::Back);
    EXPECT_EQ(DirectionOfTag(-1), StepDirection::Back);
    EXPECT_EQ(DirectionOfTag(1), StepDirection::Next);
}

TEST(TWizCtrl, FileNameAddsOneSeparator) {
    RichEdit box("redWiz");
    EXPECT_EQ(TWizCtrl(box, nullptr, nullptr, {}, "/res/Eng").FileName(120010), "/res/Eng/120010.rtf");
    EXPECT_EQ(TWizCtrl(box, nullptr, nullptr, {}, "/res/Eng/").FileName(7), "/res/Eng/7.rtf");
    EXPECT_EQ(TWizCtrl(box, nullptr, nullptr, {}, "").FileName(20000), "20000.rtf");
}

TEST(GuidedDialog, SkipDatesEditorWalksPastItsPassedOverPage) {
    TempFolder folder;
    folder.WriteText(120040, "Choose the weekdays");
    folder.WriteText(120060, "Single dates");
    SkipDatesEditor w(folder.Path());

    // Started: page 0, its text missing, the counter shown all the same.
    EXPECT_EQ(w.nb.PageIndex(), 0);
    EXPECT_TRUE(w.box.Text().Empty());
    EXPECT_EQ(w.step.Caption(), "Step 1 of 6");
    EXPECT_FALSE(w.back.Enabled());
    EXPECT_TRUE(w.next.Enabled());
    EXPECT_FALSE(w.newButton.Enabled());

    w.next.Click();
    w.next.Click();
    w.next.Click();
    EXPECT_EQ(w.nb.PageIndex(), 3);
    EXPECT_EQ(w.Shown(), "Choose the weekdays");
    EXPECT_EQ(w.box.Engine().Selection(), (TextRange{0, 0}));
    EXPECT_EQ(w.step.Caption(), "Step 4 of 6");
    EXPECT_EQ(w.bar.Segments(), 6);
    EXPECT_EQ(w.bar.Minimum(), 0);
    EXPECT_EQ(w.bar.Maximum(), 6);
    EXPECT_EQ(w.bar.Position(), 4);

    w.next.Click();
    EXPECT_EQ(w.nb.PageIndex(), 5);
    EXPECT_EQ(w.Shown(), "Single dates");
    EXPECT_EQ(w.step.Caption(), "Step 5 of 6");

    w.next.Click();
    EXPECT_EQ(w.nb.PageIndex(), 6);
    EXPECT_TRUE(w.box.Text().Empty());   // a missing text clears the previous one
    EXPECT_EQ(w.step.Caption(), "Step 6 of 6");
    EXPECT_TRUE(w.newButton.Enabled());
    EXPECT_FALSE(w.next.Enabled());
    EXPECT_TRUE(w.back.Enabled());

    w.back.Click();
    w.back.Click();
    EXPECT_EQ(w.nb.PageIndex(), 3);
    EXPECT_EQ(w.Shown(), "Choose the weekdays");
    for (int i = 0; i < 3; ++i) w.back.Click();
    EXPECT_EQ(w.nb.PageIndex(), 0);
    EXPECT_TRUE(w.box.Text().Empty());
    EXPECT_EQ(w.step.Caption(), "Step 1 of 6");

    // The user turning the page also refreshes the text.
    w.nb.SetPageIndex(5);
    EXPECT_EQ(w.Shown(), "Single dates");

    w.next.Click();
    w.newButton.Click();
    EXPECT_EQ(w.nb.PageIndex(), 0);
    EXPECT_EQ(w.step.Caption(), "Step 1 of 6");
    EXPECT_FALSE(w.back.Enabled());
    EXPECT_TRUE(w.next.Enabled());
    EXPECT_EQ(w.newCommands, 1);
}

TEST(GuidedDialog, StartsOnTheFirstPageNotPassedOver) {
    TempFolder folder;
    SkipDatesEditor w(folder.Path());
    w.passOver = PassOverSet::Of(8, {0, 1});
    w.nb.SetPageIndex(0);
    w.guide->Start();
    EXPECT_EQ(w.nb.PageIndex(), 2);
    EXPECT_EQ(w.step.Caption(), "Step 1 of 5");
    EXPECT_FALSE(w.back.Enabled());   // above page 0, but nothing earlier can be reached
    w.back.Click();
    EXPECT_EQ(w.nb.PageIndex(), 2);
}

TEST(GuidedDialog, EveryCountedPagePassedOverEmptiesTheLabelAndKeepsTheBar) {
    TempFolder folder;
    SkipDatesEditor w(folder.Path());
    w.bar.Set(6, 0, 6, 1);
    w.passOver = PassOverSet::Of(8, {0, 1, 2, 3, 4, 5, 6});
    w.next.Click();   // to page 7, which the notebook lacks: the dialog stays
    EXPECT_EQ(w.step.Caption(), "");
    EXPECT_EQ(w.bar.Segments(), 6);
    EXPECT_EQ(w.bar.Position(), 1);
}

TEST(GuidedDialog, ButtonRuleCanBeReplaced) {
    TempFolder folder;
    SkipDatesEditor* w = nullptr;
    SkipDatesEditor wizard(folder.Path(), [&](const GuidedPlace& place) {
        if (!w) return;   // the walk the constructor starts
        w->guide->StandardButtonRule(place);
        w->next.SetEnabled(true);
        w->next.SetCaption(place.OnLastStep() ? "Return" : "Next");
    });
    w = &wizard;
    wizard.guide->Start();
    EXPECT_EQ(wizard.next.Caption(), "Next");
    for (int i = 0; i < 5; ++i) wizard.next.Click();
    EXPECT_EQ(wizard.nb.PageIndex(), 6);
    EXPECT_EQ(wizard.next.Caption(), "Return");
    EXPECT_TRUE(wizard.next.Enabled());
    EXPECT_TRUE(wizard.newButton.Enabled());
}

TEST(GuidedDialog, ReadErrorReachesTheCallerAndFreesTheGuard) {
    TempFolder folder;
    SkipDatesEditor w(folder.Path());
    folder.Write(120020, std::string("\x01\x02\x00\xFF\xFE binary", 13));
    try {
        w.next.Click();
        FAIL() << "the damaged text was shown";
    } catch (const RtfError& e) {
        EXPECT_NE(std::string(e.what()).find("120020.rtf"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(w.guide->Guard().Busy());
    w.nb.SetPageIndex(0);
    EXPECT_NO_THROW(w.guide->ShowGuideText());
}

TEST(ReentryGuard, TurnsAwayNestedRunsAndResetsAfterAFailure) {
    ReentryGuard g;
    int inner = 0;
    EXPECT_TRUE(g.Run([&] { EXPECT_FALSE(g.Run([&] { ++inner; })); }));
    EXPECT_EQ(inner, 0);
    EXPECT_THROW(g.Run([] { throw std::runtime_error("load failed"); }), std::runtime_error);
    EXPECT_FALSE(g.Busy());
    EXPECT_TRUE(g.Run([&] { ++inner; }));
    EXPECT_EQ(inner, 1);
}

namespace {
// Asks for another counter update while the label changes, as a refresh event might.
struct Reentering : ControlObserver {
    TWizCtrl* wiz = nullptr;
    bool fail = false;
    int calls = 0;
    void ControlChanged(Control&, ControlChange) override {
        ++calls;
        if (fail) throw std::runtime_error("view failed");
        wiz->ShowStepCounter(PassOverSet(8), 0, 0);
    }
};
}  // namespace

TEST(TWizCtrl, StepCounterIgnoresAnUpdateWhileBusy) {
    RichEdit box("redWiz");
    Label label("lbStep");
    TWizCtrl wiz(box, nullptr, &label, [] { return 20010; }, "/nowhere");
    Reentering watcher;
    watcher.wiz = &wiz;
    label.AddObserver(&watcher);
    wiz.ShowStepCounter(PassOverSet(8), 1, 1);
    EXPECT_EQ(label.Caption(), "Step 2 of 2");   // the nested "Step 1 of 1" was ignored
    EXPECT_EQ(watcher.calls, 1);

    watcher.fail = true;
    EXPECT_THROW(wiz.ShowStepCounter(PassOverSet(8), 0, 1), std::runtime_error);
    EXPECT_FALSE(wiz.Busy());
    label.RemoveObserver(&watcher);
    wiz.ShowStepCounter(PassOverSet(8), 0, 1);
    EXPECT_EQ(label.Caption(), "Step 1 of 2");
}

// The tips at start-up and from Help over the factory tips and options, with the options saved
// to the user's own file.
#include <gtest/gtest.h>

#include "dialogs/tips.h"
#include "window_model_fixture.h"

namespace clx::testing {
namespace {

class MainWindowTipsTest : public WindowModelFixture {
protected:
    // A start of the program as the desktop starts it, the user's folders in the scratch folder.
    void Start() {
        w.reset();
        MainWindowSetup s = Setup({});
        s.tipsAtStart = true;
        w = std::make_unique<TFMain>(std::move(s), ui);
        w->OpenStartDocument();
        w->Activate();
        w->ShowTipsAtStart();
    }
    // What the person sees and does in each showing of the tips.
    std::vector<int32_t> shown;
    std::function<void(TFTip&)> person;
    void Watch() {
        ui.onShowModal = [this](ModalForm& f) {
            auto& d = dynamic_cast<TFTip&>(f);
            shown.push_back(d.CurrentTip());
            if (person) person(d);
            d.Exit();
            return true;
        };
    }
};

TEST_F(MainWindowTipsTest, UntickingAtStartSavesTheOptionsAndTheNextStartShowsNone) {
    Watch();
    person = [](TFTip& d) {
        EXPECT_GE(d.Tips().RecordCount(), 20);   // the factory tips
        d.Get<Button>("sbNext").Click();
        d.Get<CheckBox>("cbShowTips").Click();
    };
    Start();
    EXPECT_EQ(shown, std::vector<int32_t>{1});
    EXPECT_TRUE(ui.Texts(UiCallKind::Error).empty());
    const std::optional<std::string> off = w->Session().InstalledOptions()->FindWord("TIPSOFF");
    ASSERT_TRUE(off);
    EXPECT_EQ(ui.Texts(UiCallKind::Information), std::vector<std::string>{*off});
    EXPECT_TRUE(std::filesystem::exists(dir / "config" / "chronolex" / "options.dcz"));

    person = nullptr;
    Start();   // reads the user's options.dcz
    EXPECT_EQ(shown.size(), 1u);
    const Options& o = *w->Session().InstalledOptions();
    EXPECT_FALSE(o.header.ShowTips());
    EXPECT_EQ(o.header.nextTip, 2);

    // Help still shows them, from the tip after the one seen last.
    EXPECT_TRUE(w->Get<Action>("acShowTips").Execute());
    EXPECT_EQ(shown, (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(w->Session().InstalledOptions()->header.nextTip, 3);
}

TEST_F(MainWindowTipsTest, AWindowStartedWithoutTipsShowsNone) {
    Watch();
    w = std::make_unique<TFMain>(Setup({}), ui);
    w->OpenStartDocument();
    w->Activate();
    w->ShowTipsAtStart();
    EXPECT_TRUE(shown.empty());
}

}  // namespace
}  // namespace clx::testing

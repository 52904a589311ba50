/*
 * Exercises the tip window and the link hint dialog through a FakeUi. Each test builds a tips
 * table image with Image and writes it to tips.dat in its own temporary directory. It then either
 * opens a TFTip directly as ShowTips would, or calls ShowTips with an onShowModal callback that
 * clicks controls while the modal is up. The TipsState passed in chooses where showing starts, and
 * the state returned carries the tip shown and the checkbox; the UI's recorded calls show which
 * messages were raised.
 */
#include "dialogs/tips.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "files/tablestream.h"
#include "platform/fake_ui.h"

namespace clx {
namespace {

namespace fs = std::filesystem;

constexpr const char* kOff = "Tips will no longer be shown at start.";

class TipsTest : public ::testing::Test {
protected:
    TipsTest() {
        // The process id and the test name keep concurrent runs and tests from sharing a
        // directory; removing it first clears anything a crashed run left behind.
        dir = fs::temp_directory_path() / ("clx_tips_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~TipsTest() override { fs::remove_all(dir); }

    // A tips file of tips numbered by the keys, titled "Tip <key>".
    std::vector<uint8_t> Image(std::initializer_list<int> keys) {
        MemTable t("taTip");
        // SetupTipTable gives the fields that LoadTips reads back. With single-digit keys every
        // row holds texts of the same length, which the damaged-file test relies on and checks.
        SetupTipTable(t);
        for (int k : keys) {
            t.Append();
            t.FieldByName("Ukey").SetInteger(k);
            t.FieldByName("Title").SetString("Tip " + std::to_string(k));
            t.FieldByName("RTF").SetString("{\\rtf1\\ansi Body " + std::to_string(k) + "\\par}");
            t.Post();
        }
        return SaveToStream(t);
    }
    std::string Write(const std::vector<uint8_t>& bytes) {
        // Each call overwrites the same tips.dat, so a returned path is only good until the next
        // Write.
        const std::string path = (dir / "tips.dat").string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // The window opened on the file as ShowTips opens it.
    std::unique_ptr<TFTip> Open(const std::string& file, TipsState state) {
        auto d = std::make_unique<TFTip>(ui, state, kOff);
        // An empty string means the file loaded without error. Start comes after loading because
        // it picks the first tip from the loaded rows.
        EXPECT_EQ(LoadTips(d->Tips(), file), "");
        d->Start();
        return d;
    }
    static std::string Title(TFTip& d) { return d.Get<Label>("laTitle").Caption(); }

    fs::path dir;
    FakeUi ui;
};

TEST_F(TipsTest, StartsAfterTheRememberedTipAndWrapsBothWays) {
    const std::string file = Write(Image({3, 7, 9}));
    struct Case {
        int32_t remembered;
        int32_t first;
    } cases[] = {{0, 3}, {3, 7}, {7, 9}, {9, 3}, {5, 3}, {-2, 3}};
    for (const Case& c : cases) {
        auto d = Open(file, {true, c.remembered});
        EXPECT_EQ(d->CurrentTip(), c.first) << "remembered " << c.remembered;
    }
    auto d = Open(file, {true, 7});   // on the last
    EXPECT_EQ(Title(*d), "Tip 9");
    EXPECT_NE(d->Get<RichEdit>("redTip").Text().PlainText().find("Body 9"), std::string::npos);
    // From 9, Next wraps to 3 and Back from 3 wraps to 9. Two more Backs step from 9 to 7 to 3,
    // and the last Back wraps again, refreshing the title.
    d->Get<Button>("sbNext").Click();
    EXPECT_EQ(d->CurrentTip(), 3);
    d->Get<Button>("sbBack").Click();
    EXPECT_EQ(d->CurrentTip(), 9);
    d->Get<Button>("sbBack").Click();
    d->Get<Button>("sbBack").Click();
    EXPECT_EQ(d->CurrentTip(), 3);
    d->Get<Button>("sbBack").Click();
    EXPECT_EQ(Title(*d), "Tip 9");
}

TEST_F(TipsTest, ClosingGivesTheTipShownAndTheBox) {
    const std::string file = Write(Image({1, 2, 3}));
    // The callback stands in for the modal loop. Remembered 3 is the last of 1, 2 and 3, so
    // showing starts at 1 and Next makes it 2. Unticking the box raises the kOff information once.
    ui.onShowModal = [](ModalForm& f) {
        auto& d = dynamic_cast<TFTip&>(f);
        d.Get<Button>("sbNext").Click();
        d.Get<CheckBox>("cbShowTips").Click();   // unticked
        d.Get<Button>("bbExit").Click();
        return true;
    };
    const TipsState after = ShowTips(ui, file, {true, 3}, kOff);
    EXPECT_FALSE(after.showAtStartup);
    EXPECT_EQ(after.lastTip, 2);
    EXPECT_EQ(ui.Texts(UiCallKind::Information), std::vector<std::string>{kOff});

    // Ticking it again says nothing; the next showing goes on from tip 2.
    ui.ClearCalls();
    // Started from {false, 2}, showing begins at 3 with the box unticked. Ticking it back raises
    // no message, and Dismiss still returns the tip shown, 3.
    ui.onShowModal = [](ModalForm& f) {
        auto& d = dynamic_cast<TFTip&>(f);
        EXPECT_EQ(d.CurrentTip(), 3);
        EXPECT_FALSE(d.Get<CheckBox>("cbShowTips").Checked());
        d.Get<CheckBox>("cbShowTips").Click();
        d.Dismiss();
        return true;
    };
    const TipsState again = ShowTips(ui, file, after, kOff);
    EXPECT_TRUE(again.showAtStartup);
    EXPECT_EQ(again.lastTip, 3);
    EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(TipsTest, NoFileShowsNothingAndKeepsTheState) {
    // With no file, Next and Back leave the tip at 0 and the title empty, and no message is
    // raised. The returned lastTip is 0 rather than the 4 passed in.
    ui.onShowModal = [](ModalForm& f) {
        auto& d = dynamic_cast<TFTip&>(f);
        d.Get<Button>("sbNext").Click();
        d.Get<Button>("sbBack").Click();
        EXPECT_EQ(d.Get<Label>("laTitle").Caption(), "");
        EXPECT_EQ(d.CurrentTip(), 0);
        d.Exit();
        return true;
    };
    const TipsState after = ShowTips(ui, (dir / "none.dat").string(), {true, 4}, kOff);
    EXPECT_TRUE(after.showAtStartup);
    EXPECT_EQ(after.lastTip, 0);
    EXPECT_TRUE(ui.Messages().empty());
}

// A tips file cut anywhere, or with a row's text length overwritten, keeps the whole tips before
// the damage and says so; one whose field list is gone shows none; nothing crashes.
TEST_F(TipsTest, DamagedFileLoadsTheWholeTipsBeforeTheDamage) {
    const std::vector<uint8_t> whole = Image({1, 2, 3, 4});
    const std::vector<uint8_t> two = Image({1, 2});
    const std::vector<uint8_t> header = Image({});
    // header is the image with no rows; the assert on the two-row image confirms that each row
    // adds the same rowSize bytes.
    const size_t rowSize = (whole.size() - header.size()) / 4;   // the four rows are alike
    ASSERT_EQ(two.size(), header.size() + 2 * rowSize);
    for (size_t cut = 1; cut < whole.size(); ++cut) {
        std::vector<uint8_t> bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        MemTable t("taTip");
        SetupTipTable(t);
        const std::string error = LoadTips(t, Write(bytes));
        // A cut inside the header keeps no rows; otherwise the count is the number of whole rows
        // before the cut. For example, header.size() + rowSize + 1 gives one row and an error,
        // while header.size() + 2 * rowSize gives two rows and no error.
        const size_t rows = cut < header.size() ? 0 : (cut - header.size()) / rowSize;
        const bool whole_rows = cut >= header.size() && (cut - header.size()) % rowSize == 0;
        EXPECT_EQ(static_cast<size_t>(t.RecordCount()), rows) << "cut at " << cut;
        EXPECT_EQ(error.empty(), whole_rows) << "cut at " << cut << ": " << error;
        if (!error.empty()) {
            EXPECT_NE(error.find("tips.dat"), std::string::npos) << error;
        }
    }
    // The third tip's title length made huge (after its Ukey's presence byte and value): the
    // tips before it stay.
    std::vector<uint8_t> bad = whole;
    for (size_t i = 5; i < 9; ++i) bad[two.size() + i] = 0x7F;
    MemTable t("taTip");
    SetupTipTable(t);
    // The error names the damaged row, and the two whole rows before it are kept.
    EXPECT_NE(LoadTips(t, Write(bad)).find("row 3"), std::string::npos);
    EXPECT_EQ(t.RecordCount(), 2);

    ui.onShowModal = [](ModalForm& f) {
        auto& d = dynamic_cast<TFTip&>(f);
        d.Get<Button>("sbNext").Click();
        d.Exit();
        return true;
    };
    // Cutting the damaged image short as well still leaves tips 1 and 2. Showing from remembered 0
    // starts at 1, Next gives 2, and exactly one error message is raised.
    bad.resize(whole.size() - 3);
    const TipsState after = ShowTips(ui, Write(bad), {true, 0}, kOff);
    EXPECT_EQ(after.lastTip, 2);
    ASSERT_EQ(ui.Texts(UiCallKind::Error).size(), 1u);
    EXPECT_NE(ui.Texts(UiCallKind::Error)[0].find("tips before the damage are shown"), std::string::npos);
}

TEST_F(TipsTest, LinkHintShowsTheTextAndClosesWithOk) {
    // The hint opens as a read-only rich edit under the caption Information. OK sets
    // ModalResult::Ok, and only one UI call is recorded.
    RichText hint = ReadRtf("{\\rtf1\\ansi {\\b Working days}\\par Choose a file.\\par}");
    ui.onShowModal = [](ModalForm& f) {
        auto& d = dynamic_cast<TFdclnkhnt&>(f);
        EXPECT_EQ(d.Caption(), "Information");
        EXPECT_TRUE(d.Get<RichEdit>("redHint").ReadOnly());
        EXPECT_NE(d.Get<RichEdit>("redHint").Text().PlainText().find("Choose a file."), std::string::npos);
        d.Get<Button>("bbOk").Click();
        EXPECT_EQ(d.Result(), ModalResult::Ok);
        return true;
    };
    ShowLinkHint(ui, hint);
    EXPECT_EQ(ui.Calls().size(), 1u);
}

}  // namespace
}  // namespace clx

/*
 * Tests for the place-location editor `TFWizLL`. Each test gets its own temporary folder and a
 * standard table (`taPll`) holding "Sydney", then opens the editor over the shared `PlaceTables`.
 * It drives the editor through named actions and buttons and checks the notebook page, the files
 * written and the messages recorded by `FakeUi`. Written files are read back into a fresh table,
 * and write faults are injected with `SetWriteFault`.
 */
#include "dialogs/places_editor.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "engine/places.h"
#include "files/placefile.h"
#include "platform/fake_ui.h"
#include "platform/fileio.h"

namespace clx {
namespace {

namespace fs = std::filesystem;

class PlacesEditorTest : public ::testing::Test {
protected:
    PlacesEditorTest() {
        // The process id and the test name keep concurrent runs and separate tests apart;
        // `remove_all` clears anything left by an earlier run that had the same id.
        dir = fs::temp_directory_path() / ("clx_wizll_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Every test starts with exactly one standard place, so later checks can expect the
        // standard file to hold just "Sydney".
        Add(places.taPll, "Sydney", "151.2167", "-33.8667", 1, 10, 0);
    }
    ~PlacesEditorTest() override {
        // Resetting here means a fault set by a test that stopped early on a failed assertion does
        // not reach the next test.
        SetWriteFault(0);
        fs::remove_all(dir);
    }

    // `sign` takes the values of the `PlusMinus` pick list, 1 for "+" and -1 for "-".
    static void Add(MemTable& t, const char* place, const char* lon, const char* lat, int sign, int hours, int mins) {
        t.Append();
        t.FieldByName("Place").SetString(place);
        t.FieldByName("Long").SetString(lon);
        t.FieldByName("Lat").SetString(lat);
        t.FieldByName("PlusMinus").SetInteger(sign);
        t.FieldByName("Hours").SetInteger(hours);
        t.FieldByName("Mins").SetInteger(mins);
        t.Post();
    }
    std::unique_ptr<TFWizLL> Open() {
        PlacesEditorSetup s;
        s.guideFolder = (dir / "guide").string();
        // The "Rsc" folder is never created by the fixture, so writing the standard file needs the
        // test to create it first, as `SaveWritesBothAndStaysOpen` does.
        s.standardFile = (dir / "Rsc" / "pll.dat").string();
        // The user's data folder does not exist before the first save.
        s.userFile = (dir / "user data" / "plu.dat").string();
        s.placeLinksFile = (dir / "placelnk.rtf").string();
        return std::make_unique<TFWizLL>(places.taPll, places.taPlu, ui, s);
    }
    // A place typed on the User page through the record commands, left unposted.
    void TypeUserPlace(TFWizLL& e, const char* name) {
        // The editor opens on the User page, so the insert lands in `taPlu`; a failed `ASSERT`
        // here only returns from this helper, and the calling test goes on.
        e.Get<Action>("acInsert").Execute();
        MemTable& t = places.taPlu;
        ASSERT_EQ(t.State(), TableState::Insert);
        t.FieldByName("Place").SetString(name);
        t.FieldByName("Long").SetString("-0.1276");
        t.FieldByName("Lat").SetString("51.5072");
    }
    // A file that cannot be read gives an empty list, so a missing file compares unequal to any
    // expected names without crashing.
    static std::vector<std::string> Names(const fs::path& file) {
        MemTable t{"taPlu"};
        DefinePlaceFields(t);
        std::vector<std::string> out;
        if (!ReadPlaceFile(file, t)) return out;
        for (int i = 1; i <= t.RecordCount(); ++i) {
            t.SetRecNo(i);
            out.push_back(t.FieldByName("Place").AsString());
        }
        return out;
    }
    fs::path Standard() const { return dir / "Rsc" / "pll.dat"; }
    fs::path User() const { return dir / "user data" / "plu.dat"; }

    fs::path dir;
    FakeUi ui;
    PlaceTables places;
};

TEST_F(PlacesEditorTest, OpensOnTheUserPageWithItsGuideAndWalksToTheStandardPlaces) {
    auto e = Open();
    Notebook& nb = e->Get<Notebook>("nbExpert");
    EXPECT_EQ(e->Caption(), "Place Location Database");
    EXPECT_EQ(nb.PageIndex(), llUser);
    EXPECT_EQ(e->GuideNumber(), 20000);
    // The first page has no Back, and New is offered only on the last page.
    EXPECT_FALSE(e->Get<Button>("sbBack").Enabled());
    EXPECT_TRUE(e->Get<Button>("sbNext").Enabled());
    EXPECT_FALSE(e->Get<Button>("sbExpertNew").Enabled());
    e->Get<Button>("sbNext").Click();
    EXPECT_EQ(nb.PageIndex(), llUpdated);
    EXPECT_EQ(e->GuideNumber(), 20010);
    EXPECT_TRUE(e->Get<Button>("sbBack").Enabled());
    EXPECT_FALSE(e->Get<Button>("sbNext").Enabled());
    EXPECT_TRUE(e->Get<Button>("sbExpertNew").Enabled());
    e->Get<Button>("sbExpertNew").Click();
    EXPECT_EQ(nb.PageIndex(), llUser);

    // `GoToPage` jumps straight to a page; the navigator then works on the standard table shown
    // there.
    e->GoToPage(llUpdated);
    EXPECT_EQ(nb.PageIndex(), llUpdated);
    EXPECT_EQ(e->Navigator().Table(), &places.taPll);
    const Grid& g = e->Get<Grid>("dbgPll");
    std::vector<std::string> titles;
    for (const GridColumn& c : g.Columns()) titles.push_back(c.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Place", "Longitude", "Latitude", "Time +/-GMT~+/-", "Time +/-GMT~Hrs",
                                                "Time +/-GMT~Mins", "Time Zone"}));
    // The pick list shows "+" and "-" but stores 1 and -1 in `PlusMinus`.
    EXPECT_EQ(g.ColumnOf("PlusMinus")->pickList, (std::vector<ComboItem>{{"+", 1}, {"-", -1}}));
    EXPECT_EQ(e->Get<Action>("acTestFormat").Hint(), kTestFormatHint);
}

TEST_F(PlacesEditorTest, ANewPlaceStartsPlusZeroZero) {
    auto e = Open();
    e->Get<Action>("acInsert").Execute();
    MemTable& t = places.taPlu;
    // A new row defaults to sign 1 with 0 hours and 0 minutes, which `PlusMinusText` shows as "+".
    EXPECT_EQ(t.FieldByName("PlusMinus").AsInteger(), 1);
    EXPECT_EQ(t.FieldByName("Hours").AsInteger(), 0);
    EXPECT_EQ(t.FieldByName("Mins").AsInteger(), 0);
    EXPECT_EQ(PlusMinusText(t.FieldByName("PlusMinus").AsInteger()), "+");
}

TEST_F(PlacesEditorTest, AcceptWritesOnlyTheUserPlacesAndCloses) {
    auto e = Open();
    TypeUserPlace(*e, "Office");
    // This standard-table edit is posted, yet Accept must still leave the standard file unwritten.
    places.taPll.Edit();
    places.taPll.FieldByName("Hours").SetInteger(11);
    places.taPll.Post();
    // The User row is still unposted and its folder does not exist yet; Accept must post the row
    // and create the folder to write "Office".
    e->Get<Action>("acAccept").Execute();
    EXPECT_TRUE(e->Closed());
    EXPECT_EQ(e->Result(), ModalResult::Ok);
    EXPECT_EQ(Names(User()), std::vector<std::string>{"Office"});
    EXPECT_FALSE(fs::exists(Standard())) << "the standard places reach their file only through Save";
    EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(PlacesEditorTest, SaveWritesBothAndStaysOpen) {
    auto e = Open();
    TypeUserPlace(*e, "Office");
    fs::create_directories(Standard().parent_path());
    e->Get<Action>("acSave").Execute();
    EXPECT_FALSE(e->Closed());
    EXPECT_EQ(Names(User()), std::vector<std::string>{"Office"});
    EXPECT_EQ(Names(Standard()), std::vector<std::string>{"Sydney"});
}

TEST_F(PlacesEditorTest, CancelWritesNothingButTheTablesKeepTheEdits) {
    auto e = Open();
    TypeUserPlace(*e, "Office");
    e->Get<Action>("acExit").Execute();
    EXPECT_TRUE(e->Closed());
    EXPECT_EQ(e->Result(), ModalResult::Cancel);
    EXPECT_FALSE(fs::exists(User()));
    EXPECT_FALSE(fs::exists(Standard()));
    // After Cancel the typed row is in Browse state with one record, so it was posted in memory
    // rather than discarded; only the files are untouched.
    ASSERT_EQ(places.taPlu.State(), TableState::Browse);
    ASSERT_EQ(places.taPlu.RecordCount(), 1);
    EXPECT_EQ(places.taPlu.FieldByName("Place").AsString(), "Office");
}

TEST_F(PlacesEditorTest, AFailedWriteNamesTheFileAndKeepsTheWindowAndTheEdits) {
    auto e = Open();
    TypeUserPlace(*e, "Office");
    // The folder exists, so the failure comes from the injected `ENOSPC` and not from a missing
    // path.
    fs::create_directories(User().parent_path());
    SetWriteFault(ENOSPC);
    e->Get<Action>("acAccept").Execute();
    SetWriteFault(0);
    EXPECT_FALSE(e->Closed());
    const auto errors = ui.Texts(UiCallKind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(User().string()), std::string::npos) << errors[0];
    // A failed write leaves no user file behind.
    EXPECT_FALSE(fs::exists(User()));
    ASSERT_EQ(places.taPlu.RecordCount(), 1);
    // Once there is room again the same Accept saves and closes.
    e->Get<Action>("acAccept").Execute();
    EXPECT_TRUE(e->Closed());
    EXPECT_EQ(Names(User()), std::vector<std::string>{"Office"});
}

TEST_F(PlacesEditorTest, TestFormatNamesEveryBadRowOfBothPages) {
    auto e = Open();
    // A latitude in degree-minute form with a hemisphere letter passes the check, so both places
    // are counted as valid.
    Add(places.taPlu, "Home", "-0.1276", "51\u00B030'N", 1, 0, 0);
    EXPECT_NE(e->TestFormat().find("All 2 places have their coordinates in a valid format."), std::string::npos);
    EXPECT_EQ(ui.Texts(UiCallKind::Information).size(), 1u);

    Add(places.taPlu, "Atlantis", "200", "95", 1, 0, 0);
    Add(places.taPll, "Nowhere", "", "12x", 1, 0, 0);
    // A row with no name and no latitude must still be reported, by its page and row number.
    Add(places.taPlu, "", "1", "", -1, 0, 0);
    ui.ClearCalls();
    e->Get<Action>("acTestFormat").Execute();
    const auto errors = ui.Texts(UiCallKind::Error);
    ASSERT_EQ(errors.size(), 1u);
    const std::string& m = errors[0];
    // Atlantis, Nowhere and the unnamed row fail; Home and Sydney pass and must not be named in
    // the message.
    EXPECT_NE(m.find("3 places need correcting"), std::string::npos) << m;
    EXPECT_NE(m.find("User \"Atlantis\": latitude \"95\" is beyond 90 degrees; longitude \"200\" is beyond 180 degrees"),
              std::string::npos)
        << m;
    EXPECT_NE(m.find("Updated \"Nowhere\": latitude \"12x\" is not a coordinate"), std::string::npos) << m;
    EXPECT_NE(m.find("no longitude"), std::string::npos) << m;
    EXPECT_NE(m.find("User row 1 (no name)"), std::string::npos) << m;
    EXPECT_EQ(m.find("Home"), std::string::npos) << m;
    EXPECT_EQ(m.find("Sydney"), std::string::npos) << m;
}

TEST_F(PlacesEditorTest, TheWorldCoordinatesPageShowsThePlaceLinksFile) {
    // The links file is written before `Open` because the editor loads it when it is built.
    std::ofstream(dir / "placelnk.rtf") << "{\\rtf1\\ansi Find a place on a map.\\par}";
    auto e = Open();
    EXPECT_NE(e->Get<RichEdit>("redLinks").Text().PlainText().find("Find a place on a map."), std::string::npos);
    EXPECT_TRUE(e->Get<RichEdit>("redLinks").ReadOnly());
}

TEST_F(PlacesEditorTest, RunIsTrueOnlyWhenAccepted) {
    PlacesEditorSetup s;
    s.userFile = User().string();
    s.standardFile = Standard().string();
    // -2 is not a page index, so the check below fails if the modal callback never runs.
    int shownPage = -2;
    // The callback takes the place of the modal loop: it records the page shown first, then
    // accepts.
    ui.onShowModal = [&](ModalForm& f) {
        auto& e = dynamic_cast<TFWizLL&>(f);
        shownPage = e.Get<Notebook>("nbExpert").PageIndex();
        e.Get<Action>("acAccept").Execute();
        return true;
    };
    // The last argument is the starting page; accepting makes `RunPlacesEditor` return true.
    EXPECT_TRUE(RunPlacesEditor(places.taPll, places.taPlu, ui, s, llUpdated));
    EXPECT_EQ(shownPage, llUpdated);
    ui.onShowModal = [&](ModalForm& f) {
        dynamic_cast<TFWizLL&>(f).Dismiss();
        return true;
    };
    // A start page of -1 is passed here, and a dismissed editor makes the run return false.
    EXPECT_FALSE(RunPlacesEditor(places.taPll, places.taPlu, ui, s, -1));
}

}  // namespace
}  // namespace clx

// The place tables read at start and the places editor from Tools.
#include <gtest/gtest.h>

#include <algorithm>

#include "dialogs/places_editor.h"
#include "engine/places.h"
#include "files/placefile.h"
#include "files/tablestream.h"
#include "platform/fileio.h"
#include "window_model_fixture.h"

namespace clx::testing {
namespace {

namespace fs = std::filesystem;

class MainWindowPlacesTest : public WindowModelFixture {
protected:
    // Resetting first destroys the previous window before the new one is built, so two windows
    // never exist at once.
    void Start() {
        w.reset();
        w = std::make_unique<TFMain>(Setup({}), ui);
        w->OpenStartDocument();
        w->Activate();
    }
    // Builds a setup only to read the configured path; no window is made.
    std::string UserPlacesFile() { return Setup({}).config.Files().userPlaces; }
};

TEST_F(MainWindowPlacesTest, TheStandardAndTheUserPlacesAreReadAtStart) {
    // Three user places with only a name, written where the start looks for them before the window
    // exists.
    MemTable mine{"taPlu"};
    DefinePlaceFields(mine);
    for (const char* name : {"Chambers", "Home", "Office"}) {
        mine.Append();
        mine.FieldByName("Place").SetString(name);
        mine.Post();
    }
    fs::create_directories(fs::path(UserPlacesFile()).parent_path());
    WriteFileAtomic(UserPlacesFile(), SaveToStream(mine));
    Start();
    EXPECT_TRUE(ui.Texts(UiCallKind::Error).empty());
    EXPECT_EQ(w->Session().Places().taPlu.RecordCount(), 3);
    EXPECT_GT(w->Session().Places().taPll.RecordCount(), 300) << "the factory standard places";
    // The zone choices are drawn from both the user and the standard tables; New York's standard
    // offset of -300 minutes is five hours behind UTC.
    const std::vector<PlaceZone> zones = PlaceZoneChoices(w->Session().Places().taPlu, w->Session().Places().taPll);
    EXPECT_TRUE(std::any_of(zones.begin(), zones.end(), [](const PlaceZone& z) {
        return z.place == "New York" && z.zone == "America/New_York" && z.standardOffsetMinutes == -300;
    }));

    // Cut inside the last place: the others load and the start says so once.
    const std::vector<uint8_t> image = SaveToStream(mine);
    // Dropping the last three bytes cuts the third record, so the first two load (2 records) and
    // one error names the file.
    WriteFileAtomic(UserPlacesFile(), std::span(image).first(image.size() - 3));
    ui.ClearCalls();
    Start();
    const auto errors = ui.Texts(UiCallKind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(UserPlacesFile()), std::string::npos) << errors[0];
    EXPECT_EQ(w->Session().Places().taPlu.RecordCount(), 2);
}

TEST_F(MainWindowPlacesTest, ToolsOpensThePlacesEditorOnTheSessionsTables) {
    Start();
    Action& a = w->Get<Action>("acEditPlaces");
    EXPECT_EQ(a.Caption(), "Edit Place Coordinates...");
    EXPECT_TRUE(a.Visible());
    EXPECT_TRUE(a.Enabled());
    // The editor's steps insert one place named Chambers and accept; the checks below find it both
    // in the file and in the session's table.
    ui.onShowModal = [](ModalForm& f) {
        auto& e = dynamic_cast<TFWizLL&>(f);
        e.Get<Action>("acInsert").Execute();
        e.Navigator().Table()->FieldByName("Place").SetString("Chambers");
        e.Accept();
        return true;
    };
    EXPECT_TRUE(a.Execute());
    EXPECT_TRUE(ui.Texts(UiCallKind::Error).empty());
    MemTable back{"taPlu"};
    DefinePlaceFields(back);
    // Read back into a fresh table with the same fields: the file holds just the one accepted row.
    ASSERT_TRUE(ReadPlaceFile(UserPlacesFile(), back));
    EXPECT_EQ(back.RecordCount(), 1);
    EXPECT_EQ(back.FieldByName("Place").AsString(), "Chambers");
    EXPECT_EQ(w->Session().Places().taPlu.RecordCount(), 1);
}

}  // namespace
}  // namespace clx::testing

// Tools, General Options... over the factory options: Apply writes the user's options and the
// window takes them at once; Cancel changes nothing.
#include <gtest/gtest.h>

#include "dialogs/general_options.h"
#include "window_model_fixture.h"

namespace clx::testing {
namespace {

// Each test builds its own window with Start and, before opening the options, installs the
// dialog's steps through Person.
class MainWindowOptionsTest : public WindowModelFixture {
protected:
    void Start() {
        w = std::make_unique<TFMain>(Setup({}), ui);
        w->OpenStartDocument();
        w->Activate();
    }
    // Installs the modal handler that the options action reaches: it records the tab the dialog
    // opened on before running the given steps, so tabs gains one entry per opening.
    void Person(std::function<void(TFdcopt&)> doings) {
        ui.onShowModal = [this, doings](ModalForm& f) {
            auto& d = dynamic_cast<TFdcopt&>(f);
            tabs.push_back(d.Tab());
            doings(d);
            return true;
        };
    }
    // Returns a placeholder when the grid has no column for the field, so a missing column fails
    // the comparison instead of dereferencing null.
    std::string Title(const char* grid, const char* field) {
        const GridColumn* c = w->Get<Grid>(grid).ColumnOf(field);
        return c ? c->title : std::string("(none)");
    }
    std::filesystem::path UserOptions() const { return dir / "config" / "chronolex" / "options.dcz"; }
    std::vector<int> tabs;
};

TEST_F(MainWindowOptionsTest, ApplyWritesTheOptionsAndTheWindowFollowsThem) {
    Start();
    ASSERT_TRUE(w->Get<Action>("acOptions").Enabled());
    EXPECT_EQ(w->Cfg().DateEntryFormat(), "mm/dd/yyyy") << "the factory choice is the system's (en-US here)";
    EXPECT_EQ(Title("dbgOne", "DFrom"), "From~mm/dd/yyyy");
    Person([](TFdcopt& d) {
        EXPECT_EQ(d.Get<ComboBox>("edDEF").Items()[0].text, "Use the system's setting (mm/dd/yyyy)");
        // Index 2 is the dd/mm/yyyy entry format, index 0 being the system's setting; the written
        // header stores the index itself, 2.
        d.Get<ComboBox>("edDEF").UserSetItemIndex(2);
        // Index 6 shows as FirstDayOfWeek 7, Sunday, on the calendar, while the file keeps 6.
        d.Get<ComboBox>("edCalDayOfWeek").UserSetItemIndex(6);
        d.Get<ComboBox>("dbcDpy").UserSetItemIndex(4);
        // On the Repeat tab a new series title is posted to the dialog's table; after Apply it
        // appears among the window's series title choices.
        d.SelectTab(goRepeat);
        d.Get<Grid>("dbgAno").Enter();
        d.Get<Action>("acInsert").Execute();
        d.NavTable()->FieldByName("Format").SetString("Instalment %n of %q");
        d.Get<Action>("acPost").Execute();
        d.Get<Button>("bbApply").Click();
    });
    EXPECT_TRUE(w->Get<Action>("acOptions").Execute());
    EXPECT_TRUE(ui.Texts(UiCallKind::Error).empty());
    EXPECT_EQ(w->Cfg().DateEntryFormat(), "dd/mm/yyyy");
    EXPECT_EQ(w->Cfg().DateDisplayFormat(), "ddd dd/mm/yyyy");
    EXPECT_EQ(w->Session().Context().dateEntryFormat, "dd/mm/yyyy");
    EXPECT_EQ(Title("dbgOne", "DFrom"), "From~dd/mm/yyyy");
    EXPECT_EQ(w->Session().DaysPerYearType(), 4);
    EXPECT_EQ(w->Get<Calendar>("mcal1").FirstDayOfWeek(), 7) << "Sunday";
    const auto& titles = w->Get<ComboBox>("edRcrSeriesTitle").Items();
    EXPECT_TRUE(std::any_of(titles.begin(), titles.end(),
                            [](const ComboItem& i) { return i.text == "Instalment %n of %q"; }));
    ASSERT_TRUE(std::filesystem::exists(UserOptions()));
    Options written;
    // Reading the written file back shows what Apply stored, not only what the window took.
    ASSERT_TRUE(LoadOptions(written, UserOptions(), {}).Loaded());
    EXPECT_EQ(written.header.dateEntryFormat, 2);
    EXPECT_EQ(written.header.firstDayOfWeek, 6);

    // The next opening starts on the tab shown last; the locale's day puts the calendar back.
    Person([](TFdcopt& d) {
        d.Get<ComboBox>("edCalDayOfWeek").UserSetItemIndex(7);
        d.Get<Button>("bbApply").Click();
    });
    w->Get<Action>("acOptions").Execute();
    // The first opening started on General; the second starts on Repeat, the tab the first one
    // left selected.
    EXPECT_EQ(tabs, (std::vector<int>{goGeneral, goRepeat}));
    EXPECT_EQ(w->Get<Calendar>("mcal1").FirstDayOfWeek(), 0);
}

TEST_F(MainWindowOptionsTest, CancelChangesNeitherTheWindowNorAnyFile) {
    Start();
    Person([](TFdcopt& d) {
        d.Get<ComboBox>("edDEF").UserSetItemIndex(3);
        d.Get<Button>("bbCancel").Click();
    });
    w->Get<Action>("acOptions").Execute();
    EXPECT_EQ(w->Cfg().DateEntryFormat(), "mm/dd/yyyy");
    // Cancel leaves the installed options at the factory index 0 and writes no user file.
    EXPECT_EQ(w->Session().InstalledOptions()->header.dateEntryFormat, 0);
    EXPECT_FALSE(std::filesystem::exists(UserOptions()));
}

}  // namespace
}  // namespace clx::testing

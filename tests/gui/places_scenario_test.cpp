// A place of the user's own typed into the places editor as a person does: Tools, "Edit Place
// Coordinates...", a row added on the "User" page, its cells typed and its sign chosen with the
// keyboard, then Accept; the place is in plu.dat and in the program's place tables.
#include <QComboBox>
#include <QHeaderView>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>

#include "engine/places.h"
#include "files/placefile.h"
#include "window_fixture.h"

namespace clx::gui {
namespace {

using testing::WhenModal;

// Adds two lookups to the window fixture: a Tools menu entry found by its text, and a grid column
// found by its title.
class PlacesScenario : public testing::WindowFixture {
protected:
    // The Tools menu's entry, as a person picks it.
    QAction* ToolsEntry(const QString& text) {
        // Menu titles are compared with '&' removed, so a title with a mnemonic still matches; the
        // first Tools entry with exactly this text wins, else nullptr.
        for (QAction* top : w->menuBar()->actions()) {
            if (!top->menu() || top->text().remove('&') != "Tools") continue;
            for (QAction* a : top->menu()->actions())
                if (a->text() == text) return a;
        }
        return nullptr;
    }
    // Headers may span several lines; only the last line is compared with the title, and -1 comes
    // back when no column has it.
    static int ColumnTitled(QTableView* grid, const QString& title) {
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            if (grid->model()->headerData(c, Qt::Horizontal).toString().split('\n').last() == title) return c;
        return -1;
    }
};

TEST_F(PlacesScenario, AUserPlaceTypedInTheGridIsSavedByAccept) {
    Start();
    QAction* entry = ToolsEntry("Edit Place Coordinates...");
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->isVisible());
    ASSERT_TRUE(entry->isEnabled());
    const int standard = w->Model().Session().Places().taPll.RecordCount();
    // The standard place table is loaded before the editor opens; its count is needed later for
    // Test Format's total.
    ASSERT_GT(standard, 300);

    QString title;
    bool done = false;
    WhenModal("TFWizLL", [&](QWidget* editor) {
        title = editor->windowTitle();
        auto* grid = editor->findChild<QTableView*>("dbgPlu");
        ASSERT_NE(grid, nullptr);
        ASSERT_TRUE(grid->isVisible()) << "the editor opens on the User page";
        const QByteArray shots = qgetenv("CLX_SCREENSHOTS");
        grid->setFocus();
        // The grid has the focus first so that the editor's Insert adds the row there; the new row
        // becomes the current one.
        editor->findChild<QAction*>("acInsert")->trigger();
        QApplication::processEvents();
        const int row = grid->currentIndex().row();
        ASSERT_GE(row, 0);
        auto cell = [&](const char* t) { return grid->model()->index(row, ColumnTitled(grid, t)); };
        // A new row starts with the sign + and 0 hours.
        EXPECT_EQ(cell("+/-").data().toString(), "+");
        EXPECT_EQ(cell("Hrs").data().toString(), "0");
        TypeIn(grid, cell("Place"), "Chambers", Qt::Key_Tab);
        TypeIn(grid, cell("Longitude"), "-74.0060", Qt::Key_Tab);
        TypeIn(grid, cell("Latitude"), "40\u00B043'N", Qt::Key_Tab);
        // The sign from its drop-down, with the keyboard.
        const QRect r = grid->visualRect(cell("+/-"));
        // A click makes the cell current, and a double-click opens its editor, which then takes
        // the focus.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, r.center());
        QApplication::processEvents();
        auto* sign = qobject_cast<QComboBox*>(QApplication::focusWidget());
        ASSERT_NE(sign, nullptr) << "the +/- column is edited with a drop-down";
        EXPECT_EQ(sign->count(), 2);
        while (sign->currentText() != "-" && sign->currentIndex() + 1 < sign->count()) QTest::keyClick(sign, Qt::Key_Down);
        QTest::keyClick(sign, Qt::Key_Tab);
        QApplication::processEvents();
        TypeIn(grid, cell("Hrs"), "5", Qt::Key_Tab);
        // Return after the last cell posts the row.
        TypeIn(grid, cell("Time Zone"), "America/New_York", Qt::Key_Return);
        EXPECT_TRUE(messages.empty()) << messages.front();
        EXPECT_EQ(cell("+/-").data().toString(), "-");

        // Test Format finds nothing to correct in this place or the standard ones.
        editor->findChild<QAction*>("acTestFormat")->trigger();
        EXPECT_TRUE(WaitFor([&] { return !messages.empty(); }));
        if (!messages.empty()) {
            // The count is the standard places plus the one just typed.
            EXPECT_EQ(messages.back(), "All " + std::to_string(standard + 1) +
                                           " places have their coordinates in a valid format.");
        }

        // Screenshots only: Next shows the updated page, then the second tab is clicked, and then
        // the first again, leaving the editor on the tab it opened with.
        if (!shots.isEmpty()) {
            editor->grab().save(QString(shots) + "/50-PlacesUser.png");
            QTest::mouseClick(editor->findChild<QPushButton*>("sbNext"), Qt::LeftButton);
            editor->grab().save(QString(shots) + "/51-PlacesUpdated.png");
            QTabBar* tabs = editor->findChild<QTabWidget*>("pcPlaces")->tabBar();
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
            QApplication::processEvents();
            editor->grab().save(QString(shots) + "/52-PlacesWorldCoordinates.png");
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
        }
        auto* links = editor->findChild<QTextEdit*>("redLinks");
        ASSERT_NE(links, nullptr);
        EXPECT_TRUE(links->toPlainText().contains("decimal degrees")) << links->toPlainText().toStdString();
        editor->findChild<QAction*>("acAccept")->trigger();
        done = true;
    });
    entry->trigger();
    // Accept ends the editor's modal loop; waiting for both the flag and the absence of a modal
    // widget keeps the checks below from running while it is still open.
    EXPECT_TRUE(WaitFor([&] { return done && QApplication::activeModalWidget() == nullptr; }));
    EXPECT_EQ(title, "Place Location Database");

    // plu.dat is read afresh into a table given the place fields, so the checks look at the file
    // rather than at memory.
    MemTable saved{"taPlu"};
    DefinePlaceFields(saved);
    ASSERT_TRUE(ReadPlaceFile(w->Model().Cfg().Files().userPlaces, saved));
    ASSERT_EQ(saved.RecordCount(), 1);
    EXPECT_EQ(saved.FieldByName("Place").AsString(), "Chambers");
    EXPECT_EQ(saved.FieldByName("Long").AsString(), "-74.0060");
    EXPECT_EQ(saved.FieldByName("Lat").AsString(), "40\u00B043'N");
    // The sign chosen as - is stored as -1.
    EXPECT_EQ(saved.FieldByName("PlusMinus").AsInteger(), -1);
    EXPECT_EQ(saved.FieldByName("Hours").AsInteger(), 5);
    EXPECT_EQ(saved.FieldByName(std::string(kPlaceZoneField)).AsString(), "America/New_York");

    PlaceTables& places = w->Model().Session().Places();
    ASSERT_EQ(places.taPlu.RecordCount(), 1);
    EXPECT_EQ(places.taPlu.FieldByName("Place").AsString(), "Chambers");
    const std::vector<PlaceZone> zones = PlaceZoneChoices(places.taPlu, places.taPll);
    ASSERT_FALSE(zones.empty());
    // The user place comes first among the choices; -300 is the sign -1 times 5 hours, counted in
    // minutes.
    EXPECT_EQ(zones.front(), (PlaceZone{"Chambers", "America/New_York", -300, true}));
}

}  // namespace
}  // namespace clx::gui

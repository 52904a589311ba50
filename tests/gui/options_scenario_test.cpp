// Tools, General Options... in the real window: the date entry format chosen with the keyboard,
// Apply, and the Interval grid takes dates in the new order; the options file is written.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

#include "dialogs/general_options.h"
#include "files/options.h"
#include "window_fixture.h"

namespace clx::gui {
namespace {

using testing::WhenModal;
namespace fs = std::filesystem;

// Adds nothing to the window fixture; it only gives these tests their own suite name.
class OptionsScenario : public testing::WindowFixture {};

// Searches every QAction below the dialog, at any depth, and returns the first whose object name
// matches, or nullptr when none does.
QAction* DialogAction(QWidget* dialog, const char* name) {
    for (QAction* a : dialog->findChildren<QAction*>())
        if (a->objectName() == name) return a;
    return nullptr;
}

TEST_F(OptionsScenario, DayMonthYearChosenAndAppliedIsHowTheGridsTakeDates) {
    Start(DemoCopy());
    ShowPage(shInterval, "CalcMain");
    // Before the change, the grid's first From date has exactly two slashes, in the format the
    // copied demonstration opens with.
    EXPECT_TRUE(Cell("dbgOne", 0, "DFrom").count('/') == 2);
    bool navigatorFollowed = false;
    QString systemChoice;
    WhenModal("TFdcopt", [&](QWidget* d) {
        EXPECT_EQ(d->windowTitle(), "General Options");
        auto* tabs = d->findChild<QTabWidget*>("pc1");
        ASSERT_NE(tabs, nullptr);
        EXPECT_EQ(tabs->count(), 4);
        const QByteArray shots = qgetenv("CLX_SCREENSHOTS");
        if (!shots.isEmpty()) {
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                QApplication::processEvents();
                d->grab().save(QString(shots) + QString("/50-Options-%1.png").arg(i));
            }
        }
        // The navigator follows the grid that has the focus.
        tabs->setCurrentIndex(goChronology);
        QAction* insert = DialogAction(d, "acInsert");
        ASSERT_NE(insert, nullptr);
        const bool before = insert->isEnabled();
        auto* formats = d->findChild<QTableView*>("dbgFmt");
        QTest::mouseClick(formats->viewport(), Qt::LeftButton, {}, formats->visualRect(formats->model()->index(0, 0)).center());
        QApplication::processEvents();
        // True only if Insert went from disabled to enabled, so the click on the formats grid is
        // what moved the navigator onto that grid.
        navigatorFollowed = !before && insert->isEnabled();

        tabs->setCurrentIndex(goGeneral);
        auto* def = d->findChild<QComboBox*>("edDEF");
        ASSERT_NE(def, nullptr);
        systemChoice = def->itemText(0);
        def->setFocus();
        QApplication::processEvents();
        while (def->currentIndex() < 2) QTest::keyClick(def, Qt::Key_Down);
        EXPECT_EQ(def->currentText(), "dd/mm/yyyy");
        EXPECT_TRUE(d->findChild<QLabel*>("laDateExample")->text().startsWith("Dates are typed and shown as dd/mm/yyyy"));
        QTest::mouseClick(d->findChild<QPushButton*>("bbApply"), Qt::LeftButton);
    });
    Trigger("acOptions");
    // The dialog's callback runs inside its modal loop; the checks below need that loop to have
    // ended after Apply.
    EXPECT_TRUE(WaitFor([] { return QApplication::activeModalWidget() == nullptr; }));
    EXPECT_TRUE(navigatorFollowed);
    EXPECT_EQ(systemChoice, "Use the system's setting (mm/dd/yyyy)");
    EXPECT_TRUE(messages.empty()) << messages.front();

    // The grid's title and cells follow, and a date typed day first is read day first.
    auto* grid = W<QTableView>("dbgOne");
    const int from = Column("dbgOne", "DFrom");
    EXPECT_TRUE(grid->model()->headerData(from, Qt::Horizontal).toString().contains("dd/mm/yyyy"));
    Focus(grid);
    // 13 cannot be a month, so 13/12/2026 reads as 13 December 2026 only when the day comes first.
    TypeInCell("dbgOne", 0, "DFrom", "13/12/2026");
    MemTable& one = w->Model().Doc().Table("taOne");
    EXPECT_EQ(std::get<double>(one.RowValues(0)[static_cast<size_t>(one.FieldIndex("DFrom"))]), EncodeDate(2026, 12, 13));
    EXPECT_EQ(Cell("dbgOne", 0, "DFrom"), "13/12/2026");

    // Apply also writes the options file under the fixture's folder; loading it back shows that
    // the chosen index was saved.
    const fs::path file = dir / "config" / "chronolex" / "options.dcz";
    ASSERT_TRUE(fs::exists(file));
    Options written;
    ASSERT_TRUE(LoadOptions(written, file, {}).Loaded());
    EXPECT_EQ(written.header.dateEntryFormat, 2);
}

}  // namespace
}  // namespace clx::gui

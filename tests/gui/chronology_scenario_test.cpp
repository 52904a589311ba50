// Chronology events typed through the entry editor as a person does: the zone added in the
// editor's zones grid, each event's date, time and zone typed and chosen with the keyboard, and
// the time here read back from the sheet's grid.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>

#include <cstdlib>

#include "window_fixture.h"
#include "platform/format.h"
#include "sheets/chronology_sheet.h"

namespace clx::gui {
namespace {

using testing::WhenModal;

class ChronologyScenario : public testing::WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        // The machine's clock is London's.
        if (const char* tz = std::getenv("TZ")) oldTz = tz;
        ::setenv("TZ", "Europe/London", 1);
    }
    void TearDown() override {
        WindowFixture::TearDown();
        if (oldTz) ::setenv("TZ", oldTz->c_str(), 1);
        else ::unsetenv("TZ");
    }
    static void ClickTab(QWidget* dialog, int index) {
        QTabBar* bar = dialog->findChild<QTabWidget*>("pcChr")->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        QApplication::processEvents();
    }
    // Click into a field (a line or a memo), replace its text and Tab out.
    static void TypeInto(QWidget* dialog, const char* name, const QString& text) {
        QWidget* field = dialog->findChild<QWidget*>(name);
        ASSERT_NE(field, nullptr) << name;
        QTest::mouseClick(field, Qt::LeftButton);
        if (auto* line = qobject_cast<QLineEdit*>(field)) line->selectAll();
        else if (auto* memo = qobject_cast<QPlainTextEdit*>(field)) memo->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QApplication::processEvents();
    }
    // An event at a time of the place's own clocks, through the editor's own widgets.
    static void TypeEvent(QWidget* dialog, const QString& isoDate, const QString& time, const QString& place,
                          const QString& what) {
        TypeInto(dialog, "edDate", isoDate);
        TypeInto(dialog, "edTime", time);
        TypeInto(dialog, "edName", what);
        auto* zone = dialog->findChild<QComboBox*>("cbZone");
        ASSERT_NE(zone, nullptr);
        ASSERT_TRUE(zone->isVisible());
        zone->setFocus();
        QTest::keyClick(zone, Qt::Key_Home);
        while (zone->currentText() != place && zone->currentIndex() + 1 < zone->count())
            QTest::keyClick(zone, Qt::Key_Down);
        QApplication::processEvents();
        EXPECT_EQ(zone->currentText(), place);
    }
    std::vector<QString> LocalTimes() {
        std::vector<QString> out;
        QAbstractItemModel* m = W<QTableView>("dbgChr")->model();
        for (int r = 0; r < m->rowCount(); ++r) out.push_back(Cell("dbgChr", r, "LocalDateTime"));
        return out;
    }

    std::optional<std::string> oldTz;
};

TEST_F(ChronologyScenario, NewYorkEventsSeenFromLondonInWinterAndInTheWeeksBetween) {
    Start();
    ShowPage(shChronology, "Zones");
    for (const char* box : {"cbUseTime", "cbZone"}) {
        auto* b = W<QCheckBox>(box);
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));   // on the box itself
        QApplication::processEvents();
        ASSERT_TRUE(b->isChecked()) << box;
    }
    ShowPage(shChronology, "ChrGrid");
    Focus(W<QTableView>("dbgChr"));

    QString explained;
    WhenModal("TFChrDet", [&](QWidget* editor) {
        EXPECT_EQ(editor->windowTitle(), "Chronology");
        // The zone first, on the zones tab.
        ClickTab(editor, 1);
        auto* zones = editor->findChild<QTableView*>("dbgZon");
        ASSERT_NE(zones, nullptr);
        ASSERT_TRUE(zones->isVisible());
        zones->setFocus();
        editor->findChild<QAction*>("acInsert")->trigger();
        QApplication::processEvents();
        const int at = zones->currentIndex().row();
        ASSERT_GE(at, 0);
        auto column = [zones](const QString& title) {
            for (int c = 0; c < zones->model()->columnCount(); ++c)
                if (zones->model()->headerData(c, Qt::Horizontal).toString().startsWith(title)) return c;
            return -1;
        };
        TypeIn(zones, zones->model()->index(at, column("Location")), "New York", Qt::Key_Tab);
        TypeIn(zones, zones->model()->index(at, column("Time Zone")), "America/New_York", Qt::Key_Return);
        editor->findChild<QAction*>("acInsert")->trigger();
        QApplication::processEvents();
        const int sydney = zones->currentIndex().row();
        TypeIn(zones, zones->model()->index(sydney, column("Location")), "Sydney", Qt::Key_Tab);
        TypeIn(zones, zones->model()->index(sydney, column("Time Zone")), "Australia/Sydney", Qt::Key_Return);
        EXPECT_TRUE(messages.empty()) << messages.front();

        // The event the navigator's Insert started; with Auto Insert ticked, Tab out of the
        // footnote starts the next one with the caret in its date.
        ClickTab(editor, 0);
        TypeEvent(editor, "2026-01-15", "17:05", "New York", "Email from counsel");
        auto* autoInsert = editor->findChild<QCheckBox*>("cbAutoInsert");
        QTest::mouseClick(autoInsert, Qt::LeftButton, {}, QPoint(8, autoInsert->height() / 2));
        ASSERT_TRUE(autoInsert->isChecked());
        TypeInto(editor, "edMemo", "Bundle p. 12");
        EXPECT_EQ(QApplication::focusWidget(), editor->findChild<QWidget*>("edDate"));
        TypeEvent(editor, "2026-03-10", "17:05", "New York", "Reply from counsel");
        TypeInto(editor, "edMemo", "Bundle p. 14");
        // Sydney in its winter, London in its summer: nine hours back.
        TypeEvent(editor, "2026-07-15", "10:00", "Sydney", "Hearing in Sydney");
        explained = editor->findChild<QLabel*>("laExplain")->text();
        if (const QByteArray shots = qgetenv("CLX_SCREENSHOTS"); !shots.isEmpty()) {
            editor->grab().save(QString(shots) + "/40-ChronologyEditor.png");
            ClickTab(editor, 1);
            editor->grab().save(QString(shots) + "/41-ChronologyEditorZones.png");
            ClickTab(editor, 0);
        }
        editor->findChild<QAction*>("acExit")->trigger();
    });
    Trigger("acGenInsert");
    ASSERT_TRUE(WaitFor([] { return QApplication::activeModalWidget() == nullptr; }));
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_TRUE(explained.contains("2026-07-15 10:00 in Sydney (Australia/Sydney")) << explained.toStdString();
    EXPECT_TRUE(explained.contains("2026-07-15 01:00 here (Europe/London")) << explained.toStdString();

    // The grid shows each event at London's time: five hours on in winter, four in the weeks
    // when New York has changed its clocks and London has not.
    const std::vector<QString> shown = LocalTimes();
    ASSERT_EQ(shown.size(), 3u);
    auto at = [this](int d, int m, int y, int h) {
        return QString::fromStdString(FormatDateTime(w->Model().Cfg().DateEntryFormat() + " hh:nn",
                                                     EncodeDate(y, m, d) + (h * 60 + 5) / 1440.0, Locale::Default()));
    };
    EXPECT_TRUE(shown[0].endsWith(at(15, 1, 2026, 22))) << shown[0].toStdString();
    EXPECT_TRUE(shown[1].endsWith(at(10, 3, 2026, 21))) << shown[1].toStdString();
    const QString sydneyHere = QString::fromStdString(
        FormatDateTime(w->Model().Cfg().DateEntryFormat() + " hh:nn", EncodeDate(2026, 7, 15) + 1 / 24.0, Locale::Default()));
    EXPECT_TRUE(shown[2].endsWith(sydneyHere)) << shown[2].toStdString();

    // A double-click on a row opens the editor on that row.
    QString reopened;
    WhenModal("TFChrDet", [&](QWidget* editor) {
        reopened = editor->findChild<QPlainTextEdit*>("edName")->toPlainText();
        editor->findChild<QAction*>("acExit")->trigger();
    });
    auto* grid = W<QTableView>("dbgChr");
    const QRect first = grid->visualRect(grid->model()->index(0, Column("dbgChr", "Name")));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, first.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, first.center());
    ASSERT_TRUE(WaitFor([] { return QApplication::activeModalWidget() == nullptr; }));
    EXPECT_EQ(reopened, "Email from counsel");
}

}  // namespace
}  // namespace clx::gui

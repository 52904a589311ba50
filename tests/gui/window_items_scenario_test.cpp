// Smaller things of the main window as a person meets them: the tab bar on a small screen,
// menus without blank entries, no dead Spelling button, help without a browser, the Easter
// dates on the clipboard and what an export or a copy says it did.
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>

#include <fstream>

#include "window_fixture.h"

namespace clx::gui::testing {
namespace {

class WindowItems : public WindowFixture {
protected:
    static void Choose(QComboBox* combo, const char* text) {
        const int i = combo->findText(text);
        ASSERT_GE(i, 0) << text;
        combo->setCurrentIndex(i);
        emit combo->activated(i);
    }
};

// The window comes back where it was, to the pixel (the title bar is not added again at each
// start), and a place from a larger screen is brought within this one, whole.
TEST(WindowPlace, KeepsItsPlaceOrComesWithinTheScreen) {
    const QRect screen(0, 0, 1366, 768), small(0, 0, 1024, 600);
    struct Case { QRect saved, avail, want; } cases[] = {
        {{200, 150, 900, 500}, screen, {200, 150, 900, 500}},     // fits: unchanged
        {{200, 150, 1180, 720}, screen, {182, 44, 1180, 720}},    // runs off the bottom and right
        {{200, 150, 1180, 720}, small, {4, 32, 1016, 564}},       // larger than the screen
        {{3000, 2000, 800, 500}, screen, {283, 148, 800, 500}},   // on a screen no longer there
        {{}, screen, {4, 32, 1180, 720}},                          // never saved
    };
    for (const Case& c : cases) EXPECT_EQ(WindowPlace(c.saved, c.avail), c.want) << c.saved.x() << "," << c.saved.y();
}

// At 1024 by 600 every tab sits inside the bar, whole, without scroll buttons; the window is
// not forced larger than the screen, and Start and Interval are reached with a click.
TEST_F(WindowItems, EveryTabIsInSightAt1024By600) {
    Start(DemoCopy());
    w->BuildAllSheets();
    w->resize(1024, 600);
    QApplication::processEvents();
    const QSize least = w->minimumSizeHint().expandedTo(w->minimumSize());
    EXPECT_LE(least.width(), 1024);
    EXPECT_LE(least.height(), 600);
    EXPECT_EQ(w->size(), QSize(1024, 600));
    const QByteArray shots = qgetenv("CLX_SCREENSHOTS");
    if (!shots.isEmpty()) w->grab().save(QString(shots) + "/30-Window1024x600.png");
    QTabBar* bar = W<QTabWidget>("pc1")->tabBar();
    for (QToolButton* b : bar->findChildren<QToolButton*>()) EXPECT_FALSE(b->isVisible()) << "scroll buttons";
    for (int i = 0; i < bar->count(); ++i) {
        if (!bar->isTabVisible(i)) continue;
        EXPECT_TRUE(bar->rect().contains(bar->tabRect(i))) << bar->tabToolTip(i).toStdString();
        EXPECT_FALSE(bar->tabToolTip(i).isEmpty()) << "the whole caption on hover";
        EXPECT_GE(bar->tabRect(i).width(), bar->fontMetrics().horizontalAdvance(bar->tabText(i)))
            << bar->tabText(i).toStdString() << " is cut at 1024 wide";
    }
    ClickTab(shInterval);
    EXPECT_EQ(w->Model().Sheet(), shInterval);
    ClickTab(shStart);
    EXPECT_EQ(w->Model().Sheet(), shStart);
    ClickTab(shNotes);
    EXPECT_EQ(w->Model().Sheet(), shNotes);
}

// Every entry of every menu has a caption, and the File and Tools sub-menus are named.
TEST_F(WindowItems, MenusHaveNoBlankEntries) {
    Start(DemoCopy());
    std::function<void(QMenu*, const std::string&)> walk = [&](QMenu* menu, const std::string& path) {
        for (QAction* a : menu->actions()) {
            if (a->isSeparator()) continue;
            const std::string caption = a->text().toStdString();
            EXPECT_FALSE(a->text().trimmed().isEmpty()) << path << " has a blank entry (" << a->objectName().toStdString() << ")";
            if (a->menu()) walk(a->menu(), path + " > " + caption);
        }
    };
    QStringList titles;
    for (QAction* top : w->menuBar()->actions())
        if (top->menu()) {
            titles << top->text();
            walk(top->menu(), top->text().toStdString());
        }
    EXPECT_TRUE(titles.contains("&File") && titles.contains("&Tools")) << titles.join(",").toStdString();
    EXPECT_NE(w->findChild<QMenu*>("mru1"), nullptr);
    EXPECT_EQ(w->findChild<QMenu*>("mru1")->title(), "Recent Files");
    EXPECT_EQ(w->findChild<QMenu*>("miTool")->title(), "Sheet");
}

// No spell checker, so no Spelling button on the Notes tool bar (nor anywhere else).
TEST_F(WindowItems, NoSpellingButtonWithoutASpellChecker) {
    Start(DemoCopy());
    ClickTab(shNotes);
    auto* bar = W<QToolBar>("_tbRed");
    ASSERT_NE(bar, nullptr);
    bool findShown = false;
    for (QAction* a : bar->actions()) {
        QWidget* face = bar->widgetForAction(a);
        const bool shown = a->isVisible() && face && face->isVisible();
        if (a->objectName() == "acSpell") EXPECT_FALSE(shown);
        if (a->objectName() == "acFindDlg") findShown = shown;
    }
    EXPECT_TRUE(findShown) << "the other word buttons stay";
    for (QToolButton* b : w->findChildren<QToolButton*>())
        EXPECT_FALSE(b->isVisible() && b->text() == "Spelling");
}

// F1 with no browser on the desktop: one attempt to open the page, then the manual's topic in
// the program's own viewer.
TEST_F(WindowItems, HelpWithoutABrowserShowsTheManualInsideTheProgram) {
    ASSERT_TRUE(fs::is_regular_file(std::string(CLX_BUILD_ROOT) + "/Help/chronolex.html"));
    Start(DemoCopy());
    ClickTab(shChronology);
    w->Ui().urlOpener = [this](const QUrl& u) {
        opened.push_back(u.toString().toStdString());
        return false;   // no browser
    };
    QString shownText, source;
    WhenModal("TFHelpViewer", [&](QWidget* d) {
        auto* browser = d->findChild<QTextBrowser*>("tbHelp");
        ASSERT_NE(browser, nullptr);
        source = browser->source().toString();
        shownText = browser->toPlainText();
        qobject_cast<QDialog*>(d)->reject();
    });
    QTest::keyClick(w.get(), Qt::Key_F1);
    QApplication::processEvents();
    EXPECT_EQ(opened.size(), 1u) << "one request, one attempt";
    EXPECT_TRUE(source.endsWith("chronolex.html")) << source.toStdString();
    EXPECT_FALSE(shownText.isEmpty());
    EXPECT_TRUE(messages.empty()) << messages.front();
}

// Calculate on the Easter page fills the list and puts the dates on the clipboard, one a line.
TEST_F(WindowItems, EasterDatesLandOnTheClipboard) {
    Start(DemoCopy());
    QGuiApplication::clipboard()->clear();
    ShowPage(shVarious, "Easter");
    auto type = [](QAbstractSpinBox* box, const char* text) {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Tab);
    };
    type(W<QAbstractSpinBox>("edEasterFirstYear"), "2030");
    type(W<QAbstractSpinBox>("edEasterYears"), "3");
    QTest::mouseClick(W<QPushButton>("sbEaster"), Qt::LeftButton);
    QApplication::processEvents();
    const QStringList lines = QGuiApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << QGuiApplication::clipboard()->text().toStdString();
    EXPECT_TRUE(lines[0].contains("2030") && lines[2].contains("2032")) << lines.join("|").toStdString();
    EXPECT_TRUE(W<QTextEdit>("redEaster")->toPlainText().contains("copied to the clipboard"));
}

// The Birthdays wizard: Copy to Clipboard says what it copied; the SYLK export starts with
// Launch Application unticked and says how many rows went into which file.
TEST_F(WindowItems, ExportsAndCopiesSayWhatTheyDid) {
    Start(DemoCopy());
    ClickTab(shBirthdays);
    const int rows = w->Model().Doc().Table("taSta").RecordCount();
    const QString slk = QString::fromStdString((dir / "people.slk").string());
    bool launchTicked = true;
    WhenModal("TFwizOut", [&](QWidget* wizard) {
        auto* combo = wizard->findChild<QComboBox*>("edDestination");
        Choose(combo, "Copy to Clipboard");
        QTest::mouseClick(wizard->findChild<QPushButton*>("sbCopy"), Qt::LeftButton);
        QApplication::processEvents();
        Choose(combo, "Export in SYLK Spreadsheet format");
        QTest::mouseClick(wizard->findChild<QPushButton*>("sbNext"), Qt::LeftButton);
        QApplication::processEvents();
        launchTicked = wizard->findChild<QCheckBox*>("cbLaunchSylk")->isChecked();
        fileNames.push_back(slk.toStdString());
        QTest::mouseClick(wizard->findChild<QPushButton*>("sbCreateSylk"), Qt::LeftButton);
        wizard->findChild<QAction*>("acExit")->trigger();
    });
    Trigger("acPrint");   // File > Print
    QApplication::processEvents();
    EXPECT_FALSE(launchTicked);
    EXPECT_TRUE(fs::is_regular_file(slk.toStdString()));
    EXPECT_TRUE(opened.empty()) << "nothing launched unless asked";
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].rfind(std::to_string(rows) + " rows of the Birthdays sheet", 0), 0u) << messages[0];
    EXPECT_NE(messages[1].find(std::to_string(rows) + " rows written to"), std::string::npos) << messages[1];
    EXPECT_NE(messages[1].find("people.slk"), std::string::npos) << messages[1];
    EXPECT_FALSE(QGuiApplication::clipboard()->text().isEmpty());
}

}  // namespace
}  // namespace clx::gui::testing

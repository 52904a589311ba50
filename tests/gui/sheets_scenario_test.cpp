// The Pro-rata, Birthdays and Multiple sheets as a person uses them in the real main window on
// the offscreen platform: what the grids, the working and the exports show.
#include "gui/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QContextMenuEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

#include "gui/binder.h"
#include "window_fixture.h"
#include "gui/table_model.h"
#include "platform/ini.h"
#include "sheets/birthdays_sheet.h"

namespace clx::gui {
namespace {

using testing::WhenModal;

namespace fs = std::filesystem;


class SheetsScenario : public testing::WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        Start(DemoCopy());
    }
    void ClickUntilPrint(const char* next) {
        auto* button = W<QPushButton>(next);
        for (int i = 0; i < 10 && button->text() != "Print"; ++i) {
            QTest::mouseClick(button, Qt::LeftButton);
            QApplication::processEvents();
        }
        ASSERT_EQ(button->text(), "Print");
    }
    std::string Cell(const char* grid, int row, const char* field) {   // as text to compare
        TableModel* model = w->Binding().ModelOf(grid);
        const int c = model->ColumnOfField(field);
        EXPECT_GE(c, 0) << field;
        return model->data(model->index(row, c)).toString().toStdString();
    }
    std::vector<std::string> Headers(const char* grid) {
        TableModel* model = w->Binding().ModelOf(grid);
        std::vector<std::string> out;
        for (int c = 0; c < model->columnCount(); ++c)
            out.push_back(model->headerData(c, Qt::Horizontal).toString().toStdString());
        return out;
    }
    // Types into a grid cell through its editor and Return.
    void Type(const char* grid, int row, const char* field, const std::string& text) {
        auto* view = W<QTableView>(grid);
        TableModel* model = w->Binding().ModelOf(grid);
        const QModelIndex cell = model->index(row, model->ColumnOfField(field));
        view->setFocus();
        view->setCurrentIndex(cell);
        view->edit(cell);
        QApplication::processEvents();
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr) << field;
        editor->selectAll();
        QTest::keyClicks(editor, QString::fromStdString(text));
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
    }
    bool Has(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }
};

// A weight of 2 typed for the seller: the working under the grid divides the seller's weighted
// days, and the result grid shows the weight beside the share.
TEST_F(SheetsScenario, ProRataWorkingShowsTheWeightedDays) {
    ClickTab(shProRata);
    w->Model().SheetNotebook(shProRata)->SetPageName("ProInfo");
    QApplication::processEvents();
    Type("dbgPro", 0, "Weight", "2");
    ClickUntilPrint("sbNextPro");
    const std::vector<std::string> headers = Headers("dbgProResult");
    EXPECT_TRUE(Has(headers, "Weight"));
    EXPECT_FALSE(Has(headers, "Wgt"));
    EXPECT_FALSE(Has(headers, "DFrom"));
    EXPECT_EQ(Cell("dbgProResult", 0, "Weight"), "2");
    const int days = std::stoi(Cell("dbgProResult", 0, "Days"));
    auto* view = W<QTableView>("dbgProResult");
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 0)).center());
    QApplication::processEvents();
    const std::string working = W<QLabel>("DBMemoPro")->text().toStdString();
    const std::string expected = std::to_string(2 * days) + " (" + std::to_string(days) + " days \xC3\x97 2) \xC3\xB7 ";
    EXPECT_NE(working.find(expected), std::string::npos) << working;
}

// On 13 December 2026 a person born 23 December 1965 is 60 and ten days short of 61: the grid
// says 60.9, with the birthday and the days until it beside; someone born on 13 December 2000
// and typed in is 26 today.
TEST_F(SheetsScenario, BirthdaysShowCompletedYearsAndTheNextBirthday) {
    ClickTab(shBirthdays);
    MemTable& sta = w->Model().Doc().Table("taSta");
    int sarah = -1;
    for (int r = 0; r < sta.RecordCount(); ++r)
        if (Cell("dbgSta", r, "Name").rfind("Sarah", 0) == 0) sarah = r;
    ASSERT_GE(sarah, 0);
    EXPECT_EQ(Cell("dbgSta", sarah, "Age"), "60.9");
    const std::string fmt = w->Binding().ModelOf("dbgSta")->DateEntryFormat(w->Binding().ModelOf("dbgSta")->ColumnOfField("DOB"));
    EXPECT_EQ(Cell("dbgSta", sarah, "NextBirthday"), FormatDateTime(fmt, EncodeDate(2026, 12, 23), Locale::Default()));
    EXPECT_EQ(Cell("dbgSta", sarah, "DaysUntil"), "10");
    EXPECT_TRUE(Cell("dbgSta", 0, "DaysUntil").empty()) << "no birthdays after death";
    EXPECT_TRUE(Has(Headers("dbgSta"), "Next\nBirthday"));

    W<QAction>("acGenInsert")->trigger();
    QApplication::processEvents();
    Type("dbgSta", sta.RecNo() - 1, "Name", "Newcomer");
    auto newcomer = [&] {
        for (int r = 0; r < sta.RecordCount(); ++r)
            if (Cell("dbgSta", r, "Name") == "Newcomer") return r;
        return -1;
    };
    ASSERT_GE(newcomer(), 0);
    Type("dbgSta", newcomer(), "DOB", FormatDateTime(fmt, EncodeDate(2000, 12, 13), Locale::Default()));
    w->Model().GenPost();
    QApplication::processEvents();
    const int found = newcomer();   // listed by date of birth
    ASSERT_GE(found, 0);
    EXPECT_EQ(Cell("dbgSta", found, "Age"), "26");
    EXPECT_EQ(Cell("dbgSta", found, "DaysUntil"), "0");

    // "Set D.O.D. to blank" from the grid's pop-up menu on the deceased's row: she is counted to
    // today once the row is posted with Enter.
    auto* view = W<QTableView>("dbgSta");
    ASSERT_FALSE(Cell("dbgSta", 0, "DOD").empty());
    const QPoint at = view->visualRect(view->model()->index(0, 0)).center();
    QTest::mousePress(view->viewport(), Qt::RightButton, {}, at);
    QMenu* popup = nullptr;
    QTimer::singleShot(0, [&] {
        WaitFor([&] { return (popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; });
        if (!popup) return;
        for (QAction* a : popup->actions())
            if (a->text().toStdString() == kSetDodBlankCaption) {
                QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(a).center());
                return;
            }
        popup->close();
    });
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &menuEvent);
    QTest::mouseRelease(view->viewport(), Qt::RightButton, {}, at);
    ASSERT_NE(popup, nullptr) << "no pop-up menu on the grid";
    QApplication::processEvents();
    Focus(view);
    QTest::keyClick(view, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(Cell("dbgSta", 0, "DOD").empty());
    EXPECT_EQ(Cell("dbgSta", 0, "Age"), "88.6");   // born 20 April 1938, counted to 13 December 2026
    EXPECT_FALSE(Cell("dbgSta", 0, "DaysUntil").empty());
}

// The Multiple result grid describes each span by its dates; with the amount shared the CSV
// written through the output wizard carries the descriptions and the amounts.
TEST_F(SheetsScenario, MultipleDescribesItsSpansAndExportsTheAmounts) {
    ClickTab(shMultiple);
    w->Model().SheetNotebook(shMultiple)->SetPageName("MulIntro");
    QApplication::processEvents();
    ClickUntilPrint("sbNextMul");
    EXPECT_TRUE(Has(Headers("dbgMul"), "Description"));
    EXPECT_EQ(Cell("dbgMul", 0, "Description"), "Policy year starts to Lady Day");
    ASSERT_TRUE(w->Model().Doc().header.Get(hdr::cbProRataAMt));

    const QString csv = QString::fromStdString((dir / "spans.csv").string());
    WhenModal("TFwizOut", [&](QWidget* wizard) {
        auto* combo = wizard->findChild<QComboBox*>("edDestination");
        const int index = combo->findText("Export as CSV File");
        ASSERT_GE(index, 0);
        combo->setCurrentIndex(index);
        emit combo->activated(index);
        QTest::mouseClick(wizard->findChild<QPushButton*>("sbNext"), Qt::LeftButton);
        QApplication::processEvents();
        auto* names = wizard->findChild<QCheckBox*>("cbFieldNames");
        if (!names->isChecked()) QTest::mouseClick(names, Qt::LeftButton);
        auto* launch = wizard->findChild<QCheckBox*>("cbLaunchCsv");
        if (launch->isChecked()) QTest::mouseClick(launch, Qt::LeftButton);
        fileNames.push_back(csv.toStdString());   // typed into the save dialog
        QTest::mouseClick(wizard->findChild<QPushButton*>("sbExportCsv"), Qt::LeftButton);
        wizard->findChild<QAction*>("acExit")->trigger();
    });
    QTest::mouseClick(W<QPushButton>("sbNextMul"), Qt::LeftButton);   // "Print"
    std::ifstream in(csv.toStdString(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty());
    const std::string header = text.substr(0, text.find("\r\n"));
    EXPECT_NE(header.find("Description"), std::string::npos) << header;
    EXPECT_NE(header.find("Amount"), std::string::npos) << header;
    EXPECT_NE(text.find("Policy year starts to Lady Day"), std::string::npos) << text;
}


// The personal-notes box under the Birthdays grid follows the person chosen; what is typed is
// kept with that person through a save and a reopening.
TEST_F(SheetsScenario, BirthdayNotesFollowThePerson) {
    const std::string file = DemoCopy("matter.cxz");   // a matter of the user's, saved in place
    Start(file);
    ClickTab(shBirthdays);
    auto* notes = W<QTextEdit>("redStaNotes");
    ASSERT_TRUE(notes->isVisible());
    auto click = [&](int row) {   // the window of the moment: it is started again below
        auto* grid = W<QTableView>("dbgSta");
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, 0)).center());
        QApplication::processEvents();
    };
    click(1);
    Focus(notes);
    QTest::keyClick(notes, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(notes, "Executor: call before the hearing");
    click(2);   // leaving the row keeps the notes with it
    EXPECT_FALSE(notes->toPlainText().contains("Executor: call"));
    click(1);
    EXPECT_TRUE(notes->toPlainText().contains("Executor: call before the hearing")) << notes->toPlainText().toStdString();
    Trigger("acSaveDirect");
    Start(file);
    ClickTab(shBirthdays);
    click(1);
    EXPECT_TRUE(W<QTextEdit>("redStaNotes")->toPlainText().contains("Executor: call before the hearing"));
}

}  // namespace
}  // namespace clx::gui

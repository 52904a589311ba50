// A long grid keeps what the person made of it while rows are edited, deleted and added: the
// width set by hand, the scroll position and the current cell.
#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/binder.h"
#include "gui/main_window.h"
#include "gui/table_model.h"
#include "platform/format.h"
#include "window_fixture.h"

namespace clx::gui {
namespace {

class GridStateScenario : public testing::WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        Start(DemoCopy());
    }
    struct Seen {
        int width, scroll, row, column;
        QString name;
    };
    // The width of the column sized by hand, the scroll, the current cell and its row's name.
    Seen Look(QTableView* view, int sized, int nameColumn) {
        const QModelIndex at = view->currentIndex();
        return {view->columnWidth(sized), view->verticalScrollBar()->value(), at.row(), at.column(),
                at.siblingAtColumn(nameColumn).data().toString()};
    }
};

TEST_F(GridStateScenario, TheWidthScrollAndCurrentCellOutliveEditsDeletesAndInserts) {
    ClickTab(shBirthdays);
    MemTable& sta = w->Model().Doc().Table("taSta");
    // Two hundred people, born a week apart.
    std::vector<std::vector<Value>> people;
    for (int i = 0; i < 200; ++i) {
        std::vector<Value> row(static_cast<size_t>(sta.FieldCount()));
        row[static_cast<size_t>(sta.FieldIndex("Name"))] = "Person " + std::to_string(1000 + i);
        row[static_cast<size_t>(sta.FieldIndex("DOB"))] = EncodeDate(1940, 1, 1) + 7.0 * i;
        people.push_back(std::move(row));
    }
    sta.LoadRows(std::move(people));
    QApplication::processEvents();
    auto* view = W<QTableView>("dbgSta");
    TableModel* model = w->Binding().ModelOf("dbgSta");
    ASSERT_EQ(model->rowCount(), 200);
    const int name = Column("dbgSta", "Name"), dob = Column("dbgSta", "DOB"), dod = Column("dbgSta", "DOD");
    int resets = 0;
    QObject::connect(model, &QAbstractItemModel::modelReset, [&] { ++resets; });

    // The person widens the dates of birth, scrolls half way down and works on a row there.
    ASSERT_NE(model->GridControl().StretchField(), "DOB");
    view->horizontalHeader()->resizeSection(dob, 260);
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 2);
    QApplication::processEvents();
    const int row = view->rowAt(0) + 3;
    ASSERT_GT(row, 50);
    const std::string fmt = model->DateEntryFormat(dod);
    const QString ageBefore = Cell("dbgSta", row, "Age");

    // A date of death: the row's age is worked out again, the row stays where it was.
    TypeInCell("dbgSta", row, "DOD", QString::fromStdString(FormatDateTime(fmt, EncodeDate(2020, 1, 1), Locale::Default())));
    const Seen edited = Look(view, dob, name);
    EXPECT_EQ(sta.State(), TableState::Browse);
    EXPECT_NE(Cell("dbgSta", row, "Age"), ageBefore);
    EXPECT_EQ(edited.width, 260);
    EXPECT_EQ(edited.row, row);
    EXPECT_EQ(edited.column, dod);
    EXPECT_EQ(edited.name, "Person " + QString::number(1000 + row));
    const int scroll = edited.scroll;
    EXPECT_GT(scroll, 0);

    // Deleting the row: the next person takes its place under the cursor; nothing moves.
    buttons.push_back(QMessageBox::Yes);
    Trigger("acGenDelete");
    ASSERT_TRUE(WaitFor([&] { return model->rowCount() == 199; }));
    const Seen deleted = Look(view, dob, name);
    EXPECT_EQ(deleted.width, 260);
    EXPECT_EQ(deleted.scroll, scroll);
    EXPECT_EQ(deleted.row, row);
    EXPECT_EQ(deleted.column, dod);
    EXPECT_EQ(deleted.name, "Person " + QString::number(1000 + row + 1));

    // A new person: shown at once at the end, typed, and followed to the place the date of
    // birth gives when posted.
    Focus(view);   // back from the question
    Trigger("acGenInsert");
    ASSERT_EQ(model->rowCount(), 200);
    EXPECT_EQ(view->currentIndex().row(), 199);
    TypeInCell("dbgSta", 199, "Name", "Newcomer", Qt::Key_Tab);
    TypeInCell("dbgSta", 199, "DOB", QString::fromStdString(FormatDateTime(model->DateEntryFormat(dob),
                                                                          EncodeDate(1940, 1, 1) + 7.0 * row + 1,
                                                                          Locale::Default())));
    ASSERT_TRUE(WaitFor([&] { return sta.State() == TableState::Browse; }));
    const Seen inserted = Look(view, dob, name);
    EXPECT_EQ(inserted.width, 260);
    EXPECT_EQ(inserted.name, "Newcomer");
    EXPECT_EQ(inserted.row, row) << "where the deleted person was, a day younger";
    EXPECT_EQ(inserted.column, dob);
    EXPECT_EQ(resets, 0) << "the views were told row by row";
}

}  // namespace
}  // namespace clx::gui

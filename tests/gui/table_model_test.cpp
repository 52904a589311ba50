#include "gui/table_model.h"

#include <QAbstractItemModelTester>
#include <QFont>
#include <QHeaderView>
#include <QTableView>
#include <gtest/gtest.h>

#include <algorithm>

#include "gui/grid_delegates.h"
#include "platform/datetime.h"

namespace clx::gui {
namespace {

// A small sheet: a name, a due date, a kind looked up in a list, a done flag and an amount.
struct Sheet {
    MemTable table{"Sheet"};
    Grid grid{"grdSheet"};
    std::vector<std::string> errors;
    std::unique_ptr<TableModel> model;

    Sheet() {
        table.AddField("Name", FieldType::String, 40);
        table.AddField("Due", FieldType::Date);
        table.AddField("Kind", FieldType::Integer);
        table.AddField("Done", FieldType::Boolean);
        table.AddField("Amount", FieldType::Currency);
        table.AddField("Hidden", FieldType::Integer);
        table.AppendRaw({std::string("Filing"), EncodeDate(2024, 3, 5), int64_t{1}, true, 12.5, int64_t{0}});
        table.AppendRaw({std::string("Hearing"), EncodeDate(2024, 1, 9), int64_t{2}, false, 1234.0, int64_t{0}});
        table.AppendRaw({std::string("Answer"), Value{}, int64_t{1}, false, Value{}, int64_t{0}});
        table.First();
        grid.SetTable(&table);
        GridColumn name = GridColumn::Of("Name", "Event~Name", 20);
        GridColumn due = GridColumn::Of("Due", "Due", 10, "mm/dd/yyyy");
        GridColumn kind = GridColumn::Of("Kind", "Kind", 8);
        kind.pickList = {{"Court", 1}, {"Client", 2}};
        GridColumn done = GridColumn::Of("Done", "Done", 4);
        done.checkBox = true;
        GridColumn amount = GridColumn::Of("Amount", "Amount", 10);
        GridColumn hidden = GridColumn::Of("Hidden", "Hidden", 5);
        hidden.visible = false;
        grid.SetColumns({name, due, kind, done, amount, hidden});
        model = std::make_unique<TableModel>(grid, Locale::Default());
        model->onError = [this](const std::string& m) { errors.push_back(m); };
    }
    QVariant At(int row, int col, int role = Qt::DisplayRole) const { return model->data(model->index(row, col), role); }
};

TEST(TableModel, ShowsTheVisibleColumnsFormatted) {
    Sheet s;
    ASSERT_EQ(s.model->columnCount(), 5);
    ASSERT_EQ(s.model->rowCount(), 3);
    EXPECT_EQ(s.model->headerData(0, Qt::Horizontal).toString(), "Event\nName");
    EXPECT_EQ(s.At(0, 1).toString(), "03/05/2024");
    EXPECT_EQ(s.At(2, 1).toString(), "");            // a null date is an empty cell
    EXPECT_EQ(s.At(1, 2).toString(), "Client");      // the lookup's text, not its value
    EXPECT_EQ(s.At(1, 2, Qt::EditRole).toInt(), 2);
    EXPECT_EQ(s.At(0, 3, Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_FALSE(s.At(0, 3).isValid());
    EXPECT_EQ(s.At(1, 4).toString(), "$1,234.00");
    EXPECT_TRUE(s.model->flags(s.model->index(0, 3)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(s.model->flags(s.model->index(0, 3)) & Qt::ItemIsEditable);

    // Colours come from the grid's rule, palette roles mapped to the desktop's palette.
    s.grid.cellStyle = [](std::string_view field, int row, bool, bool) {
        CellStyle st;
        if (field == "Name" && row == 1) st.background = CellColour::Fixed(255, 0, 0), st.bold = true;
        if (field == "Due") st.background = {CellColour::Role::ButtonFace, {}};
        return st;
    };
    EXPECT_EQ(s.At(1, 0, Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 0, 0));
    EXPECT_TRUE(s.At(1, 0, Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(s.At(0, 0, Qt::BackgroundRole).isValid());
    EXPECT_EQ(s.At(0, 1, Qt::BackgroundRole).value<QBrush>().color(), QPalette().color(QPalette::Button));

    s.grid.SetColumnVisible("Hidden", true);
    EXPECT_EQ(s.model->columnCount(), 6);
}

TEST(TableModel, FollowsInsertsDeletesSortsAndFilters) {
    Sheet s;
    QAbstractItemModelTester tester(s.model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    std::vector<int> current;
    QObject::connect(s.model.get(), &TableModel::currentRowChanged, [&](int r) { current.push_back(r); });

    s.table.Append();
    s.table.FieldByName("Name").SetString("Motion");
    s.table.Post();
    EXPECT_EQ(s.model->rowCount(), 4);
    EXPECT_EQ(s.At(3, 0).toString(), "Motion");

    s.table.SetSortField("Name");
    EXPECT_EQ(s.At(0, 0).toString(), "Answer");
    EXPECT_EQ(s.At(3, 0).toString(), "Motion");

    s.table.handlers.onFilterRecord = [](MemTable& t) { return t.FieldByName("Kind").AsInteger() == 1; };
    s.table.SetFiltered(true);
    EXPECT_EQ(s.model->rowCount(), 2);
    EXPECT_EQ(s.At(1, 0).toString(), "Filing");

    s.table.Last();
    s.table.Delete();
    EXPECT_EQ(s.model->rowCount(), 1);
    s.table.SetFiltered(false);
    EXPECT_EQ(s.model->rowCount(), 3);
    s.table.Last();
    ASSERT_FALSE(current.empty());
    EXPECT_EQ(current.back(), 2);

    s.table.FreezeViews();
    s.table.EmptyTable();
    s.table.ReleaseViews();
    EXPECT_EQ(s.model->rowCount(), 0);
}

TEST(TableModel, EditsGoThroughTheTable) {
    Sheet s;
    auto due = s.model->index(1, 1);
    // The date is typed in the column's entry format.
    EXPECT_TRUE(s.model->setData(due, "02/29/2024"));
    EXPECT_EQ(s.table.State(), TableState::Edit) << "the row stays open while it is typed";
    EXPECT_EQ(s.At(1, 1).toString(), "02/29/2024");
    EXPECT_TRUE(s.model->submit());   // Enter
    s.table.SetRecNo(2);
    EXPECT_EQ(s.table.FieldByName("Due").AsDateTime(), EncodeDate(2024, 2, 29));
    EXPECT_EQ(s.table.State(), TableState::Browse);

    // A text that is no date is refused with the expected format; nothing is posted.
    const uint64_t before = s.table.ChangeCount();
    for (const char* bad : {"13/45/2020", "tomorrow", "02/30/2023"}) {
        s.errors.clear();
        EXPECT_FALSE(s.model->setData(due, bad)) << bad;
        ASSERT_EQ(s.errors.size(), 1u) << bad;
        EXPECT_NE(s.errors[0].find("mm/dd/yyyy"), std::string::npos) << s.errors[0];
    }
    EXPECT_EQ(s.table.ChangeCount(), before);
    EXPECT_EQ(s.table.State(), TableState::Browse);
    EXPECT_EQ(s.table.FieldByName("Due").AsDateTime(), EncodeDate(2024, 2, 29));

    // Lookup by value, check box by check state, money as it is shown.
    EXPECT_TRUE(s.model->setData(s.model->index(0, 2), 2));
    EXPECT_TRUE(s.model->setData(s.model->index(0, 3), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_TRUE(s.model->setData(s.model->index(0, 4), "$2,000.50"));
    EXPECT_TRUE(s.model->submit());
    s.table.First();
    EXPECT_EQ(s.table.FieldByName("Kind").AsInteger(), 2);
    EXPECT_FALSE(s.table.FieldByName("Done").AsBoolean());
    EXPECT_DOUBLE_EQ(s.table.FieldByName("Amount").AsFloat(), 2000.5);

    // The table's events refuse: the message is shown and the row stays as it was.
    s.table.handlers.beforePost = [](MemTable& t) {
        if (t.FieldByName("Name").AsString().empty()) throw TableError("An event needs a name.");
        if (t.FieldByName("Name").AsString() == "skip") throw TableAbort();
    };
    // The refused row stays open for a correction; Escape (revert) takes the change back.
    s.errors.clear();
    EXPECT_TRUE(s.model->setData(s.model->index(0, 0), ""));
    EXPECT_FALSE(s.model->submit());
    EXPECT_EQ(s.errors, std::vector<std::string>{"An event needs a name."});
    EXPECT_EQ(s.table.State(), TableState::Edit);
    EXPECT_TRUE(s.model->setData(s.model->index(0, 0), "skip"));
    EXPECT_FALSE(s.model->submit());
    EXPECT_EQ(s.errors.size(), 1u);   // an abandoned change shows nothing more
    s.model->revert();
    EXPECT_EQ(s.table.State(), TableState::Browse);
    EXPECT_EQ(s.At(0, 0).toString(), "Filing");

    // A pending edit refused on leaving the row keeps the row current.
    s.table.First();
    s.table.Edit();
    s.table.FieldByName("Name").SetString("");
    s.errors.clear();
    EXPECT_FALSE(s.model->SelectRow(2));
    EXPECT_EQ(s.model->CurrentRow(), 0);
    EXPECT_EQ(s.errors.size(), 1u);
    s.table.Cancel();
}

// Spreadsheet editing: a new row shows at once, the row being typed never moves, a posted row
// goes to its sorted place and stays current, Escape drops an unposted new row.
TEST(TableModel, ARowBeingTypedStaysInPlaceUntilPosted) {
    Sheet s;
    s.table.SetSortField("Name");   // Answer, Filing, Hearing
    QAbstractItemModelTester tester(s.model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    s.table.First();
    s.table.Insert();
    ASSERT_EQ(s.model->rowCount(), 4) << "the new row shows before it is posted";
    EXPECT_EQ(s.model->CurrentRow(), 3);
    EXPECT_TRUE(s.model->setData(s.model->index(3, 0), "Appeal"));
    EXPECT_TRUE(s.model->setData(s.model->index(3, 1), "01/02/2025"));
    EXPECT_EQ(s.At(3, 0).toString(), "Appeal") << "typed, not yet sorted";
    EXPECT_EQ(s.At(3, 1).toString(), "01/02/2025");
    EXPECT_TRUE(s.model->submit());
    EXPECT_EQ(s.model->rowCount(), 4);
    EXPECT_EQ(s.At(1, 0).toString(), "Appeal");
    EXPECT_EQ(s.model->CurrentRow(), 1) << "the posted row stays current in its place";

    // Renaming a row keeps it where it is until it is left; a click on another row posts it
    // and lands on the row clicked, wherever the post moved things.
    EXPECT_TRUE(s.model->setData(s.model->index(0, 0), "Writ"));
    EXPECT_EQ(s.At(0, 0).toString(), "Writ");
    EXPECT_EQ(s.At(1, 0).toString(), "Appeal");
    ASSERT_TRUE(s.model->SelectRow(2));   // "Filing"
    EXPECT_EQ(s.At(3, 0).toString(), "Writ");
    EXPECT_EQ(s.table.FieldByName("Name").AsString(), "Filing");

    // Escape drops a new row that was never posted.
    s.table.Insert();
    ASSERT_EQ(s.model->rowCount(), 5);
    s.model->revert();
    EXPECT_EQ(s.model->rowCount(), 4);
    EXPECT_EQ(s.table.State(), TableState::Browse);
}

// Rows posted, deleted, moved by a new sort place and dropped reach the views as rows (the
// views keep their selection, scroll and widths); only a reload resets the model.
TEST(TableModel, RowsComeAndGoAsRowsAndOnlyAReloadResets) {
    Sheet s;
    s.table.SetSortField("Name");   // Answer, Filing, Hearing
    QAbstractItemModelTester tester(s.model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    int resets = 0, inserted = 0, removed = 0, moved = 0;
    QObject::connect(s.model.get(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(s.model.get(), &QAbstractItemModel::rowsInserted, [&] { ++inserted; });
    QObject::connect(s.model.get(), &QAbstractItemModel::rowsRemoved, [&] { ++removed; });
    QObject::connect(s.model.get(), &QAbstractItemModel::rowsMoved, [&] { ++moved; });
    auto names = [&] {
        std::vector<std::string> out;
        for (int r = 0; r < s.model->rowCount(); ++r) out.push_back(s.At(r, 0).toString().toStdString());
        return out;
    };
    const QPersistentModelIndex hearing = s.model->index(2, 0);

    s.table.Insert();
    EXPECT_TRUE(s.model->setData(s.model->index(3, 0), "Appeal"));
    const QPersistentModelIndex typed = s.model->index(3, 0);
    EXPECT_TRUE(s.model->submit());
    EXPECT_EQ(names(), (std::vector<std::string>{"Answer", "Appeal", "Filing", "Hearing"}));
    EXPECT_EQ(typed.row(), 1) << "the posted row is followed to its place";
    EXPECT_EQ(hearing.row(), 3);

    s.table.SetRecNo(1);
    s.table.Delete();
    EXPECT_EQ(hearing.row(), 2);

    // A renamed row moves when posted; a change that keeps its place changes only its row.
    std::vector<int> changedRows;
    QObject::connect(s.model.get(), &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& a, const QModelIndex& b) { changedRows.push_back(b.row() - a.row() + 1); });
    EXPECT_TRUE(s.model->setData(s.model->index(1, 0), "Zeal"));
    EXPECT_TRUE(s.model->submit());
    EXPECT_EQ(names(), (std::vector<std::string>{"Appeal", "Hearing", "Zeal"}));
    EXPECT_EQ(hearing.row(), 1);
    EXPECT_EQ(s.model->CurrentRow(), 2);
    changedRows.clear();
    EXPECT_TRUE(s.model->setData(s.model->index(2, 4), "7"));
    EXPECT_TRUE(s.model->submit());
    ASSERT_FALSE(changedRows.empty());
    EXPECT_EQ(*std::max_element(changedRows.begin(), changedRows.end()), 1) << "no dataChanged over the whole table";

    s.table.Insert();
    s.model->revert();
    EXPECT_EQ(s.model->rowCount(), 3);
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(inserted, 2);
    EXPECT_EQ(removed, 2);
    EXPECT_EQ(moved, 2);

    // A load of other rows is a reload.
    s.table.LoadRows({{std::string("Only"), Value{}, int64_t{1}, false, 1.0, int64_t{0}}});
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(names(), std::vector<std::string>{"Only"});
}

// A width the person sets by hand stays through rows posted, deleted and reloaded; a new set of
// columns is measured afresh.
TEST(TableModel, AHandSetWidthOutlivesRowChangesAndReloads) {
    Sheet s;
    QTableView view;
    ShowTableModel(view, *s.model);
    view.horizontalHeader()->resizeSection(0, 321);
    s.table.Append();
    s.table.FieldByName("Name").SetString("Motion");
    s.table.Post();
    s.table.Delete();
    s.table.LoadRows({{std::string("Only"), Value{}, int64_t{1}, false, 1.0, int64_t{0}}});
    EXPECT_EQ(view.columnWidth(0), 321);
    const int measured = TableModel::ColumnPixelWidth(s.grid.Columns()[0], QFontMetrics(view.font()));
    s.grid.SetColumnVisible("Hidden", true);
    EXPECT_EQ(view.columnWidth(0), measured);
}

TEST(TableModel, ATextPickListKeepsTheChosenText) {
    // The plan's "Who" column: the list offers the master plan's people, the field keeps text.
    MemTable table{"Steps"};
    table.AddField("Who", FieldType::String, 32);
    table.AppendRaw({std::string("Me")});
    table.First();
    Grid grid{"grdSteps"};
    grid.SetTable(&table);
    GridColumn who = GridColumn::Of("Who", "Who", 8);
    who.pickList = {{"Me", 0}, {"You", 0}};
    grid.SetColumns({who});
    TableModel model(grid, Locale::Default());
    EXPECT_EQ(model.data(model.index(0, 0), Qt::EditRole).toString(), "Me");
    EXPECT_TRUE(model.setData(model.index(0, 0), "You"));
    EXPECT_EQ(table.FieldByName("Who").AsString(), "You");
    EXPECT_TRUE(model.setData(model.index(0, 0), "Counsel"));   // not in the list: still taken
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "Counsel");
}

TEST(TableModel, TheViewFollowsTheCurrentRow) {
    Sheet s;
    QTableView view;
    ShowTableModel(view, *s.model);
    s.table.SetRecNo(3);
    EXPECT_EQ(view.currentIndex().row(), 2);
    view.setCurrentIndex(s.model->index(1, 0));
    EXPECT_EQ(s.table.RecNo(), 2);
    // A refused post keeps the selection on the edited row.
    s.table.handlers.beforePost = [](MemTable&) { throw TableError("Not now."); };
    s.table.Edit();
    view.setCurrentIndex(s.model->index(0, 0));
    EXPECT_EQ(s.table.RecNo(), 2);
    EXPECT_EQ(view.currentIndex().row(), 1);
    EXPECT_EQ(s.errors, std::vector<std::string>{"Not now."});
    s.table.Cancel();
    // Widths come from characters of the view's font.
    EXPECT_EQ(view.columnWidth(0), TableModel::ColumnPixelWidth(s.grid.Columns()[0], QFontMetrics(view.font())));
    EXPECT_GT(view.columnWidth(0), view.columnWidth(3));
}

}  // namespace
}  // namespace clx::gui

#pragma once
// One item model for every grid: the Grid control's visible columns over its MemTable.
// data() reads only the row it is asked for; the model follows the table through its
// observer, row by row where the table tells rows (a reset only for a reload or a new set of
// columns), and edits go through the grid editing rules of the sheets layer, so the table's
// events can refuse them.
#include <QAbstractTableModel>
#include <QBrush>
#include <QPalette>

#include <functional>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/locale.h"
#include "platform/memtable.h"

class QFontMetrics;

namespace clx::gui {

// Roles beyond Qt's: the column's GridColumn index, and the text an editor starts with.
enum TableRole { FieldIndexRole = Qt::UserRole + 1 };

class TableModel : public QAbstractTableModel, private TableObserver, private ControlObserver {
    Q_OBJECT
public:
    // The grid (and its table) must outlive the model.
    TableModel(Grid& grid, Locale locale, QObject* parent = nullptr);
    ~TableModel() override;

    // Shows a refusal of the table (its message); TableAbort shows nothing.
    std::function<void(const std::string&)> onError;

    Grid& GridControl() const { return grid_; }
    const Locale& GetLocale() const { return locale_; }
    // The visible column shown at a view column.
    const GridColumn& ColumnAt(int column) const;
    int ColumnOfField(std::string_view field) const;   // -1 when not shown
    // Field type of a view column (String when the field is missing).
    FieldType TypeAt(int column) const;
    // A text field with a pick list keeps the chosen text (the list only offers it); a number
    // field keeps the choice's value.
    bool PicksText(int column) const;
    // The entry format of a date column: its display format when that is all day, month and
    // year, otherwise the locale's short date format.
    std::string DateEntryFormat(int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    // DisplayRole: the cell text; EditRole: the text an editor starts with (dates in the entry
    // format, numbers without grouping) or the lookup value; CheckStateRole for check box
    // columns; Background/Foreground/Font from the grid's cell style (not selected).
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Edits the row through the table; a text that does not read as the column's type, or a
    // refusal from the table's events, shows a message, leaves the table as it was and
    // returns false.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // The grid edits like a spreadsheet: typed cells stay in the row being edited (which never
    // moves while it is), and the row is posted when it is left, on Enter (submit) or when the
    // grid loses the focus; Escape (revert) drops it, a new row included.
    bool submit() override;
    void revert() override;

    // Makes the row (0-based) the table's current row, posting a pending edit first. False
    // (with the message shown) when the post is refused; the current row stays.
    bool SelectRow(int row);
    int CurrentRow() const;   // -1 when the table is empty

    // The grid's style of a cell as brushes of the palette.
    CellStyle StyleAt(const QModelIndex& index, bool selected, bool focused) const;
    static QBrush Brush(const CellColour& c, const QPalette& palette);

    // A column's width in pixels from its width in characters.
    static int ColumnPixelWidth(const GridColumn& column, const QFontMetrics& fm);

signals:
    // The table's current row moved (the view makes it its current row).
    void currentRowChanged(int row);
    // The set of columns changed (after the reset that shows them).
    void columnsChanged();
    // Rows came, went or moved: the columns may be fitted to the rows again.
    void rowsSettled();

private:
    void DataChanged(MemTable&) override;
    void RowsInserted(MemTable&, int index, int count) override;
    void RowsRemoved(MemTable&, int index, int count) override;
    void RowMoved(MemTable&, int from, int to) override;
    void RowChanged(MemTable&, int index) override;
    void RecordChanged(MemTable&, int field) override;
    void Scrolled(MemTable&) override;
    void StateChanged(MemTable&) override;
    void ControlChanged(Control& control, ControlChange change) override;

    void Attach();
    void Detach();
    void Recolumn();
    // Views show a row being inserted at its place before it is posted: view rows and table
    // rows differ by one after it. While the views are told of a step (between begin... and
    // end...), a view row is still one of the rows before the step and maps into the table
    // as it is after it.
    static constexpr int kGone = -2;            // a view row the step takes away
    int TableRowOf(int viewRow) const;          // -1 for the row being inserted
    int DisplayOf(int viewRow) const;
    bool IsEditedRow(int viewRow) const;
    const std::vector<Value>& ValuesAt(int viewRow) const;
    int ExpectedRows() const;
    // Tells the views what the table now holds, a row being inserted included.
    void Sync();
    void ChangedRow(int row);
    void TellCurrentRow();
    std::string CellText(int row, int column) const;
    void Show(const std::string& message);

    Grid& grid_;
    Locale locale_;
    MemTable* table_ = nullptr;
    std::vector<int> columns_;    // visible columns: indexes into grid_.Columns()
    std::vector<int> fields_;     // their field indexes in the table; -1 when missing
    int rows_ = 0;                // the row count the views were last told
    int insertRow_ = -1;          // the table's display index of the row being inserted; -1: none
    struct Step {
        enum Kind { None, Inserted, Removed, Moved } kind = None;
        int a = 0, b = 0;         // index and count; or from and to
    } step_;
};

}  // namespace clx::gui

/*
 * Serves a Grid control's visible columns over its current MemTable as a Qt table model, and
 * writes edits back through the sheets layer's grid functions. The model observes both the grid
 * and the table. Each table notification refreshes rows_ and insertRow_ and becomes the narrowest
 * begin/end pair Qt offers, or a Sync or a reset when the counts do not agree. A row being
 * inserted sits at the table's InsertDisplayIndex, so view rows after it are one above their table
 * rows. While a begin/end pair is open, step_ lets TableRowOf map the rows the views still hold
 * onto the table as it already is.
 */
#include "gui/table_model.h"
#include "gui/painter/qt_text.h"

#include <QColor>
#include <QDate>
#include <QFont>
#include <QFontMetrics>

#include <algorithm>

#include "sheets/grid_edit.h"
#include "sheets/grid_text.h"

namespace clx::gui {

TableModel::TableModel(Grid& grid, Locale locale, QObject* parent)
    : QAbstractTableModel(parent), grid_(grid), locale_(std::move(locale)) {
    // The grid observer stays for the model's whole life; Detach and Attach only swap the table
    // observer when the grid gets another table.
    grid_.AddObserver(this);
    Attach();
    Recolumn();
}

TableModel::~TableModel() {
    // Teardown runs in the reverse order of construction: first the table observer, then the grid
    // observer.
    Detach();
    grid_.RemoveObserver(this);
}

void TableModel::Attach() {
    table_ = grid_.Table();
    if (table_) table_->AddObserver(this);
    insertRow_ = table_ ? table_->InsertDisplayIndex() : -1;
    // The row count includes the row being inserted; for example, 5 records with an insert row at
    // display index 2 give rows_ 6.
    rows_ = table_ ? table_->RecordCount() + (insertRow_ >= 0 ? 1 : 0) : 0;
}

void TableModel::Detach() {
    if (table_) table_->RemoveObserver(this);
    table_ = nullptr;
    rows_ = 0;
    insertRow_ = -1;
}

// Maps a view row as the views saw it before step_ to its display index after it. For example,
// Inserted a=3 b=2 sends 4 to 6 and leaves 2. Removed a=3 b=2 sends 3 and 4 to kGone and 6 to 4.
// Moved a=1 b=4 sends 1 to 4 and 2..4 to 1..3.
int TableModel::DisplayOf(int v) const {
    const int a = step_.a, b = step_.b;
    switch (step_.kind) {
    case Step::None: return v;
    case Step::Inserted: return v < a ? v : v + b;
    case Step::Removed: return v < a ? v : (v < a + b ? kGone : v - b);
    case Step::Moved:
        if (v == a) return b;
        if (a < b && v > a && v <= b) return v - 1;
        if (b < a && v >= b && v < a) return v + 1;
        return v;
    }
    return v;
}

// With insertRow_ 2, display 1 gives table row 1, display 2 gives -1 (the new row), and display 5
// gives 4. kGone passes through unchanged.
int TableModel::TableRowOf(int viewRow) const {
    const int d = DisplayOf(viewRow);
    if (d < 0) return kGone;
    if (insertRow_ < 0 || d < insertRow_) return d;
    return d == insertRow_ ? -1 : d - 1;
}

bool TableModel::IsEditedRow(int viewRow) const {
    // In Insert state only the insert row (-1) is being edited; in other non-browse states it is
    // the row at RecNo, which is 1-based, hence the minus one.
    if (!table_ || table_->State() == TableState::Browse) return false;
    const int r = TableRowOf(viewRow);
    return table_->State() == TableState::Insert ? r == -1 : r >= 0 && r == table_->RecNo() - 1;
}

const std::vector<Value>& TableModel::ValuesAt(int viewRow) const {
    // The edited row reads the table's pending edit values, so typed cells show before the row is
    // posted.
    if (IsEditedRow(viewRow)) return *table_->EditValues();
    return table_->RowValues(TableRowOf(viewRow));
}

// Keeps columns_ and fields_ the same length, so view column i is grid column columns_[i] with
// field fields_[i]. Hidden columns are skipped; with no table, or a field the table lacks, the
// field is -1.
void TableModel::Recolumn() {
    columns_.clear();
    fields_.clear();
    const auto& cols = grid_.Columns();
    for (size_t i = 0; i < cols.size(); ++i) {
        if (!cols[i].visible) continue;
        columns_.push_back(static_cast<int>(i));
        fields_.push_back(table_ ? table_->FieldIndex(cols[i].field) : -1);
    }
}

const GridColumn& TableModel::ColumnAt(int column) const {
    // at() throws for a view column outside the visible columns.
    return grid_.Columns().at(static_cast<size_t>(columns_.at(static_cast<size_t>(column))));
}

int TableModel::ColumnOfField(std::string_view field) const {
    for (size_t i = 0; i < columns_.size(); ++i)
        if (grid_.Columns()[static_cast<size_t>(columns_[i])].field == field) return static_cast<int>(i);
    return -1;
}

FieldType TableModel::TypeAt(int column) const {
    int f = fields_.at(static_cast<size_t>(column));
    return f < 0 ? FieldType::String : table_->Fields()[static_cast<size_t>(f)].type;
}

std::string TableModel::DateEntryFormat(int column) const { return GridDateEntryFormat(ColumnAt(column), locale_); }

int TableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int TableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

std::string TableModel::CellText(int row, int column) const {
    const GridColumn& c = ColumnAt(column);
    int f = fields_[static_cast<size_t>(column)];
    // A column with no table field gets its text from the grid's cellText callback, but only for
    // real table rows; the insert row and rows taken away show empty text.
    if (f < 0) return grid_.cellText && TableRowOf(row) >= 0 ? grid_.cellText(c.field, TableRowOf(row)) : std::string();
    return GridCellText(c, TypeAt(column), ValuesAt(row)[static_cast<size_t>(f)], locale_);
}


bool TableModel::PicksText(int column) const { return clx::PicksText(TypeAt(column)); }

QVariant TableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !table_ || index.row() >= rows_ || index.column() >= columnCount()) return {};
    const int tableRow = TableRowOf(index.row());
    // Rows past the table's end, rows the current step takes away, and an insert row that is not
    // being edited all return an empty variant.
    if (tableRow >= table_->RecordCount() || tableRow == kGone || (tableRow < 0 && !IsEditedRow(index.row())))
        return {};
    const int row = index.row(), col = index.column();
    const GridColumn& c = ColumnAt(col);
    switch (role) {
    case Qt::DisplayRole:
        return c.checkBox ? QVariant() : QVariant(Q(CellText(row, col)));
    case Qt::EditRole: {
        if (c.checkBox) return {};
        // A pick list on a field that keeps the choice's value gives the editor an int, so the
        // editor can match the choice; a missing field or a value that is not a number gives an
        // empty variant.
        if (!c.pickList.empty() && !PicksText(col)) {
            int f = fields_[static_cast<size_t>(col)];
            auto n = f < 0 ? std::nullopt : ValueNumber(ValuesAt(row)[static_cast<size_t>(f)]);
            return n ? QVariant(static_cast<int>(*n)) : QVariant();
        }
        const int f = fields_[static_cast<size_t>(col)];
        return f < 0 ? QString() : Q(GridEditText(c, TypeAt(col), ValuesAt(row)[static_cast<size_t>(f)], locale_));
    }
    case Qt::CheckStateRole: {
        if (!c.checkBox) return {};
        int f = fields_[static_cast<size_t>(col)];
        const bool on = f >= 0 && GridCellChecked(ValuesAt(row)[static_cast<size_t>(f)]);
        return on ? Qt::Checked : Qt::Unchecked;
    }
    case Qt::TextAlignmentRole:
        if (c.centred || c.checkBox) return int(Qt::AlignCenter);
        if (IsNumberFieldType(TypeAt(col)) && c.pickList.empty()) return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole:
    case Qt::ForegroundRole:
    case Qt::FontRole: {
        if (!grid_.cellStyle) return {};
        // Styles are asked for an unselected, unfocused cell. A default colour or non-bold text
        // returns an empty variant, so the view's own palette and font apply.
        CellStyle s = StyleAt(index, false, false);
        if (role == Qt::FontRole) {
            if (!s.bold) return {};
            QFont font;
            font.setBold(true);
            return font;
        }
        const CellColour& colour = role == Qt::BackgroundRole ? s.background : s.text;
        if (colour.role == CellColour::Role::Default) return {};
        return Brush(colour, QPalette());
    }
    case FieldIndexRole:
        return fields_[static_cast<size_t>(col)];
    default:
        return {};
    }
}

QVariant TableModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    if (role == Qt::DisplayRole) {
        QString title = Q(ColumnAt(section).title);
        // A '~' in a title splits the header over lines; for example, "Unit~Price" shows on two
        // lines.
        title.replace(QLatin1Char('~'), QLatin1Char('\n'));
        return title;
    }
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    return {};
}

Qt::ItemFlags TableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    const GridColumn& c = ColumnAt(index.column());
    const int field = fields_[static_cast<size_t>(index.column())];
    // A read-only grid or column, a field the table lacks, or a disabled grid leaves the cell
    // selectable but not editable.
    if (grid_.ReadOnly() || c.readOnly || field < 0 || !grid_.Enabled()) return f;
    const FieldDef& def = table_->Fields()[static_cast<size_t>(field)];
    if (def.kind != FieldKind::Data || def.type == FieldType::AutoInc) return f;
    // Check box columns are toggled rather than edited, so they get UserCheckable instead of
    // Editable.
    return f | (c.checkBox ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
}

void TableModel::Show(const std::string& message) {
    if (onError) onError(message);
}

bool TableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || !table_ || index.row() >= rows_) return false;
    const Qt::ItemFlags f = flags(index);
    // CheckStateRole needs a checkable cell; any other role must be EditRole on an editable cell.
    if (role == Qt::CheckStateRole ? !(f & Qt::ItemIsUserCheckable) : (role != Qt::EditRole || !(f & Qt::ItemIsEditable)))
        return false;
    const int column = index.column();
    const GridColumn& c = ColumnAt(column);
    // The typed text is the default entry. A check state, an integer choice from a pick list of
    // values, or a QDate from a date editor replaces it.
    CellEntry entry = CellEntry::Typed(value.toString().toStdString());
    if (role == Qt::CheckStateRole)
        entry = CellEntry::Ticked(value.toInt() == Qt::Checked);
    else if (!c.pickList.empty() && !PicksText(column) &&
             (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong))
        entry = CellEntry::Chosen(value.toLongLong());
    else if (c.pickList.empty() && value.typeId() == QMetaType::QDate)
        entry = CellEntry::Picked(static_cast<double>(QDate(1899, 12, 30).daysTo(value.toDate())));
    // Another row than the one being edited: leaving that one posts it, and a refusal puts the
    // view back on it.
    if (!IsEditedRow(index.row()) && !SelectRow(index.row())) return false;
    // Read after SelectRow, because posting another row fires observer callbacks that refresh
    // insertRow_.
    const int row = TableRowOf(index.row());   // -1: the row being inserted
    return GridWriteCell(*table_, row, c, fields_[static_cast<size_t>(column)], entry, locale_,
                         [this](const std::string& m) { Show(m); });
}

void TableModel::TellCurrentRow() { emit currentRowChanged(CurrentRow()); }

bool TableModel::submit() {
    // With no table there is nothing to post, so this counts as success.
    return !table_ || GridPost(*table_, [this](const std::string& m) { Show(m); });
}

void TableModel::revert() {
    if (table_) GridCancel(*table_);
}

bool TableModel::SelectRow(int row) {
    if (!table_ || row < 0 || row >= rows_) return false;
    if (IsEditedRow(row)) return true;
    const int target = TableRowOf(row);
    if (target < 0 || target >= table_->RecordCount()) return false;
    if (GridSelectRow(*table_, target, [this](const std::string& m) { Show(m); })) return true;
    // A refused move tells the views the table's current row, so the selection goes back to the
    // row still being edited.
    TellCurrentRow();
    return false;
}

int TableModel::CurrentRow() const {
    if (!table_) return -1;
    // While a row is inserted it is the current one; otherwise view and table rows agree.
    return insertRow_ >= 0 ? insertRow_ : table_->RecNo() - 1;
}

CellStyle TableModel::StyleAt(const QModelIndex& index, bool selected, bool focused) const {
    if (!grid_.cellStyle || !index.isValid()) return {};
    // The max clamps kGone (-2) to -1, so the callback sees either a table row or -1.
    return grid_.cellStyle(ColumnAt(index.column()).field, std::max(-1, TableRowOf(index.row())), selected, focused);
}

QBrush TableModel::Brush(const CellColour& c, const QPalette& palette) {
    switch (c.role) {
    case CellColour::Role::Default: return {};
    case CellColour::Role::Window: return palette.brush(QPalette::Base);
    case CellColour::Role::ButtonFace: return palette.brush(QPalette::Button);
    case CellColour::Role::Highlight: return palette.brush(QPalette::Highlight);
    case CellColour::Role::HighlightText: return palette.brush(QPalette::HighlightedText);
    case CellColour::Role::Rgb: return QBrush(QColor(c.rgb.red, c.rgb.green, c.rgb.blue));
    }
    return {};
}

int TableModel::ColumnPixelWidth(const GridColumn& column, const QFontMetrics& fm) {
    // A width below 1 counts as 1, and 8 pixels of padding are added; for example, width 10 with
    // an average char width of 7 gives 78.
    return std::max(1, column.width) * fm.averageCharWidth() + 8;
}

int TableModel::ExpectedRows() const {
    return table_ ? table_->RecordCount() + (insertRow_ >= 0 ? 1 : 0) : 0;
}

void TableModel::Sync() {
    // Clearing step_ first makes every mapping inside use the table directly until a single step
    // is announced.
    step_ = {};
    const int before = insertRow_;
    insertRow_ = table_ ? table_->InsertDisplayIndex() : -1;
    const int want = ExpectedRows();
    if (want == rows_ + 1 && insertRow_ >= 0 && before < 0) {
        // A row begun while the views were frozen.
        step_ = {Step::Inserted, insertRow_, 1};
        // step_ is set only while Qt's begin call runs, when the views still hold the old rows; it
        // is cleared before end, when rows_ is already the new count.
        beginInsertRows({}, insertRow_, insertRow_);
        rows_ = want;
        step_ = {};
        endInsertRows();
    } else if (want == rows_ - 1 && insertRow_ < 0 && before >= 0 && before < rows_) {
        // A new row posted or dropped while the views were frozen.
        step_ = {Step::Removed, before, 1};
        beginRemoveRows({}, before, before);
        rows_ = want;
        step_ = {};
        endRemoveRows();
    } else if (want != rows_) {
        // Any other difference in the count resets the model, and a reset needs no dataChanged
        // afterwards, hence the early return.
        beginResetModel();
        rows_ = want;
        endResetModel();
        return;
    }
    // New values in rows the views keep: a posted new row among them, a sort, a recalculation.
    if (rows_ > 0 && columnCount() > 0) emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
}

void TableModel::ChangedRow(int row) {
    // Rows out of range are ignored, for example CurrentRow() returning -1.
    if (row >= 0 && row < rows_ && columnCount() > 0) emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void TableModel::DataChanged(MemTable&) {
    Sync();
    TellCurrentRow();
}

void TableModel::RowsInserted(MemTable&, int at, int count) {
    insertRow_ = table_->InsertDisplayIndex();
    // The notification is trusted only when it explains the new count. For example, rows_ 5 with
    // one row at 2 needs ExpectedRows 6; otherwise a full DataChanged sync runs.
    if (count <= 0 || at < 0 || at > rows_ || ExpectedRows() != rows_ + count) return DataChanged(*table_);
    step_ = {Step::Inserted, at, count};
    beginInsertRows({}, at, at + count - 1);
    rows_ += count;
    step_ = {};
    endInsertRows();
    TellCurrentRow();
    emit rowsSettled();
}

void TableModel::RowsRemoved(MemTable&, int at, int count) {
    insertRow_ = table_->InsertDisplayIndex();
    if (count <= 0 || at < 0 || at + count > rows_ || ExpectedRows() != rows_ - count) return DataChanged(*table_);
    step_ = {Step::Removed, at, count};
    beginRemoveRows({}, at, at + count - 1);
    rows_ -= count;
    step_ = {};
    endRemoveRows();
    TellCurrentRow();
    emit rowsSettled();
}

void TableModel::RowMoved(MemTable&, int from, int to) {
    insertRow_ = table_->InsertDisplayIndex();
    if (from < 0 || to < 0 || from >= rows_ || to >= rows_ || ExpectedRows() != rows_) return DataChanged(*table_);
    if (from != to) {
        // The view's current index moves with the row: a posted row keeps the selection.
        step_ = {Step::Moved, from, to};
        // Qt's destination is counted before the row leaves, so a move down passes to+1; for
        // example, from 1 to 4 passes 5. If Qt refuses the move, a reset shows the new order
        // instead.
        const bool moving = beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
        step_ = {};
        if (moving) {
            endMoveRows();
        } else {
            beginResetModel();
            endResetModel();
        }
    }
    // The row's values are refreshed at its new place even when from equals to.
    ChangedRow(to);
    TellCurrentRow();
    if (from != to) emit rowsSettled();
}

void TableModel::RowChanged(MemTable&, int row) {
    insertRow_ = table_->InsertDisplayIndex();
    if (ExpectedRows() != rows_) return DataChanged(*table_);
    ChangedRow(row);
    TellCurrentRow();
}

// Any field change repaints the whole current row.
void TableModel::RecordChanged(MemTable&, int) { ChangedRow(CurrentRow()); }

void TableModel::Scrolled(MemTable&) { TellCurrentRow(); }

void TableModel::StateChanged(MemTable& t) {
    const int before = insertRow_;
    // A Sync runs only when the insert row appeared, moved or went, or the count is off, for
    // example on entering Insert state. The current row is announced only if the insert row
    // changed.
    if (table_->InsertDisplayIndex() != insertRow_ || ExpectedRows() != rows_) Sync();
    RecordChanged(t, -1);
    if (before != insertRow_) TellCurrentRow();
}

void TableModel::ControlChanged(Control&, ControlChange change) {
    if (change == ControlChange::Table) {
        // The table is swapped inside the reset, so the views never pair the old row count with
        // the new table.
        beginResetModel();
        Detach();
        Attach();
        Recolumn();
        endResetModel();
        emit columnsChanged();
    } else if (change == ControlChange::Columns) {
        beginResetModel();
        Recolumn();
        endResetModel();
        emit columnsChanged();
    } else if (change == ControlChange::Enabled) {
        // Enabled changes which cells are editable in flags(), so every cell is refreshed.
        if (rows_ > 0 && columnCount() > 0) emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
    }
}

}  // namespace clx::gui

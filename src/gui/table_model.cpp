#include "gui/table_model.h"
#include "gui/qt_text.h"

#include <QColor>
#include <QDate>
#include <QFont>
#include <QFontMetrics>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/format.h"
#include "sheets/grid_text.h"

namespace clx::gui {

namespace {


bool IsDateType(FieldType t) { return t == FieldType::Date || t == FieldType::DateTime; }
bool IsNumberType(FieldType t) {
    switch (t) {
    case FieldType::SmallInt: case FieldType::Integer: case FieldType::Word: case FieldType::Float:
    case FieldType::Currency: case FieldType::BCD: case FieldType::AutoInc: case FieldType::LargeInt:
        return true;
    default: return false;
    }
}

std::optional<double> AsNumber(const Value& v) {
    if (auto* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
    if (auto* d = std::get_if<double>(&v)) return *d;
    if (auto* s = std::get_if<std::string>(&v)) {
        try { return std::stod(*s); } catch (const std::exception&) { return std::nullopt; }
    }
    return std::nullopt;
}

// Only day, month and year (no names of days or months): a pattern a person can type.
bool IsEntryPattern(const std::string& f) {
    if (f.empty()) return false;
    bool d = false, m = false, y = false;
    int run = 0;
    char last = 0;
    for (char c : f + ' ') {
        char l = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (l == last && (l == 'd' || l == 'm' || l == 'y')) { ++run; continue; }
        if ((last == 'd' || last == 'm') && run > 2) return false;
        last = l;
        run = 1;
        if (l == 'd') d = true;
        else if (l == 'm') m = true;
        else if (l == 'y') y = true;
        else if (std::isalpha(static_cast<unsigned char>(l))) return false;
    }
    return d && m && y;
}

std::string Trim(std::string s) {
    auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!s.empty() && blank(s.back())) s.pop_back();
    size_t i = 0;
    while (i < s.size() && blank(s[i])) ++i;
    return s.substr(i);
}

}  // namespace

TableModel::TableModel(Grid& grid, Locale locale, QObject* parent)
    : QAbstractTableModel(parent), grid_(grid), locale_(std::move(locale)) {
    grid_.AddObserver(this);
    Attach();
    Recolumn();
}

TableModel::~TableModel() {
    Detach();
    grid_.RemoveObserver(this);
}

void TableModel::Attach() {
    table_ = grid_.Table();
    if (table_) table_->AddObserver(this);
    insertRow_ = table_ ? table_->InsertDisplayIndex() : -1;
    rows_ = table_ ? table_->RecordCount() + (insertRow_ >= 0 ? 1 : 0) : 0;
}

void TableModel::Detach() {
    if (table_) table_->RemoveObserver(this);
    table_ = nullptr;
    rows_ = 0;
    insertRow_ = -1;
}

int TableModel::TableRowOf(int viewRow) const {
    if (insertRow_ < 0 || viewRow < insertRow_) return viewRow;
    return viewRow == insertRow_ ? -1 : viewRow - 1;
}

bool TableModel::IsEditedRow(int viewRow) const {
    if (!table_ || table_->State() == TableState::Browse) return false;
    if (table_->State() == TableState::Insert) return viewRow == insertRow_;
    return TableRowOf(viewRow) == table_->RecNo() - 1;
}

const std::vector<Value>& TableModel::ValuesAt(int viewRow) const {
    if (IsEditedRow(viewRow)) return *table_->EditValues();
    return table_->RowValues(TableRowOf(viewRow));
}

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

std::string TableModel::DateEntryFormat(int column) const {
    const GridColumn& c = ColumnAt(column);
    return IsEntryPattern(c.displayFormat) ? c.displayFormat : locale_.shortDateFormat;
}

int TableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int TableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

std::string TableModel::CellText(int row, int column) const {
    const GridColumn& c = ColumnAt(column);
    int f = fields_[static_cast<size_t>(column)];
    if (f < 0) return grid_.cellText && TableRowOf(row) >= 0 ? grid_.cellText(c.field, TableRowOf(row)) : std::string();
    return GridCellText(c, TypeAt(column), ValuesAt(row)[static_cast<size_t>(f)], locale_);
}

std::string TableModel::EditText(int row, int column) const {
    int f = fields_[static_cast<size_t>(column)];
    if (f < 0) return {};
    const Value& v = ValuesAt(row)[static_cast<size_t>(f)];
    if (std::holds_alternative<std::monostate>(v)) return {};
    const FieldType t = TypeAt(column);
    try {
        if (IsDateType(t)) return FormatDateTime(DateEntryFormat(column), std::get<double>(v), locale_);
        if (t == FieldType::Time) return FormatDateTime("t", std::get<double>(v), locale_);
        if (IsNumberType(t)) {
            auto n = AsNumber(v);
            return n ? FloatToText(*n, locale_) : std::string();
        }
    } catch (const std::exception&) {
        return {};
    }
    return CellText(row, column);
}

bool TableModel::PicksText(int column) const {
    const FieldType t = TypeAt(column);
    return t == FieldType::String || t == FieldType::Memo;
}

QVariant TableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !table_ || index.row() >= rows_ || index.column() >= columnCount()) return {};
    if (TableRowOf(index.row()) >= table_->RecordCount() || (TableRowOf(index.row()) < 0 && !IsEditedRow(index.row())))
        return {};
    const int row = index.row(), col = index.column();
    const GridColumn& c = ColumnAt(col);
    switch (role) {
    case Qt::DisplayRole:
        return c.checkBox ? QVariant() : QVariant(Q(CellText(row, col)));
    case Qt::EditRole: {
        if (c.checkBox) return {};
        if (!c.pickList.empty() && !PicksText(col)) {
            int f = fields_[static_cast<size_t>(col)];
            auto n = f < 0 ? std::nullopt : AsNumber(ValuesAt(row)[static_cast<size_t>(f)]);
            return n ? QVariant(static_cast<int>(*n)) : QVariant();
        }
        return Q(EditText(row, col));
    }
    case Qt::CheckStateRole: {
        if (!c.checkBox) return {};
        int f = fields_[static_cast<size_t>(col)];
        bool on = false;
        if (f >= 0) {
            const Value& v = ValuesAt(row)[static_cast<size_t>(f)];
            if (auto* b = std::get_if<bool>(&v)) on = *b;
            else if (auto n = AsNumber(v)) on = *n != 0;
        }
        return on ? Qt::Checked : Qt::Unchecked;
    }
    case Qt::TextAlignmentRole:
        if (c.centred || c.checkBox) return int(Qt::AlignCenter);
        if (IsNumberType(TypeAt(col)) && c.pickList.empty()) return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole:
    case Qt::ForegroundRole:
    case Qt::FontRole: {
        if (!grid_.cellStyle) return {};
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
    if (grid_.ReadOnly() || c.readOnly || field < 0 || !grid_.Enabled()) return f;
    const FieldDef& def = table_->Fields()[static_cast<size_t>(field)];
    if (def.kind != FieldKind::Data || def.type == FieldType::AutoInc) return f;
    return f | (c.checkBox ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
}

void TableModel::Show(const std::string& message) {
    if (onError) onError(message);
}

void TableModel::WriteField(int column, const QVariant& value, int role) {
    const GridColumn& c = ColumnAt(column);
    Field field = table_->FieldAt(fields_[static_cast<size_t>(column)]);
    if (role == Qt::CheckStateRole) {
        field.SetBoolean(value.toInt() == Qt::Checked);
        return;
    }
    if (!c.pickList.empty() && PicksText(column)) {
        field.SetString(value.toString().toStdString());
        return;
    }
    if (!c.pickList.empty()) {
        if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong) {
            field.SetInteger(value.toLongLong());
            return;
        }
        const std::string text = value.toString().toStdString();
        for (const ComboItem& item : c.pickList)
            if (item.text == text) { field.SetInteger(item.value); return; }
        throw TableError("\"" + text + "\" is not one of the choices of " + field.Name() + ".");
    }
    if (value.typeId() == QMetaType::QDate) {
        const QDate d = value.toDate();
        field.SetDateTime(static_cast<double>(QDate(1899, 12, 30).daysTo(d)));
        return;
    }
    const std::string text = Trim(value.toString().toStdString());
    const FieldType t = TypeAt(column);
    if (text.empty() && t != FieldType::String && t != FieldType::Memo) {
        field.Clear();
        return;
    }
    if (IsDateType(t)) {
        const std::string entry = DateEntryFormat(column);
        auto d = ParseDate(text, entry, locale_);
        if (!d) throw TableError("\"" + text + "\" is not a date. Type the date as " + entry + ".");
        field.SetDateTime(*d);
    } else if (t == FieldType::Time) {
        auto tm = ParseTime(text, locale_);
        if (!tm) throw TableError("\"" + text + "\" is not a time of day.");
        field.SetDateTime(*tm);
    } else if (IsNumberType(t)) {
        // Money may be typed as it is shown: symbol and grouping are left out.
        std::string digits;
        const std::string& sym = locale_.currencySymbol;
        for (size_t i = 0; i < text.size(); ++i) {
            if (!sym.empty() && text.compare(i, sym.size(), sym) == 0) { i += sym.size() - 1; continue; }
            if (text[i] == locale_.thousandSeparator || text[i] == ' ') continue;
            digits += text[i];
        }
        bool negative = digits.size() > 2 && digits.front() == '(' && digits.back() == ')';
        if (negative) digits = "-" + digits.substr(1, digits.size() - 2);
        auto n = TextToFloat(digits, locale_);
        if (!n) throw TableError("\"" + text + "\" is not a number.");
        if (t == FieldType::Float || t == FieldType::Currency || t == FieldType::BCD) field.SetFloat(*n);
        else if (*n != std::trunc(*n)) throw TableError("\"" + text + "\" is not a whole number.");
        else field.SetInteger(static_cast<int64_t>(*n));
    } else {
        field.SetString(value.toString().toStdString());
    }
}

bool TableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || !table_ || index.row() >= rows_) return false;
    const Qt::ItemFlags f = flags(index);
    if (role == Qt::CheckStateRole ? !(f & Qt::ItemIsUserCheckable) : (role != Qt::EditRole || !(f & Qt::ItemIsEditable)))
        return false;
    const bool editing = IsEditedRow(index.row());
    if (!editing) {
        // Another row: the one being edited is posted first (it was left).
        if (!SelectRow(index.row())) return false;
        try {
            table_->Edit();
        } catch (const TableAbort&) {
            return false;
        } catch (const TableError& e) {
            Show(e.what());
            return false;
        }
    }
    try {
        WriteField(index.column(), value, role);
    } catch (const std::exception& e) {
        // A cell that does not read changes nothing; what was typed in the row's other cells stays.
        if (!editing && table_->State() == TableState::Edit) table_->Cancel();
        if (!dynamic_cast<const TableAbort*>(&e)) Show(e.what());
        return false;
    }
    // A tick is a whole change of its own: posted at once, as a click means.
    if (role == Qt::CheckStateRole && table_->State() == TableState::Edit && !editing) return submit();
    return true;
}

void TableModel::TellCurrentRow() { emit currentRowChanged(CurrentRow()); }

bool TableModel::submit() {
    if (!table_ || table_->State() == TableState::Browse) return true;
    try {
        table_->Post();
        return true;
    } catch (const TableAbort&) {
    } catch (const std::exception& e) {
        Show(e.what());
    }
    return false;
}

void TableModel::revert() {
    if (table_ && table_->State() != TableState::Browse) table_->Cancel();
}

bool TableModel::SelectRow(int row) {
    if (!table_ || row < 0 || row >= rows_) return false;
    if (IsEditedRow(row)) return true;
    const int target = TableRowOf(row);
    if (target < 0 || target >= table_->RecordCount()) return false;
    if (target + 1 == table_->RecNo() && table_->State() == TableState::Browse) return true;
    // The row is found again by its id: posting the row being left may sort it elsewhere.
    const uint64_t id = table_->RowRecordId(target);
    try {
        if (table_->State() != TableState::Browse) table_->Post();
        if (table_->GotoRecordId(id)) return true;
    } catch (const TableAbort&) {
    } catch (const TableError& e) {
        Show(e.what());
    }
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
    return grid_.cellStyle(ColumnAt(index.column()).field, TableRowOf(index.row()), selected, focused);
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
    return std::max(1, column.width) * fm.averageCharWidth() + 8;
}

void TableModel::Sync() {
    const int insertAt = table_ ? table_->InsertDisplayIndex() : -1;
    const int want = (table_ ? table_->RecordCount() : 0) + (insertAt >= 0 ? 1 : 0);
    if (want == rows_ + 1 && insertAt >= 0 && insertRow_ < 0) {
        beginInsertRows({}, insertAt, insertAt);
        rows_ = want;
        insertRow_ = insertAt;
        endInsertRows();
    } else if (want == rows_ - 1 && insertAt < 0 && insertRow_ >= 0) {
        beginRemoveRows({}, insertRow_, insertRow_);
        rows_ = want;
        insertRow_ = -1;
        endRemoveRows();
    } else if (want != rows_) {
        beginResetModel();
        rows_ = want;
        insertRow_ = insertAt;
        endResetModel();
    } else {
        // A posted new row takes its place among the others: the same number of rows, new values.
        insertRow_ = insertAt;
        if (rows_ > 0 && columnCount() > 0) emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
    }
}

void TableModel::DataChanged(MemTable&) {
    Sync();
    TellCurrentRow();
}

void TableModel::RecordChanged(MemTable&, int) {
    const int row = CurrentRow();
    if (row >= 0 && row < rows_ && columnCount() > 0)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void TableModel::Scrolled(MemTable&) { TellCurrentRow(); }

void TableModel::StateChanged(MemTable& t) {
    const int before = insertRow_;
    Sync();
    RecordChanged(t, -1);
    if (before != insertRow_) TellCurrentRow();
}

void TableModel::ControlChanged(Control&, ControlChange change) {
    if (change == ControlChange::Table) {
        beginResetModel();
        Detach();
        Attach();
        Recolumn();
        endResetModel();
    } else if (change == ControlChange::Columns) {
        beginResetModel();
        Recolumn();
        endResetModel();
    } else if (change == ControlChange::Enabled) {
        if (rows_ > 0 && columnCount() > 0) emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
    }
}

}  // namespace clx::gui

#include "sheets/grid_edit.h"

#include <cctype>
#include <cmath>
#include <stdexcept>

#include "platform/format.h"
#include "platform/text.h"
#include "sheets/grid_text.h"

namespace clx {

namespace {

std::string Trim(std::string_view s) {
    auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!s.empty() && blank(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    while (!s.empty() && blank(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    return std::string(s);
}

// The column as the person knows it: its title on one line, else its field.
std::string ColumnName(const GridColumn& c) {
    std::string t = c.title;
    for (char& ch : t)
        if (ch == '~') ch = ' ';
    t = Trim(t);
    return t.empty() ? c.field : t;
}

TableError Refusal(const GridColumn& c, std::string_view text, const std::string& what) {
    return TableError(ColumnName(c) + ": \"" + std::string(text) + "\" " + what);
}

bool IsIntegerType(FieldType t) {
    return IsNumberFieldType(t) && t != FieldType::Float && t != FieldType::Currency && t != FieldType::BCD;
}

}  // namespace

bool IsDateEntryPattern(std::string_view f) {
    if (f.empty()) return false;
    bool d = false, m = false, y = false;
    int run = 0;
    char last = 0;
    for (size_t i = 0; i <= f.size(); ++i) {
        const char c = i < f.size() ? f[i] : ' ';
        const char l = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (l == last && (l == 'd' || l == 'm' || l == 'y')) { ++run; continue; }
        if ((last == 'd' || last == 'm') && run > 2) return false;   // names of days or months
        last = l;
        run = 1;
        if (l == 'd') d = true;
        else if (l == 'm') m = true;
        else if (l == 'y') y = true;
        else if (std::isalpha(static_cast<unsigned char>(l))) return false;
    }
    return d && m && y;
}

std::string GridDateEntryFormat(const GridColumn& column, const Locale& loc) {
    return IsDateEntryPattern(column.displayFormat) ? column.displayFormat : loc.shortDateFormat;
}

std::string GridEditText(const GridColumn& column, FieldType t, const Value& v, const Locale& loc) {
    if (std::holds_alternative<std::monostate>(v)) return {};
    try {
        if (IsDateFieldType(t)) {
            auto n = ValueNumber(v);
            return n ? FormatDateTime(GridDateEntryFormat(column, loc), *n, loc) : std::string();
        }
        if (t == FieldType::Time) {
            auto n = ValueNumber(v);
            return n ? FormatDateTime("t", *n, loc) : std::string();
        }
        if (IsNumberFieldType(t)) {
            auto n = ValueNumber(v);
            return n ? FloatToText(*n, loc) : std::string();
        }
    } catch (const std::exception&) {
        return {};
    }
    return GridCellText(column, t, v, loc);
}

std::optional<double> ReadTypedNumber(std::string_view text, const Locale& loc) {
    std::string digits;
    const std::string& sym = loc.currencySymbol;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!sym.empty() && text.compare(i, sym.size(), sym) == 0) { i += sym.size() - 1; continue; }
        if (text[i] == loc.thousandSeparator || std::isspace(static_cast<unsigned char>(text[i]))) continue;
        digits += text[i];
    }
    if (digits.size() > 2 && digits.front() == '(' && digits.back() == ')')
        digits = "-" + digits.substr(1, digits.size() - 2);
    return TextToFloat(digits, loc);
}

bool PicksText(FieldType t) { return t == FieldType::String || t == FieldType::Memo; }

Value GridCellValue(const GridColumn& c, FieldType t, const CellEntry& e, const Locale& loc) {
    switch (e.kind) {
    case CellEntry::Kind::Tick: return e.tick;
    case CellEntry::Kind::Choice: return e.choice;
    case CellEntry::Kind::Day: return e.day;
    case CellEntry::Kind::Text: break;
    }
    if (!c.pickList.empty()) {
        if (PicksText(t)) return e.text;
        for (const ComboItem& item : c.pickList)
            if (item.text == e.text) return int64_t{item.value};
        throw Refusal(c, e.text, "is not one of the choices.");
    }
    const std::string text = Trim(e.text);
    if (PicksText(t)) return e.text;
    if (text.empty()) return Value{};
    if (IsDateFieldType(t)) {
        const std::string entry = GridDateEntryFormat(c, loc);
        auto d = ParseDate(text, entry, loc);
        if (!d) throw Refusal(c, text, "is not a date. Type the date as " + entry + ".");
        return *d;
    }
    if (t == FieldType::Time) {
        auto tm = ParseTime(text, loc);
        if (!tm) throw Refusal(c, text, "is not a time of day.");
        return *tm;
    }
    if (IsNumberFieldType(t)) {
        auto n = ReadTypedNumber(text, loc);
        if (!n) throw Refusal(c, text, "is not a number.");
        if (!IsIntegerType(t)) return *n;
        if (*n != std::trunc(*n)) throw Refusal(c, text, "is not a whole number.");
        if (std::fabs(*n) > 9.2e18) throw Refusal(c, text, "is too large.");
        return static_cast<int64_t>(*n);
    }
    if (t == FieldType::Boolean) {
        for (const char* yes : {"True", "T", "Yes", "Y", "1"})
            if (SameTextNoCase(text, yes)) return true;
        for (const char* no : {"False", "F", "No", "N", "0"})
            if (SameTextNoCase(text, no)) return false;
        throw Refusal(c, text, "is neither True nor False.");
    }
    return e.text;
}

// ---- the editing protocol -----------------------------------------------------------------

bool IsGridEditedRow(const MemTable& t, int row) {
    if (t.State() == TableState::Insert) return row < 0;
    return t.State() == TableState::Edit && row >= 0 && row == t.RecNo() - 1;
}

namespace {

// Runs a change of the table; a refusal is shown (an abandoned one is not) and gives false.
template <class F>
bool Attempt(const ShowMessage& show, F f) {
    try {
        f();
        return true;
    } catch (const TableAbort&) {
    } catch (const std::exception& e) {
        if (show) show(e.what());
    }
    return false;
}

}  // namespace

bool GridSelectRow(MemTable& t, int row, const ShowMessage& show) {
    if (IsGridEditedRow(t, row)) return true;
    if (row < 0 || row >= t.RecordCount()) return false;
    if (row + 1 == t.RecNo() && t.State() == TableState::Browse) return true;
    const uint64_t id = t.RowRecordId(row);
    bool found = false;
    const bool done = Attempt(show, [&] {
        if (t.State() != TableState::Browse) t.Post();
        found = t.GotoRecordId(id);
    });
    return done && found;
}

bool GridWriteCell(MemTable& t, int row, const GridColumn& column, int field, const CellEntry& entry,
                   const Locale& loc, const ShowMessage& show) {
    const bool editing = IsGridEditedRow(t, row);
    if (!editing) {
        if (!GridSelectRow(t, row, show)) return false;
        if (!Attempt(show, [&] { t.Edit(); })) return false;
    }
    try {
        const FieldType type = t.Fields().at(static_cast<size_t>(field)).type;
        t.FieldAt(field).SetValue(GridCellValue(column, type, entry, loc));
    } catch (const std::exception& e) {
        // What was typed in the row's other cells stays; an edit opened for this cell goes.
        if (!editing && t.State() == TableState::Edit) t.Cancel();
        if (show && !dynamic_cast<const TableAbort*>(&e)) show(e.what());
        return false;
    }
    if (entry.kind == CellEntry::Kind::Tick && !editing && t.State() == TableState::Edit) return GridPost(t, show);
    return true;
}

bool GridPost(MemTable& t, const ShowMessage& show) {
    if (t.State() == TableState::Browse) return true;
    return Attempt(show, [&] { t.Post(); });
}

void GridCancel(MemTable& t) {
    if (t.State() != TableState::Browse) t.Cancel();
}

}  // namespace clx

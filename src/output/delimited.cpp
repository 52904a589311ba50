/*
 * Turns a table's rows into delimited text for spreadsheets. DelimitedText resolves a
 * semicolon-separated field list to column indexes. It turns each stored value into text by its
 * field type through DelimitedValueText, then joins the values through DelimitedField, which
 * quotes and guards them. WriteDelimited writes the result atomically, and DelimiterText maps an
 * output setting to its separator string. Around the read, the table's pending edit is posted and
 * its current row is restored.
 */
#include "output/delimited.h"

#include <cmath>
#include <optional>
#include <span>
#include <stdexcept>

#include "engine/interval.h"
#include "platform/fileio.h"
#include "platform/format.h"
#include "platform/ui.h"
#include "sheets/money.h"

namespace clx {

namespace {

template <class T>
const T* As(const Value& v) {
    return std::get_if<T>(&v);
}

std::optional<double> NumberOf(const Value& v) {
    // Both numeric storage types are accepted, since a float, currency or date column may hold
    // either.
    if (const auto* d = As<double>(v)) return *d;
    if (const auto* i = As<int64_t>(v)) return static_cast<double>(*i);
    return std::nullopt;
}

// "-12.3400" as "-12.34", "2.0000" as "2", with the locale's separator.
std::string DecimalDigits(std::string text, const Locale& loc) {
    // Example: "-0.000" loses its zeros to "-0.", then loses the point, and "-0" is written as
    // "0". Text without a point is returned unchanged.
    const size_t point = text.find('.');
    if (point == std::string::npos) return text;
    while (text.size() > point + 1 && text.back() == '0') text.pop_back();
    if (text.size() == point + 1) {
        text.pop_back();
        if (text == "-0") text = "0";
        return text;
    }
    text[point] = loc.decimalSeparator;
    return text;
}

std::string FormatOrEmpty(std::string_view pattern, double v, const Locale& loc) {
    try {
        // FormatDateTime throws for a value outside the calendar, and that cell is written empty
        // instead of the whole export failing.
        return FormatDateTime(pattern, v, loc);
    } catch (const std::exception&) {
        return {};   // a value outside the calendar has no text
    }
}

}  // namespace

std::string DelimiterText(CsvDelimiter choice, const Locale& loc) {
    switch (choice) {
    case CsvDelimiter::ControlPanel: return std::string(1, loc.listSeparator);
    case CsvDelimiter::Comma: return ",";
    case CsvDelimiter::Semicolon: return ";";
    case CsvDelimiter::Tab: return "\t";
    }
    throw std::invalid_argument("Unknown delimiter choice " + std::to_string(static_cast<int>(choice)) +
                                " (the choices are 0 to 3)");
}

std::string DelimiterText(int choice, const Locale& loc) {
    // The range is checked before the cast, since an out-of-range int cast to the enum would match
    // no case.
    if (choice < 0 || choice > 3)
        throw std::invalid_argument("Unknown delimiter choice " + std::to_string(choice) + " (the choices are 0 to 3)");
    return DelimiterText(static_cast<CsvDelimiter>(choice), loc);
}

std::vector<std::string> SplitFieldList(std::string_view list) {
    std::vector<std::string> names;
    size_t start = 0;
    // The <= lets the text after the last ";" form a name. "A;;B;" gives A and B, and an empty
    // list gives none.
    while (start <= list.size()) {
        size_t end = list.find(';', start);
        if (end == std::string_view::npos) end = list.size();
        if (end > start) names.emplace_back(list.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

std::string DelimitedValueText(const FieldDef& def, const Value& v, std::string_view dateFormat, const Locale& loc) {
    if (std::holds_alternative<std::monostate>(v)) return {};
    switch (def.type) {
    case FieldType::String:
    case FieldType::Memo:
        if (const auto* s = As<std::string>(v)) return *s;
        return {};
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::AutoInc:
    case FieldType::LargeInt:
        if (const auto* i = As<int64_t>(v)) return std::to_string(*i);
        // A double in an integer column is truncated toward zero, and NaN or infinity gives empty
        // text.
        if (const auto* d = As<double>(v); d && std::isfinite(*d)) return std::to_string(static_cast<int64_t>(*d));
        return {};
    case FieldType::Boolean:
        if (const auto* b = As<bool>(v)) return *b ? "True" : "False";
        return {};
    case FieldType::Float:
        if (auto d = NumberOf(v)) return NumberText(*d, -9, loc);
        return {};
    case FieldType::Currency:
        if (auto d = NumberOf(v); d && std::isfinite(*d)) return MoneyText(*d, loc);
        return {};
    case FieldType::Date:
    case FieldType::DateTime:
        // Truncated to the day, so the format shows no time even for DateTime fields.
        if (auto d = NumberOf(v)) return FormatOrEmpty(dateFormat, std::trunc(*d), loc);
        return {};
    case FieldType::Time:
        if (auto d = NumberOf(v)) return FormatOrEmpty("hh:mm:ss", *d, loc);
        return {};
    case FieldType::BCD:
        // Packed decimals arrive as digit text and keep their exact digits instead of passing
        // through a double.
        if (const auto* s = As<std::string>(v)) return DecimalDigits(*s, loc);
        return {};
    case FieldType::Blob:
        return {};
    }
    return {};
}

bool LooksLikeFormula(std::string_view text) {
    return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

std::string DelimitedField(std::string_view text, std::string_view delimiter, bool typedText) {
    // Typed "=1+2" is written as "'=1+2" inside quotes. Quotes inside a value are doubled, so a"b
    // becomes "a""b".
    const bool guard = typedText && LooksLikeFormula(text);
    const bool quote = guard || (!delimiter.empty() && text.find(delimiter) != std::string_view::npos) ||
                       text.find_first_of("\"\r\n") != std::string_view::npos;
    if (!quote) return std::string(text);
    std::string out = guard ? "\"'" : "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string DelimitedText(MemTable& table, std::string_view fieldList, bool includeNames, std::string_view delimiter,
                          std::string_view dateFormat, const Locale& loc) {
    // The current row's id is taken before posting so it can be restored at the end. An id of 0 is
    // not restored.
    const uint64_t position = table.RecordId();
    if (table.State() == TableState::Edit || table.State() == TableState::Insert) table.Post();

    std::vector<std::string> names;
    std::vector<int> indexes;
    for (const std::string& name : SplitFieldList(fieldList)) {
        const int i = table.FieldIndex(name);
        if (i < 0) continue;
        names.push_back(name);
        indexes.push_back(i);
    }

    const auto& defs = table.Fields();
    std::vector<bool> typed;
    for (int i : indexes) {
        // Calculated fields hold the program's own text.
        const FieldDef& def = defs[static_cast<size_t>(i)];
        // Only string and memo data fields get the formula guard. Calculated fields and numbers
        // are written as they are.
        typed.push_back((def.type == FieldType::String || def.type == FieldType::Memo) && def.kind == FieldKind::Data);
    }
    std::string text;
    const auto line = [&](const std::vector<std::string>& values, bool headings) {
        for (size_t i = 0; i < values.size(); ++i) {
            if (i) text += delimiter;
            // Headings are always guarded like typed text.
            text += DelimitedField(values[i], delimiter, headings || typed[i]);
        }
        text += "\r\n";
    };
    if (includeNames) line(names, true);
    // One buffer of values is reused for every row.
    std::vector<std::string> values(indexes.size());
    for (int row = 0; row < table.RecordCount(); ++row) {
        const std::vector<Value>& stored = table.RowValues(row);
        for (size_t k = 0; k < indexes.size(); ++k) {
            const size_t f = static_cast<size_t>(indexes[k]);
            values[k] = DelimitedValueText(defs[f], stored[f], dateFormat, loc);
        }
        line(values, false);
    }
    if (position != 0) table.GotoRecordId(position);
    return text;
}

void WriteDelimited(MemTable& table, const std::filesystem::path& fileName, std::string_view fieldList,
                    bool includeNames, std::string_view delimiter, std::string_view dateFormat, const Locale& loc,
                    UiServices* ui) {
    // The optional holds the busy cursor until the function returns, including when it throws.
    std::optional<BusyCursor> busy;
    if (ui) busy.emplace(*ui);
    const std::string text = DelimitedText(table, fieldList, includeNames, delimiter, dateFormat, loc);
    WriteFileAtomic(fileName, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace clx

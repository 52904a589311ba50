#include "sheets/grid_text.h"

#include <stdexcept>

#include "platform/format.h"
#include "sheets/money.h"

namespace clx {

bool IsNumberFieldType(FieldType t) {
    switch (t) {
    case FieldType::SmallInt: case FieldType::Integer: case FieldType::Word: case FieldType::Float:
    case FieldType::Currency: case FieldType::BCD: case FieldType::AutoInc: case FieldType::LargeInt:
        return true;
    default: return false;
    }
}

bool IsDateFieldType(FieldType t) { return t == FieldType::Date || t == FieldType::DateTime; }

std::optional<double> ValueNumber(const Value& v) {
    if (auto* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
    if (auto* d = std::get_if<double>(&v)) return *d;
    if (auto* s = std::get_if<std::string>(&v)) {
        // Stored numbers are written with a point; the same reader as typed numbers, so a text
        // such as "12abc" is no number anywhere.
        static const Locale point;
        return TextToFloat(*s, point);
    }
    return std::nullopt;
}

std::string GridCellText(const GridColumn& c, FieldType t, const Value& v, const Locale& loc) {
    if (std::holds_alternative<std::monostate>(v)) return {};
    if (!c.pickList.empty()) {
        if (auto n = ValueNumber(v)) {
            for (const ComboItem& item : c.pickList)
                if (item.value == static_cast<int>(*n)) return item.text;
            return {};
        }
        if (auto* s = std::get_if<std::string>(&v)) return *s;   // a text field with a list of choices
        return {};
    }
    if (auto* s = std::get_if<std::string>(&v); s && t != FieldType::BCD) return *s;
    if (auto* b = std::get_if<bool>(&v)) return *b ? "True" : "False";
    try {
        if (IsDateFieldType(t) || t == FieldType::Time) {
            std::string pattern = c.displayFormat;
            if (pattern.empty()) pattern = t == FieldType::Date ? "ddddd" : t == FieldType::Time ? "t" : "c";
            auto n = ValueNumber(v);
            return n ? FormatDateTime(pattern, *n, loc) : std::string();
        }
        auto n = ValueNumber(v);
        if (!n) return {};
        if (!c.displayFormat.empty()) return FormatFloat(c.displayFormat, *n, loc);
        if (t == FieldType::Currency) return MoneyText(*n, loc);
        if (auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
        return FloatToText(*n, loc);
    } catch (const std::exception&) {
        return {};
    }
}

bool GridCellChecked(const Value& v) {
    if (auto* b = std::get_if<bool>(&v)) return *b;
    if (auto n = ValueNumber(v)) return *n != 0;
    return false;
}

}  // namespace clx

/*
 * Prints the sheet reports. Each report type defines its columns on a TRpb, chooses which of them
 * to show from the document header and the table's contents, and fills cells from a MemTable
 * through a CellProvider lambda. PrepareReport builds the ReportSettings: the options word, the
 * page set-up and the merged title. SheetReport::Print then runs Define, Body and Finish in that
 * order on one TRpb. Most Body methods go through PrintTable: select the columns, fit the words,
 * print the title and header, then print one banded row per record. Field indexes are looked up
 * once by name before the rows are printed, and a missing field reads as null in every cell.
 */
#include "output/sheet_reports.h"

#include <cmath>
#include <cstdlib>

#include "engine/interval.h"
#include "engine/periodrule.h"
#include "output/tokens.h"
#include "platform/format.h"
#include "platform/memtable.h"

namespace clx {

namespace {

// Millimetres per point, from 72 points and 25.4 mm to the inch; 12 points is about 4.23 mm.
constexpr double kPointMm = 25.4 / 72.0;

// A negative field index, which is what a missing field gives through FieldMap, returns a shared
// default Value that IsNull treats as null. The row index is passed on unchecked.
const Value& At(const MemTable& t, int row, int field) {
    static const Value none;
    if (field < 0) return none;
    return t.RowValues(row)[static_cast<std::size_t>(field)];
}

// Integers and doubles give their value, and a bool gives 1 or 0. Text is read by strtod up to the
// first character that is not part of a number, so "12.5x" gives 12.5 and "abc" gives 0. Null and
// every other alternative give 0.
double Num(const Value& v) {
    if (const auto* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&v)) return *d;
    if (const auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
    if (const auto* s = std::get_if<std::string>(&v)) return std::strtod(s->c_str(), nullptr);   // BCD text
    return 0;
}

bool IsNull(const Value& v) { return std::holds_alternative<std::monostate>(v); }

// Only text and integers give text; doubles, bools and null give an empty string.
std::string Str(const Value& v) {
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    if (const auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
    return {};
}

// Truncates toward zero, so 3.9 gives "3" and -2.7 gives "-2". Null, NaN and infinity give an
// empty cell.
std::string Whole(const Value& v) {
    if (IsNull(v)) return {};
    const double d = Num(v);
    if (!std::isfinite(d)) return {};
    return std::to_string(static_cast<long long>(std::trunc(d)));
}

// Cut to n decimals and written with all n, as the grid's pattern shows the column.
std::string Decimals(const Value& v, int n, const Locale& loc) {
    // Null gives an empty cell. Other values go through Num, so non-numeric text prints as zero
    // with n decimals.
    if (IsNull(v)) return {};
    return DecimalText(TruncDecimals(Num(v), n), n, loc);
}

// Memo text as printed: rich text by its plain text.
std::string MemoText(const Value& v) {
    // Only text that starts with "{\rtf" is read as rich text, with paragraphs joined by "\n" so
    // that WrapText breaks lines there. If the RTF cannot be read, the raw text is printed.
    std::string s = Str(v);
    if (s.rfind("{\\rtf", 0) == 0) {
        if (auto rt = TryReadRtf(s)) return rt->PlainText("\n");
    }
    return s;
}

// An empty string, or one made only of spaces, tabs, CR and LF, counts as blank. Any other
// character, including other control characters, makes it non-blank.
bool Blank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

// Looks fields up once by name; a missing field reads as null.
struct FieldMap {
    // Holds a reference, so the table must outlive the map. Each call is one FieldIndex lookup,
    // which is why the Body methods resolve all their fields before printing instead of per cell.
    const MemTable& table;
    int operator()(const char* name) const { return table.FieldIndex(name); }
};

}  // namespace

ReportSettings PrepareReport(const DocumentHeader& header, const RichText& heading, TokenProvider* provider,
                             const Locale& locale, std::string dateFormat, bool chronology,
                             std::function<TDateTime()> clock) {
    ReportSettings s;
    s.header = header;
    // The options word comes first because PageSetupFor reads the landscape bit from it.
    s.options = ReportOptionsWord(header, chronology);
    s.page = PageSetupFor(header, s.options);
    s.locale = locale;
    s.dateFormat = std::move(dateFormat);
    // The heading's tokens are merged into the title once, here, with the given provider and
    // clock; every page later repeats the merged title.
    TitleMerge(heading, s.title, provider, locale, nullptr, std::move(clock));
    return s;
}

// ---- SheetReport --------------------------------------------------------------------------

SheetReport::SheetReport(ReportSettings settings) : settings_(std::move(settings)) {}
SheetReport::~SheetReport() = default;

// The TRpb lives only for this call. Define must come before Body, because SelectColumns finds
// columns by the ids that AddColumn registered. Finish closes the last page and is called exactly
// once.
void SheetReport::Print(ReportCanvas& canvas) {
    TRpb rpb(canvas, settings_.page);
    Define(rpb);
    Body(rpb);
    rpb.Finish();
}

std::string SheetReport::DateText(TDateTime date) const {
    // A zero or non-finite date means no date and prints as an empty cell.
    if (date == 0 || !std::isfinite(date)) return {};
    try {
        return FormatDateTime(settings_.dateFormat, date, settings_.locale);
    } catch (...) {
        return {};
    }
}

void SheetReport::SelectTable(TRpb& rpb, const std::string& selection, CellProvider cells, const TFontSet* body) {
    // Every table here spans the page between its margins, and all four outer sides are offered
    // for the perimeter rule. Without a body set, the options' default body set is used. Selecting
    // a new table also closes the perimeter of the table printed before it.
    rpb.SelectColumns(selection, settings_.options, kRuleAll, body ? *body : TFontSet::Body(settings_.options),
                      TFontSet::Header(settings_.options), rpb.Right(), rpb.Left(), std::move(cells));
}

void SheetReport::PrintTable(TRpb& rpb, const std::string& selection, int count, CellProvider cells) {
    SelectTable(rpb, selection, std::move(cells));
    // Widths must be settled before any row is measured, so FitWords runs after the selection and
    // before the header row.
    rpb.FitWords(count);
    rpb.PrintTitleAndHeader(settings_.title);
    // Band gives the shade from the row's position, so the banding starts fresh with each table.
    for (int i = 0; i < count; ++i) rpb.PrintRow(false, i, Band(i));
}

// ---- Interval and Multiple ----------------------------------------------------------------

namespace {
// A row number that no record has, so the provider can tell the totals row apart; header rows are
// printed with -1.
constexpr int kTotalsRow = -2;
}

TrpOne::TrpOne(ReportSettings settings, const MemTable& table, Mode mode)
    : SheetReport(std::move(settings)), table_(table), mode_(mode) {}

void TrpOne::SetMultiple(const MultipleFooter& footer, const MemTable* dates) {
    footer_ = footer;
    // The dates table is not owned and may be null, in which case no legend is printed.
    dates_ = dates;
}

bool TrpOne::AmountWanted() const {
    // The Amount column needs both the checkbox and a non-zero pro-rata amount.
    return settings_.header.Get(hdr::cbProRataAMt) && settings_.header.Get(hdr::edProRataAmt) != 0;
}

bool TrpOne::LegendWanted() const {
    // The legend needs Multiple mode, a dates table, the option, and at least one non-blank Event.
    if (mode_ != Mode::Multiple || !dates_ || !settings_.header.Get(hdr::cbMulLegend)) return false;
    const int event = dates_->FieldIndex("Event");
    for (int i = 0; i < dates_->RecordCount(); ++i)
        if (!Blank(Str(At(*dates_, i, event)))) return true;
    return false;
}

std::string TrpOne::Selection() const {
    // Columns 0 to 4 are always shown. Column 7 is always shown in Interval mode, but in Multiple
    // mode only when some description is non-blank. For example, Multiple mode with an amount and
    // no descriptions gives "0;1;2;3;4;5".
    std::string s = "0;1;2;3;4";
    if (AmountWanted()) s += ";5";
    if (mode_ == Mode::Interval || DescriptionWanted()) s += ";7";
    return s;
}

bool TrpOne::DescriptionWanted() const {
    if (mode_ != Mode::Multiple) return false;
    const int description = table_.FieldIndex("Description");
    for (int i = 0; i < table_.RecordCount(); ++i)
        if (!Blank(Str(At(table_, i, description)))) return true;
    return false;
}

std::string TrpOne::CountingNote() const {
    // The counting note belongs only to Multiple mode, and only when the footer carries both a
    // first and a final date.
    if (mode_ != Mode::Multiple || footer_.dFrom.empty() || footer_.dTo.empty()) return {};
    return MultipleCountingNote(ReadMultipleSettings(settings_.header));
}

void TrpOne::Define(TRpb& rpb) {
    // Ids need not be contiguous. Ids 8, 9 and 10 are never in Selection(); Body selects them only
    // for the legend and the counting note.
    rpb.AddColumn(0, "From", 35, false);
    rpb.AddColumn(1, "To", 35, false);
    constexpr auto R = TextAlign::Right;
    rpb.AddColumn(2, "Days", 15, false, R, R);
    rpb.AddColumn(3, "Weeks", 20, false, R, R);
    rpb.AddColumn(4, "Years", 20, false, R, R);
    rpb.AddColumn(5, "Amount", 20, false, R, R);
    rpb.AddColumn(7, "Description", 60, true);
    rpb.AddColumn(8, "Date", 35, false);
    rpb.AddColumn(9, "Event", 40, true);
    rpb.AddColumn(10, "", 100, true);   // a line of text across the page
}

void TrpOne::Body(TRpb& rpb) {
    const FieldMap f{table_};
    const int dFrom = f("DFrom"), dTo = f("DTo"), days = f("Days"), weeks = f("Weeks"), years = f("Years"),
              amount = f("Amount"), description = f("Description");
    const Locale& loc = settings_.locale;
    PrintTable(rpb, Selection(), table_.RecordCount(), [&](const TRpbColumn& c, int row, std::string& text) {
        // In the totals row each cell holds a caption and its value on a second line, because
        // WrapText breaks at "\n". A column without a case stays empty.
        if (row == kTotalsRow) {
            switch (c.id) {
                case 0: text = "First Date\n" + footer_.dFrom; break;
                case 1: text = "Final Date\n" + footer_.dTo; break;
                case 2: text = "Days\n" + footer_.days; break;
                case 3: text = "Weeks\n" + footer_.weeks; break;
                case 4: text = "Years\n" + footer_.years; break;
                case 5: text = "Amount\n" + footer_.amount; break;
                case 7: text = footer_.comments; break;
            }
            return;
        }
        switch (c.id) {
            // Each record cell is formatted from the row's field value; ids not listed leave the
            // cell empty.
            case 0: text = DateText(Num(At(table_, row, dFrom))); break;
            case 1: text = DateText(Num(At(table_, row, dTo))); break;
            case 2: text = Whole(At(table_, row, days)); break;
            case 3: text = Decimals(At(table_, row, weeks), 1, loc); break;   // weeks are cut to one
            case 4: text = Decimals(At(table_, row, years), 4, loc); break;
            case 5: text = Decimals(At(table_, row, amount), 2, loc); break;
            case 7: text = Str(At(table_, row, description)); break;
        }
    });
    // Interval mode ends with the table; only Multiple mode prints totals, a note and a legend.
    if (mode_ != Mode::Multiple) return;
    // A gap of 12 points (about 4.2 mm); if it would pass the bottom, Skip starts a new page
    // instead.
    rpb.Skip(12 * kPointMm);
    // The totals row uses the table's own columns and is not shaded.
    rpb.PrintRow(false, kTotalsRow, 0);
    if (const std::string note = CountingNote(); !note.empty()) {
        rpb.Skip(6 * kPointMm);
        TFontSet italic = TFontSet::Body(settings_.options);
        italic.style = kFontItalic;
        // The note is a one-column italic table across the page. Its provider ignores the row, so
        // row 0 is passed below, and selecting it closes the perimeter of the table above.
        SelectTable(rpb, "10", [&](const TRpbColumn&, int, std::string& text) { text = note; }, &italic);
        rpb.PrintRow(false, 0, 0);
    }
    if (!LegendWanted()) return;
    // This gap is 10 mm, not points.
    rpb.Skip(10);
    const int date = dates_->FieldIndex("Date"), event = dates_->FieldIndex("Event");
    SelectTable(rpb, "8;9", [&](const TRpbColumn& c, int row, std::string& text) {
        text = c.id == 8 ? DateText(Num(At(*dates_, row, date))) : Str(At(*dates_, row, event));
    });
    // No PrintTitleAndHeader call is made for the legend, so its header row is printed explicitly.
    rpb.PrintRow(true, -1);
    // The legend's banding restarts at the first date.
    for (int i = 0; i < dates_->RecordCount(); ++i) rpb.PrintRow(false, i, Band(i));
}

// ---- Math ---------------------------------------------------------------------------------

TrpMth::TrpMth(ReportSettings settings, const MemTable& table) : SheetReport(std::move(settings)), table_(table) {}

void TrpMth::Define(TRpb& rpb) {
    // Columns print in the order of the selection, not in the order they are defined here.
    rpb.AddColumn(0, "Start", 30, false);
    rpb.AddColumn(1, "Days", 15, false);
    // The period's months: the sheet adds days, months and years.
    rpb.AddColumn(2, "Months", 17.5, false);   // wide enough for its heading in bold
    rpb.AddColumn(3, "Years", 15, false);
    rpb.AddColumn(5, "End", 30, false);
    rpb.AddColumn(4, "Description", 35, true);
}

void TrpMth::Body(TRpb& rpb) {
    const FieldMap f{table_};
    const int dFrom = f("DFrom"), days = f("Days"), months = f("Months"), years = f("Years"), dTo = f("DTo"),
              description = f("Description"), rule = f("Rule"), explanation = f("Explanation");
    // A row that rolls a closed last day says how, so the printed date can be checked; rows
    // counting only open days print as they always did.
    auto describe = [&](int row) {
        // The explanation is added only when the Rule field holds an integer that
        // IsCalendarPeriodRule accepts and the explanation is non-empty. A blank description is
        // replaced by the explanation; otherwise the explanation goes on a new line below it.
        std::string text = Str(At(table_, row, description));
        const Value& r = At(table_, row, rule);
        const auto* v = std::get_if<int64_t>(&r);
        if (!v || !IsCalendarPeriodRule(static_cast<PeriodRule>(*v))) return text;
        const std::string how = Str(At(table_, row, explanation));
        if (how.empty()) return text;
        return Blank(text) ? how : text + "\n" + how;
    };
    PrintTable(rpb, Selection(), table_.RecordCount(), [&](const TRpbColumn& c, int row, std::string& text) {
        switch (c.id) {
            case 0: text = DateText(Num(At(table_, row, dFrom))); break;
            case 1: text = Whole(At(table_, row, days)); break;
            case 2: text = Whole(At(table_, row, months)); break;
            case 3: text = Whole(At(table_, row, years)); break;
            case 5: text = DateText(Num(At(table_, row, dTo))); break;
            case 4: text = describe(row); break;
        }
    });
}

// ---- Repeat -------------------------------------------------------------------------------

TrpRcr::TrpRcr(ReportSettings settings, const MemTable& table, MoneyFormat money)
    : SheetReport(std::move(settings)), table_(table), money_(std::move(money)) {}

std::string TrpRcr::Selection() const {
    std::string s = "0;1;";
    // edRcrAmtBal 0 shows Amount and Balance only when some row has a non-zero value in either, 2
    // shows Amount only, 3 shows Balance only, and any other value shows neither. The comments
    // column goes last when the checkbox is set.
    switch (settings_.header.Get(hdr::edRcrAmtBal)) {
        case 0: {
            const int amount = table_.FieldIndex("Amount"), balance = table_.FieldIndex("Balance");
            for (int i = 0; i < table_.RecordCount(); ++i)
                if (Num(At(table_, i, amount)) != 0 || Num(At(table_, i, balance)) != 0) {
                    s += "4;5;";
                    break;
                }
            break;
        }
        case 2: s += "4;"; break;
        case 3: s += "5;"; break;
        default: break;
    }
    if (settings_.header.Get(hdr::cbRcrComment)) s += "2";
    return s;
}

void TrpRcr::Define(TRpb& rpb) {
    rpb.AddColumn(0, "Date", 30, false);
    rpb.AddColumn(4, "Amount", 25, false, TextAlign::Right, TextAlign::Right);
    rpb.AddColumn(5, "Balance", 25, false, TextAlign::Right, TextAlign::Right);
    rpb.AddColumn(1, "Description", 35, false);
    rpb.AddColumn(2, "Comments", 60, true);
    rpb.AddColumn(3, "", 5, false);
}

void TrpRcr::Body(TRpb& rpb) {
    const FieldMap f{table_};
    const int date = f("Date"), amount = f("Amount"), balance = f("Balance"), comments = f("Comments"),
              memo = f("Memo");
    // Null and non-finite values give an empty cell rather than formatted money.
    auto money = [&](const Value& v) {
        if (IsNull(v) || !std::isfinite(Num(v))) return std::string();
        return MoneyText(Num(v), money_);
    };
    PrintTable(rpb, Selection(), table_.RecordCount(), [&](const TRpbColumn& c, int row, std::string& text) {
        switch (c.id) {
            case 0: text = DateText(Num(At(table_, row, date))); break;
            case 4: text = money(At(table_, row, amount)); break;
            case 5: text = money(At(table_, row, balance)); break;
            // Column 1 is filled from the Comments field, and column 2 from Memo as plain text.
            case 1: text = Str(At(table_, row, comments)); break;
            case 2: text = MemoText(At(table_, row, memo)); break;
        }
    });
}

// ---- Pro-rata -----------------------------------------------------------------------------

TrpPro::TrpPro(ReportSettings settings, const MemTable& table, MoneyFormat money)
    : SheetReport(std::move(settings)), table_(table), money_(std::move(money)) {}

std::string TrpPro::Selection() const {
    const uint16_t set = settings_.header.Get(hdr::ProReportColumns);
    std::string s;
    // Bits 0 to 8 of the set choose the ids in increasing order. For example, 0x0086 has bits 1, 2
    // and 7 set and gives "1;2;7"; an empty set gives an empty selection.
    for (int id = 0; id <= 8; ++id)
        if (set & (1u << id)) s += std::to_string(id) + ";";
    if (!s.empty()) s.pop_back();
    return s;
}

void TrpPro::Define(TRpb& rpb) {
    constexpr auto R = TextAlign::Right;
    rpb.AddColumn(0, "From/To", 30, false);
    rpb.AddColumn(1, "From", 30, false);
    rpb.AddColumn(2, "To", 30, false);
    rpb.AddColumn(3, "Name", 20, false);
    rpb.AddColumn(4, "Share", 30, false, R, R);
    rpb.AddColumn(5, "%", 17, false, R, R);
    rpb.AddColumn(6, "Weight", 15, false, R, R);
    rpb.AddColumn(7, "Calculation Detail", 90, true);
    rpb.AddColumn(8, "Days", 15, false, R, R);
}

void TrpPro::Body(TRpb& rpb) {
    const FieldMap f{table_};
    const int actFrom = f("ActDFrom"), actTo = f("ActDTo"), dFrom = f("DFrom"), dTo = f("DTo"), name = f("Name"),
              share = f("Share"), frac = f("ShareFrac"), weight = f("Weight"), calc = f("Calculation"),
              days = f("Days");
    const Locale& loc = settings_.locale;
    PrintTable(rpb, Selection(), table_.RecordCount(), [&](const TRpbColumn& c, int row, std::string& text) {
        switch (c.id) {
            case 0:
                // The actual from and to dates are stacked on two lines of one cell.
                text = DateText(Num(At(table_, row, actFrom))) + "\n" + DateText(Num(At(table_, row, actTo)));
                break;
            case 1: text = DateText(Num(At(table_, row, dFrom))); break;
            case 2: text = DateText(Num(At(table_, row, dTo))); break;
            case 3: text = Str(At(table_, row, name)); break;
            case 4: {
                const Value& v = At(table_, row, share);
                const double d = Num(v);
                if (IsNull(v) || !std::isfinite(d)) break;
                // A negative share is printed as its magnitude in parentheses, so -12.5 becomes
                // "(" + MoneyText(12.5) + ")".
                text = d < 0 ? "(" + MoneyText(-d, money_) + ")" : MoneyText(d, money_);
                break;
            }
            case 5: {
                const Value& v = At(table_, row, frac);
                // A null fraction leaves the cell empty; any other value is cut to two decimals
                // and followed by "%".
                if (!IsNull(v)) text = Decimals(v, 2, loc) + "%";
                break;
            }
            case 6: text = Whole(At(table_, row, weight)); break;
            case 7: text = Str(At(table_, row, calc)); break;
            case 8: text = Whole(At(table_, row, days)); break;
        }
    });
}

// ---- Birthdays ----------------------------------------------------------------------------

TrpSta::TrpSta(ReportSettings settings, const MemTable& table) : SheetReport(std::move(settings)), table_(table) {}

std::string TrpSta::Selection() const {
    std::string s = "0;1;";
    const int dod = table_.FieldIndex("DOD");
    for (int i = 0; i < table_.RecordCount(); ++i)
        if (Num(At(table_, i, dod)) > 1000) {
            s += "2;";
            break;
        }
    s += "3;4";
    // The coming birthdays, when anyone listed has one.
    const int next = table_.FieldIndex("NextBirthday");
    for (int i = 0; i < table_.RecordCount(); ++i)
        if (!IsNull(At(table_, i, next))) return s + ";5;6";
    return s;
}

void TrpSta::Define(TRpb& rpb) {
    rpb.AddColumn(0, "Name", 30, true);
    rpb.AddColumn(1, "D.O.B.", 30, false);
    rpb.AddColumn(2, "D.O.D.", 30, false);
    rpb.AddColumn(3, "Age", 12.5, false);
    rpb.AddColumn(4, "Zodiac Sign", 20, false);
    rpb.AddColumn(5, "Next Birthday", 30, false);
    rpb.AddColumn(6, "Days Until", 20, false, TextAlign::Right, TextAlign::Right);
}

void TrpSta::Body(TRpb& rpb) {
    const FieldMap f{table_};
    const int name = f("Name"), dob = f("DOB"), dod = f("DOD"), age = f("Age"), sign = f("StarSign"),
              next = f("NextBirthday"), until = f("DaysUntil");
    const Locale& loc = settings_.locale;
    PrintTable(rpb, Selection(), table_.RecordCount(), [&](const TRpbColumn& c, int row, std::string& text) {
        switch (c.id) {
            case 0: text = Str(At(table_, row, name)); break;
            case 1: text = DateText(Num(At(table_, row, dob))); break;
            case 2: text = DateText(Num(At(table_, row, dod))); break;
            // The age is cut to one decimal.
            case 3: text = Decimals(At(table_, row, age), 1, loc); break;
            case 4: text = Str(At(table_, row, sign)); break;
            case 5: text = DateText(Num(At(table_, row, next))); break;
            case 6: text = Whole(At(table_, row, until)); break;
        }
    });
}

// ---- Plan ---------------------------------------------------------------------------------

TrpPln::TrpPln(ReportSettings settings, const MemTable& planDates)
    : SheetReport(std::move(settings)), table_(planDates) {}

// A plan whose steps cite no rule prints as it always has.
std::string TrpPln::Selection() const {
    const int rule = table_.FieldIndex("Rule");
    for (int i = 0; i < table_.RecordCount(); ++i)
        if (!Blank(Str(At(table_, i, rule)))) return "0;1;3;2";
    return "0;1;2";
}

void TrpPln::Define(TRpb& rpb) {
    rpb.AddColumn(0, "Date", 40, false);
    rpb.AddColumn(1, "Step", 100, true);
    rpb.AddColumn(2, "Who", 40, false, TextAlign::Right, TextAlign::Right);
    rpb.AddColumn(3, "Rule", 35, false);
}

void TrpPln::Body(TRpb& rpb) {
    const FieldMap f{table_};
    const int date = f("Date"), step = f("Step"), who = f("Who"), rule = f("Rule");
    PrintTable(rpb, Selection(), table_.RecordCount(), [&](const TRpbColumn& c, int row, std::string& text) {
        switch (c.id) {
            case 0: text = DateText(Num(At(table_, row, date))); break;
            case 1: text = Str(At(table_, row, step)); break;
            case 2: text = Str(At(table_, row, who)); break;
            case 3: text = Str(At(table_, row, rule)); break;
        }
    });
}

// ---- Chronology ---------------------------------------------------------------------------

TrpChr::TrpChr(ReportSettings settings, const MemTable& table, ChronologyTexts texts)
    : SheetReport(std::move(settings)), table_(table), texts_(std::move(texts)) {}

std::vector<int> TrpChr::PrintedRows() const {
    std::vector<int> rows;
    const int print = table_.FieldIndex("Print");
    // Records are kept in table order when their Print field is non-zero. A missing Print field
    // reads as 0, so then nothing is printed.
    for (int i = 0; i < table_.RecordCount(); ++i)
        if (Num(At(table_, i, print)) != 0) rows.push_back(i);
    return rows;
}

bool TrpChr::FootnotesWanted() const {
    // Footnotes need the option and a non-blank memo on some printed row. PrintedRows scans the
    // table again on each call.
    if (!(settings_.options & rpo::Footnotes)) return false;
    const int memo = table_.FieldIndex("Memo");
    for (int row : PrintedRows())
        if (!Blank(MemoText(At(table_, row, memo)))) return true;
    return false;
}

std::string TrpChr::Selection() const {
    const DocumentHeader& h = settings_.header;
    const bool time = h.Get(hdr::cbUseTime), zones = time && h.Get(hdr::cbZone);
    std::string s;
    auto add = [&](bool on, const char* id) {
        if (on) s += std::string(id) + ";";
    };
    const bool number = h.Get(hdr::cbChrEventNo);
    // The number column also appears whenever footnotes are printed, so every footnote's number
    // can be found in the table.
    add(number || FootnotesWanted(), "5");
    add(h.Get(hdr::cbChrDayNumbers), "4");
    add(h.Get(hdr::cbAgo), "1");
    add(zones, "7");
    add((settings_.options & rpo::DayOfWeek) != 0, "13");
    add(true, "8");
    add(time, "9");
    add(zones, "11");
    add(true, "10");
    add(h.Get(hdr::cbNextEvent), "2");
    add(h.Get(hdr::cbAge), "0");
    // Ids 8 and 10 are always added, so there is always a trailing ";" to drop.
    s.pop_back();
    return s;
}

void TrpChr::Define(TRpb& rpb) {
    constexpr auto R = TextAlign::Right;
    rpb.AddColumn(0, "Age", 12.5, false, R, R);
    rpb.AddColumn(1, "Ago", 22.5, false);
    rpb.AddColumn(2, "Next Event", 22.5, false, R, R);
    rpb.AddColumn(4, "Day#", 10, false, R, R);
    rpb.AddColumn(5, "No.", 9, false, R, R);   // wide enough for its heading in bold
    rpb.AddColumn(6, "Footnote", 100, true);
    rpb.AddColumn(7, "Standard Time", 30, false);
    rpb.AddColumn(8, "Date", 25, false);
    rpb.AddColumn(9, "Time", 12.5, false, R, R);
    rpb.AddColumn(10, "Event", 50, true);
    rpb.AddColumn(11, "Zone", 12.5, false, R, R);
    rpb.AddColumn(13, "Day", 10, false);
}

void TrpChr::Body(TRpb& rpb) {
    // The prepare hook runs before any cell is asked for.
    if (texts_.prepareColumns) texts_.prepareColumns();
    const FieldMap f{table_};
    const int date = f("Date"), name = f("Name"), memo = f("Memo"), ago = f("Ago"), diff = f("TimeDiff"),
              dayNo = f("DayNumber"), local = f("LocalDateTime"), timeF = f("Time"), adj = f("caAdj"),
              dateString = f("DateString"), bold = f("pBold"), italic = f("pItalic"), underline = f("pUnderline"),
              strike = f("pStrikeout"), red = f("Red");
    const std::vector<int> rows = PrintedRows();
    // A text hook, when one is set, takes precedence over the table's field, which is then read
    // through the fallback.
    auto pick = [](const std::function<std::string(int)>& fn, int row, auto fallback) {
        return fn ? fn(row) : fallback();
    };
    // Cells are asked for by position among the printed rows (the running event number).
    CellProvider cells = [&](const TRpbColumn& c, int index, std::string& text) {
        // index is the position among the printed rows. The footnote table passes the same index,
        // so a note's "n." matches its event's number.
        const int row = rows[static_cast<std::size_t>(index)];
        switch (c.id) {
            case 0: text = texts_.age ? texts_.age(row) : std::string(); break;
            case 1: text = Str(At(table_, row, ago)); break;
            case 2: text = Str(At(table_, row, diff)); break;
            case 4: text = Whole(At(table_, row, dayNo)); break;
            case 5: text = std::to_string(index + 1) + "."; break;
            case 6: text = MemoText(At(table_, row, memo)); break;
            case 7:
                text = pick(texts_.standardTime, row, [&] {
                    // Without a hook, LocalDateTime is shown with the date format plus " hh:nn";
                    // zero and format errors give an empty cell.
                    const double v = Num(At(table_, row, local));
                    if (v == 0) return std::string();
                    try {
                        return FormatDateTime(settings_.dateFormat + " hh:nn", v, settings_.locale);
                    } catch (...) {
                        return std::string();
                    }
                });
                break;
            case 8: text = pick(texts_.date, row, [&] { return Str(At(table_, row, dateString)); }); break;
            case 9: text = pick(texts_.time, row, [&] { return Str(At(table_, row, timeF)); }); break;
            case 10: text = MemoText(At(table_, row, name)); break;
            case 11: text = pick(texts_.zone, row, [&] { return Str(At(table_, row, adj)); }); break;
            case 13: {
                // The short day name is given only for positive dates; a format error leaves the
                // cell empty.
                const double d = Num(At(table_, row, date));
                if (d > 0) try {
                        text = FormatDateTime("ddd", d, settings_.locale);
                    } catch (...) {
                    }
                break;
            }
        }
    };
    SelectTable(rpb, Selection(), cells);
    rpb.PrintTitleAndHeader(settings_.title);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int row = rows[i];
        RowStyle style;
        // The four flag fields each add one style bit, which replaces the font set's style for
        // this row only.
        style.style = static_cast<uint8_t>((Num(At(table_, row, bold)) != 0 ? kFontBold : 0) |
                                           (Num(At(table_, row, italic)) != 0 ? kFontItalic : 0) |
                                           (Num(At(table_, row, underline)) != 0 ? kFontUnderline : 0) |
                                           (Num(At(table_, row, strike)) != 0 ? kFontStrikeout : 0));
        // The Red flag gives the row pure red text.
        if (Num(At(table_, row, red)) != 0) style.colour = Rgb{255, 0, 0};
        rpb.PrintRow(false, static_cast<int>(i), Band(static_cast<int>(i)), &style);
    }
    if (!FootnotesWanted()) return;

    // Measured before the footnote selection, so the height comes from the chronology table's body
    // font.
    const double line = rpb.BodyLineHeight();
    TFontSet notes = TFontSet::Body(settings_.options);
    notes.size = 9;
    notes.style = kFontItalic;
    // The same provider is used, so column 5 repeats the event number and column 6 reads the memo.
    SelectTable(rpb, "5;6", cells, &notes);
    const bool gap = (settings_.options & rpo::RowGap) != 0;
    // With fewer than four lines left, or when the option asks for it, the notes start on a new
    // page. Repeating is turned off first, so that page gets the title only and the header row
    // printed next is its only one.
    if (rpb.SpaceLeft() < 4 * line || (settings_.options & rpo::FootnotesNewPage)) {
        rpb.SetRepeatHeader(false);
        rpb.NewPage();
    } else {
        // The gap is three lines with extra row spacing and two lines otherwise.
        rpb.Skip((gap ? 3 : 2) * line);
    }
    rpb.PrintRow(true, -1);
    // From here on, new pages repeat the footnotes' header row.
    rpb.SetRepeatHeader(true);
    int shown = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Rows with a blank memo are skipped but keep their index i, so the numbering follows the
        // events while the banding counts only the notes shown.
        if (Blank(MemoText(At(table_, rows[i], memo)))) continue;
        // With fewer than two lines left, the page is changed before the gap line, so a note does
        // not start at the bottom.
        if (rpb.SpaceLeft() < 2 * line) rpb.NewPage();
        rpb.Skip(line);
        rpb.PrintRow(false, static_cast<int>(i), Band(shown++));
    }
}

}  // namespace clx

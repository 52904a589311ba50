/*
 * Keeps the Multiple sheet's settings and results in the document header and turns the list of
 * dates in taMin into consecutive spans in taMul. RecalcDates reads the settings and collects the
 * distinct whole-day dates. For each span it asks MultipleSpanIncludes which ends count, measures
 * the span with IntervalCalc and appends a row when it has days. It can then share an amount over
 * those rows by their days, and it writes the totals and the dates text back to the header.
 * dbgMulUpdateFooter rebuilds the footer from those results, and taMulCalcFields fills taMul's
 * calculated Description row by row from the dates' descriptions. MultipleSheet installs table
 * handlers that capture it and clears them again in its destructor.
 */
#include "sheets/multiple_sheet.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/interval.h"

namespace clx {

namespace {

// A whole-day date inside the serial range. NaN and infinities fail the first test, so they never
// reach WholeDays. The open bounds one day beyond kMinDateSerial and kMaxDateSerial are only a
// coarse filter; the final check is made on the whole day.
bool IsCalendarDay(TDateTime d) {
    return std::isfinite(d) && d > kMinDateSerial - 1.0 && d < kMaxDateSerial + 1.0 &&
           IsValidSerial(WholeDays(d));
}

// Cuts a text to at most n bytes without splitting a UTF-8 character.
void CutText(std::string& s, size_t n) {
    // Nothing is cut when the text already fits; otherwise k starts at the first byte that would
    // be dropped.
    if (s.size() <= n) return;
    // Steps back over UTF-8 continuation bytes (10xxxxxx) so that the cut falls before a
    // character's first byte. E.g. "ab" plus a two-byte character cut at n = 3 lands on that
    // character's second byte, steps back to 2 and keeps only "ab".
    size_t k = n;
    while (k > 0 && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80) --k;
    s.resize(k);
}

// Scope guard over a table's views: frozen for its lifetime and released in the destructor, also
// when the calculation throws. It cannot be copied, so each freeze gets exactly one release.
class Frozen {
public:
    explicit Frozen(MemTable& t) : t_(t) { t_.FreezeViews(); }
    ~Frozen() { t_.ReleaseViews(); }
    Frozen(const Frozen&) = delete;
    Frozen& operator=(const Frozen&) = delete;
private:
    MemTable& t_;
};

// Cancels a pending insert or edit and swallows any error, for clean-up paths where a failing
// cancel must not replace the outcome already being handled.
void CancelQuietly(MemTable& t) {
    try {
        t.Cancel();
    } catch (...) {
    }
}

// Only 0 (middle dates start the next span) and 1 (they end the previous one) are accepted;
// MultipleSpanIncludes reads them as such.
void CheckMiddleDates(int v) {
    if (v != 0 && v != 1)
        throw std::invalid_argument("Unknown middle-dates choice " + std::to_string(v) + " (0 FROM, 1 TO)");
}

}  // namespace

MultipleSettings ReadMultipleSettings(const DocumentHeader& h) {
    MultipleSettings s;
    s.countFirst = h.Get(hdr::cbFirstDayMulti);
    s.countLast = h.Get(hdr::cbLastdayMulti);
    // The comparison maps any stored byte to 0 or 1, so reading never throws and Settings() always
    // hands MultipleSpanIncludes a valid choice.
    s.middleDates = h.Get(hdr::cbMiddleDatesAreTo) == 1 ? 1 : 0;
    s.roundTotals = h.Get(hdr::cbMulRdg);
    s.shareAmount = h.Get(hdr::cbProRataAMt);
    s.amount = h.Get(hdr::edProRataAmt);
    return s;
}

void WriteMultipleSettings(DocumentHeader& h, const MultipleSettings& s) {
    // Validates before the first Set, so an invalid middle-dates value leaves the header untouched
    // rather than half written.
    CheckMiddleDates(s.middleDates);
    h.Set(hdr::cbFirstDayMulti, s.countFirst);
    h.Set(hdr::cbLastdayMulti, s.countLast);
    h.Set(hdr::cbMiddleDatesAreTo, static_cast<uint8_t>(s.middleDates));
    h.Set(hdr::cbMulRdg, s.roundTotals);
    h.Set(hdr::cbProRataAMt, s.shareAmount);
    h.Set(hdr::edProRataAmt, s.amount);
}

MultipleResults ReadMultipleResults(const DocumentHeader& h) {
    MultipleResults r;
    r.datesText = h.Get(hdr::MulDatesText);
    r.firstStart = h.Get(hdr::MulFirstStart);
    r.lastEnd = h.Get(hdr::MulLastEnd);
    r.totalDays = h.Get(hdr::MulTotalDays);
    r.totalWeeks = h.Get(hdr::MulTotalWeeks);
    r.totalYears = h.Get(hdr::MulTotalYears);
    return r;
}

void WriteMultipleResults(DocumentHeader& h, const MultipleResults& r) {
    try {
        h.Set(hdr::MulDatesText, r.datesText);
    } catch (const HeaderFieldError&) {
        // Only stored with the document, never read back by the calculation: a text the
        // record cannot hold is left empty rather than failing the calculation.
        h.Set(hdr::MulDatesText, "");
    }
    h.Set(hdr::MulFirstStart, r.firstStart);
    h.Set(hdr::MulLastEnd, r.lastEnd);
    h.Set(hdr::MulTotalDays, r.totalDays);
    h.Set(hdr::MulTotalWeeks, r.totalWeeks);
    h.Set(hdr::MulTotalYears, r.totalYears);
}

// Any change of the current date row's data marks the document modified.
class MultipleSheet::EditWatcher : public TableObserver {
public:
    // Holds a reference to the context, which must outlive the watcher; the sheet detaches it from
    // taMin in its destructor.
    explicit EditWatcher(const SheetContext& ctx) : ctx_(ctx) {}
    void RecordChanged(MemTable&, int) override { ctx_.MarkModified(); }
private:
    const SheetContext& ctx_;
};

// Amount is added only while shared, matching the grid's last column.
std::string_view MultipleCsvFields(bool amountShared) {
    return amountShared ? "DFrom;DTo;Days;Weeks;Years;Description;Comments;Amount"
                        : "DFrom;DTo;Days;Weeks;Years;Description;Comments";
}

std::vector<DescribedDate> MultipleDescribedDates(const MemTable& taMin) {
    // A table without a Date field gives an empty list; one without Event gives every date an
    // empty description. Rows are skipped when their Date is not numeric, not a calendar day, or
    // has a whole day of 0.
    const int date = taMin.FieldIndex("Date"), event = taMin.FieldIndex("Event");
    std::vector<DescribedDate> out;
    if (date < 0) return out;
    for (int i = 0; i < taMin.RecordCount(); ++i) {
        const std::vector<Value>& row = taMin.RowValues(i);
        const double* d = std::get_if<double>(&row[static_cast<size_t>(date)]);
        if (!d || !IsCalendarDay(*d) || WholeDays(*d) == 0) continue;
        const std::string* e = event < 0 ? nullptr : std::get_if<std::string>(&row[static_cast<size_t>(event)]);
        out.push_back({static_cast<double>(WholeDays(*d)), e ? *e : std::string()});
    }
    // stable_sort keeps rows with the same date in table order, so their descriptions are joined
    // in the order entered.
    std::stable_sort(out.begin(), out.end(), [](const DescribedDate& a, const DescribedDate& b) { return a.date < b.date; });
    std::vector<DescribedDate> merged;
    for (DescribedDate& d : out) {
        // Descriptions of only spaces count as blank: they add no text and no "; " separator. E.g.
        // rows (5,"A"), (5," "), (5,"B") merge into date 5 with "A; B"; if the first is blank the
        // entry starts empty and "B" becomes its whole text.
        const bool blank = d.event.find_first_not_of(' ') == std::string::npos;
        if (merged.empty() || merged.back().date != d.date) {
            merged.push_back({d.date, blank ? std::string() : std::move(d.event)});
        } else if (!blank) {
            std::string& e = merged.back().event;
            e += e.empty() ? d.event : "; " + d.event;
        }
    }
    return merged;
}

std::string MultipleSpanDescription(TDateTime dFrom, TDateTime dTo, const std::vector<DescribedDate>& dates,
                                    const MultipleSettings& s) {
    const int n = static_cast<int>(dates.size());
    // Fewer than two dates give no span to describe.
    if (n < 2) return {};
    // Both ends are compared as whole days.
    const TDateTime from = std::trunc(dFrom), to = std::trunc(dTo);
    // The span opens on its first date, or the day after it when that date is not counted.
    for (const TDateTime opening : {from, from - 1}) {
        // The dates must be ascending, as MultipleDescribedDates returns them, for lower_bound to
        // work. The opening date also needs a following date to pair with.
        const auto it = std::lower_bound(dates.begin(), dates.end(), opening,
                                         [](const DescribedDate& d, TDateTime v) { return d.date < v; });
        if (it == dates.end() || it->date != opening || it + 1 == dates.end()) continue;
        // k is the 1-based span number of the pair (it, it + 1). It is needed because the first
        // and last spans follow countFirst and countLast, while the inner ends follow middleDates.
        const int k = static_cast<int>(it - dates.begin()) + 1;
        const SpanIncludes inc = MultipleSpanIncludes(k, n, s);
        const DescribedDate &a = *it, &b = *(it + 1);
        // Applies the include flags back to the list dates. E.g. dates 10, 20, 30 with middle
        // dates FROM and countFirst off give span 1 the days 11 to 19. from = 11 is not a list
        // date, so the second try with opening 10 finds k = 1 with flags {false,false}; 10 + 1 =
        // 11 and 20 - 1 = 19 both match.
        if ((inc.first ? a.date : a.date + 1) != from || (inc.last ? b.date : b.date - 1) != to) continue;
        // The first matching pair decides the text.
        if (!a.event.empty() && !b.event.empty()) return a.event + " to " + b.event;
        if (!a.event.empty()) return "From " + a.event;
        if (!b.event.empty()) return "To " + b.event;
        return {};
    }
    return {};
}

// Two sentences: which ends of the whole list count, taken from countFirst and countLast, and what
// the middle dates do.
std::string MultipleCountingNote(const MultipleSettings& s) {
    std::string note = "Days are counted inclusively, from each span's From date to its To date. ";
    if (s.countFirst && s.countLast) note += "The first and the last date of the list both count as days.";
    else if (s.countFirst) note += "The first date of the list counts as a day; the last date does not.";
    else if (s.countLast) note += "The last date of the list counts as a day; the first date does not.";
    else note += "Neither the first nor the last date of the list counts as a day.";
    note += s.middleDates == 1 ? " Each middle date ends the span before it." : " Each middle date starts the span after it.";
    return note;
}

void DefineMultipleDateFields(MemTable& t) {
    t.AddField("Date", FieldType::Date);
    t.AddField("Event", FieldType::String, 20);
    t.SetSortField("Date");
}

void DefineMultipleFields(MemTable& t) {
    // DFrom and DTo hold each span's effective first and last day. Order is set by AppendSpan and
    // has no grid column. Description is calculated and is filled by taMulCalcFields.
    t.AddField("DFrom", FieldType::DateTime);
    t.AddField("DTo", FieldType::DateTime);
    t.AddField("Days", FieldType::Integer);
    t.AddField("Weeks", FieldType::BCD, 4);
    t.AddField("Years", FieldType::BCD, 4);
    t.AddField("Comments", FieldType::String, 64);
    t.AddField("Order", FieldType::Integer);
    t.AddField("Amount", FieldType::Float);
    t.AddField("Description", FieldType::String, 128, FieldKind::Calculated);
    t.SetSortField("DFrom");
}

MultipleTables DefineMultipleTables(const TableMaker& make) {
    MemTable& taMin = make(kMultipleDatesTableName);
    DefineMultipleDateFields(taMin);
    MemTable& taMul = make(kMultipleTableName);
    DefineMultipleFields(taMul);
    // Returns references to the two tables that make created: taMin first, then taMul.
    return {taMin, taMul};
}

std::vector<SheetColumn> MultipleDateColumns(const SheetContext& ctx) {
    SheetColumn date = Column("Date", "Date~" + ctx.dateEntryFormat, 10, ctx.dateEntryFormat);
    date.editMask = kDateEditMask;
    date.picture = kDateCellPicture;
    return {date, Column("Event", "Optional~Description", 20)};
}

// Span dates are displayed in the display format but titled with the entry format. Amount is built
// first only so its visibility can be set before it goes last in the list.
std::vector<SheetColumn> MultipleColumns(const SheetContext& ctx, bool amountVisible) {
    SheetColumn amount = Column("Amount", "Amount", 14, "##########0.00");
    amount.visible = amountVisible;
    return {
        Column("DFrom", "From~" + ctx.dateEntryFormat, 14, ctx.dateDisplayFormat),
        Column("DTo", "To~" + ctx.dateEntryFormat, 14, ctx.dateDisplayFormat),
        Column("Days", "Days", 5),
        Column("Weeks", "Weeks", 8, "####0.0"),
        Column("Years", "Years", 8, "###0.0000"),
        Column("Description", "Description", 30),
        Column("Comments", "Comments", 64),
        amount,
    };
}

// Which ends of span k count. A single span uses both list settings. Otherwise the first span's
// start and the last span's end follow countFirst and countLast, and every inner end follows
// middleDates, so each middle date counts in exactly one of its two spans. E.g. 4 dates with
// middle dates TO give span 1 {countFirst, true}, span 2 {false, true} and span 3 {false,
// countLast}.
SpanIncludes MultipleSpanIncludes(int k, int dateCount, const MultipleSettings& s) {
    const bool to = s.middleDates == 1;
    const int spans = dateCount - 1;
    if (spans == 1) return {s.countFirst, s.countLast};
    if (k == 1) return {s.countFirst, to};
    if (k == spans) return {!to, s.countLast};
    return {!to, to};
}

MultipleSheet::MultipleSheet(MemTable& taMin, MemTable& taMul, const SheetContext& ctx)
    : taMin_(taMin), taMul_(taMul), ctx_(ctx), watcher_(std::make_unique<EditWatcher>(ctx)) {
    // Every handler captures this, which is why the destructor clears them all.
    auto modified = [this](MemTable&) { ctx_.MarkModified(); };
    taMin_.handlers.afterInsert = modified;
    taMin_.handlers.afterPost = modified;
    taMin_.handlers.afterDelete = modified;
    taMul_.handlers.afterPost = modified;
    taMul_.handlers.afterDelete = modified;
    taMul_.handlers.onCalcFields = [this](MemTable& t) { taMulCalcFields(t); };
    taMin_.AddObserver(watcher_.get());
    // Fills footer_ at construction, so Footer() always has texts to return.
    dbgMulUpdateFooter();
}

MultipleSheet::~MultipleSheet() {
    // Detaches the watcher and every handler before the sheet goes, so neither table calls into a
    // destroyed sheet.
    taMin_.RemoveObserver(watcher_.get());
    taMin_.handlers.afterInsert = nullptr;
    taMin_.handlers.afterPost = nullptr;
    taMin_.handlers.afterDelete = nullptr;
    taMul_.handlers.afterPost = nullptr;
    taMul_.handlers.afterDelete = nullptr;
    taMul_.handlers.onCalcFields = nullptr;
}

void MultipleSheet::taMulCalcFields(MemTable& t) {
    const TDateTime from = t.FieldByName("DFrom").AsDateTime(), to = t.FieldByName("DTo").AsDateTime();
    if (from == 0 || to == 0) return;   // the message row
    // The dates are read and merged again for each row, so the text follows taMin's current list
    // and settings. A span with no matching pair keeps its Description unset.
    const std::string text = MultipleSpanDescription(from, to, MultipleDescribedDates(taMin_), Settings());
    if (!text.empty()) t.FieldByName("Description").SetString(text);
}

MultipleSettings MultipleSheet::Settings() const {
    // With a header, the header is the only source and settings_ is not consulted; without one,
    // the sheet's own copy is used.
    return ctx_.header ? ReadMultipleSettings(*ctx_.header) : settings_;
}

void MultipleSheet::SetSettings(const MultipleSettings& s) {
    CheckMiddleDates(s.middleDates);
    settings_ = s;
    if (ctx_.header) WriteMultipleSettings(*ctx_.header, s);
}

void MultipleSheet::AppendMessageRow() {
    try {
        // Appends the one row shown when fewer than two distinct dates exist. It has no dates,
        // which taMulCalcFields relies on to skip it. A failed append or post is cancelled so
        // taMul is not left in insert state.
        taMul_.Append();
        taMul_.FieldByName("Comments").SetString(kNeedTwoDatesText);
        taMul_.Post();
    } catch (...) {
        CancelQuietly(taMul_);
    }
}

void MultipleSheet::AppendSpan(TDateTime start, TDateTime end, int64_t& days, int64_t& weeks,
                               int64_t& years) {
    // Both ends are included because start and end are already the span's effective first and last
    // day.
    const IntervalResult r = IntervalCalc(cmNormal, start, end, true, true, 1, 5, ctx_.skip, ctx_.SetInvert());
    try {
        taMul_.Append();
        ++spanRows_;
        // spanRows_ is never reset, so Order keeps falling across recalculations and each new row
        // gets an Order below every earlier one.
        taMul_.FieldByName("Order").SetInteger(-spanRows_);
        taMul_.FieldByName("DFrom").SetDateTime(start);
        taMul_.FieldByName("DTo").SetDateTime(end);
        taMul_.FieldByName("Days").SetInteger(r.days);
        // Weeks and years come from the interval in ten-thousandths and are stored as decimals,
        // e.g. 153571 as 15.3571.
        taMul_.FieldByName("Weeks").SetFloat(r.weeks / 10000.0);
        taMul_.FieldByName("Years").SetFloat(r.years / 10000.0);
        taMul_.FieldByName("Comments").SetString(kSpanComment);
        taMul_.Post();
    } catch (...) {
        // A span that cannot be stored is left out, and so are its days.
        CancelQuietly(taMul_);
        return;
    }
    // The sums grow only after a successful post, so the totals match the rows actually in taMul.
    days += r.days;
    weeks += r.weeks;
    years += r.years;
}

// Shares the amount over taMul's rows by Days. Every row but the last gets its proportion
// truncated to cents, and the last gets what is left, so the shares add up to the amount in
// ten-thousandths. E.g. 10.00 over three rows of 1 day each: 3.33, 3.33, then 100000 - 66600 =
// 33400, which is 3.34.
void MultipleSheet::ShareAmount(int64_t sumDays, double amount) {
    const int n = taMul_.RecordCount();
    int64_t shared = 0;
    for (int i = 0; i < n; ++i) {
        try {
            // Rows are visited by 1-based record number; a row that cannot be reached gets no
            // amount.
            taMul_.SetRecNo(i + 1);
        } catch (...) {
            continue;
        }
        int64_t share;
        if (i < n - 1) {
            const double days = static_cast<double>(taMul_.FieldByName("Days").AsInteger());
            share = RoundHalfEven(TruncDecimals(days / static_cast<double>(sumDays) * amount, 2) * 10000.0);
        } else {
            share = RoundHalfEven(amount * 10000.0 - static_cast<double>(shared));
        }
        shared += share;
        try {
            taMul_.Edit();
            taMul_.FieldByName("Amount").SetFloat(static_cast<double>(share) / 10000.0);
            taMul_.Post();
        } catch (...) {
            CancelQuietly(taMul_);
        }
    }
}

void MultipleSheet::RecalcDates() {
    // Marks the document modified and moves the controls into the header first, so Settings()
    // below reads what is on screen.
    ctx_.MarkModified();
    ctx_.ControlsToHeader();

    // A date being typed counts as entered.
    try {
        taMin_.Post();
    } catch (...) {
        CancelQuietly(taMin_);
    }

    const MultipleSettings settings = Settings();
    // The views stay frozen until the function returns or throws. Any pending taMul edit is
    // cancelled before the table is emptied.
    Frozen frozen(taMul_);
    CancelQuietly(taMul_);
    taMul_.EmptyTable();
    // Results restart from zero, so a list with fewer than two dates leaves zero totals.
    results_ = MultipleResults{};
    int64_t sumDays = 0, sumWeeks = 0, sumYears = 0;

    const int dateField = taMin_.FieldIndex("Date");
    // A missing Date field is an error here, while MultipleDescribedDates just returns nothing for
    // it.
    if (dateField < 0) throw TableError(taMin_.Name() + ": the table has no field 'Date'");
    // A row's date as a whole day. It is 0 when the value is empty, not numeric or not a calendar
    // day, and 0 then stands for no date.
    auto rowDate = [&](int i) -> TDateTime {
        const Value& v = taMin_.RowValues(i)[static_cast<size_t>(dateField)];
        const double* d = std::get_if<double>(&v);
        return d && IsCalendarDay(*d) ? static_cast<double>(WholeDays(*d)) : 0.0;
    };

    const int rows = taMin_.RecordCount();
    // The dates text lists every row's report date separated by ';', and only when there are at
    // least two rows. Building stops once it passes kMulDatesTextSize, and CutText trims it to
    // that many bytes on a character boundary.
    if (rows > 1) {
        std::string text;
        for (int i = 0; i < rows; ++i) {
            const std::string piece = ctx_.ReportDate(rowDate(i));
            if (!text.empty()) text += ';';
            text += piece;
            if (text.size() > kMulDatesTextSize) break;
        }
        CutText(text, kMulDatesTextSize);
        results_.datesText = std::move(text);
    }

    std::vector<TDateTime> dates;
    for (int i = 0; i < rows; ++i)
        if (const TDateTime d = rowDate(i); d != 0) dates.push_back(d);
    std::sort(dates.begin(), dates.end());
    dates.erase(std::unique(dates.begin(), dates.end()), dates.end());

    const bool invert = ctx_.SetInvert();
    bool amountError = false;
    amountVisible_ = false;
    if (dates.size() < 2) {
        AppendMessageRow();
    } else {
        const int n = static_cast<int>(dates.size());
        // Span k runs from dates[k-1] to dates[k]. The first span's effective start and the last
        // span's effective end become the results' range even when those spans have no days, but
        // only spans with days get a row.
        for (int k = 1; k < n; ++k) {
            const SpanIncludes inc = MultipleSpanIncludes(k, n, settings);
            const IntervalResult r = IntervalCalc(cmNormal, dates[k - 1], dates[k], inc.first, inc.last,
                                                  ctx_.daysPerYearType, 4, ctx_.skip, invert);
            if (k == 1) results_.firstStart = r.effectiveStart;
            if (k == n - 1) results_.lastEnd = r.effectiveEnd;
            if (r.days > 0) AppendSpan(r.effectiveStart, r.effectiveEnd, sumDays, sumWeeks, sumYears);
        }

        if (settings.shareAmount) {
            const double a = settings.amount;
            // An amount that is not finite or exceeds kMaxShareAmount is flagged and thrown only
            // after the rest of the work. Sharing also needs days, a nonzero amount and at least
            // two span rows.
            amountError = !std::isfinite(a) || std::fabs(a) > kMaxShareAmount;
            if (!amountError && sumDays != 0 && a != 0 && taMul_.RecordCount() >= 2) {
                amountVisible_ = true;
                ShareAmount(sumDays, a);
            }
        }

        // With Round Totals the totals are the sums of the rows, so they match the column sums.
        // Otherwise they come from one interval over the whole range, whose weeks and years may
        // differ from the sum of the rounded rows. Days are clamped to the int32 header field.
        if (settings.roundTotals) {
            results_.totalDays = static_cast<int32_t>(std::clamp<int64_t>(sumDays, INT32_MIN, INT32_MAX));
            results_.totalWeeks = sumWeeks;
            results_.totalYears = sumYears;
        } else if (results_.lastEnd >= results_.firstStart) {
            // (Two neighbouring dates with both ends left out give an end before the start:
            // no day is in any span then, and the totals stay 0.)
            const IntervalResult t = IntervalCalc(cmNormal, results_.firstStart, results_.lastEnd, true, true,
                                                  1, 5, ctx_.skip, invert);
            results_.totalDays = t.days;
            results_.totalWeeks = t.weeks;
            results_.totalYears = t.years;
        }
    }
    try {
        // Moving to the first row is best effort; a failure here does not stop the results being
        // written.
        taMul_.First();
    } catch (...) {
    }
    // The results reach the header before the footer is rebuilt, because with a header
    // dbgMulUpdateFooter reads them back from there.
    if (ctx_.header) WriteMultipleResults(*ctx_.header, results_);

    dbgMulUpdateFooter();
    ctx_.FitColumns();
    if (amountError)
        throw std::invalid_argument("The amount to share is not a number the sheet can share (at most " +
                                    DecimalText(kMaxShareAmount, 0, ctx_.locale) + ")");
}

bool MultipleSheet::NewMultipleDate(UiServices& ui) {
    // Does nothing on an empty list or when the user declines. The controls go into the header
    // before both tables are emptied and come back from it afterwards; RecalcDates then writes the
    // message row and zero results.
    if (taMin_.IsEmpty() || !ui.Ask(kClearDatesQuestion)) return false;
    ctx_.ControlsToHeader();
    CancelQuietly(taMul_);
    CancelQuietly(taMin_);
    taMul_.EmptyTable();
    taMin_.EmptyTable();
    ctx_.HeaderToControls();
    RecalcDates();
    return true;
}

bool MultipleSheet::nbMulPageChanged(std::string_view page) {
    if (page != kMultipleResultPage) return false;
    RecalcDates();
    return true;
}

void MultipleSheet::dbgMulUpdateFooter() {
    // inFooter_ stops a nested call from rebuilding the footer while a rebuild is in progress. It
    // is reset before an exception is rethrown, so later calls still work.
    if (inFooter_) return;
    inFooter_ = true;
    try {
        // With a header, its stored results replace results_, so a document just loaded shows its
        // totals before any recalculation.
        if (ctx_.header) results_ = ReadMultipleResults(*ctx_.header);
        MultipleFooter f;
        f.dFrom = ctx_.ReportDate(results_.firstStart);
        f.dTo = ctx_.ReportDate(results_.lastEnd);
        f.days = std::to_string(results_.totalDays);
        // Weeks and years are kept in ten-thousandths and shown with one and four decimals.
        f.weeks = DecimalText(static_cast<double>(results_.totalWeeks) / 10000.0, 1, ctx_.locale);
        f.years = DecimalText(static_cast<double>(results_.totalYears) / 10000.0, 4, ctx_.locale);
        f.amount = DecimalText(Settings().amount, 2, ctx_.locale);
        f.comments = kSpanComment;
        footer_ = std::move(f);
    } catch (...) {
        inFooter_ = false;
        throw;
    }
    inFooter_ = false;
}

}  // namespace clx

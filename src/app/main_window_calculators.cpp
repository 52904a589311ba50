// The calculator sheets' own controls and handlers: Interval, Math, Multiple, Repeat and Pro-rata.
#include <algorithm>

#include "app/main_window_parts.h"
#include "engine/series.h"
#include "sheets/interval_sheet.h"
#include "sheets/math_sheet.h"
#include "sheets/multiple_sheet.h"
#include "sheets/prorata_sheet.h"
#include "sheets/repeat_sheet.h"

namespace clx {

using namespace mainwin;

// Each change of the method list hands the Interval sheet the chosen index and marks the document
// modified, both inside RunGuarded.
void TFMain::CreateIntervalSheet() {
    // Interval.
    ComboBox& method = Add<ComboBox>("edCalcMethod");
    method.SetCaption(kCalcMethodLabel);
    method.SetItemTexts(CalcMethodItems());
    method.SetParent("CalcMethod");
    method.onChange = [this] {
        RunGuarded([this] {
            // A negative ItemIndex, as when no item is selected, is clamped to 0, so the sheet
            // always gets the first method rather than a negative index.
            session_->Interval().edCalcMethodClick(std::max(0, Get<ComboBox>("edCalcMethod").ItemIndex()));
            LogModify();
        });
    };
    Grid& one = AddGrid("dbgOne", "CalcMain", "Description");
    Add<Label>("DBMemo1").SetParent("CalcMain");
    // The colours depend only on the field and on selection and focus, never on the row, so every
    // row of a column looks alike.
    one.cellStyle = [](std::string_view f, int, bool sel, bool foc) { return FromCellColours(IntervalCellColours(f, sel, foc)); };
}

void TFMain::CreateMathSheet() {
    // Math.
    Grid& mth = AddGrid("dbgMth", "MathGrid", "Description");
    // Only the Rule column can show the caution colour, and only for rows the Math table and the
    // calculator's skip dates mark as counting months in open days; every other field passes
    // false.
    mth.cellStyle = [this](std::string_view f, int row, bool sel, bool foc) {
        const bool caution =
            f == "Rule" && MathRowCountsMonthsInOpenDays(Doc().Table(kMathTableName), row, &session_->CalculatorSkip());
        return FromCellColours(MathCellColours(f, sel, foc, caution));
    };
    Add<Label>("lbMathExplanation").SetParent("MathGrid");
}

void TFMain::CreateMultipleSheet() {
    // Multiple.
    AddGrid("dbgMin", "nbMul/Dates", "Event");
    // Syncs the header first, so RecalcDates works from the values the controls show now. HV then
    // redraws before LogModify marks the change.
    AddCheck("cbFirstDayMulti", "Count First Date", "Options").onClick = [this] {
        SyncHeader(SyncDirection::ToHeader);
        RunGuarded([this] { session_->Multiple().RecalcDates(); });
        HV();   // the totals line shows the recalculated (or rounded) totals at once
        LogModify();
    };
    // The Last Date box, the middle-dates list and Round Totals reuse the First Date handler, so
    // each of them syncs, recalculates, redraws and logs in the same order.
    AddCheck("cbLastdayMulti", "Count Last Date", "Options").onClick = Get<CheckBox>("cbFirstDayMulti").onClick;
    ComboBox& middle = Add<ComboBox>("cbMiddleDatesAreTo");
    middle.SetCaption("Middle dates are");
    middle.SetItemTexts({"The end of one period and the start of the next",
                         "The end of one period only (the next starts the day after)"});
    middle.SetParent("Options");
    middle.onChange = Get<CheckBox>("cbFirstDayMulti").onClick;
    CheckBox& proAmt = AddCheck("cbProRataAMt", "Pro-Rata an amount", "ProRata");
    // Turning the pro-rata share on or off only redraws and logs; the dates are not recalculated.
    proAmt.onClick = [this] { HV(); LogModify(); };
    Add<Label>("laProRataAmt").SetCaption("Amount to share");
    Get<Label>("laProRataAmt").SetParent("ProRata");
    // Editing the amount only marks the document modified; the shares show on the next redraw.
    AddNumber("edProRataAmt", "Amount", "ProRata", 2, -1e12, 1e12).onChange = [this] { LogModify(); };
    Grid& mul = AddGrid("dbgMul", "Result", "Comments");
    // The results grid is for reading only; its rows come from the recalculation, not from typing.
    mul.SetReadOnly(true);
    mul.cellStyle = [](std::string_view, int, bool, bool) { return FromCellColours(MultipleCellColours()); };
    Add<Label>("laMulTotals").SetParent("Result");
    AddCheck("cbMulRdg", "Round Totals", "Result").onClick = Get<CheckBox>("cbFirstDayMulti").onClick;
}

void TFMain::CreateRepeatSheet() {
    const SheetContext& ctx = session_->Context();
    // Repeat.
    Label& l = Add<Label>("laIntroRcr");
    l.SetCaption("Repeat builds a series of dates (and amounts with a running balance), such as rent days or loan repayments.");
    l.SetParent("RcrBlank");
    RadioGroup& style = Add<RadioGroup>("rgRcrStyle");
    style.SetCaption("Style");
    // Only the first two style texts are offered, so the group has exactly two choices.
    style.SetItems({kRepeatStyleItems[0], kRepeatStyleItems[1]});
    style.SetParent("RcrSpanOrRepeat");
    style.onClick = [this] { HVLog(); };
    ComboBox& freq = Add<ComboBox>("lmFreq");
    freq.SetCaption("Frequency");
    {
        // The Frequency lookup list: the value is the frequency; "none" is not offered.
        std::vector<ComboItem> items;
        const std::vector<std::string> texts = FrequencyTexts(ctx.locale);
        // Starts at 1 so the first text ("none") is left out. Each item keeps its index in the
        // full list as its value, e.g. texts[3] becomes value 3, which is the value the header's
        // lmFreq binding stores.
        for (size_t i = 1; i < texts.size(); ++i) items.push_back({texts[i], static_cast<int>(i)});
        freq.SetItems(std::move(items));
    }
    freq.SetParent("RcrInterval");
    freq.onChange = [this] { HVLog(); };
    Notebook& lm = Add<Notebook>("nbLm");
    lm.AddPage("LmNone");
    lm.AddPage("LmUnits");
    lm.SetParent("RcrInterval");
    lm.SetTag(-1);
    Add<Label>("laLm").SetParent("LmUnits");
    // The lower bound of 1 keeps a step of zero out of the Every field.
    AddNumber("lmUnits", "Every", "LmUnits", 0, 1, 9999).onChange = [this] { LogModify(); };
    AddDate("lmClipLo", "First date", "RcrFirstDate").onChange = [this] { HVLog(); };
    AddCheck("lmAlwaysFirst", "Always include First date", "RcrDateOptions").onClick = [this] { LogModify(); };
    Notebook& to = Add<Notebook>("nbRcrTo");
    to.AddPage("RcrToSpan");
    to.AddPage("RcrToRepeats");
    to.SetParent("RcrFinalDateOrRepeats");
    to.SetTag(-1);
    AddDate("lmClipHi", "Final date", "RcrToSpan").onChange = [this] { HVLog(); };
    // Unlike Every, the repeat count accepts 0.
    AddNumber("edNumRep", "Number of repeats", "RcrToRepeats", 0, 0, 10000).onChange = [this] { LogModify(); };
    AddCheck("lmAlwaysLast", "Always include Final date", "RcrDateOptions").onClick = [this] { LogModify(); };
    AddDate("lmSynch", "Synchronise with", "RcrSynch").onChange = [this] { LogModify(); };
    ComboBox& title = Add<ComboBox>("edRcrSeriesTitle");
    title.SetCaption("Description");
    title.SetEditable(true);
    title.SetDropDownCount(25);
    // The description list is filled once, when the sheet is built, from what the Repeat sheet
    // offers at that time.
    title.SetItemTexts(session_->Repeat().DescriptionItems());
    title.SetParent("RcrDescription");
    title.onChange = [this] { LogModify(); };
    CheckBox& amt = AddCheck("cbRcrAmount", "Enter Amount", "RcrAmount");
    amt.onClick = [this] { HVLog(); };
    Add<Label>("laRcrAmount").SetCaption("Amount of each payment");
    Get<Label>("laRcrAmount").SetParent("RcrAmount");
    // A currency field, with the same bounds as the other amount fields.
    NumberEdit& rcrAmount = AddNumber("edRcrAmount", "Amount", "RcrAmount", 2, -1e12, 1e12);
    rcrAmount.SetCurrency(true);
    rcrAmount.onChange = [this] { LogModify(); };
    Grid& rcr = AddGrid("dbgRcr", "RcrResult", "Comments");
    // The row colour comes from the row's Series number. A missing Series field, an out-of-range
    // row or a non-integer value leaves series empty, and RepeatCellColour decides the colour for
    // that case too.
    rcr.cellStyle = [this](std::string_view, int row, bool, bool focused) {
        CellStyle s;
        MemTable& t = Doc().Table(kRepeatTableName);
        std::optional<int64_t> series;
        const int fi = t.FieldIndex("Series");
        if (fi >= 0 && row >= 0 && row < t.RecordCount()) {
            const Value& v = t.RowValues(row)[fi];
            if (auto* i = std::get_if<int64_t>(&v)) series = *i;
        }
        // When RepeatCellColour gives no colour, the default CellStyle is returned unchanged. When
        // it gives one, focused rows get white text on it and other rows black.
        if (auto c = RepeatCellColour(series, focused)) {
            s.background = CellColour::Fixed(c->red, c->green, c->blue);
            s.text = focused ? CellColour::Fixed(255, 255, 255) : CellColour::Fixed(0, 0, 0);
        }
        return s;
    };
    // Each button is tied to its action and copies the action's caption once, at creation; a later
    // caption change on the action does not reach the button.
    for (auto [name, action] : {std::pair{"sbRcrInsert", "acRcrInsert"}, {"sbRcrClear", "acRcrClear"}}) {
        Button& b = Add<Button>(name);
        b.SetAction(&Get<Action>(action));
        b.SetCaption(Get<Action>(action).Caption());
        b.SetParent("RcrResult");
    }
    // The current row's comment, where a moved date keeps the day it fell due.
    Add<Label>("DBMemoRcr").SetParent("RcrResult");
    // The business-day rule sits beside the skip-dates panel it moves dates off.
    ComboBox& dayRule = Add<ComboBox>("lmDayRule");
    dayRule.SetCaption("Dates on skipped days");
    {
        std::vector<std::string> texts;
        // Texts are added in rule order, so list index r names SeriesDayRule(r).
        for (int r = 0; r < kSeriesDayRuleCount; ++r) texts.push_back(SeriesDayRuleName(SeriesDayRule(r)));
        dayRule.SetItemTexts(texts);
    }
    dayRule.SetParent("RcrSkip");
    dayRule.onChange = [this] { LogModify(); };
}

void TFMain::CreateProRataSheet() {
    // Pro-rata.
    AddDate("edProDFrom", "From", "ProBill").onChange = [this] { SyncHeader(SyncDirection::ToHeader); LogModify(); };
    AddDate("edProDTo", "To", "ProBill").onChange = Get<DateEdit>("edProDFrom").onChange;
    AddNumber("edProAmt", "Amount", "ProBill", 2, -1e12, 1e12).onChange = Get<DateEdit>("edProDFrom").onChange;
    AddCheck("cbProIncludeFirst", "Count first day", "ProBill").onClick = [this] { SyncHeader(SyncDirection::ToHeader); LogModify(); };
    AddCheck("cbProIncludeLast", "Count last day", "ProBill").onClick = Get<CheckBox>("cbProIncludeFirst").onClick;
    Grid& pro = AddGrid("dbgPro", "ProInfo", "Name");
    // The result page shows the same rows with the shares (a second view of taPro).
    Grid& proResult = AddGrid("dbgProResult", "ProResult", "Name");
    proResult.SetReadOnly(true);
    proResult.cellStyle = [](std::string_view, int, bool sel, bool foc) {
        return FromCellColours(ProRataCellColours(ppResult, sel, foc));
    };
    Add<Label>("DBMemoPro").SetParent("ProResult");
    // The entry grid keeps the ppInfo colours, and the result grid above keeps ppResult.
    pro.cellStyle = [](std::string_view, int, bool sel, bool foc) {
        return FromCellColours(ProRataCellColours(ppInfo, sel, foc));
    };
}

}  // namespace clx

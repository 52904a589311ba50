// Each sheet of the main window as an object: its controls by type and its share of the page
// walk, page changes, visibility rules, grids and printing.
#include <algorithm>

#include "app/main_window_parts.h"
#include "app/main_window_sheet.h"
#include "app/sheet_grids.h"
#include "plans/plan_engine.h"
#include "sheets/birthdays_sheet.h"
#include "sheets/chronology_sheet.h"
#include "sheets/interval_sheet.h"
#include "sheets/math_sheet.h"
#include "sheets/multiple_sheet.h"
#include "sheets/prorata_sheet.h"
#include "sheets/repeat_sheet.h"

namespace clx {

// A nav name left empty leaves its pointer unset; subclasses call this first and then look up
// their own controls, so all must exist by then.
void SheetView::Bind() {
    if (!nav_.notebook.empty()) book_ = &w_.Get<Notebook>(nav_.notebook);
    if (!nav_.back.empty()) back_ = &w_.Get<Button>(nav_.back);
    if (!nav_.next.empty()) next_ = &w_.Get<Button>(nav_.next);
    if (!nav_.newButton.empty()) new_ = &w_.Get<Button>(nav_.newButton);
}

// A function-local static, so the returned reference stays valid for every sheet that has no
// grids.
const std::vector<SheetGrid>& SheetView::Grids() const {
    static const std::vector<SheetGrid> none;
    return none;
}

namespace {

// A sheet with nothing of its own beyond its tab: Astro, and the sheets whose only tool is
// their tab's.
class PlainView final : public SheetView {
public:
    // The tool is fixed by MakeSheetView when the view is made.
    PlainView(TFMain& w, int index, SheetTool tool) : SheetView(w, index), tool_(tool) {}
    SheetTool Tool() const override { return tool_; }

private:
    SheetTool tool_;
};

class IntervalView final : public SheetView {
public:
    using SheetView::SheetView;
    SheetTool Tool() const override { return kTool; }
    std::string_view SkipPage() const override { return "CalcSkip"; }
    const std::vector<SheetGrid>& Grids() const override {
        // The last member names the calendar label that AddGrid places above the grid.
        static const std::vector<SheetGrid> grids{
            {kGrid, kIntervalTableName, true, kTool, "CalcMain", "laCalendarOne"}};
        return grids;
    }
    std::set<int> PagesPassedOver() const override {
        // Which pages the page walk passes over depends on the calculation method stored in the
        // header.
        return IntervalPagesPassedOver(w_.Doc().header.Get(hdr::edCalcMethod));
    }
    void PageChanged(const std::string& page) override { w_.Session().Interval().nbCalcPageChanged(page); }
    void SyncGridColumns() override {
        w_.Get<Grid>(kGrid).SetColumns(SheetGridColumns(w_.Session(), SheetKind::Interval));
    }
    std::string_view PrintAction() const override { return "acRunIvlOut"; }
    // Printing is offered only on the grid page; book_ must have been bound, so this sheet needs a
    // notebook name.
    bool PrintsOnPage() const override { return book_->PageName() == "CalcMain"; }
    bool HasLayout() const override { return true; }
    std::string_view OutputGrid() const override { return kGrid; }

private:
    static constexpr SheetTool kTool{2, "acCalcSingle", "acRunIvlOut"};
    static constexpr std::string_view kGrid = "dbgOne";
};

class MathView final : public SheetView {
public:
    using SheetView::SheetView;
    SheetTool Tool() const override { return kTool; }
    std::string_view SkipPage() const override { return "MathSkip"; }
    bool IntroOnFirstPage() const override { return true; }
    const std::vector<SheetGrid>& Grids() const override {
        // Same layout as Interval's: grid, table, tool, the grid's page and its calendar label.
        static const std::vector<SheetGrid> grids{{kGrid, kMathTableName, true, kTool, "MathGrid", "laCalendarMth"}};
        return grids;
    }
    std::set<int> PagesPassedOver() const override {
        return MathPagesPassedOver(w_.Doc().header.Get(hdr::edCalcMethod));
    }
    void PageChanged(const std::string& page) override { w_.Session().Math().nbMathPageChanged(page); }
    void SyncGridColumns() override { w_.Get<Grid>(kGrid).SetColumns(SheetGridColumns(w_.Session(), SheetKind::Math)); }
    std::string_view PrintAction() const override { return "acRunMthOut"; }
    bool PrintsOnPage() const override { return book_->PageName() == "MathGrid"; }
    bool HasLayout() const override { return true; }
    std::string_view OutputGrid() const override { return kGrid; }

private:
    static constexpr SheetTool kTool{4, "acCalcMath", "acRunMthOut"};
    static constexpr std::string_view kGrid = "dbgMth";
};

class MultipleView final : public SheetView {
public:
    using SheetView::SheetView;
    // Besides the base controls, the pro-rata, rounding and totals controls and both grids are
    // looked up once here; HV and SyncGridColumns use the stored pointers.
    void Bind() override {
        SheetView::Bind();
        proRata_ = &w_.Get<CheckBox>("cbProRataAMt");
        proRataLabel_ = &w_.Get<Label>("laProRataAmt");
        proRataAmount_ = &w_.Get<NumberEdit>("edProRataAmt");
        rounding_ = &w_.Get<CheckBox>("cbMulRdg");
        totals_ = &w_.Get<Label>("laMulTotals");
        dates_ = &w_.Get<Grid>("dbgMin");
        result_ = &w_.Get<Grid>(kResultGrid);
    }
    SheetTool Tool() const override { return {9, "acToolNil", "acRunMulOut"}; }
    std::string_view SkipPage() const override { return "MulSkip"; }
    bool IntroOnFirstPage() const override { return true; }
    const std::vector<SheetGrid>& Grids() const override {
        // The dates grid sits on the Dates page; the result grid has no page of its own listed and
        // carries the calendar label.
        static const std::vector<SheetGrid> grids{
            {"dbgMin", kMultipleDatesTableName, true, {}, "Dates"},
            {kResultGrid, kMultipleTableName, false, {}, {}, "laCalendarMul"}};
        return grids;
    }
    void PageChanged(const std::string& page) override { w_.Session().Multiple().nbMulPageChanged(page); }
    // New empties the dates (after asking) and leaves the user typing the first one.
    bool StartAgain() override { return w_.Session().Multiple().NewMultipleDate(w_.Ui()); }
    void StartedAgain() override { dates_->Enter(); }
    void HV() override {
        // The pro-rata amount and its label show only when the check box is ticked.
        const bool pro = proRata_->Checked();
        proRataLabel_->SetVisible(pro);
        proRataAmount_->SetVisible(pro);
        // Rounding is shown only on the notebook's last page.
        rounding_->SetVisible(book_->PageIndex() == book_->PageCount() - 1);
        // The grid's footer: the totals over the whole span.
        const MultipleFooter& f = w_.Session().Multiple().Footer();
        std::string totals;
        // The totals caption is empty when the footer has no days; for example with days "14",
        // weeks "2" and years "0.04" and no amount or comments it reads "Total: <from> to <to>: 14
        // days, 2 weeks, 0.04 years".
        if (!f.days.empty()) {
            totals = "Total: " + f.dFrom + " to " + f.dTo + ": " + f.days + " days, " + f.weeks + " weeks, " +
                     f.years + " years";
            if (!f.amount.empty()) totals += "; amount " + f.amount;
            if (!f.comments.empty()) totals += " (" + f.comments + ")";
        }
        totals_->SetCaption(totals);
    }
    void SyncGridColumns() override {
        // The dates grid's columns come from the context, the result grid's from the sheet's
        // output columns.
        dates_->SetColumns(ToGridColumns(MultipleDateColumns(w_.Session().Context())));
        result_->SetColumns(SheetGridColumns(w_.Session(), SheetKind::Multiple));
    }
    std::string_view PrintAction() const override { return "acRunMulOut"; }
    bool PrintsOnPage() const override { return book_->PageName() == "Result"; }
    bool HasLayout() const override { return true; }
    std::string_view OutputGrid() const override { return kResultGrid; }

private:
    static constexpr std::string_view kResultGrid = "dbgMul";
    CheckBox* proRata_ = nullptr;
    Label* proRataLabel_ = nullptr;
    NumberEdit* proRataAmount_ = nullptr;
    CheckBox* rounding_ = nullptr;
    Label* totals_ = nullptr;
    Grid* dates_ = nullptr;
    Grid* result_ = nullptr;
};

class RepeatView final : public SheetView {
public:
    using SheetView::SheetView;
    // Controls HV needs are looked up once here; HV runs often and uses the stored pointers.
    void Bind() override {
        SheetView::Bind();
        amount_ = &w_.Get<CheckBox>("cbRcrAmount");
        amountEdit_ = &w_.Get<NumberEdit>("edRcrAmount");
        amountLabel_ = &w_.Get<Label>("laRcrAmount");
        style_ = &w_.Get<RadioGroup>("rgRcrStyle");
        to_ = &w_.Get<Notebook>("nbRcrTo");
        alwaysLast_ = &w_.Get<CheckBox>("lmAlwaysLast");
        clear_ = &w_.Get<Action>("acRcrClear");
        freq_ = &w_.Get<ComboBox>("lmFreq");
        units_ = &w_.Get<Notebook>("nbLm");
        unitsLabel_ = &w_.Get<Label>("laLm");
        grid_ = &w_.Get<Grid>(kGrid);
    }
    // Repeat's tab carries no tool of its own; its print button must still print the Repeat
    // sheet rather than whatever sheet was shown before.
    SheetTool Tool() const override { return kTool; }
    std::string_view SkipPage() const override { return "RcrSkip"; }
    bool IntroOnFirstPage() const override { return true; }
    const std::vector<SheetGrid>& Grids() const override {
        static const std::vector<SheetGrid> grids{
            {kGrid, kRepeatTableName, true, kTool, kRepeatGridPage, "laCalendarRcr"}};
        return grids;
    }
    std::set<int> PagesPassedOver() const override {
        // The passed-over pages follow the style and frequency stored in the header, not the
        // controls.
        const RepeatSettings s = ReadRepeatSettings(w_.Doc().header);
        return RepeatPagesPassedOver(s.style, s.frequency);
    }
    void PageChanged(const std::string& page) override {
        // Only showing the grid page recalculates the series.
        if (page == kRepeatGridPage) w_.Session().Repeat().Recalculate();
    }
    void HV() override {
        const bool amount = amount_->Checked();
        amountEdit_->SetVisible(amount);
        amountLabel_->SetVisible(amount);
        // With nothing chosen ItemIndex is negative and the style is taken as 0; the style picks
        // the page of nbRcrTo, and "always last" applies only to style 0.
        const int style = std::max(0, style_->ItemIndex());
        to_->SetPageIndex(style);
        alwaysLast_->SetVisible(style == 0);
        // Clear is shown only on the last page of the sheet's notebook.
        clear_->SetVisible(book_->PageIndex() == book_->PageCount() - 1);
        // A missing frequency counts as 0; 1 to 5 shows the units page with a caption from kUnits,
        // for example 3 gives "Months" and 5 also gives "Months", and any other value shows page
        // 0.
        const auto freq = freq_->Value().value_or(0);
        if (freq >= 1 && freq <= 5) {
            units_->SetPageIndex(1);
            static constexpr const char* kUnits[] = {"", "Days", "Weeks", "Months", "Years", "Months"};
            unitsLabel_->SetCaption(kUnits[freq]);
        } else {
            units_->SetPageIndex(0);
        }
    }
    void SyncGridColumns() override { grid_->SetColumns(SheetGridColumns(w_.Session(), SheetKind::Repeat)); }
    std::string_view PrintAction() const override { return "acRunRcrOut"; }
    bool PrintsOnPage() const override { return book_->PageName() == kRepeatGridPage; }
    bool HasLayout() const override { return true; }
    std::string_view OutputGrid() const override { return kGrid; }
    // The final-date page has a text for each way of ending the series.
    int32_t GuideVariant() const override {
        // For example the third way of ending (page index 2) gives variant 20; every other page
        // gives 0.
        return book_->PageName() == "RcrFinalDateOrRepeats" ? 10 * to_->PageIndex() : 0;
    }

private:
    static constexpr SheetTool kTool{5, "acRcrRecalc", "acRunRcrOut"};
    static constexpr std::string_view kGrid = "dbgRcr";
    CheckBox* amount_ = nullptr;
    NumberEdit* amountEdit_ = nullptr;
    Label* amountLabel_ = nullptr;
    RadioGroup* style_ = nullptr;
    Notebook* to_ = nullptr;
    CheckBox* alwaysLast_ = nullptr;
    Action* clear_ = nullptr;
    ComboBox* freq_ = nullptr;
    Notebook* units_ = nullptr;
    Label* unitsLabel_ = nullptr;
    Grid* grid_ = nullptr;
};

class ChronologyView final : public SheetView {
public:
    using SheetView::SheetView;
    void Bind() override {
        SheetView::Bind();
        today_ = &w_.Get<CheckBox>("cbDosToday");
        dos_ = &w_.Get<DateEdit>("edDos");
        dosLabel_ = &w_.Get<Label>("laDos");
        useTime_ = &w_.Get<CheckBox>("cbUseTime");
        zone_ = &w_.Get<CheckBox>("cbZone");
        age_ = &w_.Get<CheckBox>("cbAge");
        dob_ = &w_.Get<DateEdit>("edDob");
        dobLabel_ = &w_.Get<Label>("laDob");
        grid_ = &w_.Get<Grid>(kGrid);
    }
    // The sheet's tool is built inline rather than held as a constant.
    SheetTool Tool() const override { return {8, "acChrEdit", "acRunChrOut"}; }
    std::string_view SkipPage() const override { return "ChrSkip"; }
    bool IntroOnFirstPage() const override { return true; }
    const std::vector<SheetGrid>& Grids() const override {
        // The zone grid lists no page; the chronology grid sits on ChrGrid.
        static const std::vector<SheetGrid> grids{{"dbgZon", kZoneTableName, true},
                                                  {kGrid, kChronologyTableName, true, {}, "ChrGrid"}};
        return grids;
    }
    void PageChanged(const std::string& page) override { w_.Session().Chronology().nbChrPageChanged(page); }
    void HV() override {
        // The "as at" date and its label hide while "always today" is ticked; the zone check shows
        // only with time, and the date of birth only with age.
        const bool today = today_->Checked();
        dos_->SetVisible(!today);
        dosLabel_->SetVisible(!today);
        const bool useTime = useTime_->Checked();
        zone_->SetVisible(useTime);
        const bool age = age_->Checked();
        dobLabel_->SetVisible(age);
        dob_->SetVisible(age);
        // HV replaces the columns on each call before setting their visibility, so the visibility
        // below always applies to a fresh set.
        grid_->SetColumns(ToGridColumns(ChronologyColumns(w_.Session().Context(), w_.Session().Chronology().Settings())));
        grid_->SetColumnVisible("Time", useTime);
        // Local date-time and adjustment columns need both time and time zones ticked.
        const bool local = useTime && zone_->Checked();
        grid_->SetColumnVisible("LocalDateTime", local);
        grid_->SetColumnVisible("caAdj", local);
    }
    void SyncGridColumns() override {
        grid_->SetColumns(SheetGridColumns(w_.Session(), SheetKind::Chronology));
    }
    std::string_view PrintAction() const override { return "acRunChrOut"; }
    bool PrintsOnPage() const override { return book_->PageName() == "ChrGrid"; }
    bool HasLayout() const override { return true; }
    std::string_view OutputGrid() const override { return kGrid; }

private:
    static constexpr std::string_view kGrid = "dbgChr";
    CheckBox* today_ = nullptr;
    DateEdit* dos_ = nullptr;
    Label* dosLabel_ = nullptr;
    CheckBox* useTime_ = nullptr;
    CheckBox* zone_ = nullptr;
    CheckBox* age_ = nullptr;
    DateEdit* dob_ = nullptr;
    Label* dobLabel_ = nullptr;
    Grid* grid_ = nullptr;
};

class PlanView final : public SheetView {
public:
    using SheetView::SheetView;
    void Bind() override {
        SheetView::Bind();
        keyDates_ = &w_.Get<Grid>("dbgMpd");
        steps_ = &w_.Get<Grid>(kGrid);
    }
    SheetTool Tool() const override { return {6, "acToolNil", "acRunPlnOut"}; }
    bool IntroOnFirstPage() const override { return true; }
    const std::vector<SheetGrid>& Grids() const override {
        static const std::vector<SheetGrid> grids{{"dbgMpd", kPlanKeyDateTableName, true},
                                                  {kGrid, kPlanStepTableName, true, SheetTool{3, "acPlanAdjust", "acRunPlnOut"}, "Steps"}};
        return grids;
    }
    // The pages of features the plan does not offer yet.
    std::set<int> PagesPassedOver() const override {
        // Each named page is looked up in the sheet's notebook and its index added to the set.
        std::set<int> out;
        for (const char* page : {"exAstroLL", "Collate", "Collate1", "CollateFilter", "CollateName", "CollateFinish", "What"})
            out.insert(book_->PageIndexOf(page));
        return out;
    }
    void PageChanged(const std::string& page) override {
        // Showing the Dates or Steps page opens the plan's result; every page change rebuilds the
        // plan menus.
        if (page == "Dates" || page == "Steps") w_.Session().ShowResultPage(SheetKind::Plan);
        w_.RefreshPlanMenus();
    }
    void SyncGridColumns() override {
        const std::string entry = w_.Cfg().DateEntryFormat();
        GridColumn keyName = GridColumn::Of("Name", "Name of Required Reference Date", 12);
        keyName.readOnly = true;
        // The key-date name is read-only; the date column uses the configured entry format in both
        // its caption and its format.
        keyDates_->SetColumns({keyName, GridColumn::Of("Date", "Date~" + entry, 14, entry)});
        // Beside the steps, how each was dated, as clx plan run says it.
        std::vector<GridColumn> plan = SheetGridColumns(w_.Session(), SheetKind::Plan);
        // The How column is appended last and is read-only; its text comes from cellText set in
        // CreatePlanSheet.
        GridColumn how = GridColumn::Of("How", "How the date~was reached", 44);
        how.readOnly = true;
        plan.push_back(std::move(how));
        steps_->SetColumns(std::move(plan));
    }
    std::string_view PrintAction() const override { return "acRunPlnOut"; }
    // From the steps on: what the plan has dated so far can be printed.
    bool PrintsOnPage() const override { return book_->PageIndex() > book_->PageIndexOf("Dates"); }
    std::string_view OutputGrid() const override { return kGrid; }

private:
    static constexpr std::string_view kGrid = "dbgPln";
    Grid* keyDates_ = nullptr;
    Grid* steps_ = nullptr;
};

class BirthdaysView final : public SheetView {
public:
    using SheetView::SheetView;
    SheetTool Tool() const override { return kTool; }
    const std::vector<SheetGrid>& Grids() const override {
        // One grid on StaGrid, sharing the sheet's tool.
        static const std::vector<SheetGrid> grids{{kGrid, kBirthdaysTableName, true, kTool, "StaGrid"}};
        return grids;
    }
    void SyncGridColumns() override {
        w_.Get<Grid>(kGrid).SetColumns(SheetGridColumns(w_.Session(), SheetKind::Birthdays));
    }
    std::string_view PrintAction() const override { return "acRunStaOut"; }
    bool PrintsOnPage() const override { return book_->PageName() == "StaGrid"; }
    bool HasLayout() const override { return true; }
    std::string_view OutputGrid() const override { return kGrid; }

private:
    static constexpr SheetTool kTool{7, "acStaDodBlank", "acRunStaOut"};
    static constexpr std::string_view kGrid = "dbgSta";
};

class VariousView final : public SheetView {
public:
    using SheetView::SheetView;
    void Bind() override {
        SheetView::Bind();
        type_ = &w_.Get<RadioGroup>("edMiscType");
    }
    SheetTool Tool() const override { return {10, "acToolNil", "acPrintNil"}; }
    // The menu's choice leads to its own page only.
    std::set<int> PagesPassedOver() const override {
        // Item 1 (Easter) passes over the Julian page; item 0 or no choice passes over the Easter
        // page.
        const char* other = type_->ItemIndex() == 1 ? "Julian" : "Easter";
        return {book_->PageIndexOf(other)};
    }

private:
    RadioGroup* type_ = nullptr;
};

class ProRataView final : public SheetView {
public:
    using SheetView::SheetView;
    SheetTool Tool() const override { return kTool; }
    std::string_view SkipPage() const override { return "ProSkip"; }
    bool IntroOnFirstPage() const override { return true; }
    const std::vector<SheetGrid>& Grids() const override {
        static const std::vector<SheetGrid> grids{
            {"dbgPro", kProRataTableName, true, kTool, "ProInfo"},
            // The result page shows the same rows with the shares.
            {kResultGrid, kProRataTableName, false, {}, {}, "laCalendarPro"}};
        return grids;
    }
    // The page name is ignored; the sheet is told the notebook's page index instead.
    void PageChanged(const std::string&) override { w_.Session().ProRata().nbProPageChanged(book_->PageIndex()); }
    void SyncGridColumns() override {
        // The parties are entered on one page; the result page shows the shares (the sheet's output).
        w_.Get<Grid>("dbgPro").SetColumns(ToGridColumns(ProRataColumns(w_.Session().Context(), ppInfo)));
        w_.Get<Grid>(kResultGrid).SetColumns(SheetGridColumns(w_.Session(), SheetKind::ProRata));
    }
    std::string_view PrintAction() const override { return "acRunProOut"; }
    bool PrintsOnPage() const override { return book_->PageName() == "ProResult"; }
    bool HasLayout() const override { return true; }
    std::string_view OutputGrid() const override { return kResultGrid; }

private:
    static constexpr SheetTool kTool{14, "acCalcPro", "acRunProOut"};
    static constexpr std::string_view kResultGrid = "dbgProResult";
};

}  // namespace

// Each sheet index gets its view; Start, Calendar and Notes get a plain view with their own tool,
// and any index not listed gets a plain view with kNoTool.
std::unique_ptr<SheetView> MakeSheetView(TFMain& w, int index) {
    switch (index) {
    case shStart: return std::make_unique<PlainView>(w, index, SheetTool{12, "acToolNil", "acPrintNil"});
    case shInterval: return std::make_unique<IntervalView>(w, index);
    case shMath: return std::make_unique<MathView>(w, index);
    case shCalendar: return std::make_unique<PlainView>(w, index, SheetTool{13, "acToolNil", "acPrintNil"});
    case shMultiple: return std::make_unique<MultipleView>(w, index);
    case shRepeat: return std::make_unique<RepeatView>(w, index);
    case shChronology: return std::make_unique<ChronologyView>(w, index);
    case shPlan: return std::make_unique<PlanView>(w, index);
    case shBirthdays: return std::make_unique<BirthdaysView>(w, index);
    case shVarious: return std::make_unique<VariousView>(w, index);
    case shProRata: return std::make_unique<ProRataView>(w, index);
    case shNotes: return std::make_unique<PlainView>(w, index, SheetTool{11, "acToolNil", "acPrint"});
    default: return std::make_unique<PlainView>(w, index, kNoTool);   // Astro
    }
}

}  // namespace clx

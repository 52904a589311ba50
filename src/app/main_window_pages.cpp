// The sheets' guided pages: the sheet change, Back/Next/New and the pages they pass over, a
// notebook's page change, the visibility rules and the guide panel's text.
#include <algorithm>

#include "app/main_window_parts.h"
#include "plans/plan_sheet.h"
#include "sheets/chronology_sheet.h"
#include "sheets/interval_sheet.h"
#include "sheets/math_sheet.h"
#include "sheets/multiple_sheet.h"
#include "sheets/prorata_sheet.h"
#include "sheets/repeat_sheet.h"

namespace clx {

using namespace mainwin;

Notebook* TFMain::SheetNotebook(int sheet) {
    if (sheet < 0 || sheet >= kSheetCount) return nullptr;
    const auto& nb = SheetNav()[sheet].notebook;
    return nb.empty() ? nullptr : &Get<Notebook>(nb);
}

std::string_view TFMain::CurrentPageName() const {
    auto* self = const_cast<TFMain*>(this);
    Notebook* nb = self->SheetNotebook(sheet_);
    return nb ? std::string_view(nb->PageName()) : std::string_view();
}

void TFMain::ShowSheet(int index) { Pages().SetPageIndex(index); }

void TFMain::pc1Change() {
    if (inSheetChange_) return;
    inSheetChange_ = true;
    sheet_ = Pages().PageIndex();
    Doc().header.SetI32(816, sheet_);
    const SheetNavEntry& e = SheetNav()[sheet_];
    if (sheet_ == shMath || sheet_ == shMultiple || sheet_ == shRepeat || sheet_ == shChronology ||
        sheet_ == shPlan || sheet_ == shProRata) {
        Get<Label>("laIntro").SetParent(PagePath(e.pages.front()));
    } else {
        Get<Label>("laIntro").SetParent("");
    }
    // Repeat has no code of its own in the table; its print button must still print the
    // Repeat sheet rather than whatever sheet was shown before.
    SetToolCode(sheet_ == shRepeat ? 5 : e.code >= 0 ? e.code : 0);
    SetNavTable(nullptr);
    if (auto page = SkipPageOf(sheet_); !page.empty()) Get<Panel>("paSkipCalc").SetParent(PagePath(page));
    else Get<Panel>("paSkipCalc").SetParent("");
    if (sheet_ != shChronology) RefreshPrintActions();
    NotebookPageChanged(sheet_);
    ShowGuideText();
    // Looking at another sheet changes no work: it asks no "Save changes?".
    HV();
    inSheetChange_ = false;
}

std::set<int> TFMain::PageFilter(int sheet) {
    const DocumentHeader& h = Doc().header;
    switch (sheet) {
    case shInterval: return IntervalPagesPassedOver(h.Get(hdr::edCalcMethod));
    case shMath: return MathPagesPassedOver(h.Get(hdr::edCalcMethod));
    case shRepeat: {
        const RepeatSettings s = ReadRepeatSettings(h);
        return RepeatPagesPassedOver(s.style, s.frequency);
    }
    case shPlan: return {3, 6, 7, 8, 9, 10, 11};
    case shVarious: return Get<RadioGroup>("edMiscType").ItemIndex() == 1 ? std::set<int>{1} : std::set<int>{2};
    default: return {};
    }
}

void TFMain::BackNext(int sheet, Button& clicked) {
    const SheetNavEntry& e = SheetNav()[sheet];
    Notebook* nb = SheetNotebook(sheet);
    if (!nb) return;
    if (clicked.Name() == e.next && clicked.Tag() == 2) {
        Get<Button>("tbPrint").Click();
        return;
    }
    SyncHeader(SyncDirection::ToHeader);
    const std::set<int> filter = PageFilter(sheet);
    const int last = nb->PageCount() - 1;
    int page = nb->PageIndex();
    if (clicked.Tag() <= 0) {
        for (int p = page - 1; p >= 0; --p)
            if (!filter.count(p)) { page = p; break; }
    } else {
        for (int p = page + 1; p <= last; ++p)
            if (!filter.count(p)) { page = p; break; }
    }
    nb->SetPageIndex(page);
    HV();
    SettleButtons(sheet);
    ShowGuideText();
}

void TFMain::SettleButtons(int sheet) {
    const SheetNavEntry& e = SheetNav()[sheet];
    Notebook* nb = SheetNotebook(sheet);
    if (!nb || e.back.empty()) return;
    const std::set<int> filter = PageFilter(sheet);
    const int last = nb->PageCount() - 1;
    const int page = nb->PageIndex();
    auto allPassedOver = [&](int from, int to) {
        for (int p = from; p <= to; ++p)
            if (!filter.count(p)) return false;
        return true;
    };
    const bool atLast = page == last || (!filter.empty() && allPassedOver(page + 1, last));
    const bool atFirst = page == 0 || (!filter.empty() && allPassedOver(0, page - 1));
    Button& next = Get<Button>(e.next);
    Button* nw = e.newButton.empty() ? nullptr : &Get<Button>(e.newButton);
    if (atLast) {
        next.SetGlyph("print");
        next.SetCaption("Print");
        next.SetTag(2);
    } else {
        next.SetGlyph("next");
        next.SetCaption("&Next");
        next.SetTag(1);
    }
    if (nw) nw->SetEnabled(atLast);
    // A sheet with no report (the Start sheet, Various) ends on its last page: no dead Print.
    const bool printable = SheetKindOf(sheet).has_value();
    if (atLast && !printable) {
        next.SetGlyph("next");
        next.SetCaption("&Next");
    }
    next.SetEnabled(!atLast || printable);
    Get<Button>(e.back).SetEnabled(!atFirst);
}

void TFMain::NewClick(int sheet) {
    Notebook* nb = SheetNotebook(sheet);
    if (!nb) return;
    if (sheet == shMultiple) {
        bool cleared = false;
        RunGuarded([&] { cleared = session_->Multiple().NewMultipleDate(ui_); });
        if (cleared) LogModify();
    }
    nb->SetPageIndex(0);
    BackNext(sheet, Get<Button>(SheetNav()[sheet].back));
    if (sheet == shMultiple) Get<Grid>("dbgMin").Enter();
}

void TFMain::NotebookPageChanged(int sheet) {
    Notebook* nb = SheetNotebook(sheet);
    if (!nb || sheet != sheet_) return;
    SetNavTable(nullptr);
    const std::string page = nb->PageName();
    RunGuarded([&] {
        switch (sheet) {
        case shInterval: session_->Interval().nbCalcPageChanged(page); break;
        case shMath: session_->Math().nbMathPageChanged(page); break;
        case shMultiple: session_->Multiple().nbMulPageChanged(page); break;
        case shChronology: session_->Chronology().nbChrPageChanged(page); break;
        case shProRata:
            session_->ProRata().nbProPageChanged(nb->PageIndex());
            break;
        case shPlan:
            if (page == "Dates" || page == "Steps") session_->ShowResultPage(SheetKind::Plan);
            RefreshPlanMenus();
            break;
        case shRepeat:
            if (page == kRepeatGridPage) session_->Repeat().Recalculate();
            break;
        default: break;
        }
    });
    ShowNotes();
    SyncGridColumns();
    for (const GridPage& g : kGridPages)
        if (g.sheet == sheet && g.page == page) SetNavTable(GridTable(g.grid));
    if (sheet == shProRata && page == "ProResult") SetNavTable(nullptr);
    SettleButtons(sheet);
    RefreshPrintActions();
    HV();
    ShowGuideText();
}

void TFMain::GoToSheetPage(int sheet, std::string_view page) {
    if (sheet == sheet_ && page.empty()) return;
    SyncHeader(SyncDirection::ToHeader);
    Pages().SetPageIndex(sheet);
    // The page named, else the sheet's first page that is not passed over; never a Next
    // click, which on a result page would print.
    if (Notebook* nb = SheetNotebook(sheet)) {
        if (!page.empty() && nb->PageIndexOf(page) >= 0) {
            nb->SetPageName(page);
        } else {
            const std::set<int> filter = PageFilter(sheet);
            int first = 0;
            while (first < nb->PageCount() - 1 && filter.count(first)) ++first;
            nb->SetPageIndex(first);
        }
    }
    pc1Change();
    HV();
    SettleButtons(sheet);
    ShowGuideText();
}

void TFMain::HV() {
    auto checked = [this](const char* n) { return Get<CheckBox>(n).Checked(); };
    const bool pro = checked("cbProRataAMt");
    Get<Label>("laProRataAmt").SetVisible(pro);
    Get<NumberEdit>("edProRataAmt").SetVisible(pro);
    const bool today = checked("cbDosToday");
    Get<DateEdit>("edDos").SetVisible(!today);
    Get<Label>("laDos").SetVisible(!today);
    const bool amount = checked("cbRcrAmount");
    Get<NumberEdit>("edRcrAmount").SetVisible(amount);
    Get<Label>("laRcrAmount").SetVisible(amount);
    const int style = std::max(0, Get<RadioGroup>("rgRcrStyle").ItemIndex());
    Get<Notebook>("nbRcrTo").SetPageIndex(style);
    Get<CheckBox>("lmAlwaysLast").SetVisible(style == 0);
    const bool useTime = checked("cbUseTime");
    Get<CheckBox>("cbZone").SetVisible(useTime);
    const bool age = checked("cbAge");
    Get<Label>("laDob").SetVisible(age);
    Get<DateEdit>("edDob").SetVisible(age);
    Grid& chr = Get<Grid>("dbgChr");
    chr.SetColumns(ToGridColumns(ChronologyColumns(session_->Context(), session_->Chronology().Settings())));
    chr.SetColumnVisible("Time", useTime);
    const bool local = useTime && checked("cbZone");
    chr.SetColumnVisible("LocalDateTime", local);
    chr.SetColumnVisible("caAdj", local);
    Notebook& mul = *SheetNotebook(shMultiple);
    Get<CheckBox>("cbMulRdg").SetVisible(mul.PageIndex() == mul.PageCount() - 1);
    {
        // The grid's footer: the totals over the whole span.
        const MultipleFooter& f = session_->Multiple().Footer();
        std::string totals;
        if (!f.days.empty()) {
            totals = "Total: " + f.dFrom + " to " + f.dTo + ": " + f.days + " days, " + f.weeks + " weeks, " +
                     f.years + " years";
            if (!f.amount.empty()) totals += "; amount " + f.amount;
            if (!f.comments.empty()) totals += " (" + f.comments + ")";
        }
        Get<Label>("laMulTotals").SetCaption(totals);
    }
    Notebook& rcr = *SheetNotebook(shRepeat);
    Get<Action>("acRcrClear").SetVisible(rcr.PageIndex() == rcr.PageCount() - 1);
    const auto freq = Get<ComboBox>("lmFreq").Value().value_or(0);
    Notebook& lm = Get<Notebook>("nbLm");
    if (freq >= 1 && freq <= 5) {
        lm.SetPageIndex(1);
        static constexpr const char* kUnits[] = {"", "Days", "Weeks", "Months", "Years", "Months"};
        Get<Label>("laLm").SetCaption(kUnits[freq]);
    } else {
        lm.SetPageIndex(0);
    }
}

int32_t TFMain::GuideNumber() const {
    auto* self = const_cast<TFMain*>(this);
    const int32_t base = 100000 * (sheet_ + 1);
    Notebook* nb = self->SheetNotebook(sheet_);
    if (!nb) return base;
    int32_t n = base + 100 * nb->PageIndex();
    if (sheet_ == shRepeat && nb->PageIndex() == 4) n += 10 * self->Get<Notebook>("nbRcrTo").PageIndex();
    return n;
}

void TFMain::ShowGuideText() {
    if (!wiz_) return;
    // The same place asks for the same text: one refresh is enough (several handlers run on
    // one change of page).
    const int32_t number = GuideNumber();
    if (number == shownGuide_) return;
    shownGuide_ = number;
    guideGuard_.Run([this] {
        try {
            wiz_->ShowGuideText();
        } catch (const std::exception&) {
            // The panel is a convenience: a damaged text only leaves it empty.
            Get<RichEdit>("redWiz").SetText(RichText());
        }
    });
}

}  // namespace clx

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
    return View(sheet).Book();
}

std::string_view TFMain::CurrentPageName() const {
    // The cast exists because SheetNotebook is non-const. A sheet without a notebook gives an
    // empty name.
    auto* self = const_cast<TFMain*>(this);
    Notebook* nb = self->SheetNotebook(sheet_);
    return nb ? std::string_view(nb->PageName()) : std::string_view();
}

void TFMain::ShowSheet(int index) { Pages().SetPageIndex(index); }

void TFMain::pc1Change() {
    // Guards against re-entry. While inSheetChange_ is set, a nested pc1Change returns at once,
    // and NotebookPageChanged skips opening a scope of its own.
    if (inSheetChange_) return;
    inSheetChange_ = true;
    sheet_ = Pages().PageIndex();
    Doc().header.Set(hdr::pc1, sheet_);
    std::optional<ViewChangeScope> looking;
    // The scope, when opened, lasts until this function returns and so covers every step below; it
    // is skipped while loading or while the document is changing.
    if (!loading_ && !documentChanging_) looking.emplace(Doc());
    const SheetView& view = View(sheet_);
    Get<Label>("laIntro").SetParent(view.IntroOnFirstPage() ? PagePath(view.Nav().pages.front()) : "");
    SetTool(view.Tool());
    // The navigator's table is cleared here; NotebookPageChanged sets it again for a grid tied to
    // the page shown.
    SetNavTable(nullptr);
    const std::string_view skipPage = view.SkipPage();
    Get<Panel>("paSkipCalc").SetParent(skipPage.empty() ? "" : PagePath(skipPage));
    if (sheet_ != shChronology) RefreshPrintActions();
    NotebookPageChanged(sheet_);
    ShowGuideText();
    // Looking at another sheet changes no work: it asks no "Save changes?".
    HV();
    inSheetChange_ = false;
}

std::set<int> TFMain::PageFilter(int sheet) { return View(sheet).PagesPassedOver(); }

void TFMain::BackNext(int sheet, Button& clicked) {
    const SheetNavEntry& e = SheetNav()[sheet];
    Notebook* nb = SheetNotebook(sheet);
    if (!nb) return;
    // On its last page Next carries kTagNextIsPrint and prints instead of moving.
    if (clicked.Name() == e.next && clicked.Tag() == kTagNextIsPrint) {
        Get<Button>("tbPrint").Click();
        return;
    }
    SyncHeader(SyncDirection::ToHeader);
    const std::set<int> filter = PageFilter(sheet);
    const int last = nb->PageCount() - 1;
    int page = nb->PageIndex();
    // Moves to the nearest page in that direction that is not passed over, or stays put if there
    // is none. For example, from page 1 with filter {2,3} and last page 4, Next goes to 4.
    if (clicked.Tag() <= kTagBack) {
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
    // Sheets whose nav entry has no Back button are left alone.
    if (!nb || e.back.empty()) return;
    const std::set<int> filter = PageFilter(sheet);
    const int last = nb->PageCount() - 1;
    const int page = nb->PageIndex();
    auto allPassedOver = [&](int from, int to) {
        for (int p = from; p <= to; ++p)
            if (!filter.count(p)) return false;
        return true;
    };
    // With filter {3,4} and last page 4, page 2 already counts as last.
    const bool atLast = page == last || (!filter.empty() && allPassedOver(page + 1, last));
    const bool atFirst = page == 0 || (!filter.empty() && allPassedOver(0, page - 1));
    Button& next = *View(sheet).NextButton();
    Button* nw = View(sheet).NewButton();
    if (atLast) {
        next.SetGlyph("print");
        next.SetCaption("Print");
        next.SetTag(kTagNextIsPrint);
    } else {
        next.SetGlyph("next");
        next.SetCaption("&Next");
        next.SetTag(kTagNext);
    }
    if (nw) nw->SetEnabled(atLast);
    // A sheet with no report (the Start sheet, Various) ends on its last page: no dead Print.
    const bool printable = SheetKindOf(sheet).has_value();
    // Here the tag stays kTagNextIsPrint, but the button is disabled just below, so it cannot
    // print.
    if (atLast && !printable) {
        next.SetGlyph("next");
        next.SetCaption("&Next");
    }
    next.SetEnabled(!atLast || printable);
    View(sheet).BackButton()->SetEnabled(!atFirst);
}

void TFMain::NewClick(int sheet) {
    SheetView& view = View(sheet);
    Notebook* nb = view.Book();
    if (!nb) return;
    bool cleared = false;
    RunGuarded([&] { cleared = view.StartAgain(); });
    if (cleared) LogModify();
    // A Back click from page 0 finds no earlier page. BackNext therefore stays on page 0, even one
    // passed over, and only syncs the header, runs HV, settles the buttons and refreshes the
    // guide.
    nb->SetPageIndex(0);
    BackNext(sheet, *view.BackButton());
    view.StartedAgain();
}

void TFMain::NotebookPageChanged(int sheet) {
    Notebook* nb = SheetNotebook(sheet);
    // Page changes on a sheet not shown are ignored.
    if (!nb || sheet != sheet_) return;
    std::optional<ViewChangeScope> looking;
    if (!inSheetChange_ && !loading_ && !documentChanging_) looking.emplace(Doc());
    SetNavTable(nullptr);
    const std::string page = nb->PageName();
    SheetView& view = View(sheet);
    RunGuarded([&] { view.PageChanged(page); });
    ShowNotes();
    SyncGridColumns();
    for (const SheetGrid& g : view.Grids())
        if (!g.page.empty() && g.page == page) SetNavTable(GridTable(g.grid));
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
    for (auto& view : sheets_) view->HV();
}

int32_t TFMain::GuideNumber() const {
    const int32_t base = 100000 * (sheet_ + 1);
    const SheetView& view = View(sheet_);
    if (!view.Book()) return base;
    // Sheet 1, page 3, variant 0 gives 200300.
    return base + 100 * view.Book()->PageIndex() + view.GuideVariant();
}

void TFMain::ShowGuideText() {
    if (!wiz_) return;
    // The same place asks for the same text: one refresh is enough (several handlers run on
    // one change of page).
    const int32_t number = GuideNumber();
    // shownGuide_ caches the last number shown, so a repeated call for the same page does nothing
    // until the number changes.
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

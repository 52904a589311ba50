#pragma once
// One object per sheet of the main window: the sheet's controls by type once they exist, and
// what the window asks of a sheet — the pages Back and Next pass over, what a page change does,
// the visibility rules, the grid columns, the grids and their tables, the tool and the print
// command. The window walks its sheets instead of keeping a table or a switch of its own for
// each of these. Only src/app/main_window*.cpp include this.
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/main_window.h"

namespace clx {

// What the Sheet menu's item (F9) and the print button (Ctrl+P) carry while a sheet or one of
// its grids is in use; the code is the window's tool code.
struct SheetTool {
    int code;
    std::string_view tool;
    std::string_view print;   // empty: the print button keeps its action
};
inline constexpr SheetTool kNoTool{0, "acToolNil", {}};

// A grid of a sheet and the table it shows.
struct SheetGrid {
    std::string_view grid, table;
    // Entering the grid makes its table the navigator's (a read-only grid leaves it alone).
    bool navigates = false;
    // Entering the grid also sets this tool.
    std::optional<SheetTool> tool = {};
    // The page on which the grid's table becomes the navigator's when the page is shown.
    std::string_view page = {};
    // The label above the grid that names the calculator's skip-date file in force.
    std::string_view calendarLabel = {};
};

class SheetView {
public:
    SheetView(TFMain& w, int index) : w_(w), nav_(SheetNav()[static_cast<size_t>(index)]) {}
    virtual ~SheetView() = default;
    SheetView(const SheetView&) = delete;
    SheetView& operator=(const SheetView&) = delete;

    int Index() const { return nav_.index; }
    const SheetNavEntry& Nav() const { return nav_; }
    // Takes the typed references once the window's controls exist.
    virtual void Bind();
    Notebook* Book() const { return book_; }
    Button* BackButton() const { return back_; }
    Button* NextButton() const { return next_; }
    Button* NewButton() const { return new_; }

    // The tool while the sheet is shown.
    virtual SheetTool Tool() const { return kNoTool; }
    // The page the shared skip panel moves onto; empty: none.
    virtual std::string_view SkipPage() const { return {}; }
    // The introduction label sits on the sheet's first page.
    virtual bool IntroOnFirstPage() const { return false; }
    virtual const std::vector<SheetGrid>& Grids() const;
    // The pages Back and Next pass over (by index).
    virtual std::set<int> PagesPassedOver() const { return {}; }
    // A page of the sheet's notebook was shown; the window catches what this throws.
    virtual void PageChanged(const std::string& /*page*/) {}
    // The visibility rules of the sheet's controls.
    virtual void HV() {}
    // The grid columns, which follow the document's settings.
    virtual void SyncGridColumns() {}
    // The sheet's own print command; empty: none. Enabled only on the pages PrintsOnPage accepts.
    virtual std::string_view PrintAction() const { return {}; }
    virtual bool PrintsOnPage() const { return false; }
    // The print layout is offered for the sheet.
    virtual bool HasLayout() const { return false; }
    // The grid whose rows the output wizard exports; empty: no report.
    virtual std::string_view OutputGrid() const { return {}; }
    // New: clears what the sheet holds (the window catches what this throws); true when the
    // document changed. StartedAgain runs once New has walked back to the first page shown.
    virtual bool StartAgain() { return false; }
    virtual void StartedAgain() {}
    // Added to the guide text's number of the page shown (a page with texts of its own).
    virtual int32_t GuideVariant() const { return 0; }

protected:
    TFMain& w_;
    const SheetNavEntry& nav_;
    Notebook* book_ = nullptr;
    Button* back_ = nullptr;
    Button* next_ = nullptr;
    Button* new_ = nullptr;
};

std::unique_ptr<SheetView> MakeSheetView(TFMain& w, int index);

}  // namespace clx

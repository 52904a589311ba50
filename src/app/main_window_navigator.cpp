// The window's navigator: which grid's table the common Insert, Delete and Post act on, and
// the tables that handle them their own way.
#include "app/main_window_parts.h"
#include "sheets/chronology_sheet.h"
#include "sheets/interval_sheet.h"
#include "sheets/repeat_sheet.h"

namespace clx {

using namespace mainwin;

void TFMain::CreateNavigator() {
    nav_ = std::make_unique<TableNavigator>(ui_, Get<Action>("acGenInsert"), Get<Action>("acGenDelete"),
                                            Get<Action>("acGenPost"));
    for (const auto& view : sheets_)
        for (const SheetGrid& g : view->Grids())
            if (g.navigates) nav_->AddGrid(std::string(g.grid), Doc().Table(g.table));
    // Repeat inserts and deletes whole series.
    nav_->SetHooks(Doc().Table(kRepeatTableName), {[this] { Get<Action>("acRcrInsert").Execute(); },
                                                   [this] { Get<Action>("acRcrClear").Execute(); }, {}});
    // A chronology event is typed in the entry editor, which Insert opens on the new row.
    nav_->SetHooks(Doc().Table(kChronologyTableName), {[this] { InsertChronologyEvent(); }, {}, {}});
    // A posted Interval row is the calculation itself: nothing is left to recalculate.
    nav_->SetHooks(Doc().Table(kIntervalTableName), {{}, {}, [this](MemTable&) { Doc().SetCalcModified(false); }});
}

MemTable* TFMain::GridTable(std::string_view grid) {
    for (const auto& view : sheets_)
        for (const SheetGrid& g : view->Grids())
            if (g.grid == grid) return &Doc().Table(g.table);
    return nullptr;
}

void TFMain::SetNavTable(MemTable* table) { nav_->SetTable(table); }

MemTable* TFMain::NavTable() const { return nav_ ? nav_->Table() : nullptr; }

void TFMain::GridEnter(std::string_view grid) {
    if (!nav_->GridEnter(grid)) return;
    for (const auto& view : sheets_)
        for (const SheetGrid& g : view->Grids())
            if (g.grid == grid && g.tool) SetTool(*g.tool);
    RefreshPrintActions();
}

void TFMain::GenInsert() { nav_->Insert(); }
void TFMain::GenDelete() { nav_->Delete(); }
void TFMain::GenPost() { nav_->Post(); }

}  // namespace clx

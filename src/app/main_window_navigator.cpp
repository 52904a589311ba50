// The generic navigator: which table the common Insert, Delete and Post act on.
#include "app/main_window_parts.h"
#include "sheets/interval_sheet.h"
#include "sheets/repeat_sheet.h"

namespace clx {

using namespace mainwin;

MemTable* TFMain::GridTable(std::string_view grid) {
    for (const GridTableName& g : kGridTables)
        if (g.grid == grid) return &Doc().Table(g.table);
    return nullptr;
}

void TFMain::SetNavTable(MemTable* table) {
    navTable_ = table;
    for (const char* a : {"acGenInsert", "acGenDelete", "acGenPost"}) Get<Action>(a).SetEnabled(table != nullptr);
}

void TFMain::GridEnter(std::string_view grid) {
    static constexpr std::pair<std::string_view, int> kCodes[] = {
        {"dbgOne", 2}, {"dbgMth", 4}, {"dbgMin", -1}, {"dbgRcr", 5}, {"dbgChr", -1},
        {"dbgPln", 3}, {"dbgSta", 7}, {"dbgPro", 14}, {"dbgMpd", -1}, {"dbgZon", -1}};
    for (auto [name, code] : kCodes) {
        if (name != grid) continue;
        SetNavTable(GridTable(grid));
        if (code >= 0) SetToolCode(code);
        RefreshPrintActions();
        return;
    }
}

void TFMain::GenInsert() {
    MemTable* t = navTable_;
    if (!t) return;
    if (t->Name() == kRepeatTableName) {
        Get<Action>("acRcrInsert").Execute();
        return;
    }
    try {
        // A row still being typed is posted first, as leaving it would.
        t->Insert();
    } catch (const TableAbort&) {
        if (t->State() == TableState::Insert) t->Cancel();
    } catch (const std::exception& e) {
        if (t->State() == TableState::Insert) t->Cancel();
        ui_.Error(e.what());
    }
}

void TFMain::GenDelete() {
    MemTable* t = navTable_;
    if (!t) return;
    if (t->Name() == kRepeatTableName) {
        Get<Action>("acRcrClear").Execute();
        return;
    }
    if (t->State() == TableState::Insert) {
        t->Cancel();
        return;
    }
    if (t->IsEmpty()) return;
    if (!ui_.Ask(kDeleteRow)) return;
    try {
        t->Delete();
    } catch (const std::exception&) {
        // Deleting is best effort: a refusal leaves the row.
    }
}

void TFMain::GenPost() {
    MemTable* t = navTable_;
    if (!t || t->State() == TableState::Browse) return;
    try {
        t->Post();
    } catch (const TableAbort&) {
        t->Cancel();
        return;
    } catch (const std::exception& e) {
        t->Cancel();
        ui_.Error(e.what());
        return;
    }
    if (t->Name() == kIntervalTableName) Doc().SetCalcModified(false);
}

}  // namespace clx

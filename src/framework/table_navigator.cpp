#include "framework/table_navigator.h"

namespace clx {

TableNavigator::TableNavigator(UiServices& ui, Action& insert, Action& remove, Action& post)
    : ui_(ui), insert_(insert), remove_(remove), post_(post) {}

void TableNavigator::AddGrid(std::string grid, MemTable& table) { grids_.emplace_back(std::move(grid), &table); }

void TableNavigator::SetHooks(const MemTable& table, NavigatorHooks hooks) {
    for (auto& [t, h] : hooks_)
        if (t == &table) {
            h = std::move(hooks);
            return;
        }
    hooks_.emplace_back(&table, std::move(hooks));
}

const NavigatorHooks* TableNavigator::HooksOf(const MemTable& t) const {
    for (const auto& [table, h] : hooks_)
        if (table == &t) return &h;
    return nullptr;
}

void TableNavigator::SetTable(MemTable* table) {
    table_ = table;
    for (Action* a : {&insert_, &remove_, &post_}) a->SetEnabled(table != nullptr);
}

MemTable* TableNavigator::GridTable(std::string_view grid) const {
    for (const auto& [name, table] : grids_)
        if (name == grid) return table;
    return nullptr;
}

bool TableNavigator::GridEnter(std::string_view grid) {
    MemTable* t = GridTable(grid);
    if (!t) return false;
    SetTable(t);
    return true;
}

void TableNavigator::Insert() {
    MemTable* t = table_;
    if (!t) return;
    if (const NavigatorHooks* h = HooksOf(*t); h && h->insert) {
        h->insert();
        return;
    }
    try {
        t->Insert();
    } catch (const TableAbort&) {
        if (t->State() == TableState::Insert) t->Cancel();
    } catch (const std::exception& e) {
        if (t->State() == TableState::Insert) t->Cancel();
        ui_.Error(e.what());
    }
}

void TableNavigator::Delete() {
    MemTable* t = table_;
    if (!t) return;
    if (const NavigatorHooks* h = HooksOf(*t); h && h->remove) {
        h->remove();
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

void TableNavigator::Post() {
    MemTable* t = table_;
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
    if (const NavigatorHooks* h = HooksOf(*t); h && h->posted) h->posted(*t);
}

bool PostPending(MemTable& t, UiServices& ui) {
    if (t.State() == TableState::Browse) return true;
    try {
        t.Post();
        return true;
    } catch (const TableAbort&) {
        return false;
    } catch (const TableError& e) {
        ui.Error(e.what());
        return false;
    }
}

}  // namespace clx

#pragma once
// The common Insert, Delete and Post of a window: they act on the table of the grid the user
// entered last and are enabled only while there is one. A table may hand a command to a
// command of its own (a series of rows inserted at once) or act after a post.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/controls.h"
#include "platform/memtable.h"
#include "platform/ui.h"

namespace clx {

inline constexpr const char* kDeleteRow = "Delete this row?";

// Stores a table's pending row, if any. False when the table refused it (the reason said in
// an error box, the row kept as typed) or cancelled it quietly.
bool PostPending(MemTable& t, UiServices& ui);

// What a table does instead of (or after) the common commands.
struct NavigatorHooks {
    std::function<void()> insert;              // set: Insert does this instead
    std::function<void()> remove;              // set: Delete does this instead
    std::function<void(MemTable&)> posted;     // after Post stored the row
};

class TableNavigator {
public:
    TableNavigator(UiServices& ui, Action& insert, Action& remove, Action& post);

    // The grids whose entry makes their table the navigator's; other grids leave it alone.
    void AddGrid(std::string grid, MemTable& table);
    void SetHooks(const MemTable& table, NavigatorHooks hooks);

    MemTable* Table() const { return table_; }
    // Null: nothing to act on, the three commands are disabled.
    void SetTable(MemTable* table);
    // True when the grid is one of the navigator's (its table is now the navigator's).
    bool GridEnter(std::string_view grid);
    // The table a navigator grid shows; null for other grids.
    MemTable* GridTable(std::string_view grid) const;

    // A row still being typed is posted first, as leaving it would; a refused new row is dropped.
    void Insert();
    // A new row not yet posted is dropped without a question; a stored row after "Delete this
    // row?"; a refusal of the table leaves the row.
    void Delete();
    // A refused row is dropped with the table's message (none for an abort).
    void Post();

private:
    const NavigatorHooks* HooksOf(const MemTable& t) const;

    UiServices& ui_;
    Action& insert_;
    Action& remove_;
    Action& post_;
    MemTable* table_ = nullptr;
    std::vector<std::pair<std::string, MemTable*>> grids_;
    std::vector<std::pair<const MemTable*, NavigatorHooks>> hooks_;
};

}  // namespace clx

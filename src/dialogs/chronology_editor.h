#pragma once
// TFChrDet, the chronology entry editor: the events of the Chronology sheet typed one row at a
// time, and the document's time zones kept in a grid. Beside the event it says how the event's
// time here was reached (both zones and their offsets), so a person sees at once that a New York
// email at 17:05 is 22:05 in London. Nothing typed is lost: a row the sheet refuses (a time that
// cannot be read, a time the clocks skip, an unknown time zone) stays in the editor with the
// reason shown.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/places.h"
#include "platform/controls.h"
#include "platform/ini.h"
#include "platform/memtable.h"
#include "platform/modal_window.h"
#include "platform/ui.h"
#include "sheets/chronology_sheet.h"

namespace clx {

inline constexpr const char* kChronologyEditorCaption = "Chronology";
inline constexpr int kChronologyEditorHelpTopic = 151;
inline constexpr const char* kCustomSuggestions[] = {"Unknown", "Undated"};

// What the editor is lent by the window that opens it.
struct ChronologyEditorSetup {
    bool useTime = false;    // the sheet's "Use Time"
    bool useZones = false;   // and "Use Time Zones"
    const MemTable* taFmt = nullptr;    // the options' date formats; null: the built-in ones only
    IniFile* settingsFile = nullptr;    // "Set General Default" writes there; null: not offered
    std::function<void(int topic)> help;
    // The places that name a time zone, offered on the zones tab; empty: no such menu.
    std::vector<PlaceZone> placeZones;
};

class TFChrDet : public ModalWindow, private TableObserver {
public:
    // The sheet, its tables and the context stay the caller's and must outlive the editor.
    TFChrDet(ChronologySheet& sheet, const SheetContext& ctx, UiServices& ui, ChronologyEditorSetup setup);
    ~TFChrDet() override;

    // The controls from the current row, the menus rebuilt, the visibility rules run.
    void Refresh();

    // The table the toolbar works on: taZon while the zones tab shows, taChr otherwise.
    MemTable& Target();
    // Toolbar commands; a refusal of the table is said and leaves the row as typed.
    void InsertRow();
    bool PostRow();
    void UndoRow();
    void DeleteRow();
    void MoveRow(int how);   // 0 first, 1 prior, 2 next, 3 last
    // "Exit": the pending row is stored first; a row the sheet refuses keeps the editor open.
    void Exit();
    // Escape and the close box: a pending row is stored if it can be, else the question
    // whether to drop it; the editor closes with Cancel.
    void Dismiss() override;

    // A place of the places list becomes a zone following its time zone (or the zone already
    // named so is chosen); the row of the zone is made current.
    void AddPlaceZone(const PlaceZone& place);

    // The date-format menu's codes and the zone choice, as a person picks them.
    void ChooseFormat(int code);
    void ChooseZone(int64_t iZone);
    // The explanation of the current row (ExplainEvent) as shown under the event.
    const std::string& Explanation() const;

private:
    void Build();
    void BuildFormatMenu();
    void BuildZoneChoice();
    void ApplyVisibility();
    // "Auto Insert" on leaving the footnote: a new row, unless this one is new and untouched.
    void AutoInsert();
    // Exit and Escape do not store a row that Insert made and nobody typed in.
    void DropUntouchedInsert();
    void ShowHereZone();
    // What a control does when a person changes it: its text or tick stored in a field of the
    // row (Put), as a command of the window.
    ClickHandler StoreText(const char* field, std::function<std::string()> text);
    ClickHandler StoreFlag(const char* field, std::function<bool()> flag);
    // Puts the current row into editing (a new row when there is none) and sets a field.
    void Put(const std::function<void(MemTable&)>& set);
    // Stores the pending row of the table; false (with the reason said) when refused.
    bool TryPost(MemTable& t);
    void CommandFailed(const std::exception& e) override;

    void DataChanged(MemTable&) override { Refresh(); }
    void Scrolled(MemTable&) override { Refresh(); }
    void StateChanged(MemTable&) override { Refresh(); }

    ChronologySheet& sheet_;
    const SheetContext& ctx_;
    UiServices& ui_;
    ChronologyEditorSetup setup_;
    MemTable& chr_;
    MemTable& zon_;
    bool refreshing_ = false;
    bool untouchedInsert_ = false;   // the row being inserted has nothing typed in it yet
};

// Shows the editor modally; true when it closed with Exit.
bool ShowChronologyEditor(ChronologySheet& sheet, const SheetContext& ctx, UiServices& ui,
                          ChronologyEditorSetup setup);

}  // namespace clx

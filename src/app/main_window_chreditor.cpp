// The chronology entry editor as the main window opens it: Tools, "&Edit" on the Chronology
// sheet, a double-click on the chronology grid and Insert while that grid is in use.
#include "app/main_window.h"
#include "app/main_window_parts.h"
#include "dialogs/chronology_editor.h"
#include "sheets/chronology_sheet.h"

namespace clx {

ChronologySheet::EditorCall TFMain::ChronologyEditor() {
    return [this](bool useTime, bool useZones) {
        ChronologyEditorSetup setup;
        setup.useTime = useTime;
        setup.useZones = useZones;
        if (const Options* o = session_->InstalledOptions()) setup.taFmt = &o->taFmt;
        setup.settingsFile = userSettings_;
        setup.help = [this](int topic) { ShowHelpTopic(topic); };
        const PlaceTables& places = session_->Places();
        setup.placeZones = PlaceZoneChoices(places.taPlu, places.taPll);
        ShowChronologyEditor(session_->Chronology(), session_->Context(), ui_, std::move(setup));
    };
}

void TFMain::EditChronology() {
    RunGuarded([this] {
        SyncHeader(SyncDirection::ToHeader);
        session_->Chronology().acChrEditExecute(ChronologyEditor());
        LogModify();
    });
}

void TFMain::InsertChronologyEvent() {
    RunGuarded([this] {
        SyncHeader(SyncDirection::ToHeader);
        session_->Chronology().InsertEvent(ChronologyEditor());
        LogModify();
    });
}

}  // namespace clx

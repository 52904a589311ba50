// The places editor as the main window opens it: Tools, "Edit Place Coordinates...". The
// places it edits are the session's place tables, which the chronology offers as time zones.
#include "app/main_window.h"
#include "dialogs/places_editor.h"

namespace clx {

bool TFMain::OpenPlacesEditor(int page) {
    PlacesEditorSetup setup;
    const ConfigFiles& f = session_->Cfg().Files();
    setup.guideFolder = session_->Cfg().ResourceFolder();
    setup.standardFile = f.factoryPlaces;
    setup.userFile = f.userPlaces;
    setup.placeLinksFile = f.placeLinks;
    setup.help = [this](int topic) { ShowHelpTopic(topic); };
    PlaceTables& places = session_->Places();
    return RunPlacesEditor(places.taPll, places.taPlu, ui_, std::move(setup), page);
}

void TFMain::EditPlaces() {
    RunGuarded([this] { OpenPlacesEditor(-1); });
}

}  // namespace clx

// The skip-dates editor as the main window opens it: from the skip-date menus of the
// calculator and the plan, the calculator's skip-file button and Tools, Edit Skip-Date Files.
#include "app/main_window.h"
#include "app/main_window_parts.h"

namespace clx {

SkipEditor TFMain::SkipDatesEditor() {
    return [this](SkipSet& set, const std::string& fileName) -> std::optional<std::string> {
        SkipEditorSetup setup;
        setup.guideFolder = session_->Cfg().ResourceFolder();
        setup.dataFolder = session_->Cfg().DataFolder();
        if (const Options* o = session_->InstalledOptions())
            setup.saveNotice = o->FindWord("XDASAVE").value_or(std::string());
        setup.dateEntryFormat = session_->Cfg().DateEntryFormat();
        setup.locale = session_->Cfg().GetLocale();
        setup.year = DecodeDate(session_->Context().Today()).year;
        setup.help = [this](int topic) { ShowHelpTopic(topic); };
        return RunSkipDatesEditor(set, fileName, ui_, std::move(setup));
    };
}

void TFMain::EditSkipDateFiles() {
    // No set and no file: what is saved is chosen from a skip-date menu afterwards.
    RunGuarded([this] { EditSkipFile(nullptr, {}, SkipDatesEditor(), session_->Cfg().DateEntryFormat()); });
}

}  // namespace clx

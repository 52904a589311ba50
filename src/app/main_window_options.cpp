// The general options as the main window opens them from Tools, and what the window takes again
// once they are applied.
#include "app/dataoptions.h"
#include "app/main_window.h"
#include "dialogs/general_options.h"
#include "sheets/repeat_sheet.h"

namespace clx {

void TFMain::GeneralOptions() {
    RunGuarded([this] {
        Options* o = session_->MutableOptions();
        if (!o) {
            ui_.Error("The options could not be read when the program started, so there is nothing to change.");
            return;
        }
        const Config& cfg = session_->Cfg();
        GeneralOptionsSetup setup;
        setup.guideFolder = cfg.ResourceFolder();
        setup.factoryFile = cfg.Files().defaultOptions;
        setup.locations = {cfg.ProgramFile(), HelpFile(), cfg.UserOptionsFile(), cfg.DataFolder(), cfg.ResourceFolder()};
        setup.systemDateFormat = cfg.NormaliseShortDateFormat();
        setup.locale = cfg.GetLocale();
        setup.today = session_->Context().Today();
        setup.help = [this](int topic) { ShowHelpTopic(topic); };
        setup.save = [this](Options& options) { SaveProgramOptions(session_->Cfg(), options, &ui_); };
        const int daysPerYear = session_->DaysPerYearType();
        const GeneralOptionsOutcome outcome = RunGeneralOptions(*o, ui_, optionsTab_, std::move(setup));
        optionsTab_ = outcome.tab;
        if (outcome.applied) OptionsApplied(daysPerYear);
    });
}

void TFMain::OptionsApplied(int daysPerYearBefore) {
    session_->ApplyOptions();
    const Options* o = session_->InstalledOptions();
    Get<ComboBox>("edRcrSeriesTitle").SetItemTexts(session_->Repeat().DescriptionItems());
    // 0 Monday ... 6 Sunday; 7 the locale's, which the calendar knows itself (0 there).
    Calendar& cal = Get<Calendar>("mcal1");
    cal.SetFirstDayOfWeek(o && o->header.firstDayOfWeek < kFirstDayLocaleDefault ? o->header.firstDayOfWeek + 1 : 0);
    ApplyDateFormats();
    // The skip-date and master plan menus list the data folders.
    RefreshSkipMenu();
    RefreshPlanMenus();
    if (session_->DaysPerYearType() != daysPerYearBefore) {
        // Years shown on the sheets are counted at the new rate.
        session_->RecalculateAll();
        ShowNotes();
    }
    ShowGuideText();
}

}  // namespace clx

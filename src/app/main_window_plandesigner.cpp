// The master plan designer as the main window opens it: Tools, the Plan sheet's master plan
// button and menu ("Edit Master Plan File...", "Create New Master Plan File..."), the Start
// sheet's link and the Plan sheet's Tools... command.
#include "app/main_window.h"
#include "app/main_window_parts.h"
#include "dialogs/plan_designer.h"
#include "plans/plan_sheet.h"

namespace clx {

void TFMain::CreatePlanDesignerCommands() {
    NewAction("acShowPlanDesigner", "Master Plan Designer...", "", "Tools").onExecute = [this](Action&) {
        RunPlanDesignerOn(session_->PlanEngine(), false);
    };
    // The menu's edit (the document's engine) and create (a temporary engine) entries.
    session_->Plan().openDesigner = [this](TPln& engine) { RunPlanDesignerOn(engine, false); };
}

void TFMain::RunPlanDesignerOn(TPln& engine, bool adjust) {
    SkipFileConfigOf<Config> folders(session_->MutableCfg());
    PlanDesignerSetup setup;
    const Config& cfg = session_->Cfg();
    setup.guideFolder = cfg.ResourceFolder();
    setup.resourceFolder = cfg.ResourceFolder();
    setup.dataFolder = cfg.DataFolder();
    if (const Options* o = session_->InstalledOptions())
        setup.saveNotice = o->FindWord("PLNFNAME").value_or(std::string());
    setup.dateEntryFormat = cfg.DateEntryFormat();
    setup.config = &folders;
    setup.skipEditor = SkipDatesEditor();
    setup.help = [this](int topic) { ShowHelpTopic(topic); };
    RunGuarded([&] { RunPlanDesigner(&engine, ui_, std::move(setup)); });
    if (&engine != &session_->PlanEngine()) return;

    // The Plan sheet shows the master plans as the designer left them: the file they were
    // saved to or opened from, the chosen plan (the designer's current one for Tools...), the
    // steps recalculated.
    RunGuarded([&] {
        PlanSheet& plan = session_->Plan();
        DocumentHeader& header = Doc().header;
        const std::string file = engine.FileName();
        if (!file.empty() && folders.ContractPathMacros(file) != header.Get(hdr::PlanFile))
            plan.SelectPlanFile(file, true);
        const int32_t number = adjust ? static_cast<int32_t>(engine.CurrentMaster().value_or(0))
                                      : header.Get(hdr::PlanUkey);
        plan.SelectPlanNumber(number);
        session_->ShowResultPage(SheetKind::Plan);
    });
    RefreshPlanMenus();
    SyncGridColumns();
    ShowNotes();
}

}  // namespace clx

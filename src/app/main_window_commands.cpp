// The main window's commands and their keys: the actions of the menus and tool bars, and the
// tool code that says which Recalculate and which Print the sheet's F9 and Ctrl+P reach.
#include <fmt/format.h>

#include "app/document_commands.h"
#include "app/main_window_parts.h"
#include "sheets/birthdays_sheet.h"
#include "sheets/chronology_sheet.h"
#include "sheets/interval_sheet.h"
#include "sheets/math_sheet.h"
#include "sheets/multiple_sheet.h"
#include "sheets/repeat_sheet.h"

namespace clx {

using namespace mainwin;

// Every action is made by name with a caption, a key and a menu group, and the rest of the window
// finds it again through Get<Action>(name). SetTool, the buttons and the sheet views depend on
// these names staying as they are.
void TFMain::CreateActions() {
    NewAction("acNew", "&New", "Ctrl+N", "File").onExecute = [this](Action&) {
        RunGuarded([this] {
            // AfterDocumentChange runs only when NewDocument reports that a new document replaced
            // the old one.
            if (NewDocument(Doc(), ui_)) AfterDocumentChange();
        });
    };
    NewAction("acOpen", "&Open", "Ctrl+O", "File").onExecute = [this](Action&) {
        RunGuarded([this] {
            if (OpenDocumentDialog(Doc(), ui_)) {
                // A freshly opened document starts with no pending calculator change.
                Doc().SetCalcModified(false);
                AfterDocumentChange();
            }
        });
    };
    // Ctrl+S and Alt+S differ only in the SaveSender they pass. Every save attempt refreshes the
    // caption and the recent-files menu.
    NewAction("acSaveDirect", "&Save", "Ctrl+S", "File").onExecute = [this](Action&) {
        RunGuarded([this] { SaveDocument(Doc(), ui_, SaveSender::SaveDirect); UpdateCaption(); RefreshRecentMenu(); });
    };
    NewAction("acSave", "&Save", "Alt+S", "File").onExecute = [this](Action&) {
        RunGuarded([this] { SaveDocument(Doc(), ui_, SaveSender::Save); UpdateCaption(); RefreshRecentMenu(); });
    };
    NewAction("acSaveAs", "&Save As", "", "File").onExecute = [this](Action&) {
        RunGuarded([this] { SaveDocument(Doc(), ui_, SaveSender::SaveAs); UpdateCaption(); RefreshRecentMenu(); });
    };
    NewAction("acOpenDemo", "Demonstration File", "", "File").onExecute = [this](Action&) { OpenDemo(); };
    NewAction("acRestore", "Undo Save", "", "File").SetVisible(false);
    NewAction("acPrint", "&Print...", "Ctrl+P", "File").onExecute = [this](Action&) { PrintSheet(sheet_); };
    NewAction("acPrintNil", "&Print...", "", "File");
    NewAction("acPrintPreview", "Preview", "Alt+P", "File").onExecute = [this](Action&) {
        // Preview runs only when the current sheet has a sheet kind; otherwise the key does
        // nothing.
        if (SheetKindOf(sheet_)) PrintReport(sheet_, 0);
    };
    NewAction("acSetWaste", "Set Minimum Margins", "", "File").onExecute = [this](Action&) { SetMinimumMargins(); };
    NewAction("acPrintSetup", "Print Set&up...", "", "File").SetEnabled(false);
    NewAction("acExit", "E&xit", "Alt+F4", "File").onExecute = [this](Action&) {
        // The window closes only when acExitExecute agrees and a close handler is set.
        if (acExitExecute() && onClose) onClose();
    };
    Action& init = NewAction("miInitFile", "Initialize File on Open", "", "File");
    init.SetCheckable(true);
    // The check mark is flipped here by hand, and the new state is copied to the document's flag.
    init.onExecute = [this](Action& a) {
        a.SetChecked(!a.Checked());
        Doc().initFileOnOpen = a.Checked();
    };

    NewAction("acOptions", "General Options...", "", "Tools").onExecute = [this](Action&) { GeneralOptions(); };
    NewAction("acPrintOptions", "Print &Layout", "", "Tools").onExecute = [this](Action&) { PrintLayout(); };
    NewAction("acExclusionFiles", "Edit Skip-Date Files...", "", "Tools").onExecute = [this](Action&) {
        EditSkipDateFiles();
    };
    CreatePlanDesignerCommands();
    // The places name time zones for the chronology, so a person must be able to reach them.
    NewAction("acEditPlaces", "Edit Place Coordinates...", "", "Tools").onExecute = [this](Action&) { EditPlaces(); };
    // Ctrl+S belongs to Save; the navigator's Post keeps its caption only.
    NewAction("acGenInsert", "&Insert", "Ctrl+Ins", "Tools").onExecute = [this](Action&) { GenInsert(); };
    NewAction("acGenDelete", "&Delete", "Ctrl+Del", "Tools").onExecute = [this](Action&) { GenDelete(); };
    NewAction("acGenPost", "&Post", "", "Tools").onExecute = [this](Action&) { GenPost(); };
    NewAction("acToolNil", "&Recalculate", "", "Tools");
    NewAction("acChrEdit", kChrEditCaption, "", "Tools").onExecute = [this](Action&) { EditChronology(); };
    // Four Recalculate actions all start on F9; SetTool later leaves F9 on just the one the
    // current sheet's tool item carries.
    NewAction("acCalcSingle", "Recalculate", "F9", "Tools").onExecute = [this](Action&) {
        session_->Interval().RecalcSingle();
    };
    NewAction("acCalcMath", "Recalculate", "F9", "Tools").onExecute = [this](Action&) {
        RunGuarded([this] { session_->Math().acCalcMathExecute(); });
    };
    NewAction("acRcrRecalc", "Recalculate", "F9", "Tools").onExecute = [this](Action&) {
        RunGuarded([this] { session_->Repeat().Recalculate(); });
    };
    NewAction("acCalcPro", "Recalculate", "F9", "Tools").onExecute = [this](Action&) {
        // Recalculation for Pro-rata means showing the result page and then the notes.
        RunGuarded([this] { session_->ShowResultPage(SheetKind::ProRata); ShowNotes(); });
    };
    // Birthdays' tool: the current person's date of death emptied, the age counted to today again.
    NewAction("acStaDodBlank", kSetDodBlankCaption, "", "Tools").onExecute = [this](Action&) {
        RunGuarded([this] { session_->Birthdays().SetDodBlank(); });
    };
    NewAction("acCalcMultiple", "Recalculate", "", "Tools").onExecute = [this](Action&) {
        RunGuarded([this] { session_->Multiple().RecalcDates(); });
    };
    NewAction("acPlanAdjust", "Tools...", "", "Tools").onExecute = [this](Action&) {
        RunPlanDesignerOn(session_->PlanEngine(), true);
    };
    NewAction("acRcrInsert", kInsertSeriesCaption, "", "Tools").onExecute = [this](Action&) {
        RunGuarded([this] {
            SyncHeader(SyncDirection::ToHeader);
            // A change is logged only when InsertSeries reports at least one inserted series.
            if (session_->Repeat().InsertSeries(ui_) > 0) LogModify();
        });
    };
    NewAction("acRcrClear", kDeleteSeriesCaption, "", "Tools").onExecute = [this](Action&) {
        RunGuarded([this] {
            // Logged only when DeleteSeries reports that it deleted.
            if (session_->Repeat().DeleteSeries(ui_)) LogModify();
        });
    };
    for (auto [name, sheet] : {std::pair{"acRunIvlOut", shInterval}, {"acRunMthOut", shMath},
                               {"acRunMulOut", shMultiple}, {"acRunRcrOut", shRepeat},
                               {"acRunChrOut", shChronology}, {"acRunPlnOut", shPlan},
                               {"acRunStaOut", shBirthdays}, {"acRunProOut", shProRata}}) {
        // Each sheet gets its own print action, and all of them start on Ctrl+P. The sheet is
        // captured by value, so each handler prints its own sheet, and SetTool trims the shortcut
        // to one action.
        NewAction(name, "&Print...", "Ctrl+P", "File").onExecute = [this, s = sheet](Action&) { PrintSheet(s); };
    }
    // The report fonts have no command of their own: these show disabled.
    for (auto [name, caption] : {std::pair{"acFonts", "&Fonts"}, {"acReportTitle", "Report Title"},
                                 {"acColHdg", "Column Heading"}, {"acTableText", "Table Text"},
                                 {"acText", "Body Text"}, {"acFooter", "Footer"},
                                 {"acRestoreDefaults", "Restore Defaults"}}) {
        NewAction(name, caption, "", "Format").SetEnabled(false);
    }
    // Body Text is hidden as well as disabled.
    Get<Action>("acText").SetVisible(false);

    NewAction("acHelp", "Help", "F1", "Help").onExecute = [this](Action&) { acHelpExecute(); };
    // F1 belongs to Help; Essential Information opens its topic without a key.
    NewAction("acBasicInfo", "Essential Information...", "", "Help").onExecute = [this](Action&) {
        ShowHelpTopic(200);
    };
    NewAction("acTOC", "Table of Contents", "", "Help").onExecute = [this](Action&) {
        ShowHelpTopic(1000);
    };
    NewAction("acWhatsNew", "What's new in Version 2...", "", "Help").onExecute = [this](Action&) {
        ShowHelpTopic(91);
    };
    NewAction("acDownloadHlp", "Download HLP file...", "", "Help");
    NewAction("acShowTips", "Show Tips Form...", "", "Help").onExecute = [this](Action&) { ShowTips(); };
    NewAction("acAbout", "&About", "", "Help").onExecute = [this](Action&) {
        ui_.Information(fmt::format("Chronolex {}|Date calculations for legal and business work.",
                                    "2.0"), "About Chronolex");
    };
    NewAction("acBuy", "Buy program over the Internet", "", "Help").SetVisible(false);

    // Julian and Gregorian conversions of the Various sheet.
    Action& gj = NewAction("acGC2JC", "Gregorian to Julian >>");
    // The tag matches the direction number the handler passes to convertJG: 0 for Gregorian to
    // Julian, 1 for the reverse.
    gj.SetTag(0);
    gj.onExecute = [this](Action&) { convertJG(0); };
    Action& jg = NewAction("acJC2GC", "<< Julian to Gregorian");
    jg.SetTag(1);
    jg.onExecute = [this](Action&) { convertJG(1); };
}

// Keeps the tool code, puts the sheet's tool action in the first slot of the Tool menu and, when
// the tool names one, its print action on the print button. It then moves F9 and Ctrl+P to just
// those actions.
void TFMain::SetTool(const SheetTool& tool) {
    toolCode_ = tool.code;
    Menu& menu = Get<Menu>("miTool");
    auto items = menu.Items();
    // The Tool menu must already have at least one item, since items[0] is used unchecked.
    items[0].action = &Get<Action>(tool.tool);
    menu.SetItems(items);
    // An empty print name leaves the button with whatever action it carried before.
    if (!tool.print.empty()) Get<Button>("tbPrint").SetAction(&Get<Action>(tool.print));
    // F9 and Ctrl+P belong to the actions the tool item and the print button carry now: several
    // enabled actions on one key would leave the key doing nothing.
    for (const char* a : {"acCalcSingle", "acCalcMath", "acRcrRecalc", "acCalcPro"})
        Get<Action>(a).SetShortcut(items[0].action->Name() == a ? "F9" : "");
    // Read after the possible change above. A button with no action leaves every Ctrl+P cleared.
    const Action* print = Get<Button>("tbPrint").GetAction();
    // For example, if the button carries acRunRcrOut, only that action keeps Ctrl+P, and acPrint
    // and the other sheets' print actions lose it.
    auto ctrlP = [&](std::string_view a) { Get<Action>(a).SetShortcut(print && print->Name() == a ? "Ctrl+P" : ""); };
    ctrlP("acPrint");
    // Only sheets that name a print action are visited; the actions made in CreateActions for
    // other sheets keep their current shortcut.
    for (const auto& view : sheets_)
        if (!view->PrintAction().empty()) ctrlP(view->PrintAction());
}

}  // namespace clx

// The modal windows the desktop shows: each one's layout declaration, and the one place that
// registers them by form name.
#include "gui/form_dialog.h"
#include "gui/help_viewer_dialog.h"

namespace clx::gui {

namespace {

// TFwizOut: where a sheet's results go.
DialogLayout OutputWizard() {
    return GuidedLayout("nbExpert", {"acInsertFld", "acPrintMerged", "-", "acHelp", "-", "acExit", "acAccept"},
                        "sbBack", "sbNext", "redWiz", "laStep", "pbStep");
}

// TFWizXda: the skip-dates editor; the year view on its last page needs the width of 31 days.
DialogLayout SkipDatesEditor() {
    DialogLayout l = GuidedLayout("nbExpert",
                                  {"acNew", "acOpen", "acSave", "acSaveAs", "-", "acInsert", "acDelete", "acPost", "-",
                                   "acHelp", "acHelpHolidays", "-", "acCancel", "acExit"},
                                  "sbBack", "sbNext", "redWiz", "laStep", "pbStep");
    l.width = 1330;
    l.height = 780;
    return l;
}

// TFdcpopt: its tabs, the word actions over the report headings, the date tokens beside
// Clipboard, Cancel and Print.
DialogLayout PrintLayout() {
    DialogLayout l;
    l.body = "pc1";
    l.wordBarPage = "tsOptions";
    l.toolBars = {{{"tbDate", "tbDos"}, DialogLayout::Place::ButtonRow, {}}};
    l.buttons = {"sbClip", "|", "bbCancel", "bbPrint"};
    l.autoDefaultButtons = false;
    l.width = 780;
    l.height = 660;
    return l;
}

// TFChrDet: the chronology entry editor, its two tabs under the record commands.
DialogLayout ChronologyEditor() {
    DialogLayout l;
    l.body = "pcChr";
    l.toolBars = {{{"acInsert", "acUndo", "acDelete", "acPost", "-", "acFirst", "acPrior", "acNext", "acLast", "-",
                    "acHelp", "-", "acExit"},
                   DialogLayout::Place::Top,
                   {}}};
    l.width = 780;
    l.height = 620;
    return l;
}

}  // namespace

void RegisterDialogs(QtUi& ui, std::function<const DialogServices&()> services) {
    ui.RegisterModal("TFwizOut", FormDialogFactory(OutputWizard, services));
    ui.RegisterModal("TFdcpopt", FormDialogFactory(PrintLayout, services));
    ui.RegisterModal("TFWizXda", FormDialogFactory(SkipDatesEditor, services));
    ui.RegisterModal("TFChrDet", FormDialogFactory(ChronologyEditor, services));
    ui.RegisterModal("TFHelpViewer", ShowHelpViewer);
}

}  // namespace clx::gui

// Printing: which print commands a page offers, the output wizard of a sheet, the print layout
// before a report, the printer's margins.
#include <algorithm>

#include "app/export_notice.h"
#include "app/main_window_parts.h"
#include "app/sheet_grids.h"
#include "app/sheet_report.h"
#include "output/export_launch.h"
#include "output/grid_export.h"
#include "output/output_wizard.h"
#include "plans/plan_engine.h"
#include "plans/plan_sheet.h"

namespace clx {

using namespace mainwin;

void TFMain::RefreshPrintActions() {
    auto set = [this](std::string_view a, bool on) { Get<Action>(a).SetEnabled(on); };
    for (const auto& view : sheets_)
        if (!view->PrintAction().empty()) set(view->PrintAction(), view->Index() == sheet_ && view->PrintsOnPage());
    const bool layout = View(sheet_).HasLayout();
    set("acPrint", layout || sheet_ == shNotes);
    set("acPrintPreview", layout && static_cast<bool>(onPrintReport));
    set("acSetWaste", layout && static_cast<bool>(printerMinimumMargins));
    set("acPrintSetup", false);      // the printer is chosen in the print dialog
    set("acPrintNil", false);        // a sheet with nothing to print: its Print is greyed, not dead
    set("acPrintOptions", layout);
}

std::optional<SheetKind> TFMain::SheetKindOf(int sheet) {
    if (sheet < 0 || sheet >= kSheetCount) return std::nullopt;
    return SheetNav()[static_cast<size_t>(sheet)].kind;
}

void TFMain::PrintSheet(int sheet) {
    if (sheet == shNotes) {
        if (onPrintRichText) onPrintRichText(Get<RichEdit>("redNote").Text());
        return;
    }
    if (onPrintSheet) {
        onPrintSheet(sheet);
        return;
    }
    const std::optional<SheetKind> found = SheetKindOf(sheet);
    if (!found) return;   // the Notes sheet prints with the reports
    const SheetKind kind = *found;
    const SheetInfo& info = SheetInfoOf(kind);
    // Every sheet offers the printed report, CSV, web page and SYLK; the plan also its text
    // report when its master plan has one active.
    // Besides the printed report, CSV, web page and SYLK, every sheet can copy its grid to the
    // clipboard.
    auto bit = [](OutputDestination d) { return static_cast<uint16_t>(1u << static_cast<int>(d)); };
    uint16_t mask = bit(OutputDestination::Printer) | bit(OutputDestination::Csv) | bit(OutputDestination::WebPage) |
                    bit(OutputDestination::Sylk) | bit(OutputDestination::Clipboard);
    MemTable* mergeTable = nullptr;
    if (kind == SheetKind::Plan) {
        bool rtf = false;
        RunGuarded([&] { rtf = session_->Plan().RtfActive(); });
        if (rtf) {
            mask |= bit(OutputDestination::MergeText);
            mergeTable = &Doc().Table(kPlanFieldTableName);
        }
    }
    // The sheets whose rows are dates also go to a calendar.
    if (SheetHasCalendar(kind)) mask |= kCalendarDestinationBit;
    TOutRunParam params = PrepareOutputRun(mask, &Get<Grid>(View(sheet).OutputGrid()), "RTF", nullptr, mergeTable,
                                           kPlanMergeFieldList, SheetCsvFieldList(*session_, kind));
    params.onPrint = onPrintReport ? [this, sheet](int kind) { PrintReport(sheet, kind); } : std::function<void(int)>();
    if (onPrintReport) params.onPreview = [] {};
    OutputActions actions;
    actions.exportCsv = [this](ToolRec& r, const TOutRunParam& p) { ExportCsv(r, p); };
    actions.mergeText = [this](ToolRec&, const TOutRunParam&) { return session_->PlanReport(); };
    actions.help = [this](int topic) { ShowHelpTopic(topic); };
    actions.printMerged = [this](const RichText& text) { if (onPrintRichText) onPrintRichText(text); };
    actions.exportWeb = [this, kind](ToolRec& r, const TOutRunParam&) { ExportFile(r, kind, ToolFile::Web); };
    actions.exportSylk = [this, kind](ToolRec& r, const TOutRunParam&) { ExportFile(r, kind, ToolFile::Sylk); };
    actions.exportIcs = [this, kind](ToolRec&, const TOutRunParam&, std::optional<int> reminderDays) {
        ExportCalendar(kind, reminderDays);
    };
    actions.copyToClipboard = [this, kind](const TOutRunParam&) {
        BusyCursor busy(ui_);
        const ExportGrid grid = SheetExportGrid(*session_, kind);
        const ClipboardContent c = GridClipboard(grid);
        ui_.SetClipboardData(c.text, c.html);
        ui_.Information(ClipboardNotice(grid, SheetInfoOf(kind).caption), "Copy to Clipboard");
    };
    if (exportActions) exportActions(actions);
    ToolRec& record = Doc().tools[static_cast<size_t>(info.outputRecord)];
    // The wizard shows the user's launch choices; a cancelled wizard leaves the record alone.
    ToolRec shown = record;
    ApplyLaunchChoices(shown, userSettings_);
    // Accepting changes the record, not the modified flag: it is written with the next save.
    if (RunOutputWizard(params, shown, ui_, session_->Cfg().ResourceFolder(), std::move(actions))) record = shown;
}

PrintLayoutResult TFMain::ShowLayout(int sheet, unsigned hiddenTabs, unsigned hiddenControls, const Action* action) {
    PrintLayoutStore store;
    store.header = [this]() -> DocumentHeader& { return Doc().header; };
    store.readRtf = [this](std::string_view name) { return Doc().Rtf(name); };
    store.writeRtf = [this](std::string_view name, const std::string& rtf) { Doc().Rtf(name) = rtf; };
    PrintLayoutCall call;
    call.sheet = sheet;
    call.hiddenTabs = hiddenTabs;
    call.hiddenControls = hiddenControls;
    call.print = [this](int) { SyncHeader(SyncDirection::ToHeader); };
    call.modify = [this](std::string_view) { LogModify(); };
    call.action = action;
    call.words = common_.get();
    if (printerMinimumMargins) call.minimumMargins = printerMinimumMargins;
    return ShowPrintLayout(ui_, std::move(store), std::move(call));
}

void TFMain::SetMinimumMargins() {
    if (!printerMinimumMargins) return;
    const auto mm = printerMinimumMargins();
    if (!mm) return;
    DocumentHeader& h = Doc().header;
    const int unit = h.Get(hdr::edUnits);
    h.Set(hdr::edMarTop, TFdcpopt::ConvertMargin((*mm)[0], 1, unit));
    h.Set(hdr::edMarLeft, TFdcpopt::ConvertMargin((*mm)[1], 1, unit));
    h.Set(hdr::edMarRight, TFdcpopt::ConvertMargin((*mm)[2], 1, unit));
    h.Set(hdr::edMarBottom, TFdcpopt::ConvertMargin((*mm)[3], 1, unit));
    LogModify();
}

void TFMain::PrintLayout() {
    // On Birthdays the command is offered but opens nothing.
    if (sheet_ == shBirthdays || !SheetKindOf(sheet_)) return;
    // Page Setup is shown here so that margins and their unit can be set somewhere in the
    // window; the page header and footer are not printed yet, so their tab stays hidden.
    ShowLayout(sheet_, kHidePrint | (1u << plHeaderFooter), sheet_ == shMultiple ? kHideLandscape : 0u, nullptr);
}

void TFMain::PrintReport(int sheet, int kind) {
    if (!onPrintReport) return;
    // The layout comes first; its Print (or Preview) goes on to the report, Cancel stops here.
    const bool noLandscape = sheet == shInterval || sheet == shMultiple;
    const Action& action = Get<Action>(kind == 0 ? "acPrintPreview" : "acPrint");
    // Page Setup too: the margins the report is laid out with are set here, before it prints.
    const PrintLayoutResult r = ShowLayout(sheet, 1u << plHeaderFooter, noLandscape ? kHideLandscape : 0u, &action);
    if (r == PrintLayoutResult::Cancel) return;
    onPrintReport(sheet, kind);
}

}  // namespace clx

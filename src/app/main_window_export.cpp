// The exports the output wizard starts: CSV, web page, SYLK and calendar files.
#include <fmt/format.h>

#include <filesystem>

#include "app/export_notice.h"
#include "app/main_window_parts.h"
#include "app/sheet_grids.h"
#include "output/delimited.h"
#include "output/export_launch.h"
#include "output/grid_export.h"
#include "platform/text_encoding.h"

namespace clx {

// Exports one sheet as a web page or a SYLK file. The dialog starts from the record's stored name,
// with its path macros expanded. The chosen name goes back into the record before the file is
// written, and the row count is read once the writing has returned.
void TFMain::ExportFile(ToolRec& record, SheetKind kind, ToolFile which) {
    const Config& cfg = session_->Cfg();
    const bool web = which == ToolFile::Web;
    FileDialogOptions dialog;
    dialog.filter = web ? "HTM File|*.htm|HTM File|*.htm" : "SYLK Files (*.slk)|*.slk";
    dialog.defaultExt = web ? "htm" : "slk";
    // The record stores its name in contracted form, so it is expanded before the dialog sees it.
    const std::string current = cfg.ExpandPathMacros(record.FileName(which));
    dialog.fileName = current;
    dialog.initialDir = std::filesystem::path(current).parent_path().string();
    const std::optional<std::string> chosen = ChooseExportFile(dialog);
    if (!chosen) return;
    // Set before writing, so the record keeps the chosen name even when the write fails.
    record.SetFileName(which, StoredFileName(*chosen));
    size_t rows = 0;
    {
        BusyCursor busy(ui_);
        const ExportGrid grid = SheetExportGrid(*session_, kind);
        // A file that cannot be written says so, naming it; nothing half-written stays.
        if (web) WriteWebPage(grid, *chosen);
        else WriteSylk(grid, *chosen);
        rows = grid.RowCount();
    }
    const ExportFileKind fileKind = web ? ExportFileKind::WebPage : ExportFileKind::Sylk;
    RememberLaunchChoice(userSettings_, record, fileKind);
    // The launch bit that matches the file kind says whether AfterExport opens the file.
    AfterExport(ui_, *chosen, fileKind, record.Launch(LaunchBitOf(fileKind)), CountOf(rows, "row", "rows"));
}

void TFMain::ExportCalendar(SheetKind kind, std::optional<int> reminderDays) {
    FileDialogOptions dialog;
    dialog.filter = "iCalendar Files (*.ics)|*.ics";
    dialog.defaultExt = "ics";
    const SheetInfo& info = SheetInfoOf(kind);
    // Beside the document, named after it and the sheet.
    const std::filesystem::path doc(Doc().FileName());
    const std::string stem = doc.stem().string();
    // For example, a document Lease.cl on the Repeat sheet proposes "Lease Repeat.ics", and an
    // untitled document proposes the sheet name alone.
    dialog.fileName = (stem.empty() ? std::string(info.name) : stem + " " + std::string(info.name)) + ".ics";
    dialog.initialDir = doc.parent_path().string();
    const std::optional<std::string> chosen = ChooseExportFile(dialog);
    if (!chosen) return;
    CalendarEvents events;
    {
        BusyCursor busy(ui_);
        events = SheetCalendarEvents(*session_, kind);
        CalendarOptions options;
        options.reminderDays = reminderDays;
        // A file that cannot be written says so, naming it; nothing half-written stays.
        WriteCalendar(*chosen, events.events, options);
    }
    std::string said = fmt::format("{} written to|{}", CountOf(events.events.size(), "event", "events"), *chosen);
    // Rows without a date are counted, not written. For example, 1 left out reads "1 row of the …
    // sheet had no date and was left out".
    if (events.leftOut > 0)
        said += fmt::format("||{} {} of the {} sheet had no date and {} left out of the calendar.", events.leftOut,
                            events.leftOut == 1 ? "row" : "rows", info.caption, events.leftOut == 1 ? "was" : "were");
    ui_.Information(said, "Export");
}

// Contracts the path macros and cuts the result after 80 code points, not bytes, so a multi-byte
// character is never split. A 100-character name keeps its first 80.
std::string TFMain::StoredFileName(const std::string& fileName) const {
    // The record keeps at most 80 characters of the contracted name.
    std::u32string cps = DecodeUtf8(session_->Cfg().ContractPathMacros(fileName));
    if (cps.size() > 80) cps.resize(80);
    std::string stored;
    for (char32_t c : cps) AppendUtf8(stored, c);
    return stored;
}

void TFMain::ExportCsv(ToolRec& record, const TOutRunParam& params) {
    const Config& cfg = session_->Cfg();
    FileDialogOptions dialog;
    dialog.filter = "Comma Separated Variable Files|*.csv|Document File|*.doc|Text File|*.txt";
    dialog.defaultExt = "csv";
    const std::string current = cfg.ExpandPathMacros(record.FileName(ToolFile::Csv));
    dialog.fileName = current;
    dialog.initialDir = std::filesystem::path(current).parent_path().string();
    const std::optional<std::string> chosen = ChooseExportFile(dialog);
    if (!chosen) return;
    record.SetFileName(ToolFile::Csv, StoredFileName(*chosen));
    std::string written = "The file";
    // A sheet with its own export callback writes the file itself; the notice then says only "The
    // file".
    if (params.onExport) {
        params.onExport(record);
    } else {
        MemTable* table = params.grid ? params.grid->Table() : nullptr;
        // Without a table nothing is written and no notice is shown, but the record already holds
        // the new name.
        if (!table) return;
        // A file that cannot be written says so (and names it) rather than passing in silence.
        WriteDelimited(*table, *chosen, params.fieldList, record.FieldNames(),
                       DelimiterText(record.Delimiter(), cfg.GetLocale()), cfg.DateEntryFormat(), cfg.GetLocale(),
                       &ui_);
        // The row count comes from the table, not from the fields chosen.
        written = CountOf(static_cast<size_t>(table->RecordCount()), "row", "rows");
    }
    RememberLaunchChoice(userSettings_, record, ExportFileKind::Delimited);
    AfterExport(ui_, *chosen, ExportFileKind::Delimited, record.Launch(kLaunchCsv), written);
}

}  // namespace clx

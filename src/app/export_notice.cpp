/*
 * Builds the messages shown after an export or a clipboard copy, and connects each of the three
 * export kinds to a settings key and a record launch bit. ApplyLaunchChoices copies the user's
 * stored choices into the record before an export. RememberLaunchChoice writes the record's choice
 * back afterwards.
 */
#include "app/export_notice.h"

#include <cctype>
#include <filesystem>
#include <fmt/format.h>

#include "files/docheader.h"
#include "output/grid_export.h"
#include "platform/ini.h"
#include "platform/ui.h"

namespace clx {

namespace {

// The trailing returns cover values outside the enum.
std::string_view LaunchKey(ExportFileKind kind) {
    switch (kind) {
    case ExportFileKind::Delimited: return "LaunchCsv";
    case ExportFileKind::WebPage: return "LaunchWebPage";
    case ExportFileKind::Sylk: return "LaunchSylk";
    }
    return "LaunchCsv";
}

constexpr ExportFileKind kKinds[] = {ExportFileKind::Delimited, ExportFileKind::WebPage, ExportFileKind::Sylk};

}  // namespace

std::string CountOf(std::size_t n, std::string_view one, std::string_view many) {
    return fmt::format("{} {}", n, n == 1 ? one : many);
}

uint16_t LaunchBitOf(ExportFileKind kind) {
    switch (kind) {
    case ExportFileKind::Delimited: return kLaunchCsv;
    case ExportFileKind::WebPage: return kLaunchWeb;
    case ExportFileKind::Sylk: return kLaunchSylk;
    }
    return kLaunchCsv;
}

// Without a settings store every launch bit is cleared. The masking keeps the record's other bits
// unchanged.
void ApplyLaunchChoices(ToolRec& record, const IniFile* settings) {
    uint16_t bits = record.LaunchBits();
    for (ExportFileKind k : kKinds) {
        const bool on = settings && settings->ReadBool(kExportSection, LaunchKey(k), false);
        bits = on ? bits | LaunchBitOf(k) : bits & ~LaunchBitOf(k);
    }
    record.SetLaunchBits(bits);
}

void RememberLaunchChoice(IniFile* settings, const ToolRec& record, ExportFileKind kind) {
    if (!settings) return;
    const bool on = record.Launch(LaunchBitOf(kind));
    // When the stored value already matches, nothing is written, so the settings file is not saved
    // again.
    if (settings->ValueExists(kExportSection, LaunchKey(kind)) &&
        settings->ReadBool(kExportSection, LaunchKey(kind), false) == on)
        return;
    settings->WriteBool(kExportSection, LaunchKey(kind), on);
    // A settings file that cannot be written costs the choice, not the export.
    try { settings->Save(); } catch (const std::exception&) {}
}

void AfterExport(UiServices& ui, const std::string& fileName, ExportFileKind kind, bool launch,
                 std::string_view written) {
    // Nothing is launched unless launching was asked for. When it fails, the message below names
    // the file's folder.
    const bool opened = launch && LaunchExportedFile(ui, fileName, kind);
    // With written = "12 rows", the message begins "12 rows written to|", then the file name. The
    // first letter is raised because the caller's text may start in lower case.
    std::string text = fmt::format("{} written to|{}", written, fileName);
    if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    if (launch && !opened)
        text += "||No program on this desktop opens this kind of file; open it from its folder:|" +
                std::filesystem::path(fileName).parent_path().string();
    ui.Information(text, "Export");
}

std::string ClipboardNotice(const ExportGrid& grid, std::string_view sheetCaption) {
    // For example: "3 rows of the Math sheet, the column titles and the totals row copied to the
    // clipboard, as text and as a table." The totals row is mentioned only when the grid has one.
    std::string text = fmt::format("{} of the {} sheet", CountOf(grid.RowCount(), "row", "rows"), sheetCaption);
    text += grid.totals.empty() ? " and the column titles" : ", the column titles and the totals row";
    text += " copied to the clipboard, as text and as a table.";
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

}  // namespace clx

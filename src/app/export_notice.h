#pragma once
// What the user is told after an export or a copy, and the "Launch Application" choice, which
// is the user's (kept with the user's settings, off until ticked) rather than each document's.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "output/export_launch.h"

namespace clx {

class IniFile;
class UiServices;
struct ExportGrid;
struct ToolRec;

inline constexpr std::string_view kExportSection = "Export";

// "1 row", "12 rows".
std::string CountOf(std::size_t n, std::string_view one, std::string_view many);

// The record's launch bit of an export kind.
uint16_t LaunchBitOf(ExportFileKind kind);
// The user's launch choices put into the record's three launch bits (off where never chosen,
// also without a settings store); the record's other bits are kept.
void ApplyLaunchChoices(ToolRec& record, const IniFile* settings);
// Keeps the record's choice for the export kind in the settings and saves them.
void RememberLaunchChoice(IniFile* settings, const ToolRec& record, ExportFileKind kind);

// After a file was written: opens it when asked, then says what was written ("12 rows") and
// where; when no program opened it, says that the file is there all the same.
void AfterExport(UiServices& ui, const std::string& fileName, ExportFileKind kind, bool launch,
                 std::string_view written);
// What a copy of a grid to the clipboard put there.
std::string ClipboardNotice(const ExportGrid& grid, std::string_view sheetCaption);

}  // namespace clx

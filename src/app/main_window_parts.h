#pragma once
// What the parts of the main window's model share; only src/app/main_window*.cpp
// include this.
#include <string_view>
#include <vector>

#include "app/main_window.h"
#include "app/main_window_sheet.h"
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <algorithm>
#include <filesystem>
#include "app/document_commands.h"
#include "app/sheet_grids.h"
#include "engine/julian.h"
#include "engine/periodrule.h"
#include "engine/skipset.h"
#include "engine/series.h"
#include "files/options.h"
#include "files/skipfile.h"
#include "output/delimited.h"
#include "output/export_launch.h"
#include "app/help_viewer.h"
#include "app/export_notice.h"
#include "output/grid_export.h"
#include "output/output_wizard.h"
#include "output/tokens.h"
#include "plans/plan_engine.h"
#include "plans/plan_sheet.h"
#include "platform/format.h"
#include "platform/richtext.h"
#include "platform/text_encoding.h"
#include "sheets/birthdays_sheet.h"
#include "sheets/chronology_sheet.h"
#include "sheets/interval_sheet.h"
#include "sheets/math_sheet.h"
#include "sheets/multiple_sheet.h"
#include "sheets/prorata_sheet.h"
#include "sheets/repeat_sheet.h"

namespace clx::mainwin {

inline CellColour FromSheetColour(SheetColour c) {
    switch (c) {
    case SheetColour::Window: return {CellColour::Role::Window, {}};
    case SheetColour::ButtonFace: return {CellColour::Role::ButtonFace, {}};
    case SheetColour::Navy: return CellColour::Fixed(0, 0, 128);
    case SheetColour::Black: return CellColour::Fixed(0, 0, 0);
    case SheetColour::White: return CellColour::Fixed(255, 255, 255);
    case SheetColour::Yellow: return CellColour::Fixed(255, 255, 0);
    case SheetColour::Caution: return CellColour::Fixed(255, 224, 160);
    }
    return {};
}
inline CellStyle FromCellColours(CellColours c) { return {FromSheetColour(c.background), FromSheetColour(c.text)}; }

}  // namespace clx::mainwin


#pragma once
// What the parts of the main window's model share; only src/app/main_window*.cpp
// include this.
#include "app/main_window.h"
#include "app/main_window_sheet.h"
#include "platform/controls.h"
#include "sheets/sheet_context.h"

namespace clx::mainwin {

// The sheets' cell colours as the grids show them.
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


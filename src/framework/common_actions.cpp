/*
 * Gathers the pieces that forms share: toolbar action lists, a layout table of twenty-hex-digit
 * entries that moves controls by tag, paper defaults by locale, and the Tdmc module that owns
 * twelve rich-text actions. Tdmc enables the actions only while an editor hooked by
 * ConnectWordEditor has entered, and keeps an entry count and the current editor for that. Each
 * action's handler calls ActionWordControl. FillLayoutTable fills the layout table, and
 * ApplyLayoutTable decodes all of it before moving controls. PrepareForm walks a form's controls,
 * adjusts captions, drop-downs and pages, then passes each control to PrepareComponent.
 */
#include "framework/common_actions.h"

#include <cstdio>
#include <stdexcept>
#include <utility>

#include "platform/text.h"
#include "platform/ui.h"

namespace clx {

// The list is built once on the first call and returned by reference, so every caller shares the
// same vector.
const std::vector<std::string>& TbRedItems() {
    static const std::vector<std::string> items = {
        "acBold", "acItalic", "acUnderline", "-", "acBullet", "-",
        "acParaLeft", "acParaCentre", "acParaRight", "-", "acFindDlg", "acReplaceDlg", "-",
        "acEditRtf", "acSpell", "acFont",
    };
    return items;
}

// Holds the same entries as TbRedItems, except that acFont comes first instead of last.
const std::vector<std::string>& TbWordItems() {
    static const std::vector<std::string> items = {
        "acFont", "-", "acBold", "acItalic", "acUnderline", "-", "acBullet", "-",
        "acParaLeft", "acParaCentre", "acParaRight", "-", "acFindDlg", "acReplaceDlg", "-",
        "acEditRtf", "acSpell",
    };
    return items;
}

// Writes tag, left, top, height and width in that order, each as four zero-padded uppercase hex
// digits. Tag 51, left 35, top 15 and zeros give "00330023000F00000000". The range check keeps
// each value to four digits, so the five-byte buffer always holds the digits and the terminator.
std::string EncodeLayoutEntry(const LayoutEntry& e) {
    std::string out;
    for (int v : {e.tag, e.left, e.top, e.height, e.width}) {
        if (v < 0 || v > 0xFFFF)
            throw std::invalid_argument("a layout value must lie between 0 and 65535, not " + std::to_string(v));
        char digits[5];
        std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(v));
        out += digits;
    }
    return out;
}

// Reverses EncodeLayoutEntry and accepts digits in either case. Any length other than 20 or any
// non-hex character throws, so each decoded value lies between 0 and 65535.
LayoutEntry DecodeLayoutEntry(std::string_view text) {
    auto bad = [&] {
        return std::invalid_argument("the layout entry \"" + std::string(text) +
                                     "\" is not twenty hexadecimal digits");
    };
    if (text.size() != 20) throw bad();
    int v[5] = {};
    for (std::size_t i = 0; i < 20; ++i) {
        const char c = text[i];
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else throw bad();
        // Characters 0-3 build the tag, 4-7 left, 8-11 top, 12-15 height and 16-19 width, most
        // significant digit first.
        v[i / 4] = v[i / 4] * 16 + d;
    }
    return {v[0], v[1], v[2], v[3], v[4]};
}

// Clears the table and then writes one encoded entry per tag. A zero coordinate leaves that
// coordinate unchanged when ApplyLayoutTable applies the table.
void FillStandardLayout(std::vector<std::string>& table) {
    // Rows of tags sharing left, height and width; tops (and heights where they differ) pair
    // with the tags in order.
    struct Row {
        std::vector<int> tags;
        int left;
        std::vector<int> tops;
        std::vector<int> heights;   // one value for all, or one per tag
        int width;
    };
    static const Row rows[] = {
        {{51, 52}, 35, {0, 15}, {0}, 0},
        {{101, 102, 103, 104}, 35, {35, 50, 60, 75}, {0}, 0},
        {{201, 202, 203, 204}, 35, {115, 130, 140, 155}, {0}, 0},
        {{301, 302, 303, 304}, 35, {195, 210, 220, 235}, {0}, 0},
        {{401, 402, 403}, 35, {275, 290, 300}, {0}, 0},
        {{4010}, 265, {10}, {0}, 0},
        {{1010}, 35, {0}, {0}, 0},
        {{1101, 1102, 1103}, 35, {35, 50, 60}, {0}, 0},
        {{1201, 1202, 1203}, 35, {85, 100, 110}, {0}, 0},
        {{1301, 1302, 1303}, 35, {135, 150, 160}, {0}, 0},
        {{1401, 1402}, 35, {185, 200}, {0}, 0},
        {{1019, 1029, 1039}, 0, {35, 50, 60}, {0}, 0},
        {{2019, 2029, 2039}, 0, {115, 130, 140}, {0}, 0},
        {{3019, 3029, 3039}, 0, {195, 210, 220}, {0}, 0},
        {{4019, 4029}, 0, {275, 290}, {0}, 0},
        {{11019, 11029, 11039}, 0, {35, 50, 60}, {0}, 0},
        {{12019, 12029, 12039}, 0, {85, 100, 110}, {0}, 0},
        {{13019, 13029, 13039}, 0, {135, 150, 160}, {0}, 0},
        {{14019, 14029}, 0, {185, 200}, {0}, 0},
        {{502, 503, 504}, 35, {80}, {70, 100, 130}, 180},
        {{601}, 35, {60}, {25}, 120},
        {{901, 902}, 35, {35, 115}, {0}, 0},
    };
    table.clear();
    for (const Row& r : rows) {
        for (std::size_t i = 0; i < r.tags.size(); ++i) {
            // A single top or height applies to every tag in the row. For tags 502, 503 and 504
            // this gives top 80 for all three, with heights 70, 100 and 130.
            const int top = r.tops.size() == 1 ? r.tops[0] : r.tops[i];
            const int height = r.heights.size() == 1 ? r.heights[0] : r.heights[i];
            table.push_back(EncodeLayoutEntry({r.tags[i], r.left, top, height, r.width}));
        }
    }
}

// Only language "en" with country "US", compared without case, gets Letter and inches. Every other
// locale, including an empty one, gets A4 and centimetres.
PaperSetup PaperSetupFor(const Locale& locale) {
    if (SameTextNoCase(locale.language, "en") && SameTextNoCase(locale.country, "US"))
        return {PaperSize::Letter, MeasureUnit::Inches};
    return {PaperSize::A4, MeasureUnit::Centimetres};
}

namespace {

// The code becomes the action's tag, and ExecuteWordAction switches on that tag.
struct WordActionDef {
    const char* name;
    const char* caption;
    const char* shortcut;
    int code;
    bool checkable;
    const char* glyph;   // icon theme name
};

// The constructor pairs this table with wordActions_ by index, so both must list the actions in
// the same order.
constexpr WordActionDef kWordActions[12] = {
    {"acEditRtf", "Pop-up Editor", "", waEditRtf, false, "zoom-in"},
    {"acBold", "Bold", "Ctrl+B", waBold, true, "format-text-bold"},
    {"acItalic", "Italic", "Ctrl+I", waItalic, true, "format-text-italic"},
    {"acUnderline", "Underline", "Ctrl+U", waUnderline, true, "format-text-underline"},
    {"acParaLeft", "Paragraph Align Left", "", waParaLeft, true, "format-justify-left"},
    {"acParaRight", "Paragraph Align Right", "", waParaRight, true, "format-justify-right"},
    {"acParaCentre", "Paragraph Align Centre", "", waParaCentre, true, "format-justify-center"},
    {"acBullet", "Bullet", "", waBullet, true, "format-list-unordered"},
    {"acFont", "Font...", "", waFont, false, "preferences-desktop-font"},
    {"acFindDlg", "Find Dialog Box", "", waFindDlg, false, "edit-find"},
    {"acReplaceDlg", "Replace Dialog Box", "", waReplaceDlg, false, "edit-find-replace"},
    {"acSpell", "Spell Check...", "", waSpell, false, "tools-check-spelling"},
};

}  // namespace

// Each action is added to the form by name and then set up from kWordActions. Every action's
// execute handler calls ActionWordControl with itself.
Tdmc::Tdmc(std::string commonDateFormat, const Locale& locale)
    : Form("dmc"),
      acEditRtf(Add<Action>("acEditRtf")),
      acBold(Add<Action>("acBold")),
      acItalic(Add<Action>("acItalic")),
      acUnderline(Add<Action>("acUnderline")),
      acParaLeft(Add<Action>("acParaLeft")),
      acParaRight(Add<Action>("acParaRight")),
      acParaCentre(Add<Action>("acParaCentre")),
      acBullet(Add<Action>("acBullet")),
      acFont(Add<Action>("acFont")),
      acFindDlg(Add<Action>("acFindDlg")),
      acReplaceDlg(Add<Action>("acReplaceDlg")),
      acSpell(Add<Action>("acSpell")),
      wordActions_{&acEditRtf, &acBold, &acItalic, &acUnderline, &acParaLeft, &acParaRight,
                   &acParaCentre, &acBullet, &acFont, &acFindDlg, &acReplaceDlg, &acSpell},
      dateFormat_(std::move(commonDateFormat)),
      paper_(PaperSetupFor(locale)) {
    for (std::size_t i = 0; i < wordActions_.size(); ++i) {
        const WordActionDef& d = kWordActions[i];
        Action& a = *wordActions_[i];
        a.SetCaption(d.caption);
        a.SetShortcut(d.shortcut);
        a.SetTag(d.code);
        a.SetCheckable(d.checkable);
        a.SetCategory(kWordCategory);
        a.SetGlyph(d.glyph);
        a.onExecute = [this](Action& action) { ActionWordControl(action); };
    }
    // No spell checker is at hand: a Spelling button that does nothing stays out of sight.
    acSpell.SetVisible(false);
}

// Each entry raises the count. The editor entered last becomes the one whose format
// UpdateWordActionChecks reads.
void Tdmc::EnterWordControl(RichEdit& editor) {
    ++wordControlCount_;
    wordControl_ = &editor;
    HandleWordActionEnable();
}

void Tdmc::ExitWordControl() {
    // An exit without an entry would leave the count below zero and keep the actions off
    // while an editor has the focus.
    if (wordControlCount_ > 0) --wordControlCount_;
    // The current editor is cleared even when the count stays above zero, so
    // UpdateWordActionChecks does nothing until another editor enters.
    wordControl_ = nullptr;
    HandleWordActionEnable();
}

// Handlers the editor already had are kept and run before the enter or exit bookkeeping. The
// editor is captured by reference in its own enter handler.
void Tdmc::ConnectWordEditor(RichEdit& editor) {
    auto enter = std::move(editor.onEnter);
    auto exit = std::move(editor.onExit);
    editor.onEnter = [this, &editor, enter = std::move(enter)] {
        if (enter) enter();
        EnterWordControl(editor);
    };
    editor.onExit = [this, exit = std::move(exit)] {
        if (exit) exit();
        ExitWordControl();
    };
}

// Any other editor leaves the count and the current editor untouched.
void Tdmc::ForgetWordControl(const RichEdit& editor) {
    if (wordControl_ == &editor) ExitWordControl();
}

// All twelve actions take the same state, acSpell included, although it stays hidden.
void Tdmc::HandleWordActionEnable() {
    for (Action* a : wordActions_) a->SetEnabled(wordControlCount_ > 0);
}

// At most one alignment check is set. An alignment other than left, centre or right clears all
// three.
void Tdmc::SetChecks(const SelectionFormat& f) {
    acBold.SetChecked(f.bold);
    acItalic.SetChecked(f.italic);
    acUnderline.SetChecked(f.underline);
    acParaLeft.SetChecked(f.alignment == Alignment::Left);
    acParaCentre.SetChecked(f.alignment == Alignment::Centre);
    acParaRight.SetChecked(f.alignment == Alignment::Right);
    acBullet.SetChecked(f.bullet);
}

void Tdmc::UpdateWordActionChecks() {
    if (wordControl_) SetChecks(wordControl_->Engine().Format());
}

// The checks are refreshed from this editor before the switch, so a toggle reverses the editor's
// own format and not a stale button state. For example, a bold selection checks acBold, which
// leads to SetBold(false). A null editor does nothing.
void Tdmc::ExecuteWordAction(Action& action, RichEdit* editor) {
    if (!editor) return;
    RichEditEngine& e = editor->Engine();
    // The checks come from the editor acted on, which is the word control when the action
    // runs from a button or a shortcut.
    SetChecks(e.Format());
    switch (action.Tag()) {
        case waEditRtf: e.OpenDialog(RichDialog::PopupEditor); break;
        case waBold: e.SetBold(!acBold.Checked()); break;
        case waItalic: e.SetItalic(!acItalic.Checked()); break;
        case waUnderline: e.SetUnderline(!acUnderline.Checked()); break;
        case waParaLeft: e.SetAlignment(Alignment::Left); break;
        case waParaRight: e.SetAlignment(Alignment::Right); break;
        case waParaCentre: e.SetAlignment(Alignment::Centre); break;
        case waBullet: e.SetBullet(!acBullet.Checked()); break;
        case waFont: e.OpenDialog(RichDialog::Font); break;
        case waFindDlg: e.OpenDialog(RichDialog::Find); break;
        case waReplaceDlg: e.OpenDialog(RichDialog::Replace); break;
        case waSpell: e.OpenDialog(RichDialog::Spell); break;
        default: break;
    }
    // After a dialog opens, the format is read back at once, so the checks follow whatever the
    // engine reports at that moment.
    SetChecks(e.Format());
}

// An empty function leaves the table as it was. FillStandardLayout fits this signature.
void Tdmc::FillLayoutTable(const std::function<void(std::vector<std::string>&)>& fill) {
    if (fill) fill(layoutTable_);
}

void Tdmc::ApplyLayoutTable(Form& window) const {
    // Read every entry first, so that a damaged one stops the pass before anything moves.
    std::vector<LayoutEntry> entries;
    entries.reserve(layoutTable_.size());
    for (const std::string& text : layoutTable_) entries.push_back(DecodeLayoutEntry(text));
    // Action and menu controls are never moved. For the rest, the first entry with a matching tag
    // wins and later duplicates are ignored. A tag-601 entry sets all four coordinates, while a
    // tag-51 entry with top 0 keeps that control's top.
    for (Control* c : window.Controls()) {
        if (c->Kind() == ControlKind::Action || c->Kind() == ControlKind::Menu) continue;
        for (const LayoutEntry& e : entries) {
            if (e.tag != c->Tag()) continue;
            ControlGeometry g = c->Geometry();
            if (e.left != 0) g.left = e.left;
            if (e.top != 0) g.top = e.top;
            if (e.height != 0) g.height = e.height;
            if (e.width != 0) g.width = e.width;
            c->SetGeometry(g);
            break;
        }
    }
}

void Tdmc::PrepareForm(Form& window, UiServices* ui) const {
    // The busy cursor is held for the whole pass and released when the function returns.
    BusyCursor busy(ui);
    for (Control* c : window.Controls()) {
        switch (c->Kind()) {
            case ControlKind::Panel:
                // Panels whose name starts with '_' keep their caption.
                if (!c->Name().starts_with('_') && !c->Caption().empty()) c->SetCaption({});
                break;
            case ControlKind::ComboBox: {
                // A text box with a list; choose-only lists size their own drop-down.
                auto& combo = static_cast<ComboBox&>(*c);
                if (combo.Editable()) combo.SetDropDownCount(25);
                break;
            }
            case ControlKind::Notebook:
            case ControlKind::PageControl:
                // A negative tag keeps the current page, and page controls are handled through the
                // Notebook type.
                if (c->Tag() >= 0) static_cast<Notebook&>(*c).SetPageIndex(0);
                break;
            default:
                break;
        }
        // Every control reaches PrepareComponent, whatever its kind, after the switch above.
        PrepareComponent(*c);
    }
}

// A control named tbWiz is only hidden and gets nothing else. A negative tag opts a rich editor or
// grid out of the font, length and row-colour settings below.
void Tdmc::PrepareComponent(Control& c) const {
    if (c.Name() == "tbWiz") {
        c.SetVisible(false);
        return;
    }
    switch (c.Kind()) {
        case ControlKind::RichEdit: {
            auto& editor = static_cast<RichEdit&>(c);
            // A double-click handler that is already set is kept, and the zoom hint is then left
            // alone too.
            if (!editor.onDoubleClick) {
                editor.onDoubleClick = [&editor] { editor.Engine().OpenDialog(RichDialog::PopupEditor); };
                if (editor.Hint().empty()) editor.SetHint(kZoomHint);
            }
            if (editor.Tag() >= 0) {
                editor.FontName = fontName_;
                editor.FontSize = fontSize_;
                editor.MaxLength = kRichEditMaxLength;
            }
            break;
        }
        case ControlKind::Grid: {
            auto& grid = static_cast<Grid&>(c);
            if (grid.Tag() >= 0 && !grid.cellStyle) {
                // Rows 1, 3, 5 and so on get a light background unless selected, and other rows
                // keep the default style.
                grid.cellStyle = [](std::string_view, int row, bool selected, bool) {
                    CellStyle s;
                    if (row % 2 == 1 && !selected) s.background = CellColour::Fixed(0xF0, 0xFB, 0xFF);
                    return s;
                };
            }
            break;
        }
        case ControlKind::DateEdit: {
            auto& edit = static_cast<DateEdit&>(c);
            // The display format is always replaced, while the hint is set only when empty.
            edit.SetDisplayFormat(dateFormat_);
            if (edit.Hint().empty()) edit.SetHint(dateFormat_);
            break;
        }
        default:
            break;
    }
}

}  // namespace clx

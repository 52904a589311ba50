/*
 * Builds and runs the tips window and the link hint window. ShowTips creates a TFTip, fills its
 * taTip_ table through LoadTips, and calls Start to choose the opening row before showing the
 * window modally. Start, Back and Next move current_ over the table's rows, and ShowCurrent copies
 * that row's title and rich text into the controls. State reads the check box and the shown tip's
 * Ukey back for the caller to keep. TFdclnkhnt only displays a given hint with an Ok button.
 */
#include "dialogs/tips.h"

#include <filesystem>
#include <system_error>

#include "files/tablestream.h"
#include "platform/fileio.h"

namespace clx {

namespace {

// A tips file is a few dozen short texts; anything far larger is not one.
constexpr uintmax_t kMaxTipsFileSize = 16u << 20;

// Gives null rather than throwing when the field is absent, the row is out of range or the cell
// holds no string, so callers can show an empty title or body.
const std::string* TextAt(const MemTable& t, int row, const char* field) {
    const int f = t.FieldIndex(field);
    if (f < 0 || row < 0 || row >= t.RecordCount()) return nullptr;
    return std::get_if<std::string>(&t.RowValues(row)[static_cast<size_t>(f)]);
}

// A missing field, an out-of-range row or a non-integer cell gives 0, which Start and State read
// as no tip. The 64-bit cell is narrowed to int32_t.
int32_t UkeyAt(const MemTable& t, int row) {
    const int f = t.FieldIndex("Ukey");
    if (f < 0 || row < 0 || row >= t.RecordCount()) return 0;
    const auto* v = std::get_if<int64_t>(&t.RowValues(row)[static_cast<size_t>(f)]);
    return v ? static_cast<int32_t>(*v) : 0;
}

}  // namespace

void SetupTipTable(MemTable& t) {
    t.AddField("Ukey", FieldType::Integer);
    t.AddField("Title", FieldType::String, 80);
    t.AddField("RTF", FieldType::Blob);
    t.SetSortField("Ukey");
}

std::string LoadTips(MemTable& t, const std::string& file) {
    std::error_code ec;
    // A path that does not exist, or whose existence cannot be checked (the error code is
    // dropped), is not an error and returns no message.
    if (file.empty() || !std::filesystem::exists(file, ec)) return {};
    try {
        const std::vector<uint8_t> bytes = ReadFileBytes(file, kMaxTipsFileSize);
        const std::string stopped = LoadWholeRows(t, bytes);
        if (stopped.empty()) return {};
        return "The tips file " + file + " is damaged (" + stopped + "); the tips before the damage are shown.";
    } catch (const std::exception& e) {
        // Whatever ReadFileBytes or LoadWholeRows throws comes back as a message here instead of
        // escaping to the caller.
        return "The tips file " + file + " could not be read: " + e.what();
    }
}

TFTip::TFTip(UiServices& ui, TipsState state, std::string tipsOffText)
    : ModalWindow("TFTip"), ui_(ui), state_(state), tipsOffText_(std::move(tipsOffText)) {
    SetCaption(kTipsCaption);
    SetupTipTable(taTip_);
    Add<Panel>("pnTip");
    Add<Label>("laTitle").SetParent("pnTip");
    RichEdit& body = Add<RichEdit>("redTip");
    body.SetParent("pnTip");
    body.SetReadOnly(true);
    CheckBox& box = Add<CheckBox>("cbShowTips");
    box.SetParent("pnTip");
    box.SetCaption(kShowTipsCaption);
    box.SetChecked(state_.showAtStartup);
    // Only unticking speaks, and only when a text was given; ticking the box again is silent.
    box.onClick = [this] {
        if (!Get<CheckBox>("cbShowTips").Checked() && !tipsOffText_.empty()) ui_.Information(tipsOffText_);
    };
    auto button = [this](const char* name, const char* caption, ClickHandler click) {
        Button& b = Add<Button>(name);
        b.SetCaption(caption);
        b.onClick = std::move(click);
    };
    button("sbBack", "&Back", [this] { Back(); });
    button("sbNext", "&Next", [this] { Next(); });
    button("bbExit", "Exit", [this] { Exit(); });
}

void TFTip::Start() {
    current_ = 0;
    // A remembered Ukey resumes on the row after it, wrapping round: with 5 rows and the Ukey on
    // row 4, (4 + 1) % 5 opens row 0. An unknown Ukey or an empty table leaves row 0.
    if (state_.lastTip > 0) {
        for (int k = 0; k < taTip_.RecordCount(); ++k)
            if (UkeyAt(taTip_, k) == state_.lastTip) {
                current_ = (k + 1) % taTip_.RecordCount();
                break;
            }
    }
    ShowCurrent();
}

void TFTip::Next() {
    const int n = taTip_.RecordCount();
    if (n == 0) return;
    current_ = (current_ + 1) % n;
    ShowCurrent();
}

void TFTip::Back() {
    const int n = taTip_.RecordCount();
    if (n == 0) return;
    // Adding n before the modulo keeps the result non-negative: from row 0 of 5, (0 + 5 - 1) % 5 =
    // 4, the last tip. The n == 0 guard above keeps this from dividing by zero.
    current_ = (current_ + n - 1) % n;
    ShowCurrent();
}

void TFTip::Exit() { CloseWith(ModalResult::Ok); }

int32_t TFTip::CurrentTip() const { return UkeyAt(taTip_, current_); }

TipsState TFTip::State() const {
    return {Get<CheckBox>("cbShowTips").Checked(), CurrentTip()};
}

void TFTip::ShowCurrent() {
    const std::string* title = TextAt(taTip_, current_, "Title");
    Get<Label>("laTitle").SetCaption(title ? *title : std::string());
    RichText body;
    // The body stays an empty RichText when the row has no string RTF cell or TryReadRtf rejects
    // it, so a bad tip shows blank instead of failing.
    if (const std::string* rtf = TextAt(taTip_, current_, "RTF"))
        if (auto t = TryReadRtf(*rtf)) body = std::move(*t);
    Get<RichEdit>("redTip").SetText(body);
}

TipsState ShowTips(UiServices& ui, const std::string& file, TipsState state, std::string tipsOffText) {
    TFTip dialog(ui, state, std::move(tipsOffText));
    // A load error is reported, but the window still opens on whatever rows the table holds.
    if (const std::string error = LoadTips(dialog.Tips(), file); !error.empty()) ui.Error(error);
    dialog.Start();
    // When ShowModal reports false the incoming state is returned unchanged, so neither the box
    // nor the tip shown is remembered.
    if (!ui.ShowModal(dialog)) return state;
    return dialog.State();
}

TFdclnkhnt::TFdclnkhnt(const RichText& hint) : ModalWindow("TFdclnkhnt") {
    SetCaption(kLinkHintCaption);
    Add<Panel>("pnHint");
    RichEdit& text = Add<RichEdit>("redHint");
    text.SetParent("pnHint");
    text.SetReadOnly(true);
    text.SetText(hint);
    Button& ok = Add<Button>("bbOk");
    ok.SetCaption("Ok");
    ok.onClick = [this] { Ok(); };
}

void ShowLinkHint(UiServices& ui, const RichText& hint) {
    TFdclnkhnt dialog(hint);
    ui.ShowModal(dialog);
}

}  // namespace clx

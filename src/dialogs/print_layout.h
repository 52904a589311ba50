#pragma once
#include <array>
#include <optional>
// TFdcpopt, the print layout dialog: the report headings, report choices, table format, page
// margins and page header/footer that travel with the document. It shows the document's values
// when it opens and writes them back when the user confirms; Cancel leaves the document as it
// was. The caller supplies where the values live and what a change or a confirmation does, so
// the dialog knows nothing of the window that opens it.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "files/docheader.h"
#include "files/header_binding.h"
#include "framework/common_actions.h"
#include "platform/controls.h"
#include "platform/modal_window.h"
#include "platform/richtext.h"
#include "platform/ui.h"

namespace clx {

inline constexpr const char* kPrintLayoutCaption = "Print Layout";
// The merge tokens of today's date and of the calculation date.
inline constexpr std::string_view kTodayToken = "%d%";
inline constexpr std::string_view kCalculationDateToken = "%@%";

// Tabs of pc1 and the pages of nbTit (one per sheet of the main window, then "All").
enum PrintLayoutTab : int { plOptions = 0, plPageSetup, plHeaderFooter, kPrintLayoutTabs };
inline constexpr int kPrintLayoutSheetPages = 14;
inline constexpr int kChronologyLayoutPage = 6;

// Bits of the hidden tabs: 0..2 the tabs, 3 "Print"; of the hidden controls: "Banding", "Landscape".
inline constexpr unsigned kHidePrint = 1u << 3;
inline constexpr unsigned kHideBanding = 1u << 0;
inline constexpr unsigned kHideLandscape = 1u << 4;

// Where the values live: the document's header and its rich texts (RTF by name).
struct PrintLayoutStore {
    std::function<DocumentHeader&()> header;
    std::function<std::string(std::string_view name)> readRtf;
    std::function<void(std::string_view name, const std::string& rtf)> writeRtf;
};

// Direction the print callback is given on "Print": the window's controls into the header.
inline constexpr int kControlsToHeader = 2;

struct PrintLayoutCall {
    int sheet = 0;                       // the page of nbTit
    unsigned hiddenTabs = 0;
    unsigned hiddenControls = 0;
    std::function<void(int direction)> print;           // before the dialog closes with OK
    std::function<void(std::string_view control)> modify;   // after every change
    const Action* action = nullptr;      // "Print" takes its caption and glyph
    bool showClipboard = false;
    // "Set Minimum Margins": the printer's smallest margins in millimetres (top, left, right,
    // bottom); none when there is no printer to ask. Unset: the button is disabled.
    std::function<std::optional<std::array<double, 4>>()> minimumMargins;
    Tdmc* words = nullptr;               // the word actions act on the focused heading editor
};

enum class PrintLayoutResult { NotShown, Ok, Cancel };

class TFdcpopt : public ModalWindow {
public:
    TFdcpopt(UiServices& ui, PrintLayoutStore store);
    ~TFdcpopt() override;

    // Steps before showing (once): the insert buttons, the callbacks, what is shown, the page.
    void Prepare(PrintLayoutCall call);
    // The document's values into the controls, then the rules.
    void Activate();
    // What is shown and offered follows the choices (footnotes, header, footer, units).
    void ApplyRules();

    // The focused heading editor, which the insert buttons and the word actions act on.
    void EnterEditor(std::string_view name);
    void ExitEditor();
    const std::string& FocusedEditor() const { return focused_; }
    void InsertToken(std::string_view token);

    // Commands. Print and Close (Cancel when "Print" is hidden) store the values; a value the
    // header cannot take is reported and the dialog stays open.
    void Print();
    void Close();
    void Cancel();
    // The dialog's dismiss button, Escape and the window frame: Close when "Print" is hidden,
    // else Cancel.
    void Dismiss() override;
    PrintLayoutResult Result() const {
        return ModalWindow::Result() == ModalResult::Ok ? PrintLayoutResult::Ok : PrintLayoutResult::Cancel;
    }

    // The four margins from one unit into another (0 inches, 1 mm, 2 cm, 3 points, 4 user: mm).
    static double ConvertMargin(double value, int fromUnit, int toUnit);
    static std::string MarginsCaption(int unit);

private:
    void Build();
    void Changed(std::string_view control);
    void UnitsChanged();
    bool Store();

    UiServices& ui_;
    PrintLayoutStore store_;
    PrintLayoutCall call_;
    std::map<std::string, RichText, std::less<>> loaded_;
    std::vector<HeaderBinding> bindings_;   // the choices and the heading style
    std::string focused_;
    int unit_ = 0;
    bool loading_ = false;
};

// Shows the dialog modally through the Ui's modal windows. NotShown when no desktop can show
// it (nothing changes).
PrintLayoutResult ShowPrintLayout(UiServices& ui, PrintLayoutStore store, PrintLayoutCall call);

}  // namespace clx

#pragma once
// TFwizOut, the output wizard: where a sheet's result goes (printed report, CSV, merged text,
// web page, SYLK, clipboard, calendar) and the page that carries the choice out. It works on its own copy
// of the sheet's output record, which reaches the document only when the user accepts.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "files/docheader.h"
#include "framework/wizctrl.h"
#include "platform/controls.h"
#include "platform/memtable.h"
#include "platform/modal_window.h"
#include "platform/richtext.h"
#include "platform/ui.h"

namespace clx {

// Pages of nbExpert in order.
enum OutputWizardPage : int {
    owIntro = 0, owDestination, owStandard, owCsv, owRtfFields, owRtfTemplate, owRtfMerged, owSylk,
    owWeb, owIcs, kOutputWizardPages
};

inline constexpr uint16_t kOutputIntroBit = 1u << 6;
// The calendar is destination 7, one past the intro page's bit: giving it index 6 would offer
// it to every sheet whose mask asks for the intro page (the default mask 65 among them). Index 6
// stays an empty slot of the list below and is never offered. Old documents never stored 7 and
// old masks never set bit 7, so they offer and choose exactly what they did; a record holding 7
// opened where the calendar is not offered falls back to the first destination.
inline constexpr int kCalendarDestination = static_cast<int>(OutputDestination::Calendar);
inline constexpr uint16_t kCalendarDestinationBit = 1u << kCalendarDestination;
static_assert(kCalendarDestinationBit != kOutputIntroBit);
inline constexpr const char* kOutputWizardCaption = "Print Report or Export Data";
inline constexpr const char* kOutputDestinations =
    "Default Printer Report;Export as CSV File;Merge Custom Text Report;Export as Web Page;"
    "Export in SYLK Spreadsheet format;Copy to Clipboard;;Export as Calendar (ICS)";
// The calendar page's reminder list: none, then days before the event (reminder at 09:00).
inline constexpr int kNoReminder = -1;
inline constexpr int kReminderChoices[] = {kNoReminder, 0, 1, 2, 3, 5, 7, 14};

// The run parameters a sheet's print command fills before it opens the wizard.
struct TOutRunParam {
    uint16_t destinationMask = 65;                       // bit i offers destination i; bit 6 the intro page
                                                         // (and offers nothing), bit 7 the calendar
    std::function<void(int kind)> onPrint;               // 1 prints, 0 previews
    std::function<void()> onPreview;                     // only its presence counts
    std::function<void(ToolRec&)> onExport;              // replaces the wizard's own CSV writing
    std::function<void(ToolRec&)> onPrepareTokens;       // before a template is merged
    Grid* grid = nullptr;                                // the sheet's result grid
    std::string fieldList;                               // the CSV fields, ";"-separated
    std::string mergeList;                               // "Caption|TOKEN;..."
    MemTable* mergeTable = nullptr;                      // merge fields: Name, Value
    MemTable* templateSource = nullptr;                  // the table holding the text template
    std::string templateField;
};

// A cleared record with the mask (0 stands for 65) and the caller's arguments.
TOutRunParam PrepareOutputRun(uint16_t mask, Grid* grid, std::string templateField = {},
                              MemTable* templateSource = nullptr, MemTable* mergeTable = nullptr,
                              std::string mergeList = {}, std::string fieldList = {});

// What the wizard's commands do; each reads the wizard's copy of the output record and may
// change its file names. A writer that fails throws; the wizard shows the message.
struct OutputActions {
    std::function<void(ToolRec&, const TOutRunParam&)> exportCsv;
    std::function<void(ToolRec&, const TOutRunParam&)> exportWeb;
    std::function<void(ToolRec&, const TOutRunParam&)> exportSylk;
    // The sheet's dates as a calendar file, with a reminder that many days before (none unset).
    std::function<void(ToolRec&, const TOutRunParam&, std::optional<int> reminderDays)> exportIcs;
    std::function<void(const TOutRunParam&)> copyToClipboard;
    std::function<RichText(ToolRec&, const TOutRunParam&)> mergeText;   // DoMerge
    std::function<void(const RichText&)> printMerged;
    std::function<void(int topic)> help;
};

class TFwizOut : public ModalWindow {
public:
    TFwizOut(TOutRunParam params, const ToolRec& record, std::string guideFolder, UiServices& ui,
             OutputActions actions = {});
    ~TFwizOut() override;

    const TOutRunParam& Params() const { return params_; }
    // The wizard's copy of the output record (the controls copied in).
    const ToolRec& Record() const { return record_; }
    bool Accepted() const { return Result() == ModalResult::Ok; }
    std::function<void(int topic)> onHelp;

    // Each time the wizard becomes active: the destination list, the record into the controls,
    // the print buttons, the page-change handler and the guide.
    void Activate();
    void Step(StepDirection direction);
    int Destination() const;
    // The calendar page's reminder choice: days before, or none.
    std::optional<int> ReminderDays() const;
    // The passed-over pages for the current choices.
    PassOverSet PassOver() const;
    void ControlsToRecord();
    void RecordToControls();
    // Commands.
    void Accept();
    void Cancel();
    // Escape and the close box are a Cancel: unposted template and merge value edits go.
    void Dismiss() override { Cancel(); }
    int32_t GuideNumber() const;

private:
    void PageChanged();
    void CommandFailed(const std::exception& e) override;
    Notebook& Pages();

    TOutRunParam params_;
    ToolRec record_;
    UiServices& ui_;
    OutputActions actions_;
    std::unique_ptr<GuidedDialog> walk_;
    bool activating_ = false;
};

// Shows the wizard modally (through the Ui's modal windows); when the user accepts, the
// record's copy goes back over the sheet's record. True when accepted. Without a desktop that
// can show it, nothing changes and the result is false.
bool RunOutputWizard(TOutRunParam& params, ToolRec& record, UiServices& ui, const std::string& guideFolder,
                     OutputActions actions = {});

}  // namespace clx

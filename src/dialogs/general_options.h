#pragma once
// TFdcopt, the general options dialog: days per year, the date entry format, the calendar's first
// day of week and the tips at start-up, the extra data folders, the chronology date formats and
// the repeat sheet's stock descriptions. It edits the options model in place and gives it back
// as it found it on Cancel; Apply stores the choices and has the caller write the options file,
// staying open with everything typed when the file cannot be written.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/options.h"
#include "framework/table_navigator.h"
#include "framework/wizctrl.h"
#include "platform/controls.h"
#include "platform/datetime.h"
#include "platform/locale.h"
#include "platform/memtable.h"
#include "platform/modal_window.h"
#include "platform/ui.h"

namespace clx {

inline constexpr const char* kGeneralOptionsCaption = "General Options";
inline constexpr int kGeneralOptionsHelpTopic = 700;
// Guide text of a tab: 50010 + 10 x its index.
inline constexpr int32_t kGeneralOptionsGuideBase = 50010;
// Help topics of the fields that have a manual section of their own.
inline constexpr int kDaysPerYearHelpTopic = 1040;
inline constexpr int kDateFormatHelpTopic = 1020;

// The tabs a person sees. The report-format, wording and quick-add tables are edited elsewhere
// (or not at all), so their tabs are not part of the dialog.
enum GeneralOptionsTab : int { goGeneral = 0, goFileLocations, goChronology, goRepeat, kGeneralOptionsTabs };

// The program's own files and folders, shown above the extra data folders.
struct ProgramLocations {
    std::string exe, help, settings;   // the program, its manual, the options file written
    std::string data, rsc;             // the standard data and resource folders
};
// "Program files:" ... "Additional data folders:", one entry per line.
std::string PathSummaryText(const ProgramLocations& where);

// What the dialog is lent by the window that opens it.
struct GeneralOptionsSetup {
    std::string guideFolder;                 // the numbered guide texts
    std::string factoryFile;                 // default.dcz, for "Default"
    ProgramLocations locations;
    // What "Use the system's setting" gives now (the regional short date, normalised), and the
    // regional settings for the examples of dates and amounts.
    std::string systemDateFormat = "mm/dd/yyyy";
    Locale locale = Locale::Default();
    TDateTime today = 0;
    std::function<void(int topic)> help;
    // Writes the options once Apply has stored the choices; a failure throws (FileError) and the
    // dialog stays open.
    std::function<void(Options&)> save;
};

class TFdcopt : public ModalWindow {
public:
    // The options stay the caller's and must outlive the dialog.
    TFdcopt(Options& options, UiServices& ui, GeneralOptionsSetup setup);
    ~TFdcopt() override;

    // The round trip's steps before showing: the folder list, the tab, the header's choices.
    void LoadFolders(const std::vector<std::string>& folders);
    std::vector<std::string> Folders() const;
    void SelectTab(int tab);
    int Tab() const;
    void HeaderToControls(const OptionsHeader& header);
    // Bytes 65 to 68 from the lists and the box; a list with nothing chosen (a stored value it
    // does not know) keeps the stored byte.
    void ControlsToHeader(OptionsHeader& header) const;
    // When the dialog shows: the guide text and the summary of the program's folders.
    void Activate();

    int32_t GuideNumber() const;
    // The control with the focus, as the desktop reports it: Help's topic, and the navigator's
    // table (a grid's while it has the focus, none when another control of the dialog has it).
    void SetFocusedControl(std::string_view name);
    const std::string& FocusedControl() const { return focused_; }
    MemTable* NavTable() const { return nav_->Table(); }

    // Commands.
    void AddFolder();
    void DeleteFolder();
    void RestoreDefaults();
    void Help();
    void Apply();
    void Cancel();
    void Dismiss() override { Cancel(); }

    // The texts that say what the system's settings give.
    std::string SystemDateChoiceText() const;
    std::string DateExampleText() const;
    std::string CurrencyText() const;

protected:
    void CommandFailed(const std::exception& e) override;

private:
    struct Snapshot;
    void Build();
    void BuildGeneralTab();
    void BuildFolderTab();
    void BuildGridTabs();
    void TabChanged();
    void ShowGuideText();
    void ShowDateExample();
    void TakeSnapshot();
    void RestoreSnapshot();
    // Why the folder cannot be added; empty when it can.
    std::string FolderRefusal(const std::string& folder) const;

    Options& options_;
    UiServices& ui_;
    GeneralOptionsSetup setup_;
    MemTable taPath_{"taPath"};
    std::unique_ptr<TableNavigator> nav_;
    std::unique_ptr<TWizCtrl> wiz_;
    ReentryGuard guideGuard_;
    std::unique_ptr<Snapshot> snapshot_;
    std::string focused_;
};

// The general options round trip: the folders and the header's choices into the dialog on the
// tab asked for (a tab it does not have shows the first), then modally. Apply stores the
// choices and the folders in the options and saves them through the setup; Cancel (and a
// dialog no desktop could show) leaves the options as they were.
struct GeneralOptionsOutcome {
    bool applied = false;
    int tab = 0;     // the tab shown last, where the next opening starts
};
GeneralOptionsOutcome RunGeneralOptions(Options& options, UiServices& ui, int tab, GeneralOptionsSetup setup);

}  // namespace clx

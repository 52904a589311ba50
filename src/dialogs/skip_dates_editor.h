#pragma once
// TFWizXda, the skip-dates editor: the weekdays and common holidays to skip and the four rule
// lists of a skip-date file, walked page by page, opened, started afresh and saved as a file.
// It works on the temporary set EditSkipFile hands it; nothing reaches a sheet unless it is
// saved. The last page also shows a year as a calendar with every closed day marked and the
// reason the rules give for it, so a court's file can be checked at a glance.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/skipset.h"
#include "framework/table_navigator.h"
#include "framework/wizctrl.h"
#include "platform/controls.h"
#include "platform/locale.h"
#include "platform/memtable.h"
#include "platform/modal_window.h"
#include "platform/ui.h"

namespace clx {

// Pages of nbExpert in order; the empty page xdProgram is always passed over.
enum SkipEditorPage : int {
    xdIntro = 0, xdDaysOfWeek, xdRecur, xdSpans, xdProgram, xdDates, xdExcept, kSkipEditorPages
};
// Tabs of the last page: the inclusions and the year view.
enum SkipEditorLastTab : int { xdInclusionsTab = 0, xdYearTab };

inline constexpr const char* kSkipEditorCaption = "Skip-Dates Editor";
inline constexpr const char* kSaveChangesQuestion = "Save Changes?";
inline constexpr int kSkipEditorHelpTopic = 121;
inline constexpr int kHolidayDatesHelpTopic = 206;

// What the editor is lent by the window that opens it.
struct SkipEditorSetup {
    std::string guideFolder;       // the numbered guide texts
    std::string dataFolder;        // where the file dialogs start
    std::string saveNotice;        // shown before Save asks for the name; "|" breaks lines
    std::string dateEntryFormat;   // the date columns' format
    Locale locale;
    int year = 0;                  // the year view's first year (0: 2000)
    std::function<void(int topic)> help;
};

// How a day looks in the year view.
enum class YearMark : uint8_t {
    None,       // no such day (30 February)
    Open,
    WeeklyOff,  // closed by the weekday rule alone
    Closed,     // closed by a holiday, a recurring day, a single date or a range
};

// A day the rules close, other than a weekly day off alone.
struct NamedClosedDay {
    int32_t day = 0;
    std::string reason;    // the rules' reason, "Good Friday", "a skipped date (\"Jubilee\")"
    bool weeklyOff = false;   // it falls on a weekly day off as well
};

struct YearView {
    int year = 0;
    std::array<std::array<YearMark, 31>, 12> marks{};
    int weeklyOff = 0;     // days closed by the weekday rule
    std::vector<NamedClosedDay> named;
    int Closed() const;    // every closed day of the year
};

// The year under the rules, the ticked boxes in place of the header's rule bytes.
YearView BuildYearView(const SkipSet& set, const SkipHeader& header, int year, const Locale& loc);

class TFWizXda : public ModalWindow {
public:
    // The set stays the caller's and must outlive the editor.
    TFWizXda(SkipSet& set, UiServices& ui, SkipEditorSetup setup);
    ~TFWizXda() override;

    // The file being edited; the caption names it when it exists.
    void SetEditorFileName(const std::string& name);
    const std::string& EditorFileName() const { return fileName_; }

    // The boxes from the header's bits, and back (the other bits stay).
    void LoadBoxes();
    void StoreBoxes();
    // The header as it would be saved now: the set's header with the boxes' bits.
    SkipHeader HeaderFromBoxes() const;

    void Step(StepDirection direction);
    PassOverSet PassOver() const;
    int32_t GuideNumber() const;

    // Something differs from the file last opened or saved (or from the opening state).
    bool Modified() const;

    // Commands. Each one that could drop unsaved work asks first; Cancel on that question
    // leaves everything as it was. Save and SaveAs are true when the file was written.
    void New();
    bool Open();
    bool Save();
    bool SaveAs();
    // Closes with OK after the unsaved-changes question (Yes saves; a save not made keeps the
    // editor open). A set never saved to a file closes as a Cancel: there is nothing to use.
    void Exit();
    // Closes with Cancel: what was not saved goes.
    void Cancel();
    // Escape and the close box: asks about unsaved changes; No leaves as Cancel does.
    void Dismiss() override;

    // The year view of the last page.
    int Year() const { return year_; }
    void SetYear(int year);
    const YearView& ShownYear() const { return view_; }
    void RefreshYear();

    TableNavigator& Navigator() { return *nav_; }

private:
    void Build();
    void BuildGrids();
    void BuildYearPage();
    void PageChanged();
    void TakeBaseline();
    std::vector<uint8_t> Image() const;
    // Yes saves (true when saved), No drops (true), Cancel keeps (false).
    bool SettleUnsaved();
    bool WriteTo(const std::string& path);
    bool PostEdits();
    void CommandFailed(const std::exception& e) override;

    SkipSet& set_;
    UiServices& ui_;
    SkipEditorSetup setup_;
    std::string fileName_;
    std::vector<uint8_t> baseline_;
    std::unique_ptr<GuidedDialog> walk_;
    std::unique_ptr<TableNavigator> nav_;
    MemTable yearTable_{"taXyr"};
    MemTable closedTable_{"taXcl"};
    YearView view_;
    int year_ = 2000;
};

// Shows the editor modally on the set with the file name; the editor's file name when it
// closed with OK, nothing when cancelled or when no desktop could show it.
std::optional<std::string> RunSkipDatesEditor(SkipSet& set, const std::string& fileName, UiServices& ui,
                                              SkipEditorSetup setup);

}  // namespace clx

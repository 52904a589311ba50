#pragma once
// TFWizPlan, the master plan designer: the master plans of one master plan file with their
// notes, skip-date file, key dates and example dates, people, steps and custom text report,
// walked page by page. It edits the tables of a plan engine in place (the document's, or a
// temporary one for a new file) and opens and saves master plan files through it.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/skipfile.h"
#include "framework/field_controls.h"
#include "framework/wizctrl.h"
#include "plans/plan_engine.h"
#include "platform/controls.h"
#include "platform/memtable.h"
#include "platform/modal_window.h"
#include "platform/ui.h"

namespace clx {

// Pages of nbExpert in order; the lighting pages are always passed over.
enum PlanDesignerPage : int {
    pdIntro = 0, pdPlanGrids, pdSkips, pdStageNames, pdExampleDates, pdWho, pdSteps, pdAstroChoice,
    pdAstroTwilight, pdReportType, pdFields, pdCustom, pdFinish, kPlanDesignerPages
};

inline constexpr const char* kPlanDesignerCaption = "Master Plan Designer";
inline constexpr int kPlanDesignerHelpTopic = 126;
inline constexpr const char* kPostBeforeInsert = "Please post the unsaved record before inserting a new one!";
inline constexpr const char* kDeleteUnusedNotice =
    "Please note that there must be at least one\r\nkey date. The program will enter one automatically\r\nif "
    "necessary.";
inline constexpr const char* kKeyDatesKeptNotice = " note that Key Dates currently in use will be retained.";
inline constexpr const char* kPlanMergeTodayToken = "@";
// What the example date of a step shows when it cannot be given.
inline constexpr const char* kNoKeyDateFlag = "Choose its key date";
inline constexpr const char* kNoOpenDayFlag = "No open day can be reached";

// The columns of the steps grid, in order: the one place they are listed. Days, months and
// years share the group title "Period" (the first line of their titles).
std::vector<GridColumn> PlanStepColumns();
inline constexpr const char* kPlanStepExampleField = "ExampleDate";   // computed by the designer

// What the designer is lent by the window that opens it.
struct PlanDesignerSetup {
    std::string guideFolder;       // the numbered guide texts
    std::string resourceFolder;    // the sample reports plnrtf1.rtf and plnrtf2.rtf
    std::string dataFolder;        // where the file dialogs start
    std::string saveNotice;        // the word token PLNFNAME, shown before Save asks for a name
    std::string dateEntryFormat;   // the example date columns' format
    SkipFileConfig* config = nullptr;   // folder macros and data folders of skip-date files
    SkipEditor skipEditor;              // the skip-dates editor
    std::function<void(int topic)> help;
};

// The example key date names offered by pumDateNames: (tag, caption).
struct DateNamesEntry {
    int tag;
    const char* caption;
};
extern const std::array<DateNamesEntry, 7> kDateNamesEntries;

class TFWizPlan : public ModalWindow {
public:
    // The engine stays the caller's and must outlive the designer.
    TFWizPlan(TPln& engine, UiServices& ui, PlanDesignerSetup setup);
    ~TFWizPlan() override;

    TPln& Engine() { return engine_; }
    SkipSet& DesignerSkipSet() { return *skip_; }

    void Step(StepDirection direction);
    void New();
    PassOverSet PassOver() const;
    int32_t GuideNumber() const;
    int PageIndex() const;

    // The table the four table buttons act on; null when none.
    MemTable* NavSource() const { return nav_; }
    // Focus: a grid or editor entered (by control name), or left.
    void ControlEntered(const std::string& name);
    void ControlLeft();
    void TableInsert();
    void TableDelete();
    void TablePost();
    void TableRefresh();

    // The skip-date file of the current master plan.
    void SelectDesignerSkipFile(const std::string& fileName);
    void RefreshSkipMenu();
    void ChooseSkipItem(const SkipMenuItem& item);
    void SkipButtonClick();

    // pumDateNames: an entry by its index in kDateNamesEntries.
    void ChooseDateNames(int index);
    // pumMrg, built afresh; choosing an entry inserts its token into redCustom.
    void RefreshFieldsMenu();
    void InsertToken(const std::string& token);
    // pumSample: tag 1 "Sample - All Elements", 2 "Sample - Simple".
    void LoadSample(int tag);

    // The master plan file.
    bool Open();
    bool Save();
    // Something differs from the file as opened or last saved (or from the engine as lent).
    bool Modified() const;
    // Escape, the close box and Exit: asks about unsaved changes. Yes saves (a save not made
    // keeps the designer open), No puts the master plans back as they were, Cancel stays.
    void Dismiss() override;

    // The notes or the report in the zoomed editor (a double-click).
    void Zoom(const std::string& editor);

    // The example date text of a step row of the steps grid (visible row), or its flag.
    std::string StepExampleText(int row);
    // Why a step cannot be dated; empty when it can.
    std::string StepFlag(int row);

private:
    void Build();
    void BuildPages();
    void BuildToolBar();
    void PageChanged();
    void EnterExampleDates();
    void EnterSteps();
    void MasterChanged();
    void UpdateCaption();
    void UpdateStepPanel();
    void FillWho();
    void StoreWho();
    void SetNav(MemTable* table, bool postOnly);
    void PostStm();
    void InstallWrappers();
    void RemoveWrappers();
    void TakeBaseline();
    void RestoreBaseline();
    std::vector<uint8_t> DesignImage() const;
    std::vector<DateNamesEntry> DateNames() const;
    std::string DateText(TDateTime d) const;
    void CommandFailed(const std::exception& e) override;

    class Watcher;
    TPln& engine_;
    UiServices& ui_;
    PlanDesignerSetup setup_;
    std::unique_ptr<SkipSet> skip_;
    std::unique_ptr<GuidedDialog> walk_;
    MemTable* nav_ = nullptr;
    ReentryGuard skipGuard_;
    ReentryGuard fieldGuard_;
    std::unique_ptr<Watcher> stmWatch_, stepWatch_, fieldWatch_;
    std::optional<int64_t> shownMaster_;
    std::unique_ptr<FieldRichEdit> description_, custom_;
    std::vector<std::unique_ptr<FieldEdit>> fieldEdits_;
    std::vector<uint8_t> baseline_;
    std::string baselineFile_;
    std::optional<int64_t> baselineMaster_;
    SkipSet* lentSkip_ = nullptr;
    UiServices* lentUi_ = nullptr;
    TableHandlers savedSteps_;
    bool wrapped_ = false;
    std::vector<TPln::KeyDateChoice> keyChoices_;
};

// Shows the designer modally on the engine, or on a temporary engine (discarded when the
// window closes) when none is given. True when it was shown.
bool RunPlanDesigner(TPln* engine, UiServices& ui, PlanDesignerSetup setup);

}  // namespace clx

#pragma once
// TFMain: the main window as a form model. It owns the window's controls by name, holds the
// document session (the document with every sheet attached) and carries the handlers: the
// sheets' guided pages with Back/Next/New, the visibility rules, the tool and print binding,
// the generic navigator, the header sync, the navigation tree, the help and file commands.
// The desktop renders it; tests drive it with the fake Ui.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/config.h"
#include "app/dialog_folders.h"
#include "app/document_session.h"
#include "app/recovery.h"
#include "framework/common_actions.h"
#include "framework/field_controls.h"
#include "framework/table_navigator.h"
#include "dialogs/print_layout.h"
#include "dialogs/skip_dates_editor.h"
#include "sheets/chronology_sheet.h"
#include "dialogs/tips.h"
#include "output/output_wizard.h"
#include "framework/wizctrl.h"
#include "files/header_binding.h"
#include "files/skipfile.h"
#include "platform/controls.h"
#include "platform/ini.h"
#include "platform/ui.h"

namespace clx {

class Options;
class Links;
class SheetView;
struct SheetTool;

// Sheet indexes of the page control pc1.
enum SheetIndex : int {
    shStart = 0, shInterval, shMath, shCalendar, shMultiple, shRepeat, shChronology, shPlan,
    shBirthdays, shAstro, shVarious, shProRata, shNotes, kSheetCount
};

// One sheet of the window: its tab, notebook and pages, its Back/Next/New buttons and the
// document sheet whose result and report it shows (none: the sheet has no report).
struct SheetNavEntry {
    int index;
    std::string_view caption;
    std::string_view notebook;                  // empty: no notebook
    std::vector<std::string_view> pages;
    std::string_view back, next, newButton;     // empty: none
    std::optional<SheetKind> kind;
};
const std::array<SheetNavEntry, kSheetCount>& SheetNav();

// The tags of a sheet's Back and Next buttons; Next on the last page shows Print and prints.
enum WalkTag : int { kTagBack = 0, kTagNext = 1, kTagNextIsPrint = 2 };

// The introduction label moved onto the first page of the guided sheets.
inline constexpr const char* kIntroText =
    "After reading the introduction on the right, click the &Next button to continue.";
inline constexpr const char* kHelpFileName = "chronolex.html";

// Where the window finds its settings stores and what it opens at start.
struct MainWindowSetup {
    Config config;
    std::unique_ptr<Options> options;          // null: the installation's (or the defaults)
    std::string commandLineDocument;           // empty: "IniLastFile", else the template
    IniFile* userSettings = nullptr;           // CLX.INI of the user (may be null in tests)
    IniFile* componentStore = nullptr;         // CLX.INI beside the program
    std::function<TDateTime()> today;          // unset: the system's
    // Where recovery copies are kept (beside the user settings); empty: none are kept.
    std::string recoveryFolder{};
    // The user's documents folder, proposed by the file dialogs; empty: the data folder.
    std::string documentsFolder{};
    std::function<RecoveryClock::time_point()> clock{};   // unset: the system's
    // Whether the tips may show once the window is first up (the desktop program; a window
    // started for a test or a script opens without them).
    bool tipsAtStart = false;
};

class TFMain : public Form {
public:
    TFMain(MainWindowSetup setup, UiServices& ui);
    ~TFMain() override;

    DocumentSession& Session() { return *session_; }
    Document& Doc() { return session_->Doc(); }
    UiServices& Ui() { return ui_; }
    const Config& Cfg() const { return session_->Cfg(); }
    // The common module: word actions of the rich-text editors, layout table, preparation.
    Tdmc& Common() { return *common_; }

    // Creation steps 15 to 17: the template, the navigation tree, then the last or the
    // command-line document. Separate so the desktop can show the window first.
    void OpenStartDocument();
    // The first activation (only the first call does anything).
    void Activate();
    // The places editor on a page of its notebook (-1: its own first page); true when it was
    // closed with Accept. The place tables keep the edits either way.
    bool OpenPlacesEditor(int page);
    // Help, Show Tips Form...: the tips window; the options keep the tip shown and the box.
    void ShowTips();
    // Once the window is first up: the tips, when the options ask for them at start-up.
    void ShowTipsAtStart();

    // The page control and the sheets.
    Notebook& Pages() { return Get<Notebook>("pc1"); }
    int Sheet() const { return sheet_; }
    void pc1Change();                 // the sheet-change handler
    void ShowSheet(int index);        // the user clicks a tab
    Notebook* SheetNotebook(int sheet);
    std::string_view CurrentPageName() const;
    // Back/Next of a sheet (clicked is the Back or the Next button).
    void BackNext(int sheet, Button& clicked);
    void NewClick(int sheet);
    // Next shows "Print" on the last page not passed over, New is enabled there, Back is
    // disabled on the first; the page stays.
    void SettleButtons(int sheet);
    std::set<int> PageFilter(int sheet);
    void NotebookPageChanged(int sheet);
    void GoToSheetPage(int sheet, std::string_view page);

    // Visibility, modification and the header.
    void HV();
    void LogModify();
    void HVLog();
    enum class SyncDirection { ToHeader, ToControls };
    void SyncHeader(SyncDirection dir);

    // Tool and print binding, print enabling, the navigator.
    int ToolCode() const { return toolCode_; }
    void RefreshPrintActions();
    void SetNavTable(MemTable* table);
    MemTable* NavTable() const;
    void GridEnter(std::string_view grid);
    void GenInsert();
    void GenDelete();
    void GenPost();

    // The guide panel's text number for the place now shown.
    int32_t GuideNumber() const;
    // Refreshes the guide panel redWiz with the text of the place now shown (through its
    // guard); a text that cannot be read leaves the panel empty.
    void ShowGuideText();
    // The window's size, for the calendar's week numbers.
    void Resize(int width, int height);
    void RebuildNavigationTree();
    // The Plan sheet's master plan and skip-date menus with their buttons' captions.
    void RefreshPlanMenus();
    // The shared skip panel's button and menu, and what a choice there changes.
    void RefreshSkipMenu();
    void CalculatorSkipChosen(const SkipFileSelection& sel);
    void tvDblClick(const std::vector<int>& path);

    // Help; the control with the focus names the topic.
    void SetFocusedControl(std::string_view name) { focused_ = name; }
    std::string HelpFile() const;
    void acHelpExecute();
    // The manual at a topic; says so when the manual is missing or cannot be shown.
    void ShowHelpTopic(int topic);

    // Exit: true when the window may close.
    bool acExitExecute();
    // The window closed normally (after Exit's question): the recovery copy goes.
    void DocumentClosed();
    // Writes the recovery copy of a modified document when it is due; true when written.
    // The desktop calls it from a timer.
    bool RecoveryTick();
    std::optional<RecoveryClock::time_point> RecoveryDue() const;
    RecoveryKeeper* Recovery() { return recovery_.get(); }
    // At start: offers each copy a program that did not close normally left (newest first);
    // true when one was restored as the document.
    bool OfferRecovery();
    DialogFolders& Folders() { return *folders_; }
    // The modified mark was set or cleared (the desktop's title shows it).
    std::function<void(bool)> onModifiedChanged;
    std::function<void()> onClose;       // the desktop closes the window
    // What the print command of a sheet does; unset: the output wizard.
    std::function<void(int sheet)> onPrintSheet;
    // The sheet's printed report (kind 1) or its preview (kind 0); unset: the wizard offers no
    // printing yet.
    std::function<void(int sheet, int kind)> onPrintReport;
    // The PDF a sheet's report is printed to, in the export folder and named after the document
    // and the sheet; a chosen file's folder is remembered for the next export.
    std::string ReportPdfProposal(int sheet);
    void ReportPdfWritten(const std::string& file);
    // Adds the exports the desktop provides (web page, SYLK, clipboard) to the wizard's.
    std::function<void(OutputActions&)> exportActions;
    // The CSV export of the wizard's page: the save dialog, the stored name, the file, the launch.
    void ExportCsv(ToolRec& record, const TOutRunParam& params);
    // The web page or SYLK export of the wizard's pages, for the sheet.
    void ExportFile(ToolRec& record, SheetKind kind, ToolFile which);
    // The calendar export of the wizard's page (plan, chronology, repeat): the save dialog and
    // the file; rows without a date are left out and the user is told how many.
    void ExportCalendar(SheetKind kind, std::optional<int> reminderDays);
    // A chosen file name as the output record keeps it: contracted, at most 80 characters.
    std::string StoredFileName(const std::string& fileName) const;
    // The information window of a navigation entry (its rich hint); unset: TFdclnkhnt.
    std::function<void(const RichText&)> onShowHint;

    // Recent files and caption.
    void RefreshRecentMenu();
    void UpdateCaption();

    // Error messages of the sheets' calculations are shown once each.
    void ShowNotes();

private:
    void CreateControls();
    void CreateActions();
    void CreateNavigator();
    SheetView& View(int sheet) const { return *sheets_[static_cast<size_t>(sheet)]; }
    // The Sheet menu's tool and the print button while a sheet or grid is in use.
    void SetTool(const SheetTool& tool);
    void CreateSheetControls();
    // Each sheet's controls, created in the window's order.
    void CreateStartSheet();
    void CreateSkipPanel();
    void CreateIntervalSheet();
    void CreateMathSheet();
    void CreateCalendarSheet();
    void CreateMultipleSheet();
    void CreateRepeatSheet();
    void CreateChronologySheet();
    void CreatePlanSheet();
    void CreateBirthdaysSheet();
    void CreateVariousSheet();
    void CreateProRataSheet();
    void CreateNotesSheet();
    CheckBox& AddCheck(const char* name, const char* caption, std::string_view page);
    DateEdit& AddDate(const char* name, const char* caption, std::string_view page);
    NumberEdit& AddNumber(const char* name, const char* caption, std::string_view page, int decimals, double lo,
                          double hi);
    // A grid on its page, with the label of the skip-date file in force where its rows are dated.
    Grid& AddGrid(const char* name, std::string_view page, std::string stretch);
    void WireSheets();
    void WireDocumentHooks();
    void ApplyDateFormats();
    void SyncGridColumns();
    void RunGuarded(const std::function<void()>& f);
    void PrintSheet(int sheet);
    // The print layout for a sheet: on its own (Print hidden) or before a report.
    PrintLayoutResult ShowLayout(int sheet, unsigned hiddenTabs, unsigned hiddenControls, const Action* action);
    void PrintLayout();
    // The skip-dates editor that the skip-date menus, the skip-file button and Tools open.
    SkipEditor SkipDatesEditor();
    void EditSkipDateFiles();
    // Tools, General Options...: the dialog on the tab shown last; once applied, the window
    // takes the options again (date formats, days per year, first day of week, folders).
    void GeneralOptions();
    void OptionsApplied(int daysPerYearBefore);
    int optionsTab_ = 0;
    // The chronology entry editor: Tools, "&Edit", a double-click on the grid, Insert there.
    ChronologySheet::EditorCall ChronologyEditor();
    void EditChronology();
    void InsertChronologyEvent();
    // The master plan designer: Tools, the Plan sheet's button, master plan menu and Tools...
    void CreatePlanDesignerCommands();
    // adjust: the plan then takes the master plan current in the designer.
    void RunPlanDesignerOn(TPln& engine, bool adjust);
    // Tools, "Edit Place Coordinates...".
    void EditPlaces();
public:
    // A sheet's report (kind 1 printed, 0 previewed) after its print layout; nothing when the
    // layout is cancelled.
    void PrintReport(int sheet, int kind);
    // The document sheet a tab shows, for the sheets with a result and a report.
    static std::optional<SheetKind> SheetKindOf(int sheet);
    // The printer's smallest margins in millimetres (top, left, right, bottom); unset or none:
    // "Set Minimum Margins" is not offered.
    std::function<std::optional<std::array<double, 4>>()> printerMinimumMargins;
    // "Set Minimum Margins": the print layout's margins become the printer's smallest ones.
    void SetMinimumMargins();
    // Printing a rich text: the Notes sheet, a plan's merged text report; unset: nothing.
    std::function<void(const RichText&)> onPrintRichText;
private:
    void OpenRecent(const std::string& name);
    void WireDocumentLifecycle(const MainWindowSetup& setup);
    // The document name a recovery copy is kept under.
    std::string RecoveryName();
    // An export's save dialog, starting where the user last exported.
    std::optional<std::string> ChooseExportFile(FileDialogOptions dialog);
    void OpenDemo();
    void AfterDocumentChange();
    Action& NewAction(std::string name, std::string caption, std::string shortcut = {},
                      std::string category = {});
    void convertJG(int tag);
    void calculateEaster();
    MemTable* GridTable(std::string_view grid);

    std::unique_ptr<Tdmc> common_;
    std::unique_ptr<DocumentSession> session_;
    std::unique_ptr<Links> links_;
    std::vector<std::unique_ptr<FieldLabel>> fieldLabels_;
    std::unique_ptr<FieldRichEdit> birthdayNotes_;
    std::unique_ptr<TWizCtrl> wiz_;
    ReentryGuard guideGuard_;
    int32_t shownGuide_ = -1;
    UiServices& ui_;
    IniFile* userSettings_ = nullptr;
    IniFile* componentStore_ = nullptr;
    std::string commandLineDocument_;
    int sheet_ = shStart;
    int toolCode_ = 0;
    std::unique_ptr<TableNavigator> nav_;
    std::array<std::unique_ptr<SheetView>, kSheetCount> sheets_;
    std::vector<HeaderBinding> headerBindings_;   // controls named after header fields
    bool activated_ = false;
    bool tipsAtStart_ = false;
    bool syncing_ = false;
    bool loading_ = false;
    bool documentChanging_ = false;   // a document just opened or made: shown unmodified
    bool inSheetChange_ = false;
    std::string focused_;
    std::unique_ptr<DialogFolders> folders_;
    std::unique_ptr<RecoveryKeeper> recovery_;
    std::function<RecoveryClock::time_point()> clock_;
    bool restored_ = false;   // a recovery copy was restored at start: it stays modified
    std::vector<std::string> placeErrors_;   // place files that could not be read whole at start
};

}  // namespace clx

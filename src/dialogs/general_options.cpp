/*
 * Shows and edits the program's general options in a four-tab modal dialog: day and date choices
 * with a currency note, the list of extra data folders, and two grids bound straight to the option
 * tables. At construction the header, folder paths and five option tables are copied into a
 * snapshot, so Cancel restores them after any grid edit, Default or failed Apply. Apply stores any
 * pending row, copies the controls into the header and the folder list into paths, runs the save
 * callback and closes with Ok. RunGeneralOptions sets the calls in order: construct, load folders,
 * select tab, fill controls, activate, then show modally.
 */
#include "dialogs/general_options.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

#include "files/sectionstream.h"
#include "platform/fileio.h"
#include "platform/format.h"
#include "sheets/money.h"

namespace clx {

namespace {

namespace fs = std::filesystem;

// Index i names page i of the notebook, and Page() builds the parent path from these names, so
// this order has to match the tab indices.
constexpr std::array<const char*, kGeneralOptionsTabs> kTabNames{"tsGeneral", "tsFileLocations", "tsChronology",
                                                                 "tsRepeat"};
constexpr std::array<const char*, kGeneralOptionsTabs> kTabCaptions{"General", "File Locations", "Chronology",
                                                                    "Repeat"};
// These are items 1 to 3 of the date-entry combo; item 0 is the system's own format, so
// DateExampleText reads entry choice-1.
constexpr std::array<const char*, 3> kFixedDateFormats{"mm/dd/yyyy", "dd/mm/yyyy", "yyyy/mm/dd"};

// Copies the views into owned strings, the form SetItemTexts takes.
template <size_t N>
std::vector<std::string> Names(const std::array<std::string_view, N>& names) {
    return {names.begin(), names.end()};
}

// A control is placed on a tab by the path "pc1/<tab name>", so Page(2) gives "pc1/tsChronology";
// tab indexes the array unchecked and must lie in 0..kGeneralOptionsTabs-1.
std::string Page(int tab) { return std::string("pc1/") + kTabNames[static_cast<size_t>(tab)]; }

// A folder as it is listed: no blanks around it, no separator at its end ("/" itself kept).
std::string ListedFolder(std::string folder) {
    while (!folder.empty() && static_cast<unsigned char>(folder.front()) < 33) folder.erase(0, 1);
    while (!folder.empty() && static_cast<unsigned char>(folder.back()) < 33) folder.pop_back();
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    // Bytes below 33 are spaces and control characters, so "  /home/x//  " becomes "/home/x".
    return folder;
}

// Folder names compared as the program compares them: without regard to (ASCII) case.
bool SameFolderName(std::string_view a, std::string_view b) {
    // Both sides are trimmed first, so "Data/" and " data" compare equal.
    const std::string x = ListedFolder(std::string(a)), y = ListedFolder(std::string(b));
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i) {
        char p = x[i], q = y[i];
        // Only A to Z are folded; any other byte, including non-ASCII, must match exactly.
        if (p >= 'A' && p <= 'Z') p = static_cast<char>(p - 'A' + 'a');
        if (q >= 'A' && q <= 'Z') q = static_cast<char>(q - 'A' + 'a');
        if (p != q) return false;
    }
    return true;
}

// Chooses the item, or none when the stored value is not one of the list's.
void ShowChoice(ComboBox& box, int value) { box.SetItemIndex(value >= 0 && value < static_cast<int>(box.Items().size()) ? value : -1); }

// With nothing selected (-1) the stored byte stays as it was, so a value outside the list that
// ShowChoice showed as blank survives Apply unchanged.
void StoreChoice(const ComboBox& box, uint8_t& byte) {
    if (box.ItemIndex() >= 0) byte = static_cast<uint8_t>(box.ItemIndex());
}

// The option tables in file order, for the copy Cancel puts back.
std::array<MemTable*, 5> OptionTables(Options& o) { return {&o.taDaa, &o.taAno, &o.taFmt, &o.taRpt, &o.taWrd}; }

}  // namespace

// The text ends on the heading for additional folders, with nothing listed after it.
std::string PathSummaryText(const ProgramLocations& where) {
    return "Program files:\nExe=" + where.exe + "\nHelp=" + where.help + "\nSettings=" + where.settings +
           "\n\nStandard data folders:\nData=" + where.data + "\nRsc=" + where.rsc + "\n\nAdditional data folders:";
}

// What the options held when the dialog opened: Cancel puts it all back, whatever the grids,
// "Default" or a failed Apply changed meanwhile.
struct TFdcopt::Snapshot {
    // The header and paths are plain copies; tables holds one SectionStream image with the five
    // option tables as sections 1 to 5, in OptionTables order.
    OptionsHeader header{};
    std::vector<std::string> paths;
    std::vector<uint8_t> tables;
};

// The snapshot is taken before anything is built or loaded, so it is the options exactly as the
// caller passed them.
TFdcopt::TFdcopt(Options& options, UiServices& ui, GeneralOptionsSetup setup)
    : ModalWindow("TFdcopt"), options_(options), ui_(ui), setup_(std::move(setup)) {
    TakeSnapshot();
    Build();
}

TFdcopt::~TFdcopt() = default;

void TFdcopt::Build() {
    SetCaption(kGeneralOptionsCaption);
    Notebook& pc1 = Add<Notebook>("pc1", true);
    for (int i = 0; i < kGeneralOptionsTabs; ++i)
        pc1.AddPage(kTabNames[static_cast<size_t>(i)], kTabCaptions[static_cast<size_t>(i)]);

    // The toolbar: the navigator of the focused grid, then the dialog's own commands.
    Action& insert = AddCommand("acInsert", "Insert", "Ctrl+Ins", [this] { nav_->Insert(); });
    insert.SetHint("Add a row to the list you are in");
    Action& remove = AddCommand("acDelete", "Delete", "Ctrl+Del", [this] { nav_->Delete(); });
    remove.SetHint("Delete the selected row of the list you are in");
    Action& post = AddCommand("acPost", "Post", "", [this] { nav_->Post(); });
    post.SetHint("Store the row being typed");
    // The navigator is made from the three actions after they exist and before BuildGridTabs,
    // which registers grids with it; at first it has no table, since no grid has the focus.
    nav_ = std::make_unique<TableNavigator>(ui_, insert, remove, post);
    nav_->SetTable(nullptr);
    AddCommand("acDefault", "Default", "", [this] { RestoreDefaults(); })
        .SetHint("Put back the factory settings (you can still Cancel)");
    AddCommand("acHelp", "Help", "F1", [this] { Help(); });
    Button& cancel = Add<Button>("bbCancel");
    cancel.SetCaption("&Cancel");
    cancel.SetHint("Close and keep the options as they were");
    cancel.onClick = [this] { RunCommand([this] { Cancel(); }); };
    Button& apply = Add<Button>("bbApply");
    apply.SetCaption("Apply");
    apply.SetHint("Save these options and use them from now on");
    apply.onClick = [this] { RunCommand([this] { Apply(); }); };

    BuildGeneralTab();
    BuildFolderTab();
    BuildGridTabs();

    RichEdit& guide = Add<RichEdit>("redWiz");
    guide.SetReadOnly(true);
    guide.SetTag(-1);
    // The guide gets GuideNumber as a callback, so the text it shows follows whichever tab is
    // current.
    wiz_ = std::make_unique<TWizCtrl>(guide, nullptr, nullptr, [this] { return GuideNumber(); }, setup_.guideFolder);
    // A page is chosen only once all four pages and their controls exist.
    pc1.SetPageIndex(goGeneral);
    pc1.onPageChanged = [this] { TabChanged(); };
}

void TFdcopt::BuildGeneralTab() {
    auto group = [this](const char* name, const char* caption) {
        Panel& p = Add<Panel>(name);
        p.SetCaption(caption);
        p.SetParent(Page(goGeneral));
    };
    group("gbDpy", " Days per Year (for expressing days as years) ");
    ComboBox& dpy = Add<ComboBox>("dbcDpy");
    dpy.SetParent("gbDpy");
    dpy.SetItemTexts(Names(DaysPerYearNames()));
    dpy.SetHint("For more information click the field then press F1. Some parts of the program need to convert "
                "days to years. You can specify the conversion rate here.");
    dpy.SetHelpContext(kDaysPerYearHelpTopic);

    group("gbDEF", " Date Entry Format (in grids and other controls) ");
    ComboBox& def = Add<ComboBox>("edDEF");
    def.SetParent("gbDEF");
    // Index 0 is the system's format and 1 to 3 the fixed ones; header.dateEntryFormat stores this
    // index.
    def.SetItemTexts({SystemDateChoiceText(), kFixedDateFormats[0], kFixedDateFormats[1], kFixedDateFormats[2]});
    def.SetHint("How dates are typed and shown in every sheet");
    def.SetHelpContext(kDateFormatHelpTopic);
    // The example under the combo follows each change before anything is applied.
    def.onChange = [this] { ShowDateExample(); };
    Label& example = Add<Label>("laDateExample");
    example.SetParent("gbDEF");

    group("gbDow", " Day to display as first day of week in calendar ");
    ComboBox& dow = Add<ComboBox>("edCalDayOfWeek");
    dow.SetParent("gbDow");
    dow.SetItemTexts(Names(FirstDayOfWeekNames()));

    CheckBox& tips = Add<CheckBox>("cbShowTips");
    tips.SetCaption("Show tips at startup");
    tips.SetParent(Page(goGeneral));

    // Money has no option of its own: amounts follow the regional settings, and saying so here
    // is where a person looks for it.
    group("gbMoney", " Amounts ");
    Label& money = Add<Label>("laCurrency");
    money.SetParent("gbMoney");
    money.SetCaption(CurrencyText());
}

void TFdcopt::BuildFolderTab() {
    const std::string page = Page(goFileLocations);
    taPath_.AddField("Folder", FieldType::String, 4096);
    Button& add = Add<Button>("sbAddPath");
    add.SetCaption("Add");
    add.SetHint("Add a folder to the list: choose any file in it");
    add.SetParent(page);
    add.onClick = [this] { RunCommand([this] { AddFolder(); }); };
    Button& del = Add<Button>("sbDelPath");
    del.SetCaption("Delete");
    del.SetHint("Take the selected folder off the list (its files stay where they are)");
    del.SetParent(page);
    del.onClick = [this] { RunCommand([this] { DeleteFolder(); }); };
    Add<Label>("laPath").SetParent(page);
    Grid& list = Add<Grid>("lbPath");
    list.SetColumns({GridColumn::Of("Folder", "Folder", 60)});
    list.SetTable(&taPath_);
    // Read-only: rows change only through the Add and Delete buttons, which check each folder.
    list.SetReadOnly(true);
    list.SetStretchField("Folder");
    list.SetParent(page);
    // lbPath is not given to nav_ by AddGrid; entering it still records it as focused, which Help
    // reads.
    list.onEnter = [this] { SetFocusedControl("lbPath"); };
}

void TFdcopt::BuildGridTabs() {
    GridColumn approx = GridColumn::Of("Approx", "Approx", 5);
    approx.checkBox = true;
    Grid& fmt = Add<Grid>("dbgFmt");
    fmt.SetColumns({GridColumn::Of("Format", "Format", 20), approx});
    fmt.SetTable(&options_.taFmt);
    fmt.SetStretchField("Format");
    fmt.SetParent(Page(goChronology));
    Grid& ano = Add<Grid>("dbgAno");
    ano.SetColumns({GridColumn::Of("Format", "Description", 80)});
    ano.SetTable(&options_.taAno);
    ano.SetStretchField("Format");
    ano.SetParent(Page(goRepeat));
    // Each grid is registered with the navigator under its control name, so the toolbar acts on
    // its table while that grid is entered; the name is captured as an owned string.
    for (auto [name, table] : {std::pair{"dbgFmt", &options_.taFmt}, {"dbgAno", &options_.taAno}}) {
        nav_->AddGrid(name, *table);
        Get<Grid>(name).onEnter = [this, n = std::string(name)] { SetFocusedControl(n); };
    }
}

// Entries are trimmed as listed and blank ones are skipped; duplicates are not removed here, as
// only AddFolder checks them; the cursor ends on the first row.
void TFdcopt::LoadFolders(const std::vector<std::string>& folders) {
    taPath_.EmptyTable();
    for (const std::string& f : folders) {
        const std::string folder = ListedFolder(f);
        if (folder.empty()) continue;
        taPath_.Append();
        taPath_.FieldByName("Folder").SetString(folder);
        taPath_.Post();
    }
    taPath_.First();
}

std::vector<std::string> TFdcopt::Folders() const {
    std::vector<std::string> folders;
    // Rows are read by index through RowValues, so the grid's cursor does not move; a value that
    // is not a string is skipped.
    const int f = taPath_.FieldIndex("Folder");
    for (int i = 0; i < taPath_.RecordCount(); ++i)
        if (const auto* s = std::get_if<std::string>(&taPath_.RowValues(i)[static_cast<size_t>(f)]))
            folders.push_back(*s);
    return folders;
}

void TFdcopt::SelectTab(int tab) {
    // A tab out of range opens the General tab.
    Get<Notebook>("pc1").SetPageIndex(tab >= 0 && tab < kGeneralOptionsTabs ? tab : goGeneral);
}

// A page index below zero counts as the first tab.
int TFdcopt::Tab() const { return std::max(0, Get<Notebook>("pc1").PageIndex()); }

void TFdcopt::HeaderToControls(const OptionsHeader& header) {
    ShowChoice(Get<ComboBox>("dbcDpy"), header.daysPerYearType);
    ShowChoice(Get<ComboBox>("edDEF"), header.dateEntryFormat);
    ShowChoice(Get<ComboBox>("edCalDayOfWeek"), header.firstDayOfWeek);
    Get<CheckBox>("cbShowTips").SetChecked(header.ShowTips());
    // This comes after the combos are set, because the example reads edDEF's current item.
    ShowDateExample();
}

void TFdcopt::ControlsToHeader(OptionsHeader& header) const {
    StoreChoice(Get<ComboBox>("dbcDpy"), header.daysPerYearType);
    StoreChoice(Get<ComboBox>("edDEF"), header.dateEntryFormat);
    StoreChoice(Get<ComboBox>("edCalDayOfWeek"), header.firstDayOfWeek);
    header.SetShowTips(Get<CheckBox>("cbShowTips").Checked());
}

void TFdcopt::Activate() {
    // The summary is set on activation, not in Build, from the locations given in setup.
    Get<Label>("laPath").SetCaption(PathSummaryText(setup_.locations));
    ShowGuideText();
}

// The guide is numbered per tab in steps of 10: tab 2 gives kGeneralOptionsGuideBase + 20.
int32_t TFdcopt::GuideNumber() const { return kGeneralOptionsGuideBase + 10 * Tab(); }

void TFdcopt::ShowGuideText() {
    guideGuard_.Run([this] {
        try {
            wiz_->ShowGuideText();
        } catch (const std::exception&) {
            // The guide is a convenience: a text that cannot be read leaves the panel empty.
            Get<RichEdit>("redWiz").SetText(RichText{});
        }
    });
}

void TFdcopt::TabChanged() {
    // The grid that had the focus is on the tab just left.
    nav_->SetTable(nullptr);
    ShowGuideText();
}

void TFdcopt::SetFocusedControl(std::string_view name) {
    // The name is kept for Help, whether or not the navigator takes the control.
    focused_ = name;
    if (!nav_->GridEnter(name)) nav_->SetTable(nullptr);
}

std::string TFdcopt::SystemDateChoiceText() const {
    return "Use the system's setting (" + setup_.systemDateFormat + ")";
}

std::string TFdcopt::DateExampleText() const {
    const int choice = Get<ComboBox>("edDEF").ItemIndex();
    if (choice < 0) return "The stored choice is not one of these; dates follow the system's setting until you choose.";
    // Choice 2 gives "dd/mm/yyyy"; choice 0 gives the system's format from setup.
    const std::string format = choice >= 1 && choice <= 3 ? kFixedDateFormats[static_cast<size_t>(choice - 1)]
                                                          : setup_.systemDateFormat;
    std::string text = "Dates are typed and shown as " + format;
    // The example date is added only when setup gives a positive today.
    if (setup_.today > 0) text += ", for example " + FormatDateTime(format, setup_.today, setup_.locale);
    text += choice == 0 ? ", as your regional settings (LC_TIME) order them." : ".";
    return text;
}

void TFdcopt::ShowDateExample() { Get<Label>("laDateExample").SetCaption(DateExampleText()); }

std::string TFdcopt::CurrencyText() const {
    std::string example;
    try {
        // If formatting fails, the bare number is shown, so the label is always filled.
        example = MoneyText(1234.56, setup_.locale);
    } catch (const std::exception&) {
        example = "1234.56";
    }
    if (setup_.locale.currencySymbol.empty())
        return "Amounts are written without a currency symbol, for example " + example +
               ": your regional settings (LC_MONETARY) name no currency.";
    return "Amounts are written in the currency of your regional settings (LC_MONETARY), for example " + example +
           ". To use another currency, change that setting.";
}

// The checks run in this order: empty, missing, not a folder, unreadable, a standard data folder,
// already listed; an empty result means the folder is accepted.
std::string TFdcopt::FolderRefusal(const std::string& folder) const {
    if (folder.empty()) return "No folder was chosen.";
    std::error_code ec;
    // The error_code overload does not throw; a path that cannot be examined gives a status that
    // exists() reports as false.
    const fs::file_status st = fs::status(folder, ec);
    if (!fs::exists(st)) return "The folder " + folder + " does not exist, so it was not added.";
    if (!fs::is_directory(st)) return folder + " is not a folder, so it was not added.";
    // Opening an iterator tests that the folder can be read; a failure sets ec.
    fs::directory_iterator it(folder, ec);
    if (ec) return "The folder " + folder + " cannot be read (" + ec.message() + "), so it was not added.";
    if (SameFolderName(folder, setup_.locations.data) || SameFolderName(folder, setup_.locations.rsc))
        return "The folder " + folder + " is one of the program's standard data folders: its files are listed already.";
    for (const std::string& f : Folders())
        if (SameFolderName(folder, f)) return "The folder " + folder + " is in the list already.";
    return {};
}

void TFdcopt::AddFolder() {
    FileDialogOptions dialog;
    dialog.title = "Choose any file in the folder to add";
    dialog.filter = "All Files (*.*)|*.*";
    dialog.initialDir = setup_.locations.data;
    const std::optional<std::string> chosen = ui_.OpenFileDialog(dialog);
    if (!chosen) return;
    std::error_code ec;
    // A folder chosen as itself is taken as it is; a file gives the folder that holds it.
    const fs::path path(*chosen);
    // Picking "/data/x/a.txt" adds "/data/x"; the result is trimmed as listed before it is
    // checked.
    const std::string folder = ListedFolder(fs::is_directory(path, ec) ? path.string() : path.parent_path().string());
    if (const std::string why = FolderRefusal(folder); !why.empty()) {
        ui_.Error(why);
        return;
    }
    taPath_.Append();
    taPath_.FieldByName("Folder").SetString(folder);
    taPath_.Post();
}

void TFdcopt::DeleteFolder() {
    // An empty list is left alone, so Delete is never called with no current row.
    if (taPath_.IsEmpty()) return;
    taPath_.Delete();
}

void TFdcopt::RestoreDefaults() {
    const OptionsHeader before = options_.header;
    // No report means nothing was done, so neither the header nor the controls change.
    const std::optional<OptionsLoadReport> report = clx::RestoreDefaults(options_, setup_.factoryFile, ui_);
    if (!report) return;
    if (!report->Loaded()) {
        // The factory file could not be read (said already): the choices stay as they were.
        options_.header = before;
        return;
    }
    // Only the header is pushed back to the controls; the grids show their tables, and Cancel can
    // still bring back the snapshot.
    HeaderToControls(options_.header);
}

void TFdcopt::Help() {
    int topic = 0;
    // The focused control's help topic is used, falling back to the dialog's topic when it is 0;
    // with no help callback nothing happens.
    if (const Control* c = Find(focused_)) topic = c->HelpContext();
    if (setup_.help) setup_.help(topic ? topic : kGeneralOptionsHelpTopic);
}

void TFdcopt::Apply() {
    // A row the table refuses stops here, with its message, before anything is stored.
    options_.PostPending();
    ControlsToHeader(options_.header);
    // The stored paths are replaced wholesale, in list order.
    options_.paths = Folders();
    if (setup_.save) {
        try {
            // If saving fails, options_ already holds the new choices in memory and the window
            // stays open; Cancel still restores the snapshot.
            setup_.save(options_);
        } catch (const std::exception& e) {
            ui_.Error(std::string("The options could not be saved:|") + e.what() +
                      "|Your choices are still in the window: Apply again once the file can be written, or Cancel.");
            return;
        }
    }
    CloseWith(ModalResult::Ok);
}

void TFdcopt::Cancel() {
    RestoreSnapshot();
    CloseWith(ModalResult::Cancel);
}

void TFdcopt::CommandFailed(const std::exception& e) { ui_.Error(e.what()); }

void TFdcopt::TakeSnapshot() {
    snapshot_ = std::make_unique<Snapshot>();
    snapshot_->header = options_.header;
    snapshot_->paths = options_.paths;
    SectionStream stream;
    int32_t id = 1;
    // Section ids 1 to 5 follow OptionTables order; RestoreSnapshot reads them back with the same
    // ids in the same order.
    for (MemTable* t : OptionTables(options_)) stream.StreamSection(*t, id++, t->Name());
    snapshot_->tables = stream.TakeImage();
}

void TFdcopt::RestoreSnapshot() {
    if (!snapshot_) return;
    options_.header = snapshot_->header;
    options_.paths = snapshot_->paths;
    for (MemTable* t : OptionTables(options_))
        if (t->State() != TableState::Browse) t->Cancel();
    SectionStream stream(snapshot_->tables);
    int32_t id = 1;
    for (MemTable* t : OptionTables(options_)) {
        stream.StreamSection(*t, id++, t->Name());
        // Each restored table starts at its first row.
        t->First();
    }
}

GeneralOptionsOutcome RunGeneralOptions(Options& options, UiServices& ui, int tab, GeneralOptionsSetup setup) {
    // The snapshot is taken here, before folders, tab and header are loaded into the controls.
    TFdcopt dialog(options, ui, std::move(setup));
    dialog.LoadFolders(options.paths);
    dialog.SelectTab(tab);
    dialog.HeaderToControls(options.header);
    dialog.Activate();
    GeneralOptionsOutcome outcome;
    outcome.tab = dialog.Tab();
    // When the window cannot be shown, the outcome keeps the starting tab and applied stays false.
    if (!ui.ShowModal(dialog)) return outcome;
    outcome.tab = dialog.Tab();
    // A window shut by other means than its buttons is a cancel.
    if (!dialog.Closed()) dialog.Cancel();
    // Only Apply closes with Ok, so applied is true only when the options were stored.
    outcome.applied = dialog.Result() == ModalResult::Ok;
    return outcome;
}

}  // namespace clx

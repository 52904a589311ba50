/*
 * Builds and runs the places editor, which shows two grids over the caller's user and standard
 * place tables and a read-only page loaded from the links file. Each grid sits on its own page of
 * a notebook that GuidedDialog walks with Back, Next and New. A TableNavigator follows the grid of
 * the current page and carries out Insert, Delete and Post. Every command that stores or checks
 * data first posts any rows being typed through PostEdits. Write saves one table to one file and
 * reports its own failure, so Accept, Save and TestFormat only choose what to write and whether to
 * close.
 */
#include "dialogs/places_editor.h"

#include <array>
#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/places.h"
#include "files/placefile.h"
#include "platform/fileio.h"
#include "platform/richtext.h"

namespace clx {

namespace {

// Both arrays are indexed by llUser and llUpdated. Grid p is parented to page p, so dbgPlu sits on
// "User" and dbgPll on "Updated".
constexpr std::array<const char*, kPlacesEditorPages> kPageNames{"User", "Updated"};
constexpr std::array<const char*, kPlacesEditorPages> kGridNames{"dbgPlu", "dbgPll"};
// A message names at most this many rows; the rest are counted.
constexpr size_t kMostRowsNamed = 25;
// The page of links is a short text; anything far larger is not it.
constexpr uintmax_t kMaxLinksFileSize = 4u << 20;

// Both grids use the same layout, and OpenLayout rebuilds from here. The columns are place,
// longitude, latitude, then sign, hours and minutes under one group title, then the time zone.
std::vector<GridColumn> PlaceGridColumns() {
    std::vector<GridColumn> columns{GridColumn::Of("Place", "Place", 20), GridColumn::Of("Long", "Longitude", 8),
                                    GridColumn::Of("Lat", "Latitude", 8)};
    // The sign, hours and minutes share the group title above their own.
    const std::string group = std::string(kTimeGroupTitle) + "~";
    GridColumn sign = GridColumn::Of("PlusMinus", group + "+/-", 4);
    // The sign column stores 1 for "+" and -1 for "-", which IntAt later reads back as the sign
    // passed to PlaceRowProblems.
    sign.pickList = {{"+", 1}, {"-", -1}};
    sign.centred = true;
    columns.push_back(sign);
    columns.push_back(GridColumn::Of("Hours", group + "Hrs", 4));
    columns.push_back(GridColumn::Of("Mins", group + "Mins", 4));
    columns.push_back(GridColumn::Of(std::string(kPlaceZoneField), "Time Zone", 24));
    return columns;
}

// FieldIndex gives -1 for a field the table lacks. That case, and a cell holding something other
// than a string, both read as an empty string.
std::string TextAt(const std::vector<Value>& row, int field) {
    if (field < 0) return {};
    const auto* s = std::get_if<std::string>(&row[static_cast<size_t>(field)]);
    return s ? *s : std::string();
}

// Same rules as TextAt. A missing field or a non-integer cell reads as 0.
int64_t IntAt(const std::vector<Value>& row, int field) {
    if (field < 0) return 0;
    const auto* v = std::get_if<int64_t>(&row[static_cast<size_t>(field)]);
    return v ? *v : 0;
}

}  // namespace

TFWizLL::TFWizLL(MemTable& taPll, MemTable& taPlu, UiServices& ui, PlacesEditorSetup setup)
    : ModalWindow("TFWizLL"), taPll_(taPll), taPlu_(taPlu), ui_(ui), setup_(std::move(setup)) {
    Build();
}

TFWizLL::~TFWizLL() = default;

// The outer notebook pcPlaces holds the Places and World Coordinates pages. nbExpert is placed
// inside the Places page, and its two pages are the ones the guided walk steps through.
void TFWizLL::Build() {
    SetCaption(kPlacesEditorCaption);
    Notebook& tabs = Add<Notebook>("pcPlaces", true);
    tabs.AddPage("tsPlaces", "Places");
    tabs.AddPage("tsWorld", "World Coordinates");
    tabs.SetPageIndex(0);
    Notebook& nb = Add<Notebook>("nbExpert", true);
    nb.AddPage(kPageNames[llUser], "User");
    nb.AddPage(kPageNames[llUpdated], "Updated");
    nb.SetParent("pcPlaces/tsPlaces");

    AddCommand("acAccept", "Accept", "", [this] { Accept(); }).SetHint("Save your places and close");
    AddCommand("acSave", "&Save", "Ctrl+S", [this] { Save(); })
        .SetHint("Save your places and the standard places, and go on editing");
    AddCommand("acOpen", "Open", "", [this] { OpenLayout(); }).SetHint("Lay the lists out afresh");
    Action& insert = AddCommand("acInsert", "Insert", "Ctrl+Ins", [this] { nav_->Insert(); });
    Action& remove = AddCommand("acDelete", "Delete", "Ctrl+Del", [this] { nav_->Delete(); });
    Action& post = AddCommand("acPost", "Post", "", [this] { nav_->Post(); });
    AddCommand("acTestFormat", "Test Format", "", [this] { TestFormat(); }).SetHint(kTestFormatHint);
    AddCommand("acHelp", "&Help", "F1", [this] {
        if (setup_.help) setup_.help(kPlacesEditorHelpTopic);
    });
    AddCommand("acExit", "Cancel", "Alt+F4", [this] { Cancel(); })
        .SetHint("Close without writing the files; your changes stay until the program closes");
    nav_ = std::make_unique<TableNavigator>(ui_, insert, remove, post);

    // The order matches kPageNames and kGridNames: page 0 (User) shows taPlu and page 1 (Updated)
    // shows taPll.
    MemTable* tables[] = {&taPlu_, &taPll_};
    for (int p = 0; p < kPlacesEditorPages; ++p) {
        const std::string name = kGridNames[static_cast<size_t>(p)];
        Grid& g = Add<Grid>(name);
        g.SetColumns(PlaceGridColumns());
        g.SetTable(tables[p]);
        g.SetStretchField("Place");
        g.SetParent(std::string("nbExpert/") + kPageNames[static_cast<size_t>(p)]);
        nav_->AddGrid(name, *tables[p]);
        // Entering a grid tells the navigator which table the Insert, Delete and Post commands act
        // on.
        g.onEnter = [this, name] { nav_->GridEnter(name); };
    }

    RichEdit& links = Add<RichEdit>("redLinks");
    links.SetReadOnly(true);
    links.SetParent("pcPlaces/tsWorld");
    // The error_code form of exists is used, so a path that cannot be checked counts as absent and
    // does not throw out of Build.
    std::error_code ec;
    if (!setup_.placeLinksFile.empty() && std::filesystem::exists(setup_.placeLinksFile, ec)) {
        try {
            const std::vector<uint8_t> bytes = ReadFileBytes(setup_.placeLinksFile, kMaxLinksFileSize);
            // Reading is capped at kMaxLinksFileSize (4 << 20, that is 4,194,304 bytes). Text that
            // TryReadRtf cannot parse leaves the page blank.
            if (auto text = TryReadRtf(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())))
                links.SetText(*text);
        } catch (const std::exception&) {
            // The page is help text only: without it the places are edited all the same.
        }
    }

    const GuidedControls controls = AddGuidedControls(*this);
    Button& newButton = Add<Button>("sbExpertNew");
    newButton.SetCaption("New");
    nb.onPageChanged = [this] { PageChanged(); };
    GuidedDialog::Parts parts;
    parts.notebook = &nb;
    parts.back = &controls.back;
    parts.next = &controls.next;
    parts.newButton = &newButton;
    parts.lastPage = llUpdated;
    // The guide text shown for each step comes from GuideNumber, so changing the page formula
    // changes which guide files are read.
    walk_ = std::make_unique<GuidedDialog>(TWizCtrl(controls.guide, &controls.bar, &controls.step,
                                                    [this] { return GuideNumber(); }, setup_.guideFolder),
                                           parts);
    controls.back.onClick = [this] { RunCommand([this] { Step(StepDirection::Back); }); };
    controls.next.onClick = [this] { RunCommand([this] { Step(StepDirection::Next); }); };
    newButton.onClick = [this] { RunCommand([this] { walk_->New(); }); };
    // The first layout and the start of the walk go through RunCommand, so an exception here
    // reaches CommandFailed and is shown as an error instead of escaping the constructor.
    RunCommand([this] {
        OpenLayout();
        walk_->Start();
    });
}

// For example, the Updated page (index 1) gives 20000 + 10 x 1 = 20010.
int32_t TFWizLL::GuideNumber() const { return 20000 + 10 * Get<Notebook>("nbExpert").PageIndex(); }

void TFWizLL::Step(StepDirection direction) { walk_->Step(direction); }

// Out-of-range pages return before anything moves, which is how RunPlacesEditor's -1 leaves the
// walk where Build started it. Otherwise the method goes back to the first page and steps Back so
// the walk's place matches, then steps Next until the page is reached. Asking for page 1 takes one
// Next. The loop stops if a Next does not change the page, so a step that refuses to move cannot
// spin forever.
void TFWizLL::GoToPage(int page) {
    if (page < 0 || page >= kPlacesEditorPages) return;
    Notebook& nb = Get<Notebook>("nbExpert");
    nb.SetPageIndex(llUser);
    Step(StepDirection::Back);
    while (nb.PageIndex() < page) {
        const int before = nb.PageIndex();
        Step(StepDirection::Next);
        if (nb.PageIndex() == before) break;
    }
}

void TFWizLL::PageChanged() {
    const int p = Get<Notebook>("nbExpert").PageIndex();
    // A page index other than the two known pages leaves the navigator with no table.
    nav_->SetTable(p == llUser ? &taPlu_ : p == llUpdated ? &taPll_ : nullptr);
    // A page's tab clicked is a step too: the buttons follow it.
    if (walk_) walk_->StandardButtonRule(walk_->Place());
}

void TFWizLL::OpenLayout() {
    for (const char* name : kGridNames) {
        Grid& g = Get<Grid>(name);
        g.SetColumns(PlaceGridColumns());
    }
}

// The && short-circuits. If the user table refuses its pending row, the Updated table is not
// posted and the command stops.
bool TFWizLL::PostEdits() {
    return PostPending(taPlu_, ui_) && PostPending(taPll_, ui_);
}

// Directory creation failure is ignored through the error_code. If the folder is still missing,
// SavePlaceFile throws, and the catch below shows that error, naming the file.
bool TFWizLL::Write(const std::string& file, const MemTable& table) {
    try {
        const std::filesystem::path path(file);
        // The user's data folder may not exist before the first place is saved.
        std::error_code ec;
        if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
        SavePlaceFile(path, table);
        return true;
    } catch (const std::exception& e) {
        ui_.Error("The places could not be saved to the file|" + file + "|" + e.what() +
                  "|Your changes are still here: correct the problem and save again.");
        return false;
    }
}

void TFWizLL::Accept() {
    if (!PostEdits()) return;
    // Only the user's file is written here. The window closes only when that write succeeds.
    if (Write(setup_.userFile, taPlu_)) CloseWith(ModalResult::Ok);
}

bool TFWizLL::Save() {
    if (!PostEdits()) return false;
    // The two writes are separate statements, so the user file is still attempted when the
    // standard one fails, and each failure shows its own message.
    const bool standard = Write(setup_.standardFile, taPll_);
    const bool user = Write(setup_.userFile, taPlu_);
    return standard && user;
}

void TFWizLL::Cancel() {
    // The edits stay in the tables: a row still being typed is kept as leaving it would.
    for (MemTable* t : {&taPlu_, &taPll_}) {
        if (t->State() == TableState::Browse) continue;
        // A row that the table refuses to post is abandoned with Cancel, so the window can still
        // close.
        try {
            t->Post();
        } catch (const std::exception&) {
            t->Cancel();
        }
    }
    CloseWith(ModalResult::Cancel);
}

// Pending rows are posted first, so the rows being typed are also checked. A refused post returns
// an empty string and shows nothing further.
std::string TFWizLL::TestFormat() {
    if (!PostEdits()) return {};
    std::vector<std::string> bad;
    size_t rows = 0;
    const std::pair<const char*, MemTable*> pages[] = {{"User", &taPlu_}, {"Updated", &taPll_}};
    for (const auto& [page, table] : pages) {
        const MemTable& t = *table;
        // Field indices are looked up per table. A field missing from one table reads as empty or
        // 0 through TextAt and IntAt.
        const int place = t.FieldIndex("Place"), lon = t.FieldIndex("Long"), lat = t.FieldIndex("Lat");
        const int sign = t.FieldIndex("PlusMinus"), hours = t.FieldIndex("Hours"), mins = t.FieldIndex("Mins");
        const int zone = t.FieldIndex(std::string(kPlaceZoneField));
        // rows counts every record of both tables, good or bad, for the all-valid message.
        for (int r = 0; r < t.RecordCount(); ++r, ++rows) {
            const std::vector<Value>& row = t.RowValues(r);
            const std::vector<std::string> problems =
                PlaceRowProblems(TextAt(row, lon), TextAt(row, lat), IntAt(row, sign), IntAt(row, hours),
                                 IntAt(row, mins), TextAt(row, zone));
            if (problems.empty()) continue;
            std::string name = TextAt(row, place);
            // An unnamed third row shows as "row 3 (no name)". A named one shows in double quotes.
            name = name.empty() ? "row " + std::to_string(r + 1) + " (no name)" : "\"" + name + "\"";
            std::string line = std::string(page) + " " + name + ": ";
            for (size_t i = 0; i < problems.size(); ++i) line += (i ? "; " : "") + problems[i];
            bad.push_back(std::move(line));
        }
    }
    std::string text;
    if (bad.empty()) {
        text = rows == 0 ? "There are no places to test."
                         : "All " + std::to_string(rows) + " places have their coordinates in a valid format.";
        ui_.Information(text, "Test Format");
        return text;
    }
    text = bad.size() == 1 ? "This place needs correcting:" : std::to_string(bad.size()) + " places need correcting:";
    // The '|' characters split the message into lines. With 30 bad rows, the first 25 are named
    // and "... and 5 more." follows.
    for (size_t i = 0; i < bad.size() && i < kMostRowsNamed; ++i) text += "|" + bad[i];
    if (bad.size() > kMostRowsNamed) text += "|... and " + std::to_string(bad.size() - kMostRowsNamed) + " more.";
    text += "|Write coordinates as decimal degrees (51.5072, -0.1276) or as degrees and minutes with N, S, E or W "
            "(51\u00B030'N, 0\u00B007'W).";
    ui_.Error(text);
    return text;
}

void TFWizLL::CommandFailed(const std::exception& e) { ui_.Error(e.what()); }

bool RunPlacesEditor(MemTable& taPll, MemTable& taPlu, UiServices& ui, PlacesEditorSetup setup, int page) {
    TFWizLL editor(taPll, taPlu, ui, std::move(setup));
    editor.GoToPage(page);
    // true only when the desktop showed the window and it was closed through Accept, the only path
    // that closes with Ok.
    return ui.ShowModal(editor) && editor.Result() == ModalResult::Ok;
}

}  // namespace clx

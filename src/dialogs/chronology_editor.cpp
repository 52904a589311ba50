/*
 * Runs a modal editor for a chronology sheet's events and zones. The constructor builds the
 * controls, observes both tables and calls Refresh, which copies the current event row into the
 * controls. Control edits go through RunCommand and Put, which open the event row for insert or
 * edit, write one field and refresh. TryPost stores a row; when it is refused, TryPost shows the
 * reason and leaves the row in edit. Target picks the zones table on the zones page and the events
 * table otherwise, so Insert, Delete, Post, Undo and moving act on the page shown. The refreshing_
 * flag keeps Refresh from writing back into the row.
 */
#include "dialogs/chronology_editor.h"

#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "platform/format.h"
#include "platform/time_zone.h"

namespace clx {

namespace {

// The notebook's name; the page paths are "pcChr/tsEvent" and "pcChr/tsZones".
constexpr const char* kTabs = "pcChr";
constexpr const char* kEventTab = "tsEvent";
constexpr const char* kZonesTab = "tsZones";
std::string EventPage() { return std::string(kTabs) + "/" + kEventTab; }
std::string ZonesPage() { return std::string(kTabs) + "/" + kZonesTab; }

// The style boxes and their fields, shown only while "Print" is ticked.
struct StyleBox {
    const char* name;
    const char* caption;
    const char* field;
};
// Each entry holds a control name, a caption and the event field it writes. Build, Refresh and
// ApplyVisibility loop over the same list.
constexpr StyleBox kStyleBoxes[] = {{"cbRed", "Red", "Red"},
                                    {"cbBold", "Bold", "pBold"},
                                    {"cbItalic", "Italic", "pItalic"},
                                    {"cbStrikeout", "Strikeout", "pStrikeout"},
                                    {"cbUnderline", "Underline", "pUnderline"}};

// A refused row's reason, in the words a person can act on.
std::string RefusalText(const std::exception& e) {
    if (const auto* z = dynamic_cast<const UnknownTimeZoneError*>(&e)) return z->what();
    return e.what();
}

}  // namespace

TFChrDet::TFChrDet(ChronologySheet& sheet, const SheetContext& ctx, UiServices& ui, ChronologyEditorSetup setup)
    : ModalWindow("TFChrDet"), sheet_(sheet), ctx_(ctx), ui_(ui), setup_(std::move(setup)),
      chr_(sheet.Events()), zon_(sheet.Zones()) {
    // The controls must exist before Refresh reads them through Get, so Build comes first and
    // Refresh last.
    Build();
    chr_.AddObserver(this);
    zon_.AddObserver(this);
    Refresh();
}

TFChrDet::~TFChrDet() {
    // Unregisters from both tables so they stop notifying this window once it is destroyed.
    chr_.RemoveObserver(this);
    zon_.RemoveObserver(this);
}

void TFChrDet::Build() {
    SetCaption(kChronologyEditorCaption);
    AddCommand("acInsert", "Insert", "Ctrl+Ins", [this] { InsertRow(); }).SetHint("Insert a new row");
    AddCommand("acUndo", "Undo", "", [this] { UndoRow(); }).SetHint("Drop the changes to this row");
    AddCommand("acDelete", "Delete", "Ctrl+Del", [this] { DeleteRow(); }).SetHint("Delete this row");
    AddCommand("acPost", "Post", "", [this] { PostRow(); }).SetHint("Store this row");
    // MoveRow codes: 0 first, 1 prior, 2 next, anything else last.
    AddCommand("acFirst", "First", "", [this] { MoveRow(0); }).SetHint("First row");
    AddCommand("acPrior", "Prior", "", [this] { MoveRow(1); }).SetHint("Previous row");
    AddCommand("acNext", "Next", "", [this] { MoveRow(2); }).SetHint("Next row");
    AddCommand("acLast", "Last", "", [this] { MoveRow(3); }).SetHint("Last row");
    AddCommand("acHelp", "&Help", "F1", [this] {
        if (setup_.help) setup_.help(kChronologyEditorHelpTopic);
    });
    AddCommand("acExit", "Exit", "", [this] { Exit(); }).SetHint("Store this row and close");

    Notebook& tabs = Add<Notebook>(kTabs, true);
    tabs.AddPage(kEventTab, "Event Details");
    tabs.AddPage(kZonesTab, "Time Zones");
    // Changing page refreshes, because Target, and with it the state of Post, Undo and Delete,
    // depends on the page shown.
    tabs.onPageChanged = [this] { Refresh(); };

    const std::string event = EventPage();
    DateEdit& date = Add<DateEdit>("edDate");
    date.SetCaption("Date");
    date.SetDisplayFormat(ctx_.dateEntryFormat);
    date.SetHint("Enter date in format " + ctx_.dateEntryFormat);
    date.SetParent(event);
    date.onChange = [this, &date] {
        // The date is written through Put, which first opens the row for insert or edit.
        RunCommand([this, &date] { Put([&](MemTable& t) { t.FieldByName("Date").SetDateTime(date.Value()); }); });
    };
    // Picking from the drop-down calendar stores the date the same way as typing.
    date.onCloseUp = date.onChange;

    Edit& time = Add<Edit>("edTime");
    time.SetCaption("Time");
    time.SetMaxLength(6);   // "-10:00"; a plain time of day is five
    time.SetHint("Time of day as hh:mm (24 hours)");
    time.SetParent(event);
    time.onChange = StoreText("Time", [&time] { return time.Text(); });

    ComboBox& zone = Add<ComboBox>("cbZone");
    zone.SetCaption("Time Zone");
    zone.SetHint("The time zone the time is in; \"Local Time\" is the time here");
    zone.SetParent(event);
    zone.onChange = [this, &zone] {
        // An empty selection stores nothing.
        if (const std::optional<int> v = zone.Value()) RunCommand([this, v] { ChooseZone(*v); });
    };

    Label& explain = Add<Label>("laExplain");
    explain.SetParent(event);

    Edit& name = Add<Edit>("edName");
    name.SetCaption("Event Description");
    name.SetParent(event);
    name.SetGeometry({0, 0, 0, 520});
    name.SetMultiLine(true);
    name.onChange = StoreText("Name", [&name] { return name.Text(); });
    Edit& memo = Add<Edit>("edMemo");
    memo.SetCaption("Footnote");
    memo.SetParent(event);
    memo.SetGeometry({0, 0, 0, 520});
    memo.SetMultiLine(true);
    memo.onChange = StoreText("Memo", [&memo] { return memo.Text(); });
    memo.onExit = [this] {
        // The Closed() check keeps leaving the footnote from inserting a row while the window
        // closes.
        if (!Closed() && Get<CheckBox>("cbAutoInsert").Checked()) RunCommand([this] { AutoInsert(); });
    };

    CheckBox& approx = Add<CheckBox>("cbApprox");
    approx.SetCaption("Approximate");
    approx.SetParent(event);
    approx.onClick = StoreFlag("Approx", [&approx] { return approx.Checked(); });

    Label& formatLabel = Add<Label>("laPrintFormat");
    formatLabel.SetCaption("Print Format:");
    formatLabel.SetParent(event);
    Menu& formats = Add<Menu>("pumFormat");
    Button& format = Add<Button>("sbFormat");
    format.SetDropDown(&formats);
    format.SetHint("Printed date format for \r\ncurrently selected row.\r\nClick to select.");
    format.SetParent(event);

    ComboBox& custom = Add<ComboBox>("cbCustom");
    custom.SetCaption("Custom");
    custom.SetEditable(true);
    custom.SetItemTexts({kCustomSuggestions[0], kCustomSuggestions[1]});
    custom.SetParent(event);
    custom.onChange = StoreText("CustomDateText", [&custom] { return custom.Text(); });

    Panel& print = Add<Panel>("gbPrint");
    print.SetCaption(" Printing ");
    print.SetParent(event);
    CheckBox& printBox = Add<CheckBox>("cbPrint");
    printBox.SetCaption("Print");
    printBox.SetParent("gbPrint");
    printBox.onClick = StoreFlag("Print", [&printBox] { return printBox.Checked(); });
    for (const StyleBox& s : kStyleBoxes) {
        CheckBox& b = Add<CheckBox>(s.name);
        b.SetCaption(s.caption);
        b.SetParent("gbPrint");
        b.onClick = StoreFlag(s.field, [&b] { return b.Checked(); });
    }

    CheckBox& autoInsert = Add<CheckBox>("cbAutoInsert");
    autoInsert.SetCaption("Auto Insert");
    autoInsert.SetHint("If ticked then a new record will be inserted \r\nwhen you Tab out of the Footnote memo box.");
    autoInsert.SetParent(event);
    // Auto Insert is kept in the document header, not in a row. Ticking it marks the document
    // modified. Without a header the box is neither loaded nor saved.
    if (ctx_.header) autoInsert.SetChecked(ctx_.header->Get(hdr::cbChrAutoInsert));
    autoInsert.onClick = [this, &autoInsert] {
        if (ctx_.header) {
            ctx_.header->Set(hdr::cbChrAutoInsert, autoInsert.Checked());
            ctx_.MarkModified();
        }
    };


    // The zone "here": the clocks every event's time is turned into.
    ComboBox& here = Add<ComboBox>("cbHereZone");
    here.SetCaption("Times here follow");
    here.SetHint("The time zone of this chronology's own clocks; the computer's unless you choose one");
    here.SetParent(ZonesPage());
    here.SetGeometry({0, 0, 0, 420});
    // Value 0 is the computer's zone, and database zone i has value i + 1. ShowHereZone uses the
    // same offset.
    std::vector<ComboItem> zones{{"This computer's time zone (" + ctx_.SystemZone() + ")", 0}};
    const std::vector<std::string>& ids = TimeZoneIds();
    for (size_t i = 0; i < ids.size(); ++i) zones.push_back({ids[i], static_cast<int>(i) + 1});
    here.SetItems(std::move(zones));
    here.onChange = [this, &here] {
        const std::optional<int> v = here.Value();
        if (!v) return;
        RunCommand([this, v] {
            // Value 0 stores an empty zone, meaning the computer's own.
            sheet_.SetHereZone(*v == 0 ? std::string() : TimeZoneIds().at(static_cast<size_t>(*v - 1)));
            Refresh();
        });
    };

    // The places list's zones, by region ("America", "Europe"...), the user's own first.
    if (!setup_.placeZones.empty()) {
        Menu& places = Add<Menu>("pumZonePlaces");
        std::vector<MenuItem> items;
        auto entry = [this](const PlaceZone& p) {
            MenuItem m;
            m.caption = p.place + " (" + p.zone + ")";
            // Each item keeps its own copy of the place it adds.
            m.onClick = [this, p] { RunCommand([this, &p] { AddPlaceZone(p); }); };
            return m;
        };
        std::map<std::string, std::vector<MenuItem>> regions;
        for (const PlaceZone& p : setup_.placeZones) {
            // The user's own places go at the top. The rest are grouped by the text before the
            // first slash, so "Europe/Paris" goes under "Europe", and a zone without a slash goes
            // under its whole name. std::map orders the regions alphabetically.
            if (p.user) items.push_back(entry(p));
            else regions[p.zone.substr(0, p.zone.find('/'))].push_back(entry(p));
        }
        // A separator is added only when both parts have entries.
        if (!items.empty() && !regions.empty()) items.push_back(MenuItem{{}, "-"});
        for (auto& [region, entries] : regions) {
            MenuItem sub;
            sub.caption = region;
            sub.items = std::move(entries);
            items.push_back(std::move(sub));
        }
        places.SetItems(std::move(items));
        Button& add = Add<Button>("sbZonePlaces");
        add.SetCaption("Add a Zone from the Places List");
        add.SetHint("Adds a place of the places list with its time zone (Tools, Edit Place Coordinates...)");
        add.SetDropDown(&places);
        add.SetParent(ZonesPage());
    }

    // The zones: a place, the fixed adjustment, the time zone of the database it follows.
    Label& zonesIntro = Add<Label>("laZones");
    zonesIntro.SetCaption(
        "Name each place the events happen in. Give it a time zone of the database (America/New_York, "
        "Australia/Sydney) and each event's time here follows that zone's clocks on the event's own date, "
        "summer time included; without one the fixed adjustment is added.");
    zonesIntro.SetParent(ZonesPage());
    Grid& grid = Add<Grid>("dbgZon");
    std::vector<GridColumn> columns;
    // Columns come from ZoneColumns for the locale. Hidden columns stay in the grid, marked not
    // visible.
    for (const SheetColumn& c : ZoneColumns(ctx_.locale)) {
        GridColumn g = GridColumn::Of(c.field, c.title, c.width, c.displayFormat);
        g.visible = c.visible;
        columns.push_back(g);
    }
    grid.SetColumns(std::move(columns));
    grid.SetTable(&zon_);
    grid.SetStretchField("Location");
    grid.SetParent(ZonesPage());
}

const std::string& TFChrDet::Explanation() const { return Get<Label>("laExplain").Caption(); }

MemTable& TFChrDet::Target() {
    return Get<Notebook>(kTabs).PageName() == kZonesTab ? zon_ : chr_;
}

void TFChrDet::Refresh() {
    // Done clears the flag on every exit, including a throw while reading a field.
    if (refreshing_) return;
    refreshing_ = true;
    struct Done {
        bool& f;
        ~Done() { f = false; }
    } done{refreshing_};

    // A row counts when the table has rows, or when an empty table holds a row being inserted, so
    // a first event shows its fields while it is typed.
    const bool hasRow = !chr_.IsEmpty() || chr_.State() == TableState::Insert;
    auto field = [&](const char* f) { return chr_.FieldByName(f); };
    Get<DateEdit>("edDate").SetValue(hasRow ? field("Date").AsDateTime() : 0);
    Get<Edit>("edTime").SetText(hasRow ? field("Time").AsString() : std::string());
    Get<Edit>("edName").SetText(hasRow ? field("Name").AsString() : std::string());
    Get<Edit>("edMemo").SetText(hasRow ? field("Memo").AsString() : std::string());
    Get<CheckBox>("cbApprox").SetChecked(hasRow && field("Approx").AsBoolean());
    Get<CheckBox>("cbPrint").SetChecked(hasRow && field("Print").AsBoolean());
    for (const StyleBox& s : kStyleBoxes) Get<CheckBox>(s.name).SetChecked(hasRow && field(s.field).AsBoolean());
    ComboBox& custom = Get<ComboBox>("cbCustom");
    const std::string customText = hasRow ? field("CustomDateText").AsString() : std::string();
    // The custom box is written only when its text differs from the stored text, so a refresh
    // leaves matching text untouched.
    if (custom.Text() != customText) custom.SetText(customText);
    BuildZoneChoice();
    BuildFormatMenu();
    ShowHereZone();
    Get<Label>("laExplain").SetCaption(hasRow ? sheet_.ExplainEvent() : std::string());
    ApplyVisibility();
}

void TFChrDet::ApplyVisibility() {
    const bool hasRow = !chr_.IsEmpty() || chr_.State() == TableState::Insert;
    // With no row, the general format is assumed, so the custom box is hidden.
    const int code = hasRow ? static_cast<int>(chr_.FieldByName("iFormat").AsInteger()) : kFormatGeneral;
    Get<ComboBox>("cbCustom").SetVisible(code == kFormatCustom);
    Button& format = Get<Button>("sbFormat");
    std::string caption = hasRow ? sheet_.ChrDateText(false, code) : std::string();
    format.SetCaption(caption.empty() ? "(no printed date)" : caption);
    Get<Edit>("edTime").SetVisible(setup_.useTime);
    // The zone choice and the zones page need both times and zones to be in use.
    const bool zones = setup_.useTime && setup_.useZones;
    Get<ComboBox>("cbZone").SetVisible(zones);
    Notebook& tabs = Get<Notebook>(kTabs);
    tabs.SetPageVisible(tabs.PageIndexOf(kZonesTab), zones);
    const bool print = Get<CheckBox>("cbPrint").Checked();
    for (const StyleBox& s : kStyleBoxes) Get<CheckBox>(s.name).SetVisible(print);
    // Post and Undo are enabled only while the target row is inserted or edited. Delete is also
    // enabled when the table holds stored rows.
    const bool editing = Target().State() != TableState::Browse;
    Get<Action>("acPost").SetEnabled(editing);
    Get<Action>("acUndo").SetEnabled(editing);
    Get<Action>("acDelete").SetEnabled(editing || !Target().IsEmpty());
}

void TFChrDet::BuildZoneChoice() {
    // Local time is item 0, and the other items carry the zone's iZone. Rows with no id or an id
    // of 0 are left out, and a missing name gives an empty caption.
    std::vector<ComboItem> items{{kLocalTimeName, 0}};
    const int64_t current = !chr_.IsEmpty() || chr_.State() == TableState::Insert
                                ? chr_.FieldByName("iZone").AsInteger()
                                : 0;
    for (int r = 0; r < zon_.RecordCount(); ++r) {
        const std::vector<Value>& v = zon_.RowValues(r);
        const auto* id = std::get_if<int64_t>(&v[static_cast<size_t>(zon_.FieldIndex("iZone"))]);
        const auto* name = std::get_if<std::string>(&v[static_cast<size_t>(zon_.FieldIndex("Location"))]);
        if (id && *id != 0) items.push_back({name ? *name : std::string(), static_cast<int>(*id)});
    }
    ComboBox& zone = Get<ComboBox>("cbZone");
    // The items are replaced only when they changed.
    if (zone.Items() != items) zone.SetItems(std::move(items));
    // A zone deleted meanwhile shows as the local time the row falls back to.
    if (!zone.SetValue(static_cast<int>(current))) zone.SetValue(0);
}

void TFChrDet::BuildFormatMenu() {
    std::vector<MenuItem> items;
    const bool hasRow = !chr_.IsEmpty() || chr_.State() == TableState::Insert;
    const int current = hasRow ? static_cast<int>(chr_.FieldByName("iFormat").AsInteger()) : kFormatGeneral;
    const TDateTime date = hasRow ? chr_.FieldByName("Date").AsDateTime() : ctx_.Today();
    auto item = [&](std::string caption, int code) {
        MenuItem m;
        // A negative code gets an "n" suffix, so codes -2 and 2 give "miFormat2n" and "miFormat2".
        m.name = "miFormat" + std::to_string(code < 0 ? -code : code) + (code < 0 ? "n" : "");
        m.caption = std::move(caption);
        m.checked = code == current;
        m.onClick = [this, code] { RunCommand([this, code] { ChooseFormat(code); }); };
        items.push_back(std::move(m));
    };
    auto plain = [](const char* name, const char* caption) {
        MenuItem m;
        m.name = name;
        m.caption = caption;
        return m;
    };
    auto separator = [&] { items.push_back(plain("", "-")); };
    auto text = [&](const std::string& pattern) {
        try {
            // A sample is drawn only for a date above 0. A pattern that fails to format gives
            // empty text instead of an error.
            return date > 0 ? FormatDateTime(pattern, date, ctx_.locale) : std::string();
        } catch (const std::exception&) {
            return std::string();
        }
    };
    item("Custom", kFormatCustom);
    separator();
    item(text(ctx_.dateEntryFormat), kFormatGeneral);
    item(text(ctx_.dateDisplayFormat), kFormatDisplay);
    item(text(ctx_.locale.longDateFormat), kFormatLong);
    if (const MemTable* fmt = setup_.taFmt; fmt && fmt->FieldIndex("Format") >= 0) {
        // Formats the built-in entries already give are left out.
        for (int r = 0; r < fmt->RecordCount(); ++r) {
            const std::vector<Value>& v = fmt->RowValues(r);
            const auto* pattern = std::get_if<std::string>(&v[static_cast<size_t>(fmt->FieldIndex("Format"))]);
            // Rows whose Format is not text, or equals the locale's short or long date format, are
            // skipped.
            if (!pattern || *pattern == ctx_.locale.shortDateFormat || *pattern == ctx_.locale.longDateFormat) continue;
            const int64_t rec = fmt->RowRecordId(r);
            const std::string shown = text(*pattern);
            // The record id is shown plus one but stored as it is: record 0 is listed as "1. " and
            // its sample, and choosing it stores 0.
            item(fmt::format("{}. {}", rec + 1, shown.empty() ? "<blank>" : shown), static_cast<int>(rec));
        }
    }
    separator();
    MenuItem fileDefault = plain("miSetFileDefault", "Set File Default Format");
    fileDefault.onClick = [this] {
        RunCommand([this] {
            // Does nothing when there is no row.
            if (!chr_.IsEmpty() || chr_.State() == TableState::Insert)
                sheet_.SetFileDefaultFormat(static_cast<int>(chr_.FieldByName("iFormat").AsInteger()));
        });
    };
    items.push_back(std::move(fileDefault));
    if (setup_.settingsFile) {
        MenuItem general = plain("miSetGeneralDefault", "Set General Default");
        general.onClick = [this] {
            RunCommand([this] {
                if (chr_.IsEmpty() && chr_.State() != TableState::Insert) return;
                // The general default goes into the settings file, which is saved at once.
                setup_.settingsFile->WriteInteger(kChrSettingsSection, kChrDateFormatKey,
                                                  static_cast<int>(chr_.FieldByName("iFormat").AsInteger()));
                setup_.settingsFile->Save();
            });
        };
        items.push_back(std::move(general));
    }
    separator();
    items.push_back(plain("miFormatCancel", "Cancel"));
    Menu& menu = Get<Menu>("pumFormat");
    menu.SetItems(std::move(items));
}

ClickHandler TFChrDet::StoreText(const char* field, std::function<std::string()> text) {
    // The field name is kept as a pointer, so it must outlive the handler; the string literals
    // passed in Build do.
    return [this, field, text = std::move(text)] {
        RunCommand([&] { Put([&](MemTable& t) { t.FieldByName(field).SetString(text()); }); });
    };
}

ClickHandler TFChrDet::StoreFlag(const char* field, std::function<bool()> flag) {
    return [this, field, flag = std::move(flag)] {
        RunCommand([&] { Put([&](MemTable& t) { t.FieldByName(field).SetBoolean(flag()); }); });
    };
}

void TFChrDet::Put(const std::function<void(MemTable&)>& set) {
    // A change raised while Refresh loads the controls is ignored, so loading a row never writes
    // it back.
    if (refreshing_) return;
    {
        // The table's news of the row going into editing must not put the stored values back
        // into the control before what was typed there is in the row.
        refreshing_ = true;
        struct Done {
            bool& f;
            ~Done() { f = false; }
        } done{refreshing_};
        // An empty table in browse gets a new row, so typing into an empty chronology starts the
        // first event. A browsed row goes into edit, and a row already inserting or editing is
        // written as it is.
        if (chr_.IsEmpty() && chr_.State() == TableState::Browse) chr_.Insert();
        else if (chr_.State() == TableState::Browse) chr_.Edit();
        set(chr_);
        // Any stored value marks the inserted row as touched, so AutoInsert and closing keep it.
        untouchedInsert_ = false;
    }
    Refresh();
}

void TFChrDet::ChooseFormat(int code) {
    Put([code](MemTable& t) { t.FieldByName("iFormat").SetInteger(code); });
}

void TFChrDet::ChooseZone(int64_t iZone) {
    // A zone change raised during a refresh is ignored.
    if (refreshing_) return;
    Put([&](MemTable& t) {
        // A zone deleted meanwhile leaves the row's zone as it was; the row is stored all the same.
        if (iZone == 0 || !ZoneName(zon_, iZone).empty()) t.FieldByName("iZone").SetInteger(iZone);
    });
    // Choosing a zone posts the row at once. A refused post leaves the row in edit, with the
    // reason shown.
    TryPost(chr_);
}

bool TFChrDet::TryPost(MemTable& t) {
    // A table in browse has nothing to post and counts as stored.
    if (t.State() == TableState::Browse) return true;
    try {
        t.Post();
    } catch (const TableAbort&) {
        return false;
    } catch (const std::exception& e) {
        // The row stays as typed, still being edited, so the person can put it right.
        Refresh();
        ui_.Error(RefusalText(e), kChronologyEditorCaption);
        return false;
    }
    Refresh();
    return true;
}

void TFChrDet::InsertRow() {
    MemTable& t = Target();
    if (!TryPost(t)) return;
    try {
        t.Insert();
        // Only a new event row is marked untouched and gives the date box focus. A new zone row is
        // edited in the grid.
        if (&t == &chr_) {
            untouchedInsert_ = true;
            Get<DateEdit>("edDate").TakeFocus();
        }
    } catch (const std::exception& e) {
        // A failed insert cancels the half-made row before the error is shown.
        if (t.State() == TableState::Insert) t.Cancel();
        ui_.Error(e.what(), kChronologyEditorCaption);
    }
    Refresh();
}

void TFChrDet::AutoInsert() {
    // Leaving the footnote of a new row nobody typed in yet does not store an empty event.
    if (chr_.State() == TableState::Insert && untouchedInsert_) {
        Get<DateEdit>("edDate").TakeFocus();
        return;
    }
    InsertRow();
}

void TFChrDet::AddPlaceZone(const PlaceZone& place) {
    if (!TryPost(zon_)) return;
    int32_t id = 0;
    // Looks for a zone row that already follows the same database zone, stopping at the first
    // match. A new row is added only when none is found, so choosing a place twice gives one row.
    for (int r = 1; r <= zon_.RecordCount() && !id; ++r) {
        zon_.SetRecNo(r);
        if (zon_.FieldByName(kZoneTimeZoneField).AsString() == place.zone) id = static_cast<int32_t>(zon_.FieldByName("iZone").AsInteger());
    }
    if (!id) id = sheet_.AddZone(place.place, place.zone);
    // Moves the cursor to that zone's row so the grid shows it.
    for (int r = 1; r <= zon_.RecordCount(); ++r) {
        zon_.SetRecNo(r);
        if (zon_.FieldByName("iZone").AsInteger() == id) break;
    }
    Refresh();
}

void TFChrDet::DropUntouchedInsert() {
    // Only an inserted row with nothing typed in it is dropped.
    if (chr_.State() == TableState::Insert && untouchedInsert_) chr_.Cancel();
}

void TFChrDet::ShowHereZone() {
    ComboBox& here = Get<ComboBox>("cbHereZone");
    const std::string own = sheet_.Settings().hereZone;
    int index = 0;
    if (!own.empty()) {
        const std::vector<std::string>& ids = TimeZoneIds();
        // The binary search needs TimeZoneIds sorted. A saved zone not in the list shows as the
        // computer's zone, index 0.
        const auto it = std::lower_bound(ids.begin(), ids.end(), own);
        if (it != ids.end() && *it == own) index = static_cast<int>(it - ids.begin()) + 1;
    }
    if (here.ItemIndex() != index) here.SetItemIndex(index);
}

bool TFChrDet::PostRow() { return TryPost(Target()); }

void TFChrDet::UndoRow() {
    MemTable& t = Target();
    if (t.State() != TableState::Browse) t.Cancel();
    Refresh();
}

void TFChrDet::DeleteRow() {
    MemTable& t = Target();
    if (t.State() == TableState::Insert) {
        t.Cancel();
    } else if (!t.IsEmpty()) {
        // A question is asked only for a stored row, and any pending edit is cancelled before the
        // delete.
        if (!ui_.Ask(kChrDeleteQuestion, kChronologyEditorCaption)) return;
        if (t.State() != TableState::Browse) t.Cancel();
        try {
            t.Delete();
        } catch (const TableAbort&) {
        } catch (const std::exception& e) {
            ui_.Error(e.what(), kChronologyEditorCaption);
        }
    }
    Refresh();
}

void TFChrDet::MoveRow(int how) {
    MemTable& t = Target();
    if (!TryPost(t)) return;
    switch (how) {
        case 0: t.First(); break;
        case 1: t.Prior(); break;
        case 2: t.Next(); break;
        default: t.Last(); break;
    }
    Refresh();
}

void TFChrDet::Exit() {
    DropUntouchedInsert();
    // Zones are posted before events. If either post is refused, the window stays open.
    if (!TryPost(zon_) || !TryPost(chr_)) return;
    CloseWith(ModalResult::Ok);
}

void TFChrDet::Dismiss() {
    DropUntouchedInsert();
    // A pending row that cannot be posted is dropped only when the person agrees. Otherwise the
    // window stays open with the row still being edited.
    for (MemTable* t : {&zon_, &chr_}) {
        if (t->State() == TableState::Browse) continue;
        try {
            t->Post();
        } catch (const std::exception& e) {
            // Leaving drops this row only when the person says so.
            if (!ui_.Ask(RefusalText(e) + "||Drop this row and close?", kChronologyEditorCaption)) return;
            t->Cancel();
        }
    }
    CloseWith(ModalResult::Cancel);
}

void TFChrDet::CommandFailed(const std::exception& e) {
    ui_.Error(e.what(), kChronologyEditorCaption);
    // Refreshing after the error makes the controls show what the tables now hold.
    Refresh();
}

bool ShowChronologyEditor(ChronologySheet& sheet, const SheetContext& ctx, UiServices& ui,
                          ChronologyEditorSetup setup) {
    TFChrDet editor(sheet, ctx, ui, std::move(setup));
    // Returns false when the window could not be shown, and true only when it closed with Ok.
    if (!ui.ShowModal(editor)) return false;
    return editor.Result() == ModalResult::Ok;
}

}  // namespace clx

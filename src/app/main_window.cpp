// The main window's life: construction, the controls every sheet shares, the document hooks,
// the start document and the first activation, the recent files and the caption.
#include "app/main_window.h"

#include <fmt/format.h>

#include <filesystem>
#include <utility>

#include "app/document_commands.h"
#include "app/main_window_parts.h"
#include "files/options.h"
#include "output/tokens.h"
#include "platform/format.h"
#include "sheets/interval_sheet.h"
#include "sheets/multiple_sheet.h"
#include "sheets/repeat_sheet.h"

namespace clx {

using namespace mainwin;

// The table's order is the SheetIndex order, shStart through shNotes, so an entry's position, its
// index field and its page in pc1 all agree. CreateControls adds pc1's pages in this order, and
// that agreement lets shAstro be used directly as a page index. An empty notebook (Calendar,
// Notes) or empty back name (Calendar, Birthdays, Astro, Notes) means the sheet gets no notebook
// or no Back/Next pair.
const std::array<SheetNavEntry, kSheetCount>& SheetNav() {
    // A function-local static, built on the first call and shared by every later caller.
    static const std::array<SheetNavEntry, kSheetCount> nav{{
        {shStart, "Start", "nbStart", {"Intro", "Occupations", "Links", "Date Format"},
         "sbBackStart", "sbNextStart", "sbNewStart", std::nullopt},
        {shInterval, "Interval", "nbCalc", {"CalcMethod", "CalcSkip", "CalcMain"}, "sbBackCalc",
         "sbNextCalc", "", SheetKind::Interval},
        {shMath, "Math", "nbMath", {"MathBlank", "MathMethod", "MathSkip", "MathGrid"}, "sbBackMath",
         "sbNextMath", "", SheetKind::Math},
        {shCalendar, "Calendar", "", {}, "", "", "", std::nullopt},
        {shMultiple, "Multiple", "nbMul", {"MulIntro", "MulSkip", "Dates", "Options", "ProRata", "Result"},
         "sbBackMul", "sbNextMul", "sbNewMul", SheetKind::Multiple},
        {shRepeat, "Repeat", "nbRcr",
         {"RcrBlank", "RcrSpanOrRepeat", "RcrInterval", "RcrFirstDate", "RcrFinalDateOrRepeats",
          "RcrDateOptions", "RcrSynch", "RcrDescription", "RcrAmount", "RcrSkip", "RcrResult"},
         "sbBackRcr", "sbNextRcr", "", SheetKind::Repeat},
        {shChronology, "Chronology", "nbChr", {"blank", "Intro", "Age", "Zones", "ChrSkip", "ChrGrid"},
         "sbBackChr", "sbNextChr", "", SheetKind::Chronology},
        {shPlan, "Plan", "nbPlan",
         {"Blank", "Select Master Plan", "PlanSkip", "exAstroLL", "Dates", "Steps", "Collate",
          "Collate1", "CollateFilter", "CollateName", "CollateFinish", "What"},
         "sbBackPlan", "sbNextPlan", "", SheetKind::Plan},
        {shBirthdays, "Birthdays", "nbSta", {"StaGrid"}, "", "", "", SheetKind::Birthdays},
        {shAstro, "Astro", "nbAstro", {"Default"}, "", "", "", std::nullopt},
        {shVarious, "Various", "nbMisc", {"Menu", "Julian", "Easter"}, "sbBackMisc", "sbNextMisc",
         "sbNewMisc", std::nullopt},
        {shProRata, "Pro-rata", "nbPro", {"ProIntro", "ProBill", "ProSkip", "ProInfo", "ProResult"},
         "sbBackPro", "sbNextPro", "", SheetKind::ProRata},
        {shNotes, "Notes", "", {}, "", "", "", std::nullopt},
    }};
    return nav;
}

// Order matters here: common_ reads setup.config's date format and locale before the config is
// moved into the session below, and every later step reaches the configuration only through
// session_.
TFMain::TFMain(MainWindowSetup setup, UiServices& ui) : Form("TFMain"), ui_(ui) {
    userSettings_ = setup.userSettings;
    componentStore_ = setup.componentStore;
    commandLineDocument_ = std::move(setup.commandLineDocument);
    tipsAtStart_ = setup.tipsAtStart;
    common_ = std::make_unique<Tdmc>(setup.config.DateEntryFormat(), setup.config.GetLocale());
    common_->FillLayoutTable(FillStandardLayout);
    // Without options, the session's one-argument constructor is used.
    if (setup.options)
        session_ = std::make_unique<DocumentSession>(std::move(setup.config), std::move(setup.options));
    else
        session_ = std::make_unique<DocumentSession>(std::move(setup.config));
    session_->SetSaveNewDataFolders(true);
    // The place tables are filled once, at start; a damaged file is said so when the window is up.
    placeErrors_ = session_->LoadPlaces();
    // An unset clock function leaves the session's own notion of today in place.
    if (setup.today) session_->SetToday(setup.today);

    // Creation, in the window's order: controls and sheets registered, pages found by name,
    // date formats, the plan grids, the last file, the help file.
    links_ = std::make_unique<Links>();
    // Links are loaded only when a links file is configured; otherwise the navigation starts with
    // an empty Links object.
    if (!session_->Cfg().Files().links.empty()) LoadLinks(*links_, session_->Cfg().Files().links);
    links_->onChanged = [this] { RebuildNavigationTree(); };
    // The controls must exist first: wiz_ looks up "redWiz", and the preparation, sheet wiring and
    // date formats below all work on controls found by name.
    CreateControls();
    // The guide number is given as a callback, so the wizard asks for the current place each time
    // rather than keeping a value fixed at construction.
    wiz_ = std::make_unique<TWizCtrl>(Get<RichEdit>("redWiz"), nullptr, nullptr,
                                      [this] { return GuideNumber(); }, session_->Cfg().ResourceFolder());
    common_->PrepareForm(*this, &ui_);
    common_->ConnectWordEditor(Get<RichEdit>("redNote"));
    // WireSheets sets the session context's callbacks. WireDocumentHooks then wraps any session
    // hooks already present, so it must run after the session is built.
    WireSheets();
    WireDocumentHooks();
    WireDocumentLifecycle(setup);
    ApplyDateFormats();
    // This sets the document's file name to the last file, or to an empty name when the key is
    // missing.
    if (userSettings_) Doc().SetFileName(userSettings_->ReadString("Settings", "IniLastFile", ""));
    Get<Action>("acDownloadHlp").SetVisible(false);
    // The recent list is read only when a component store was given. RefreshRecentMenu then builds
    // the menu from whatever the list holds, possibly nothing.
    if (componentStore_) Doc().recent.Read(*componentStore_);
    RefreshRecentMenu();
    UpdateCaption();
}

// The callbacks cleared here all capture this. The session and document are members, so they still
// exist after this body ends; clearing the callbacks keeps them from calling into a window that is
// being torn down.
TFMain::~TFMain() {
    fieldLabels_.clear();
    common_->ForgetWordControl(Get<RichEdit>("redNote"));
    auto& ctx = session_->MutableContext();
    ctx.markModified = nullptr;
    ctx.fitColumns = nullptr;
    ctx.controlsToHeader = nullptr;
    ctx.headerToControls = nullptr;
    Doc().hooks.changed = nullptr;
    Doc().hooks.modifiedChanged = nullptr;
}

// Shortcut and category default to empty strings. The returned reference is the action the form
// keeps under that name.
Action& TFMain::NewAction(std::string name, std::string caption, std::string shortcut, std::string category) {
    Action& a = Add<Action>(std::move(name));
    a.SetCaption(std::move(caption));
    a.SetShortcut(std::move(shortcut));
    a.SetCategory(std::move(category));
    return a;
}

// Sheet views come first and actions before the buttons and Sheet menu that look their actions up
// by name with Get<Action>. The sheets' own controls are created last, after the shared ones.
void TFMain::CreateControls() {
    for (int i = 0; i < kSheetCount; ++i) sheets_[static_cast<size_t>(i)] = MakeSheetView(*this, i);
    CreateActions();
    CreateNavigator();
    Notebook& pc1 = Add<Notebook>("pc1", true);
    // Each page is named and captioned with the sheet's caption, and the sheet notebooks below are
    // parented by that same name.
    for (const SheetNavEntry& e : SheetNav()) pc1.AddPage(std::string(e.caption), std::string(e.caption));
    pc1.SetPageVisible(shAstro, false);
    pc1.onPageChanged = [this] { pc1Change(); };

    // Each sheet with a notebook gets its pages in the listed order, so a page's position in
    // e.pages is its index in that notebook.
    for (const SheetNavEntry& e : SheetNav()) {
        if (!e.notebook.empty()) {
            Notebook& nb = Add<Notebook>(std::string(e.notebook));
            for (std::string_view p : e.pages) nb.AddPage(std::string(p));
            nb.SetParent(std::string(e.caption));
            const int sheet = e.index;
            nb.onPageChanged = [this, sheet] { NotebookPageChanged(sheet); };
        }
        // Back and Next are created as a pair whenever a Back name is given; every entry that
        // names one also names the other. BackNext tells them apart by the button it receives,
        // whose tag starts as kTagBack or kTagNext.
        if (!e.back.empty()) {
            Button& back = Add<Button>(std::string(e.back));
            back.SetCaption("&Back");
            back.SetGlyph("back");
            back.SetTag(kTagBack);
            back.SetParent(std::string(e.caption));
            Button& next = Add<Button>(std::string(e.next));
            next.SetCaption("&Next");
            next.SetGlyph("next");
            next.SetTag(kTagNext);
            next.SetParent(std::string(e.caption));
            const int sheet = e.index;
            back.onClick = [this, sheet, &back] { BackNext(sheet, back); };
            next.onClick = [this, sheet, &next] { BackNext(sheet, next); };
        }
        if (!e.newButton.empty()) {
            Button& nw = Add<Button>(std::string(e.newButton));
            // Only the Various sheet's New button is captioned "Menu".
            nw.SetCaption(e.index == shVarious ? "Menu" : "New");
            nw.SetGlyph("new");
            nw.SetParent(std::string(e.caption));
            const int sheet = e.index;
            nw.onClick = [this, sheet] { NewClick(sheet); };
        }
    }
    Label& intro = Add<Label>("laIntro");
    intro.SetCaption(kIntroText);
    intro.SetRoaming(true);

    // The guide panel and the navigator buttons.
    RichEdit& wiz = Add<RichEdit>("redWiz");
    wiz.SetReadOnly(true);
    wiz.SetTag(-1);
    // The four navigator and print buttons get their state and handler from the named actions, not
    // from handlers of their own.
    for (auto [name, action] : {std::pair{"tbGenNavInsert", "acGenInsert"}, {"tbGenNavDelete", "acGenDelete"},
                                {"tbGenNavPost", "acGenPost"}, {"tbPrint", "acPrintNil"}}) {
        Button& b = Add<Button>(name);
        b.SetAction(&Get<Action>(action));
    }
    // The desktop shows a menu's caption as its entry in the menu above: without one the
    // File and Tools menus had blank entries.
    Menu& tool = Add<Menu>("miTool");
    tool.SetCaption("Sheet");
    tool.SetItems({{"miToolItem", "", &Get<Action>("acToolNil"), true, false, {}, {}}});
    Add<Menu>("mru1").SetCaption("Recent Files");

    CreateSheetControls();
}

// Four document tables report changes as modifications. All four report deletes. Posts are
// reported by the Multiple and Multiple-dates tables, inserts by the Repeat and Multiple-dates
// tables. So the Multiple-dates table logs on delete, post and insert, and the Interval table on
// delete only.
void TFMain::WireSheets() {
    SheetContext& ctx = session_->MutableContext();
    ctx.markModified = [this] { LogModify(); };
    ctx.controlsToHeader = [this] { SyncHeader(SyncDirection::ToHeader); };
    ctx.headerToControls = [this] { SyncHeader(SyncDirection::ToControls); };
    for (std::string_view t : {kMultipleTableName, kMultipleDatesTableName, kIntervalTableName, kRepeatTableName}) {
        MemTable& table = Doc().Table(t);
        // prev is taken by value, copying the old handler before the assignment overwrites its
        // slot. The old handler runs before LogModify marks the document modified.
        auto chain = [this](TableEvent prev) {
            return [this, prev](MemTable& m) {
                if (prev) prev(m);
                LogModify();
            };
        };
        table.handlers.afterDelete = chain(table.handlers.afterDelete);
        if (t == kMultipleTableName || t == kMultipleDatesTableName) table.handlers.afterPost = chain(table.handlers.afterPost);
        if (t == kRepeatTableName || t == kMultipleDatesTableName) table.handlers.afterInsert = chain(table.handlers.afterInsert);
    }
}

// controlsToHeader is replaced outright. headerToControls and afterLoad keep whatever the session
// had installed and run it first, then the window's own sync or HV.
void TFMain::WireDocumentHooks() {
    DocumentHooks& h = Doc().hooks;
    auto sessionHeaderToControls = h.headerToControls;
    h.controlsToHeader = [this] { SyncHeader(SyncDirection::ToHeader); };
    h.headerToControls = [this, sessionHeaderToControls] {
        if (sessionHeaderToControls) sessionHeaderToControls();
        SyncHeader(SyncDirection::ToControls);
    };
    h.showStartSheet = [this] { Pages().SetPageIndex(shStart); };
    h.reevaluateControls = [this] { HV(); };
    auto sessionAfterLoad = h.afterLoad;
    h.afterLoad = [this, sessionAfterLoad] {
        if (sessionAfterLoad) sessionAfterLoad();
        HV();
    };
    h.afterOpen = [this] { ShowGuideText(); };
    h.captionChanged = [this](const std::string&) { UpdateCaption(); };
    if (userSettings_) {
        h.storeLastFile = [this](const std::string& name) {
            userSettings_->WriteString("Settings", "IniLastFile", name);
            // A failed save of the settings file is ignored; the name stays in the in-memory
            // settings only.
            try { userSettings_->Save(); } catch (const std::exception&) {}
        };
        // The value -10 is returned when the key is absent.
        h.chrDateFormat = [this] { return userSettings_->ReadInteger("Settings", "ChrDateFormat", -10); };
    }
    // The list is written back only when a component store exists, but the menu is rebuilt in
    // every case.
    h.recentChanged = [this] {
        if (componentStore_) {
            Doc().recent.Write(*componentStore_);
            try { componentStore_->Save(); } catch (const std::exception&) {}
        }
        RefreshRecentMenu();
    };
}

// The label shows today's date in the entry format as the example. DateEdit controls then take the
// entry format, except edGregorian. A hint is set only where a control has none, so hints given at
// creation stay.
void TFMain::ApplyDateFormats() {
    const std::string& entry = session_->Cfg().DateEntryFormat();
    common_->SetCommonDateFormat(entry);
    Get<Label>("laDateFormat").SetCaption(
        "Dates are typed as " + entry + ", for example " +
        FormatDateTime(entry, session_->Context().Today(), session_->Cfg().GetLocale()) +
        ". The format comes from the general options (Date Entry Format); with the system's choice it "
        "follows your regional settings.");
    for (Control* c : Controls()) {
        if (c->Kind() != ControlKind::DateEdit) continue;
        auto& d = static_cast<DateEdit&>(*c);
        if (d.Name() == "edGregorian") {   // always day/month/year
            d.SetDisplayFormat("dd/mm/yyyy");
            continue;
        }
        if (d.Kind() == ControlKind::TimeEdit) continue;
        d.SetDisplayFormat(entry);
        if (d.Hint().empty()) d.SetHint(entry);
    }
    // The grid columns are synced last, after the common date format changed.
    SyncGridColumns();
}

// loading_ keeps LogModify from processing pending messages while the template and start document
// are filled in. A failure of NewDocument is reported, and the window still syncs with whatever
// header the document holds.
void TFMain::OpenStartDocument() {
    // New loads the template; then the last or the command-line document.
    loading_ = true;
    Doc().SetModified(false);
    try {
        session_->NewDocument();
    } catch (const std::exception& e) {
        ui_.Error(e.what());
    }
    SyncHeader(SyncDirection::ToControls);
    RebuildNavigationTree();
    for (const SheetNavEntry& e : SheetNav()) SettleButtons(e.index);
    Doc().SetModified(false);
    // A restored recovery copy becomes the document. The start document is then skipped and the
    // document stays modified.
    if (OfferRecovery()) {
        loading_ = false;
        return;
    }
    std::string start = commandLineDocument_;
    if (start.empty() && userSettings_) start = userSettings_->ReadString("Settings", "IniLastFile", "");
    // A last document that has gone since is passed over in silence.
    std::error_code ec;
    // A command-line name is handed to LoadDocument even when no such file exists. A remembered
    // last file is tried only when it still exists. The error_code overload makes a failed check
    // count as "not there" instead of throwing.
    if (!start.empty() && !Doc().IsNewDocumentName(start) &&
        (!commandLineDocument_.empty() || std::filesystem::exists(start, ec))) {
        if (LoadDocument(Doc(), ui_, start)) AfterDocumentChange();
    }
    Doc().SetModified(false);
    UpdateCaption();
    loading_ = false;
}

void TFMain::Activate() {
    // Only the first call does anything: later activations return here.
    if (activated_) return;
    activated_ = true;
    // std::exchange empties placeErrors_, so each message is shown once even if an error dialog
    // leads back here.
    for (const std::string& e : std::exchange(placeErrors_, {})) ui_.Error(e);
    SetNavTable(nullptr);
    common_->ApplyLayoutTable(*this);
    SetTool(kNoTool);
    ShowGuideText();
    if (!restored_) Doc().SetModified(false);
    RefreshPrintActions();
}

// The sheet stored in the header is shown when it is 0 to 12, is not the hidden Astro tab and is
// not already current. Otherwise pc1Change is called directly, so the sheet handler runs either
// way. For example, a stored 9 (shAstro) or -1 keeps the current sheet and calls pc1Change.
void TFMain::AfterDocumentChange() {
    RefreshPlanMenus();
    Get<Calendar>("mcal1").RefreshMarks();
    for (const SheetNavEntry& e : SheetNav()) SettleButtons(e.index);
    SyncGridColumns();
    ShowNotes();
    HV();
    const int saved = Doc().header.Get(hdr::pc1);
    // Unmodified below in any case: no need to weigh what showing the sheet changed.
    documentChanging_ = true;
    if (saved >= 0 && saved < kSheetCount && saved != shAstro && saved != sheet_) Pages().SetPageIndex(saved);
    else pc1Change();
    documentChanging_ = false;
    Doc().SetModified(false);
    UpdateCaption();
    RefreshRecentMenu();
    ShowGuideText();
}

void TFMain::ShowNotes() {
    // TakeNotes hands the notes over, so each calculation error is shown once.
    for (const std::string& n : session_->TakeNotes()) ui_.Error(n);
}

// A TableAbort ends the action silently. Any other std::exception is shown as an error, and
// exceptions not derived from std::exception pass through.
void TFMain::RunGuarded(const std::function<void()>& f) {
    try {
        f();
    } catch (const TableAbort&) {
    } catch (const std::exception& e) {
        ui_.Error(e.what());
    }
}

void TFMain::LogModify() {
    Doc().MarkModified();
    // Pending events run only for a person's change; while a document is read or a sheet
    // recalculates, repainting a half-filled window would only cost time.
    if (!syncing_ && !loading_) ui_.ProcessMessages();
}

void TFMain::HVLog() {
    LogModify();
    HV();
}

// Week numbers show only when both sides are large enough: 800 by 600 shows them, 640 by 454 does
// not.
void TFMain::Resize(int width, int height) {
    Get<Calendar>("mcal1").SetWeekNumbers(width >= 640 && height >= 455);
}

bool TFMain::acExitExecute() {
    // An unmodified document closes without a question.
    if (!Doc().Modified()) return true;
    switch (ui_.Confirm(kSaveChanges)) {
    case ConfirmResult::Cancel: return false;
    case ConfirmResult::No: return true;
    case ConfirmResult::Yes: {
        const bool saved = SaveDocument(Doc(), ui_, SaveSender::None);
        UpdateCaption();
        // A failed save keeps the window open, so nothing is lost.
        return saved;
    }
    }
    // Reached only for a confirm result not listed above; the window may then close.
    return true;
}

// Entries are numbered from 1 and named mru1_1, mru1_2 and so on. Entries 1 to 9 get the digit as
// accelerator, and from 10 on letters follow: 10 gives "&A", 11 gives "&B".
void TFMain::RefreshRecentMenu() {
    std::vector<MenuItem> items;
    int n = 0;
    for (const std::string& f : Doc().recent.Items()) {
        ++n;
        MenuItem m;
        m.name = "mru1_" + std::to_string(n);
        m.caption = fmt::format("&{} {}", n < 10 ? std::to_string(n) : std::string(1, static_cast<char>('A' + n - 10)), f);
        // The lambda keeps its own copy of the file name, so the entry still opens the right file
        // after the list changes.
        m.onClick = [this, f] { OpenRecent(f); };
        items.push_back(std::move(m));
    }
    Get<Menu>("mru1").SetItems(std::move(items));
}

void TFMain::OpenRecent(const std::string& name) {
    std::error_code ec;
    if (!std::filesystem::exists(name, ec)) {
        // Gone since: say so, and keep it off the list rather than offer it again.
        ui_.Error("\"" + name + "\" is no longer there: it was moved, renamed or deleted. It is taken off "
                  "the list of recent documents.");
        // The hook runs only when something was actually removed and a hook is set; it rewrites
        // the store and rebuilds this menu.
        if (Doc().recent.Remove(name) && Doc().hooks.recentChanged) Doc().hooks.recentChanged();
        return;
    }
    RunGuarded([&] {
        if (OpenRecentDocument(Doc(), ui_, name)) AfterDocumentChange();
    });
}

// The demo's information text comes from the installed options' word table under "LOADDEMO".
// Without installed options it is left empty.
void TFMain::OpenDemo() {
    RunGuarded([&] {
        std::string info;
        if (const Options* o = session_->InstalledOptions()) {
            DataTokenEngine words(const_cast<MemTable&>(o->taWrd), session_->Cfg().GetLocale());
            info = words.WordText("LOADDEMO");
        }
        if (OpenDemoDocument(Doc(), ui_, info)) AfterDocumentChange();
    });
}

// The caption is taken from the document each time, so it follows renames, new documents and
// loads.
void TFMain::UpdateCaption() { SetCaption(Doc().Caption()); }

}  // namespace clx

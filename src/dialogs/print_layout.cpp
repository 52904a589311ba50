/*
 * Shows and edits the print layout values a document keeps. Build creates every control once from
 * the kChoices and kHeadings tables and binds each choice to a header field. ShowPrintLayout then
 * calls Prepare, which sets what this call shows and which callbacks it uses, and Activate, which
 * loads the header and the rich texts under the loading_ flag so that no change is reported. Each
 * user edit goes through Changed or UnitsChanged to the modify callback. Store writes the header
 * from a copy and writes back only the rich texts that changed since they were loaded.
 */
#include "dialogs/print_layout.h"

#include <array>
#include <cmath>

namespace clx {

namespace {

// One page name per sheet page of nbTit, in page order; kChronologyLayoutPage (6) indexes
// "pcChrono" here.
constexpr std::array<const char*, kPrintLayoutSheetPages> kSheetPages{
    "Start", "pcCalc", "Math", "pcCal", "pcMulti", "pcRecur", "pcChrono", "Plan", "Genealogy", "Astro",
    "Misc", "ProRata", "pcNotes", "All"};
constexpr std::array<const char*, kPrintLayoutTabs> kTabNames{"tsOptions", "tsPageSetup", "tsHeaderFooter"};
constexpr std::array<const char*, kPrintLayoutTabs> kTabCaptions{"Options", "Page Setup", "Header/Footer"};

// The heading editors with their pages, and the page header and footer.
struct Heading {
    const char* name;
    const char* page;
};
// The destructor disconnects these editors from the word actions, and Prepare connects them; the
// page part of each entry is not read anywhere in this file.
constexpr Heading kHeadings[] = {
    {"redCalcTitle", "nbTit/pcCalc"}, {"redMthTitle", "nbTit/Math"}, {"redMulTitle", "nbTit/pcMulti"},
    {"redRcrTitle", "nbTit/pcRecur"}, {"redChrTitle", "nbTit/pcChrono"}, {"redPlnTitle", "nbTit/Plan"},
    {"redStaTitle", "nbTit/Genealogy"}, {"redProTitle", "nbTit/ProRata"},
};
constexpr const char* kPageTexts[] = {"redHeader", "redFooter"};

// Every control that shows a header field: its name is the field's.
struct Choice {
    const char* name;
    const char* caption;
    const char* parent;
};
// The prefix of a name picks its control in Build: "cb" makes a check box, "edMar" a number edit,
// and anything else a combo box. Build places each entry under the control or page named by its
// parent, and binds each entry to the header field of the same name.
constexpr Choice kChoices[] = {
    {"cbCalcLongDateFormat", "Use Long Date Format", "nbTit/pcCalc"},
    {"cbMultiLongDateFormat", "Use Long Date Format", "nbTit/pcMulti"},
    {"cbMulLegend", "Date Legend", "gbMulOptions"},
    {"cbRcrLongDateFormat", "Use Long Date Format", "nbTit/pcRecur"},
    {"edRcrAmtBal", "Amount and Balance", "gbRcrColumns"},
    {"cbRcrComment", "Comments", "gbRcrColumns"},
    {"cbAgo", "Time Since Last Event", "gbChrColumns"},
    {"cbNextEvent", "Time Until Next Event", "gbChrColumns"},
    {"cbChrDayNumbers", "Day Numbers", "gbChrColumns"},
    {"cbChrEventNo", "Number Each Event", "gbChrColumns"},
    {"cbChrFootnote", "Footnotes", "gbChrColumns"},
    {"cbChrDow", "Day of Week", "gbChrColumns"},
    {"cbFootnoteNewPage", "Put Footnotes on New Page", "gbChrColumns"},
    {"cb2rprCalc", "Calculation", "gbProColumns"},
    {"cb2rprShareFrac", "Percentage", "gbProColumns"},
    {"cb2rprWeight", "Weight", "gbProColumns"},
    {"cb2rprDays", "Days", "gbProColumns"},
    {"cb2rprName", "Name", "gbProColumns"},
    {"cb2rprDTo", "Date To", "gbProColumns"},
    {"cb2rprDFrom", "Date From", "gbProColumns"},
    {"cb2rprShare", "Share", "gbProColumns"},
    {"cb2rpcDFromDTo", "Date From/To", "gbProColumns"},
    {"cbNotes", "Include Notes", "gbGeneral"},
    {"cbCalendar", "Include Calendar", "gbGeneral"},
    {"cbBand", "Banding", "gbTable"},
    {"cbCellLines", "Lines Between Rows", "gbTable"},
    {"cbRowGap", "Extra Space Between Rows", "gbTable"},
    {"cbBorder", "Line Around Perimeter", "gbTable"},
    {"cbLandscape", "Landscape", "gbTable"},
    {"cbShadeHdg", "Shaded Heading", "gbTable"},
    {"edPrinterOrientation", "Orientation", "gbProperties"},
    {"edMarLeft", "Left Margin", "gbMargins"},
    {"edMarTop", "Top Margin", "gbMargins"},
    {"edMarBottom", "Bottom Margin", "gbMargins"},
    {"edMarRight", "Right Margin", "gbMargins"},
    {"edUnits", "Units", "gbMargins"},
    {"cbHeader", "Print Header", "pc1/tsHeaderFooter"},
    {"cbFooter", "Print Footer", "pc1/tsHeaderFooter"},
};
// The order is top, left, right, bottom, the same order as the array minimumMargins returns, so
// index i of one matches index i of the other.
constexpr const char* kMargins[] = {"edMarTop", "edMarLeft", "edMarRight", "edMarBottom"};
// These are indexed by unit number 0..4 and fill edUnits in this order, so an item index is a unit
// number.
constexpr const char* kUnitNames[] = {"Inches", "Millimeters", "Centimeters", "Points", "User Defined"};

// Millimetres per unit; a user-defined unit counts in millimetres.
double MillimetresPer(int unit) {
    // Unit 1 (mm), unit 4 (user defined) and any unknown number all fall to the default of 1.0.
    switch (unit) {
    case 0: return 25.4;
    case 2: return 10.0;
    case 3: return 25.4 / 72.0;
    default: return 1.0;
    }
}

}  // namespace

double TFdcpopt::ConvertMargin(double value, int fromUnit, int toUnit) {
    // A NaN or infinite margin becomes 0 so that it cannot spread into the other edits.
    if (!std::isfinite(value)) return 0;
    if (fromUnit == toUnit) return value;
    // Both units go through millimetres: 1 inch (0) into centimetres (2) gives 1 * 25.4 / 10 =
    // 2.54, and 72 points (3) into inches gives 72 * (25.4/72) / 25.4 = 1.
    return value * MillimetresPer(fromUnit) / MillimetresPer(toUnit);
}

std::string TFdcpopt::MarginsCaption(int unit) {
    // A unit outside 0..4 is shown as inches, so MarginsCaption(2) gives "Margins (Centimeters) "
    // and MarginsCaption(9) gives "Margins (Inches) ".
    const int u = unit >= 0 && unit <= 4 ? unit : 0;
    return std::string("Margins (") + kUnitNames[u] + ") ";
}

TFdcpopt::TFdcpopt(UiServices& ui, PrintLayoutStore store) : ModalWindow("TFdcpopt"), ui_(ui), store_(std::move(store)) {
    SetCaption(kPrintLayoutCaption);
    Build();
}

TFdcpopt::~TFdcpopt() {
    // The editors were connected in Prepare only when words was set, so there is nothing to
    // disconnect otherwise.
    if (!call_.words) return;
    for (const Heading& hd : kHeadings) call_.words->ForgetWordControl(Get<RichEdit>(hd.name));
}

void TFdcpopt::Build() {
    Notebook& tabs = Add<Notebook>("pc1", true);
    for (int i = 0; i < kPrintLayoutTabs; ++i) tabs.AddPage(kTabNames[static_cast<size_t>(i)], kTabCaptions[static_cast<size_t>(i)]);
    tabs.SetPageIndex(plOptions);
    Notebook& pages = Add<Notebook>("nbTit");
    pages.SetParent("pc1/tsOptions");
    for (const char* p : kSheetPages) pages.AddPage(p);
    pages.SetPageIndex(0);

    auto panel = [this](const char* name, const char* caption, const char* parent) {
        Panel& p = Add<Panel>(name);
        p.SetCaption(caption);
        p.SetParent(parent);
    };
    auto heading = [this](const char* name, const char* parent) {
        // The label drops the first three letters of the editor's name, so "redCalcTitle" gets the
        // label "laCalcTitle".
        Label& l = Add<Label>("la" + std::string(name).substr(3));
        l.SetCaption("Report Heading");
        l.SetParent(parent);
        RichEdit& r = Add<RichEdit>(name);
        r.SetCaption("Report Heading");
        r.SetParent(parent);
        // The headings keep their own font and length whatever the window's settings say.
        r.SetTag(-1);
        r.onChange = [this, n = std::string(name)] { Changed(n); };
        r.onEnter = [this, n = std::string(name)] { EnterEditor(n); };
        r.onExit = [this] { ExitEditor(); };
    };
    auto choice = [this](const Choice& c) {
        const std::string name = c.name;
        Control* made = nullptr;
        if (name.rfind("cb", 0) == 0) {
            CheckBox& b = Add<CheckBox>(name);
            b.onClick = [this, name] { Changed(name); };
            made = &b;
        } else if (name.rfind("edMar", 0) == 0) {
            NumberEdit& n = Add<NumberEdit>(name);
            n.SetDecimals(2);
            n.SetRange(0, 10000);
            n.onChange = [this, name] { Changed(name); };
            made = &n;
        } else {
            ComboBox& cb = Add<ComboBox>(name);
            cb.onChange = [this, name] { Changed(name); };
            made = &cb;
        }
        made->SetCaption(c.caption);
        made->SetParent(c.parent);
    };
    // The parent must match exactly, so one call adds only that group's entries, in table order.
    // The pc1/tsHeaderFooter entries are added by the header and footer loop instead.
    auto choicesUnder = [&](std::string_view parent) {
        for (const Choice& c : kChoices)
            if (c.parent == parent) choice(c);
    };

    // One page per sheet: the heading, then the sheet's choices.
    heading("redCalcTitle", "nbTit/pcCalc");
    choicesUnder("nbTit/pcCalc");
    heading("redMthTitle", "nbTit/Math");
    heading("redMulTitle", "nbTit/pcMulti");
    choicesUnder("nbTit/pcMulti");
    panel("gbMulOptions", " Options ", "nbTit/pcMulti");
    choicesUnder("gbMulOptions");
    heading("redRcrTitle", "nbTit/pcRecur");
    choicesUnder("nbTit/pcRecur");
    panel("gbRcrColumns", " Optional Columns ", "nbTit/pcRecur");
    choicesUnder("gbRcrColumns");
    // The item order gives the stored item indices meaning, 0 being "Auto Select".
    Get<ComboBox>("edRcrAmtBal").SetItemTexts({"Auto Select", "Neither", "Amount but not Balance", "Balance but not Amount"});
    // The heading style is not in kChoices, so it is made here and bound as text at the end of
    // Build.
    ComboBox& style = Add<ComboBox>("edChrHdg");
    style.SetCaption("Heading Style");
    style.SetParent("nbTit/pcChrono");
    style.SetEditable(true);
    style.SetDropDownCount(25);
    style.onChange = [this] { Changed("edChrHdg"); };
    heading("redChrTitle", "nbTit/pcChrono");
    panel("gbChrColumns", " Optional Columns ", "nbTit/pcChrono");
    choicesUnder("gbChrColumns");
    heading("redPlnTitle", "nbTit/Plan");
    heading("redStaTitle", "nbTit/Genealogy");
    heading("redProTitle", "nbTit/ProRata");
    panel("gbProColumns", " Optional Columns ", "nbTit/ProRata");
    choicesUnder("gbProColumns");
    panel("gbGeneral", " General ", "nbTit/All");
    choicesUnder("gbGeneral");

    // Under the notebook: the table format and the date tokens.
    panel("gbTable", " Table Format ", "pc1/tsOptions");
    choicesUnder("gbTable");
    Action& today = Add<Action>("tbDate");
    today.SetCaption("Insert Today's Date");
    today.onExecute = [this](Action&) { InsertToken(kTodayToken); };
    Action& calc = Add<Action>("tbDos");
    calc.SetCaption("Insert Calculation Date");
    calc.onExecute = [this](Action&) { InsertToken(kCalculationDateToken); };

    // Page setup.
    panel("gbProperties", " Properties ", "pc1/tsPageSetup");
    choicesUnder("gbProperties");
    Get<ComboBox>("edPrinterOrientation").SetItemTexts({"Portrait", "Landscape"});
    Button& setup = Add<Button>("sbPrinterSetup");
    setup.SetCaption("Printer Setup");
    setup.SetParent("gbProperties");
    setup.SetEnabled(false);   // the printer is chosen in the print dialog
    panel("gbMargins", MarginsCaption(0).c_str(), "pc1/tsPageSetup");
    choicesUnder("gbMargins");
    Get<ComboBox>("edUnits").SetItemTexts({std::begin(kUnitNames), std::end(kUnitNames)});
    Get<ComboBox>("edUnits").onChange = [this] { UnitsChanged(); };
    Button& minimum = Add<Button>("sbSetWaste");
    minimum.SetCaption("Set Minimum Margins");
    minimum.SetParent("gbMargins");
    minimum.onClick = [this] {
        // With no callback the button was already disabled in Prepare; an empty answer means there
        // is no printer to ask, and the margins stay as they are.
        if (!call_.minimumMargins) return;
        const auto mm = call_.minimumMargins();
        if (!mm) return;
        // Shown in the unit chosen on the page.
        const int unit = std::max(0, Get<ComboBox>("edUnits").ItemIndex());
        // The printer gives millimetres, which is unit 1: a top of 6.35 mm shown in inches becomes
        // 0.25.
        for (size_t i = 0; i < 4; ++i)
            Get<NumberEdit>(kMargins[i]).SetValue(ConvertMargin((*mm)[i], 1, unit));
        // The edits change their values here without going through Changed, so the change is
        // reported once, under the button's name.
        if (call_.modify) call_.modify("sbSetWaste");
    };

    // Page header and footer.
    for (const char* name : {"cbHeader", "cbFooter"}) {
        for (const Choice& c : kChoices)
            if (std::string_view(c.name) == name) choice(c);
        // Each check box is created just before its editor, and ApplyRules shows the editor only
        // while the box is checked.
        RichEdit& r = Add<RichEdit>(std::string(name) == "cbHeader" ? "redHeader" : "redFooter");
        r.SetParent("pc1/tsHeaderFooter");
        const std::string n = r.Name();
        r.onChange = [this, n] { Changed(n); };
        r.onEnter = [this, n] { EnterEditor(n); };
        r.onExit = [this] { ExitEditor(); };
    }

    Button& clip = Add<Button>("sbClip");
    clip.SetCaption("Clipboard");
    clip.SetVisible(false);
    Button& cancel = Add<Button>("bbCancel");
    cancel.SetCaption("Cancel");
    cancel.onClick = [this] { Dismiss(); };
    Button& print = Add<Button>("bbPrint");
    print.SetCaption("Print");
    print.SetGlyph("print");
    print.onClick = [this] { Print(); };

    // A stored choice past a list's items shows its first; the heading style is kept whole.
    for (const Choice& c : kChoices) {
        // Every choice exists by now, so Find cannot miss one of these names.
        const bool list = Find(c.name)->Kind() == ControlKind::ComboBox;
        bindings_.push_back(BindHeaderField(*this, c.name, list ? std::optional(HeaderConversion::ItemIndexOrFirst)
                                                                : std::nullopt));
    }
    bindings_.push_back(BindHeaderField(*this, "edChrHdg", HeaderConversion::Text));
}

void TFdcpopt::Prepare(PrintLayoutCall call) {
    call_ = std::move(call);
    // The date tokens can be inserted only on the chronology page.
    const bool chronology = call_.sheet == kChronologyLayoutPage;
    Get<Action>("tbDate").SetVisible(chronology);
    Get<Action>("tbDos").SetVisible(chronology);
    Button& print = Get<Button>("bbPrint");
    if (call_.action) {
        print.SetCaption(call_.action->Caption());
        print.SetGlyph(call_.action->Glyph());
    }
    Get<Button>("sbClip").SetVisible(call_.showClipboard);
    const bool printHidden = (call_.hiddenTabs & kHidePrint) != 0;
    print.SetVisible(!printHidden);
    // Without "Print" the dialog's only way out keeps what was chosen.
    Get<Button>("bbCancel").SetCaption(printHidden ? "Close" : "Cancel");
    Get<CheckBox>("cbBand").SetVisible(!(call_.hiddenControls & kHideBanding));
    Get<CheckBox>("cbLandscape").SetVisible(!(call_.hiddenControls & kHideLandscape));
    Get<Button>("sbSetWaste").SetEnabled(static_cast<bool>(call_.minimumMargins));
    if (call_.words)
        for (const Heading& hd : kHeadings) call_.words->ConnectWordEditor(Get<RichEdit>(hd.name));

    Get<Notebook>("nbTit").SetPageIndex(call_.sheet);
    Notebook& tabs = Get<Notebook>("pc1");
    int first = -1;
    for (int i = 0; i < kPrintLayoutTabs; ++i) {
        // Bit i of hiddenTabs hides tab i. The first tab left visible is selected; if all three
        // are hidden, the page chosen in Build stays.
        const bool shown = !(call_.hiddenTabs & (1u << i));
        tabs.SetPageVisible(i, shown);
        if (shown && first < 0) first = i;
    }
    if (first >= 0) tabs.SetPageIndex(first);
}

void TFdcpopt::Activate() {
    // Setting the controls fires their change handlers, and loading_ makes Changed and
    // UnitsChanged ignore those calls.
    loading_ = true;
    LoadHeaderControls(*this, store_.header(), bindings_);
    // This is read after the header has been loaded, so the first unit change converts from the
    // stored unit.
    unit_ = std::max(0, Get<ComboBox>("edUnits").ItemIndex());
    loaded_.clear();
    auto load = [this](const std::string& name) {
        RichText text;
        // With no reader, or with RTF that cannot be read, the editor starts empty and empty is
        // recorded as its loaded text.
        if (store_.readRtf)
            if (auto t = TryReadRtf(store_.readRtf(name))) text = *t;
        Get<RichEdit>(name).SetText(text);
        // Store compares against this text to decide which rich texts to write back.
        loaded_[name] = text;
    };
    for (const Heading& hd : kHeadings) load(hd.name);
    for (const char* name : kPageTexts) load(name);
    loading_ = false;
    ApplyRules();
}

void TFdcpopt::ApplyRules() {
    const bool footnotes = Get<CheckBox>("cbChrFootnote").Checked();
    // Event numbers and "Footnotes on New Page" are never shown together: a checked footnote box
    // shows only the second.
    Get<CheckBox>("cbChrEventNo").SetVisible(!footnotes);
    Get<CheckBox>("cbFootnoteNewPage").SetVisible(footnotes);
    Get<RichEdit>("redHeader").SetVisible(Get<CheckBox>("cbHeader").Checked());
    Get<RichEdit>("redFooter").SetVisible(Get<CheckBox>("cbFooter").Checked());
    // This keeps the margins caption in step with unit_ after a load or a unit change.
    Get<Panel>("gbMargins").SetCaption(MarginsCaption(unit_));
}

void TFdcpopt::Changed(std::string_view control) {
    if (loading_) return;
    if (call_.modify) call_.modify(control);
    // Only these three controls change what ApplyRules shows, so other changes skip it.
    if (control == "cbChrFootnote" || control == "cbHeader" || control == "cbFooter") ApplyRules();
}

void TFdcpopt::UnitsChanged() {
    if (loading_) return;
    const int to = std::max(0, Get<ComboBox>("edUnits").ItemIndex());
    // The four edits are converted so that the physical margins stay the same: 1 inch, when
    // switched to mm, shows as 25.4.
    if (to != unit_) {
        for (const char* m : kMargins) {
            NumberEdit& n = Get<NumberEdit>(m);
            n.SetValue(ConvertMargin(n.Value(), unit_, to));
        }
        unit_ = to;
    }
    // This is reported even when the unit is unchanged, for example when the same item is picked
    // again.
    Changed("edUnits");
    ApplyRules();
}

void TFdcpopt::EnterEditor(std::string_view name) { focused_ = name; }
void TFdcpopt::ExitEditor() { focused_.clear(); }

void TFdcpopt::InsertToken(std::string_view token) {
    // The change is reported under the name of the button that was used, before anything is
    // inserted.
    if (call_.modify) call_.modify(token == kTodayToken ? "tbDate" : "tbDos");
    // The token is copied to the clipboard even when no editor has the focus, so it can still be
    // pasted by hand.
    ui_.SetClipboardText(token);
    if (focused_.empty()) return;
    auto* editor = dynamic_cast<RichEdit*>(Find(focused_));
    // An unknown name, a control that is not a rich editor, or a read-only editor gets nothing
    // inserted.
    if (!editor || editor->ReadOnly()) return;
    editor->Engine().InsertText(token);
}

bool TFdcpopt::Store() {
    // Into a copy first: a value the header refuses leaves the document untouched.
    DocumentHeader h = store_.header();
    try {
        StoreHeaderControls(*this, h, bindings_);
    } catch (const HeaderFieldError& e) {
        ui_.Error(e.what());
        return false;
    }
    // The header is replaced only after every binding has taken its value.
    store_.header() = h;
    if (store_.writeRtf) {
        for (auto& [name, before] : loaded_) {
            const RichText now = Get<RichEdit>(name).Text();
            if (now == before) continue;
            // Only texts that changed since they were loaded or last stored are written back, and
            // no text is written when writeRtf is unset.
            store_.writeRtf(name, WriteRtf(now));
            // This updates loaded_, so a second Store does not rewrite the same text.
            before = now;
        }
    }
    return true;
}

void TFdcpopt::Print() {
    // When the header refuses a value the dialog stays open, and nothing is printed.
    if (!Store()) return;
    // The print callback runs while the dialog is still open, after the values have been stored.
    if (call_.print) call_.print(kControlsToHeader);
    CloseWith(ModalResult::Ok);
}

void TFdcpopt::Close() {
    if (!Store()) return;
    CloseWith(ModalResult::Ok);
}

void TFdcpopt::Cancel() { CloseWith(ModalResult::Cancel); }

void TFdcpopt::Dismiss() {
    // With "Print" hidden, Close is the only way to keep the choices, so dismissing stores them;
    // otherwise dismissing discards them.
    if (call_.hiddenTabs & kHidePrint) Close();
    else Cancel();
}

PrintLayoutResult ShowPrintLayout(UiServices& ui, PrintLayoutStore store, PrintLayoutCall call) {
    TFdcpopt dialog(ui, std::move(store));
    // Prepare must come first: Activate applies its rules to the controls that Prepare shows or
    // hides.
    dialog.Prepare(std::move(call));
    dialog.Activate();
    // When the dialog cannot be shown, nothing has been stored, because Store runs only from the
    // dialog's commands.
    if (!ui.ShowModal(dialog)) return PrintLayoutResult::NotShown;
    // A window closed without its buttons is a cancel.
    return dialog.Closed() ? dialog.Result() : PrintLayoutResult::Cancel;
}

}  // namespace clx

#include "output/output_wizard.h"

#include <array>

namespace clx {

namespace {

constexpr std::array<const char*, kOutputWizardPages> kPageNames{
    "exOutIntro", "exOutDestination", "exOutStandard", "exOutCSV", "exOutRtfFields",
    "exOutRtfTemplate", "exOutRtfMerged", "exOutSylk", "exOutWeb", "exOutIcs"};

std::vector<std::string> SplitList(std::string_view list) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= list.size()) {
        const size_t end = list.find(';', start);
        out.emplace_back(list.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return out;
}

}  // namespace

TOutRunParam PrepareOutputRun(uint16_t mask, Grid* grid, std::string templateField, MemTable* templateSource,
                              MemTable* mergeTable, std::string mergeList, std::string fieldList) {
    TOutRunParam p;
    p.destinationMask = mask == 0 ? 65 : mask;
    p.grid = grid;
    p.templateField = std::move(templateField);
    p.templateSource = templateSource;
    p.mergeTable = mergeTable;
    p.mergeList = std::move(mergeList);
    p.fieldList = std::move(fieldList);
    return p;
}

TFwizOut::TFwizOut(TOutRunParam params, const ToolRec& record, std::string guideFolder, UiServices& ui,
                   OutputActions actions)
    : ModalWindow("TFwizOut"), params_(std::move(params)), record_(record), ui_(ui), actions_(std::move(actions)) {
    SetCaption(kOutputWizardCaption);
    Notebook& nb = Add<Notebook>("nbExpert");
    for (const char* p : kPageNames) nb.AddPage(p);

    auto page = [](Control& c, const char* name) -> Control& {
        c.SetParent(std::string("nbExpert/") + name);
        return c;
    };
    auto button = [&](const char* name, const char* caption, const char* pageName,
                      std::function<void()> click) -> Button& {
        Button& b = Add<Button>(name);
        b.SetCaption(caption);
        page(b, pageName);
        b.onClick = [this, click] { RunCommand(click); };
        return b;
    };
    auto check = [&](const char* name, const char* caption, const char* pageName) -> CheckBox& {
        CheckBox& c = Add<CheckBox>(name);
        c.SetCaption(caption);
        page(c, pageName);
        return c;
    };

    page(Add<Label>("laOutIntro"), "exOutIntro")
        .SetCaption("Choose where the results go: a printed report, a file for another program, or the clipboard.");
    ComboBox& dest = Add<ComboBox>("edDestination");
    dest.SetCaption("Destination");
    page(dest, "exOutDestination");
    dest.onChange = [this] {
        Get<Button>("sbCopy").SetVisible(Destination() == static_cast<int>(OutputDestination::Clipboard));
    };
    button("sbCopy", "Copy to Clipboard", "exOutDestination", [this] {
        if (actions_.copyToClipboard) actions_.copyToClipboard(params_);
    }).SetVisible(false);

    button("sbPreview", "Print Preview", "exOutStandard", [this] { if (params_.onPrint) params_.onPrint(0); });
    button("sbPrintReport", "&Print", "exOutStandard", [this] { if (params_.onPrint) params_.onPrint(1); });
    button("sbSetupPrinter", "Setup Printer", "exOutStandard", [] {});

    ComboBox& delimiter = Add<ComboBox>("edDelimiter");
    delimiter.SetCaption("Delimiter");
    delimiter.SetItemTexts({"Use Control Panel Setting", "Comma", "Semicolon", "Tab"});
    page(delimiter, "exOutCSV");
    check("cbFieldNames", "Include Field Names", "exOutCSV");
    check("cbLaunchCsv", "Launch Application", "exOutCSV");
    button("sbExportCsv", "Export", "exOutCSV", [this] {
        ControlsToRecord();
        if (actions_.exportCsv) actions_.exportCsv(record_, params_);
    });

    Grid& fields = Add<Grid>("dbgPlf");
    page(fields, "exOutRtfFields");
    GridColumn name = GridColumn::Of("Name", "Field Name", 20);
    name.readOnly = true;
    fields.SetColumns({name, GridColumn::Of("Value", "Value", 40)});
    fields.SetTable(params_.mergeTable);
    fields.SetStretchField("Value");
    page(Add<RichEdit>("redTemplate"), "exOutRtfTemplate");
    RichEdit& merged = Add<RichEdit>("redFin");
    merged.SetReadOnly(true);
    page(merged, "exOutRtfMerged");

    check("cbLaunchSylk", "Launch Application", "exOutSylk");
    button("sbCreateSylk", "Create", "exOutSylk", [this] {
        ControlsToRecord();
        if (actions_.exportSylk) actions_.exportSylk(record_, params_);
    });
    check("cbLaunchWeb", "Launch Application", "exOutWeb");
    button("sbCreateWeb", "Create", "exOutWeb", [this] {
        ControlsToRecord();
        if (actions_.exportWeb) actions_.exportWeb(record_, params_);
    });

    ComboBox& reminder = Add<ComboBox>("edReminder");
    reminder.SetCaption("Reminder");
    {
        std::vector<ComboItem> items;
        for (int days : kReminderChoices) {
            std::string text = days == kNoReminder ? "No reminder"
                               : days == 0         ? "At 9:00 on the day"
                               : days == 1         ? "At 9:00 the day before"
                                                   : "At 9:00, " + std::to_string(days) + " days before";
            items.push_back({std::move(text), days});
        }
        reminder.SetItems(std::move(items));
        reminder.SetItemIndex(0);
    }
    page(reminder, "exOutIcs");
    button("sbCreateIcs", "Create", "exOutIcs", [this] {
        ControlsToRecord();
        if (actions_.exportIcs) actions_.exportIcs(record_, params_, ReminderDays());
    });

    Action& fieldsAction = Add<Action>("acInsertFld");
    fieldsAction.SetCaption("Fields...");
    fieldsAction.SetEnabled(false);
    Action& printMerged = Add<Action>("acPrintMerged");
    printMerged.SetCaption("&Print");
    printMerged.SetEnabled(false);
    printMerged.onExecute = [this](Action&) {
        RunCommand([this] { if (actions_.printMerged) actions_.printMerged(Get<RichEdit>("redFin").Text()); });
    };
    Action& help = Add<Action>("acHelp");
    help.SetCaption("&Help");
    onHelp = actions_.help;
    help.onExecute = [this](Action&) { if (onHelp) onHelp(551); };
    Action& cancel = Add<Action>("acExit");
    cancel.SetCaption("Cancel");
    cancel.SetShortcut("Alt+F4");
    cancel.onExecute = [this](Action&) { Cancel(); };
    Action& accept = Add<Action>("acAccept");
    accept.SetCaption("Accept");
    accept.onExecute = [this](Action&) { Accept(); };

    const GuidedControls controls = AddGuidedControls(*this);
    Button& back = controls.back;
    Button& next = controls.next;
    RichEdit& guide = controls.guide;
    guide.SetTag(-1);

    nb.onPageChanged = [this] { PageChanged(); };
    GuidedDialog::Parts parts;
    parts.notebook = &nb;
    parts.back = &back;
    parts.next = &next;
    parts.lastPage = kOutputWizardPages - 1;
    parts.passOver = [this] { return PassOver(); };
    // The last page not passed over turns Next into "Return".
    parts.buttonRule = [this](const GuidedPlace& place) {
        Button& n = Get<Button>("sbNext");
        if (place.OnLastStep()) {
            n.SetCaption("Return");
            n.SetGlyph("return");
            n.SetTag(2);
        } else {
            n.SetCaption("&Next");
            n.SetGlyph("next");
            n.SetTag(1);
        }
        // The introduction is passed over: Back on the first page shown would lead nowhere.
        Get<Button>("sbBack").SetEnabled(place.count.k > 1);
    };
    walk_ = std::make_unique<GuidedDialog>(
        TWizCtrl(guide, &controls.bar, &controls.step, [this] { return GuideNumber(); }, std::move(guideFolder)), parts);
    back.onClick = [this] { Step(StepDirection::Back); };
    next.onClick = [this] {
        if (Get<Button>("sbNext").Tag() == 2) Cancel();
        else Step(StepDirection::Next);
    };
    walk_->Start();
}

TFwizOut::~TFwizOut() = default;

Notebook& TFwizOut::Pages() { return Get<Notebook>("nbExpert"); }

int32_t TFwizOut::GuideNumber() const {
    return 70000 + 10 * (Get<Notebook>("nbExpert").PageIndex() + 1);
}

int TFwizOut::Destination() const {
    return Get<ComboBox>("edDestination").Value().value_or(0);
}

std::optional<int> TFwizOut::ReminderDays() const {
    const int days = Get<ComboBox>("edReminder").Value().value_or(kNoReminder);
    if (days == kNoReminder) return std::nullopt;
    return days;
}

PassOverSet TFwizOut::PassOver() const {
    const int d = Destination();
    PassOverSet s(16);
    if (!(params_.destinationMask & kOutputIntroBit)) s.Add(owIntro);
    if (d != 0) s.Add(owStandard);
    if (d != 1) s.Add(owCsv);
    if (d != 2 || !params_.mergeTable || params_.mergeTable->IsEmpty()) s.Add(owRtfFields);
    s.Add(owRtfTemplate);
    if (d != 2) s.Add(owRtfMerged);
    if (d != 4) s.Add(owSylk);
    if (d != 3) s.Add(owWeb);
    if (d != kCalendarDestination) s.Add(owIcs);
    return s;
}

void TFwizOut::Step(StepDirection direction) {
    ControlsToRecord();
    walk_->Step(direction);
}

void TFwizOut::ControlsToRecord() {
    if (activating_) return;
    record_.SetDestination(static_cast<uint8_t>(Destination()));
    record_.SetDelimiter(static_cast<uint8_t>(std::max(0, Get<ComboBox>("edDelimiter").ItemIndex())));
    record_.SetFieldNames(Get<CheckBox>("cbFieldNames").Checked());
    uint16_t bits = record_.LaunchBits() & ~(kLaunchCsv | kLaunchSylk | kLaunchWeb);
    if (Get<CheckBox>("cbLaunchCsv").Checked()) bits |= kLaunchCsv;
    if (Get<CheckBox>("cbLaunchSylk").Checked()) bits |= kLaunchSylk;
    if (Get<CheckBox>("cbLaunchWeb").Checked()) bits |= kLaunchWeb;
    record_.SetLaunchBits(bits);
}

void TFwizOut::RecordToControls() {
    ComboBox& dest = Get<ComboBox>("edDestination");
    if (!dest.SetValue(record_.Destination()) && !dest.Items().empty()) dest.SetItemIndex(0);
    Get<ComboBox>("edDelimiter").SetItemIndex(record_.Delimiter() <= 3 ? record_.Delimiter() : 0);
    Get<CheckBox>("cbFieldNames").SetChecked(record_.FieldNames());
    Get<CheckBox>("cbLaunchCsv").SetChecked(record_.Launch(kLaunchCsv));
    Get<CheckBox>("cbLaunchSylk").SetChecked(record_.Launch(kLaunchSylk));
    Get<CheckBox>("cbLaunchWeb").SetChecked(record_.Launch(kLaunchWeb));
    Get<Button>("sbCopy").SetVisible(Destination() == static_cast<int>(OutputDestination::Clipboard));
}

void TFwizOut::Activate() {
    activating_ = true;
    if (!params_.grid) params_.destinationMask &= static_cast<uint16_t>(~((1u << 3) | (1u << 4)));
    std::vector<ComboItem> items;
    const std::vector<std::string> texts = SplitList(kOutputDestinations);
    for (int i = 0; i < static_cast<int>(texts.size()); ++i)
        if ((params_.destinationMask & (1u << i)) && !texts[static_cast<size_t>(i)].empty())
            items.push_back({texts[static_cast<size_t>(i)], i});
    ComboBox& dest = Get<ComboBox>("edDestination");
    dest.SetItems(std::move(items));
    dest.SetItemIndex(dest.Items().empty() ? -1 : 0);
    RecordToControls();
    activating_ = false;
    Get<Button>("sbPrintReport").SetEnabled(static_cast<bool>(params_.onPrint));
    Get<Button>("sbPreview").SetEnabled(static_cast<bool>(params_.onPreview));
    PageChanged();
    walk_->ShowGuideText();
}

void TFwizOut::PageChanged() {
    if (params_.mergeTable && params_.mergeTable->State() != TableState::Browse) {
        try {
            params_.mergeTable->Post();
        } catch (const TableError& e) {
            params_.mergeTable->Cancel();
            if (!dynamic_cast<const TableAbort*>(&e)) ui_.Error(e.what());
        }
    }
    const int page = Get<Notebook>("nbExpert").PageIndex();
    if (page == owRtfMerged) {
        RunCommand([this] {
            if (params_.onPrepareTokens) params_.onPrepareTokens(record_);
            if (actions_.mergeText) Get<RichEdit>("redFin").SetText(actions_.mergeText(record_, params_));
        });
    }
    Get<Action>("acPrintMerged").SetEnabled(page == owRtfMerged);
    Get<Action>("acInsertFld").SetEnabled(page == owRtfTemplate);
}

void TFwizOut::CommandFailed(const std::exception& e) {
    ui_.Error(e.what());
}

void TFwizOut::Accept() {
    ControlsToRecord();
    for (MemTable* t : {params_.templateSource, params_.mergeTable}) {
        if (!t || t->State() == TableState::Browse) continue;
        try {
            t->Post();
        } catch (const TableError&) {
            t->Cancel();
        }
    }
    CloseWith(ModalResult::Ok);
}

void TFwizOut::Cancel() {
    // What was typed but not posted goes; merge values posted on an earlier page stay.
    for (MemTable* t : {params_.templateSource, params_.mergeTable})
        if (t && t->State() != TableState::Browse) t->Cancel();
    CloseWith(ModalResult::Cancel);
}

bool RunOutputWizard(TOutRunParam& params, ToolRec& record, UiServices& ui, const std::string& guideFolder,
                     OutputActions actions) {
    TFwizOut wizard(params, record, guideFolder, ui, std::move(actions));
    wizard.Activate();
    if (!ui.ShowModal(wizard) || !wizard.Accepted()) return false;
    params = wizard.Params();
    record = wizard.Record();
    return true;
}

}  // namespace clx

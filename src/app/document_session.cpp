/*
 * Holds one open document with the sheets that calculate on it, the plan engine, two skip-date
 * sets and the program options, and drives them without a window. Construction loads or takes the
 * options; Attach then applies them to the configuration and the shared sheet context, builds each
 * sheet over tables the document makes by name, and points the document's hooks back at the
 * session. Commands such as InsertRow, EnterKeyDates and SetPlanFieldValues check names before
 * touching a table, then post, mark the document modified and refresh the result page through
 * ShowResultPage. Problems that need not stop a command go to Note; bad input throws.
 */
#include "app/document_session.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <stdexcept>

#include <fmt/format.h>

#include "app/dataoptions.h"
#include "app/document_commands.h"
#include "files/codepage.h"
#include "files/skipfile.h"
#include "platform/format.h"
#include "output/plan_report.h"
#include "plans/plan_engine.h"
#include "plans/plan_sheet.h"
#include "platform/text.h"
#include "sheets/birthdays_sheet.h"
#include "sheets/chronology_sheet.h"
#include "sheets/interval_sheet.h"
#include "sheets/math_sheet.h"
#include "sheets/multiple_sheet.h"
#include "sheets/prorata_sheet.h"
#include "sheets/repeat_sheet.h"

namespace clx {

namespace {
constexpr int kDefaultDaysPerYear = 1;   // 365.25
}  // namespace

// Errors and other messages go to separate lists, so a caller can fail on errors alone. The
// caption is dropped.
void BatchUi::DoShowMessage(MessageKind kind, std::string_view, std::string_view text) {
    (kind == MessageKind::Error ? errors : messages).emplace_back(text);
}

// ---- DocumentSession -------------------------------------------------------------------------

DocumentSession::DocumentSession(Config config) : config_(std::move(config)) {
    auto options = std::make_unique<Options>();
    const ConfigFiles& f = config_.Files();
    const OptionsLoadReport r = LoadOptions(*options, config_.OptionsFile(), f.defaultOptions);
    // When the options cannot be loaded, the session runs with null options, and TakeOptions then
    // uses the system date format and the default year length.
    if (!r.Loaded()) {
        Note(fmt::format("the options cannot be read ({}); counting 365.25 days per year", r.error));
        options.reset();
    } else if (!r.HeaderLoaded() || !options->DaysPerYearType()) {
        // A file with no header or no days-per-year choice still keeps its options; only the year
        // length takes the default.
        Note(fmt::format("{} holds no days-per-year choice; counting 365.25 days per year", r.file.string()));
    }
    // Attach must come after options_ is set, since it reads the options into the configuration
    // and the context.
    options_ = std::move(options);
    Attach();
}

// The configuration as the file choosers see it; a data folder added for a chosen file is
// written to the installation's options at once.
class DocumentSession::SessionFolders final : public SkipFileConfig {
public:
    explicit SessionFolders(DocumentSession& s) : s_(s) {}
    std::string ExpandPathMacros(std::string_view p) const override { return s_.config_.ExpandPathMacros(p); }
    std::string ContractPathMacros(std::string_view p) const override { return s_.config_.ContractPathMacros(p); }
    std::vector<std::string> DataFolderSearchList() const override { return s_.config_.DataFolders(); }
    bool AddDataFolderOf(std::string_view file) override {
        // Without options, or with saving turned off, the folder is only added to the
        // configuration for this session and nothing is written.
        if (!s_.options_ || !s_.saveNewFolders_) return s_.config_.AddDataFolderOf(file);
        try {
            // No UI is passed, so a failed save throws rather than asking; the catch turns it into
            // a note and returns false.
            return clx::AddDataFolderOf(s_.config_, *s_.options_, file, nullptr);
        } catch (const std::exception& e) {
            s_.Note(fmt::format("the options cannot be saved ({})", e.what()));
            return false;
        }
    }
    std::string DateEntryFormat() const override { return s_.config_.DateEntryFormat(); }

private:
    DocumentSession& s_;
};

// The values the report titles merge.
class DocumentSession::TitleSource final : public TitleValues {
public:
    explicit TitleSource(DocumentSession& s) : s_(s) {}
    std::string CalcMethod() const override {
        const int m = ReadIntervalSettings(s_.doc_.header).calcMethod;
        const auto& items = CalcMethodItems();
        // calcMethod indexes CalcMethodItems. A negative or too large stored value gives an empty
        // title instead of reading out of range.
        return m >= 0 && static_cast<size_t>(m) < items.size() ? items[static_cast<size_t>(m)] : std::string();
    }
    SkipFileState CalculatorSkipFile() const override {
        const SkipFileRef ref = s_.doc_.header.SkipRef(SkipSlot::Calculator);
        SkipFileState st;
        // The calculator's skip file counts as in use only when the skip set is active (its file
        // loaded) and the header names a file. The path is expanded from its macro form.
        st.inUse = IsSkipActive(s_.skip_.get()) && !ref.fileName.empty();
        if (st.inUse) st.path = s_.config_.ExpandPathMacros(ref.fileName);
        return st;
    }
    SkipFileState PlanSkipFile() const override {
        const PlanSkipFileState p = s_.plan_->SkipFile();
        return {p.inUse, p.path};
    }
    TDateTime Today() const override { return s_.ctx_.Today(); }
    TDateTime AsAtDate() const override { return ReadChronologySettings(s_.doc_.header).dos; }
    std::string PlanName() const override { return s_.plan_->PlanName(); }
    std::string ReportDateText(TDateTime d) const override { return s_.config_.ReportDateText(d); }
    std::string ReportDateTextShort(TDateTime d) const override { return s_.config_.ReportDateTextShort(d); }

private:
    DocumentSession& s_;
};

// Takes options already loaded, or null, and so skips the file reading and the notes of the other
// constructor.
DocumentSession::DocumentSession(Config config, std::unique_ptr<Options> options)
    : config_(std::move(config)), options_(std::move(options)) {
    Attach();
}

DocumentSession::~DocumentSession() {
    // The sheets take their handlers off the tables before the document goes.
    plan_.reset();
    // Each sheet and the engine are reset here, so they are gone before doc_ and ctx_, which they
    // refer to, are destroyed after this body.
    planEngine_.reset();
    birthdays_.reset();
    chronology_.reset();
    proRata_.reset();
    repeat_.reset();
    multiple_.reset();
    math_.reset();
    interval_.reset();
}

std::vector<std::string> DocumentSession::LoadPlaces() {
    const ConfigFiles& f = config_.Files();
    std::vector<std::string> errors;
    // Factory places go into taPll and user places into taPlu. A failure in one file does not stop
    // the other, and each error text is collected for the caller.
    for (auto [file, table] : {std::pair{&f.factoryPlaces, &places_.taPll}, {&f.userPlaces, &places_.taPlu}})
        if (std::string error = LoadPlaceFileAtStart(*file, *table); !error.empty()) errors.push_back(std::move(error));
    return errors;
}

// Shared by Attach and ApplyOptions. Without options, the date formats take the system setting (0)
// and the year length kDefaultDaysPerYear, while the configuration's folder list is left as it is.
void DocumentSession::TakeOptions() {
    if (options_) {
        config_.SetPaths(options_->paths);
        // A choice the lists do not know means the system setting, as 0 does.
        config_.SetDateFormats(options_->DateEntryFormat().value_or(0));
        ctx_.daysPerYearType = options_->DaysPerYearType().value_or(kDefaultDaysPerYear);
    } else {
        config_.SetDateFormats(0);
        ctx_.daysPerYearType = kDefaultDaysPerYear;
    }
}

// For options changed after Attach. Besides TakeOptions, it pushes the new formats into the
// context and both skip sets, whose date titles follow the entry format, and refills the Repeat
// sheet's descriptions from taAno.
void DocumentSession::ApplyOptions() {
    TakeOptions();
    ctx_.dateEntryFormat = config_.DateEntryFormat();
    ctx_.dateDisplayFormat = config_.DateDisplayFormat();
    if (skip_) skip_->SetDateTitles(config_.DateEntryFormat());
    if (planSkip_) planSkip_->SetDateTitles(config_.DateEntryFormat());
    if (options_ && repeat_) repeat_->RefillDescriptions(options_->taAno);
}

void DocumentSession::Attach() {
    TakeOptions();
    doc_.SetPaths(DocumentPathsFrom(config_));

    // A fresh skip set with an empty file reference; ReloadSkipSet later fills it from the
    // document header.
    skip_ = CreateSkipSet(std::make_shared<SkipFileRef>(), config_.DateEntryFormat());
    ctx_.locale = config_.GetLocale();
    ctx_.dateEntryFormat = config_.DateEntryFormat();
    ctx_.dateDisplayFormat = config_.DateDisplayFormat();
    // These lambdas capture this and are kept in ctx_ for the session's lifetime.
    ctx_.reportDateText = [this](TDateTime d) { return config_.ReportDateText(d); };
    ctx_.skip = skip_.get();
    ctx_.header = &doc_.header;
    ctx_.markModified = [this] { doc_.MarkModified(); };
    // The system's zone is read once, as the regional settings are.
    ctx_.systemZone = [zone = SystemTimeZoneId()] { return zone; };

    // Each sheet gets its tables from the document by name through this maker, so the tables
    // belong to doc_, not to the sheet.
    const TableMaker make = [this](const std::string& name) -> MemTable& { return doc_.Table(name); };
    interval_ = std::make_unique<IntervalSheet>(DefineIntervalTables(make), ctx_);
    math_ = std::make_unique<MathSheet>(DefineMathTables(make), ctx_);
    const MultipleTables mul = DefineMultipleTables(make);
    multiple_ = std::make_unique<MultipleSheet>(mul.taMin, mul.taMul, ctx_);
    repeat_ = std::make_unique<RepeatSheet>(DefineRepeatTables(make), ctx_);
    if (options_) repeat_->RefillDescriptions(options_->taAno);
    proRata_ = std::make_unique<ProRataSheet>(DefineProRataTables(make), ctx_);
    const ChronologyTables chr = DefineChronologyTables(make);
    chronology_ = std::make_unique<ChronologySheet>(chr.taChr, chr.taZon, ctx_, options_ ? &options_->taFmt : nullptr);
    birthdays_ = std::make_unique<BirthdaysSheet>(DefineBirthdayTables(make), ctx_);

    // The plan sheet sees the configuration through SessionFolders, so a data folder added while
    // choosing a plan file is saved to the options.
    planConfig_ = std::make_unique<SessionFolders>(*this);
    planSkip_ = CreateSkipSet(std::make_shared<SkipFileRef>(), config_.DateEntryFormat());
    // The engine reports to planUi_, a BatchUi whose errors TakePlanMessages turns into notes.
    planEngine_ = std::make_unique<TPln>(DefinePlanTables(make), &planUi_);
    planEngine_->today = [this] { return ctx_.Today(); };
    plan_ = std::make_unique<PlanSheet>(*planEngine_, *planSkip_, *planConfig_, ctx_, &doc_.tools, &planUi_);
    plan_->calcModified = [this] { doc_.SetCalcModified(true); };
    titles_ = std::make_unique<TitleSource>(*this);

    doc_.hooks.clearSkipSelection = [this] {
        ResetSkipSet(*skip_);
        ClearSkipRules(*skip_, true);
    };
    // When header values go to the controls, the calculator skip file is reloaded from the
    // header's reference and the plan sheet follows the header; plan errors then become notes.
    doc_.hooks.headerToControls = [this] {
        ReloadSkipSet();
        plan_->HeaderToControls();
        TakePlanMessages();
    };
    doc_.hooks.afterLoad = [this] {
        // Runs after each document load, so the sheets' derived data matches the loaded tables.
        math_->DocumentLoaded();
        // Another program may have left the chronology's derived fields empty or out of date.
        chronology_->RecalcAllRows();
        multiple_->dbgMulUpdateFooter();
        // A rule value from a later program reads as no rule; say so rather than move nothing silently.
        if (const int rule = doc_.header.Get(hdr::lmDayRule); rule >= kSeriesDayRuleCount)
            Note(fmt::format("{}: the Repeat sheet's business-day rule (lmDayRule) holds {}, which is not a known "
                             "rule; new series' dates are not moved",
                             doc_.FileName(), rule));
    };
}

void DocumentSession::SetToday(std::function<TDateTime()> today) {
    // The sheets' context and the document get the same clock, so calculations and the document
    // agree on today.
    ctx_.today = today;
    doc_.hooks.today = std::move(today);
}

LoadReport DocumentSession::Open(const std::string& fileName) {
    LoadReport report = doc_.Load(fileName);
    // A newer program may store rules this one does not know: say so rather than date the
    // rows silently by another rule.
    for (const std::string& row : UnknownMathRules(doc_.Table(kMathTableName)))
        Note(fileName + ": Math sheet " + row + " is not a period rule this program knows; the row is dated by \"" +
             PeriodRuleName(kDefaultPeriodRule) + "\".");
    // Unknown Math rules are only noted; the load itself is not failed.
    return report;
}

void DocumentSession::NewDocument() {
    const std::string& templ = doc_.Paths().templateFile;
    // On a DocumentError the session is left with a cleared, unnamed document and a skip set to
    // match, and the error still reaches the caller.
    try {
        doc_.Load(templ);
    } catch (const DocumentError&) {
        doc_.Clear();
        doc_.tools.ApplyOutputRecordRule(true);
        doc_.SetFileName({});
        doc_.SetNameUnconfirmed(true);
        ReloadSkipSet();
        throw;
    }
    // Reached only after the template loaded: new-document defaults are applied and both modified
    // flags cleared, so the new document starts unmodified.
    doc_.ApplyNewDefaults(0);
    doc_.SetModified(false);
    doc_.SetCalcModified(false);
}

void DocumentSession::Save(const std::string& fileName) {
    doc_.PrepareSave();
    doc_.Save(fileName);
}

// Copies the skip set's current file name into the header's calculator slot and keeps the slot's
// other fields. A set with no reference gives an empty name.
void DocumentSession::KeepCalculatorSkipFile() {
    SkipFileRef ref = doc_.header.SkipRef(SkipSlot::Calculator);
    ref.fileName = skip_->ref ? skip_->ref->fileName : std::string();
    doc_.header.SetSkipRef(SkipSlot::Calculator, ref);
}

void DocumentSession::ReloadSkipSet() {
    const SkipFileRef ref = doc_.header.SkipRef(SkipSlot::Calculator);
    // The set is emptied and marked inactive before loading, so a failed load leaves no earlier
    // rules in use.
    ResetSkipSet(*skip_);
    ClearSkipRules(*skip_, true);
    skip_->ref = std::make_shared<SkipFileRef>(ref);
    skip_->active = false;
    // ctx_.invert follows the reference even when no file is named.
    ctx_.invert = ref.invert;
    if (ref.fileName.empty()) return;
    // The adapter lets the loader expand path macros through the configuration.
    SkipFileConfigOf<Config> adapter(config_);
    SkipReadReport report;
    // A partial read still activates the set with the rules that were read, and the note names the
    // damage.
    if (LoadSkipFile(ref.fileName, skip_.get(), &adapter, &report)) {
        skip_->active = true;
        if (!report.Complete())
            Note(fmt::format("the skip-date file {} is damaged ({}); its readable rules are used",
                             config_.ExpandPathMacros(ref.fileName), report.Summary()));
    } else {
        // The reference stays in the document; only the dates are not skipped, and every date
        // that depends on them is shown without them, so the user is told before any is read.
        const std::string path = config_.ExpandPathMacros(ref.fileName);
        std::error_code ec;
        // The two notes tell a missing file from one that exists but cannot be read. An error from
        // exists itself reads as missing.
        if (!std::filesystem::exists(path, ec))
            Note(fmt::format("The skip-date file {} named by this document cannot be found on this machine. "
                             "Until it is chosen again on a skip page, no dates are skipped and every deadline "
                             "is counted in calendar days.",
                             path));
        else
            Note(fmt::format("The skip-date file {} cannot be read{}; no dates are skipped.", path,
                             report.fileError.empty() ? std::string() : " (" + report.fileError + ")"));
    }
}

void DocumentSession::ShowResultPage(SheetKind kind) {
    // Each result page first takes the invert flag from the header, so the skip direction follows
    // the document's setting.
    ctx_.invert = doc_.header.Get(hdr::cbInvertSkip);
    switch (kind) {
    case SheetKind::Interval: interval_->nbCalcPageChanged(kIntervalGridPage); return;
    case SheetKind::Math: math_->nbMathPageChanged(kMathGridPage); return;
    // Multiple and Pro-rata signal bad input with invalid_argument. It is noted, so RecalculateAll
    // can go on to the other pages.
    case SheetKind::Multiple:
        try {
            multiple_->nbMulPageChanged(kMultipleResultPage);
        } catch (const std::invalid_argument& e) {
            Note(fmt::format("Multiple sheet: {}", e.what()));
        }
        return;
    case SheetKind::Repeat: doc_.Table(kRepeatTableName).Refresh(); return;
    case SheetKind::ProRata:
        try {
            proRata_->nbProPageChanged(ppResult);
        } catch (const std::invalid_argument& e) {
            Note(fmt::format("Pro-rata sheet: {}", e.what()));
        }
        return;
    case SheetKind::Chronology:
        // After the page change the chronology's rows are recalculated and the table refreshed, so
        // the grid shows the new values.
        chronology_->nbChrPageChanged(kChronologyGridPage);
        chronology_->RecalcAllRows();
        doc_.Table(kChronologyTableName).Refresh();
        return;
    case SheetKind::Birthdays: doc_.Table(kBirthdaysTableName).Refresh(); return;
    case SheetKind::Plan:
        try {
            // Any plan failure is noted, and the engine's messages are drained either way.
            plan_->RecalcPlan();
        } catch (const std::exception& e) {
            Note(fmt::format("Plan sheet: {}", e.what()));
        }
        TakePlanMessages();
        return;
    }
}

// Only errors become notes; other messages are dropped. Both lists are cleared, so the next call
// reports only new ones.
void DocumentSession::TakePlanMessages() {
    for (std::string& e : planUi_.errors) Note(fmt::format("Plan sheet: {}", e));
    planUi_.errors.clear();
    planUi_.messages.clear();
}

const TitleValues& DocumentSession::Titles() const { return *titles_; }

void DocumentSession::ChoosePlan(const std::optional<std::string>& file, std::optional<int32_t> number) {
    if (file) plan_->SelectPlanFile(*file, false);
    // With a file and no number, -1 is passed; without a file the number defaults to the plan key
    // in the header. For example, ChoosePlan({}, {}) reselects the document's own plan.
    plan_->SelectPlanNumber(number.value_or(file ? -1 : doc_.header.Get(hdr::PlanUkey)));
    doc_.SetCalcModified(true);
    TakePlanMessages();
}

void DocumentSession::EnterKeyDates(const std::vector<FieldAssignment>& dates) {
    // The plan is recalculated first, so the key-date table holds the selected master plan's rows.
    ShowResultPage(SheetKind::Plan);
    MemTable& keys = planEngine_->PlanKeyDates();
    std::vector<std::pair<uint64_t, std::string>> found;
    for (const auto& [name, text] : dates) {
        uint64_t id = 0;
        // Names match case-insensitively and the first matching row wins. Every name is found
        // before any row is edited.
        for (int i = 0; i < keys.RecordCount() && !id; ++i) {
            const auto* n = std::get_if<std::string>(&keys.RowValues(i)[static_cast<size_t>(keys.FieldIndex("Name"))]);
            if (n && SameTextNoCase(*n, name)) id = keys.RowRecordId(i);
        }
        if (!id) {
            std::string names;
            for (int i = 0; i < keys.RecordCount(); ++i) {
                const auto* n = std::get_if<std::string>(&keys.RowValues(i)[static_cast<size_t>(keys.FieldIndex("Name"))]);
                names += (names.empty() ? "" : ", ") + ("\"" + (n ? *n : std::string()) + "\"");
            }
            // An empty key-date table means no master plan is selected, which the message says
            // instead of listing nothing.
            throw std::invalid_argument(keys.IsEmpty()
                                            ? fmt::format("the plan has no key date \"{}\" (no master plan is selected)", name)
                                            : fmt::format("the plan has no key date \"{}\"; its key dates are {}", name, names));
        }
        found.emplace_back(id, text);
    }
    // Checked on a copy first, so that a bad date changes nothing.
    for (const auto& [id, text] : found) {
        MemTable probe;
        DefineKeyDateFields(probe);
        // Each text is parsed into a local row built with the key-date fields. Only when all of
        // them parse do the rows below get edited.
        probe.Append();
        SetFieldText(probe.FieldByName("Date"), text, config_);
        probe.Cancel();
    }
    for (const auto& [id, text] : found) {
        // Rows are reached by the record ids saved in the first loop.
        keys.GotoRecordId(id);
        keys.Edit();
        SetFieldText(keys.FieldByName("Date"), text, config_);
        keys.Post();
    }
    doc_.MarkModified();
    ShowResultPage(SheetKind::Plan);
}

void DocumentSession::SetPlanFieldValues(const std::vector<FieldAssignment>& values) {
    ShowResultPage(SheetKind::Plan);
    MemTable& fields = planEngine_->PlanFields();
    // The Name column's index is taken once and reused by nameAt for the lookup and for the error
    // list.
    const size_t ni = static_cast<size_t>(fields.FieldIndex("Name"));
    auto nameAt = [&](int i) {
        const auto* n = std::get_if<std::string>(&fields.RowValues(i)[ni]);
        return n ? *n : std::string();
    };
    std::vector<std::pair<uint64_t, std::string>> found;
    for (const auto& [name, value] : values) {
        uint64_t id = 0;
        for (int i = 0; i < fields.RecordCount() && !id; ++i)
            if (SameTextNoCase(nameAt(i), name)) id = fields.RowRecordId(i);
        if (!id) {
            std::string names;
            for (int i = 0; i < fields.RecordCount(); ++i) names += (i ? ", \"" : "\"") + nameAt(i) + "\"";
            throw std::invalid_argument(fields.IsEmpty()
                                            ? fmt::format("the plan has no merge field \"{}\" (it has none)", name)
                                            : fmt::format("the plan has no merge field \"{}\"; its fields are {}", name, names));
        }
        // Lengths are checked while names are looked up, before any row is edited, so a value that
        // is too long changes nothing.
        if (value.size() > 4096) throw FieldValueError(fmt::format("Value: the text for \"{}\" is longer than 4096 characters", name));
        found.emplace_back(id, value);
    }
    for (const auto& [id, value] : found) {
        fields.GotoRecordId(id);
        fields.Edit();
        SetFieldText(fields.FieldByName("Value"), value, config_);
        fields.Post();
    }
    doc_.MarkModified();
    ShowResultPage(SheetKind::Plan);
}

RichText DocumentSession::PlanReport() {
    if (!plan_->HasMasterPlan()) throw std::runtime_error("no master plan is selected");
    MemTable& m = planEngine_->MasterPlans();
    // The master plan table's current row is the selected plan, and its RTF field holds the
    // template to merge.
    if (m.FieldByName("RTF").AsString().empty())
        throw std::runtime_error(fmt::format("the master plan \"{}\" has no report template", plan_->PlanName()));
    // Without options, the merge uses this local token table, defined with the token fields but
    // holding no rows.
    MemTable noWords;
    MemTable* words = &noWords;
    if (options_) words = &options_->taWrd;
    else DefineTokenTable(noWords);
    DataTokenEngine engine(*words, config_.GetLocale());
    // The merge reads today from the session's clock, so it agrees with the sheets.
    engine.SetClock([this] { return ctx_.Today(); });
    RichText result;
    MergePlanReport(engine, *plan_, result);
    return result;
}

void DocumentSession::RecalculateAll() {
    // Each sheet's result page is refreshed in DocumentSheets order, then the Repeat series are
    // recalculated and the chronology columns prepared. A chronology failure is only noted.
    for (const SheetInfo& s : DocumentSheets()) ShowResultPage(s.kind);
    repeat_->Recalculate();
    try {
        chronology_->PrepareChronologyColumns();
    } catch (const std::exception& e) {
        Note(fmt::format("Chronology sheet: {}", e.what()));
    }
}

MemTable& DocumentSession::ShownTable(SheetKind kind) {
    return doc_.Table(SheetInfoOf(kind).table);
}

void DocumentSession::InsertRow(SheetKind kind, const std::vector<FieldAssignment>& values) {
    const SheetInfo& info = SheetInfoOf(kind);
    // An empty inputTable means the sheet takes no rows through this call.
    if (info.inputTable.empty())
        throw std::invalid_argument(fmt::format("the {} sheet's rows cannot be added here", info.caption));
    MemTable& t = doc_.Table(info.inputTable);
    // A table with no fields was not defined in this build, as the message says.
    if (t.FieldCount() == 0)
        throw std::invalid_argument(fmt::format("the {} sheet is not available in this build", info.caption));
    // A chronology event names its zone ("Zone=New York" or "Zone=America/New_York"); a time
    // zone no zone uses yet becomes a new zone.
    auto trimmed = [](std::string_view v) {
        const size_t a = v.find_first_not_of(" \t"), b = v.find_last_not_of(" \t");
        return a == std::string_view::npos ? std::string_view() : v.substr(a, b - a + 1);
    };
    std::vector<FieldAssignment> fields = values;
    // A blank Zone value or the local time name gives iZone 0. Any other text, such as
    // America/New_York, becomes the number ZoneFor returns, which may be a zone made for it.
    if (kind == SheetKind::Chronology)
        for (auto& [name, text] : fields)
            if (SameTextNoCase(name, "Zone")) {
                name = "iZone";
                text = trimmed(text).empty() || SameTextNoCase(trimmed(text), kLocalTimeName)
                           ? "0"
                           : std::to_string(chronology_->ZoneFor(text));
            }
    // All names are checked before the table leaves browse state. The error lists the fields a
    // caller may set, leaving out calculated and auto-increment ones.
    for (const auto& [name, text] : fields)
        if (t.FieldIndex(name) < 0) {
            std::string fields;
            for (const FieldDef& d : t.Fields()) {
                if (d.kind == FieldKind::Calculated || d.type == FieldType::AutoInc) continue;
                if (!fields.empty()) fields += ", ";
                fields += d.name;
            }
            throw FieldValueError(fmt::format("{} has no field {} (its fields: {})", t.Name(), name, fields));
        }
    // A pending edit is posted first, so Append starts from browse state.
    if (t.State() != TableState::Browse) t.Post();
    // The parties are typed on the page before the result, which drops the remainder row.
    if (kind == SheetKind::ProRata) proRata_->nbProPageChanged(ppInfo);
    t.Append();
    try {
        for (const auto& [name, text] : fields) SetFieldText(t.FieldByName(name), text, config_);
    } catch (...) {
        t.Cancel();
        throw;
    }
    try {
        t.Post();
    } catch (const std::exception& e) {
        // The table's events refuse rows with their own errors (an unreadable time, say).
        if (t.State() != TableState::Browse) t.Cancel();
        // Other exceptions are rethrown as TableError, so callers catch one type; a TableError
        // keeps its own type.
        if (dynamic_cast<const TableError*>(&e)) throw;
        throw TableError(e.what());
    }
    doc_.MarkModified();
    ShowResultPage(kind);
    // For Repeat, the series are recalculated as well, after the page refresh.
    if (kind == SheetKind::Repeat) repeat_->Recalculate();
}

int DocumentSession::InsertSeries() {
    // Errors from the sheet are joined with spaces and their line breaks flattened into one
    // runtime_error message; messages that are not errors are dropped. Otherwise the count the
    // sheet returns is passed on.
    BatchUi ui;
    ctx_.invert = doc_.header.Get(hdr::cbInvertSkip);
    const int added = repeat_->InsertSeries(ui);
    if (!ui.errors.empty()) {
        std::string text;
        for (const std::string& e : ui.errors) text += (text.empty() ? "" : " ") + e;
        for (char& c : text)
            if (c == '\n' || c == '\r') c = ' ';
        throw std::runtime_error(text);
    }
    return added;
}

}  // namespace clx

/*
 * Connects a document's Plan sheet to the plan engine. It keeps the header's plan file, plan
 * number and plan skip-date reference in step with the engine, builds the plan and skip-file menus
 * and acts on their choices, and produces text for the sheet and for merge tokens. SelectPlanFile
 * loads a file into the engine, SelectPlanNumber picks a master in it and takes over that master's
 * skip-date file, and RecalcPlan recomputes the dates. HeaderToControls replays the header through
 * these in that order, then restores the document's own skip-date reference.
 */
#include "plans/plan_sheet.h"

#include <filesystem>

#include "engine/skipset.h"
#include "platform/fileio.h"
#include "platform/format.h"
#include "platform/ui.h"

namespace clx {

namespace fs = std::filesystem;

namespace {

// Asks make for the named table and defines its fields only when it has none, so a table that is
// already defined is returned as it is.
MemTable& Defined(const TableMaker& make, const char* name, void (*define)(MemTable&)) {
    MemTable& t = make(name);
    if (t.FieldCount() == 0) define(t);
    return t;
}

// Every row of a table, whatever its view shows.
std::vector<std::vector<Value>> AllRows(MemTable& t) {
    HandlerSuspension s(t);
    std::vector<std::vector<Value>> rows;
    for (int i = 0; i < t.RecordCount(); ++i) rows.push_back(t.RowValues(i));
    return rows;
}

// Any pending edit is cancelled first, so the table is in Browse state when the rows are loaded.
void PutRows(MemTable& t, std::vector<std::vector<Value>> rows) {
    HandlerSuspension s(t);
    if (t.State() != TableState::Browse) t.Cancel();
    t.LoadRows(std::move(rows));
}

}  // namespace

TPln::DocumentTables DefinePlanTables(const TableMaker& make) {
    TPln::DocumentTables d;
    d.steps = &Defined(make, kPlanStepTableName, DefineStepFields);
    d.keyDates = &Defined(make, kPlanKeyDateTableName, DefineKeyDateFields);
    d.fields = &Defined(make, kPlanFieldTableName, DefineMergeFieldFields);
    return d;
}

// A skip set without a reference gets a fresh one, so later code uses skip_.ref without checks.
// The engine is then pointed at the set and given the context's date formats.
PlanSheet::PlanSheet(TPln& engine, SkipSet& planSkip, SkipFileConfig& config, const SheetContext& ctx,
                     ToolRecs* tools, UiServices* ui)
    : engine_(engine), skip_(planSkip), config_(config), ctx_(ctx), tools_(tools), ui_(ui) {
    if (!skip_.ref) skip_.ref = std::make_shared<SkipFileRef>();
    engine_.SetSkipSet(&skip_);
    engine_.ApplyDateFormats(ctx_.dateDisplayFormat, ctx_.dateEntryFormat);
}

// ownHeader_ is used whenever the context gives no header.
DocumentHeader& PlanSheet::Header() const { return ctx_.header ? *ctx_.header : ownHeader_; }

void PlanSheet::RecalcPlan() {
    // The invert flag is copied from the header before the master lookup, so it is set even when
    // no master is found and the method returns early.
    skip_.ref->invert = Header().Get(hdr::cbInvertSkipPlan);
    if (!engine_.LocateMaster(Header().Get(hdr::PlanUkey))) return;
    engine_.locale = ctx_.locale;
    engine_.Recalculate(ctx_.daysPerYearType, &skip_, SkipInvert(&skip_));
    // Each problem the recalculation leaves is shown as an error; without ui they are taken and
    // dropped.
    for (const std::string& p : engine_.TakeProblems())
        if (ui_) ui_->Error(p);
    who_ = engine_.WhoChoices();
    ctx_.FitColumns();
}

void PlanSheet::SelectPlanNumber(int32_t n) {
    // The document is marked modified only when the number changes, but the header is set either
    // way. An unknown number clears the caption and the plan skip file. A known one shows the
    // master's name, routes the plan tool to merge text or printer by RTFActive, and selects the
    // master's skip-date file.
    if (n != Header().Get(hdr::PlanUkey)) MarkModified();
    Header().Set(hdr::PlanUkey, n);
    if (!engine_.LocateMaster(n)) {
        planCaption_ = kNoneSelected;
        SelectPlanSkipFile("");
        return;
    }
    MemTable& m = engine_.MasterPlans();
    planCaption_ = m.FieldByName("Name").AsString();
    if (tools_)
        (*tools_)[soPlan].SetDestination(static_cast<uint8_t>(
            m.FieldByName("RTFActive").AsBoolean() ? OutputDestination::MergeText : OutputDestination::Printer));
    SelectPlanSkipFile(m.FieldByName("SkipFName").AsString());
}

void PlanSheet::SelectPlanFile(std::string_view name, bool keepPlan) {
    // The name is expanded and then contracted back to macro form for the header, while loading
    // uses the expanded path; an empty name stays empty. A copy of the header is tried first, so a
    // value the header refuses leaves both header and engine untouched and only shows an error.
    const std::string expanded = name.empty() ? std::string() : config_.ExpandPathMacros(name);
    const std::string stored = expanded.empty() ? std::string() : config_.ContractPathMacros(expanded);
    if (stored != Header().Get(hdr::PlanFile)) {
        DocumentHeader probe = Header();
        try {
            probe.Set(hdr::PlanFile, stored);
        } catch (const std::exception&) {
            if (ui_) ui_->Error("The master plan file cannot be kept in the document:|" + expanded);
            return;
        }
        MarkModified();
        Header().Set(hdr::PlanFile, stored);
    }
    // With keepPlan, the computed plan steps and key dates are copied before loading and put back
    // afterwards, because opening or resetting the engine replaces them. HeaderToControls uses
    // this to keep the document's own plan.
    std::vector<std::vector<Value>> steps, keys;
    if (keepPlan) {
        steps = AllRows(engine_.PlanSteps());
        keys = AllRows(engine_.PlanKeyDates());
    }
    try {
        // A missing file resets the engine instead. ask is false, so no dialog opens; the first
        // data folder is only passed along. Damage and unknown-skip notes are shown, and adding
        // the file's folder to the data folders can fire optionsChanged.
        if (IsRegularFile(expanded)) {
            const std::vector<std::string> folders = config_.DataFolderSearchList();
            PlanOpenResult r =
                OpenPlanFile(engine_, ui_, expanded, folders.empty() ? std::string() : folders.front(), false, &config_);
            if (r.opened && !r.report.Complete() && ui_)
                ui_->Error("The master plan file is damaged:|" + expanded);
            if (ui_)
                for (const std::string& n : r.report.notes) ui_->Error(n);
            if (config_.AddDataFolderOf(expanded) && optionsChanged) optionsChanged();
        } else {
            engine_.Reset();
        }
    } catch (const std::exception& e) {
        if (ui_) ui_->Error(std::string(e.what()));
    }
    if (keepPlan) {
        PutRows(engine_.PlanSteps(), std::move(steps));
        PutRows(engine_.PlanKeyDates(), std::move(keys));
    }
}

void PlanSheet::SelectPlanSkipFile(std::string_view name) {
    // Refused and NoReference leave the button, the header and the modified flag unchanged and
    // only show an error if one came. Every other outcome applies the button and flags, then
    // copies the reference into the header's plan slot.
    SkipFileSelection sel = SelectSkipFile(name, skip_, config_);
    if (sel.outcome == SkipSelectOutcome::Refused || sel.outcome == SkipSelectOutcome::NoReference) {
        if (!sel.error.empty() && ui_) ui_->Error(sel.error);
        return;
    }
    skipButton_ = sel.button;
    if (sel.documentModified) MarkModified();
    if (sel.optionsChanged && optionsChanged) optionsChanged();
    if (!sel.error.empty() && ui_) ui_->Error(sel.error);
    Header().SetSkipRef(SkipSlot::Plan, *skip_.ref);
}

void PlanSheet::HeaderToControls() {
    // syncing_ makes a nested call return at once. The document's own reference is read first
    // because SelectPlanNumber replaces it with the master's. Invert is set both before and after
    // SelectPlanSkipFile so the document's value wins whatever that selection sets. The flag is
    // cleared on normal and exceptional exit alike.
    if (syncing_) return;
    syncing_ = true;
    try {
        // The document's own plan skip-date file, which choosing the master plan would replace
        // by the master plan's.
        const SkipFileRef own = Header().SkipRef(SkipSlot::Plan);
        SelectPlanFile(Header().Get(hdr::PlanFile), true);
        SelectPlanNumber(Header().Get(hdr::PlanUkey));
        skip_.ref->invert = own.invert;
        SelectPlanSkipFile(own.fileName);
        skip_.ref->invert = own.invert;
        Header().SetSkipRef(SkipSlot::Plan, *skip_.ref);
    } catch (...) {
        syncing_ = false;
        throw;
    }
    syncing_ = false;
}

std::vector<PlanMenuItem> PlanSheet::PlanMenu() const { return BuildPlanMenu(config_.DataFolderSearchList()); }

void PlanSheet::SetPlanChoice(const PlanMenuItem& item) {
    // A positive tag is a plan's Ukey from BuildPlanMenu, and the hint is its file: the file is
    // loaded without keeping the old plan, then the plan is chosen. Create opens the designer on a
    // temporary engine that ends with this call; Edit opens it on this engine. calcModified fires
    // after every choice, including unknown tags.
    if (item.tag > 0) {
        SelectPlanFile(item.hint, false);
        SelectPlanNumber(item.tag);
    } else if (item.tag == kPlanMenuCreate) {
        if (openDesigner) {
            TPln temporary(ui_);
            openDesigner(temporary);
        }
    } else if (item.tag == kPlanMenuNone) {
        SelectPlanFile("", false);
        SelectPlanNumber(-1);
    } else if (item.tag == kPlanMenuEdit) {
        if (openDesigner) openDesigner(engine_);
    } else if (item.tag == kPlanMenuFindOther) {
        // The open dialog starts at the current file. Whatever name results, even the current one
        // after a cancel or an error, is loaded again through SelectPlanFile, and the plan number
        // is cleared to -1.
        const std::string current = config_.ExpandPathMacros(Header().Get(hdr::PlanFile));
        const std::vector<std::string> folders = config_.DataFolderSearchList();
        std::string chosen = current;
        try {
            chosen = OpenPlanFile(engine_, ui_, current, folders.empty() ? std::string() : folders.front(), true,
                                  &config_)
                         .chosen;
        } catch (const std::exception& e) {
            if (ui_) ui_->Error(std::string(e.what()));
        }
        SelectPlanFile(chosen, false);
        SelectPlanNumber(-1);
    }
    if (calcModified) calcModified();
}

std::vector<SkipMenuItem> PlanSheet::SkipMenu() const { return BuildSkipFileMenu(config_.DataFolderSearchList()); }

void PlanSheet::SetExclusionChoicePlan(const SkipMenuItem& item, const SkipEditor& editor) {
    // Choose and NoFile are handled here directly, even without ui. Other tags need ui and go
    // through ChooseSkipMenuItem, whose result is applied only when it is Selected or Cleared.
    if (item.tag == kSkipMenuChoose || item.tag == kSkipMenuNoFile || !ui_) {
        if (item.tag == kSkipMenuChoose) SelectPlanSkipFile(item.hint);
        else if (item.tag == kSkipMenuNoFile) SelectPlanSkipFile("");
        return;
    }
    SkipFileGroup group{skip_, config_, *ui_, editor};
    std::optional<SkipFileSelection> sel = ChooseSkipMenuItem(group, item);
    if (!sel) return;
    if (sel->outcome == SkipSelectOutcome::Selected || sel->outcome == SkipSelectOutcome::Cleared) {
        skipButton_ = sel->button;
        if (sel->documentModified) MarkModified();
        if (sel->optionsChanged && optionsChanged) optionsChanged();
        Header().SetSkipRef(SkipSlot::Plan, *skip_.ref);
    }
}

namespace {

// The rule a step's Skip-Dates choice stands for, in the words of the Math sheet's rules.
std::string StepRuleText(int64_t skipping) {
    // A choice with no skipping shows its own name; any other is mapped through StepRule to a
    // period rule name.
    if (SkippingOf(skipping) == skNone) return SkippingName(skipping);
    return PeriodRuleName(TPln::StepRule(skipping));
}

}  // namespace

// Builds "period; rule" for a plan step from its master step. The row's mUkey finds the master
// step by Ukey, and its RelativeTo finds the key date whose name the period counts from. The text
// is empty for a row out of range, a hand-typed step, no matching master or no named key date.
std::string PlanSheet::StepHow(int row) {
    MemTable& steps = engine_.PlanSteps();
    if (row < 0 || row >= steps.RecordCount()) return {};
    // Gives nullopt for an absent field or a value that is not an integer.
    auto integer = [](MemTable& t, const std::vector<Value>& values, const char* field) -> std::optional<int64_t> {
        const int i = t.FieldIndex(field);
        if (i < 0) return std::nullopt;
        if (auto* n = std::get_if<int64_t>(&values[static_cast<size_t>(i)])) return *n;
        return std::nullopt;
    };
    const auto& v = steps.RowValues(row);
    // The period and its rule are the master step's; a step typed in by hand has none.
    const auto master = integer(steps, v, "mUkey");
    const auto relativeTo = integer(steps, v, "RelativeTo");
    if (!master || *master <= 0 || !relativeTo) return {};
    MemTable& masters = engine_.MasterSteps();
    const std::vector<Value>* m = nullptr;
    for (int k = 0; k < masters.RecordCount() && !m; ++k)
        if (integer(masters, masters.RowValues(k), "Ukey") == master) m = &masters.RowValues(k);
    if (!m) return {};
    std::string key;
    MemTable& keys = engine_.PlanKeyDates();
    const int name = keys.FieldIndex("Name");
    // When several key dates share RelativeTo, the last one's name is kept.
    for (int k = 0; k < keys.RecordCount() && name >= 0; ++k)
        if (integer(keys, keys.RowValues(k), "RelativeTo") == relativeTo)
            if (auto* s = std::get_if<std::string>(&keys.RowValues(k)[static_cast<size_t>(name)])) key = *s;
    if (key.empty()) return {};
    // Missing period fields count as 0, a missing Relativity counts as after, and a missing
    // Skipping counts as 0.
    const bool before = integer(masters, *m, "Relativity").value_or(srAfter) == srBefore;
    return StepPeriodText(integer(masters, *m, "Years").value_or(0), integer(masters, *m, "Months").value_or(0),
                          integer(masters, *m, "Days").value_or(0), before, key) +
           "; " + StepRuleText(integer(masters, *m, "Skipping").value_or(0));
}

CellColours PlanSheet::KeyDateCellColours(int row, bool focused) {
    MemTable& k = engine_.PlanKeyDates();
    // An empty table gets plain colours even when focused. Focus wins next. A row whose Status is
    // the integer 0 gets a button-face background.
    if (k.IsEmpty()) return {SheetColour::Window, SheetColour::Black};
    if (focused) return {SheetColour::Navy, SheetColour::White};
    if (row >= 0 && row < k.RecordCount()) {
        const Value& v = k.RowValues(row)[static_cast<size_t>(k.FieldIndex("Status"))];
        auto s = std::get_if<int64_t>(&v);
        if (s && *s == 0) return {SheetColour::ButtonFace, SheetColour::Black};
    }
    return {SheetColour::Window, SheetColour::Black};
}

bool PlanSheet::HasMasterPlan() {
    const auto current = engine_.CurrentMaster();
    // True only when the engine's current master is the one the header names, so PlanName and
    // RtfActive read that master's fields.
    return current && *current == Header().Get(hdr::PlanUkey);
}

std::string PlanSheet::PlanName() {
    return HasMasterPlan() ? engine_.MasterPlans().FieldByName("Name").AsString() : std::string();
}

bool PlanSheet::RtfActive() {
    return HasMasterPlan() && engine_.MasterPlans().FieldByName("RTFActive").AsBoolean();
}

PlanSkipFileState PlanSheet::SkipFile() const {
    PlanSkipFileState s;
    // A file is reported only when the set is active, has a file name, and that name, expanded
    // through the config, is an existing regular file.
    if (!IsSkipActive(&skip_) || !skip_.ref || skip_.ref->fileName.empty()) return s;
    const std::string path = config_.ExpandPathMacros(skip_.ref->fileName);
    if (!IsRegularFile(path)) return s;
    s.inUse = true;
    s.path = path;
    return s;
}

std::string PlanSheet::DateText(TDateTime d, const std::string& format) const {
    // A date of 0 gives empty text, so steps and key dates without a date print blank.
    if (d == 0) return {};
    return FormatDateTime(format, d, ctx_.locale);
}

std::vector<std::pair<std::string, std::string>> PlanSheet::PlanTokenValues() {
    // Plan holds one line per step with date, step and who, separated by tabs. PlanRules adds each
    // step's rule and StepHow. Key lists date and name for each key date. Lines are joined by
    // CRLF. A value of the wrong type prints empty, or as date 0, which is also blank.
    std::vector<std::pair<std::string, std::string>> out;
    try {
        out.emplace_back("Name", PlanName());
        out.emplace_back("Date", DateText(ctx_.Today(), ctx_.dateEntryFormat));
        const PlanSkipFileState skip = SkipFile();
        out.emplace_back("SkipName", skip.inUse ? fs::path(skip.path).stem().string() : std::string("None"));
        out.emplace_back("SkipFile", skip.inUse ? skip.path : std::string("None"));
        auto lines = [](MemTable& t, auto&& line) {
            std::string text;
            for (int i = 0; i < t.RecordCount(); ++i) {
                if (i) text += "\r\n";
                text += line(t.RowValues(i));
            }
            return text;
        };
        MemTable& steps = engine_.PlanSteps();
        const size_t sd = static_cast<size_t>(steps.FieldIndex("Date")), ss = static_cast<size_t>(steps.FieldIndex("Step")),
                     sw = static_cast<size_t>(steps.FieldIndex("Who"));
        auto text = [](const Value& v) { auto p = std::get_if<std::string>(&v); return p ? *p : std::string(); };
        auto date = [](const Value& v) { auto p = std::get_if<double>(&v); return p ? *p : 0.0; };
        out.emplace_back("Plan", lines(steps, [&](const std::vector<Value>& r) {
                             return DateText(date(r[sd]), ctx_.dateDisplayFormat) + "\t" + text(r[ss]) + "\t" + text(r[sw]);
                         }));
        // The same lines with each step's rule and how its date was reached.
        const int sr = steps.FieldIndex("Rule");
        std::string withRules;
        for (int i = 0; i < steps.RecordCount(); ++i) {
            const std::string how = StepHow(i);
            const auto& r = steps.RowValues(i);
            if (i) withRules += "\r\n";
            withRules += DateText(date(r[sd]), ctx_.dateDisplayFormat) + "\t" + text(r[ss]) + "\t" + text(r[sw]) + "\t" +
                         (sr >= 0 ? text(r[static_cast<size_t>(sr)]) : std::string()) + "\t" + how;
        }
        out.emplace_back("PlanRules", std::move(withRules));
        MemTable& keys = engine_.PlanKeyDates();
        const size_t kd = static_cast<size_t>(keys.FieldIndex("Date")), kn = static_cast<size_t>(keys.FieldIndex("Name"));
        out.emplace_back("Key", lines(keys, [&](const std::vector<Value>& r) {
                             return DateText(date(r[kd]), ctx_.dateDisplayFormat) + "\t" + text(r[kn]);
                         }));
    } catch (...) {
        // Whatever was filled stands.
    }
    return out;
}

}  // namespace clx

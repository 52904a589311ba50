/*
 * Runs the date plans: it keeps the master plan tables (menu, master plans, master steps, master
 * key dates, master merge fields) and works on the plan's step, key date and merge field tables,
 * which the document supplies or the engine creates. InstallHandlers wires the table events: new
 * rows get defaults and numbers, the detail tables are filtered to the current master plan, and
 * deleting a master plan deletes its steps and key dates. MasterWatcher calls ApplyViews when the
 * master plan cursor lands on a different plan. Recalculate posts pending edits and rebuilds the
 * plan from the current master plan. It copies the key dates and merge fields, keeps locked or
 * hand-made steps, appends dated rows for the other master steps and for each key date, and marks
 * which key dates are used. The constructor defines fields before it installs handlers and calls
 * Reset.
 */
#include "plans/plan_engine.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>

#include "engine/period.h"
#include "engine/periodrule.h"
#include "engine/skipset.h"
#include "platform/text.h"

namespace clx {

namespace {

// Reads the field on t's current record, so callers must position the cursor before they call it.
int64_t Int(MemTable& t, const char* field) { return t.FieldByName(field).AsInteger(); }

// Characters of a step's rule citation.
constexpr int kStepRuleSize = 60;

// A step without a citation leaves Rule empty (null), so that the field is not written.
void ClearBlankRule(MemTable& t) {
    // A null Rule is left as it is. Any non-null value with no non-space character is cleared.
    // That covers "" too, because find_first_not_of on an empty string gives npos. So "  \t"
    // becomes null.
    Field rule = t.FieldByName("Rule");
    if (!rule.IsNull() && rule.AsString().find_first_not_of(" \t\r\n") == std::string::npos) rule.Clear();
}

// Only a record in Edit or Insert state is posted. Any exception from Post is swallowed, so
// callers carry on whether or not the pending record was stored.
void PostQuietly(MemTable& t) {
    if (t.State() != TableState::Edit && t.State() != TableState::Insert) return;
    try {
        t.Post();
    } catch (...) {
    }
}

}  // namespace

// ---- Field layouts ------------------------------------------------------------------------

void DefineMenuFields(MemTable& t) {
    // RebuildMenuTable loads rows as {Ukey, Name, Use} values, in the same order as these fields.
    t.AddField("Ukey", FieldType::Integer);
    t.AddField("Name", FieldType::String, 48);
    t.AddField("Use", FieldType::Boolean);
    t.SetSortField("Ukey");
}

// Ukey links a master plan to its details through their Master field. onNewRecord sets the Ukey
// and zeroes the integer options.
void DefineMasterPlanFields(MemTable& t) {
    t.AddField("Ukey", FieldType::Integer);
    t.AddField("Name", FieldType::String, 48);
    t.AddField("Use", FieldType::Boolean);
    t.AddField("SkipStyle", FieldType::Integer);
    t.AddField("SkipFName", FieldType::String, 240);
    t.AddField("CsvRefDates", FieldType::String, 1024);
    t.AddField("QtyRefDates", FieldType::Integer);
    t.AddField("RTF", FieldType::Blob);
    t.AddField("Description", FieldType::Blob);
    t.AddField("RTFActive", FieldType::Boolean);
    t.AddField("Who", FieldType::Memo);
    t.AddField("Invert", FieldType::Boolean);
    t.AddField("AstroChoice", FieldType::SmallInt);
    t.AddField("TwilightChoice", FieldType::SmallInt);
    t.SetSortField("Ukey");
}

// The same layout serves the master steps and the plan steps. On a plan step, mUkey holds the
// master step's Ukey, or the negated Ukey of a master key date for the rows Recalculate makes for
// key dates.
void DefineStepFields(MemTable& t) {
    t.AddField("Step", FieldType::String, 80);
    t.AddField("Who", FieldType::String, 32);
    t.AddField("Date", FieldType::DateTime);
    t.AddField("Lock", FieldType::Boolean);
    t.AddField("mUkey", FieldType::Integer);
    t.AddField("No", FieldType::String, 12);
    t.AddField("Days", FieldType::Integer);
    t.AddField("Months", FieldType::Integer);
    t.AddField("Years", FieldType::Integer);
    t.AddField("Relativity", FieldType::SmallInt);
    t.AddField("RelativeTo", FieldType::Integer);
    t.AddField("Use", FieldType::Boolean);
    t.AddField("Skipping", FieldType::Integer);
    t.AddField("Ukey", FieldType::Integer);
    t.AddField("Master", FieldType::Integer);
    t.AddField("Order", FieldType::Integer);
    t.AddField("itemp", FieldType::Integer);
    t.AddField("Origin", FieldType::SmallInt);
    t.AddField("Astro", FieldType::String, 255);
    // Calculated, so it is not stored with the row.
    t.AddField("Twilight", FieldType::Time, 0, FieldKind::Calculated);
    t.AddField("Series", FieldType::Integer);
    // The rule that sets the step ("CPR 15.4(1)(a)"). Files and documents without citations
    // keep the layout they had before steps carried one.
    FieldDef rule{"Rule", FieldType::String, kStepRuleSize};
    rule.storedWhenSet = true;
    t.AddField(rule);
    // Calculated: the plan steps' onCalcFields fills it from ClosedDayNote of the row's Date.
    t.AddField("Closed", FieldType::String, 255, FieldKind::Calculated);
    // Steps list by date. ResortKeepingRow is called after posts to restore this order.
    t.SetSortField("Date");
}

// The layout is shared by master key dates and plan key dates. On master key dates Date is the
// example date and xdate holds the date the user entered in the plan. On plan key dates mUkey and
// RelativeTo both hold the master key date's Ukey. MarkUsedKeyDates sets Status to 1 or 0.
void DefineKeyDateFields(MemTable& t) {
    t.AddField("Name", FieldType::String, 48);
    t.AddField("Date", FieldType::DateTime);
    t.AddField("mUkey", FieldType::Integer);
    t.AddField("Ukey", FieldType::Integer);
    t.AddField("Master", FieldType::Integer);
    t.AddField("Status", FieldType::Integer);
    t.AddField("RelativeTo", FieldType::Integer);
    t.AddField("xdate", FieldType::DateTime);
    t.SetSortField("Date");
}

// The Master field ties a merge field to a master plan's Ukey.
void DefineMergeFieldFields(MemTable& t) {
    t.AddField("Name", FieldType::String, 32);
    t.AddField("Value", FieldType::String, 4096);
    t.AddField("Master", FieldType::Integer);
    t.SetSortField("Name");
}

// ---- The "Edit Options" dialog --------------------------------------------------------------

const std::array<const char*, 3> EditOptionsDialog::kChoices{
    "Cancel changes & press Esc", "Proceed and lock", "Proceed, but don't lock"};

// The last three paragraphs must begin with the exact text of kChoices[0..2]. ExplanationRtf cuts
// that many characters off the front and prints the name again, underlined.
const std::vector<std::string> EditOptionsDialog::kParagraphs{
    "You are trying to change a step that corresponds to a key reference date.",
    "If you want to change the date then you should go back to the dates screen and change it there, "
    "otherwise the change will not flow through to the other steps.",
    "If you do not want the change to flow through to the other steps then you should lock the record, "
    "otherwise the edit will be lost as soon as the plan is recalculated. Therefore, choose",
    "If you want to change the text then it is best to go back to the Master Plan and change it there, "
    "otherwise the change will not persist when recalculated.",
    "If you do not want the change to flow through to the other steps then you should still lock the "
    "record, otherwise the edit will be lost as soon as the plan is recalculated. Therefore, choose",
    "Cancel changes & press Esc / To discontinue the attempted edit and make the changes elsewhere. You "
    "will have to press the Esc key.",
    "Proceed and lock / Make the changes, but lock the record so it the edits will survive recalculations.",
    "Proceed, but don't lock / Make the changes, but leave them susceptible to loss when recalculated.",
};

// Builds one RTF document with a small font table and a one-entry colour table, so \cf1 selects
// red and \cf0 the default colour. Each paragraph ends in \par.
std::string EditOptionsDialog::ExplanationRtf() {
    std::string rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Verdana;}}{\\colortbl;\\red255\\green0\\blue0;}\\f0\\fs16 ";
    // Wraps only the first occurrence of phrase. If the phrase is absent the text comes back
    // unchanged.
    auto emphasise = [](std::string text, std::string_view phrase, std::string_view on, std::string_view off) {
        const size_t at = text.find(phrase);
        if (at == std::string::npos) return text;
        return text.substr(0, at) + std::string(on) + std::string(phrase) + std::string(off) +
               text.substr(at + phrase.size());
    };
    for (size_t i = 0; i < kParagraphs.size(); ++i) {
        std::string p = kParagraphs[i];
        if (i == 0) {
            // The opening warning is printed red and bold.
            p = "\\cf1\\b " + p + "\\b0\\cf0 ";
        } else if (i >= 5) {
            const std::string name = kChoices[i - 5];
            p = "\\ul " + name + "\\ulnone " + p.substr(name.size());
        } else {
            // Paragraphs 1 to 4 get bold on their key phrase, when they contain it.
            p = emphasise(p, "change the date", "\\b ", "\\b0 ");
            p = emphasise(p, "change the text", "\\b ", "\\b0 ");
        }
        rtf += p + "\\par ";
    }
    rtf += "}";
    return rtf;
}

// ---- The engine -------------------------------------------------------------------------------

// Keeps the detail views on the current master plan as the master plan table moves.
class TPln::MasterWatcher : public TableObserver {
public:
    // Watches the master plan table, so the detail views follow its cursor.
    explicit MasterWatcher(TPln& e) : e_(e) {}
    void DataChanged(MemTable&) override { Check(); }
    void Scrolled(MemTable&) override { Check(); }
    void StateChanged(MemTable&) override { Check(); }
private:
    // Does nothing when the current master plan already matches the one the views were built for.
    // busy_ stops a second ApplyViews from starting while one is already refreshing tables.
    void Check() {
        if (busy_) return;
        if (e_.CurrentMaster() == e_.viewMaster_) return;
        busy_ = true;
        try {
            e_.ApplyViews();
        } catch (...) {
            // busy_ is cleared before the exception goes on, so later changes are still checked.
            busy_ = false;
            throw;
        }
        busy_ = false;
    }
    TPln& e_;
    bool busy_ = false;
};

// No document tables are given, so the engine creates and owns all three plan tables.
TPln::TPln(UiServices* ui) : TPln(DocumentTables{}, ui) {}

TPln::TPln(DocumentTables doc, UiServices* ui) : ui_(ui) {
    mnu_ = std::make_unique<MemTable>(kMenuTableName);
    stm_ = std::make_unique<MemTable>(kMasterPlanTableName);
    mpl_ = std::make_unique<MemTable>(kMasterStepTableName);
    mpx_ = std::make_unique<MemTable>(kMasterKeyDateTableName);
    fld_ = std::make_unique<MemTable>(kMasterFieldTableName);
    DefineMenuFields(*mnu_);
    DefineMasterPlanFields(*stm_);
    DefineStepFields(*mpl_);
    DefineKeyDateFields(*mpx_);
    DefineMergeFieldFields(*fld_);

    // Takes the document's table when there is one, and otherwise creates one and keeps it in
    // store. Fields are defined only on a table that has none, so a document's existing layout is
    // kept.
    auto own = [](MemTable* given, std::unique_ptr<MemTable>& store, const char* name,
                  void (*define)(MemTable&)) -> MemTable* {
        if (!given) {
            store = std::make_unique<MemTable>(name);
            given = store.get();
        }
        if (given->FieldCount() == 0) define(*given);
        return given;
    };
    pln_ = own(doc.steps, ownPln_, kPlanStepTableName, DefineStepFields);
    mpd_ = own(doc.keyDates, ownMpd_, kPlanKeyDateTableName, DefineKeyDateFields);
    plf_ = own(doc.fields, ownPlf_, kPlanFieldTableName, DefineMergeFieldFields);

    // Handlers and filters must be in place before the watcher and Reset run, because Reset's
    // ApplyViews refreshes the filtered tables.
    InstallHandlers();
    watcher_ = std::make_unique<MasterWatcher>(*this);
    stm_->AddObserver(watcher_.get());
    // Month-first defaults until the caller applies its own formats.
    ApplyDateFormats("ddd mm/dd/yyyy", "mm/dd/yyyy");
    Reset();
}

// The plan tables may belong to the document. Their handlers are replaced with empty ones and
// their filter turned off, so no callback reaches the destroyed engine.
TPln::~TPln() {
    stm_->RemoveObserver(watcher_.get());
    // The document's tables outlive the engine: take its handlers off them.
    for (MemTable* t : {pln_, mpd_, plf_}) {
        t->handlers = TableHandlers{};
        if (t->Filtered()) t->SetFiltered(false);
    }
}

// Names longer than 255 characters are cut to 255.
void TPln::SetFileName(std::string name) {
    if (name.size() > 255) name.resize(255);
    fileName_ = std::move(name);
}

bool TPln::SkipInvert() const { return clx::SkipInvert(skip_); }

// The today callback, when set, replaces the clock. Otherwise the local calendar date is used,
// with no time part.
TDateTime TPln::Today() const {
    if (today) return today();
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return EncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

// Empty when there is no master plan row; otherwise the Ukey on the master plan table's current
// row.
std::optional<int64_t> TPln::CurrentMaster() const {
    if (stm_->IsEmpty()) return std::nullopt;
    return stm_->FieldByName("Ukey").AsInteger();
}

// The filter for detail rows. Nothing shows while there is no current master plan; otherwise a row
// shows when its Master equals the recorded Ukey.
bool TPln::InMaster(MemTable& t) const {
    return viewMaster_ && t.FieldByName("Master").AsInteger() == *viewMaster_;
}

// viewMaster_ has to be set before the refreshes, because the filters read it.
void TPln::ApplyViews() {
    viewMaster_ = CurrentMaster();
    for (MemTable* t : {mpl_.get(), mpx_.get(), fld_.get(), mpd_}) t->Refresh();
}

// Posts a pending master plan edit, so its Ukey is stored before a detail row copies it into
// Master.
void TPln::RequireMasterPlan() {
    if (stm_->IsEmpty()) throw TableError(kNoMasterPlanYet);
    PostQuietly(*stm_);
}

void TPln::InstallHandlers() {
    const auto resort = [](MemTable& t) { ResortKeepingRow(t); };
    const auto refresh = [](MemTable& t) { t.Refresh(); };
    // Gives 0 when there is no master plan.
    const auto master = [this]() -> int64_t { return CurrentMaster().value_or(0); };

    // Master plans.
    auto& hs = stm_->handlers;
    hs.onNewRecord = [this](MemTable& t) {
        // The record number unless a master plan (or the merge fields a deleted one left
        // behind) already has it; then the smallest number nobody has.
        std::set<int64_t> used;
        // Collects every master plan's Ukey, plus every Master value left in the merge fields,
        // because deleting a master plan does not delete its merge fields.
        for (int i = 0; i < t.RecordCount(); ++i) {
            const Value& v = t.RowValues(i)[static_cast<size_t>(t.FieldIndex("Ukey"))];
            if (auto p = std::get_if<int64_t>(&v)) used.insert(*p);
        }
        {
            HandlerSuspension s(*fld_);
            const int mi = fld_->FieldIndex("Master");
            for (int i = 0; i < fld_->RecordCount(); ++i)
                if (auto p = std::get_if<int64_t>(&fld_->RowValues(i)[static_cast<size_t>(mi)])) used.insert(*p);
        }
        // For example, with record number 3 and numbers {1, 2, 3, 4} taken, the loop gives 5. A
        // free record number is used as it is.
        int64_t ukey = t.RecordNumber();
        if (ukey < 1 || used.count(ukey)) {
            ukey = 1;
            while (used.count(ukey)) ++ukey;
        }
        t.FieldByName("Ukey").SetInteger(ukey);
        t.FieldByName("RTFActive").SetBoolean(true);
        t.FieldByName("Invert").SetBoolean(false);
        for (const char* f : {"SkipStyle", "AstroChoice", "TwilightChoice", "QtyRefDates"})
            t.FieldByName(f).SetInteger(0);
        t.FieldByName("Use").SetBoolean(true);
        t.FieldByName("Who").SetString(kNewMasterPlanWho);
        t.FieldByName("Name").SetString(kNewMasterPlanName);
    };
    // The Ukey is saved before the delete, because the row is gone by the time afterDelete runs.
    // That handler then deletes the plan's master key dates and steps, and resets the saved number
    // to 0.
    hs.beforeDelete = [this](MemTable& t) { pendingDeleteUkey_ = t.FieldByName("Ukey").AsInteger(); };
    hs.afterDelete = [this](MemTable&) {
        if (pendingDeleteUkey_ > 0) {
            DeleteDetailRows(*mpx_, pendingDeleteUkey_);
            DeleteDetailRows(*mpl_, pendingDeleteUkey_);
        }
        pendingDeleteUkey_ = 0;
    };
    hs.afterPost = resort;

    const auto filter = [this](MemTable& t) { return InMaster(t); };

    // Master steps.
    auto& hl = mpl_->handlers;
    // A new master step starts with zeroed counts and the current master plan. It is unlocked,
    // unlike a hand-made plan step.
    hl.onNewRecord = [master](MemTable& t) {
        for (const char* f : {"Origin", "Days", "Skipping", "Months", "Years", "Relativity", "RelativeTo", "mUkey"})
            t.FieldByName(f).SetInteger(0);
        t.FieldByName("Master").SetInteger(master());
        t.FieldByName("Use").SetBoolean(true);
        t.FieldByName("Lock").SetBoolean(false);
        t.FieldByName("Step").SetString(kNewStepText);
    };
    hl.beforeInsert = [this](MemTable&) { RequireMasterPlan(); };
    // A Ukey of zero or less gets the smallest free number from the cached set, with no rebuild.
    // The number is added to the cache, so the next new step gets a different one. Date is then
    // recomputed from the master key dates' example Date, matched on their Ukey.
    hl.beforePost = [this](MemTable& t) {
        ClearBlankRule(t);
        if (Int(t, "Ukey") <= 0) {
            const int64_t n = NextStepUkey(false);
            t.FieldByName("Ukey").SetInteger(n);
            stepUkeys_.insert(n);
        }
        t.FieldByName("Date").SetDateTime(
            AddRelativePeriod(t, *mpx_, daysPerYearType_, "Ukey", SkipInvert(), skip_));
    };
    hl.afterPost = resort;
    hl.afterDelete = refresh;
    hl.onFilterRecord = filter;

    // Master key dates.
    auto& hx = mpx_->handlers;
    // A new key date belongs to the current master plan and starts at today's date.
    hx.onNewRecord = [this, master](MemTable& t) {
        t.FieldByName("Master").SetInteger(master());
        t.FieldByName("Date").SetDateTime(Today());
    };
    hx.beforeInsert = [this](MemTable&) { RequireMasterPlan(); };
    // Master and plan key dates draw numbers from the same cache, which NextKeyDateUkey builds
    // from the master key dates.
    const auto numberKeyDate = [this](MemTable& t) {
        if (Int(t, "Ukey") <= 0) {
            const int64_t n = NextKeyDateUkey(false);
            t.FieldByName("Ukey").SetInteger(n);
            keyDateUkeys_.insert(n);
        }
    };
    hx.beforePost = numberKeyDate;
    // A key date that a master step counts from (its RelativeTo) cannot be deleted. The UI error
    // is shown when there is a UI, and TableAbort cancels the delete.
    hx.beforeDelete = [this](MemTable& t) {
        const int64_t ukey = Int(t, "Ukey");
        const int ri = mpl_->FieldIndex("RelativeTo");
        for (int i = 0; i < mpl_->RecordCount(); ++i) {
            auto p = std::get_if<int64_t>(&mpl_->RowValues(i)[static_cast<size_t>(ri)]);
            if (p && *p == ukey) {
                if (ui_) ui_->Error(kKeyDateInUse);
                throw TableAbort();
            }
        }
    };
    hx.afterPost = resort;
    hx.onFilterRecord = filter;

    // Master merge fields.
    auto& hf = fld_->handlers;
    hf.onNewRecord = [master](MemTable& t) { t.FieldByName("Master").SetInteger(master()); };
    hf.beforeInsert = [this](MemTable&) { RequireMasterPlan(); };
    hf.afterDelete = refresh;
    hf.afterPost = resort;
    hf.onFilterRecord = filter;

    // Plan key dates.
    auto& hd = mpd_->handlers;
    hd.onNewRecord = hx.onNewRecord;
    hd.beforePost = numberKeyDate;
    // Plan key dates can be inserted or deleted only while keyDateEditAllowed_ is set, which is
    // inside Recalculate's step 2.
    const auto fixed = [this](MemTable&) {
        if (!keyDateEditAllowed_) throw TableError(kPlanKeyDatesFixed);
    };
    hd.beforeInsert = fixed;
    hd.beforeDelete = fixed;
    hd.afterPost = resort;
    hd.onFilterRecord = filter;

    // Plan steps.
    auto& hp = pln_->handlers;
    // Hand-added plan steps start locked. Recalculate deletes only generated rows that are
    // unlocked, so these rows are kept.
    hp.onNewRecord = [](MemTable& t) {
        for (const char* f : {"Origin", "Days", "Skipping", "Months", "Years", "Relativity", "RelativeTo", "mUkey"})
            t.FieldByName(f).SetInteger(0);
        t.FieldByName("Use").SetBoolean(true);
        t.FieldByName("Lock").SetBoolean(true);
        t.FieldByName("Step").SetString(kNewStepText);
    };
    // Only rows with a negative mUkey, which are the key-date rows, ask how to proceed. Proceeding
    // sets Lock as chosen. Any other choice aborts the post.
    hp.beforePost = [this](MemTable& t) {
        ClearBlankRule(t);
        if (Int(t, "mUkey") >= 0) return;
        EditOptionsDialog dialog;
        if (ui_) ui_->ShowModal(dialog);
        switch (dialog.choice) {
        case EditOptionsDialog::ProceedAndLock: t.FieldByName("Lock").SetBoolean(true); break;
        case EditOptionsDialog::ProceedUnlocked: t.FieldByName("Lock").SetBoolean(false); break;
        default: throw TableAbort();
        }
    };
    hp.afterPost = resort;
    // Closed is recomputed from the row's Date, using the skip set and inversion Recalculate last
    // stored.
    hp.onCalcFields = [this](MemTable& t) {
        t.FieldByName("Closed").SetString(ClosedDayNote(t.FieldByName("Date").AsDateTime()));
    };

    // Merge field values.
    plf_->handlers.afterDelete = refresh;
    plf_->handlers.afterPost = resort;

    // The plan steps and plan merge fields are not filtered. The four master detail tables and the
    // plan key dates show only the current master plan's rows.
    for (MemTable* t : {mpl_.get(), mpx_.get(), fld_.get(), mpd_}) t->SetFiltered(true);
}

// Walks backward, so deleting a row does not shift the rows still to be checked. Handlers are
// suspended so that no per-row event runs. SetRecNo is 1-based, hence i + 1.
void TPln::DeleteDetailRows(MemTable& t, int64_t masterUkey) {
    HandlerSuspension s(t);
    const int mi = t.FieldIndex("Master");
    for (int i = t.RecordCount(); i-- > 0;) {
        auto p = std::get_if<int64_t>(&t.RowValues(i)[static_cast<size_t>(mi)]);
        if (!p || *p != masterUkey) continue;
        t.SetRecNo(i + 1);
        t.Delete();
    }
}

// Pending edits are cancelled before each table is emptied. The number caches are cleared, so
// numbering starts again from 1.
void TPln::Reset() {
    fileName_.clear();
    pendingDeleteUkey_ = 0;
    headerBlock_.fill(0);
    for (MemTable* t : {mnu_.get(), stm_.get(), mpl_.get(), mpx_.get(), pln_, mpd_}) {
        if (t->State() != TableState::Browse) t->Cancel();
        t->EmptyTable();
    }
    stepUkeys_.clear();
    keyDateUkeys_.clear();
    ApplyViews();
}

// When no row has this Ukey, the cursor goes to the last master plan and false is returned. The
// views are re-applied either way, including for an empty table.
bool TPln::LocateMaster(int64_t ukey) {
    bool found = false;
    if (!stm_->IsEmpty()) {
        PostQuietly(*stm_);
        const int ui = stm_->FieldIndex("Ukey");
        for (int i = 0; i < stm_->RecordCount(); ++i) {
            auto p = std::get_if<int64_t>(&stm_->RowValues(i)[static_cast<size_t>(ui)]);
            if (p && *p == ukey) {
                stm_->SetRecNo(i + 1);
                found = true;
                break;
            }
        }
        if (!found) stm_->Last();
    }
    ApplyViews();
    return found;
}

void TPln::PostAll() {
    for (MemTable* t : {mnu_.get(), stm_.get(), mpl_.get(), mpx_.get(), mpd_, pln_}) PostQuietly(*t);
}

void TPln::RefreshAll() {
    mnu_->Refresh();
    stm_->Refresh();
    ApplyViews();
    pln_->Refresh();
}

// Only master plans whose Use is true get a menu row. A null Use is skipped. The menu row's own
// Use value is left null.
void TPln::RebuildMenuTable() {
    PostQuietly(*stm_);
    std::vector<std::vector<Value>> rows;
    const int ui = stm_->FieldIndex("Ukey"), ni = stm_->FieldIndex("Name"), usei = stm_->FieldIndex("Use");
    for (int i = 0; i < stm_->RecordCount(); ++i) {
        const auto& v = stm_->RowValues(i);
        auto use = std::get_if<bool>(&v[static_cast<size_t>(usei)]);
        if (!use || !*use) continue;
        rows.push_back({v[static_cast<size_t>(ui)], v[static_cast<size_t>(ni)], std::monostate{}});
    }
    if (mnu_->State() != TableState::Browse) mnu_->Cancel();
    mnu_->LoadRows(std::move(rows));
}

void TPln::ApplyDateFormats(const std::string& displayFormat, const std::string& entryFormat) {
    displayFormat_ = displayFormat;
    entryFormat_ = entryFormat;
}

// The title and its format are joined by "~", for example "Date~mm/dd/yyyy". Master steps and
// master key dates show the entry format; every other table shows the display format.
std::string TPln::DateColumnTitle(const MemTable& table) const {
    if (&table == mpx_.get()) return "Example Date~" + entryFormat_;
    if (&table == mpl_.get()) return "Date~" + entryFormat_;
    return "Date~" + displayFormat_;
}

// The current row is tried first, but only in Browse state. After that, rows are scanned from the
// first, which moves the cursor to the match or leaves it on the last row. A null key field never
// matches.
std::optional<TDateTime> TPln::FindKeyDate(int64_t key, MemTable& keyDates, const std::string& keyField) {
    if (keyDates.IsEmpty()) return std::nullopt;
    auto matches = [&] {
        Field f = keyDates.FieldByName(keyField);
        return !f.IsNull() && f.AsInteger() == key;
    };
    if (keyDates.State() == TableState::Browse && matches()) return keyDates.FieldByName("Date").AsDateTime();
    for (int i = 1; i <= keyDates.RecordCount(); ++i) {
        keyDates.SetRecNo(i);
        if (matches()) return keyDates.FieldByName("Date").AsDateTime();
    }
    return std::nullopt;
}

// 0 stands for "not found".
TDateTime TPln::KeyDateValue(int64_t key, MemTable& keyDates, const std::string& keyField) {
    return FindKeyDate(key, keyDates, keyField).value_or(0);
}

bool IsKnownSkipping(int64_t value) { return value >= 0 && value < static_cast<int64_t>(kSkippingItems.size()); }

// Zero parts are left out, but days are kept when nothing else is printed. So (1, 0, 3) gives "1
// year 3 days" and (0, 0, 0) gives "0 days".
std::string StepPeriodText(int64_t years, int64_t months, int64_t days) {
    std::string out;
    auto part = [&](int64_t n, const char* one, const char* many) {
        out += (out.empty() ? "" : " ") + std::to_string(n) + " " + (n == 1 ? one : many);
    };
    if (years) part(years, "year", "years");
    if (months) part(months, "month", "months");
    if (days || out.empty()) part(days, "day", "days");
    return out;
}

// For example, (0, 2, 0, true, "Trial") gives "2 months before Trial".
std::string StepPeriodText(int64_t years, int64_t months, int64_t days, bool before, const std::string& key) {
    return StepPeriodText(years, months, days) + (before ? " before " : " after ") + key;
}

// Values outside kSkippingItems fall back to skDefault.
StepSkipping SkippingOf(int64_t value) { return IsKnownSkipping(value) ? static_cast<StepSkipping>(value) : skDefault; }

// Each skipping choice except the next and previous open day counts open days.
PeriodRule TPln::StepRule(int64_t skipping) {
    switch (SkippingOf(skipping)) {
    case skNextOpenDay: return PeriodRule::NextOpenDay;
    case skPreviousOpenDay: return PeriodRule::PreviousOpenDay;
    default: return PeriodRule::CountOpenDays;
    }
}

TDateTime TPln::AddRelativePeriod(MemTable& step, MemTable& keyDates, int daysPerYearType,
                                  const std::string& keyField, bool invert, const SkipSet* skip) {
    // The step's RelativeTo is looked up in keyField of the key dates table; that is Ukey for
    // master key dates and RelativeTo for plan key dates.
    const int64_t relativeTo = Int(step, "RelativeTo");
    const std::optional<TDateTime> found = FindKeyDate(relativeTo, keyDates, keyField);
    // A step whose key date is gone has no date: counting from day 0 (1899) would look real.
    if (!found) {
        problems_.push_back("Step \"" + step.FieldByName("Step").AsString() +
                            "\": the key date it counts from is not in the plan; choose one in the Master Plan Designer");
        return 0;
    }
    const TDateTime key = *found;
    const bool before = Int(step, "Relativity") == srBefore;
    const int64_t skipping = Int(step, "Skipping");
    // A step marked "Don't Skip Dates" counts calendar days whatever the plan's rules.
    if (skipping == skNone) skip = nullptr;
    // Limits each count to ±10,000,000 before it is narrowed to int, so a huge stored value cannot
    // overflow the cast.
    auto clampInt = [](int64_t v) {
        return static_cast<int>(std::clamp<int64_t>(v, -10000000, 10000000));
    };
    try {
        return AddPeriodByRule(key, clampInt(Int(step, "Years")), clampInt(Int(step, "Months")),
                               clampInt(Int(step, "Days")), before, skip, invert, daysPerYearType, StepRule(skipping));
    } catch (const PeriodRuleError& e) {
        // A rule error gives no date, and the message is recorded against the step's text.
        problems_.push_back("Step \"" + step.FieldByName("Step").AsString() + "\": " + e.what());
        return 0;
    }
}

// An undated row (0) has no note. ClosedDayReason gets the whole day and the skip settings
// Recalculate stored. A leading "is " is removed, so "is X" reads "X".
std::string TPln::ClosedDayNote(TDateTime date) const {
    if (date == 0) return {};
    std::string reason = ClosedDayReason(markSkip_, markInvert_, WholeDays(date), locale);
    if (reason.starts_with("is ")) reason.erase(0, 3);
    return reason;
}

// With rebuild, the cache is reloaded from the table's Ukeys, with its handlers suspended. The
// result is the smallest positive number missing from the run 1, 2, 3...: {1, 2, 4} gives 3 and {}
// gives 1. When every number up to kMaxPlanNumber is taken, 0 is returned.
int64_t TPln::NextFree(std::set<int64_t>& list, MemTable& table, bool rebuild) {
    if (rebuild) {
        HandlerSuspension s(table);
        list.clear();
        const int ui = table.FieldIndex("Ukey");
        for (int i = 0; i < table.RecordCount(); ++i)
            if (auto p = std::get_if<int64_t>(&table.RowValues(i)[static_cast<size_t>(ui)])) list.insert(*p);
    }
    int64_t n = 1;
    for (auto it = list.lower_bound(1); it != list.end() && *it == n && n <= kMaxPlanNumber; ++it) ++n;
    return n > kMaxPlanNumber ? 0 : n;
}

int64_t TPln::NextStepUkey(bool rebuild) { return NextFree(stepUkeys_, *mpl_, rebuild); }
int64_t TPln::NextKeyDateUkey(bool rebuild) { return NextFree(keyDateUkeys_, *mpx_, rebuild); }

// An empty table first gets a finish date row, so there is always a choice. Rows with no name are
// skipped. Each item reads "Name\tUkey", with a null Ukey shown as 0.
std::vector<TPln::KeyDateChoice> TPln::FillKeyDateChoices(MemTable& keyDates) {
    if (keyDates.IsEmpty()) {
        keyDates.Append();
        keyDates.FieldByName("Name").SetString(kFinishDateName);
        keyDates.Post();
    }
    std::vector<KeyDateChoice> out;
    const int ni = keyDates.FieldIndex("Name"), ui = keyDates.FieldIndex("Ukey");
    for (int i = 0; i < keyDates.RecordCount(); ++i) {
        const auto& v = keyDates.RowValues(i);
        auto name = std::get_if<std::string>(&v[static_cast<size_t>(ni)]);
        if (!name || name->empty()) continue;
        const auto p = std::get_if<int64_t>(&v[static_cast<size_t>(ui)]);
        const int64_t ukey = p ? *p : 0;
        out.push_back({*name + "\t" + std::to_string(ukey), ukey});
    }
    return out;
}

// The steps are visited in record-number order. Restore cancels any edit and puts back the sort
// and the row on every exit, including an exception.
void TPln::RecomputeExampleDates(MemTable& steps, MemTable& keyDates, std::vector<KeyDateChoice>* choices) {
    if (keyDates.IsEmpty()) {
        keyDates.Append();
        keyDates.FieldByName("Name").SetString(kFinishDateName);
        keyDates.Post();
        std::vector<KeyDateChoice> c = FillKeyDateChoices(keyDates);
        if (choices) *choices = std::move(c);
    }
    const std::string sort = steps.SortField();
    const bool desc = steps.SortDescending(), ci = steps.SortCaseInsensitive();
    const uint64_t current = steps.RecordId();
    steps.SetSortField(kRecordNumberField);
    struct Restore {
        MemTable& t;
        std::string sort;
        bool desc, ci;
        uint64_t id;
        ~Restore() {
            try {
                if (t.State() != TableState::Browse) t.Cancel();
                t.SetSortField(sort, desc, ci);
                if (id) t.GotoRecordId(id);
            } catch (...) {
            }
        }
    } restore{steps, sort, desc, ci, current};
    // Converts Unix seconds to days and adds a fixed offset to get a day serial. For example,
    // 86400 seconds gives 1 + 25569 = 25570.
    const TDateTime now = static_cast<TDateTime>(std::time(nullptr)) / 86400.0 + 25569.0;
    for (uint64_t id : VisibleRowIds(steps)) {
        if (!steps.GotoRecordId(id)) continue;
        // On master steps, each Post runs beforePost, which replaces this Date with the step's
        // example date.
        steps.Edit();
        steps.FieldByName("Date").SetDateTime(now);
        steps.Post();
    }
}

// For example, `A, "B; C" ; D` gives A, B; C and D. A blank or quotes-only name is dropped.
void TPln::MergeKeyDateNames(std::string_view names, MemTable& steps, MemTable& keyDates) {
    // Names split at ";" or "," outside double quotes; quotes dropped, names trimmed.
    std::vector<std::string> list;
    std::string cur;
    bool quoted = false;
    auto flush = [&] {
        const auto b = cur.find_first_not_of(" \t\r\n");
        const auto e = cur.find_last_not_of(" \t\r\n");
        if (b != std::string::npos) list.push_back(cur.substr(b, e - b + 1));
        cur.clear();
    };
    for (char c : names) {
        if (c == '"') quoted = !quoted;
        else if (!quoted && (c == ';' || c == ',')) flush();
        else cur += c;
    }
    flush();

    std::set<int64_t> used;
    const int ri = steps.FieldIndex("RelativeTo");
    for (int i = 0; i < steps.RecordCount(); ++i)
        if (auto p = std::get_if<int64_t>(&steps.RowValues(i)[static_cast<size_t>(ri)])) used.insert(*p);
    const int ui = keyDates.FieldIndex("Ukey");
    // Key dates that no step counts from are deleted, walking backward so the indices stay valid.
    for (int i = keyDates.RecordCount(); i-- > 0;) {
        auto p = std::get_if<int64_t>(&keyDates.RowValues(i)[static_cast<size_t>(ui)]);
        if (p && used.count(*p)) continue;
        keyDates.SetRecNo(i + 1);
        keyDates.Delete();
    }
    std::set<std::string> have;
    const int ni = keyDates.FieldIndex("Name");
    for (int i = 0; i < keyDates.RecordCount(); ++i)
        if (auto p = std::get_if<std::string>(&keyDates.RowValues(i)[static_cast<size_t>(ni)])) have.insert(LowerAsciiText(*p));
    // A name already present is not added again; the check ignores ASCII case. If an append fails,
    // it is cancelled and the next name is tried.
    for (const std::string& name : list) {
        if (have.count(LowerAsciiText(name))) continue;
        try {
            keyDates.Append();
            keyDates.FieldByName("Name").SetString(name);
            keyDates.Post();
            have.insert(LowerAsciiText(name));
        } catch (...) {
            if (keyDates.State() != TableState::Browse) keyDates.Cancel();
        }
    }
    keyDates.First();
}

// Status becomes 1 for each visible key date whose keyField value is some step's RelativeTo, and 0
// otherwise (a null key counts as unused).
void TPln::MarkUsedKeyDates(MemTable& steps, MemTable& keyDates, const std::string& keyField) {
    std::set<int64_t> used;
    {
        const int ri = steps.FieldIndex("RelativeTo");
        for (int i = 0; i < steps.RecordCount(); ++i)
            if (auto p = std::get_if<int64_t>(&steps.RowValues(i)[static_cast<size_t>(ri)])) used.insert(*p);
    }
    for (uint64_t id : VisibleRowIds(keyDates)) {
        if (!keyDates.GotoRecordId(id)) continue;
        Field f = keyDates.FieldByName(keyField);
        const bool isUsed = !f.IsNull() && used.count(f.AsInteger());
        keyDates.Edit();
        keyDates.FieldByName("Status").SetInteger(isUsed ? 1 : 0);
        keyDates.Post();
    }
    ResortKeepingRow(keyDates);
}

// The current master plan's Who memo, one choice per line. CRs are stripped and blank lines
// skipped, so "A\r\n\r\nB" gives A and B.
std::vector<std::string> TPln::WhoChoices() {
    std::vector<std::string> out;
    if (stm_->IsEmpty()) return out;
    const std::string who = stm_->FieldByName("Who").AsString();
    size_t start = 0;
    while (start <= who.size()) {
        size_t end = who.find('\n', start);
        if (end == std::string::npos) end = who.size();
        std::string line = who.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) out.push_back(line);
        start = end + 1;
    }
    return out;
}

void TPln::Recalculate(int daysPerYearType, const SkipSet* skip, bool invert) {
    BusyCursor busy(ui_);
    PostAll();
    // ClosedDayNote reads these when the Closed notes are calculated at the end.
    markSkip_ = skip;
    markInvert_ = invert;

    // 1. The user's key dates, carried by the master key dates.
    std::map<int64_t, TDateTime> entered;
    {
        // Each plan key date maps its master key date (mUkey) to its whole-day Date, or 0 when the
        // date is null. For a duplicate mUkey the first row wins.
        const int mi = mpd_->FieldIndex("mUkey"), di = mpd_->FieldIndex("Date");
        for (int i = 0; i < mpd_->RecordCount(); ++i) {
            const auto& v = mpd_->RowValues(i);
            auto m = std::get_if<int64_t>(&v[static_cast<size_t>(mi)]);
            if (!m) continue;
            auto d = std::get_if<double>(&v[static_cast<size_t>(di)]);
            entered.emplace(*m, d ? std::trunc(*d) : 0.0);
        }
    }
    // The entered dates are written into xdate of the current master plan's key dates.
    if (!entered.empty()) {
        for (uint64_t id : VisibleRowIds(*mpx_)) {
            if (!mpx_->GotoRecordId(id)) continue;
            auto it = entered.find(Int(*mpx_, "Ukey"));
            if (it == entered.end()) continue;
            mpx_->Edit();
            mpx_->FieldByName("xdate").SetDateTime(it->second);
            mpx_->Post();
        }
    }

    // 2. The plan key dates afresh from the master key dates.
    {
        // Lifts the fixed-table guard for this block only; the destructor resets it even if
        // something throws.
        struct Allow {
            bool& flag;
            explicit Allow(bool& f) : flag(f) { flag = true; }
            ~Allow() { flag = false; }
        } allow(keyDateEditAllowed_);
        while (!mpd_->IsEmpty()) {
            mpd_->First();
            mpd_->Delete();
        }
        struct KeyDate { int64_t ukey; TDateTime date; std::string name; };
        std::vector<KeyDate> masters;
        for (int i = 1; i <= mpx_->RecordCount(); ++i) {
            mpx_->SetRecNo(i);
            const TDateTime x = mpx_->FieldByName("xdate").AsDateTime();
            // A positive xdate wins; otherwise the master key date's example Date is used.
            masters.push_back({Int(*mpx_, "Ukey"), x > 0 ? x : mpx_->FieldByName("Date").AsDateTime(),
                               mpx_->FieldByName("Name").AsString()});
        }
        for (const KeyDate& k : masters) {
            mpd_->Append();
            mpd_->FieldByName("mUkey").SetInteger(k.ukey);
            mpd_->FieldByName("Date").SetDateTime(k.date);
            // RelativeTo carries the master Ukey because step 5 looks up each master step's
            // RelativeTo in this field.
            mpd_->FieldByName("RelativeTo").SetInteger(k.ukey);
            mpd_->FieldByName("Name").SetString(k.name);
            mpd_->Post();
        }
        ResortKeepingRow(*mpd_);
        mpd_->First();
    }

    // 3. The merge field values, carried by name.
    {
        std::vector<std::pair<std::string, std::string>> notes;
        const int ni = plf_->FieldIndex("Name"), vi = plf_->FieldIndex("Value");
        for (int i = 0; i < plf_->RecordCount(); ++i) {
            const auto& v = plf_->RowValues(i);
            auto n = std::get_if<std::string>(&v[static_cast<size_t>(ni)]);
            auto val = std::get_if<std::string>(&v[static_cast<size_t>(vi)]);
            notes.emplace_back(n ? *n : std::string(), val ? *val : std::string());
        }
        if (!notes.empty()) {
            for (uint64_t id : VisibleRowIds(*fld_)) {
                if (!fld_->GotoRecordId(id)) continue;
                const std::string name = fld_->FieldByName("Name").AsString();
                // A field is updated only when some saved name matches exactly. The value is then
                // taken from the first saved name that matches ignoring case.
                const bool noted = std::any_of(notes.begin(), notes.end(), [&](auto& p) { return p.first == name; });
                if (!noted) continue;
                auto first = std::find_if(notes.begin(), notes.end(), [&](auto& p) { return SameTextNoCase(p.first, name); });
                fld_->Edit();
                fld_->FieldByName("Value").SetString(first->second);
                fld_->Post();
            }
        }
        // The plan merge fields are then rebuilt as a copy of the master merge field names and
        // values.
        if (plf_->State() != TableState::Browse) plf_->Cancel();
        plf_->EmptyTable();
        std::vector<std::pair<std::string, std::string>> master;
        const int mni = fld_->FieldIndex("Name"), mvi = fld_->FieldIndex("Value");
        for (int i = 0; i < fld_->RecordCount(); ++i) {
            const auto& v = fld_->RowValues(i);
            auto n = std::get_if<std::string>(&v[static_cast<size_t>(mni)]);
            auto val = std::get_if<std::string>(&v[static_cast<size_t>(mvi)]);
            master.emplace_back(n ? *n : std::string(), val ? *val : std::string());
        }
        for (const auto& [name, value] : master) {
            plf_->Append();
            plf_->FieldByName("Name").SetString(name);
            plf_->FieldByName("Value").SetString(value);
            plf_->Post();
        }
        ResortKeepingRow(*plf_);
        plf_->First();
    }

    // 4. Unlocked generated rows go; the rest is kept.
    std::set<int64_t> kept;
    {
        HandlerSuspension s(*pln_);
        // Backward walk, with handlers suspended. Locked rows and rows that are not generated
        // survive. kept then gets every remaining mUkey, with null read as 0.
        for (int i = pln_->RecordCount(); i-- > 0;) {
            pln_->SetRecNo(i + 1);
            if (Int(*pln_, "Origin") == soGenerated && !pln_->FieldByName("Lock").AsBoolean()) pln_->Delete();
        }
        const int mi = pln_->FieldIndex("mUkey");
        for (int i = 0; i < pln_->RecordCount(); ++i) {
            auto p = std::get_if<int64_t>(&pln_->RowValues(i)[static_cast<size_t>(mi)]);
            kept.insert(p ? *p : 0);
        }
    }

    // 5. The master steps not kept, dated from the plan key dates.
    for (uint64_t id : VisibleRowIds(*mpl_)) {
        if (!mpl_->GotoRecordId(id)) continue;
        // A master step that already has a surviving plan row is not generated again.
        if (kept.count(Int(*mpl_, "Ukey"))) continue;
        // Dated against the plan key dates built in step 2, using the skip rules passed in.
        const TDateTime date = AddRelativePeriod(*mpl_, *mpd_, daysPerYearType, "RelativeTo", invert, skip);
        // Appending runs the plan steps' onNewRecord, and the fields below override its defaults.
        // Because mUkey is non-negative, beforePost shows no dialog.
        pln_->Append();
        pln_->FieldByName("RelativeTo").SetInteger(Int(*mpl_, "RelativeTo"));
        pln_->FieldByName("mUkey").SetInteger(Int(*mpl_, "Ukey"));
        pln_->FieldByName("Who").SetString(mpl_->FieldByName("Who").AsString());
        pln_->FieldByName("Step").SetString(mpl_->FieldByName("Step").AsString());
        pln_->FieldByName("Origin").SetInteger(soGenerated);
        pln_->FieldByName("Lock").SetBoolean(false);
        // No date at all rather than day 0 when the step cannot be dated (the reason is told).
        if (date != 0) pln_->FieldByName("Date").SetDateTime(date);
        pln_->FieldByName("Astro").SetString(kLightingText);
        // Only a non-empty citation is written, so the Rule field stays null otherwise.
        if (const std::string rule = mpl_->FieldByName("Rule").AsString(); !rule.empty())
            pln_->FieldByName("Rule").SetString(rule);
        pln_->Post();
    }

    // 6. A row for each key date not kept.
    {
        // Handlers are off, so these negative-mUkey rows skip the beforePost dialog and
        // onNewRecord's defaults. That is why Origin and Lock are set here.
        HandlerSuspension s(*pln_);
        for (uint64_t id : VisibleRowIds(*mpd_)) {
            if (!mpd_->GotoRecordId(id)) continue;
            const int64_t m = Int(*mpd_, "mUkey");
            // A surviving row for this key date carries -mUkey, so it is not added twice.
            if (kept.count(-m)) continue;
            pln_->Append();
            pln_->FieldByName("mUkey").SetInteger(-m);
            pln_->FieldByName("Who").SetString("");
            pln_->FieldByName("Step").SetString(mpd_->FieldByName("Name").AsString());
            pln_->FieldByName("Origin").SetInteger(soGenerated);
            pln_->FieldByName("Lock").SetBoolean(false);
            pln_->FieldByName("Date").SetDateTime(mpd_->FieldByName("Date").AsDateTime());
            pln_->FieldByName("Astro").SetString(kLightingText);
            pln_->Post();
        }
        mpd_->First();
    }

    // 7, 8. Rows added with their events off get their closed-day notes too.
    MarkUsedKeyDates(*pln_, *mpd_, "RelativeTo");
    pln_->Refresh();
    ResortKeepingRow(*pln_);
    pln_->First();
}

}  // namespace clx

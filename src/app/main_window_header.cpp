// The header sync between the controls and the document header, and the calculator's shared
// skip panel whose file and inversion the header keeps.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <cmath>

#include "app/main_window_parts.h"
#include "files/skipfile.h"
#include "sheets/interval_sheet.h"
#include "sheets/math_sheet.h"

namespace clx {

using namespace mainwin;

// syncing_ makes the call non-reentrant: loading controls fires their change handlers, which call
// SyncHeader again and return at once instead of writing half-loaded values back.
void TFMain::SyncHeader(SyncDirection dir) {
    if (syncing_) return;
    syncing_ = true;
    DocumentHeader& h = Doc().header;
    try {
        // The bindings are built on first use and then reused for every later sync.
        if (headerBindings_.empty()) {
            // The frequency list shows texts whose values are the stored frequencies.
            static const HeaderBinding kSpecial[] = {{"lmFreq", nullptr, HeaderConversion::ItemValue, 2}};
            headerBindings_ = BindHeaderByName(*this, kSpecial);
        }
        if (dir == SyncDirection::ToHeader) StoreHeaderControls(*this, h, headerBindings_);
        else LoadHeaderControls(*this, h, headerBindings_);
    } catch (const std::exception& e) {
        // On failure the flag is cleared and the error shown; the notes and the skip menu are left
        // as they were.
        syncing_ = false;
        ui_.Error(e.what());
        return;
    }
    if (dir == SyncDirection::ToControls) {
        RichText notes;
        // An unreadable or missing note becomes empty text instead of an error.
        if (auto t = TryReadRtf(Doc().Rtf("redNote"))) notes = *t;
        Get<RichEdit>("redNote").SetText(notes);
        RefreshSkipMenu();
    } else {
        Doc().Rtf("redNote") = WriteRtf(Get<RichEdit>("redNote").Text());
    }
    syncing_ = false;
}

namespace {

// What a change of the calculator's file can change: each sheet's results by row.
struct CalculatorResults {
    // Math keeps DTo values and Interval keeps Days values, one per row in table order.
    std::vector<Value> math, interval;
};

CalculatorResults ResultsOf(Document& doc) {
    auto column = [](MemTable& t, const char* field) {
        std::vector<Value> out;
        const int i = t.FieldIndex(field);
        // A missing field, or a table not in Browse state (for example while a row is being
        // edited), gives an empty column, and ChangedResults then leaves that sheet out.
        if (i < 0 || t.State() != TableState::Browse) return out;
        t.Refresh();
        for (int r = 0; r < t.RecordCount(); ++r) out.push_back(t.RowValues(r)[static_cast<size_t>(i)]);
        return out;
    };
    return {column(doc.Table(kMathTableName), "DTo"), column(doc.Table(kIntervalTableName), "Days")};
}

// "3 of 7 Math dates and 1 of 5 Interval day counts changed."; empty when none changed.
std::string ChangedResults(const CalculatorResults& before, const CalculatorResults& after) {
    std::vector<std::string> parts;
    auto count = [&](const std::vector<Value>& a, const std::vector<Value>& b, const char* what) {
        // Columns of unequal length, such as after rows were added, are not compared, so no count
        // is reported for them.
        if (a.size() != b.size() || a.empty()) return;
        size_t changed = 0;
        // Each differing row adds 1: with 7 rows of which 3 differ, the text is "3 of 7 Math
        // dates".
        for (size_t i = 0; i < a.size(); ++i) changed += a[i] != b[i];
        if (changed) parts.push_back(fmt::format("{} of {} {}", changed, a.size(), what));
    };
    count(before.math, after.math, "Math dates");
    count(before.interval, after.interval, "Interval day counts");
    if (parts.empty()) return {};
    return fmt::format("{} changed.", fmt::join(parts, " and "));
}

}  // namespace

void TFMain::RefreshSkipMenu() {
    std::vector<MenuItem> items;
    for (const SkipMenuItem& item : BuildSkipFileMenu(session_->Cfg().DataFolders())) {
        MenuItem m;
        m.caption = item.separator ? "-" : item.caption;
        m.onClick = [this, item] {
            SkipFileConfigOf<Config> adapter(session_->MutableCfg());
            SkipFileGroup group{session_->CalculatorSkip(), adapter, ui_, SkipDatesEditor()};
            // The file name and the results are taken before the choice, so that afterwards the
            // effect can be measured.
            const std::string was = Doc().header.SkipRef(SkipSlot::Calculator).fileName;
            const CalculatorResults before = ResultsOf(Doc());
            std::optional<SkipFileSelection> sel;
            RunGuarded([&] { sel = ChooseSkipMenuItem(group, item); });
            // A cancelled choice or a guarded error leaves sel empty, and nothing further happens.
            if (!sel) return;
            CalculatorSkipChosen(*sel);
            // The file is shared by five sheets: a change of it moves dates far from this page.
            const SkipFileRef now = Doc().header.SkipRef(SkipSlot::Calculator);
            // Only a change of file name is reported; choosing the same file again gives no
            // notice.
            if (now.fileName == was) return;
            const std::string changed = ChangedResults(before, ResultsOf(Doc()));
            if (changed.empty()) return;
            const std::string name =
                now.fileName.empty() ? "No skip-date file" : SkipMenuCaption(session_->Cfg().ExpandPathMacros(now.fileName));
            ui_.Information(name + " now dates the Interval, Math, Multiple, Repeat and Pro-rata sheets.|" + changed);
        };
        items.push_back(std::move(m));
    }
    Get<Menu>("pumXdaCalc").SetItems(std::move(items));
    // The button shows the document's file.
    const SkipFileRef ref = Doc().header.SkipRef(SkipSlot::Calculator);
    const std::string path = ref.fileName.empty() ? "" : session_->Cfg().ExpandPathMacros(ref.fileName);
    Button& b = Get<Button>("sbXdaCalc");
    b.SetCaption(path.empty() ? "No Skipped Dates" : SkipMenuCaption(path));
    b.SetHint(path.empty() ? "Choose a skip-date file from the menu" : path);
    // Every grid the file dates says which calendar is in force.
    std::string title = path.empty() ? "" : SkipMenuCaption(path);
    // Each doubled ampersand of the menu caption becomes one, e.g. "A&&B" shows as "A&B" in the
    // labels.
    for (size_t at = title.find("&&"); at != std::string::npos; at = title.find("&&", at + 1)) title.erase(at, 1);
    std::string inForce;
    if (path.empty()) inForce = "Closed days: none (no skip-date file is chosen on the skip page).";
    else if (!IsSkipActive(&session_->CalculatorSkip()))
        inForce = "Closed days: none — the skip-date file " + title + " could not be read.";
    else if (ref.invert)
        inForce = "Counted days: only those named in " + title + " (inverted, set on the skip page).";
    else
        inForce = "Closed days: " + title + " (skip-date file, set on the skip page).";
    // Only grids that name a calendar label get the in-force text; the hint carries the full path.
    for (const auto& view : sheets_)
        for (const SheetGrid& g : view->Grids()) {
            if (g.calendarLabel.empty()) continue;
            Label& label = Get<Label>(g.calendarLabel);
            label.SetCaption(inForce);
            label.SetHint(path);
        }
}

// The steps run in order: the file is kept first, then the calendar marks are redrawn, and the
// inversion flag is copied into the context before Interval and Math react, so both recount with
// the new file and flag.
void TFMain::CalculatorSkipChosen(const SkipFileSelection& sel) {
    session_->KeepCalculatorSkipFile();
    Get<Calendar>("mcal1").RefreshMarks();
    if (sel.documentModified) LogModify();
    session_->MutableContext().invert = Doc().header.Get(hdr::cbInvertSkip);
    session_->Interval().SkipFileChosen();
    session_->Math().SkipFileChosen();
    RefreshSkipMenu();   // the button and the labels show what the document now keeps
}

}  // namespace clx

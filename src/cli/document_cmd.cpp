// Documents on the command line: new, show, set, insert, series-insert, recalc and export.
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <optional>

#include "app/document_session.h"
#include "app/sheet_grids.h"
#include "cli/choices.h"
#include "cli/commands.h"
#include "cli/document_support.h"
#include "files/document_check.h"
#include "engine/interval.h"
#include "platform/fileio.h"
#include "output/delimited.h"
#include "output/grid_export.h"
#include "plans/plan_sheet.h"
#include "platform/format.h"
#include "platform/text.h"
#include "platform/time_zone.h"
#include "sheets/chronology_sheet.h"
#include "sheets/interval_sheet.h"
#include "sheets/multiple_sheet.h"

namespace clx::cli {

namespace fs = std::filesystem;

namespace {

// ---- values as JSON and as text ------------------------------------------------------------

std::string IsoTime(TDateTime t) {
    // Hours, minutes and whole seconds of the value, each padded to two digits; a fraction of a
    // second is not shown.
    const TimeOfDay c = DecodeTime(t);
    return fmt::format("{:02}:{:02}:{:02}", c.hour, c.minute, c.second);
}

// For example 2024-01-31T09:30:00: the ISO date of the whole day, a 'T', then IsoTime of the same
// value.
std::string IsoDateTime(TDateTime t) { return IsoDate(t) + "T" + IsoTime(t); }

// NaN and infinities are refused before WholeDays sees them, so only a finite value whose whole
// day is a valid serial counts as in the calendar.
bool InCalendar(double d) { return std::isfinite(d) && IsValidSerial(WholeDays(d)); }

// Empty values become null, and booleans, whole numbers and text pass as they are. Doubles are
// turned into ISO text or a number according to the field's type, and any value that cannot be
// shown that way becomes null instead of a bad date.
Json ValueJson(const FieldDef& def, const Value& v) {
    if (std::holds_alternative<std::monostate>(v)) return nullptr;
    if (const auto* b = std::get_if<bool>(&v)) return *b;
    if (const auto* s = std::get_if<std::string>(&v)) {
        // BCD values are held as text. std::stod reads the leading number, so '12.50' gives the
        // JSON number 12.5, and text with no leading number throws and is kept as the string.
        if (def.type == FieldType::BCD) {
            try {
                return std::stod(*s);
            } catch (const std::exception&) {
                return *s;
            }
        }
        return *s;
    }
    if (const auto* i = std::get_if<int64_t>(&v)) return *i;
    const double d = std::get<double>(v);
    // A date or date-time outside years 1 to 9999, or not finite, becomes null; a time only needs
    // to be finite.
    switch (def.type) {
    case FieldType::Date: return InCalendar(d) ? Json(IsoDate(d)) : Json(nullptr);
    case FieldType::DateTime: return InCalendar(d) ? Json(IsoDateTime(d)) : Json(nullptr);
    case FieldType::Time: return std::isfinite(d) ? Json(IsoTime(d)) : Json(nullptr);
    default: return std::isfinite(d) ? Json(d) : Json(nullptr);
    }
}

std::string ValueText(const FieldDef& def, const Value& v, const Config& cfg) {
    // The text counterpart of ValueJson with the same branches: '-' stands for no value and for a
    // date that cannot be shown, and booleans read yes or no.
    if (std::holds_alternative<std::monostate>(v)) return "-";
    const Locale& loc = cfg.GetLocale();
    if (const auto* b = std::get_if<bool>(&v)) return *b ? "yes" : "no";
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    if (const auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
    const double d = std::get<double>(v);
    switch (def.type) {
    case FieldType::Date:
    case FieldType::DateTime: {
        if (!InCalendar(d)) return "-";
        std::string text = FormatDateTime(cfg.DateDisplayFormat(), d, loc);
        // A date-time with a part of a day adds its clock time after the display date; a whole day
        // is shown as the date alone.
        if (def.type == FieldType::DateTime && d != std::trunc(d)) text += " " + IsoTime(d);
        return text;
    }
    case FieldType::Time: return std::isfinite(d) ? IsoTime(d) : "-";
    default: return NumberText(d, -9, loc);
    }
}

Json RowJson(const MemTable& t, int row) {
    // Keys are the field names in field order, which ordered_json keeps; the values are indexed in
    // step with Fields().
    Json j = Json::object();
    const std::vector<Value>& values = t.RowValues(row);
    for (size_t i = 0; i < t.Fields().size(); ++i) j[t.Fields()[i].name] = ValueJson(t.Fields()[i], values[i]);
    return j;
}

Json RowsJson(const MemTable& t) {
    Json rows = Json::array();
    // Row indexes run from 0 to RecordCount() - 1; an empty table gives an empty array.
    for (int r = 0; r < t.RecordCount(); ++r) rows.push_back(RowJson(t, r));
    return rows;
}

void WriteRows(const MemTable& t, const Config& cfg, std::ostream& out) {
    // Names are padded to the longest field name so that all values of a row start in one column.
    size_t width = 0;
    for (const FieldDef& d : t.Fields()) width = std::max(width, d.name.size());
    for (int r = 0; r < t.RecordCount(); ++r) {
        // Rows are numbered from 1 for people, unlike the 0-based index passed to RowValues.
        out << fmt::format("#{}\n", r + 1);
        const std::vector<Value>& values = t.RowValues(r);
        for (size_t i = 0; i < t.Fields().size(); ++i) {
            std::string text = ValueText(t.Fields()[i], values[i], cfg);
            // Continuation lines of a multi-line text line up under its first line.
            std::string shown;
            for (size_t k = 0; k < text.size(); ++k) {
                if (text[k] == '\r') continue;
                shown += text[k];
                // The indent is the two leading blanks, the padded name and the two blanks after
                // it: with names of up to 8 characters, each continuation line starts with 12
                // blanks. Carriage returns are dropped, so a CR LF break gives a single line
                // break.
                if (text[k] == '\n') shown += std::string(width + 4, ' ');
            }
            out << fmt::format("  {:<{}}  {}\n", t.Fields()[i].name, width, shown);
        }
    }
}

Json HeaderJson(const DocumentHeader& h, std::string_view name) {
    // Date fields are read as doubles. The empty date 0 and dates outside the calendar are null, a
    // whole day is an ISO date, and a value with a time part is an ISO date-time. Every other
    // header type converts straight from the variant.
    const HeaderFieldInfo& f = HeaderFieldByName(name);
    const HeaderValue v = GetHeaderValue(h, f);
    if (f.type == HeaderFieldType::Date) {
        const double d = std::get<double>(v);
        if (d == 0 || !InCalendar(d)) return nullptr;
        return d == std::trunc(d) ? Json(IsoDate(d)) : Json(IsoDateTime(d));
    }
    return std::visit([](const auto& x) { return Json(x); }, v);
}

// ---- what each sheet shows -------------------------------------------------------------------

std::vector<std::string_view> SettingNames(SheetKind kind) {
    // Header control names whose values each sheet shows, in the order they are printed; a kind
    // that matches no case gives an empty list.
    switch (kind) {
    case SheetKind::Interval: return {"edCalcMethod", "SkipFile", "cbInvertSkip"};
    case SheetKind::Math: return {"SkipFile", "cbInvertSkip"};
    case SheetKind::Multiple:
        return {"cbFirstDayMulti", "cbLastdayMulti", "cbMiddleDatesAreTo", "cbMulRdg", "cbProRataAMt",
                "edProRataAmt", "SkipFile", "cbInvertSkip"};
    case SheetKind::Repeat:
        return {"rgRcrStyle", "lmFreq", "lmUnits", "lmClipLo", "lmClipHi", "lmSynch", "lmAlwaysFirst",
                "lmAlwaysLast", "edNumRep", "edRcrSeriesTitle", "cbRcrAmount", "edRcrAmount",
                "RcrSeriesCounter", "lmDayRule", "SkipFile", "cbInvertSkip"};
    case SheetKind::Chronology:
        return {"cbUseTime", "cbZone", "cbDosToday", "edDos", "cbAge", "edDob", "ChrDateFormat", "ChrSheet",
                "edChrHdg", "ChrZoneHere", "SkipFile", "cbInvertSkip"};
    case SheetKind::Birthdays: return {};
    case SheetKind::ProRata:
        return {"edProAmt", "edProDFrom", "edProDTo", "cbProIncludeFirst", "cbProIncludeLast", "edCalcMethod",
                "SkipFile", "cbInvertSkip"};
    case SheetKind::Plan:
        return {"PlanFile", "PlanUkey", "cbPlanCollate", "edPlanLocalorCollated", "cbPlanRestrictDate",
                "edPlanFrom", "edPlanTo", "cbPlanRestrictWho", "edPlanSeriesName", "SkipFilePlan",
                "cbInvertSkipPlan"};
    }
    return {};
}

bool UsesCalculatorSkip(SheetKind kind) {
    // The Plan sheet has its own skip file and inversion settings (SkipFilePlan,
    // cbInvertSkipPlan), and the Birthdays sheet shows no settings at all.
    return kind != SheetKind::Birthdays && kind != SheetKind::Plan;
}

Json SettingsJson(DocumentSession& s, SheetKind kind) {
    // Besides the header values named by SettingNames, some entries are worked out. They are
    // whether the calculator's skip set is active, the name of the chosen calculation method, the
    // days-per-year type and, on the Chronology sheet, the zone here.
    Json j = Json::object();
    for (std::string_view name : SettingNames(kind)) j[std::string(name)] = HeaderJson(s.Doc().header, name);
    if (UsesCalculatorSkip(kind)) j["skipActive"] = IsSkipActive(&s.CalculatorSkip());
    if (kind == SheetKind::Interval || kind == SheetKind::ProRata) {
        const int m = ReadIntervalSettings(s.Doc().header).calcMethod;
        // calcMethod indexes CalcMethodItems() directly, so the stored method must lie within that
        // list.
        j["calcMethodName"] = CalcMethodItems()[static_cast<size_t>(m)];
    }
    // The installation's days per year, with which the sheet counts years.
    if (UsesCalculatorSkip(kind)) j["daysPerYearType"] = s.DaysPerYearType();
    if (kind == SheetKind::Chronology) j["zoneHere"] = s.Chronology().HereZone();
    return j;
}

Json TotalsJson(DocumentSession& s, SheetKind kind) {
    Json j = Json::object();
    // Only the Multiple sheet has totals; the empty object returned for the others makes ShowSheet
    // leave out its Totals section.
    if (kind != SheetKind::Multiple) return j;
    const DocumentHeader& h = s.Doc().header;
    for (std::string_view name : {"MulFirstStart", "MulLastEnd", "MulTotalDays", "MulTotalWeeks", "MulTotalYears"})
        j[std::string(name)] = HeaderJson(h, name);
    const MultipleFooter& f = s.Multiple().Footer();
    // The footer is one nested object; the text output prints it after the scalar totals, one line
    // for each footer entry.
    j["footer"] = {{"DFrom", f.dFrom}, {"DTo", f.dTo},         {"Days", f.days},
                   {"Weeks", f.weeks}, {"Years", f.years},     {"Amount", f.amount},
                   {"Comments", f.comments}};
    return j;
}

// Tables a sheet shows besides its rows.
std::vector<std::pair<std::string, std::string_view>> ExtraTables(SheetKind kind) {
    // Pairs of the JSON key and the document table's name, printed after the sheet's rows; the
    // Plan sheet's pairs are printed by ShowPlan instead.
    switch (kind) {
    case SheetKind::Multiple: return {{"dates", "taMin"}};
    case SheetKind::Chronology: return {{"zones", "taZon"}};
    case SheetKind::Plan: return {{"keyDates", "taMpd"}, {"fields", "taPlf"}};
    default: return {};
    }
}

MemTable& TableOf(DocumentSession& s, std::string_view name) {
    return s.Doc().Table(name);
}

// ---- opening and saving ----------------------------------------------------------------------


// ---------------------------------------------------------------------------------------------

class NewCommand : public Command {
public:
    void Register(CLI::App& app) override {
        sub = app.add_subcommand("new", "Make a new document from the template");
        sub->add_option("DOC", file_, "Document to create (.cxz)")->required()->type_name("FILE");
        sub->add_flag("--force", force_, "Replace an existing file (its backup is kept)");
    }

    int Execute(const Context& ctx, std::ostream& out, std::ostream& err) override {
        // The error code is ignored, so a path whose existence cannot be checked is treated as
        // absent, and any problem in writing it is left to the save to report.
        std::error_code ec;
        if (fs::exists(file_, ec) && !force_)
            throw UsageError(fmt::format("DOC: {} exists (use --force to replace it)", file_));
        DocumentSession s(ctx.Cfg());
        // A template that cannot be read is a Failure (exit status 1) rather than a usage error,
        // because the command line itself was well formed.
        try {
            s.NewDocument();
        } catch (const DocumentError& e) {
            throw Failure(fmt::format("the template cannot be read: {}", OneLine(e.what())));
        }
        WriteNotes(s, "new", err);
        // No lock is taken before this point; SaveDocumentFile takes it itself before writing.
        SaveDocumentFile(s, file_);
        out << fmt::format("Created {} from the template\n", file_);
        return 0;
    }

private:
    std::string file_;
    bool force_ = false;
};

class ShowCommand : public Command {
public:
    void Register(CLI::App& app) override {
        sub = app.add_subcommand("show", "Print a sheet of a document, or a summary of all sheets");
        sub->add_option("DOC", file_, "Document")->required()->type_name("FILE");
        sub->add_option("--sheet", sheet_, "Sheet: " + SheetNames())->type_name("S");
        sub->add_flag("--json", json_, "Print one JSON object");
    }

    int Execute(const Context& ctx, std::ostream& out, std::ostream& err) override {
        // The sheet name is resolved before the document is opened, so an unknown --sheet fails
        // without reading the file.
        const SheetInfo* info = sheet_.empty() ? nullptr : &ReadSheet(sheet_);
        DocumentSession s(ctx.Cfg());
        // Opened for reading only: no lock is taken, and a damaged file is shown with a note
        // instead of being refused.
        OpenDocument(s, file_, false, "show", err);
        if (info) {
            // Each sheet is brought to its result page before its shown table is read, whether one
            // sheet is shown or every sheet of the summary.
            s.ShowResultPage(info->kind);
            ShowSheet(s, *info, out);
        } else {
            for (const SheetInfo& i : DocumentSheets()) s.ShowResultPage(i.kind);
            ShowSummary(s, out);
        }
        WriteNotes(s, "show", err);
        return 0;
    }

private:
    void ShowSheet(DocumentSession& s, const SheetInfo& info, std::ostream& out) {
        MemTable& t = s.ShownTable(info.kind);
        if (json_) {
            // One object with the sheet name, its rows, totals and settings, its extra tables and,
            // for the Chronology sheet, its events.
            Json j;
            j["sheet"] = info.name;
            j["rows"] = RowsJson(t);
            j["totals"] = TotalsJson(s, info.kind);
            j["settings"] = SettingsJson(s, info.kind);
            for (const auto& [key, table] : ExtraTables(info.kind)) j[key] = RowsJson(TableOf(s, table));
            if (info.kind == SheetKind::Chronology) j["events"] = EventsJson(s);
            WriteJson(out, j);
            return;
        }
        const Config& cfg = s.Cfg();
        if (info.kind == SheetKind::Plan) {
            ShowPlan(s, out);
        } else {
            out << fmt::format("{} sheet ({}): {}\n", info.caption, t.Name(),
                               Plural(t.RecordCount(), "row", "rows"));
            WriteRows(t, cfg, out);
            // Events are listed only when the sheet has rows, each under its 1-based row number,
            // with the zone here in the heading.
            if (info.kind == SheetKind::Chronology && !t.IsEmpty()) {
                out << fmt::format("\nEvents seen here ({})\n", s.Chronology().HereZone());
                for (const Json& e : EventsJson(s)) {
                    std::string text = e["explanation"].get<std::string>();
                    // Searching again from p + 1 steps past the break just handled; the inserted
                    // blanks hold no break, so each line break gets its six blanks once.
                    for (size_t p = text.find('\n'); p != std::string::npos; p = text.find('\n', p + 1))
                        text.insert(p + 1, std::string(6, ' '));
                    out << fmt::format("  #{:<3} {}\n", e["row"].get<int>(), text);
                }
            }
        }
        for (const auto& [key, table] : ExtraTables(info.kind)) {
            MemTable& extra = TableOf(s, table);
            // ShowPlan has already printed the Plan sheet's key dates and fields in its own
            // layout.
            if (extra.IsEmpty() || info.kind == SheetKind::Plan) continue;
            out << fmt::format("\n{} ({}): {}\n", key, extra.Name(), Plural(extra.RecordCount(), "row", "rows"));
            WriteRows(extra, cfg, out);
        }
        const Json totals = TotalsJson(s, info.kind);
        if (!totals.empty()) {
            out << "\nTotals\n";
            for (auto it = totals.begin(); it != totals.end(); ++it)
                if (!it->is_object()) out << fmt::format("  {:<14} {}\n", it.key(), PlainJson(*it));
            if (totals.contains("footer"))
                for (auto it = totals["footer"].begin(); it != totals["footer"].end(); ++it)
                    out << fmt::format("  footer {:<9} {}\n", it.key(), PlainJson(*it));
        }
        out << "\nSettings\n";
        const Json settings = SettingsJson(s, info.kind);
        for (auto it = settings.begin(); it != settings.end(); ++it)
            out << fmt::format("  {:<22} {}\n", it.key(), PlainJson(*it));
    }

    // The plan as the "Steps" page shows it, then its key dates and merge field values.
    static void ShowPlan(DocumentSession& s, std::ostream& out) {
        // Steps come from the shown Plan table. Missing text reads as empty, and a date of 0 or a
        // non-date reads as blank, so those columns stay blank rather than showing '-'.
        const Config& cfg = s.Cfg();
        const std::string file = s.Doc().header.Get(hdr::PlanFile);
        out << fmt::format("Plan sheet: {}{}\n", s.Plan().HasMasterPlan() ? s.Plan().PlanName() : "no master plan selected",
                           file.empty() ? "" : " (" + file + ")");
        auto text = [](const Value& v) { auto p = std::get_if<std::string>(&v); return p ? *p : std::string(); };
        auto date = [&](const Value& v) {
            auto p = std::get_if<double>(&v);
            return p && *p != 0 ? FormatDateTime(cfg.DateDisplayFormat(), *p, cfg.GetLocale()) : std::string();
        };
        MemTable& steps = s.ShownTable(SheetKind::Plan);
        // The Step column is at least 4 wide, the width of its heading, and grows to the longest
        // step name so that Who and Lock line up.
        size_t wide = 4;
        for (int i = 0; i < steps.RecordCount(); ++i)
            wide = std::max(wide, text(steps.RowValues(i)[static_cast<size_t>(steps.FieldIndex("Step"))]).size());
        out << fmt::format("\n{:<16}{:<{}}  {:<12}{}\n", "Date", "Step", wide, "Who", "Lock");
        for (int i = 0; i < steps.RecordCount(); ++i) {
            const auto& r = steps.RowValues(i);
            const auto* lock = std::get_if<bool>(&r[static_cast<size_t>(steps.FieldIndex("Lock"))]);
            const std::string closed = text(r[static_cast<size_t>(steps.FieldIndex("Closed"))]);
            const std::string rule = text(r[static_cast<size_t>(steps.FieldIndex("Rule"))]);
            std::string line = fmt::format("{:<16}{:<{}}  {:<12}{:<4}{}{}", date(r[static_cast<size_t>(steps.FieldIndex("Date"))]),
                                           text(r[static_cast<size_t>(steps.FieldIndex("Step"))]), wide,
                                           text(r[static_cast<size_t>(steps.FieldIndex("Who"))]), lock && *lock ? "yes" : "",
                                           rule.empty() ? "" : "  " + rule,
                                           closed.empty() ? "" : "  falls on a closed day: " + closed);
            // Trailing padding is cut from rows with no lock, rule or closed day. For a line of
            // only blanks find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole
            // line is erased.
            line.erase(line.find_last_not_of(' ') + 1);
            out << line << '\n';
        }
        MemTable& keys = TableOf(s, "taMpd");
        if (!keys.IsEmpty()) {
            out << "\nKey dates\n";
            for (int i = 0; i < keys.RecordCount(); ++i) {
                const auto& r = keys.RowValues(i);
                // A status of 0 marks a key date that no step uses; any other status, or none,
                // adds nothing.
                const auto* status = std::get_if<int64_t>(&r[static_cast<size_t>(keys.FieldIndex("Status"))]);
                out << fmt::format("  {:<16}{}{}\n", date(r[static_cast<size_t>(keys.FieldIndex("Date"))]),
                                   text(r[static_cast<size_t>(keys.FieldIndex("Name"))]),
                                   status && *status == 0 ? "  (no step uses it)" : "");
            }
        }
        MemTable& fields = TableOf(s, "taPlf");
        if (!fields.IsEmpty()) {
            out << "\nMerge fields\n";
            for (int i = 0; i < fields.RecordCount(); ++i) {
                const auto& r = fields.RowValues(i);
                out << fmt::format("  {:<20}{}\n", text(r[static_cast<size_t>(fields.FieldIndex("Name"))]),
                                   text(r[static_cast<size_t>(fields.FieldIndex("Value"))]));
            }
        }
    }

    // Each event's local time here and how it was reached, naming both zones and offsets.
    static Json EventsJson(DocumentSession& s) {
        // ExplainEvent and EventNote describe the current record, so each event is made current in
        // turn with a 1-based SetRecNo. Afterwards the table is put back on the record it was on,
        // found by its id.
        ChronologySheet& chr = s.Chronology();
        MemTable& t = chr.Events();
        Json events = Json::array();
        // A table in any state other than Browse gives an empty list without its cursor being
        // moved.
        if (t.State() != TableState::Browse) return events;
        const uint64_t keep = t.RecordId();
        for (int i = 1; i <= t.RecordCount(); ++i) {
            t.SetRecNo(i);
            Json e;
            e["row"] = i;
            e["zone"] = ZoneName(chr.Zones(), t.FieldByName("iZone").AsInteger());
            // An empty time zone identifier becomes null, as do a null local time and an empty
            // note.
            const std::string tz = ZoneTimeZone(chr.Zones(), t.FieldByName("iZone").AsInteger());
            e["timeZone"] = tz.empty() ? Json(nullptr) : Json(tz);
            const Field local = t.FieldByName("LocalDateTime");
            e["localTime"] = local.IsNull() ? Json(nullptr) : Json(IsoDateTime(local.AsDateTime()));
            e["adjustment"] = t.FieldByName("caAdj").AsString();
            e["explanation"] = chr.ExplainEvent();
            const std::string note = chr.EventNote();
            e["note"] = note.empty() ? Json(nullptr) : Json(note);
            events.push_back(std::move(e));
        }
        t.GotoRecordId(keep);
        return events;
    }

    static std::string PlainJson(const Json& v) {
        // How a JSON value reads in the text output: null as '-', strings without quotes, and
        // anything else as compact JSON such as true or 12.5.
        if (v.is_null()) return "-";
        if (v.is_string()) return v.get<std::string>();
        return v.dump();
    }

    void ShowSummary(DocumentSession& s, std::ostream& out) {
        const DocumentHeader& h = s.Doc().header;
        // A short description of each sheet for its summary line; sheets without one, such as
        // Birthdays, get an empty string and no separator.
        const auto key = [&](SheetKind k) -> std::string {
            switch (k) {
            case SheetKind::Interval:
                return "method " + CalcMethodItems()[static_cast<size_t>(ReadIntervalSettings(h).calcMethod)];
            case SheetKind::Multiple:
                return fmt::format("{} dates, {} days in all", TableOf(s, "taMin").RecordCount(),
                                   h.Get(hdr::MulTotalDays));
            case SheetKind::Repeat:
                return fmt::format("{} series inserted", h.Get(hdr::RcrSeriesCounter));
            case SheetKind::Chronology:
                return fmt::format("{}, use time {}, time zones {}", Plural(TableOf(s, "taZon").RecordCount(), "zone", "zones"),
                                   h.Get(hdr::cbUseTime) ? "on" : "off", h.Get(hdr::cbZone) ? "on" : "off");
            case SheetKind::ProRata:
                return fmt::format("amount {} over {} to {}", NumberText(h.Get(hdr::edProAmt), -2, s.Cfg().GetLocale()),
                                   PlainJson(HeaderJson(h, "edProDFrom")), PlainJson(HeaderJson(h, "edProDTo")));
            case SheetKind::Plan: {
                const std::string plan = h.Get(hdr::PlanFile);
                return plan.empty() ? "no master plan" : "master plan " + plan;
            }
            default: return {};
            }
        };
        // The calculator's skip file reference is shown once for the whole document rather than
        // for each sheet.
        const SkipFileRef skip = h.SkipRef(SkipSlot::Calculator);
        if (json_) {
            Json j;
            j["file"] = s.Doc().FileName();
            j["skipFile"] = skip.fileName;
            j["skipActive"] = IsSkipActive(&s.CalculatorSkip());
            j["invert"] = skip.invert;
            Json sheets = Json::array();
            for (const SheetInfo& i : DocumentSheets()) {
                Json one;
                one["sheet"] = i.name;
                one["rows"] = s.ShownTable(i.kind).RecordCount();
                one["settings"] = SettingsJson(s, i.kind);
                sheets.push_back(std::move(one));
            }
            j["sheets"] = std::move(sheets);
            WriteJson(out, j);
            return;
        }
        out << fmt::format("Document:   {}\n", s.Doc().FileName());
        // '(not readable)' is added when a skip file is named but the session's calculator skip
        // set is not active.
        out << fmt::format("Skip dates: {}{}\n", skip.fileName.empty() ? "none" : skip.fileName,
                           skip.fileName.empty() ? "" : (IsSkipActive(&s.CalculatorSkip()) ? "" : " (not readable)"));
        if (skip.invert) out << "            inverted\n";
        for (const SheetInfo& i : DocumentSheets()) {
            const std::string k = key(i.kind);
            // The caption is left-aligned in 11 columns and the row count right-aligned in 10,
            // then come three blanks and the description when there is one.
            out << fmt::format("{:<11} {:>10}{}{}\n", i.caption, Plural(s.ShownTable(i.kind).RecordCount(), "row", "rows"),
                               k.empty() ? "" : "   ", k);
        }
    }

    std::string file_, sheet_;
    bool json_ = false;
};

class SetCommand : public Command {
public:
    void Register(CLI::App& app) override {
        sub = app.add_subcommand("set", "Change document settings by their control names, and save");
        sub->add_option("DOC", file_, "Document")->required()->type_name("FILE");
        sub->add_option("SETTINGS", settings_, "NAME=VALUE, for example edCalcMethod=2 or lmClipLo=2024-01-31; planfile=FILE.cpz and plan=N choose the master plan as the Plan sheet does")
            ->required()
            ->type_name("NAME=VALUE");
    }

    int Execute(const Context& ctx, std::ostream& out, std::ostream& err) override {
        std::vector<std::pair<std::string, std::string>> assignments;
        // Each NAME=VALUE is split before the document is opened, so a malformed argument fails
        // without taking the lock.
        for (const std::string& a : settings_) assignments.push_back(Assignment(a, "SETTINGS"));
        DocumentSession s(ctx.Cfg());
        // Opened for writing: the lock is held from here to the save, and a damaged document is
        // refused.
        OpenDocument(s, file_, true, "set", err);
        // "planfile" and "plan" choose as the Plan sheet's master plan menu does.
        std::optional<std::string> planFile;
        std::optional<int32_t> planNumber;
        // planfile and plan are taken out of the list, matched without regard to case, and when
        // one is given twice the last value wins. The loop advances only past entries it keeps,
        // because erase already returns the next one.
        for (auto it = assignments.begin(); it != assignments.end();) {
            if (SameTextNoCase(it->first, "planfile")) {
                planFile = it->second;
            } else if (SameTextNoCase(it->first, "plan")) {
                planNumber = PlanNumber(it->second);
            } else {
                ++it;
                continue;
            }
            it = assignments.erase(it);
        }
        // A non-empty plan file must exist after its folder macros are expanded; it is then stored
        // as a normalised absolute path in macro form. An empty one skips the check.
        if (planFile && !planFile->empty()) {
            std::error_code ec;
            const std::string full = s.Cfg().ExpandPathMacros(*planFile);
            if (!IsRegularFile(full))
                throw UsageError(fmt::format("planfile: cannot locate the master plan file {}", full));
            *planFile = s.Cfg().ContractPathMacros(fs::absolute(full, ec).lexically_normal().string());
        }
        // File settings are kept in the folder macro form, as choosing the file keeps them.
        for (auto& [name, value] : assignments) {
            const HeaderFieldInfo* f = FindHeaderField(name);
            const bool isFile = f && (f->name == "SkipFile" || f->name == "SkipFilePlan" || f->name == "PlanFile");
            // A value starting with '<' is passed on unchanged. Any other value is made absolute
            // and normalised, or kept as typed when that fails, and is then contracted to macro
            // form.
            if (isFile && !value.empty() && value.front() != '<') {
                std::error_code ec;
                const fs::path full = fs::absolute(value, ec);
                value = s.Cfg().ContractPathMacros(ec ? value : full.lexically_normal().string());
            }
        }
        // The zone here must be one the time zone database knows; it is kept in its spelling.
        bool hereChanged = false;
        // hereChanged is set even when the zone is cleared, so the event rows are recalculated for
        // an empty zone too.
        for (auto& [name, value] : assignments) {
            const HeaderFieldInfo* f = FindHeaderField(name);
            if (!f || f->name != "ChrZoneHere") continue;
            hereChanged = true;
            const size_t first = value.find_first_not_of(" \t");
            if (first == std::string::npos) {
                value.clear();
                continue;
            }
            try {
                // CheckedTimeZoneId returns the identifier in the database's spelling, and that
                // spelling is what gets stored.
                value = CheckedTimeZoneId(value);
            } catch (const UnknownTimeZoneError& e) {
                throw UsageError(fmt::format("ChrZoneHere: {}", e.what()));
            }
        }
        // All or nothing: every value is checked on a copy before the document takes any.
        DocumentHeader h = s.Doc().header;
        for (const auto& [name, value] : assignments) {
            try {
                SetHeaderText(h, name, value);
            } catch (const HeaderFieldError& e) {
                throw UsageError(OneLine(e.what()));
            }
        }
        s.Doc().header = h;
        s.Doc().MarkModified();
        // The skip file settings may have changed, so the skip set is read again before the event
        // rows are recalculated and the plan is chosen.
        s.ReloadSkipSet();
        // Events in time zones are seen from the new zone here.
        if (hereChanged) s.Chronology().RecalcZoneRows();
        if (planFile || planNumber) {
            // ChoosePlan runs after the new header is in place, and it receives each of planfile
            // and plan only when that one was given.
            s.ChoosePlan(planFile, planNumber);
            // -1 asks for no master plan. Any other number that leaves no plan chosen is a usage
            // error, raised before the save, so the file stays unchanged.
            if (planNumber && *planNumber != -1 && !s.Plan().HasMasterPlan())
                throw UsageError(fmt::format("plan: the master plan file {} has no master plan {}",
                                             s.Doc().header.Get(hdr::PlanFile), *planNumber));
        }
        WriteNotes(s, "set", err);
        SaveDocumentFile(s, file_);
        for (const auto& [name, value] : assignments)
            out << fmt::format("{} = {}\n", FindHeaderField(name)->name, HeaderValueText(s.Doc().header, name));
        if (planFile) out << fmt::format("PlanFile = {}\n", s.Doc().header.Get(hdr::PlanFile));
        if (planFile || planNumber)
            out << fmt::format("PlanUkey = {}{}\n", s.Doc().header.Get(hdr::PlanUkey),
                               s.Plan().HasMasterPlan() ? " (" + s.Plan().PlanName() + ")" : std::string());
        return 0;
    }

private:
    static int32_t PlanNumber(const std::string& text) {
        // from_chars must consume the whole text, so '+3', ' 3' and '3x' are refused, as are 0, -2
        // and numbers beyond int32_t; only 1 and up, or -1, pass.
        int32_t n = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
        if (ec != std::errc() || end != text.data() + text.size() || (n < 1 && n != -1))
            throw UsageError(fmt::format("plan: '{}' is not a master plan number (1 or more, or -1 for none)", text));
        return n;
    }

    std::string file_;
    std::vector<std::string> settings_;
};

class InsertCommand : public Command {
public:
    void Register(CLI::App& app) override {
        sub = app.add_subcommand("insert", "Append a row to a sheet of a document, and save");
        sub->add_option("DOC", file_, "Document")->required()->type_name("FILE");
        sub->add_option("--sheet", sheet_, "Sheet: " + SheetNames())->required()->type_name("S");
        sub->add_option("FIELDS", fields_, "FIELD=VALUE, for example DFrom=2024-01-31; others keep their defaults")
            ->type_name("FIELD=VALUE");
    }

    int Execute(const Context& ctx, std::ostream& out, std::ostream& err) override {
        // The sheet and the field assignments are checked before the document is opened and
        // locked.
        const SheetInfo& info = ReadSheet(sheet_);
        std::vector<FieldAssignment> values;
        for (const std::string& f : fields_) values.push_back(Assignment(f, "FIELDS"));
        DocumentSession s(ctx.Cfg());
        OpenDocument(s, file_, true, "insert", err);
        // The table that receives the row is looked up first, so the count printed after the
        // insert includes the new row.
        MemTable& t = s.Doc().Table(info.inputTable.empty() ? info.table : info.inputTable);
        // Bad field values, refused rows and invalid arguments all become usage errors (exit
        // status 2) with a one-line message.
        try {
            s.InsertRow(info.kind, values);
        } catch (const FieldValueError& e) {
            throw UsageError(OneLine(e.what()));
        } catch (const TableError& e) {
            throw UsageError(fmt::format("the row was refused: {}", OneLine(e.what())));
        } catch (const std::invalid_argument& e) {
            throw UsageError(OneLine(e.what()));
        }
        // A time shown twice at a change of clocks is taken as the first: said, not hidden.
        if (info.kind == SheetKind::Chronology)
            if (const std::string note = s.Chronology().EventNote(); !note.empty())
                err << "clx insert: note: " << note << '\n';
        WriteNotes(s, "insert", err);
        SaveDocumentFile(s, file_);
        out << fmt::format("Added a row to {}; it has {} now\n", t.Name(), Plural(t.RecordCount(), "row", "rows"));
        return 0;
    }

private:
    std::string file_, sheet_;
    std::vector<std::string> fields_;
};

class SeriesInsertCommand : public Command {
public:
    void Register(CLI::App& app) override {
        sub = app.add_subcommand("series-insert",
                                 "Insert a series on the Repeat sheet from the document's settings, and save");
        sub->add_option("DOC", file_, "Document")->required()->type_name("FILE");
    }

    int Execute(const Context& ctx, std::ostream& out, std::ostream& err) override {
        DocumentSession s(ctx.Cfg());
        OpenDocument(s, file_, true, "series-insert", err);
        int added = 0;
        try {
            // Any error while building the series is reported as a usage error that names the
            // document's settings, since the settings alone decide the series.
            added = s.InsertSeries();
        } catch (const std::exception& e) {
            throw UsageError(fmt::format("the series cannot be made from the document's settings: {}",
                                         OneLine(e.what())));
        }
        // The document is still saved when no dates result, because the series counter has
        // advanced.
        if (added == 0) err << "clx series-insert: note: the settings give no dates; only the series number advanced\n";
        WriteNotes(s, "series-insert", err);
        SaveDocumentFile(s, file_);
        out << fmt::format("Inserted series {}: {}\n", s.Doc().header.Get(hdr::RcrSeriesCounter),
                           Plural(added, "row", "rows"));
        return 0;
    }

private:
    std::string file_;
};

class RecalcCommand : public Command {
public:
    void Register(CLI::App& app) override {
        sub = app.add_subcommand("recalc", "Recalculate every sheet of a document, and save");
        sub->add_option("DOC", file_, "Document")->required()->type_name("FILE");
    }

    int Execute(const Context& ctx, std::ostream& out, std::ostream& err) override {
        DocumentSession s(ctx.Cfg());
        OpenDocument(s, file_, true, "recalc", err);
        s.RecalculateAll();
        WriteNotes(s, "recalc", err);
        SaveDocumentFile(s, file_);
        out << fmt::format("Recalculated {}\n", file_);
        return 0;
    }

private:
    std::string file_;
};

const std::vector<Choice>& DelimiterChoices() {
    // Each --delimiter name maps to a CsvDelimiter value; 'locale' takes the list separator of the
    // regional settings (ControlPanel).
    static const std::vector<Choice> c = {
        {"locale", static_cast<int>(CsvDelimiter::ControlPanel)},
        {"comma", static_cast<int>(CsvDelimiter::Comma)},
        {"semicolon", static_cast<int>(CsvDelimiter::Semicolon)},
        {"tab", static_cast<int>(CsvDelimiter::Tab)},
    };
    return c;
}

class ExportCommand : public Command {
public:
    void Register(CLI::App& app) override {
        sub = app.add_subcommand("export",
                                 "Write a sheet of a document as delimited text, a web page, SYLK or a calendar");
        sub->add_option("DOC", file_, "Document")->required()->type_name("FILE");
        sub->add_option("--sheet", sheet_, "Sheet: " + SheetNames())->required()->type_name("S");
        auto* csv = sub->add_option("--csv", csv_, "Delimited text of the sheet's field list")->type_name("OUT");
        auto* html = sub->add_option("--html", html_, "Web page of the sheet's grid")->type_name("OUT");
        auto* sylk = sub->add_option("--sylk", sylk_, "SYLK spreadsheet of the sheet's grid")->type_name("OUT");
        auto* tsv = sub->add_option("--tsv", tsv_, "The grid's rows as tab-separated text, as Copy to Clipboard gives them")
                        ->type_name("OUT");
        auto* ics = sub->add_option("--ics", ics_, "iCalendar file of the plan, chronology or repeat sheet")
                        ->type_name("OUT");
        // The chain of excludes makes every pair of the five output options conflict, so CLI11
        // refuses any two given together. Giving none of them is checked in Execute.
        csv->excludes(html)->excludes(sylk)->excludes(tsv)->excludes(ics);
        html->excludes(sylk)->excludes(tsv)->excludes(ics);
        sylk->excludes(tsv)->excludes(ics);
        tsv->excludes(ics);
        // needs(ics) makes CLI11 refuse --reminder-days without --ics; the range of its value is
        // checked in ExportCalendar.
        sub->add_option("--reminder-days", reminderDays_,
                        fmt::format("With --ics: a reminder N days before each event at 09:00 (0 to {})", kMaxReminderDays))
            ->type_name("N")
            ->needs(ics);
        sub->add_option("--delimiter", delimiter_,
                        "Delimiter: comma (default), semicolon, tab, or locale (the list separator)")
            ->type_name("D");
        sub->add_flag("--names", names_, "Start with a line of the field names");
    }

    int Execute(const Context& ctx, std::ostream& out, std::ostream& err) override {
        const SheetInfo& info = ReadSheet(sheet_);
        // With none of the five outputs given there is nothing to write, and this is checked
        // before the document is read.
        if (csv_.empty() && html_.empty() && sylk_.empty() && tsv_.empty() && ics_.empty())
            throw UsageError("export: one of --csv, --html, --sylk, --tsv or --ics is required");
        // --ics goes to the calendar export and --html, --sylk or --tsv go to the grid export;
        // only --csv continues here.
        if (!ics_.empty()) return ExportCalendar(ctx, info, out, err);
        if (csv_.empty()) return ExportGrid(ctx, info, out, err);
        // Comma is the default. The delimiter name is read before the document is opened, so a bad
        // one fails early.
        const int choice = delimiter_.empty() ? static_cast<int>(CsvDelimiter::Comma)
                                              : ReadChoice(delimiter_, DelimiterChoices(), "delimiter", false);
        DocumentSession s(ctx.Cfg());
        OpenDocument(s, file_, false, "export", err);
        s.ShowResultPage(info.kind);
        MemTable& t = s.ShownTable(info.kind);
        const Config& cfg = s.Cfg();
        try {
            // The sheet's CSV field list is written with dates in the entry format, and with a
            // line of names first when --names is given; a FileError becomes a Failure.
            WriteDelimited(t, csv_, SheetCsvFieldList(s, info.kind), names_, DelimiterText(choice, cfg.GetLocale()),
                           cfg.DateEntryFormat(), cfg.GetLocale());
        } catch (const FileError& e) {
            throw Failure(OneLine(e.what()));
        }
        WriteNotes(s, "export", err);
        out << fmt::format("Wrote {} of the {} sheet to {}\n", Plural(t.RecordCount(), "row", "rows"), info.caption,
                           csv_);
        return 0;
    }

private:
    // The sheet's grid as the window shows it, as a web page, a SYLK file or tab-separated text.
    int ExportGrid(const Context& ctx, const SheetInfo& info, std::ostream& out, std::ostream& err) {
        // The document is opened read-only, as for the CSV export, and the grid is built from the
        // sheet's result page.
        DocumentSession s(ctx.Cfg());
        OpenDocument(s, file_, false, "export", err);
        s.ShowResultPage(info.kind);
        const clx::ExportGrid grid = SheetExportGrid(s, info.kind);
        // The same precedence as in the branch below: web page, then SYLK, then tab-separated
        // text.
        const std::string& target = !html_.empty() ? html_ : !sylk_.empty() ? sylk_ : tsv_;
        try {
            if (!html_.empty()) {
                WriteWebPage(grid, target);
            } else if (!sylk_.empty()) {
                WriteSylk(grid, target);
            } else {
                const std::string text = GridClipboard(grid).text;
                // The clipboard text is written as raw bytes through WriteFileAtomic.
                WriteFileAtomic(target, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
            }
        } catch (const FileError& e) {
            throw Failure(OneLine(e.what()));
        }
        WriteNotes(s, "export", err);
        // The count reported is the number of the grid's rows.
        out << fmt::format("Wrote {} of the {} sheet to {}\n", Plural(static_cast<int>(grid.RowCount()), "row", "rows"),
                           info.caption, target);
        return 0;
    }

    // The sheet's dates as an iCalendar file; rows without a date are counted, not written.
    int ExportCalendar(const Context& ctx, const SheetInfo& info, std::ostream& out, std::ostream& err) {
        // The sheet and the reminder range are checked before the document is opened.
        if (!SheetHasCalendar(info.kind))
            throw UsageError(fmt::format("--ics: the {} sheet has no calendar; only the {} sheet can be exported as one",
                                         info.name, kCalendarSheetNames));
        CalendarOptions options;
        // Without --reminder-days the options keep their defaults; a given value must lie between
        // 0 and kMaxReminderDays.
        if (reminderDays_) {
            if (*reminderDays_ < 0 || *reminderDays_ > kMaxReminderDays)
                throw UsageError(fmt::format("--reminder-days: {} is not a number of days from 0 to {}", *reminderDays_,
                                             kMaxReminderDays));
            options.reminderDays = *reminderDays_;
        }
        DocumentSession s(ctx.Cfg());
        OpenDocument(s, file_, false, "export", err);
        s.ShowResultPage(info.kind);
        const CalendarEvents events = SheetCalendarEvents(s, info.kind);
        try {
            WriteCalendar(ics_, events.events, options);
        } catch (const std::runtime_error& e) {   // FileError naming the file, or a value libical refused
            throw Failure(OneLine(e.what()));
        }
        WriteNotes(s, "export", err);
        std::string left;
        // Rows without a date are mentioned only when there are any, for example ' (2 rows without
        // a date left out)'.
        if (events.leftOut > 0)
            left = fmt::format(" ({} without a date left out)", Plural(events.leftOut, "row", "rows"));
        out << fmt::format("Wrote {} of the {} sheet to {}{}\n",
                           Plural(static_cast<int>(events.events.size()), "event", "events"), info.caption, ics_, left);
        return 0;
    }

    std::string file_, sheet_, csv_, html_, sylk_, tsv_, ics_, delimiter_;
    std::optional<int> reminderDays_;
    bool names_ = false;
};

}  // namespace

// ---- opening and saving, shared with the plan commands ---------------------------------------

void LockDocument(DocumentSession& s, const std::string& file) {
    // A session that already holds a lock covering this file keeps it, so a document opened for
    // writing is saved under the same lock without waiting again.
    if (s.Doc().Lock() && s.Doc().Lock()->Covers(file)) return;
    std::chrono::milliseconds wait(5000);
    // CLX_LOCK_WAIT gives the wait in seconds and may hold a fraction, so '2.5' waits 2500 ms.
    // Trailing text such as '5s' is refused, as are negatives, NaN and anything over 3600. An
    // empty value keeps the 5-second default.
    if (const char* text = std::getenv("CLX_LOCK_WAIT"); text && *text) {
        char* end = nullptr;
        const double seconds = std::strtod(text, &end);
        if (*end || !(seconds >= 0) || seconds > 3600)
            throw UsageError(fmt::format("CLX_LOCK_WAIT: '{}' is not a number of seconds from 0 to 3600", text));
        wait = std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
    }
    DocumentLock::Attempt a = DocumentLock::Acquire(file, "clx", wait);
    // A lock held by someone else raises InUseError (exit status 3) naming the holder; the
    // document has not been touched.
    if (a.holder)
        throw InUseError(fmt::format("{} is in use by {}; it was left unchanged", file, a.holder->Describe()));
    // No lock file can be made where the document is: nor can the document be written there,
    // which the save says in its own words.
    s.Doc().HoldLock(std::move(a.lock));
}

void OpenDocument(DocumentSession& s, const std::string& file, bool forWriting, std::string_view command,
                  std::ostream& err) {
    // The whole read-change-write under the lock: two writers at once would each save without
    // the other's change.
    if (forWriting) LockDocument(s, file);
    LoadReport report;
    try {
        // A missing file and an unreadable one are both usage errors on DOC.
        report = s.Open(file);
    } catch (const DocumentMissingError&) {
        throw UsageError(fmt::format("DOC: cannot locate file {}", file));
    } catch (const DocumentError& e) {
        throw UsageError(fmt::format("DOC: {}", OneLine(e.what())));
    }
    if (!HasDamage(report)) return;
    const std::string damaged = OneLine(DamageList(report, "; "));
    // A damaged document is never written back: for a command that would save, damage refuses the
    // whole command with a Failure.
    if (forWriting)
        throw Failure(fmt::format("{} is damaged ({}); it is left as it is", file, damaged));
    // What could be read is shown and the command succeeds; the note says what is missing.
    err << "clx " << command << ": note: " << file << " is damaged (" << damaged
        << "); what is shown lacks these parts\n";
}

void WriteNotes(DocumentSession& s, std::string_view command, std::ostream& err) {
    std::vector<std::string> told;
    // Each note is printed once in first-seen order, on one line, with the command's name.
    for (const std::string& n : s.TakeNotes()) {
        if (std::find(told.begin(), told.end(), n) != told.end()) continue;   // a file reloaded twice
        told.push_back(n);
        err << "clx " << command << ": note: " << OneLine(n) << '\n';
    }
}

void SaveDocumentFile(DocumentSession& s, const std::string& file) {
    // The lock is taken here too, so NewCommand, which never opened the file, also saves under
    // one; a lock that is already held is reused.
    LockDocument(s, file);
    try {
        s.Save(file);
    } catch (const DocumentError& e) {
        throw Failure(fmt::format("{} (the document file is unchanged)", OneLine(e.what())));
    }
}

const SheetInfo& ReadSheet(const std::string& name) {
    // For an unknown name, the error lists every sheet name.
    const SheetInfo* s = FindSheet(name);
    if (!s) throw UsageError(fmt::format("--sheet: unknown sheet '{}' (the sheets: {})", name, SheetNames()));
    return *s;
}

std::pair<std::string, std::string> Assignment(const std::string& text, std::string_view what) {
    // The text splits at the first '=': 'Note=a=b' gives Note and 'a=b', and 'x=' gives an empty
    // value, while '=x' or text without '=' is refused.
    const size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0)
        throw UsageError(fmt::format("{}: '{}' is not NAME=VALUE", what, text));
    return {text.substr(0, eq), text.substr(eq + 1)};
}


std::vector<std::unique_ptr<Command>> MakeDocumentCommands() {
    // One instance of each document command, returned in this order.
    std::vector<std::unique_ptr<Command>> v;
    v.push_back(std::make_unique<NewCommand>());
    v.push_back(std::make_unique<ShowCommand>());
    v.push_back(std::make_unique<SetCommand>());
    v.push_back(std::make_unique<InsertCommand>());
    v.push_back(std::make_unique<SeriesInsertCommand>());
    v.push_back(std::make_unique<RecalcCommand>());
    v.push_back(std::make_unique<ExportCommand>());
    return v;
}

}  // namespace clx::cli

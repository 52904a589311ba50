// resgen documents SOURCE.json... OUTPUT.cxz...: the template and the demonstration document,
// the n-th source made into the n-th output. A source gives settings by their control names,
// rich texts as paragraphs, rows by field name, Repeat series to insert, the Plan sheet's master
// plan with its key dates and merge field values, and whether every sheet is then calculated;
// the rows go through the sheets' own events, so a document is made exactly as the program
// would make it.
#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "app/config.h"
#include "app/document_session.h"
#include "files/document.h"
#include "platform/fileio.h"
#include "plans/plan_sheet.h"
#include "resgen.h"

namespace clx::resgen {

namespace {

// The default day for new-row defaults and for ages, so that a build gives the same bytes
// whatever day it runs on.
constexpr std::string_view kDefaultToday = "2024-07-01";

// A member's value as typed text.
std::string ValueText(const Json& v, std::string_view where) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
    if (v.is_number_integer()) return std::to_string(v.get<int64_t>());
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (!std::isfinite(d)) throw SourceError(fmt::format("{}: not a finite number", where));
        return fmt::format("{}", d);
    }
    if (v.is_null()) return {};
    throw SourceError(fmt::format("{}: a text, number or true/false is expected", where));
}

void ApplyHeader(Document& doc, const Json& header, std::string_view where) {
    if (!header.is_object()) throw SourceError(fmt::format("{}: an object of settings is expected", where));
    for (auto it = header.begin(); it != header.end(); ++it) {
        const std::string at = fmt::format("{}.{}", where, it.key());
        try {
            SetHeaderText(doc.header, it.key(), ValueText(it.value(), at));
        } catch (const HeaderFieldError& e) {
            throw SourceError(fmt::format("{}: {}", at, e.what()));
        }
    }
}

void AddRows(DocumentSession& s, const std::string& table, const Json& rows, std::string_view where) {
    MemTable& t = s.Doc().Table(table);
    if (t.FieldCount() == 0) throw SourceError(fmt::format("{}: no sheet defines the table {}", where, table));
    if (!rows.is_array()) throw SourceError(fmt::format("{}: a list of rows is expected", where));
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::string at = fmt::format("{}[{}]", where, i);
        const Json& row = rows[i];
        if (!row.is_object()) throw SourceError(fmt::format("{}: an object of fields is expected", at));
        t.Append();
        try {
            for (auto it = row.begin(); it != row.end(); ++it) {
                const int f = t.FieldIndex(it.key());
                if (f < 0) throw SourceError(fmt::format("{}: {} has no field {}", at, table, it.key()));
                const std::string text = it.value().is_array() ? TextOf(it.value(), at) : ValueText(it.value(), at);
                SetFieldText(t.FieldAt(f), text, s.Cfg());
            }
            t.Post();
        } catch (const SourceError&) {
            t.Cancel();
            throw;
        } catch (const std::exception& e) {
            if (t.State() != TableState::Browse) t.Cancel();
            throw SourceError(fmt::format("{}: {}", at, e.what()));
        }
    }
}

// Name-to-text pairs of an object, in the source's order.
std::vector<FieldAssignment> Assignments(const Json& object, std::string_view where) {
    if (!object.is_object()) throw SourceError(fmt::format("{}: an object of names and values is expected", where));
    std::vector<FieldAssignment> out;
    for (auto it = object.begin(); it != object.end(); ++it)
        out.emplace_back(it.key(), ValueText(it.value(), fmt::format("{}.{}", where, it.key())));
    return out;
}

// The Plan sheet as the user fills it: the master plan chosen from its file, then the key
// dates typed, then the merge field values. The file is kept in its folder macro form, so a
// "<DAT>" name keeps the document working from any installation.
void ApplyPlan(DocumentSession& s, const Json& plan, std::string_view where) {
    if (!plan.is_object()) throw SourceError(fmt::format("{}: an object is expected", where));
    CheckKeys(plan, {"file", "number", "skipFile", "keys", "fields"}, where);
    if (!plan.contains("file") || !plan.at("file").is_string())
        throw SourceError(fmt::format("{}.file: the master plan file is expected as a text", where));
    if (!plan.contains("number") || !plan.at("number").is_number_integer())
        throw SourceError(fmt::format("{}.number: the master plan's number is expected", where));
    const std::string file = plan.at("file").get<std::string>();
    const int64_t number = plan.at("number").get<int64_t>();
    if (number < 1 || number > std::numeric_limits<int32_t>::max())
        throw SourceError(fmt::format("{}.number: {} is not a master plan number", where, number));
    const std::string full = s.Cfg().ExpandPathMacros(file);
    if (!IsRegularFile(full))
        throw SourceError(fmt::format("{}.file: cannot locate the master plan file {}", where, full));
    s.ChoosePlan(file, static_cast<int32_t>(number));
    for (const std::string& note : s.TakeNotes()) throw SourceError(fmt::format("{}: {}", where, note));
    if (!s.Plan().HasMasterPlan())
        throw SourceError(fmt::format("{}.number: the master plan file {} has no master plan {}", where, full, number));
    if (plan.contains("skipFile")) {
        if (!plan.at("skipFile").is_string())
            throw SourceError(fmt::format("{}.skipFile: the skip-date file is expected as a text", where));
        const std::string skip = plan.at("skipFile").get<std::string>();
        if (!IsRegularFile(s.Cfg().ExpandPathMacros(skip)))
            throw SourceError(fmt::format("{}.skipFile: cannot locate the skip-date file {}", where,
                                          s.Cfg().ExpandPathMacros(skip)));
        s.Plan().SelectPlanSkipFile(skip);
        for (const std::string& note : s.TakeNotes()) throw SourceError(fmt::format("{}.skipFile: {}", where, note));
    }
    try {
        if (plan.contains("keys")) s.EnterKeyDates(Assignments(plan.at("keys"), fmt::format("{}.keys", where)));
    } catch (const std::invalid_argument& e) {
        throw SourceError(fmt::format("{}.keys: {}", where, e.what()));
    }
    try {
        if (plan.contains("fields"))
            s.SetPlanFieldValues(Assignments(plan.at("fields"), fmt::format("{}.fields", where)));
    } catch (const std::invalid_argument& e) {
        throw SourceError(fmt::format("{}.fields: {}", where, e.what()));
    }
}

// The document of one source, ready to be written.
void BuildDocument(DocumentSession& s, const Json& src, const std::string& name) {
    CheckKeys(src, {"comment", "today", "header", "texts", "tables", "series", "plan", "recalculate"}, name);
    Document& doc = s.Doc();
    doc.Clear();
    doc.tools.ApplyOutputRecordRule(true);

    const std::string today = src.value("today", std::string(kDefaultToday));
    const auto day = ParseIsoDate(today);
    if (!day) throw SourceError(fmt::format("{}.today: '{}' is not YYYY-MM-DD", name, today));
    s.SetToday([d = *day] { return d; });

    if (src.contains("header")) ApplyHeader(doc, src.at("header"), name + ".header");
    s.ReloadSkipSet();
    if (src.contains("texts")) {
        const Json& texts = src.at("texts");
        if (!texts.is_object()) throw SourceError(fmt::format("{}.texts: an object is expected", name));
        for (auto it = texts.begin(); it != texts.end(); ++it) {
            const std::string at = fmt::format("{}.texts.{}", name, it.key());
            try {
                doc.Rtf(it.key()) = RtfFromParagraphs(it.value(), at);
            } catch (const DocumentError& e) {
                throw SourceError(fmt::format("{}: {}", at, e.what()));
            }
        }
    }
    if (src.contains("tables")) {
        const Json& tables = src.at("tables");
        if (!tables.is_object()) throw SourceError(fmt::format("{}.tables: an object is expected", name));
        for (auto it = tables.begin(); it != tables.end(); ++it)
            AddRows(s, it.key(), it.value(), fmt::format("{}.tables.{}", name, it.key()));
    }
    if (src.contains("series")) {
        const Json& series = src.at("series");
        if (!series.is_array()) throw SourceError(fmt::format("{}.series: a list is expected", name));
        for (size_t i = 0; i < series.size(); ++i) {
            const std::string at = fmt::format("{}.series[{}]", name, i);
            ApplyHeader(doc, series[i], at);
            int added = 0;
            try {
                added = s.InsertSeries();
            } catch (const std::exception& e) {
                throw SourceError(fmt::format("{}: {}", at, e.what()));
            }
            if (added == 0) throw SourceError(fmt::format("{}: the settings give no dates", at));
        }
    }
    if (src.contains("plan")) ApplyPlan(s, src.at("plan"), name + ".plan");
    if (src.value("recalculate", true)) s.RecalculateAll();
    for (const std::string& note : s.TakeNotes()) throw SourceError(fmt::format("{}: {}", name, note));
    doc.SetModified(false);
}

// The installation an output belongs to: the program's defaults for the options, English
// regional settings, and the folders of the resource folder the output goes into
// (<root>/Bin/Rsc/Eng), so that "<DAT>" names the data folder the build fills beside it.
Config InstallationOf(const std::filesystem::path& target) {
    std::error_code ec;
    std::filesystem::path rsc = std::filesystem::absolute(target, ec).parent_path();
    if (ec) rsc = target.parent_path();
    return Config((rsc / ".." / ".." / "resgen").lexically_normal().string(), Locale::Default());
}

}  // namespace

int RunDocuments(const Args& args) {
    if (args.empty() || args.size() % 2 != 0)
        throw SourceError("documents: give the sources, then as many outputs");
    const size_t n = args.size() / 2;
    for (size_t i = 0; i < n; ++i) {
        const std::filesystem::path source = args[i], target = args[n + i];
        const Config config = InstallationOf(target);
        const Json src = ReadJson(source);
        DocumentSession session(config, nullptr);
        BuildDocument(session, src, source.filename().string());
        const bool compressed = IsCompressedDocumentName(target.string());
        session.Doc().header.WriteSignature();
        const std::vector<uint8_t> image = session.Doc().WriteImage(compressed);

        // What the program reads back must be what was written.
        DocumentSession check(config, nullptr);
        const LoadReport report = check.Doc().ReadImage(image, compressed);
        for (const SectionOutcome& o : report)
            if (o.result == SectionResult::Damaged)
                throw SourceError(fmt::format("{}: section {} does not read back: {}", target.string(),
                                              kDocumentSections[o.index].label, o.error));
        if (check.Doc().WriteImage(compressed) != image)
            throw SourceError(fmt::format("{}: the document does not read back as written", target.string()));
        WriteOutput(target, image);
    }
    return 0;
}

}  // namespace clx::resgen

// clx skip list / show / new: the skip-date files at hand, the rules of one, and a new file from
// rules given.
#include <filesystem>
#include <fmt/format.h>

#include "cli/choices.h"
#include "cli/commands.h"
#include "cli/rules.h"
#include "files/skipfile.h"
#include "platform/format.h"

namespace clx::cli {

namespace {

// A null field becomes JSON null, not a zero date or number, so an empty cell stays distinct.
// WriteText prints it as "-" or "--".
Json OptionalDate(const Field& f) { return f.IsNull() ? Json(nullptr) : Json(IsoDate(f.AsDateTime())); }
Json OptionalInteger(const Field& f) { return f.IsNull() ? Json(nullptr) : Json(f.AsInteger()); }

// The rows of a table as JSON objects, the named fields first, then description and use.
Json Rows(MemTable& t, const std::vector<std::pair<const char*, const char*>>& fields, bool dates) {
    Json rows = Json::array();
    // Records run from 1 to RecordCount. SetRecNo moves the table's cursor, so reading leaves the
    // table on its last row. `dates` reads every named field either as an ISO date or as an
    // integer.
    for (int i = 1; i <= t.RecordCount(); ++i) {
        t.SetRecNo(i);
        Json row;
        for (auto [key, field] : fields) {
            Field f = t.FieldByName(field);
            row[key] = dates ? OptionalDate(f) : OptionalInteger(f);
        }
        row["description"] = t.FieldByName("Description").AsString();
        row["use"] = t.FieldByName("Use").AsBoolean();
        rows.push_back(std::move(row));
    }
    return rows;
}

// Names of the set bits of a header byte, in the order of the choices.
Json Names(uint8_t bits, const std::vector<Choice>& choices) {
    Json names = Json::array();
    // Bit positions are the choices' values: a byte of 0x06 lists the choices with values 1 and 2.
    // A set bit with no matching choice is not shown.
    for (const Choice& c : choices)
        if ((bits >> c.value) & 1) names.push_back(std::string(c.name));
    return names;
}

std::string JoinNames(const Json& names) {
    std::string s;
    // Names are joined with ", ", and an empty list prints as "none".
    for (const auto& n : names) s += (s.empty() ? "" : ", ") + n.get<std::string>();
    return s.empty() ? "none" : s;
}

// Both the JSON and the text form of show come from this one object.
Json SkipSetJson(SkipSet& s) {
    Json j;
    j["weekdays"] = Names(s.header.WeekdayBits(), WeekdayChoices());
    j["holidays"] = Names(s.header.HolidayBits(), HolidayChoices());
    j["recurring"] = Rows(s.recurring, {{"day", "Day"}, {"month", "Month"}}, false);
    j["single"] = Rows(s.single, {{"date", "Date"}}, true);
    j["ranges"] = Rows(s.ranges, {{"from", "DFrom"}, {"to", "DTo"}}, true);
    j["inclusions"] = Rows(s.inclusions, {{"date", "Date"}}, true);
    return j;
}

void WriteText(const Json& j, const Context& ctx, std::ostream& out) {
    auto date = [&](const Json& d) {
        // Dates stored as ISO text by SkipSetJson are parsed back here and shown in the user's
        // display format.
        return d.is_null() ? std::string("-") : ctx.DisplayDate(*ParseIsoDate(d.get<std::string>()));
    };
    // Numbers are padded to two digits, so day 5, month 3 prints "05-03".
    auto number = [](const Json& n) { return n.is_null() ? std::string("--") : fmt::format("{:02}", n.get<int64_t>()); };
    auto line = [&](const std::string& what, const Json& row) {
        std::string text = row["description"].get<std::string>();
        // A description follows after two spaces. A row whose Use is off is still listed, marked
        // "(not used)".
        out << "  " << what << (text.empty() ? "" : "  " + text) << (row["use"].get<bool>() ? "" : "  (not used)")
            << '\n';
    };
    auto list = [&](const char* title, const Json& rows, auto&& what) {
        out << title << ':' << (rows.empty() ? " none" : "") << '\n';
        for (const auto& row : rows) line(what(row), row);
    };
    out << "Weekdays:   " << JoinNames(j["weekdays"]) << '\n';
    out << "Holidays:   " << JoinNames(j["holidays"]) << '\n';
    list("Every year (DD-MM)", j["recurring"],
         [&](const Json& r) { return number(r["day"]) + "-" + number(r["month"]); });
    list("Single dates", j["single"], [&](const Json& r) { return date(r["date"]); });
    list("Ranges", j["ranges"], [&](const Json& r) { return date(r["from"]) + " to " + date(r["to"]); });
    list("Never skipped", j["inclusions"], [&](const Json& r) { return date(r["date"]); });
}

class SkipCommand : public Command {
public:
    void Register(CLI::App& app) override {
        sub = app.add_subcommand("skip", "Show or write skip-date files (.skx)");
        // Exactly one of list, show or new is required, so Execute reaches New only when new was
        // parsed.
        sub->require_subcommand(1, 1);
        list_ = sub->add_subcommand("list", "List the skip-date files of the data folders (the holiday files among them)");
        // list and show are bound to the same json_ flag.
        list_->add_flag("--json", json_, "Print one JSON array");
        show_ = sub->add_subcommand("show", "List the rules of a skip-date file");
        show_->add_option("FILE", showFile_,
                          "The skip-date file (<DAT> and the other folder macros allowed), or the name of one in "
                          "the data folders")
            ->required()->type_name("FILE.skx|NAME");
        show_->add_flag("--json", json_, "Print one JSON object");
        new_ = sub->add_subcommand("new", "Write a skip-date file holding the skip rules given");
        new_->add_option("FILE", newFile_, "The file to write (<DAT> and the other folder macros allowed)")
            ->required()->type_name("FILE.skx");
        // new takes every skip-rule option, but New refuses --invert.
        AddRuleOptions(*new_, rules_);
        new_->add_flag("--force", force_, "Replace the file when it exists");
    }

    int Execute(const Context& ctx, std::ostream& out, std::ostream&) override {
        if (list_->parsed()) return List(ctx, out);
        if (show_->parsed()) return Show(ctx, out);
        return New(ctx);
    }

private:
    // Names as --skip-file takes them, with the folder each is in.
    int List(const Context& ctx, std::ostream& out) {
        Json files = Json::array();
        for (const std::string& f : DataSkipFiles(ctx)) {
            const std::filesystem::path p(f);
            files.push_back({{"name", p.stem().string()}, {"file", f}});
        }
        if (json_) {
            WriteJson(out, files);
            return 0;
        }
        // The width starts at 4 and grows to the longest name, so names of 3 and 9 characters are
        // both padded to 9.
        size_t w = 4;
        for (const Json& f : files) w = std::max(w, f["name"].get<std::string>().size());
        for (const Json& f : files)
            out << fmt::format("{:<{}}  {}\n", f["name"].get<std::string>(), w, f["file"].get<std::string>());
        if (files.empty()) out << "No skip-date files in the data folders\n";
        return 0;
    }

    int Show(const Context& ctx, std::ostream& out) {
        // A missing, unreadable or incomplete file raises UsageError beginning with "show" before
        // anything is printed.
        auto set = ReadSkipFile(showFile_, ctx, "show");
        Json j = SkipSetJson(*set);
        if (json_)
            WriteJson(out, j);
        else
            WriteText(j, ctx, out);
        return 0;
    }

    int New(const Context& ctx) {
        // The invert flag belongs to the document, not to the file.
        if (rules_.invert) throw UsageError("new: --invert is not kept in a skip-date file; give it to the calculation");
        SkipRules rules = ReadRules(rules_, ctx);
        auto set = BuildSkipSet(rules, ctx);
        // With no rules, BuildSkipSet returns null, and an empty set is written instead, so new
        // with no rules still writes a file.
        if (!set) set = CreateSkipSet(std::make_shared<SkipFileRef>(), ctx.Cfg().DateEntryFormat());
        const std::string path = ctx.Cfg().ExpandPathMacros(newFile_);
        std::error_code ec;
        // Status is taken once, with an error code, so an unreadable path does not throw here. A
        // folder is refused even with --force, and an existing file needs --force.
        auto status = std::filesystem::status(path, ec);
        if (std::filesystem::is_directory(status))
            throw UsageError(fmt::format("new: '{}' is a folder", newFile_));
        if (std::filesystem::exists(status) && !force_)
            throw UsageError(fmt::format("new: '{}' already exists (--force replaces it)", newFile_));
        SaveSkipFile(path, *set);
        return 0;
    }

    CLI::App* list_ = nullptr;
    CLI::App* show_ = nullptr;
    CLI::App* new_ = nullptr;
    std::string showFile_, newFile_;
    bool json_ = false, force_ = false;
    RuleOptions rules_;
};

}  // namespace

std::unique_ptr<Command> MakeSkipCommand() { return std::make_unique<SkipCommand>(); }

}  // namespace clx::cli

/*
 * Turns the skip-rule command-line options into checked rules, and then into a skip set.
 * AddRuleOptions binds the options to a RuleOptions. After parsing, ReadRules reads each string:
 * choices become header bits, dates are read through the context, ranges and day-month pairs
 * through the local readers, and a named skip-date file is loaded through ReadSkipFile. The first
 * text that cannot be read raises UsageError. BuildSkipSet then copies the file's set, if there is
 * one, into a fresh set and appends every other rule as a used row. FindSkipFileByName lets a bare
 * name stand for a file in the data folders.
 */
#include "cli/rules.h"

#include <charconv>
#include <filesystem>
#include <fmt/format.h>

#include "cli/choices.h"
#include "files/skipfile.h"
#include "platform/datetime.h"
#include "platform/text.h"

namespace clx::cli {

namespace {

// One or two digits, the whole text.
bool ReadSmallNumber(std::string_view text, int& n) {
    // Empty text and text of three or more characters fail before parsing. from_chars accepts a
    // leading minus, so "-1" reads as -1 and is left to the caller's range check.
    if (text.empty() || text.size() > 2) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // The parse must use every character, so "1a" fails even though from_chars reads the 1.
    return ec == std::errc() && end == text.data() + text.size();
}

// Day first: "29-02" gives day 29, month 2. The split is at the first dash, so "1-2-3" puts "2-3"
// into the month part, which is three characters and fails.
DayMonth ReadDayMonth(std::string_view text) {
    auto dash = text.find('-');
    DayMonth dm;
    if (dash == std::string_view::npos || !ReadSmallNumber(text.substr(0, dash), dm.day) ||
        !ReadSmallNumber(text.substr(dash + 1), dm.month))
        throw UsageError(fmt::format("--skip-recurring: '{}' is not a day and month (use DD-MM)", text));
    // Checked against a leap year, so that 29-02 is allowed.
    if (dm.month < 1 || dm.month > 12 || dm.day < 1 || dm.day > DaysInMonth(2000, dm.month))
        throw UsageError(fmt::format("--skip-recurring: '{}' is not a day of the year", text));
    return dm;
}

// Splits at the only colon. A text with no colon or with a second colon is refused before any date
// is read, so neither end can itself hold a colon. A range whose end equals its start is accepted.
DateRange ReadRange(std::string_view text, const Context& ctx) {
    auto colon = text.find(':');
    if (colon == std::string_view::npos || text.find(':', colon + 1) != std::string_view::npos)
        throw UsageError(fmt::format("--skip-range: '{}' is not a range (use FROM:TO)", text));
    // Braced initialisation evaluates left to right, so FROM is read, and its error raised, before
    // TO.
    DateRange r{ctx.ReadDate(text.substr(0, colon), "--skip-range"),
                ctx.ReadDate(text.substr(colon + 1), "--skip-range")};
    if (r.to < r.from)
        throw UsageError(fmt::format("--skip-range: '{}' ends before it starts", text));
    return r;
}

// A list option takes the words after it, so a date written after the list lands in it:
// name the word, and where the date goes.
CLI::Validator NameOf(const std::vector<Choice>& choices, std::string what) {
    // CLI11 takes an empty returned string as success and any other text as the error message. A
    // word matches a choice name regardless of case. The empty description adds nothing to the
    // help text.
    return CLI::Validator(
        [&choices, what](std::string& s) -> std::string {
            for (const Choice& c : choices)
                if (SameTextNoCase(s, c.name)) return {};
            return fmt::format("unknown {} '{}' (use {}; the list takes the words after it, so give "
                               "dates before it)",
                               what, s, ChoiceNames(choices));
        },
        "");
}

}  // namespace

// Each list option splits on ',' and allows extra arguments, so "a,b" and "a b" both fill the
// vector. Each single-value option takes one word per use and may be repeated. Names are only
// checked here; ReadRules turns them into bits.
void AddRuleOptions(CLI::App& command, RuleOptions& o) {
    const std::string group = "Skip rules";
    command.add_option("--skip-file", o.skipFile,
                       "Skip the dates of this skip-date file, or of the data folders' file of this name "
                       "(clx skip list); the other skip rules add to it")
        ->allow_extra_args(false)->type_name("FILE.skx|NAME")->group(group);
    command.add_option("--skip-weekdays", o.weekdays,
                       "Skip these weekdays (space or comma separated): " + ChoiceNames(WeekdayChoices()))
        ->delimiter(',')->allow_extra_args(true)->check(NameOf(WeekdayChoices(), "weekday"))
        ->type_name("LIST")->group(group);
    command.add_option("--skip-holidays", o.holidays,
                       "Skip these holidays (space or comma separated): " + ChoiceNames(HolidayChoices()))
        ->delimiter(',')->allow_extra_args(true)->check(NameOf(HolidayChoices(), "holiday"))
        ->type_name("LIST")->group(group);
    command.add_option("--skip-date", o.dates, "Skip this date (repeatable)")
        ->allow_extra_args(false)->type_name("DATE")->group(group);
    command.add_option("--skip-range", o.ranges, "Skip every day from FROM to TO (repeatable)")
        ->allow_extra_args(false)->type_name("FROM:TO")->group(group);
    command.add_option("--skip-recurring", o.recurring, "Skip this day of every year (repeatable)")
        ->allow_extra_args(false)->type_name("DD-MM")->group(group);
    command.add_option("--include-date", o.inclusions, "Never skip this date (repeatable)")
        ->allow_extra_args(false)->type_name("DATE")->group(group);
    // The flag is stored as given; ReadRules refuses it when no other rule is present.
    command.add_flag("--invert", o.invert, "Count only the days the rules name")->group(group);
}

std::vector<std::string> DataSkipFiles(const Context& ctx) { return FindSkipFiles(ctx.Cfg().DataFolders()); }

std::string FindSkipFileByName(std::string_view name, const Context& ctx) {
    // A name holding a slash, backslash or angle bracket is a path or a folder macro, not a bare
    // name, so no search is made. An empty name also returns empty.
    if (name.empty() || name.find_first_of("/\\<>") != std::string_view::npos) return {};
    for (const std::string& file : DataSkipFiles(ctx)) {
        const std::filesystem::path p(file);
        // Either the stem or the whole file name may match, ignoring case, so "england and wales"
        // and "England and Wales.skx" find the same file. The first match in DataSkipFiles order
        // wins.
        if (SameTextNoCase(p.stem().string(), name) || SameTextNoCase(p.filename().string(), name)) return file;
    }
    return {};
}

std::unique_ptr<SkipSet> ReadSkipFile(std::string_view fileName, const Context& ctx, std::string_view what) {
    if (fileName.empty()) throw UsageError(fmt::format("{}: no file name given", what));
    // The set gets a fresh reference and the configured date entry format before anything is
    // loaded into it.
    auto set = CreateSkipSet(std::make_shared<SkipFileRef>(), ctx.Cfg().DateEntryFormat());
    // Macros are expanded first. The raw text is tried as a bare name only when the expanded path
    // does not exist, so a real file wins over a data-folder file of the same name.
    std::string path = ctx.Cfg().ExpandPathMacros(fileName);
    std::error_code ec;
    // A bare name such as "England and Wales" finds the shipped file in the data folders.
    if (!std::filesystem::exists(path, ec))
        if (std::string found = FindSkipFileByName(fileName, ctx); !found.empty()) path = std::move(found);
    SkipReadReport report;
    // On failure, a path that is not a regular file gets a message that also mentions the
    // bare-name search. Otherwise the report's file error is shown. The error code keeps
    // filesystem errors from throwing here.
    if (!LoadSkipFile(path, set.get(), nullptr, &report)) {
        if (!std::filesystem::is_regular_file(path, ec))
            throw UsageError(fmt::format("{}: '{}' does not exist or is not a file, nor the name of a skip-date file "
                                         "in the data folders (clx skip list)",
                                         what, fileName));
        throw UsageError(fmt::format("{}: '{}' cannot be read ({})", what, fileName, report.fileError));
    }
    // A calculation on half a rule set would give a plausible but wrong answer.
    if (!report.Complete())
        throw UsageError(fmt::format("{}: '{}' is not a whole skip-date file ({})", what, fileName, report.Summary()));
    return set;
}

SkipRules ReadRules(const RuleOptions& o, const Context& ctx) {
    SkipRules r;
    // The file is read first, then weekdays, holidays, dates, inclusions, ranges and recurring
    // days, so this order decides which error a command line with several bad values reports.
    if (!o.skipFile.empty()) r.file = ReadSkipFile(o.skipFile, ctx, "--skip-file");
    for (const auto& w : o.weekdays)
        r.weekdays |= uint8_t(1u << ReadChoice(w, WeekdayChoices(), "weekday", false));
    for (const auto& h : o.holidays)
        r.holidays |= uint8_t(1u << ReadChoice(h, HolidayChoices(), "holiday", false));
    for (const auto& d : o.dates) r.dates.push_back(ctx.ReadDate(d, "--skip-date"));
    for (const auto& d : o.inclusions) r.inclusions.push_back(ctx.ReadDate(d, "--include-date"));
    for (const auto& s : o.ranges) r.ranges.push_back(ReadRange(s, ctx));
    for (const auto& s : o.recurring) r.recurring.push_back(ReadDayMonth(s));
    // Empty() ignores invert, so the check below sees only the rules themselves.
    r.invert = o.invert;
    // Inverting no rules would count no day at all: surely not what was meant.
    if (r.invert && r.Empty()) throw UsageError("--invert needs at least one skip rule");
    return r;
}

std::unique_ptr<SkipSet> BuildSkipSet(const SkipRules& rules, const Context& ctx) {
    // Null means no rules, which callers can tell apart from an empty set. ReadRules keeps invert
    // from arriving here without rules.
    if (rules.Empty()) return nullptr;
    auto ref = std::make_shared<SkipFileRef>();
    ref->invert = rules.invert;
    auto set = CreateSkipSet(ref, ctx.Cfg().DateEntryFormat());
    if (rules.file) {
        // The copy brings the file's header bits and rows. The command-line bits below are ORed
        // in, so none of the file's bits is cleared.
        CopySkipSet(rules.file.get(), set.get());
        set->ref = ref;   // the copy shares the file's reference; the invert flag is ours
    }
    set->header.SetWeekdayBits(uint8_t(set->header.WeekdayBits() | rules.weekdays));
    set->header.SetHolidayBits(uint8_t(set->header.HolidayBits() | rules.holidays));
    // Every added row has Use set, so a command-line rule is always active, while a file's rows
    // may be switched off. Descriptions are left unset.
    for (const DayMonth& dm : rules.recurring) {
        set->recurring.Append();
        set->recurring.FieldByName("Day").SetInteger(dm.day);
        set->recurring.FieldByName("Month").SetInteger(dm.month);
        set->recurring.FieldByName("Use").SetBoolean(true);
        set->recurring.Post();
    }
    // Single dates and inclusions share a Date and Use row layout, so one helper fills both
    // tables.
    auto addDates = [](MemTable& table, const std::vector<TDateTime>& dates) {
        for (TDateTime d : dates) {
            table.Append();
            table.FieldByName("Date").SetDateTime(d);
            table.FieldByName("Use").SetBoolean(true);
            table.Post();
        }
    };
    addDates(set->single, rules.dates);
    addDates(set->inclusions, rules.inclusions);
    for (const DateRange& r : rules.ranges) {
        set->ranges.Append();
        set->ranges.FieldByName("DFrom").SetDateTime(r.from);
        set->ranges.FieldByName("DTo").SetDateTime(r.to);
        set->ranges.FieldByName("Use").SetBoolean(true);
        set->ranges.Post();
    }
    // The set is marked active only after every row is posted.
    set->active = true;
    return set;
}

}  // namespace clx::cli

/*
 * Implements the interval, add and series subcommands. Register binds CLI11 options to each
 * command's members, and Execute runs after parsing. Execute reads dates and named choices through
 * the Context and validates combinations the parser cannot. It builds a skip set from the rule
 * options and calls the engine. The result is printed as text lines or as one JSON object. Results
 * that would leave the calendar, or that the skip rules cannot reach, are turned into UsageError
 * or Failure before anything is printed.
 */
#include "cli/commands.h"

#include <cmath>
#include <fmt/format.h>

#include "cli/choices.h"
#include "cli/options_cmd.h"
#include "cli/rules.h"
#include "engine/interval.h"
#include "engine/intervalrow.h"
#include "engine/period.h"
#include "engine/periodrule.h"
#include "engine/series.h"
#include "platform/format.h"

namespace clx::cli {

// Accepts an optional sign followed by at least one digit; an empty string or a lone "-" fails
// because ok starts false. Returning an empty string means valid, by the CLI11 validator
// convention.
const CLI::Validator& WholeNumber() {
    static const CLI::Validator v(
        [](std::string& s) -> std::string {
            std::size_t i = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
            bool ok = i < s.size();
            for (; i < s.size(); ++i) ok = ok && s[i] >= '0' && s[i] <= '9';
            return ok ? std::string() : fmt::format("'{}' is not a whole number", s);
        },
        "");
    return v;
}

void WriteJson(std::ostream& out, const Json& value) {
    // Indents by two spaces and replaces invalid UTF-8 instead of throwing, so odd text in
    // comments cannot abort the output.
    out << value.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
}

namespace {

// Financial day counts are only defined from 1600 to 3999.
void CheckFinancialRange(TDateTime date, std::string_view what) {
    // For example, 1599-12-31 or 4000-01-01 is refused; only the year is tested.
    int year = DecodeDate(date).year;
    if (year < 1600 || year > 3999)
        throw UsageError(fmt::format("{}: the financial methods need dates from 1600 to 3999", what));
}

// ---------------------------------------------------------------------------------------------

class IntervalCommand : public Command {
public:
    void Register(CLI::App& app) override {
        sub = app.add_subcommand("interval", "Count the days, weeks and years between two dates");
        sub->add_option("FROM", from_, "First date")->required()->type_name("DATE");
        sub->add_option("TO", to_, "Last date")->required()->type_name("DATE");
        sub->add_option("--method", method_,
                        "Calculation method: " + ChoiceNames(MethodChoices()) + ", or 0-5 (default normal)")
            ->type_name("M");
        sub->add_flag("--exclude-first", excludeFirst_, "Do not count the first day");
        sub->add_flag("--include-last", includeLast_, "Count the last day");
        AddDaysPerYearOption(*sub, daysPerYear_);
        AddRuleOptions(*sub, rules_);
        sub->add_flag("--json", json_, "Print one JSON object");
    }

    int Execute(const Context& ctx, std::ostream& out, std::ostream& err) override {
        // Dates are read first, so a bad date is reported before a bad method or rule option.
        TDateTime first = ctx.ReadDate(from_, "FROM");
        TDateTime last = ctx.ReadDate(to_, "TO");
        // No --method means cmNormal; otherwise a name or a number from 0 to 5.
        int method = method_.empty() ? cmNormal : ReadChoice(method_, MethodChoices(), "method");
        int type = ResolveDaysPerYear(daysPerYear_, ctx, err);
        SkipRules rules = ReadRules(rules_, ctx);
        // Only the normal method takes skip rules or dates outside 1600 to 3999.
        if (method != cmNormal) {
            // The financial methods never skip: refuse rules rather than ignore them.
            if (!rules.Empty()) throw UsageError("skip rules apply only to the normal method");
            CheckFinancialRange(first, "FROM");
            CheckFinancialRange(last, "TO");
        }
        // The skip set is owned here, and in.skip only borrows it, so it must outlive
        // CalcIntervalRow.
        auto skip = BuildSkipSet(rules, ctx);

        IntervalRowInput in;
        in.dFrom = first;
        in.dTo = last;
        // The flag is negated: by default the first day counts and the last does not.
        in.includeFirst = !excludeFirst_;
        in.includeLast = includeLast_;
        in.method = method;
        in.daysPerYearType = type;
        in.skip = skip.get();
        in.invert = rules.invert;
        IntervalRowValues row = CalcIntervalRow(in, ctx.Loc());

        auto optDate = [](const std::optional<TDateTime>& d) { return d ? JsonDate(*d) : Json(nullptr); };
        // Fixed-point value times 10000, rounded: 2.142857 weeks gives 21429. A missing value
        // gives null.
        auto fixed = [](const std::optional<double>& v) {
            return v ? Json(static_cast<int64_t>(std::llround(*v * 10000))) : Json(nullptr);
        };
        if (json_) {
            Json j;
            j["first"] = JsonDate(first);
            j["last"] = JsonDate(last);
            j["effective_start"] = optDate(row.dFromI);
            j["effective_end"] = optDate(row.dToI);
            j["days"] = row.days ? Json(*row.days) : Json(nullptr);
            j["weeks"] = row.weeks ? Json(*row.weeks) : Json(nullptr);
            j["years"] = row.years ? Json(*row.years) : Json(nullptr);
            j["weeks_e4"] = fixed(row.weeks);
            // With no years value but a days value, years_e4 is 0; with neither, null.
            j["years_e4"] = row.years ? fixed(row.years) : Json(row.days ? Json(0) : Json(nullptr));
            j["skipped"] = row.skipped;
            j["comment"] = row.comments;
            j["sentence"] = row.commentsPlus;
            WriteJson(out, j);
            return 0;
        }
        const Locale& loc = ctx.Loc();
        // A missing effective start or end prints as "-".
        auto dateText = [&](const std::optional<TDateTime>& d) { return d ? ctx.DisplayDate(*d) : "-"; };
        out << fmt::format("Days:       {}\n", row.days ? std::to_string(*row.days) : "-");
        // Weeks print with two decimals and years with four, in the locale's number format.
        out << fmt::format("Weeks:      {}\n", row.weeks ? FormatFloat("####0.#0", *row.weeks, loc) : "-");
        out << fmt::format("Years:      {}\n", row.years ? FormatFloat("###0.0000", *row.years, loc) : "-");
        out << fmt::format("First day:  {}\n", dateText(row.dFromI));
        out << fmt::format("Last day:   {}\n", dateText(row.dToI));
        out << fmt::format("Skipped:    {}\n", row.skipped);
        out << fmt::format("Comment:    {}\n", row.comments);
        out << row.commentsPlus << '\n';
        return 0;
    }

private:
    std::string from_, to_, method_;
    DaysPerYearOption daysPerYear_;
    bool excludeFirst_ = false, includeLast_ = false, json_ = false;
    RuleOptions rules_;
};

// ---------------------------------------------------------------------------------------------

// Steps through the plain period as the period arithmetic does (days, then months, then years)
// and refuses a period whose result leaves the calendar, which would otherwise come back as
// the empty date.
void CheckPlainPeriod(TDateTime date, int years, int months, int days, bool subtract) {
    // Steps as the period arithmetic does. For example, 2024-03-15 minus 5 months gives monthIndex
    // 2024*12+2-5 = 24285, and 24285/12 is year 2023. Only the year is bounded here; the day of
    // the month is left to AddPeriod.
    const std::string_view outside = "the result lies outside the calendar (years 1 to 9999)";
    int s = subtract ? -1 : 1;
    long long serial = WholeDays(date) + (long long)s * days;
    // The day step is checked against the serial limits before decoding, so DecodeDate never sees
    // an out-of-range serial.
    if (serial < kMinDateSerial || serial > kMaxDateSerial) throw Failure(std::string(outside));
    CivilDate c = DecodeDate(double(serial));
    long long monthIndex = (long long)c.year * 12 + (c.month - 1) + (long long)s * months;
    long long year = monthIndex / 12 + (long long)s * years;
    // A monthIndex below 12 means a month before year 1.
    if (monthIndex < 12 || year < kMinYear || year > kMaxYear) throw Failure(std::string(outside));
}

// The skip extension gives up after a fixed number of passes and returns wherever it got to,
// for example when the rules skip every day. Such a date is no answer: refuse it.
void CheckPeriodReached(TDateTime start, TDateTime result, bool subtract, const SkipSet* skip, bool invert,
                        int type, TDateTime plain) {
    // The counting flags of the extension: the start is never counted, the result always is.
    const bool includeFirst = PeriodRunsBackward(start, plain, subtract), includeLast = !includeFirst;
    // The target is the day count from start to the plain result with no skip set; the counted
    // value covers the same span up to the extended result with skips. They agree only if the
    // extension reached the full period.
    int32_t target = IntervalCalc(cmNormal, start, plain, includeFirst, includeLast, type, 4, nullptr, invert).days;
    int32_t counted = IntervalCalc(cmNormal, start, result, includeFirst, includeLast, type, 4, skip, invert).days;
    if (counted != target)
        throw Failure(fmt::format("the skip rules leave too few counted days to reach the end of the period "
                                  "(gave up at {})", IsoDate(result)));
}

class AddCommand : public Command {
public:
    void Register(CLI::App& app) override {
        sub = app.add_subcommand("add", "Add or subtract years, months and days to a date");
        sub->add_option("DATE", date_, "Start date")->required()->type_name("DATE");
        sub->add_option("--years", years_, "Years to add")->check(WholeNumber())->type_name("N");
        sub->add_option("--months", months_, "Months to add (-32768 to 32767)")->check(WholeNumber())->type_name("N");
        sub->add_option("--days", days_, "Days to add")->check(WholeNumber())->type_name("N");
        sub->add_flag("--subtract", subtract_, "Subtract the period instead");
        sub->add_option("--rule", rule_,
                        "How skipped days settle the period: count-open (count only open days, the "
                        "default), next-open or previous-open (calendar period, then the next or "
                        "previous open day), next-open-same-month (the next open day unless it lies in "
                        "another month, then the previous one)")
            ->type_name("RULE");
        sub->add_flag("--explain", explain_, "Say how the result was reached");
        AddDaysPerYearOption(*sub, daysPerYear_);
        AddRuleOptions(*sub, rules_);
        sub->add_flag("--json", json_, "Print one JSON object");
    }

    int Execute(const Context& ctx, std::ostream& out, std::ostream& err) override {
        TDateTime start = ctx.ReadDate(date_, "DATE");
        // WholeNumber checks only the digits, so the month range is enforced here.
        if (months_ < -32768 || months_ > 32767)
            throw UsageError(fmt::format("--months: {} is outside -32768 to 32767", months_));
        int type = ResolveDaysPerYear(daysPerYear_, ctx, err);
        // Numbers are refused for --rule, so only a rule name is accepted.
        const auto rule = rule_.empty() ? kDefaultPeriodRule
                                        : PeriodRule(ReadChoice(rule_, PeriodRuleChoices(), "rule", false));
        SkipRules rules = ReadRules(rules_, ctx);
        auto skip = BuildSkipSet(rules, ctx);
        // Checked before any arithmetic, so a period leaving the calendar is refused instead of
        // coming back as the empty date.
        CheckPlainPeriod(start, years_, months_, days_, subtract_);

        const int years = years_, months = months_, days = days_;
        const bool subtract = subtract_;
        // The plain result ignores skips. It is the target for CheckPeriodReached and the "plain"
        // date in the explanation.
        TDateTime plain = AddPeriod(start, years, months, days, subtract, nullptr, false, type);
        TDateTime result = plain;
        // Calendar rules take the plain period and then move the date, and PeriodRuleError becomes
        // Failure, exit 1. Otherwise count-open extends the period over skipped days.
        if (IsCalendarPeriodRule(rule)) {
            try {
                result = AddPeriodByRule(start, years, months, days, subtract, skip.get(), rules.invert, type, rule);
            } catch (const PeriodRuleError& e) {
                throw Failure(e.what());
            }
            CheckResultDate(result);
        } else {
            result = AddPeriod(start, years, months, days, subtract, skip.get(), rules.invert, type);
            CheckResultDate(result);
            // Only needed when there is a skip set; without one the result equals the plain date.
            if (skip) CheckPeriodReached(start, result, subtract, skip.get(), rules.invert, type, plain);
        }
        std::optional<PeriodExplanation> why;
        if (explain_)
            why = ExplainPeriod(start, years, months, days, subtract, skip.get(), rules.invert, type, rule, ctx.Loc());
        if (json_) {
            Json j;
            // The period was checked to stay in the calendar, so even day 0 is a real date.
            j["start"] = IsoDate(start);
            j["result"] = IsoDate(result);
            if (why) {
                // Indexing by the rule value assumes each PeriodRule value equals its position in
                // PeriodRuleChoices.
                j["rule"] = std::string(PeriodRuleChoices()[size_t(rule)].name);
                j["plain"] = IsoDate(plain);
                // Compared as whole days, so a time-of-day difference alone does not count as a
                // move.
                j["moved"] = WholeDays(result) != WholeDays(plain);
                j["reason"] = why->reason.empty() ? Json(nullptr) : Json(why->reason);
                j["explanation"] = why->text;
            }
            WriteJson(out, j);
        } else {
            // Text output uses the display format, and the explanation goes on a second line.
            out << ctx.Format(ctx.Cfg().DateDisplayFormat(), result) << '\n';
            if (why) out << why->text << '\n';
        }
        return 0;
    }

private:
    std::string date_;
    DaysPerYearOption daysPerYear_;
    std::string rule_;
    int years_ = 0, months_ = 0, days_ = 0;
    bool subtract_ = false, json_ = false, explain_ = false;
    RuleOptions rules_;
};

// ---------------------------------------------------------------------------------------------

class SeriesCommand : public Command {
public:
    void Register(CLI::App& app) override {
        sub = app.add_subcommand("series", "List the dates of a recurring series");
        sub->add_option("--first", first_, "First date of the span, or of the first repeat")
            ->required()->type_name("DATE");
        // Both option pointers are kept so Execute can ask whether each was given.
        auto* final = sub->add_option("--final", final_, "Last date of the span")->type_name("DATE");
        auto* repeats = sub->add_option("--repeats", repeats_, "Number of dates from the first date")
                            ->check(WholeNumber())->type_name("N");
        // CLI11 rejects --final together with --repeats at parse time.
        final->excludes(repeats);
        sub->add_option("--frequency", frequency_,
                        "Step rule: " + ChoiceNames(FrequencyChoices()) + ", or 0-10 (default months)")
            ->type_name("F");
        sub->add_option("--units", units_, "Frequency units between two dates (default 1)")
            ->check(WholeNumber())->type_name("N");
        sub->add_option("--synch", synch_, "Synchronise the span's dates with this date")->type_name("DATE");
        sub->add_flag("--always-first", alwaysFirst_, "List the first date even when it is not a series date");
        sub->add_flag("--always-last", alwaysLast_, "List the final date even when it is not a series date");
        sub->add_option("--rule", rule_,
                        "What happens to a date on a skipped day: none (it stays, the default), next-open "
                        "or previous-open (the next or previous open day), next-open-same-month (the next "
                        "open day unless it lies in another month, then the previous one)")
            ->type_name("RULE");
        AddDaysPerYearOption(*sub, daysPerYear_);
        AddRuleOptions(*sub, rules_);
        sub->add_flag("--json", json_, "Print one JSON object");
        finalOption_ = final;
        repeatsOption_ = repeats;
    }

    int Execute(const Context& ctx, std::ostream& out, std::ostream& err) override {
        // Span mode depends on whether --final was given, not on its text.
        bool span = finalOption_->count() > 0;
        if (!span && repeatsOption_->count() == 0)
            throw UsageError("series needs --final DATE or --repeats N");
        SeriesRequest req;
        req.style = span ? kSeriesSpan : kSeriesRepeats;
        req.firstDate = ctx.ReadDate(first_, "--first");
        if (span) {
            req.finalDate = ctx.ReadDate(final_, "--final");
            // A span must not run backwards.
            if (req.finalDate < req.firstDate) throw UsageError("--final: the final date is before the first date");
        } else if (repeats_ < 0) {
            throw UsageError(fmt::format("--repeats: {} is not a number of dates", repeats_));
        }
        // Set in both modes; in span mode it stays at its default of 0.
        req.repeatCount = repeats_;
        req.frequency = static_cast<TFrequency>(
            frequency_.empty() ? int(fqNMonth) : ReadChoice(frequency_, FrequencyChoices(), "frequency"));
        req.units = units_;
        // A synch date of 0 means none; the first date is then used in its place below.
        req.synchDate = synch_.empty() ? 0 : ctx.ReadDate(synch_, "--synch");
        req.alwaysFirst = alwaysFirst_;
        req.alwaysLast = alwaysLast_;
        // Requests the generator answers with an empty list are refused: an empty answer to them
        // would read as "no dates fall in the span".
        bool usesUnits = req.frequency >= fqNDay && req.frequency <= fqCalMonth;
        if (usesUnits && req.units == 0) throw UsageError("--units: 0 units between dates gives no series");
        // A series runs forward from its first date; -2 is not 2 counted back.
        if (units_ < 0) throw UsageError(fmt::format("--units: {} is not a number of units; give 1 or more", units_));
        // The error names whichever option supplied the date actually used.
        TDateTime synch = req.synchDate > 0 ? req.synchDate : req.firstDate;
        if (span && req.frequency != fqNone && synch <= EncodeDate(1900, 1, 1))
            throw UsageError(fmt::format("{}: a span series must start after 1900-01-01",
                                         req.synchDate > 0 ? "--synch" : "--first"));
        const auto rule = rule_.empty() ? SeriesDayRule::None
                                        : SeriesDayRule(ReadChoice(rule_, SeriesDayRuleChoices(), "rule", false));
        SkipRules rules = ReadRules(rules_, ctx);
        auto skip = BuildSkipSet(rules, ctx);
        req.skip = skip.get();

        std::vector<TDateTime> dates;
        try {
            dates = GenerateSeriesDates(req, ResolveDaysPerYear(daysPerYear_, ctx, err));
        } catch (const SeriesError& e) {
            // A failed step's message names the step routine; what went wrong is in the detail.
            const bool step = std::string_view(e.what()) == kFrequencyTroubleText;
            if (step && !e.Detail().empty()) throw Failure(e.Detail());
            throw Failure(step ? std::string("a step of the series could not be taken")
                               : e.Detail().empty() ? std::string(e.what())
                                                    : fmt::format("{} ({})", e.what(), e.Detail()));
        }
        // The series is made on the plain dates; the rule then moves each one off skipped days.
        std::vector<SettledDate> settled;
        try {
            // Settling keeps each plain date beside its possibly moved date, which the output
            // below reports.
            settled = SettleSeriesDates(dates, skip.get(), rules.invert, rule);
        } catch (const PeriodRuleError& e) {
            throw Failure(e.what());
        }
        // Every settled date is checked before anything is printed, so a bad date yields no
        // partial list.
        for (const SettledDate& d : settled) CheckResultDate(d.date);
        if (json_) {
            Json list = Json::array(), moves = Json::array();
            for (size_t i = 0; i < settled.size(); ++i) {
                const SettledDate& d = settled[i];
                list.push_back(IsoDate(d.date));
                if (!d.Moved()) continue;
                Json m;
                // The index is the date's position in the "dates" array.
                m["index"] = i;
                m["plain"] = IsoDate(d.plain);
                m["date"] = IsoDate(d.date);
                // The reason describes the plain date, the day that was skipped.
                m["reason"] = ClosedDayReason(skip.get(), rules.invert, WholeDays(d.plain), ctx.Loc());
                moves.push_back(std::move(m));
            }
            Json j;
            j["dates"] = std::move(list);
            // The rule and moves appear only when --rule was given, even if it was given as none.
            if (!rule_.empty()) {
                j["rule"] = std::string(SeriesDayRuleChoices()[size_t(rule)].name);
                j["moved"] = std::move(moves);
            }
            WriteJson(out, j);
        } else {
            const std::string format = ctx.Cfg().DateDisplayFormat();
            for (const SettledDate& d : settled) {
                out << ctx.Format(format, d.date);
                // A moved date is followed by its plain due date and why that day was skipped.
                if (d.Moved()) out << "  (due " << ctx.Format(format, d.plain) << ", which "
                                   << ClosedDayReason(skip.get(), rules.invert, WholeDays(d.plain), ctx.Loc()) << ")";
                out << '\n';
            }
        }
        return 0;
    }

private:
    std::string first_, final_, frequency_, synch_, rule_;
    int repeats_ = 0, units_ = 1;
    bool alwaysFirst_ = false, alwaysLast_ = false, json_ = false;
    DaysPerYearOption daysPerYear_;
    RuleOptions rules_;
    CLI::Option* finalOption_ = nullptr;
    CLI::Option* repeatsOption_ = nullptr;
};

}  // namespace

std::unique_ptr<Command> MakeIntervalCommand() { return std::make_unique<IntervalCommand>(); }
std::unique_ptr<Command> MakeAddCommand() { return std::make_unique<AddCommand>(); }
std::unique_ptr<Command> MakeSeriesCommand() { return std::make_unique<SeriesCommand>(); }

}  // namespace clx::cli

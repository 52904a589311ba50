// resgen holidays FIRST-LAST SOURCE.txt... OUTPUT.skx...: a skip-date file per holiday rule
// file (resources/holidays), skipping weekends and the holidays of the years FIRST to LAST.
#include <fmt/format.h>

#include <charconv>
#include <fstream>
#include <sstream>

#include "engine/holidayrules.h"
#include "engine/skipset.h"
#include "files/skipfile.h"
#include "resgen.h"

namespace clx::resgen {

int RunHolidays(const Args& args) {
    const std::string usage = "usage: resgen holidays FIRST-LAST SOURCE.txt... OUTPUT.skx... (one output per source)";
    if (args.size() < 3 || args.size() % 2 == 0) throw SourceError(usage);
    int first = 0, last = 0;
    const std::string& span = args[0];
    const size_t dash = span.find('-');
    if (dash == std::string::npos || std::from_chars(span.data(), span.data() + dash, first).ec != std::errc() ||
        std::from_chars(span.data() + dash + 1, span.data() + span.size(), last).ec != std::errc() ||
        first < 1600 || last > 9000 || first > last)
        throw SourceError(fmt::format("\"{}\" is not a span of years such as 2000-2060; {}", span, usage));
    const size_t n = (args.size() - 1) / 2;
    for (size_t i = 0; i < n; ++i) {
        const std::string& source = args[1 + i];
        std::ifstream in(source, std::ios::binary);
        if (!in) throw SourceError(source + ": cannot be read");
        std::ostringstream text;
        text << in.rdbuf();
        std::unique_ptr<SkipSet> set;
        try {
            set = HolidaySkipSet(ParseHolidayRules(text.str(), source), first, last);
        } catch (const HolidayRuleError& e) {
            throw SourceError(e.what());
        }
        WriteOutput(args[1 + n + i], SkipFileImage(*set));
    }
    return 0;
}

}  // namespace clx::resgen

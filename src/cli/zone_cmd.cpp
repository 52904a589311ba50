// clx zone list / add / convert: the time zone database's zones, a zone added to a document's
// chronology, and wall-clock times turned into instants (for checks against other tools).
#include <fmt/format.h>

#include <iostream>
#include <sstream>

#include "app/document_session.h"
#include "cli/commands.h"
#include "cli/document_support.h"
#include "platform/format.h"
#include "platform/text.h"
#include "platform/time_zone.h"
#include "sheets/chronology_sheet.h"

namespace clx::cli {

namespace {

constexpr double kUnixEpochDay = 25569;   // 1970-01-01 on the date scale

// Text starting with a sign or a digit, such as "-10:00", is taken as a fixed adjustment. Anything
// else, such as "America/New_York", is taken as a zone name.
bool LooksLikeAdjustment(std::string_view s) {
    return !s.empty() && (s.front() == '+' || s.front() == '-' || (s.front() >= '0' && s.front() <= '9'));
}

class ZoneCommand : public Command {
public:
    void Register(CLI::App& app) override {
        sub = app.add_subcommand("zone", "Time zones: list the database's zones, add a zone to a document's chronology");
        sub->require_subcommand(1, 1);
        list_ = sub->add_subcommand("list", "List the time zone database's zones (those containing TEXT)");
        list_->add_option("TEXT", query_, "Part of a zone name, for example york")->type_name("TEXT");
        add_ = sub->add_subcommand("add", "Add a zone to a document's chronology, and save");
        add_->add_option("DOC", file_, "Document")->required()->type_name("FILE");
        add_->add_option("LOCATION", location_, "Name of the place, for example \"New York\"")->required();
        add_->add_option("ZONE", zone_,
                         "A zone of the database (America/New_York): each event's adjustment follows its rules, "
                         "summer time included; or a fixed adjustment such as -10:00")
            ->required();
        convert_ = sub->add_subcommand(
            "convert",
            "Read lines 'ZONE YYYY-MM-DD HH:MM' from standard input; print for each the zone's offset in minutes "
            "and whether the time is normal, skipped or shown twice at a change of clocks");
    }

    int Execute(const Context& ctx, std::ostream& out, std::ostream& err) override {
        if (list_->parsed()) return List(out);
        if (add_->parsed()) return Add(ctx, out, err);
        return Convert(out, err);
    }

private:
    int List(std::ostream& out) {
        // Matching ignores ASCII case and also tries the id with underscores turned into spaces,
        // so "new york" and "new_york" both find America/New_York.
        const std::string q = LowerAsciiText(query_);
        int n = 0;
        for (const std::string& id : TimeZoneIds()) {
            std::string plain = LowerAsciiText(id);
            std::replace(plain.begin(), plain.end(), '_', ' ');
            if (q.empty() || LowerAsciiText(id).find(q) != std::string::npos || plain.find(q) != std::string::npos) {
                out << id << '\n';
                ++n;
            }
        }
        // An empty query prints every id. When nothing matches, the nearest ids go into the error.
        if (n == 0) {
            const std::vector<std::string> nearest = NearestTimeZoneIds(query_);
            throw UsageError(fmt::format("no zone name contains '{}'; nearest: {}", query_, fmt::join(nearest, ", ")));
        }
        return 0;
    }

    int Add(const Context& ctx, std::ostream& out, std::ostream& err) {
        DocumentSession s(ctx.Cfg());
        OpenDocument(s, file_, true, "zone add", err);
        ChronologySheet& chr = s.Chronology();
        int32_t id = 0;
        try {
            // A fixed adjustment is passed third, with an empty zone name. A database zone is
            // passed second.
            id = LooksLikeAdjustment(zone_) ? chr.AddZone(location_, {}, zone_) : chr.AddZone(location_, zone_);
        } catch (const TableError& e) {
            throw UsageError(fmt::format("the zone was refused: {}", e.what()));
        } catch (const UnknownTimeZoneError& e) {
            throw UsageError(e.what());
        }
        // The document is marked modified before notes are written and the file is saved.
        s.Doc().MarkModified();
        WriteNotes(s, "zone add", err);
        SaveDocumentFile(s, file_);
        MemTable& zones = s.Doc().Table(kZoneTableName);
        const std::string tz = ZoneTimeZone(zones, id);
        // An empty time zone on the added row means a fixed adjustment was stored.
        if (tz.empty())
            out << fmt::format("Added zone {}: {}, fixed adjustment {}\n", id, location_, zones.FieldByName("Adj").AsString());
        else
            out << fmt::format("Added zone {}: {} ({}); today {} from here ({}); each event computes its own\n", id,
                               location_, tz, zones.FieldByName("Adj").AsString(), chr.HereZone());
        return 0;
    }

    static int Convert(std::ostream& out, std::ostream& err) {
        std::string line;
        int bad = 0, lineNo = 0;
        while (std::getline(std::cin, line)) {
            ++lineNo;
            std::istringstream in(line);
            std::string zone, date, time;
            // A blank line is skipped and does not count as bad.
            if (!(in >> zone)) continue;
            in >> date >> time;
            const std::optional<TDateTime> d = ParseIsoDate(date);
            int h = -1, m = -1;
            // A time not of the form HH:MM leaves h and m at -1, which the range check below
            // refuses.
            if (time.size() == 5 && time[2] == ':') {
                h = std::atoi(time.substr(0, 2).c_str());
                m = std::atoi(time.substr(3, 2).c_str());
            }
            if (!d || h < 0 || h > 23 || m < 0 || m > 59) {
                err << fmt::format("clx zone convert: line {}: expected 'ZONE YYYY-MM-DD HH:MM', not '{}'\n", lineNo, line);
                ++bad;
                continue;
            }
            // For 1970-01-02 at 01:30: (25570 - 25569) * 86,400,000 + 90 * 60,000 = 91,800,000 ms.
            // llround removes floating error from the day part.
            const auto wallMs = static_cast<int64_t>(std::llround((*d - kUnixEpochDay) * 86400000.0)) +
                                (int64_t{h} * 60 + m) * 60000;
            try {
                const WallTime w = ResolveWallTime(zone, wallMs);
                const char* kind = w.kind == WallTimeKind::Normal ? "normal"
                                   : w.kind == WallTimeKind::Twice ? "twice" : "skipped";
                std::string text = fmt::format("{} {} {} {} {}", zone, date, time, kind, w.offsetSeconds / 60);
                // A time shown twice also gets the later offset, after the first.
                if (w.kind == WallTimeKind::Twice) text += fmt::format(" {}", w.laterOffsetSeconds / 60);
                out << text << '\n';
            } catch (const UnknownTimeZoneError& e) {
                // An unknown zone is reported with its line number and counted, and reading goes
                // on.
                err << fmt::format("clx zone convert: line {}: {}\n", lineNo, e.what());
                ++bad;
            }
        }
        // Every line is processed; the exit code is 1 when any line was bad.
        return bad == 0 ? 0 : 1;
    }

    CLI::App* list_ = nullptr;
    CLI::App* add_ = nullptr;
    CLI::App* convert_ = nullptr;
    std::string query_, file_, location_, zone_;
};

}  // namespace

std::unique_ptr<Command> MakeZoneCommand() { return std::make_unique<ZoneCommand>(); }

}  // namespace clx::cli

#include "platform/time_zone.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <iterator>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include <fmt/format.h>
#include <unicode/strenum.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace clx {

namespace {

constexpr int64_t kMsPerDay = 86400000;

std::string Utf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

// Lower case, blanks as underscores: how names are compared when a person types them.
std::string Folded(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        if (c == ' ') c = '_';
        out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return out;
}

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

struct ZoneNames {
    std::vector<std::string> listed;            // what a person picks from
    std::map<std::string, std::string> byFold;  // every id the database knows, by folded name
};

const ZoneNames& Names() {
    static const ZoneNames names = [] {
        ZoneNames n;
        static constexpr std::array<std::string_view, 10> kRegions{
            "Africa/", "America/", "Antarctica/", "Arctic/", "Asia/",
            "Atlantic/", "Australia/", "Europe/", "Indian/", "Pacific/"};
        UErrorCode ec = U_ZERO_ERROR;
        std::unique_ptr<icu::StringEnumeration> all(icu::TimeZone::createEnumeration(ec));
        if (U_SUCCESS(ec) && all) {
            while (const icu::UnicodeString* id = all->snext(ec)) {
                if (U_FAILURE(ec)) break;
                const std::string name = Utf8(*id);
                n.byFold.emplace(Folded(name), name);
                const bool regional = std::any_of(kRegions.begin(), kRegions.end(),
                                                  [&](std::string_view r) { return name.starts_with(r); });
                if (regional || name == "UTC") n.listed.push_back(name);
            }
        }
        std::sort(n.listed.begin(), n.listed.end());
        return n;
    }();
    return names;
}

// Optimal string alignment distance: a swapped pair of letters counts as one edit.
size_t Distance(std::string_view a, std::string_view b) {
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

std::string_view CityPart(std::string_view id) {
    const size_t slash = id.rfind('/');
    return slash == std::string_view::npos ? id : id.substr(slash + 1);
}

// ---- the system's zone files -------------------------------------------------------------
// ICU carries rules as old as its own release; the system's tz database is kept up to date
// (Mexico without summer time since 2022, Greenland, Kazakhstan, Paraguay...). A zone whose
// file the system has is read from it (TZif, RFC 8536); ICU answers for the others.

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    return std::chrono::sys_days{std::chrono::year{static_cast<int>(y)} / m / d}.time_since_epoch().count();
}

// The rule of a POSIX TZ text such as "EST5EDT,M3.2.0,M11.1.0" (the file's footer): the
// offsets for every year after the file's last change.
struct PosixRule {
    int stdOffset = 0, dstOffset = 0;   // seconds east of UTC
    bool hasDst = false;
    struct When {
        char kind = 'M';   // 'M' month.week.day, 'J' day 1-365 without 29 February, 'N' day 0-365
        int month = 0, week = 0, day = 0;
        int time = 7200;   // seconds after local midnight
    } start, end;

    static std::optional<PosixRule> Parse(std::string_view s) {
        size_t i = 0;
        auto name = [&]() -> bool {
            if (i < s.size() && s[i] == '<') {
                const size_t close = s.find('>', i);
                if (close == std::string_view::npos) return false;
                i = close + 1;
                return true;
            }
            const size_t from = i;
            while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i]))) ++i;
            return i - from >= 3;
        };
        auto number = [&](int& out) -> bool {
            const size_t from = i;
            int v = 0;
            while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
                if (v < 1000000) v = v * 10 + (s[i] - '0');   // longer numbers are refused below
                ++i;
            }
            if (v >= 1000000) return false;
            out = v;
            return i > from;
        };
        auto clock = [&](int& seconds) -> bool {   // [+-]hh[:mm[:ss]]
            int sign = 1;
            if (i < s.size() && (s[i] == '+' || s[i] == '-')) sign = s[i++] == '-' ? -1 : 1;
            int h = 0, m = 0, sec = 0;
            if (!number(h)) return false;
            if (i < s.size() && s[i] == ':') { ++i; if (!number(m)) return false; }
            if (i < s.size() && s[i] == ':') { ++i; if (!number(sec)) return false; }
            seconds = sign * (h * 3600 + m * 60 + sec);
            return true;
        };
        auto when = [&](When& w) -> bool {
            if (i < s.size() && s[i] == 'M') {
                ++i;
                w.kind = 'M';
                if (!number(w.month) || i >= s.size() || s[i++] != '.' || !number(w.week) || i >= s.size() ||
                    s[i++] != '.' || !number(w.day))
                    return false;
                if (w.month < 1 || w.month > 12 || w.week < 1 || w.week > 5 || w.day > 6) return false;
            } else if (i < s.size() && s[i] == 'J') {
                ++i;
                w.kind = 'J';
                if (!number(w.day) || w.day < 1 || w.day > 365) return false;
            } else {
                w.kind = 'N';
                if (!number(w.day) || w.day > 365) return false;
            }
            if (i < s.size() && s[i] == '/') {
                ++i;
                if (!clock(w.time)) return false;
            }
            return true;
        };
        PosixRule r;
        int off = 0;
        if (!name() || !clock(off)) return std::nullopt;
        r.stdOffset = -off;   // POSIX counts west of UTC
        if (i == s.size()) return r;
        if (!name()) return std::nullopt;
        r.hasDst = true;
        r.dstOffset = r.stdOffset + 3600;
        if (i < s.size() && s[i] != ',') {
            if (!clock(off)) return std::nullopt;
            r.dstOffset = -off;
        }
        if (i >= s.size() || s[i++] != ',' || !when(r.start) || i >= s.size() || s[i++] != ',' || !when(r.end) ||
            i != s.size())
            return std::nullopt;
        return r;
    }

    // Seconds since 1970 of a change in year y, read on the clock with that offset.
    static int64_t At(const When& w, int64_t y, int offset) {
        const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
        int64_t day = 0;
        if (w.kind == 'J') {
            day = DaysFromCivil(y, 1, 1) + w.day - 1 + (leap && w.day >= 60 ? 1 : 0);
        } else if (w.kind == 'N') {
            day = DaysFromCivil(y, 1, 1) + w.day;
        } else {
            const int64_t first = DaysFromCivil(y, static_cast<unsigned>(w.month), 1);
            const int firstWeekday = static_cast<int>(((first % 7) + 11) % 7);   // 1970-01-01 was a Thursday
            int64_t d = first + (w.day - firstWeekday + 7) % 7 + int64_t{w.week - 1} * 7;
            const unsigned next = w.month == 12 ? 1 : static_cast<unsigned>(w.month + 1);
            const int64_t monthEnd = DaysFromCivil(w.month == 12 ? y + 1 : y, next, 1);
            while (d >= monthEnd) d -= 7;
            day = d;
        }
        return day * 86400 + w.time - offset;
    }

    int Offset(int64_t utc) const {
        if (!hasDst) return stdOffset;
        const auto ymd = std::chrono::year_month_day{std::chrono::sys_days{
            std::chrono::days{FloorDiv(utc + stdOffset, 86400)}}};
        const int64_t y = static_cast<int>(ymd.year());
        const int64_t on = At(start, y, stdOffset), off = At(end, y, dstOffset);
        const bool dst = on < off ? (utc >= on && utc < off) : (utc < off || utc >= on);
        return dst ? dstOffset : stdOffset;
    }
};

struct ZoneFile {
    std::vector<int64_t> changes;    // seconds since 1970, ascending
    std::vector<int> offsetAfter;    // the offset from each change on
    int firstOffset = 0;             // before the first change
    std::optional<PosixRule> rule;   // after the last change

    int Offset(int64_t utc) const {
        if (changes.empty() || utc < changes.front()) return changes.empty() && rule ? rule->Offset(utc) : firstOffset;
        if (utc >= changes.back() && rule) return rule->Offset(utc);
        const auto it = std::upper_bound(changes.begin(), changes.end(), utc);
        return offsetAfter[static_cast<size_t>(it - changes.begin()) - 1];
    }

    // Version 2 or later files only: their 64-bit data block and footer.
    static std::optional<ZoneFile> Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        if (!in) return std::nullopt;
        std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto u32 = [&](size_t at) -> int64_t {
            return (int64_t{b[at]} << 24) | (int64_t{b[at + 1]} << 16) | (int64_t{b[at + 2]} << 8) | b[at + 3];
        };
        auto i32 = [&](size_t at) { return static_cast<int32_t>(static_cast<uint32_t>(u32(at))); };
        auto i64 = [&](size_t at) { return static_cast<int64_t>((static_cast<uint64_t>(u32(at)) << 32) | static_cast<uint64_t>(u32(at + 4))); };
        struct Counts { int64_t isut, isstd, leap, time, type, chars; };
        auto header = [&](size_t at) -> std::optional<Counts> {
            if (b.size() < at + 44 || std::memcmp(b.data() + at, "TZif", 4) != 0) return std::nullopt;
            return Counts{u32(at + 20), u32(at + 24), u32(at + 28), u32(at + 32), u32(at + 36), u32(at + 40)};
        };
        const auto v1 = header(0);
        if (!v1 || b[4] < '2') return std::nullopt;
        const size_t second = 44 + static_cast<size_t>(v1->time * 5 + v1->type * 6 + v1->chars + v1->leap * 8 +
                                                       v1->isstd + v1->isut);
        const auto c = header(second);
        if (!c || c->type < 1 || c->time > 100000 || c->type > 256) return std::nullopt;
        const size_t times = second + 44, indices = times + static_cast<size_t>(c->time) * 8,
                     types = indices + static_cast<size_t>(c->time),
                     after = types + static_cast<size_t>(c->type * 6 + c->chars + c->leap * 12 + c->isstd + c->isut);
        if (b.size() < after) return std::nullopt;
        ZoneFile z;
        auto typeOffset = [&](int64_t t) { return i32(types + static_cast<size_t>(t) * 6); };
        for (int64_t k = 0; k < c->time; ++k) {
            const int64_t type = b[indices + static_cast<size_t>(k)];
            if (type >= c->type) return std::nullopt;
            z.changes.push_back(i64(times + static_cast<size_t>(k) * 8));
            z.offsetAfter.push_back(typeOffset(type));
        }
        if (!std::is_sorted(z.changes.begin(), z.changes.end())) return std::nullopt;
        z.firstOffset = typeOffset(0);
        if (after < b.size() && b[after] == '\n') {
            const size_t close = std::string_view(reinterpret_cast<const char*>(b.data()), b.size()).find('\n', after + 1);
            if (close != std::string_view::npos && close > after + 1)
                z.rule = PosixRule::Parse(std::string_view(reinterpret_cast<const char*>(b.data()) + after + 1, close - after - 1));
        }
        return z;
    }
};

std::string ZoneFilesDir() {
    const char* dir = std::getenv("TZDIR");
    return dir && *dir ? dir : "/usr/share/zoneinfo";
}

// One rule source per name: the system's zone file when it has one, else an ICU zone object
// (not meant to be shared between threads without a lock).
class ZoneCache {
public:
    int Offset(const std::string& id, int64_t utcMs) {
        std::lock_guard<std::mutex> lock(mutex_);
        Source& z = Zone(id);
        if (z.file) return z.file->Offset(FloorDiv(utcMs, 1000));
        int32_t raw = 0, dst = 0;
        UErrorCode ec = U_ZERO_ERROR;
        z.icu->getOffset(static_cast<UDate>(utcMs), false, raw, dst, ec);
        if (U_FAILURE(ec)) throw std::runtime_error(fmt::format("time zone {}: {}", id, u_errorName(ec)));
        return (raw + dst) / 1000;
    }
    void SetFilesDir(std::string dir) {
        std::lock_guard<std::mutex> lock(mutex_);
        dir_ = std::move(dir);
        zones_.clear();
    }

private:
    struct Source {
        std::optional<ZoneFile> file;
        std::unique_ptr<icu::TimeZone> icu;
    };
    Source& Zone(const std::string& id) {
        auto it = zones_.find(id);
        if (it == zones_.end()) {
            Source s;
            if (!dir_.empty() && id.find("..") == std::string::npos) s.file = ZoneFile::Read(dir_ + "/" + id);
            if (!s.file) s.icu.reset(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id)));
            it = zones_.emplace(id, std::move(s)).first;
        }
        return it->second;
    }
    std::mutex mutex_;
    std::string dir_ = ZoneFilesDir();
    std::map<std::string, Source> zones_;
};

ZoneCache& Cache() {
    static ZoneCache cache;
    return cache;
}

}  // namespace

UnknownTimeZoneError::UnknownTimeZoneError(std::string name, std::vector<std::string> nearest)
    : std::invalid_argument([&] {
          std::string m = fmt::format("unknown time zone '{}'", name);
          if (!nearest.empty()) m += fmt::format("; did you mean {}?", fmt::join(nearest, ", "));
          return m;
      }()),
      name_(std::move(name)),
      nearest_(std::move(nearest)) {}

const std::vector<std::string>& TimeZoneIds() { return Names().listed; }

std::optional<std::string> KnownTimeZoneId(std::string_view name) {
    const std::string_view trimmed = Trimmed(name);
    if (trimmed.empty()) return std::nullopt;
    const auto& byFold = Names().byFold;
    const auto it = byFold.find(Folded(trimmed));
    if (it == byFold.end()) return std::nullopt;
    return it->second;
}

std::vector<std::string> NearestTimeZoneIds(std::string_view name, size_t count) {
    const std::string typed = Folded(Trimmed(name));
    const bool hasRegion = typed.find('/') != std::string::npos;
    std::vector<std::pair<size_t, const std::string*>> scored;
    for (const std::string& id : TimeZoneIds()) {
        const std::string folded = Folded(id);
        // "New Yrok" is compared with the city, "America/New_Yrok" with the whole name.
        const size_t d = hasRegion ? Distance(typed, folded) : std::min(Distance(typed, folded), Distance(typed, CityPart(folded)));
        scored.emplace_back(d, &id);
    }
    const size_t n = std::min(count, scored.size());
    std::partial_sort(scored.begin(), scored.begin() + static_cast<std::ptrdiff_t>(n), scored.end(),
                      [](const auto& a, const auto& b) { return a.first != b.first ? a.first < b.first : *a.second < *b.second; });
    std::vector<std::string> out;
    for (size_t i = 0; i < n; ++i) out.push_back(*scored[i].second);
    return out;
}

std::string CheckedTimeZoneId(std::string_view name) {
    if (auto id = KnownTimeZoneId(name)) return *id;
    throw UnknownTimeZoneError(std::string(Trimmed(name)), NearestTimeZoneIds(name));
}

void UseZoneFiles(std::string dir) { Cache().SetFilesDir(std::move(dir)); }

int ZoneOffsetSeconds(std::string_view zone, int64_t utcMs) {
    return Cache().Offset(CheckedTimeZoneId(zone), utcMs);
}

WallTime ResolveWallTime(std::string_view zone, int64_t wallMs) {
    const std::string id = CheckedTimeZoneId(zone);
    ZoneCache& cache = Cache();
    // Every offset the zone has within two days either side; a wall time W read with offset o
    // is the instant W - o when the zone really has offset o then.
    std::set<int> offsets;
    for (int k = -2; k <= 2; ++k) offsets.insert(cache.Offset(id, wallMs + k * kMsPerDay));
    std::vector<std::pair<int64_t, int>> found;
    for (int o : offsets) {
        const int64_t utc = wallMs - int64_t{o} * 1000;
        if (cache.Offset(id, utc) == o) found.emplace_back(utc, o);
    }
    std::sort(found.begin(), found.end());

    // The instant the clocks changed, between an instant with the old offset and one with the new.
    auto changeBetween = [&](int64_t before, int64_t after) {
        const int newOffset = cache.Offset(id, after);
        while (after - before > 1) {
            const int64_t mid = before + (after - before) / 2;
            (cache.Offset(id, mid) == newOffset ? after : before) = mid;
        }
        return after;
    };

    WallTime w;
    if (found.size() == 1) {
        w.utcMs = found[0].first;
        w.offsetSeconds = found[0].second;
        return w;
    }
    if (found.size() >= 2) {
        w.kind = WallTimeKind::Twice;
        w.utcMs = found.front().first;
        w.offsetSeconds = found.front().second;
        w.laterUtcMs = found.back().first;
        w.laterOffsetSeconds = found.back().second;
        const int64_t change = changeBetween(w.utcMs, w.laterUtcMs);
        w.changeFromWallMs = change + int64_t{w.offsetSeconds} * 1000;
        w.changeToWallMs = change + int64_t{w.laterOffsetSeconds} * 1000;
        return w;
    }
    // Skipped: read with the smaller offset, W lies after the change; two days before, not.
    w.kind = WallTimeKind::Skipped;
    const int64_t after = wallMs - int64_t{*offsets.begin()} * 1000;
    const int64_t change = changeBetween(after - 2 * kMsPerDay, after);
    const int before = cache.Offset(id, change - 1);
    w.utcMs = change;
    w.offsetSeconds = cache.Offset(id, change);
    w.changeFromWallMs = change + int64_t{before} * 1000;
    w.changeToWallMs = change + int64_t{w.offsetSeconds} * 1000;
    return w;
}

std::string SystemTimeZoneId(const SystemZoneSources& sources) {
    // A path into the zone files names its zone by what follows "zoneinfo/".
    auto fromPath = [](std::string_view path) -> std::optional<std::string> {
        const size_t p = path.find("zoneinfo/");
        if (p == std::string_view::npos) return std::nullopt;
        std::string_view rest = path.substr(p + 9);
        for (std::string_view prefix : {"posix/", "right/"})
            if (rest.starts_with(prefix)) rest.remove_prefix(prefix.size());
        return KnownTimeZoneId(rest);
    };
    if (sources.tzVariable) {
        std::string_view tz = Trimmed(*sources.tzVariable);
        if (tz.empty()) return "UTC";   // POSIX: an empty TZ is UTC
        if (tz.front() == ':') tz.remove_prefix(1);
        if (auto id = tz.starts_with("/") ? fromPath(tz) : KnownTimeZoneId(tz)) return *id;
    }
    std::error_code ec;
    const std::filesystem::path link = std::filesystem::read_symlink(sources.localtimeLink, ec);
    if (!ec)
        if (auto id = fromPath(link.string())) return *id;
    if (std::ifstream f(sources.timezoneFile); f) {
        std::string line;
        std::getline(f, line);
        if (auto id = KnownTimeZoneId(line)) return *id;
    }
    std::unique_ptr<icu::TimeZone> host(icu::TimeZone::detectHostTimeZone());
    if (host) {
        icu::UnicodeString id;
        host->getID(id);
        if (auto known = KnownTimeZoneId(Utf8(id)); known && *known != "Etc/Unknown") return *known;
    }
    return "UTC";
}

std::string SystemTimeZoneId() {
    SystemZoneSources sources;
    if (const char* tz = std::getenv("TZ")) sources.tzVariable = tz;
    return SystemTimeZoneId(sources);
}

std::string SignedOffsetText(int seconds, char timeSeparator) {
    const int minutes = std::abs(seconds) / 60;
    const char* sign = seconds > 0 ? "+" : seconds < 0 ? "-" : "";
    return fmt::format("{}{}{}{:02}", sign, minutes / 60, timeSeparator, minutes % 60);
}

}  // namespace clx

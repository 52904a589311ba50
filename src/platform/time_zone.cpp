#include "platform/time_zone.h"

#include <algorithm>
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

// One ICU zone object per name; ICU's zones are not meant to be shared between threads
// without a lock.
class ZoneCache {
public:
    int Offset(const std::string& id, int64_t utcMs) {
        std::lock_guard<std::mutex> lock(mutex_);
        const icu::TimeZone& z = Zone(id);
        int32_t raw = 0, dst = 0;
        UErrorCode ec = U_ZERO_ERROR;
        z.getOffset(static_cast<UDate>(utcMs), false, raw, dst, ec);
        if (U_FAILURE(ec)) throw std::runtime_error(fmt::format("time zone {}: {}", id, u_errorName(ec)));
        return (raw + dst) / 1000;
    }

private:
    const icu::TimeZone& Zone(const std::string& id) {
        auto it = zones_.find(id);
        if (it == zones_.end())
            it = zones_.emplace(id, std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone(
                                        icu::UnicodeString::fromUTF8(id)))).first;
        return *it->second;
    }
    std::mutex mutex_;
    std::map<std::string, std::unique_ptr<icu::TimeZone>> zones_;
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

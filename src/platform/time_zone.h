#pragma once
// Zones of the time zone database ("America/New_York") through ICU and the system's zone files: the offset from UTC at an
// instant, a wall-clock time in a zone turned into an instant (with the times that a change of
// clocks skips or shows twice told apart), the known zone names, the nearest names to a typo
// and the system's own zone. Instants are milliseconds since 1970-01-01 00:00 UTC; a wall time
// is the same count read on the zone's clock.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace clx {

// A zone name the database does not know; the message offers the nearest known names.
class UnknownTimeZoneError : public std::invalid_argument {
public:
    UnknownTimeZoneError(std::string name, std::vector<std::string> nearest);
    const std::string& Name() const { return name_; }
    const std::vector<std::string>& Nearest() const { return nearest_; }
private:
    std::string name_;
    std::vector<std::string> nearest_;
};

// The zone names a person picks from ("Europe/London", "UTC"), sorted; the database's older
// aliases ("US/Eastern") are known too but not listed.
const std::vector<std::string>& TimeZoneIds();
// The database's spelling of a known name (letter case and blanks for underscores forgiven:
// "america/new york" is America/New_York); nothing for an unknown one.
std::optional<std::string> KnownTimeZoneId(std::string_view name);
// The listed names nearest to a misspelt one, best first (whole name or its city part).
std::vector<std::string> NearestTimeZoneIds(std::string_view name, size_t count = 3);
// KnownTimeZoneId or UnknownTimeZoneError.
std::string CheckedTimeZoneId(std::string_view name);

// Where the rules come from: the zone files of the system's tz database (TZif, kept up to date
// by the system; $TZDIR or /usr/share/zoneinfo), and ICU's own rules for a zone without a file
// there. An empty folder means ICU's rules alone.
void UseZoneFiles(std::string dir);

// The zone's offset from UTC at an instant, in seconds (summer time included). The name must be
// known (CheckedTimeZoneId); an unknown one throws UnknownTimeZoneError.
int ZoneOffsetSeconds(std::string_view zone, int64_t utcMs);

// A wall-clock time in a zone: Normal has one instant; Skipped lies in the hour the clocks jump
// over in spring (no instant shows it), Twice in the hour shown twice in autumn.
enum class WallTimeKind { Normal, Skipped, Twice };
struct WallTime {
    WallTimeKind kind = WallTimeKind::Normal;
    // Normal: the instant. Twice: the first of the two (before the clocks went back).
    // Skipped: the instant the clocks changed, the first that exists after the gap.
    int64_t utcMs = 0;
    int offsetSeconds = 0;        // the zone's offset at utcMs
    // Skipped and Twice: the change of clocks around the time, as wall times in the zone
    // (Skipped: from 02:00 to 03:00; Twice: from 02:00 back to 01:00).
    int64_t changeFromWallMs = 0;
    int64_t changeToWallMs = 0;
    // Twice: the later of the two instants and its offset.
    int64_t laterUtcMs = 0;
    int laterOffsetSeconds = 0;
};
WallTime ResolveWallTime(std::string_view zone, int64_t wallMs);

// Where the system's zone comes from: the TZ variable (":Europe/London" or "Europe/London"),
// the /etc/localtime link into the zone files, Debian's /etc/timezone, else ICU's own guess.
struct SystemZoneSources {
    std::optional<std::string> tzVariable;
    std::string localtimeLink = "/etc/localtime";
    std::string timezoneFile = "/etc/timezone";
};
std::string SystemTimeZoneId(const SystemZoneSources& sources);
// From the process's environment and the usual files.
std::string SystemTimeZoneId();

// An offset in seconds as the signed time text of a zone adjustment: "+5:30", "-10:00",
// "0:00", with the given time separator.
std::string SignedOffsetText(int seconds, char timeSeparator = ':');

}  // namespace clx

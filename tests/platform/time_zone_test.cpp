/*
 * Checks the time zone layer: turning a wall-clock time in a named zone into a UTC instant, the
 * offset at an instant, matching zone names and suggesting the nearest ones, choosing the system's
 * zone from its sources, and printing signed offsets. The wall-time cases run twice, once with the
 * system's zone files and once with an empty path. UseZoneFiles selects the source that later
 * calls use, so the wall-time test selects the system path again before it ends and the tests
 * after it see that source.
 */
#include "platform/time_zone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace clx {
namespace {

// Milliseconds of a wall time (or a UTC instant) since 1970-01-01.
int64_t Ms(int y, int mo, int d, int h, int mi) {
    // Uses std::chrono's proleptic Gregorian days, so 1970-01-01 is day 0 and earlier dates are
    // negative. For example, Ms(1970, 1, 2, 1, 0) is (1 * 24 + 1) * 60 * 60000 = 90000000.
    const auto days = std::chrono::sys_days{std::chrono::year{y} / mo / d}.time_since_epoch().count();
    // The day count is widened to 64 bits before the multiplications, so millisecond values for
    // dates decades away don't overflow.
    return ((int64_t{days} * 24 + h) * 60 + mi) * 60000;
}

// Skipped means the wall time falls in the gap when clocks go forward, and Twice means it happens
// twice when they go back. For both, the change is given as the wall times on either side of it.
// For example, New York's 2:30 on 8 March 2026 lies between 2:00 and 3:00.
TEST(TimeZone, WallTimesAcrossTheChangesOfClocks) {
    using K = WallTimeKind;
    struct Case {
        const char* zone;
        int64_t wall;
        K kind;
        int offsetMinutes;            // Normal, Twice: of the (first) instant
        int laterMinutes = 0;         // Twice
        int64_t changeFrom = 0, changeTo = 0;
    } cases[] = {
        {"America/New_York", Ms(2026, 1, 15, 17, 5), K::Normal, -300},
        {"America/New_York", Ms(2026, 7, 15, 17, 5), K::Normal, -240},
        {"America/New_York", Ms(2026, 3, 8, 2, 30), K::Skipped, -240, 0, Ms(2026, 3, 8, 2, 0), Ms(2026, 3, 8, 3, 0)},
        {"America/New_York", Ms(2026, 3, 8, 3, 0), K::Normal, -240},
        {"America/New_York", Ms(2026, 11, 1, 1, 30), K::Twice, -240, -300, Ms(2026, 11, 1, 2, 0), Ms(2026, 11, 1, 1, 0)},
        {"Europe/London", Ms(2026, 3, 29, 1, 30), K::Skipped, 60, 0, Ms(2026, 3, 29, 1, 0), Ms(2026, 3, 29, 2, 0)},
        {"Europe/London", Ms(2026, 10, 25, 1, 59), K::Twice, 60, 0, Ms(2026, 10, 25, 2, 0), Ms(2026, 10, 25, 1, 0)},
        // The southern hemisphere goes back in April and forward in October.
        {"Australia/Sydney", Ms(2026, 4, 5, 2, 30), K::Twice, 660, 600, Ms(2026, 4, 5, 3, 0), Ms(2026, 4, 5, 2, 0)},
        {"Australia/Sydney", Ms(2026, 10, 4, 2, 30), K::Skipped, 660, 0, Ms(2026, 10, 4, 2, 0), Ms(2026, 10, 4, 3, 0)},
        {"Asia/Kolkata", Ms(2026, 6, 1, 12, 0), K::Normal, 330},
        // After the zone files' last listed change their rule text (POSIX TZ) takes over.
        {"America/New_York", Ms(2045, 3, 12, 2, 30), K::Skipped, -240, 0, Ms(2045, 3, 12, 2, 0), Ms(2045, 3, 12, 3, 0)},
        {"Australia/Sydney", Ms(2045, 4, 2, 2, 30), K::Twice, 660, 600, Ms(2045, 4, 2, 3, 0), Ms(2045, 4, 2, 2, 0)},
    };
    // With the system's zone files, and with ICU's rules alone.
    for (const char* files : {"/usr/share/zoneinfo", ""})
    for (const Case& c : cases) {
        // The source is set again for every case, so each resolution uses the source named by the
        // outer loop, even after another test has changed it.
        UseZoneFiles(files);
        SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.wall) + " files: " + files);
        const WallTime w = ResolveWallTime(c.zone, c.wall);
        EXPECT_EQ(w.kind, c.kind);
        EXPECT_EQ(w.offsetSeconds, c.offsetMinutes * 60);
        // A Normal wall time has one instant, the wall time minus the offset. For example, New
        // York at 17:05 in January, offset -300 minutes, is 22:05 UTC.
        if (c.kind == K::Normal) EXPECT_EQ(w.utcMs, c.wall - int64_t{c.offsetMinutes} * 60000);
        if (c.kind == K::Twice) {
            EXPECT_EQ(w.utcMs, c.wall - int64_t{c.offsetMinutes} * 60000);
            // A laterMinutes of 0 means one hour below the first offset. London's repeated hour
            // goes from 60 minutes to 60 - 60 = 0.
            EXPECT_EQ(w.laterOffsetSeconds, (c.laterMinutes ? c.laterMinutes : c.offsetMinutes - 60) * 60);
            // The two readings of a repeated wall time are always one hour apart in these zones.
            EXPECT_EQ(w.laterUtcMs - w.utcMs, 3600000);
        }
        // A gap runs forward in wall time (2:00 to 3:00 in New York) and a repeat runs back (2:00
        // to 1:00), so changeTo lies after changeFrom only for Skipped.
        if (c.kind != K::Normal) {
            EXPECT_EQ(w.changeFromWallMs, c.changeFrom);
            EXPECT_EQ(w.changeToWallMs, c.changeTo);
        }
    }
    // Whichever source the last case used, the system files are selected again for the tests that
    // follow.
    UseZoneFiles("/usr/share/zoneinfo");
}

// ICU's rules are those of its release; the system's files know the changes since.
TEST(TimeZone, TheSystemsZoneFilesKnowLaterChanges) {
    // The test is skipped rather than failed on hosts without a tz database.
    if (!std::filesystem::exists("/usr/share/zoneinfo/America/Mexico_City")) GTEST_SKIP() << "no tz database";
    UseZoneFiles("/usr/share/zoneinfo");
    EXPECT_EQ(ZoneOffsetSeconds("America/Mexico_City", Ms(2024, 7, 1, 12, 0)), -6 * 3600);   // no summer time since 2022
    // The test expects this wall time to be Normal when the system files are used, which is the
    // later change the test name refers to.
    EXPECT_EQ(ResolveWallTime("America/Mexico_City", Ms(2024, 4, 7, 2, 30)).kind, WallTimeKind::Normal);
}

TEST(TimeZone, OffsetAtAnInstant) {
    EXPECT_EQ(ZoneOffsetSeconds("Europe/London", Ms(2026, 1, 1, 12, 0)), 0);
    EXPECT_EQ(ZoneOffsetSeconds("Europe/London", Ms(2026, 7, 1, 12, 0)), 3600);
    EXPECT_EQ(ZoneOffsetSeconds("Australia/Sydney", Ms(2026, 1, 1, 12, 0)), 11 * 3600);
    EXPECT_EQ(ZoneOffsetSeconds("UTC", Ms(2026, 7, 1, 12, 0)), 0);
}

// A name is expected to match regardless of case, outer spaces and a space in place of an
// underscore, and to come back in the database's own spelling. An empty name gives an empty
// optional.
TEST(TimeZone, NamesAreCheckedAndTyposGetTheNearestNames) {
    EXPECT_EQ(KnownTimeZoneId("America/New_York"), "America/New_York");
    EXPECT_EQ(KnownTimeZoneId(" america/new york "), "America/New_York");
    EXPECT_EQ(KnownTimeZoneId("US/Eastern"), "US/Eastern");   // an alias the database keeps
    EXPECT_FALSE(KnownTimeZoneId(""));

    struct Case { const char* typed; const char* offered; } cases[] = {
        {"America/New_Yrok", "America/New_York"},
        {"Europe/Londn", "Europe/London"},
        {"Sydny", "Australia/Sydney"},   // the city alone
    };
    // Each typo must be refused with UnknownTimeZoneError. Its Nearest list starts with the best
    // match, and its message quotes the typed text and names that match. A lone city such as Sydny
    // still finds its region/city id.
    for (const Case& c : cases) {
        try {
            CheckedTimeZoneId(c.typed);
            ADD_FAILURE() << c.typed << " was accepted";
        } catch (const UnknownTimeZoneError& e) {
            ASSERT_FALSE(e.Nearest().empty());
            EXPECT_EQ(e.Nearest().front(), c.offered) << c.typed;
            EXPECT_NE(std::string(e.what()).find(std::string("unknown time zone '") + c.typed + "'"), std::string::npos);
            EXPECT_NE(std::string(e.what()).find(c.offered), std::string::npos) << e.what();
        }
    }
    // The other calls refuse unknown names in the same way.
    EXPECT_THROW(ZoneOffsetSeconds("Mars/Olympus_Mons", 0), UnknownTimeZoneError);

    // The id list must be sorted, because binary_search relies on that to check membership.
    const std::vector<std::string>& ids = TimeZoneIds();
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    for (const char* id : {"America/New_York", "Europe/London", "Australia/Sydney", "UTC"})
        EXPECT_TRUE(std::binary_search(ids.begin(), ids.end(), std::string(id))) << id;
}

// Builds a directory holding a localtime symlink to Tokyo and a timezone file naming Berlin. The
// checks then expect TZ to win (with a leading colon, bare, or as a path under zoneinfo), an empty
// TZ to mean UTC, an unknown TZ to fall back to the link, and the file to be read only when there
// is no link. The pid in the directory name keeps parallel runs apart.
TEST(TimeZone, TheSystemsZoneFromTzThenTheLinkThenTheFile) {
    const auto dir = std::filesystem::temp_directory_path() / ("clx_tz_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto link = dir / "localtime";
    std::filesystem::create_symlink("/usr/share/zoneinfo/Asia/Tokyo", link);
    std::ofstream(dir / "timezone") << "Europe/Berlin\n";
    auto sources = [&](std::optional<std::string> tz, bool withLink) {
        SystemZoneSources s;
        s.tzVariable = std::move(tz);
        // A path that doesn't exist gives the "no link" case.
        s.localtimeLink = withLink ? link.string() : (dir / "none").string();
        s.timezoneFile = (dir / "timezone").string();
        return s;
    };
    EXPECT_EQ(SystemTimeZoneId(sources(":Europe/Paris", true)), "Europe/Paris");
    EXPECT_EQ(SystemTimeZoneId(sources("America/Chicago", true)), "America/Chicago");
    EXPECT_EQ(SystemTimeZoneId(sources("/usr/share/zoneinfo/Pacific/Auckland", true)), "Pacific/Auckland");
    EXPECT_EQ(SystemTimeZoneId(sources("", true)), "UTC");
    EXPECT_EQ(SystemTimeZoneId(sources("Nowhere/Special", true)), "Asia/Tokyo");
    EXPECT_EQ(SystemTimeZoneId(sources(std::nullopt, true)), "Asia/Tokyo");
    EXPECT_EQ(SystemTimeZoneId(sources(std::nullopt, false)), "Europe/Berlin");
    std::filesystem::remove_all(dir);
}

// Offsets are written as sign, hours and two-digit minutes, and zero has no sign. The optional
// character replaces the colon, so 3600 with '.' gives "+1.00".
TEST(TimeZone, OffsetsAsSignedTimes) {
    struct Case { int seconds; const char* text; } cases[] = {
        {0, "0:00"}, {5 * 3600 + 1800, "+5:30"}, {-10 * 3600, "-10:00"}, {-(9 * 3600 + 2700), "-9:45"},
    };
    for (const Case& c : cases) EXPECT_EQ(SignedOffsetText(c.seconds), c.text);
    EXPECT_EQ(SignedOffsetText(3600, '.'), "+1.00");
}

}  // namespace
}  // namespace clx

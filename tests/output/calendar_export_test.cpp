/*
 * Tests the iCalendar writer. CalendarText turns events and options into text, which the tests
 * check line by line after Unfolded joins folded lines, and also by parsing it with libical.
 * AllDay and Text build one-event input with a fixed stamp, so cases differ only in the event and
 * the reminder. WriteCalendar puts the same text in a file and throws FileError when the folder is
 * missing. CalendarUidBase gives a UID prefix from the document's file name alone.
 */
#include "output/calendar_export.h"

#include <gtest/gtest.h>
#include <libical/ical.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/fileio.h"
#include "platform/text_encoding.h"

namespace clx {
namespace {

TDateTime D(int y, int m, int d) { return EncodeDate(y, m, d); }

// Every event made here has the uid "uid-1". Tests that need a timed event set timed themselves.
CalendarEvent AllDay(TDateTime day, std::string summary = "Step") {
    CalendarEvent e;
    e.uid = "uid-1";
    e.start = day;
    e.summary = std::move(summary);
    return e;
}

// The fixed stamp makes DTSTAMP the same in every run. An empty reminder adds no alarm, as the
// last reminder test checks.
std::string Text(const std::vector<CalendarEvent>& events, std::optional<int> reminder = {}) {
    CalendarOptions o;
    o.stamp = 1719820800;   // 2024-07-01 08:00 UTC
    o.reminderDays = reminder;
    return CalendarText(events, o);
}

// The content lines with their folds undone.
std::vector<std::string> Unfolded(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        // When no CR LF is left, end is npos and substr takes the rest of the text. A text ending
        // in CR LF moves start to its size, so no empty last line is added.
        const size_t end = text.find("\r\n", start);
        const std::string line = text.substr(start, end - start);
        // A line beginning with a space continues the one before it, so "SUMMARY:a" CR LF " b"
        // becomes "SUMMARY:ab". The emptiness check keeps a leading space on the very first line
        // from being joined to nothing.
        if (!lines.empty() && !line.empty() && line[0] == ' ') lines.back() += line.substr(1);
        else lines.push_back(line);
        if (end == std::string::npos) break;
        start = end + 2;
    }
    return lines;
}

// rfind at position 0 is a prefix test. Matching unfolded lines are kept in the order they appear.
std::vector<std::string> LinesStarting(const std::string& text, std::string_view prefix) {
    std::vector<std::string> out;
    for (const std::string& l : Unfolded(text))
        if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
}

// Parses the text with libical and returns the first event's property of that kind as text.
std::string ParsedText(const std::string& text, icalproperty_kind kind) {
    icalcomponent* cal = icalparser_parse_string(text.c_str());
    // A parse failure is recorded but does not stop the test. The empty result then makes the
    // caller's comparison fail too.
    EXPECT_NE(cal, nullptr);
    if (!cal) return {};
    icalcomponent* ev = icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT);
    // An event or property that is absent gives an empty string, and so does a value with no text.
    icalproperty* p = ev ? icalcomponent_get_first_property(ev, kind) : nullptr;
    std::string value;
    if (p) value = icalvalue_get_text(icalproperty_get_value(p)) ? icalvalue_get_text(icalproperty_get_value(p)) : "";
    icalcomponent_free(cal);
    return value;
}

TEST(CalendarExport, TextSurvivesEscapingFoldingAndOtherScripts) {
    const std::string awkward = "Smith, Jones; Partners \\ Co\r\nsecond line\nthird";
    // Multi-byte text from several scripts plus an emoji. The run of 40 x's makes the description
    // long enough that it must fold.
    const std::string scripts =
        "Срок подачи апелляционной жалобы истекает; 上訴期限は本日までです, "
        "προθεσμία έφεσης — مهلة الاستئناف 🗓 " + std::string(40, 'x');
    CalendarEvent e = AllDay(D(2024, 7, 8), awkward);
    e.description = scripts + "\n" + scripts;
    e.category = "Müller & Søn";
    const std::string text = Text({e});

    // Every physical line ends in CR LF, holds at most 75 octets and cuts no character in two.
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        ASSERT_NE(end, std::string::npos) << "a line without CR LF";
        const std::string line = text.substr(start, end - start);
        EXPECT_EQ(line.find('\n'), std::string::npos);
        EXPECT_LE(line.size(), 75u) << line;
        // Checking each physical line for valid UTF-8 catches a fold that splits a multi-byte
        // character.
        EXPECT_TRUE(IsValidUtf8(line)) << line;
        start = end + 2;
    }
    EXPECT_EQ(LinesStarting(text, "SUMMARY:"),
              std::vector<std::string>{"SUMMARY:Smith\\, Jones\\; Partners \\\\ Co\\nsecond line\\nthird"});
    // A reader gets the text back unchanged (line breaks as LF).
    EXPECT_EQ(ParsedText(text, ICAL_SUMMARY_PROPERTY), "Smith, Jones; Partners \\ Co\nsecond line\nthird");
    EXPECT_EQ(ParsedText(text, ICAL_DESCRIPTION_PROPERTY), scripts + "\n" + scripts);
    EXPECT_EQ(ParsedText(text, ICAL_CATEGORIES_PROPERTY), "Müller & Søn");
}

TEST(CalendarExport, AllDayEventsEndTheDayAfterTheirLastDayAndTimedOnesFloat) {
    struct Case {
        TDateTime first, last;
        const char* start;
        const char* end;
    } cases[] = {
        {D(2024, 7, 8), 0, "20240708", "20240709"},
        {D(2024, 12, 31), 0, "20241231", "20250101"},
        {D(2024, 2, 28), D(2024, 2, 29), "20240228", "20240301"},
        {D(2023, 2, 28), 0, "20230228", "20230301"},
        {D(2024, 6, 3), D(2024, 6, 1), "20240603", "20240604"},   // a last day before the first counts as none
    };
    // A lastDay of 0 means no last day. DTEND is the day after the last day, so 2024-02-29 (a leap
    // day) ends on 20240301, and a one-day event ends the next day.
    for (const Case& c : cases) {
        CalendarEvent e = AllDay(c.first);
        e.lastDay = c.last;
        const std::string text = Text({e});
        EXPECT_EQ(LinesStarting(text, "DTSTART"), std::vector<std::string>{std::string("DTSTART;VALUE=DATE:") + c.start});
        EXPECT_EQ(LinesStarting(text, "DTEND"), std::vector<std::string>{std::string("DTEND;VALUE=DATE:") + c.end});
    }
    // A timed event at 00:15 gets a date-time DTSTART and no DTEND.
    CalendarEvent timed = AllDay(D(2024, 6, 3) + EncodeTime(0, 15, 0));
    timed.timed = true;
    const std::string text = Text({timed});
    EXPECT_EQ(LinesStarting(text, "DTSTART"), std::vector<std::string>{"DTSTART:20240603T001500"})
        << "local time without zone or UTC mark";
    EXPECT_TRUE(LinesStarting(text, "DTEND").empty());
    EXPECT_EQ(LinesStarting(text, "DTSTAMP"), std::vector<std::string>{"DTSTAMP:20240701T080000Z"});
}

TEST(CalendarExport, TheReminderIsAtNineInTheMorningTheGivenDaysBefore) {
    struct Case {
        bool timed;
        int hour, minute, days;
        const char* trigger;
    } cases[] = {
        {false, 0, 0, 0, "TRIGGER:PT9H"},         // 09:00 on the day itself
        {false, 0, 0, 1, "TRIGGER:-PT15H"},       // 09:00 the day before
        {false, 0, 0, 2, "TRIGGER:-P1DT15H"},
        {false, 0, 0, 7, "TRIGGER:-P6DT15H"},
        {true, 10, 30, 0, "TRIGGER:-PT1H30M"},    // a timed event: from its own start
        {true, 7, 45, 1, "TRIGGER:-PT22H45M"},
    };
    // An all-day start counts from midnight. With 0 days, 09:00 is PT9H after it; with 1 day,
    // 09:00 the day before is 15 hours earlier; with 2 days it is a further day earlier. A timed
    // 07:45 start with 1 day is 22h45m after 09:00 the day before.
    for (const Case& c : cases) {
        CalendarEvent e = AllDay(D(2024, 7, 8) + EncodeTime(c.hour, c.minute, 0), "Serve the defence");
        e.timed = c.timed;
        const std::string text = Text({e}, c.days);
        EXPECT_EQ(LinesStarting(text, "TRIGGER"), std::vector<std::string>{c.trigger}) << c.days;
        EXPECT_EQ(LinesStarting(text, "ACTION"), std::vector<std::string>{"ACTION:DISPLAY"});
        // The event sets no description, so the single DESCRIPTION line carries the summary text.
        EXPECT_EQ(LinesStarting(text, "DESCRIPTION"), std::vector<std::string>{"DESCRIPTION:Serve the defence"});
    }
    EXPECT_EQ(Text({AllDay(D(2024, 7, 8))}).find("VALARM"), std::string::npos) << "no reminder unless asked";
}

TEST(CalendarExport, NoEventsIsAValidEmptyCalendar) {
    // With no events the output is just the calendar's header and end, five lines in all, and
    // libical reports no errors.
    const std::string text = Text({});
    EXPECT_EQ(Unfolded(text), (std::vector<std::string>{"BEGIN:VCALENDAR", "VERSION:2.0",
                                                         std::string("PRODID:") + kCalendarProductId,
                                                         "CALSCALE:GREGORIAN", "END:VCALENDAR"}));
    icalcomponent* cal = icalparser_parse_string(text.c_str());
    ASSERT_NE(cal, nullptr);
    EXPECT_EQ(icalcomponent_count_errors(cal), 0);
    icalcomponent_free(cal);

    const auto dir = std::filesystem::temp_directory_path() / ("clx_ics_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    WriteCalendar(dir / "empty.ics", {}, {});
    // With no events there is no DTSTAMP line, so default options give the same length as the
    // fixed stamp used by Text.
    EXPECT_EQ(std::filesystem::file_size(dir / "empty.ics"), Text({}).size());
    EXPECT_THROW(WriteCalendar(dir / "missing" / "x.ics", {}, {}), FileError);
    // A failed write must not create the missing folder.
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    std::filesystem::remove_all(dir);
}

TEST(CalendarExport, TheUidBaseComesFromTheDocumentsNameWhereverItIs) {
    // Only the file name counts, not the folder. The result is "chronolex-" followed by 16
    // characters.
    EXPECT_EQ(CalendarUidBase("/home/a/matter.cxz"), CalendarUidBase("/mnt/b/matter.cxz"));
    EXPECT_NE(CalendarUidBase("/home/a/matter.cxz"), CalendarUidBase("/home/a/matter2.cxz"));
    EXPECT_EQ(CalendarUidBase("matter.cxz").rfind("chronolex-", 0), 0u);
    EXPECT_EQ(CalendarUidBase("matter.cxz").size(), std::string("chronolex-").size() + 16);
}

}  // namespace
}  // namespace clx

#pragma once
// Calendar export: the plan's steps, the chronology's events and the repeat series' dates as an
// iCalendar file that desktop and web calendars import. libical builds the text, so line
// folding, escaping, CRLF line ends and UTF-8 are the library's; this module decides what goes
// into each event.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/datetime.h"
#include "sheets/sheet_context.h"

namespace clx {

class PlanSheet;
class ChronologySheet;
class RepeatSheet;

inline constexpr const char* kCalendarProductId = "-//Chronolex//Chronolex Calendar Export//EN";
// The reminder's hour of the day, local time.
inline constexpr int kReminderHour = 9;
inline constexpr int kMaxReminderDays = 365;

struct CalendarEvent {
    std::string uid;
    // All-day: the first day (whole days). Timed: the local date and time, written floating
    // (no zone), so that it shows at that clock time wherever the calendar is.
    TDateTime start = 0;
    // All-day only: the last day, inclusive; 0 or before start means the one day.
    TDateTime lastDay = 0;
    bool timed = false;
    std::string summary;
    std::string description;
    std::string category;   // empty: none
};

struct CalendarOptions {
    // A displayed reminder this many days before the event at 09:00 local time; none when unset.
    std::optional<int> reminderDays;
    // DTSTAMP in UTC; 0: now.
    std::time_t stamp = 0;
};

// What a sheet gives: its events, and how many of its rows had no date and were left out.
struct CalendarEvents {
    std::vector<CalendarEvent> events;
    int leftOut = 0;
};

// The seconds from an event's start to its reminder (negative: before): the event's day moved
// back by days, at 09:00.
int64_t ReminderOffsetSeconds(const CalendarEvent& event, int days);

// A UID prefix from the document's file name (the folder left out, so that a moved document
// keeps its UIDs): "chronolex-" and a 16-digit hash.
std::string CalendarUidBase(std::string_view documentFileName);

// The sheets' rows as events. documentFileName keeps the UIDs of the same row of the same
// document the same from one export to the next. Rows are read as they stand: the caller runs
// the sheet's calculation first.
//
// Plan: one all-day event per dated step; UIDs from the master plan's number and the master
// step's (or key date's) number, which recalculation keeps; steps typed into the plan by hand
// have no number, so theirs come from their text (and how many such steps came before with
// the same text).
CalendarEvents PlanCalendarEvents(PlanSheet& plan, const SheetContext& ctx, std::string_view documentFileName);
// Chronology: timed events at their local time here when the sheet uses times and the row
// has one, else all-day (through DateTo when set); UIDs from each row's stored number.
CalendarEvents ChronologyCalendarEvents(ChronologySheet& chronology, const SheetContext& ctx,
                                        std::string_view documentFileName);
// Repeat: all-day events with the amount and balance in the summary; UIDs from the series and
// the row's number in it.
CalendarEvents RepeatCalendarEvents(RepeatSheet& repeat, const SheetContext& ctx, std::string_view documentFileName);

// The whole VCALENDAR text (VERSION 2.0, our PRODID), events in the order given; an empty list
// gives a valid calendar without events. Throws std::runtime_error when libical refuses a value.
std::string CalendarText(const std::vector<CalendarEvent>& events, const CalendarOptions& options);
// CalendarText written to a temporary file and renamed over fileName; FileError names the file.
void WriteCalendar(const std::filesystem::path& fileName, const std::vector<CalendarEvent>& events,
                   const CalendarOptions& options);

}  // namespace clx

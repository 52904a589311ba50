// Chronology events in zones of the time zone database, seen from the zone here.
#include <gtest/gtest.h>

#include "files/tablestream.h"
#include "platform/format.h"
#include "platform/time_zone.h"
#include "sheets/chronology_sheet.h"

namespace clx {
namespace {

// Builds a date with no time part, so that an event's clock time comes only from its Time text.
TDateTime D(int y, int m, int d) { return EncodeDate(y, m, d); }
// Stamps go to the minute and are zero-padded with the year first, so comparing two stamps as
// strings gives the same order as comparing the times.
std::string Stamp(TDateTime t) { return FormatDateTime("yyyy-mm-dd hh:nn", t, Locale::Default()); }

class ChronologyZones : public ::testing::Test {
protected:
    // The sheet is built in the member initialisers, before this body runs. The fields, the fixed
    // today and system zone, and the settings that turn on times and zones are therefore set on it
    // after it exists, and the zones are added last.
    ChronologyZones() {
        DefineChronologyFields(taChr);
        DefineZoneFields(taZon);
        // A fixed today makes each zone's own Adj, which is today's adjustment, the same on every
        // run.
        ctx.today = [] { return D(2026, 1, 20); };
        ctx.systemZone = [] { return std::string("Europe/London"); };
        ctx.header = &header;
        ChronologySettings s;
        s.useTime = s.useZones = true;
        sheet.SetSettings(s);
        newYork = sheet.AddZone("New York", "America/New_York");
        sydney = sheet.AddZone("Sydney", "Australia/Sydney");
    }
    // Posting is what makes the sheet compute the event's LocalDateTime and adjustment. A zone of
    // 0 means the event is in the zone here.
    uint64_t AddEvent(TDateTime date, const char* time, int64_t zone) {
        taChr.Append();
        taChr.FieldByName("Date").SetDateTime(date);
        taChr.FieldByName("Time").SetString(time);
        taChr.FieldByName("iZone").SetInteger(zone);
        taChr.Post();
        return taChr.RecordId();
    }
    // Each check reads the current record, so this first moves to the event.
    std::string Local(uint64_t id) {
        EXPECT_TRUE(taChr.GotoRecordId(id));
        return Stamp(taChr.FieldByName("LocalDateTime").AsDateTime());
    }

    MemTable taChr{"taChr"}, taZon{"taZon"};
    DocumentHeader header;
    SheetContext ctx;
    ChronologySheet sheet{taChr, taZon, ctx};
    int64_t newYork = 0, sydney = 0;
};

// The adjustment is the offset here minus the event zone's offset on that date. On 10 March, New
// York is UTC-4 and London is UTC+0, so 17:05 plus 4:00 gives 21:05.
TEST_F(ChronologyZones, EachEventTakesTheOffsetsOfItsOwnDate) {
    struct Case {
        TDateTime date;
        const char* time;
        bool inSydney;
        const char* london;
        const char* adjustment;
    } cases[] = {
        {D(2026, 1, 15), "17:05", false, "2026-01-15 22:05", "+5:00"},    // both on standard time
        {D(2026, 7, 15), "17:05", false, "2026-07-15 22:05", "+5:00"},    // both on summer time
        {D(2026, 3, 10), "17:05", false, "2026-03-10 21:05", "+4:00"},    // New York changed on 8 March, London not yet
        {D(2026, 10, 28), "17:05", false, "2026-10-28 21:05", "+4:00"},   // London back on 25 October, New York on 1 November
        {D(2026, 1, 15), "09:00", true, "2026-01-14 22:00", "-11:00"},    // Sydney's summer, London's winter
        {D(2026, 7, 15), "09:00", true, "2026-07-15 00:00", "-9:00"},     // Sydney's winter, London's summer
        {D(2026, 4, 1), "09:00", true, "2026-03-31 23:00", "-10:00"},     // both on summer time
        {D(2026, 10, 10), "09:00", true, "2026-10-09 23:00", "-10:00"},
    };
    // Every case appends to the same table, so after the loop it holds all eight events, added out
    // of time order.
    for (const Case& c : cases) {
        SCOPED_TRACE(Stamp(c.date) + " " + c.time + (c.inSydney ? " Sydney" : " New York"));
        const uint64_t id = AddEvent(c.date, c.time, c.inSydney ? sydney : newYork);
        EXPECT_EQ(Local(id), c.london);
        EXPECT_EQ(taChr.FieldByName("caAdj").AsString(), c.adjustment);
        EXPECT_EQ(taChr.FieldByName("Adj").AsString(), c.adjustment) << "kept for readers without time zones";
    }
    // The list is in the order of the time here.
    std::vector<std::string> order;
    // Record numbers start at 1.
    for (int i = 1; i <= taChr.RecordCount(); ++i) {
        taChr.SetRecNo(i);
        order.push_back(Stamp(taChr.FieldByName("LocalDateTime").AsDateTime()));
    }
    // The test passes only if the table lists events by the time here, not in the order they were
    // added.
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

// On 8 March, New York moves its clocks from 02:00 to 03:00, so 02:30 never happens and the post
// must throw.
TEST_F(ChronologyZones, ATimeTheClocksSkipIsRefusedNamingTheChange) {
    taChr.Append();
    taChr.FieldByName("Date").SetDateTime(D(2026, 3, 8));
    taChr.FieldByName("Time").SetString("02:30");
    taChr.FieldByName("iZone").SetInteger(newYork);
    try {
        taChr.Post();
        ADD_FAILURE() << "a time that does not exist was taken";
    } catch (const TableError& e) {
        EXPECT_STREQ(e.what(), "2026-03-08 02:30 does not exist in America/New_York: at 02:00 the clocks went forward to 03:00");
    }
    // Cancelling drops the refused append, so no half-made event stays behind.
    taChr.Cancel();
    EXPECT_TRUE(taChr.IsEmpty());
    // Without a time the day still counts; the note says which time stands for it.
    taChr.Append();
    taChr.FieldByName("Date").SetDateTime(D(2018, 11, 4));
    taChr.FieldByName("iZone").SetInteger(sheet.ZoneFor("America/Sao_Paulo"));   // summer time began at midnight
    // An event with no time is still posted in a skipped midnight; only the note reports the gap.
    taChr.Post();
    EXPECT_NE(sheet.EventNote().find("does not exist in America/Sao_Paulo"), std::string::npos) << sheet.EventNote();
}

TEST_F(ChronologyZones, ATimeShownTwiceIsTakenAsTheFirstAndFlagged) {
    const uint64_t id = AddEvent(D(2026, 11, 1), "01:30", newYork);
    // The second 01:30 would be EST (UTC-5), which is 06:30 here, so 05:30 shows that the first
    // one was taken.
    EXPECT_EQ(Local(id), "2026-11-01 05:30");   // 01:30 EDT, UTC-4
    EXPECT_EQ(sheet.EventNote(),
              "2026-11-01 01:30 occurs twice in America/New_York (at 02:00 the clocks went back to 01:00): "
              "the first, UTC-4:00, is taken");
    const std::string explained = sheet.ExplainEvent();
    EXPECT_NE(explained.find("2026-11-01 01:30 in New York (America/New_York, UTC-4:00) is 2026-11-01 05:30 here "
                             "(Europe/London, UTC): adjustment +4:00"),
              std::string::npos)
        << explained;
    EXPECT_NE(explained.find("occurs twice"), std::string::npos);
}

TEST_F(ChronologyZones, UnknownNamesAreRefusedWithTheNearestOffered) {
    taZon.Append();
    taZon.FieldByName("Location").SetString("Typo");
    taZon.FieldByName(kZoneTimeZoneField).SetString("America/New_Yrok");
    try {
        // A misspelt database name is refused when the zone is posted, and the message offers the
        // nearest known name.
        taZon.Post();
        ADD_FAILURE() << "an unknown zone was taken";
    } catch (const TableError& e) {
        EXPECT_NE(std::string(e.what()).find("did you mean America/New_York"), std::string::npos) << e.what();
    }
    taZon.Cancel();
    // Only the two fixture zones remain.
    EXPECT_EQ(taZon.RecordCount(), 2);
    EXPECT_THROW(sheet.SetHereZone("Europe/Londn"), UnknownTimeZoneError);
    // A refused here zone leaves the earlier one in place.
    EXPECT_EQ(sheet.HereZone(), "Europe/London");
    EXPECT_THROW(sheet.ZoneFor("Nowhere"), UnknownTimeZoneError);
}

TEST_F(ChronologyZones, AZoneIsFoundByPlaceOrDatabaseNameOrAdded) {
    // Lookups ignore case and match either the place or the database name.
    EXPECT_EQ(sheet.ZoneFor("new york"), newYork);
    EXPECT_EQ(sheet.ZoneFor("Australia/Sydney"), sydney);
    // A valid database name with no zone yet adds one, named after the last part of the database
    // name.
    const int32_t tokyo = sheet.ZoneFor("asia/tokyo");
    EXPECT_EQ(ZoneName(taZon, tokyo), "Tokyo");
    EXPECT_EQ(ZoneTimeZone(taZon, tokyo), "Asia/Tokyo");
    EXPECT_EQ(sheet.ZoneFor("Tokyo"), tokyo);
    // The zone's own Adj is today's adjustment (20 January: London 0, Tokyo +9).
    taZon.Last();
    ASSERT_EQ(taZon.FieldByName("iZone").AsInteger(), tokyo);
    // The sign matches the events' adjustment: 0 here minus +9 in Tokyo gives -9:00.
    EXPECT_EQ(taZon.FieldByName("Adj").AsString(), "-9:00");
}

TEST_F(ChronologyZones, ChangingTheZoneHereRecomputesTheEvents) {
    const uint64_t id = AddEvent(D(2026, 3, 10), "17:05", newYork);
    const uint64_t local = AddEvent(D(2026, 3, 10), "09:00", 0);
    // Changing the zone here recomputes the events already posted. On 10 March, New York is UTC-4
    // and Los Angeles is UTC-7, so 17:05 becomes 14:05 with an adjustment of -3:00.
    sheet.SetHereZone("America/Los_Angeles");
    EXPECT_EQ(header.Get(hdr::ChrZoneHere), "America/Los_Angeles");
    EXPECT_EQ(Local(id), "2026-03-10 14:05");
    EXPECT_EQ(taChr.FieldByName("caAdj").AsString(), "-3:00");
    EXPECT_EQ(Local(local), "2026-03-10 09:00");   // local time stays local
    // An empty name falls back to the system zone.
    sheet.SetHereZone("");
    EXPECT_EQ(sheet.HereZone(), "Europe/London");
    EXPECT_EQ(Local(id), "2026-03-10 21:05");
}

TEST(ChronologyZoneTable, TheTimeZoneFieldIsWrittenOnlyWhenAZoneUsesIt) {
    MemTable taZon{"taZon"}, plain{"taZon"};
    DefineZoneFields(taZon);
    plain.AddField("Location", FieldType::String, kZoneLocationSize);
    plain.AddField("Adj", FieldType::String, kChrAdjSize);
    plain.AddField("iZone", FieldType::Integer);
    // The null last value leaves the time zone empty for this zone.
    taZon.AppendRaw({Value{std::string("Sydney")}, Value{std::string("-9:00")}, Value{int64_t{1}}, Value{}});
    plain.AppendRaw({Value{std::string("Sydney")}, Value{std::string("-9:00")}, Value{int64_t{1}}});
    // As the zones were written before time zones were known.
    EXPECT_EQ(SaveToStream(taZon), SaveToStream(plain));

    taZon.AppendRaw({Value{std::string("New York")}, Value{std::string("+5:00")}, Value{int64_t{2}},
                     Value{std::string("America/New_York")}});
    const std::vector<uint8_t> image = SaveToStream(taZon);
    MemTable back{"taZon"};
    DefineZoneFields(back);
    LoadFromStream(back, image);
    ASSERT_EQ(back.RecordCount(), 2);
    EXPECT_EQ(ZoneTimeZone(back, 2), "America/New_York");
    EXPECT_EQ(ZoneTimeZone(back, 1), "");
    // A reader without the field skips it.
    LoadFromStream(plain, image);
    EXPECT_EQ(plain.RecordCount(), 2);
}

}  // namespace
}  // namespace clx

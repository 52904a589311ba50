#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "cli/clx_runner.h"
#include "platform/fileio.h"

namespace clx::cli {
namespace {

namespace fs = std::filesystem;
using test_support::Clx;

class ZoneCommands : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("clx_zonecmd_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        doc = (dir / "matter.cxz").string();
        ASSERT_EQ(Clx({"new", doc}).code, 0);
        const auto set = Clx({"set", doc, "cbUseTime=1", "cbZone=1", "ChrZoneHere=europe/london"});
        ASSERT_EQ(set.code, 0) << set.err;
        EXPECT_NE(set.out.find("ChrZoneHere = Europe/London"), std::string::npos) << set.out;
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
    std::string doc;
};

TEST_F(ZoneCommands, EventsInADatabaseZoneShowTheirTimeHere) {
    const auto add = Clx({"zone", "add", doc, "New York", "America/New_York"});
    ASSERT_EQ(add.code, 0) << add.err;
    EXPECT_NE(add.out.find("Added zone 1: New York (America/New_York)"), std::string::npos) << add.out;
    for (const char* date : {"2026-03-10", "2026-07-15"}) {
        const auto ins = Clx({"insert", doc, "--sheet", "chronology", std::string("Date=") + date, "Time=17:05",
                              "Zone=New York", "Name=Email from New York"});
        ASSERT_EQ(ins.code, 0) << ins.err;
    }
    // A database name no zone uses yet becomes a zone.
    ASSERT_EQ(Clx({"insert", doc, "--sheet", "chronology", "Date=2026-07-15", "Time=09:00", "Zone=Australia/Sydney"}).code, 0);

    const auto shown = Clx({"show", doc, "--sheet", "chronology", "--json"});
    ASSERT_EQ(shown.code, 0) << shown.err;
    const auto j = shown.Json();
    ASSERT_EQ(j["events"].size(), 3u);
    EXPECT_EQ(j["events"][0]["localTime"], "2026-03-10T21:05:00");
    EXPECT_EQ(j["events"][0]["adjustment"], "+4:00");
    EXPECT_EQ(j["events"][1]["localTime"], "2026-07-15T00:00:00");
    EXPECT_EQ(j["events"][1]["timeZone"], "Australia/Sydney");
    EXPECT_EQ(j["events"][2]["localTime"], "2026-07-15T22:05:00");
    EXPECT_EQ(j["events"][2]["adjustment"], "+5:00");
    EXPECT_NE(j["events"][2]["explanation"].get<std::string>().find(
                  "2026-07-15 17:05 in New York (America/New_York, UTC-4:00) is 2026-07-15 22:05 here "
                  "(Europe/London, UTC+1:00): adjustment +5:00"),
              std::string::npos)
        << j["events"][2]["explanation"];
    // Saved and read again: the zones keep their database names, the document its zone here.
    EXPECT_EQ(j["zones"][0]["TimeZone"], "America/New_York");
    EXPECT_EQ(j["zones"][1]["Location"], "Sydney");
    EXPECT_EQ(j["settings"]["ChrZoneHere"], "Europe/London");

    const auto text = Clx({"show", doc, "--sheet", "chronology"});
    EXPECT_NE(text.out.find("Events seen here (Europe/London)"), std::string::npos) << text.out;

    // Seen from Los Angeles instead.
    ASSERT_EQ(Clx({"set", doc, "ChrZoneHere=America/Los_Angeles"}).code, 0);
    const auto la = Clx({"show", doc, "--sheet", "chronology", "--json"}).Json();
    EXPECT_EQ(la["events"][0]["localTime"], "2026-03-10T14:05:00");
    EXPECT_EQ(la["events"][1]["localTime"], "2026-07-14T16:00:00");   // Sydney 09:00 is the day before there
}

TEST_F(ZoneCommands, BadZonesAndTimesAreRefusedAndTheDocumentIsKept) {
    ASSERT_EQ(Clx({"zone", "add", doc, "New York", "America/New_York"}).code, 0);
    const std::vector<uint8_t> before = ReadFileBytes(doc);
    struct Case {
        std::vector<std::string> args;
        const char* said;
    } cases[] = {
        {{"zone", "add", doc, "Typo", "America/New_Yrok"}, "unknown time zone 'America/New_Yrok'; did you mean America/New_York"},
        {{"set", doc, "ChrZoneHere=Europe/Londn"}, "did you mean Europe/London"},
        {{"insert", doc, "--sheet", "chronology", "Date=2026-03-10", "Zone=Amerika/Chicago"}, "did you mean America/Chicago"},
        {{"insert", doc, "--sheet", "chronology", "Date=2026-03-08", "Time=02:30", "Zone=New York"},
         "2026-03-08 02:30 does not exist in America/New_York: at 02:00 the clocks went forward to 03:00"},
        {{"zone", "add", doc, "Mars", "+99:00"}, "is not a valid time"},
    };
    for (const Case& c : cases) {
        const auto o = Clx(c.args);
        EXPECT_EQ(o.code, 2) << c.args[0];
        EXPECT_NE(o.err.find(c.said), std::string::npos) << o.err;
        EXPECT_EQ(ReadFileBytes(doc), before) << o.err;
    }
}

TEST_F(ZoneCommands, ATimeShownTwiceIsTakenWithANote) {
    const auto o = Clx({"insert", doc, "--sheet", "chronology", "Date=2026-11-01", "Time=01:30", "Zone=America/New_York"});
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.err, "clx insert: note: 2026-11-01 01:30 occurs twice in America/New_York (at 02:00 the clocks went "
                     "back to 01:00): the first, UTC-4:00, is taken\n");
    const auto j = Clx({"show", doc, "--sheet", "chronology", "--json"}).Json();
    EXPECT_EQ(j["events"][0]["localTime"], "2026-11-01T05:30:00");
    EXPECT_FALSE(j["events"][0]["note"].is_null());
}

TEST_F(ZoneCommands, ListFindsZonesByPartOfTheirName) {
    const auto o = Clx({"zone", "list", "new york"});
    ASSERT_EQ(o.code, 0);
    EXPECT_EQ(o.out, "America/New_York\n");
    const auto none = Clx({"zone", "list", "Atlantys"});
    EXPECT_EQ(none.code, 2);
    EXPECT_NE(none.err.find("nearest"), std::string::npos);
}

}  // namespace
}  // namespace clx::cli

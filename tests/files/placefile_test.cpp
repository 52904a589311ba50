/*
 * Tests for the place files. Saving a place table writes a bare table image, and reading it back
 * into a table set up by DefinePlaceFields restores the rows. ReadPlaceFile returns false for a
 * missing file and throws FileError on damage, leaving the table as it was. LoadPlaceFileAtStart
 * returns a message instead of throwing and keeps the whole rows it could read. A zone field is
 * written only when some row carries one, so tables without zones keep the older layout; the last
 * test checks the standard places file the build generates.
 */
#include "files/placefile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "engine/places.h"
#include "platform/fileio.h"
#include "files/tablestream.h"

namespace clx {
namespace {

namespace fs = std::filesystem;

void AddPlace(MemTable& t, const std::string& place, const std::string& lat, const std::string& lon,
              int plusMinus, int hours, int mins) {
    t.Append();
    t.FieldByName("Place").SetString(place);
    t.FieldByName("Lat").SetString(lat);
    t.FieldByName("Long").SetString(lon);
    t.FieldByName("PlusMinus").SetInteger(plusMinus);
    t.FieldByName("Hours").SetInteger(hours);
    t.FieldByName("Mins").SetInteger(mins);
    t.Post();
}

class PlaceFile : public ::testing::Test {
protected:
    // The folder name carries the process id and the test name, so parallel runs and separate
    // tests do not share files. It is removed first in case an earlier run left it behind.
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("clx_placefile_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The fields must be defined before rows are added. Each place stores its offset as a
        // sign, hours and minutes in separate fields.
        DefinePlaceFields(places);
        AddPlace(places, "Wellington", "41S17", "174E46", 1, 12, 0);
        AddPlace(places, "Reykjavík", "64N08", "21W56", 1, 0, 0);
        AddPlace(places, "St. John's", "47N34", "52W43", -1, 3, 30);
    }
    void TearDown() override {
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Walks the records by 1-based number and leaves the cursor on the last one.
    static std::vector<std::string> Names(MemTable& t) {
        std::vector<std::string> out;
        for (int i = 1; i <= t.RecordCount(); ++i) {
            t.SetRecNo(i);
            out.push_back(t.FieldByName("Place").AsString());
        }
        return out;
    }
    fs::path dir;
    MemTable places{"taPlu"};
};

TEST_F(PlaceFile, RoundTripIsByteIdentical) {
    const fs::path file = dir / std::string(kUserPlacesFile);
    SavePlaceFile(file, places);
    const std::vector<uint8_t> written = ReadFileBytes(file);
    EXPECT_EQ(written, SaveToStream(places));   // a bare table image

    MemTable back{"taPlu"};
    DefinePlaceFields(back);
    ASSERT_TRUE(ReadPlaceFile(file, back));
    EXPECT_EQ(Names(back), Names(places));
    // The third record holds Wellington's +12:00, so rows sit in name order rather than in the
    // order they were added.
    back.SetRecNo(3);
    EXPECT_EQ(back.FieldByName("PlusMinus").AsInteger(), 1);
    EXPECT_EQ(back.FieldByName("Hours").AsInteger(), 12);

    const fs::path again = dir / std::string(kStandardPlacesFile);
    SavePlaceFile(again, back);
    // Saving the reread table under another name gives the same bytes.
    EXPECT_EQ(ReadFileBytes(again), written);
}

TEST_F(PlaceFile, MissingFileLeavesTheTableAlone) {
    // A missing file returns false and leaves the three rows in place.
    EXPECT_FALSE(ReadPlaceFile(dir / "absent.dat", places));
    EXPECT_EQ(places.RecordCount(), 3);
}

TEST_F(PlaceFile, DamagedFileIsRefusedAndTheTableKept) {
    const std::vector<uint8_t> image = SaveToStream(places);
    MemTable other{"taPll"};
    DefinePlaceFields(other);
    AddPlace(other, "Keep me", "1N", "1E", 1, 0, 0);

    // The file is written empty, five bytes long and three bytes short. Each must throw FileError
    // naming the file, and the table keeps its one row.
    for (size_t size : {size_t{0}, size_t{5}, image.size() - 3}) {
        const fs::path file = dir / "pll.dat";
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before the read.
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(size));
        try {
            ReadPlaceFile(file, other);
            ADD_FAILURE() << "accepted a file cut to " << size << " bytes";
        } catch (const FileError& e) {
            EXPECT_NE(std::string(e.what()).find("pll.dat"), std::string::npos) << e.what();
        }
        EXPECT_EQ(Names(other), std::vector<std::string>{"Keep me"});
    }
}

}  // namespace
}  // namespace clx

namespace clx {
namespace {

// A file written before places had zones: the same fields without Zone.
std::vector<uint8_t> OldLayoutImage() {
    // Each field is declared with the sizes DefinePlaceFields must use for the two images to
    // match. AddPlace sets fields by name, so declaration order does not affect it.
    MemTable old{"taPlu"};
    old.AddField("Place", FieldType::String, kPlaceNameSize);
    old.AddField("Long", FieldType::String, kPlaceCoordSize);
    old.AddField("Lat", FieldType::String, kPlaceCoordSize);
    old.AddField("PlusMinus", FieldType::SmallInt);
    old.AddField("Hours", FieldType::SmallInt);
    old.AddField("Mins", FieldType::SmallInt);
    AddPlace(old, "Perth", "31S57", "115E51", 1, 8, 0);
    return SaveToStream(old);
}

TEST_F(PlaceFile, PlacesWithoutZonesAreWrittenAsBeforeAndOldFilesLoad) {
    MemTable plain{"taPlu"};
    DefinePlaceFields(plain);
    AddPlace(plain, "Perth", "31S57", "115E51", 1, 8, 0);
    EXPECT_EQ(SaveToStream(plain), OldLayoutImage()) << "no row has a zone: the zone is not written";

    const fs::path file = dir / "plu.dat";
    WriteFileAtomic(file, OldLayoutImage());
    MemTable back{"taPlu"};
    DefinePlaceFields(back);
    ASSERT_TRUE(ReadPlaceFile(file, back));
    ASSERT_EQ(back.RecordCount(), 1);
    EXPECT_EQ(back.FieldByName("Place").AsString(), "Perth");
    // An old file loads with the zone left null.
    EXPECT_TRUE(back.FieldByName(std::string(kPlaceZoneField)).IsNull());

    // A zone is kept once one place has it.
    back.Edit();
    back.FieldByName(std::string(kPlaceZoneField)).SetString("Australia/Perth");
    back.Post();
    SavePlaceFile(file, back);
    MemTable again{"taPlu"};
    DefinePlaceFields(again);
    ASSERT_TRUE(ReadPlaceFile(file, again));
    EXPECT_EQ(again.FieldByName(std::string(kPlaceZoneField)).AsString(), "Australia/Perth");
}

TEST_F(PlaceFile, AtStartADamagedFileKeepsTheWholeRowsAndSaysSo) {
    const std::vector<uint8_t> image = SaveToStream(places);
    const fs::path file = dir / "plu.dat";
    // Cut inside the last row: the first two rows are whole.
    WriteFileAtomic(file, std::span(image).first(image.size() - 3));
    MemTable t{"taPlu"};
    DefinePlaceFields(t);
    const std::string message = LoadPlaceFileAtStart(file, t);
    EXPECT_NE(message.find(file.string()), std::string::npos) << message;
    EXPECT_NE(message.find("damaged"), std::string::npos) << message;
    // The two rows before the cut are kept.
    EXPECT_EQ(t.RecordCount(), 2);

    // Not a place file at all, an empty one, a missing one: no crash, no rows, a message for the
    // first two only.
    const std::vector<uint8_t> junk{'V', 'e', 'r', 1, 2, 3, 0xFF, 0xFF, 0xFF, 0x7F};
    // Junk bytes and an empty file both give a message and no rows. A missing file gives an empty
    // message, while a folder path gives one.
    for (const auto& bytes : {junk, std::vector<uint8_t>{}}) {
        WriteFileAtomic(file, bytes);
        MemTable u{"taPlu"};
        DefinePlaceFields(u);
        EXPECT_NE(LoadPlaceFileAtStart(file, u), "");
        EXPECT_EQ(u.RecordCount(), 0);
    }
    MemTable u{"taPlu"};
    DefinePlaceFields(u);
    EXPECT_EQ(LoadPlaceFileAtStart(dir / "absent.dat", u), "");
    EXPECT_EQ(LoadPlaceFileAtStart(file.parent_path(), u).empty(), false) << "a folder is no place file";
}

// The standard places built from the time zone database's locations.
TEST(FactoryPlaces, EveryZoneHasItsCityCoordinatesAndStandardOffset) {
    PlaceTables tables;
    const fs::path file = fs::path(CLX_BUILD_ROOT) / "Bin/Rsc/Eng" / std::string(kStandardPlacesFile);
    // An empty message means the file loaded whole.
    ASSERT_EQ(LoadPlaceFileAtStart(file, tables.taPll), "");
    MemTable& t = tables.taPll;
    EXPECT_GT(t.RecordCount(), 300);
    struct Expected {
        const char* zone;
        const char* place;
        const char* longitude;
        const char* latitude;
        int offsetMinutes;
    };
    const Expected known[] = {
        {"America/New_York", "New York", "-74.0064", "40.7142", -300},
        {"Australia/Sydney", "Sydney", "151.2167", "-33.8667", 600},
        {"Asia/Kolkata", "Kolkata", "88.3667", "22.5333", 330},
        {"Asia/Kathmandu", "Kathmandu", "85.3167", "27.7167", 345},
        {"America/St_Johns", "St Johns", "-52.7167", "47.5667", -210},
        {"Europe/Dublin", "Dublin", "-6.2500", "53.3333", 0},
    };
    for (const Expected& e : known) {
        bool found = false;
        for (int i = 1; i <= t.RecordCount() && !found; ++i) {
            t.SetRecNo(i);
            if (t.FieldByName(std::string(kPlaceZoneField)).AsString() != e.zone) continue;
            found = true;
            EXPECT_EQ(t.FieldByName("Place").AsString(), e.place);
            EXPECT_EQ(t.FieldByName("Long").AsString(), e.longitude) << e.zone;
            EXPECT_EQ(t.FieldByName("Lat").AsString(), e.latitude) << e.zone;
            // The signed offset in minutes is PlusMinus times hours and minutes. St Johns gives -1
            // × (3 × 60 + 30) = -210, and Kathmandu gives 1 × (5 × 60 + 45) = 345.
            const int64_t offset = t.FieldByName("PlusMinus").AsInteger() *
                                   (t.FieldByName("Hours").AsInteger() * 60 + t.FieldByName("Mins").AsInteger());
            EXPECT_EQ(offset, e.offsetMinutes) << e.zone;
        }
        EXPECT_TRUE(found) << e.zone;
    }
    // Every row passes the editor's own check.
    for (int i = 1; i <= t.RecordCount(); ++i) {
        t.SetRecNo(i);
        // Each row is passed through the same check the editor uses, and an empty list of problems
        // means the row passes.
        EXPECT_EQ(PlaceRowProblems(t.FieldByName("Long").AsString(), t.FieldByName("Lat").AsString(),
                                   t.FieldByName("PlusMinus").AsInteger(), t.FieldByName("Hours").AsInteger(),
                                   t.FieldByName("Mins").AsInteger(),
                                   t.FieldByName(std::string(kPlaceZoneField)).AsString()),
                  std::vector<std::string>{})
            << t.FieldByName("Place").AsString();
    }
}

}  // namespace
}  // namespace clx

// The shipped holiday skip-date files, read back as the program reads them, against the
// published lists of a few well-known years.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/skipset.h"
#include "platform/fileio.h"
#include "files/skipfile.h"

namespace clx {
namespace {

namespace fs = std::filesystem;

int32_t Day(int y, int m, int d) { return WholeDays(EncodeDate(y, m, d)); }

// The description of the single date, or "" when there is none.
std::string RowOf(SkipSet& s, int32_t day) {
    for (s.single.First(); !s.single.Eof(); s.single.Next())
        if (WholeDays(s.single.FieldByName("Date").AsDateTime()) == day)
            return s.single.FieldByName("Description").AsString();
    return {};
}

struct Check {
    int y, m, d;
    bool skipped;
    const char* row = nullptr;   // the single date's description, when one is expected
};

TEST(HolidayFiles, WellKnownYearsMatchThePublishedLists) {
    const std::vector<std::pair<std::string, std::vector<Check>>> files = {
        {"England and Wales",
         {{2020, 5, 4, false},                                   // Early May moved to VE Day
          {2020, 5, 8, true, "Early May bank holiday"},
          {2022, 5, 30, false},                                  // Spring moved for the jubilee
          {2022, 6, 2, true, "Spring bank holiday"},
          {2022, 6, 3, true, "Platinum Jubilee bank holiday"},
          {2022, 9, 19, true, "State Funeral of Queen Elizabeth II"},
          {2022, 12, 26, true},                                  // Boxing Day by the bit
          {2022, 12, 27, true, "Christmas Day (substitute day)"},
          {2023, 5, 8, true, "Coronation of King Charles III"},
          {2023, 3, 17, false},
          {2021, 12, 28, true, "Boxing Day (substitute day)"}}},
        {"Scotland",
         {{2022, 1, 3, true, "New Year's Day (substitute day)"},
          {2022, 1, 4, true, "2nd January (substitute day)"},
          {2022, 4, 18, false},                                  // no Easter Monday
          {2022, 8, 1, true, "Summer bank holiday"},
          {2022, 8, 29, false},
          {2020, 11, 30, true, "St Andrew's Day"},
          {2025, 12, 1, true, "St Andrew's Day (substitute day)"}}},
        {"Northern Ireland",
         {{2023, 3, 17, true, "St Patrick's Day"},
          {2023, 7, 12, true, "Battle of the Boyne (Orangemen's Day)"},
          {2020, 7, 13, true, "Battle of the Boyne (Orangemen's Day) (substitute day)"},
          {2022, 6, 3, true}}},
        {"Republic of Ireland",
         {{2022, 3, 18, true, "Day of remembrance and recognition"},
          {2023, 2, 6, true, "St Brigid's Day"},
          {2030, 2, 1, true, "St Brigid's Day"},                 // 1 February is a Friday
          {2022, 4, 15, false},                                  // Good Friday is not a holiday
          {2023, 10, 30, true, "October bank holiday"},
          {2021, 12, 27, false}}},                               // no substitute days
        {"United States federal",
         {{2020, 6, 19, false},
          {2021, 6, 18, true, "Juneteenth National Independence Day (observed)"},
          {2020, 7, 3, true, "Independence Day (observed)"},
          {2021, 12, 31, true, "New Year's Day (observed)"},
          {2023, 1, 2, true, "New Year's Day (observed)"},
          {2023, 11, 10, true, "Veterans Day (observed)"},
          {2024, 11, 28, true, "Thanksgiving Day"},
          {2024, 3, 29, false}}},                                // Good Friday is not federal
        {"Canada federal",
         {{2023, 5, 22, true, "Victoria Day"},
          {2023, 10, 2, true, "National Day for Truth and Reconciliation (observed)"},
          {2020, 9, 30, false},                                  // before the day existed
          {2023, 10, 9, true, "Thanksgiving Day"},
          {2023, 4, 10, false}}},                                // Easter Monday is not in the Code
        {"Australia national",
         {{2024, 1, 26, true, "Australia Day"},
          {2025, 4, 25, true, "Anzac Day"},
          {2022, 9, 22, true, "National Day of Mourning for Queen Elizabeth II"},
          {2024, 6, 10, false}}},                                // King's Birthday differs by state
        {"New Zealand national",
         {{2022, 6, 24, true, "Matariki"},
          {2022, 9, 26, true, "Queen Elizabeth II Memorial Day"},
          {2021, 4, 26, true, "Anzac Day (observed)"},
          {2009, 4, 27, false},                                  // before 2014 no Monday for Anzac Day
          {2023, 1, 3, true, "New Year's Day (observed)"},
          {2023, 6, 5, true, "King's Birthday"}}},
        {"Germany national",
         {{2017, 10, 31, true, "Reformationstag (500. Jahrestag)"},
          {2018, 10, 31, false},
          {2024, 5, 9, true, "Christi Himmelfahrt"},
          {2024, 10, 3, true, "Tag der Deutschen Einheit"},
          {2024, 3, 29, true}}},                                 // Karfreitag by the bit
        {"France",
         {{2024, 5, 8, true, "Victoire 1945"},
          {2024, 5, 20, true, "Lundi de Pentecôte"},
          {2024, 3, 29, false},                                  // Good Friday: Alsace-Moselle only
          {2024, 12, 26, false}}},
    };
    const fs::path dir = fs::path(CLX_BUILD_ROOT) / "Data" / "Holidays";
    for (const auto& [name, checks] : files) {
        SCOPED_TRACE(name);
        const fs::path file = dir / (name + ".skx");
        auto s = CreateSkipSet(std::make_shared<SkipFileRef>(), "dd/mm/yyyy");
        SkipReadReport r;
        ASSERT_TRUE(LoadSkipFile(file.string(), s.get(), nullptr, &r));
        EXPECT_TRUE(r.Complete()) << r.Summary();
        EXPECT_EQ(SkipFileImage(*s), ReadFileBytes(file));
        EXPECT_TRUE(s->header.SkipsWeekday(1) && s->header.SkipsWeekday(7));
        for (const Check& c : checks) {
            const int32_t day = Day(c.y, c.m, c.d);
            EXPECT_EQ(IsSkipDate(s.get(), day), c.skipped) << c.y << "-" << c.m << "-" << c.d;
            if (c.row) EXPECT_EQ(RowOf(*s, day), c.row) << c.y << "-" << c.m << "-" << c.d;
        }
        // The span: nothing after 2060 but the weekends and the holiday bits.
        s->single.Last();
        EXPECT_EQ(DecodeDate(s->single.FieldByName("Date").AsDateTime()).year, 2060);
    }
}

// The files are found where the skip-date menus look: in the data folder's subfolders.
TEST(HolidayFiles, ListedInTheSkipDateMenu) {
    const std::string data = (fs::path(CLX_BUILD_ROOT) / "Data").string();
    int holidays = 0;
    for (const SkipMenuItem& item : BuildSkipFileMenu({data}))
        if (item.hint.find("Holidays") != std::string::npos) ++holidays;
    EXPECT_EQ(holidays, 10);
}

}  // namespace
}  // namespace clx

/*
 * Tests for Config, which derives the program's folders, path macros, data folder search list,
 * date formats, report date texts, version texts and per-user file locations from the program
 * path, a locale, an optional folder list and an optional environment. Small helpers build a
 * locale that differs only in its short date format and a Config rooted at /apps/Cal. The tests
 * that touch the disk work under a fresh temporary root and remove it when they finish.
 */
#include "app/config.h"

#include "platform/format.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace clx;
namespace fs = std::filesystem;

namespace {

// Only the short date format and separator are set, so every difference between cases comes from
// these two fields.
Locale WithShortDate(std::string format, char separator = '/') {
    Locale loc;
    loc.shortDateFormat = std::move(format);
    loc.dateSeparator = separator;
    return loc;
}

// "M/d/yy" normalises to "mm/dd/yyyy", which the date tests below take as the locale-driven
// default.
Config AppsCal(std::vector<std::string> paths = {}) {
    return Config("/apps/Cal/Bin/prog", WithShortDate("M/d/yy"), std::move(paths));
}

// Reads the whole file so that copied stores can be compared byte for byte.
std::string ReadText(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

// The second path has a doubled separator and a ".." step; it must give the same folders as the
// first, so the program path is normalised before anything is derived from it. The resource folder
// sits under the program folder, while Temp, Help and Data sit under its parent, in the case they
// were given.
TEST(ConfigFolders, DerivedFromTheProgramFileKeepingTheirCase) {
    for (const char* program : {"/apps/Cal/Bin/prog", "/apps//Cal/Bin/../Bin/prog"}) {
        SCOPED_TRACE(program);
        Config c(program, Locale::Default());
        EXPECT_EQ(c.ProgramFolder(), "/apps/Cal/Bin");
        EXPECT_EQ(c.RootFolder(), "/apps/Cal");
        EXPECT_EQ(c.ResourceFolder(), "/apps/Cal/Bin/Rsc/Eng");
        EXPECT_EQ(c.TempFolder(), "/apps/Cal/Temp");
        EXPECT_EQ(c.HelpFolder(), "/apps/Cal/Help");
        EXPECT_EQ(c.DataFolder(), "/apps/Cal/Data");
        EXPECT_EQ(c.PathMacros(),
                  "<RSC>=/apps/Cal/Bin/Rsc/Eng;<TMP>=/apps/Cal/Temp;<HLP>=/apps/Cal/Help;"
                  "<DAT>=/apps/Cal/Data");
        EXPECT_EQ(c.Files().newTemplate, "/apps/Cal/Bin/Rsc/Eng/new.cxz");
        EXPECT_EQ(c.Files().planRtf, "/apps/Cal/Bin/Rsc/Eng/plnrtf");
        EXPECT_EQ(c.Files().dataNew, "/apps/Cal/Data/new.cxz");
        EXPECT_EQ(c.Files().userPlaces, "/apps/Cal/Data/plu.dat");
        EXPECT_EQ(c.Files().helpChm, "/apps/Cal/Help/clx.chm");
        EXPECT_EQ(c.Files().wrd, "/apps/Cal/Bin/wrd.dat");
        EXPECT_EQ(c.ComponentStoreFile(), "/apps/Cal/Bin/CLX.INI");
    }
    // A program in a top-level folder still gets single separators.
    Config top("/Bin/prog", Locale::Default());
    // With the program one level below "/", the root is "/" itself and its children are joined
    // without a doubled separator.
    EXPECT_EQ(top.RootFolder(), "/");
    EXPECT_EQ(top.TempFolder(), "/Temp");
    EXPECT_EQ(top.ResourceFolder(), "/Bin/Rsc/Eng");
}

// Blanks, tabs and the UTF-8 non-breaking space are trimmed, and repeated or trailing separators
// are removed except for a lone root. Other multibyte bytes such as the letter at the end are not
// treated as blank.
TEST(ConfigFolders, CleaningTrimsBlanksAndSeparatorsButKeepsLetters) {
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"  /a//b/ \t", "/a/b"},
        {"/", "/"},
        {"///", "/"},
        {"\xC2\xA0/a/\xC2\xA0", "/a"},          // non-breaking spaces around
        {"/data/caf\xC3\xA9", "/data/caf\xC3\xA9"},  // a UTF-8 letter at the end stays
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CleanFolder(c.in), c.out) << c.in;
}

// A folder is matched case-insensitively and only at a separator boundary, so "TempX" and a path
// that merely contains the Temp folder further along are left alone. Expansion writes the folder
// back in its own case.
TEST(ConfigMacros, ContractAndExpandRoundTripRealPaths) {
    Config c = AppsCal();
    struct Case { const char* path; const char* stored; const char* expanded; };
    const Case cases[] = {
        {"/apps/Cal/Temp/interval.csv", "<TMP>interval.csv", "/apps/Cal/Temp/interval.csv"},
        {"/APPS/cal/temp/x.csv", "<TMP>x.csv", "/apps/Cal/Temp/x.csv"},
        {"/apps/Cal/Bin/Rsc/Eng/New.cxz", "<RSC>New.cxz", "/apps/Cal/Bin/Rsc/Eng/New.cxz"},
        {"/apps/Cal/Data/Sub/My File.skx", "<DAT>Sub/My File.skx", "/apps/Cal/Data/Sub/My File.skx"},
        {"/apps/Cal/Help/faq.pdf", "<HLP>faq.pdf", "/apps/Cal/Help/faq.pdf"},
        // Not inside a macro folder: unchanged both ways.
        {"/other/Report.CSV", "/other/Report.CSV", "/other/Report.CSV"},
        {"/apps/Cal/TempX/a.csv", "/apps/Cal/TempX/a.csv", "/apps/Cal/TempX/a.csv"},
        {"/backup/apps/Cal/Temp/a.csv", "/backup/apps/Cal/Temp/a.csv", "/backup/apps/Cal/Temp/a.csv"},
    };
    // Each case checks both directions, so a contracted path must expand back to the real one.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.path);
        EXPECT_EQ(c.ContractPathMacros(k.path), k.stored);
        EXPECT_EQ(c.ExpandPathMacros(k.stored), k.expanded);
    }
}

// Tags match in any case, an unknown tag is dropped, a separator after the tag is not doubled, and
// only the first tag is replaced. The "x>y.csv" case shows that everything up to the ">" is
// dropped even when no "<" comes before it.
TEST(ConfigMacros, ExpandHandlesStoredFormsFromAnywhere) {
    Config c = AppsCal();
    struct Case { const char* stored; const char* expanded; };
    const Case cases[] = {
        {"<XYZ>A.CSV", "A.CSV"},                                   // unknown macro dropped
        {"<tmp>INTERVAL.CSV", "/apps/Cal/Temp/INTERVAL.CSV"},       // as older documents hold it
        {"<DAT>/Plans/a.cpz", "/apps/Cal/Data/Plans/a.cpz"},        // one separator only
        {"<RSC><TMP>a", "/apps/Cal/Bin/Rsc/Eng/<TMP>a"},            // first in list order wins
        {"x>y.csv", "y.csv"},
        {"relative/Name.csv", "relative/Name.csv"},
    };
    for (const auto& k : cases) EXPECT_EQ(c.ExpandPathMacros(k.stored), k.expanded) << k.stored;
}

// The resource and data folders and the given list all count as known; case, blanks and trailing
// separators are ignored. A folder below a known one is already reached, but "Docs2" is only a
// neighbour of "Docs" and so is new.
TEST(ConfigDataFolders, NewFolderTestIgnoresCaseAndTrailingSeparators) {
    Config c = AppsCal({"/home/u/Docs"});
    EXPECT_FALSE(c.IsNewDataFolder("/APPS/CAL/DATA/"));
    EXPECT_FALSE(c.IsNewDataFolder(" /apps/Cal/Bin/Rsc/Eng//"));
    EXPECT_FALSE(c.IsNewDataFolder("/HOME/u/docs/"));
    EXPECT_FALSE(c.IsNewDataFolder("  "));
    EXPECT_TRUE(c.IsNewDataFolder("/home/u/Plans"));
    // The menus search subfolders: a folder inside a data folder is already reached.
    EXPECT_FALSE(c.IsNewDataFolder("/apps/Cal/Data/Holidays"));
    EXPECT_FALSE(c.IsNewDataFolder("/home/u/docs/Matters/2026/"));
    EXPECT_TRUE(c.IsNewDataFolder("/home/u/Docs2"));   // a neighbour, not a subfolder

    // The folder of the file is appended only when new, and the result tells whether it was added;
    // "plans" is refused as a case variant of "Plans".
    EXPECT_TRUE(c.AddDataFolderOf("/home/u/Plans/Lease.cpz"));
    EXPECT_FALSE(c.AddDataFolderOf("/home/u/plans/Other.cpz"));
    EXPECT_FALSE(c.AddDataFolderOf("/apps/Cal/Data/a.skx"));
    EXPECT_EQ(c.Paths(), (std::vector<std::string>{"/home/u/Docs", "/home/u/Plans"}));
}

// The resource folder comes first, then the data folder, then the given folders in order. Of the
// six entries, the blank and three duplicates by case or trailing separator are dropped, leaving
// four folders joined by ";".
TEST(ConfigDataFolders, SearchListHoldsEachFolderOnce) {
    Config c = AppsCal({"/APPS/CAL/DATA", "/home/u/Docs/", "/home/U/docs", " ", "/apps/Cal/Bin/Rsc/Eng",
                        "/srv/Shared"});
    EXPECT_EQ(c.DataFolderSearchList(),
              "/apps/Cal/Bin/Rsc/Eng;/apps/Cal/Data;/home/u/Docs;/srv/Shared");
    EXPECT_EQ(c.DataFolders().size(), 4u);
    EXPECT_EQ(AppsCal().DataFolderSearchList(), "/apps/Cal/Bin/Rsc/Eng;/apps/Cal/Data");
}

// Single-letter day and month fields become two-letter lowercase fields, any year field becomes
// "yyyy", and MMM or MMMM become month names.
TEST(ConfigDates, ShortDateFormatIsNormalised) {
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"M/d/yy", "mm/dd/yyyy"},    {"d/M/yy", "dd/mm/yyyy"},   {"M/d/yyyy", "mm/dd/yyyy"},
        {"dd.MM.y", "dd.mm.yyyy"},   {"y-MM-dd", "yyyy-mm-dd"},  {"yyyy/MM/dd", "yyyy/mm/dd"},
        {"d MMM y", "dd mmm yyyy"},  {"dd/MM/yyyy", "dd/mm/yyyy"},
        {"d 'de' MMMM 'De' y", "dd 'de' mmmm 'De' yyyy"},  // quoted text is left alone
    };
    for (const auto& c : cases) EXPECT_EQ(Config::NormaliseShortDateFormat(c.in), c.out) << c.in;
}

// Choice 0 follows the locale; 1, 2 and 3 fix month-first, day-first and year-first with "/". Any
// other value, 9 here, falls back to month-first. The display format is always "ddd " before the
// entry format.
TEST(ConfigDates, EntryAndDisplayFormatsFollowTheChoice) {
    Config c = AppsCal();
    EXPECT_EQ(c.DateEntryFormat(), "mm/dd/yyyy");
    EXPECT_EQ(c.DateDisplayFormat(), "ddd mm/dd/yyyy");

    struct Case { int choice; const char* entry; };
    const Case cases[] = {{1, "mm/dd/yyyy"}, {2, "dd/mm/yyyy"}, {3, "yyyy/mm/dd"},
                          {0, "mm/dd/yyyy"}, {9, "mm/dd/yyyy"}};
    for (const auto& k : cases) {
        c.SetDateFormats(k.choice);
        EXPECT_EQ(c.DateEntryFormat(), k.entry) << k.choice;
        EXPECT_EQ(c.DateDisplayFormat(), std::string("ddd ") + k.entry) << k.choice;
    }

    // Under choice 0 a new locale changes the entry format at once, while under choice 1 it is
    // ignored.
    c.SetDateFormats(0);
    c.SetLocale(WithShortDate("dd.MM.y", '.'));
    EXPECT_EQ(c.DateEntryFormat(), "dd.mm.yyyy");
    c.SetDateFormats(1);
    c.SetLocale(WithShortDate("y-MM-dd", '-'));
    EXPECT_EQ(c.DateEntryFormat(), "mm/dd/yyyy");   // a fixed choice ignores the locale
}

// The full text has a four-digit year and the short one two digits. Choice 0 takes the order and
// separator from the locale; choices 1 to 3 use "/" whatever the locale's separator, as the
// "d/M/yy" case under choice 1 shows. A zero date gives an empty text in both forms.
TEST(ConfigDates, ReportDateTexts) {
    const TDateTime d = EncodeDate(2024, 3, 5);
    struct Case { const char* shortFormat; char sep; int choice; const char* full; const char* brief; };
    const Case cases[] = {
        {"M/d/yy", '/', 0, "03/05/2024", "03/05/24"},
        {"d/M/yy", '/', 0, "05/03/2024", "05/03/24"},
        {"dd.MM.y", '.', 0, "05.03.2024", "05.03.24"},
        {"y-MM-dd", '-', 0, "2024-03-05", "24-03-05"},
        {"d/M/yy", '/', 1, "03/05/2024", "03/05/24"},
        {"M/d/yy", '/', 2, "05/03/2024", "05/03/24"},
        {"M/d/yy", '/', 3, "2024/03/05", "24/03/05"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.shortFormat << " choice " << k.choice);
        Config c("/apps/Cal/Bin/prog", WithShortDate(k.shortFormat, k.sep));
        c.SetDateFormats(k.choice);
        EXPECT_EQ(c.ReportDateText(d), k.full);
        EXPECT_EQ(c.ReportDateTextShort(d), k.brief);
        EXPECT_EQ(c.ReportDateText(0), "");
        EXPECT_EQ(c.ReportDateTextShort(0), "");
    }
}

// One day reads the same in the grids (the entry format, and the display format after its
// weekday) and in reports, exports and calendar descriptions (the report date text), whatever
// the language the program runs in.
TEST(ConfigDates, GridsAndReportsAgreeUnderEachLocale) {
    // 11 May 2026 is a Monday, so the display format adds "Mon ". A locale with no language gives
    // year-first order.
    const TDateTime d = EncodeDate(2026, 5, 11);
    struct Case { const char* name; Locale loc; const char* shown; };
    const Case cases[] = {
        {"en_GB", Locale::FromName("en_GB"), "11/05/2026"},
        {"en_US", Locale::FromName("en_US"), "05/11/2026"},
        {"no language", Locale::Neutral(), "2026-05-11"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Config c("/apps/Cal/Bin/prog", k.loc);
        c.SetDateFormats(0);
        EXPECT_EQ(FormatDateTime(c.DateEntryFormat(), d, k.loc), k.shown);
        EXPECT_EQ(FormatDateTime(c.DateDisplayFormat(), d, k.loc), std::string("Mon ") + k.shown);
        EXPECT_EQ(c.ReportDateText(d), k.shown);
    }
}

// Mode 1 drops the third of four parts and leaves shorter versions alone, mode 2 keeps the first
// two parts, and mode 0 keeps all of them.
TEST(ConfigVersion, Texts) {
    struct Case { const char* version; int mode; const char* text; };
    const Case cases[] = {
        {"2.0.0.23", 1, "2.0.23"}, {"2.0.23", 1, "2.0.23"}, {"2.0", 1, "2.0"},
        {"2.0.0.23", 2, "2.0"},    {"2.0.23", 2, "2.0"},    {"2.0", 2, "2.0"},  {"2", 2, "2"},
        {"2.0.0.23", 0, "2.0.0.23"},
    };
    for (const auto& k : cases)
        EXPECT_EQ(Config::VersionText(k.version, k.mode), k.text) << k.version << " mode " << k.mode;

    // The label puts "V" before the mode 1 text of the program version, and the product line puts
    // "CLX " before the label.
    Config c = AppsCal();
    EXPECT_EQ(Config::ProgramVersion(), "2.0.0.1");
    EXPECT_EQ(c.VersionLabel(), "V2.0.1");
    EXPECT_EQ(c.ProductLine(), "CLX V2.0.1");
    EXPECT_EQ(c.ProgramVersionText(2), "2.0");
}

// What a user keeps goes to their own folders, never beside the program (an installed copy
// cannot write there, and all its users would share it); without any known home it stays there.
TEST(ConfigSettings, UserFilesFollowTheEnvironmentGiven) {
    // The fields are the config base, the home folder and the data base. An absolute base wins,
    // with its trailing separator removed, while an empty or relative one falls back to the usual
    // folders under home. With nothing known, the user folders are empty.
    struct Case { const char* xdgConfig; const char* home; const char* xdgData; const char* config; const char* data; };
    const Case cases[] = {
        {"/x/cfg/", "/home/u", "/x/data", "/x/cfg/chronolex", "/x/data/chronolex"},
        {"", "/home/u", "", "/home/u/.config/chronolex", "/home/u/.local/share/chronolex"},
        {"relative", "/home/u/", "rel", "/home/u/.config/chronolex", "/home/u/.local/share/chronolex"},  // invalid, ignored
        {"", "", "", "", ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.xdgConfig) + " " + k.home + " " + k.xdgData);
        Config c("/apps/Cal/Bin/prog", Locale::Default(), {}, ConfigEnvironment{k.xdgConfig, k.home, k.xdgData});
        const std::string config = k.config, data = k.data;
        EXPECT_EQ(c.UserConfigFolder(), config);
        EXPECT_EQ(c.UserDataFolder(), data);
        EXPECT_EQ(c.UserSettingsFile(), config.empty() ? "" : config + "/CLX.INI");
        // Without a user data folder, the component store stays beside the program and the options
        // file stays in the resource folder.
        EXPECT_EQ(c.ComponentStoreFile(), data.empty() ? "/apps/Cal/Bin/CLX.INI" : data + "/CLX.INI");
        EXPECT_EQ(c.RecoveryFolder(), data.empty() ? "" : data + "/recovery");
        EXPECT_EQ(c.Files().userPlaces, data.empty() ? "/apps/Cal/Data/plu.dat" : data + "/plu.dat");
        EXPECT_EQ(c.UserOptionsFile(), config.empty() ? "/apps/Cal/Bin/Rsc/Eng/options.dcz" : config + "/options.dcz");
    }
}

// The installation's options until the user saves their own; the recent files an earlier version
// kept beside the program move to the user's data folder once.
TEST(ConfigSettings, UserOptionsAndTheOldStoreAreFound) {
    // The process id keeps runs that happen at the same time apart, and the first removal clears
    // anything left by an earlier run.
    const fs::path root = fs::temp_directory_path() / ("clx_config_user_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "Bin");
    { std::ofstream(root / "Bin/CLX.INI") << "[mru1]\nFile1=/cases/a.cxz\n"; }
    Config c((root / "Bin/prog").string(), Locale::Default(), {},
             ConfigEnvironment{(root / "cfg").string(), "/nowhere", (root / "data").string()});
    EXPECT_EQ(c.OptionsFile(), (root / "Bin/Rsc/Eng/options.dcz").string());
    // This creates the user's config folder and copies the old store from beside the program into
    // the data folder.
    c.PrepareUserFolders();
    EXPECT_TRUE(fs::is_directory(root / "cfg/chronolex"));
    EXPECT_EQ(ReadText(root / "data/chronolex/CLX.INI"), "[mru1]\nFile1=/cases/a.cxz\n");
    { std::ofstream(root / "Bin/CLX.INI") << "changed"; }
    // The old store has changed, but the user's copy made before must stay as it was.
    c.PrepareUserFolders();  // the user's own copy is never replaced
    EXPECT_EQ(ReadText(root / "data/chronolex/CLX.INI"), "[mru1]\nFile1=/cases/a.cxz\n");
    { std::ofstream(root / "cfg/chronolex/options.dcz") << "x"; }
    EXPECT_EQ(c.OptionsFile(), (root / "cfg/chronolex/options.dcz").string());
    fs::remove_all(root);
}

// An empty store gives -10 as the chronology date format and an empty last file.
TEST(ConfigSettings, LastFileSkipsBothTemplatesAndChrDateFormatDefaults) {
    Config c = AppsCal();
    IniFile settings("");
    EXPECT_EQ(c.ReadChrDateFormat(settings), -10);
    EXPECT_EQ(c.ReadLastFile(settings), "");

    // Neither new-document template is stored, whatever its case, and neither is an empty path;
    // the store stays unmodified. A new.cxz in a subfolder of the data folder is not a template
    // and may be stored.
    EXPECT_FALSE(c.WriteLastFile(settings, "/apps/Cal/Bin/Rsc/Eng/new.cxz"));
    EXPECT_FALSE(c.WriteLastFile(settings, "/APPS/CAL/DATA/NEW.CXZ"));
    EXPECT_FALSE(c.WriteLastFile(settings, ""));
    EXPECT_FALSE(settings.Modified());
    EXPECT_TRUE(c.MayStoreAsLastFile("/apps/Cal/Data/Sub/new.cxz"));

    // The path is kept as given under Settings/IniLastFile, blanks included.
    EXPECT_TRUE(c.WriteLastFile(settings, "/home/u/Lease Case.cxz"));
    EXPECT_EQ(settings.ReadString("Settings", "IniLastFile"), "/home/u/Lease Case.cxz");
    EXPECT_EQ(c.ReadLastFile(settings), "/home/u/Lease Case.cxz");
    c.WriteChrDateFormat(settings, 4);
    EXPECT_EQ(c.ReadChrDateFormat(settings), 4);
}

TEST(ConfigStart, MissingFoldersAreMadeAndTheBuildTreeHasTheLayout) {
    // mkdtemp replaces the X characters in the buffer itself, so it needs the writable data of the
    // string; it returns null on failure.
    std::string tmpl = (fs::temp_directory_path() / "clx_cfg_XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    Config fresh(tmpl + "/Inst/Bin/prog", Locale::Default());
    // All four macro folders are created, together with their missing parents below the temporary
    // folder.
    fresh.EnsureMacroFolders();
    for (const auto* f : {&fresh.ResourceFolder(), &fresh.TempFolder(), &fresh.HelpFolder(),
                          &fresh.DataFolder()})
        EXPECT_TRUE(fs::is_directory(*f)) << *f;
    fs::remove_all(tmpl);

    // The build tree must already hold the folder layout that an installed copy has.
    Config built(std::string(CLX_BUILD_ROOT) + "/Bin/clx", Locale::Default());
    for (const auto* f : {&built.ResourceFolder(), &built.TempFolder(), &built.HelpFolder(),
                          &built.DataFolder()})
        EXPECT_TRUE(fs::is_directory(*f)) << *f;

    // The path of the running program must name this test executable.
    std::string self = RunningProgramPath();
    EXPECT_TRUE(fs::is_regular_file(self)) << self;
    EXPECT_TRUE(self.ends_with("app_tests")) << self;
}

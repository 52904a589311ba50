/*
 * Checks the fixed 4096-byte document header against a hand-written layout table, then exercises
 * its typed access, its text and variant registry, and the tool output records. The layout tests
 * compare each named field's offset, width and type, and check that no two non-bit fields share a
 * byte. The access tests check the byte encodings: little-endian integers, raw doubles,
 * length-prefixed single-byte strings, and bits packed inside a shared bitset. The registry tests
 * push text or typed values in by setting name. A refused value must leave the whole header
 * byte-for-byte unchanged. The last two tests cover how tool records get their defaults and when
 * they are reset.
 */
#include "files/docheader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "platform/datetime.h"

namespace clx {
namespace {

using T = HeaderFieldType;

// One expected header field: the byte where it starts, how many bytes it spans and how it is
// encoded. A Bit entry repeats the offset and width of the bitset it lives in, as cb2rprDays does
// with ProReportColumns at 3170.
struct Layout {
    const char* name;
    uint16_t offset;
    uint16_t width;
    T type;
};

// The record layout as documents store it.
const Layout kLayout[] = {
    {"Signature", 0, 72, T::ShortString},       {"edDob", 72, 8, T::Date},
    {"edDos", 80, 8, T::Date},                   {"cbFirstDayMulti", 89, 1, T::Boolean},
    {"cbLastdayMulti", 90, 1, T::Boolean},       {"cbMiddleDatesAreTo", 91, 1, T::Index},
    {"edChrHdg", 93, 256, T::ShortString},       {"MulDatesText", 349, 256, T::ShortString},
    {"MulFirstStart", 608, 8, T::Date},          {"MulLastEnd", 616, 8, T::Date},
    {"MulTotalDays", 624, 4, T::Int32},          {"cbAgo", 648, 1, T::Boolean},
    {"cbNextEvent", 649, 1, T::Boolean},         {"cbAge", 650, 1, T::Boolean},
    {"cbBand", 651, 1, T::Boolean},              {"cbZone", 652, 1, T::Boolean},
    {"mcal1", 656, 8, T::Date},                  {"lmClipLo", 664, 8, T::Date},
    {"lmClipHi", 672, 8, T::Date},               {"lmSynch", 680, 8, T::Date},
    {"lmFreq", 688, 1, T::Index},                {"lmUnits", 692, 4, T::Int32},
    {"lmAlwaysFirst", 696, 1, T::Boolean},       {"lmAlwaysLast", 697, 1, T::Boolean},
    {"edRcrSeriesTitle", 698, 81, T::ShortString}, {"cbMulRdg", 779, 1, T::Boolean},
    {"MulTotalWeeks", 784, 8, T::Int64},         {"MulTotalYears", 792, 8, T::Int64},
    {"cbChrDayNumbers", 804, 1, T::Boolean},     {"pc1", 816, 4, T::Int32},
    {"RcrSeriesCounter", 820, 4, T::Int32},      {"cbChrFootnote", 824, 1, T::Boolean},
    {"cbCalendar", 832, 1, T::Boolean},          {"cbNotes", 833, 1, T::Boolean},
    {"cbFooter", 834, 1, T::Boolean},            {"cbHeader", 835, 1, T::Boolean},
    {"edPrinterOrientation", 840, 1, T::Index},  {"edMarTop", 848, 8, T::Float},
    {"edMarLeft", 856, 8, T::Float},             {"edMarRight", 864, 8, T::Float},
    {"edMarBottom", 872, 8, T::Float},           {"edUnits", 880, 1, T::Index},
    {"ChrSheet", 1048, 4, T::Int32},             {"cbChrEventNo", 1052, 1, T::Boolean},
    {"cbRcrLongDateFormat", 1134, 1, T::Boolean}, {"cbCalcLongDateFormat", 1135, 1, T::Boolean},
    {"cbMultiLongDateFormat", 1217, 1, T::Boolean}, {"cbUseTime", 1299, 1, T::Boolean},
    {"rgRcrStyle", 1300, 1, T::Index},           {"cbCellLines", 1301, 1, T::Boolean},
    {"cbChrDow", 1302, 1, T::Boolean},           {"cbRowGap", 1303, 1, T::Boolean},
    {"cbBorder", 1304, 1, T::Boolean},           {"cbFootnoteNewPage", 1305, 1, T::Boolean},
    {"cbLandscape", 1306, 1, T::Boolean},        {"cbRcrAmount", 1307, 1, T::Boolean},
    {"lmDayRule", 1308, 1, T::Index},
    {"cbShadeHdg", 1312, 1, T::Boolean},         {"edRcrAmtBal", 1313, 1, T::Index},
    {"cbMulLegend", 1314, 1, T::Boolean},        {"edNumRep", 1316, 4, T::Int32},
    {"ChrDateFormat", 1320, 4, T::Int32},        {"cbChrAutoInsert", 1324, 1, T::Boolean},
    {"edRcrAmount", 1328, 8, T::Float},          {"cbRcrComment", 1336, 1, T::Boolean},
    {"cbInvertSkip", 1593, 1, T::Boolean},       {"SkipFile", 1594, 161, T::ShortString},
    {"sbAstroPlace.Place", 1852, 81, T::ShortString}, {"sbAstroPlace.Lat", 1933, 17, T::ShortString},
    {"sbAstroPlace.Long", 1950, 17, T::ShortString}, {"sbAstroPlace.PlusMinus", 1968, 2, T::Int16},
    {"sbAstroPlace.Hours", 1970, 2, T::Int16},   {"sbAstroPlace.Mins", 1972, 2, T::Int16},
    {"sbAstroPlace.PlaceKey", 1976, 4, T::Int32}, {"sbPlanPlace.Place", 2108, 81, T::ShortString},
    {"sbPlanPlace.PlaceKey", 2232, 4, T::Int32}, {"PlanUkey", 2364, 4, T::Int32},
    {"cbPlanCollate", 2370, 1, T::Boolean},      {"edPlanLocalorCollated", 2371, 1, T::Index},
    {"cbPlanRestrictDate", 2631, 1, T::Boolean}, {"cbPlanRestrictWho", 2632, 1, T::Boolean},
    {"edPlanFrom", 2640, 8, T::Date},            {"edPlanTo", 2648, 8, T::Date},
    {"edPlanSeriesName", 2656, 49, T::ShortString}, {"edCalcMethod", 2705, 1, T::Index},
    {"cbInvertSkipPlan", 2706, 1, T::Boolean},   {"SkipFilePlan", 2707, 161, T::ShortString},
    {"cbDosToday", 2962, 1, T::Boolean},         {"edEasterFirstYear", 2964, 4, T::Int32},
    {"edEasterYears", 2968, 4, T::Int32},        {"edMiscType", 2972, 1, T::Index},
    {"PlanFile", 2973, 161, T::ShortString},     {"cbProRataAMt", 3134, 1, T::Boolean},
    {"edProRataAmt", 3136, 8, T::Float},         {"edProDFrom", 3144, 8, T::Date},
    {"edProDTo", 3152, 8, T::Date},              {"edProAmt", 3160, 8, T::Float},
    {"cbProIncludeFirst", 3168, 1, T::Boolean},  {"cbProIncludeLast", 3169, 1, T::Boolean},
    {"ProReportColumns", 3170, 2, T::BitSet},    {"cb2rprDays", 3170, 2, T::Bit},
    {"ChrZoneHere", 3184, 65, T::ShortString},
};

// The table is checked against the registry one name at a time. The two sizeof checks then pin the
// record sizes, so a field added past the end, or a padding change, fails here.
TEST(DocumentHeaderLayout, EveryNamedFieldSitsAtItsOffset) {
    for (const auto& l : kLayout) {
        SCOPED_TRACE(l.name);
        // ASSERT returns from the whole test, so a name missing from the registry stops the run
        // before the null pointer is dereferenced.
        const HeaderFieldInfo* f = FindHeaderField(l.name);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->offset, l.offset);
        EXPECT_EQ(f->width, l.width);
        EXPECT_EQ(f->type, l.type);
    }
    EXPECT_EQ(sizeof(DocumentHeader), 4096u);
    EXPECT_EQ(sizeof(ToolRecs), 7680u);
}

// This walks the registry itself rather than kLayout, so fields the table omits are checked too,
// such as cb2rprShare and sbPlanPlace.PlusMinus.
TEST(DocumentHeaderLayout, FieldsStayInsideTheRecordAndDoNotOverlap) {
    std::set<int> used;
    std::set<std::string_view> names;
    for (const auto& f : DocumentHeaderFields()) {
        SCOPED_TRACE(f.name);
        EXPECT_TRUE(names.insert(f.name).second) << "duplicate name";
        // Every field must end inside the record; for example ChrZoneHere ends at 3184 + 65 =
        // 3249.
        EXPECT_LE(f.offset + f.width, 4096);
        if (f.type == T::Bit) {
            // A two-byte set holds bits 0 to 8. Bit 8, used by cb2rprDays, is the first bit of the
            // second byte.
            EXPECT_LT(f.bit, 9);
            continue;   // bits share the bytes of their set
        }
        // Each byte may be claimed once; a second claim on a byte means two fields overlap.
        for (int b = f.offset; b < f.offset + f.width; ++b)
            EXPECT_TRUE(used.insert(b).second) << "byte " << b << " used twice";
    }
}

// 0x01020304 at offset 692 puts its low byte 0x04 first and its high byte 0x01 at 695. That is
// little-endian order whatever the host is.
TEST(DocumentHeaderLayout, TypedAccessWritesLittleEndianAtTheOffset) {
    DocumentHeader h;
    h.Set(hdr::lmUnits, 0x01020304);
    EXPECT_EQ(h.bytes[692], 0x04);
    EXPECT_EQ(h.bytes[695], 0x01);
    // -2 in two's complement gives 0xFE in the lowest byte and 0xFF in all seven bytes above it.
    h.Set(hdr::MulTotalWeeks, int64_t{-2});
    EXPECT_EQ(h.bytes[784], 0xFE);
    EXPECT_EQ(h.bytes[791], 0xFF);
    h.Set(hdr::edProAmt, 1.5);
    double d;
    std::memcpy(&d, h.bytes.data() + 3160, 8);
    EXPECT_EQ(d, 1.5);
    // Share is bit 4 and days is bit 8, so together they read as 0x110. Clearing share empties
    // byte 3170 and leaves 1 in byte 3171, which holds bit 8.
    h.Set(hdr::cb2rprShare, true);
    h.Set(hdr::cb2rprDays, true);
    EXPECT_EQ(h.Get(hdr::ProReportColumns), (1u << 4) | (1u << 8));
    h.Set(hdr::cb2rprShare, false);
    EXPECT_EQ(h.bytes[3170], 0);
    EXPECT_EQ(h.bytes[3171], 1);
    h.bytes[779] = 7;   // any non-zero byte reads as ticked
    EXPECT_TRUE(h.Get(hdr::cbMulRdg));
}

// The stored form is a length byte followed by one byte per character. The UTF-8 pair C3 A9 is
// stored as the single byte 0xE9, so the length is 4 characters, not 5 bytes. Reading the field
// converts it back to UTF-8.
TEST(DocumentHeaderLayout, ShortStringsAreLengthByteAndSingleByteCharacters) {
    DocumentHeader h;
    h.bytes[698 + 10] = 0xAA;   // beyond the text: left as it was
    h.Set(hdr::edRcrSeriesTitle, "Caf\xC3\xA9");   // UTF-8 e-acute
    EXPECT_EQ(h.bytes[698], 4);
    EXPECT_EQ(h.bytes[702], 0xE9);
    EXPECT_EQ(h.bytes[708], 0xAA);
    EXPECT_EQ(h.Get(hdr::edRcrSeriesTitle), "Caf\xC3\xA9");

    h.bytes[2656] = 200;   // damaged length: reads at most the capacity
    EXPECT_EQ(h.Get(hdr::edPlanSeriesName).size(), 48u);

    // Capacity is the width minus the length byte, so 81 - 1 = 80 characters fit and 81 are
    // refused.
    EXPECT_THROW(h.Set(hdr::edRcrSeriesTitle, std::string(81, 'x')), HeaderFieldError);
    EXPECT_NO_THROW(h.Set(hdr::edRcrSeriesTitle, std::string(80, 'x')));
    EXPECT_THROW(h.Set(hdr::edRcrSeriesTitle, "\xE2\x82\xAC\xE4\xB8\xAD"), HeaderFieldError);  // CJK

    // The signature uses the same length-prefixed form: a length byte of 8, then the eight
    // letters.
    h.WriteSignature();
    EXPECT_EQ(h.bytes[0], 8);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h.bytes.data() + 1), 8), "Chronlex");
}

// Each skip slot maps to its own invert byte, followed by a length-prefixed name. The calculator
// slot uses 1593 and 1594; the plan slot uses 2706 and 2707.
TEST(DocumentHeaderLayout, SkipReferencesMapToTheInvertByteAndTheName) {
    DocumentHeader h;
    h.SetSkipRef(SkipSlot::Calculator, {true, "<DAT>uk.skx"});
    h.SetSkipRef(SkipSlot::Plan, {false, "<RSC>plan.skx"});
    EXPECT_EQ(h.bytes[1593], 1);
    // "<DAT>uk.skx" is 11 characters, which is the length byte stored here.
    EXPECT_EQ(h.bytes[1594], 11);
    EXPECT_EQ(h.bytes[2706], 0);
    EXPECT_EQ(h.Get(hdr::SkipFilePlan), "<RSC>plan.skx");
    const SkipFileRef calc = h.SkipRef(SkipSlot::Calculator);
    EXPECT_TRUE(calc.invert);
    EXPECT_EQ(calc.fileName, "<DAT>uk.skx");
    // The 161-character name exceeds the 160-character capacity. The whole call is refused before
    // the invert flag is written.
    EXPECT_THROW(h.SetSkipRef(SkipSlot::Plan, {true, std::string(161, 'a')}), HeaderFieldError);
    EXPECT_EQ(h.bytes[2706], 0) << "a refused name leaves the invert flag alone";
}

// Text input is normalised on the way in. Boolean words become 1 or 0, and whole numbers lose
// surrounding spaces while strings keep theirs. An empty date means no date, a date-time gains
// seconds, and the setting name matches regardless of case.
TEST(DocumentHeaderRegistry, TextValuesRoundTrip) {
    DocumentHeader h;
    struct Case { const char* name; const char* in; const char* out; };
    const Case cases[] = {
        {"cbMulRdg", "true", "1"},          {"cbMulRdg", "No", "0"},
        {"lmFreq", "3", "3"},               {"lmUnits", " 12 ", "12"},
        {"MulTotalWeeks", "-123456789012", "-123456789012"},
        {"edProAmt", "1234.56", "1234.56"}, {"edMarTop", "-0.5", "-0.5"},
        {"edProDFrom", "2024-02-29", "2024-02-29"}, {"edProDTo", "", ""},
        {"edDob", "1990-05-17T13:45", "1990-05-17T13:45:00"},
        {"edChrHdg", "  Smith v Jones  ", "  Smith v Jones  "},
        {"cb2rprCalc", "1", "1"},           {"ProReportColumns", "511", "511"},
        {"sbPlanPlace.PlusMinus", "-1", "-1"}, {"edcalcmethod", "5", "5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.in);
        SetHeaderText(h, c.name, c.in);
        EXPECT_EQ(HeaderValueText(h, c.name), c.out);
    }
    // A text date is stored as the encoded date value, the same value Get returns.
    EXPECT_EQ(h.Get(hdr::edProDFrom), EncodeDate(2024, 2, 29));
    EXPECT_EQ(h.Get(hdr::sbPlanPlace_PlusMinus), -1);
}

// Each message names the setting and the rule broken. Ranges are per field: lmUnits takes 1 to
// 9999, lmFreq 0 to 10 and pc1 0 to 12. ChrDateFormat takes the full int32 range, so 3000000000
// fails.
TEST(DocumentHeaderRegistry, BadValuesAreRefusedNamingTheSettingAndChangeNothing) {
    DocumentHeader h;
    h.Set(hdr::lmUnits, 2);
    const std::string longName(49, 'n');
    struct Case { const char* name; const char* value; const char* message; };
    // 2023 is not a leap year, so 2023-02-29 is refused while 2024-02-29 is accepted in the
    // round-trip test.
    const Case cases[] = {
        {"lmUnits", "0", "Setting lmUnits: 0 is out of range 1 to 9999"},
        {"lmUnits", "10000", "Setting lmUnits: 10000 is out of range 1 to 9999"},
        {"lmUnits", "2.5", "Setting lmUnits: \"2.5\" is not a whole number"},
        {"lmFreq", "11", "Setting lmFreq: 11 is out of range 0 to 10"},
        {"cbMulRdg", "maybe", "Setting cbMulRdg: \"maybe\" is not a boolean (use 1 or 0, true or false)"},
        {"cbMulRdg", "2", "Setting cbMulRdg: \"2\" is not a boolean (use 1 or 0, true or false)"},
        {"edProDFrom", "2023-02-29", "Setting edProDFrom: \"2023-02-29\" is not a date (use YYYY-MM-DD, or empty for no date)"},
        {"edProAmt", "1,5", "Setting edProAmt: \"1,5\" is not a number (use a \".\" as the decimal point)"},
        {"edProAmt", "inf", "Setting edProAmt: \"inf\" is not a number (use a \".\" as the decimal point)"},
        {"edPlanSeriesName", longName.c_str(), "Setting edPlanSeriesName: text longer than 48 characters"},
        {"pc1", "13", "Setting pc1: 13 is out of range 0 to 12"},
        {"ChrDateFormat", "3000000000", "Setting ChrDateFormat: 3000000000 is out of range -2147483648 to 2147483647"},
        {"nosuch", "1", "Unknown setting: nosuch"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DocumentHeader before = h;
        try {
            SetHeaderText(h, c.name, c.value);
            ADD_FAILURE() << "accepted " << c.value;
        } catch (const HeaderFieldError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_TRUE(h == before);
    }
}

// The variant entry point checks the value's type against the field. Booleans accept a bool or the
// integer 1, and dates accept whole-day integers but read back as double. Integer fields refuse
// strings and doubles, strings refuse integers, and dates refuse bools and 1e9.
TEST(DocumentHeaderRegistry, TypedValuesAreTypeChecked) {
    DocumentHeader h;
    SetHeaderValue(h, "cbAge", true);
    SetHeaderValue(h, "cbZone", int64_t{1});
    SetHeaderValue(h, "edProDFrom", int64_t{45000});
    SetHeaderValue(h, "edChrHdg", std::string("Heading"));
    EXPECT_EQ(std::get<bool>(GetHeaderValue(h, "cbAge")), true);
    EXPECT_EQ(std::get<bool>(GetHeaderValue(h, "cbZone")), true);
    EXPECT_EQ(std::get<double>(GetHeaderValue(h, "edProDFrom")), 45000.0);
    EXPECT_EQ(std::get<std::string>(GetHeaderValue(h, "edChrHdg")), "Heading");
    EXPECT_THROW(SetHeaderValue(h, "lmUnits", std::string("3")), HeaderFieldError);
    EXPECT_THROW(SetHeaderValue(h, "lmUnits", 3.0), HeaderFieldError);
    EXPECT_THROW(SetHeaderValue(h, "edChrHdg", int64_t{3}), HeaderFieldError);
    EXPECT_THROW(SetHeaderValue(h, "edDob", true), HeaderFieldError);
    EXPECT_THROW(SetHeaderValue(h, "edDob", 1e9), HeaderFieldError);
}

// Default file names are built from the sheet's name: interval and pro-rata here. Index 12 yields
// an empty stem, giving "<TMP>.csv". The tail of the record from byte 330 to 511 stays zero.
TEST(ToolRecTest, DefaultsFollowTheSheetName) {
    const ToolRec r = ToolRec::Defaults(soInterval);
    EXPECT_TRUE(r.Initialised());
    EXPECT_EQ(r.Destination(), 0);
    EXPECT_EQ(r.Delimiter(), 0);
    EXPECT_TRUE(r.FieldNames());
    EXPECT_EQ(r.LaunchBits(), 30);
    EXPECT_TRUE(r.Launch(kLaunchCsv));
    EXPECT_EQ(r.FileName(ToolFile::Csv), "<TMP>interval.csv");
    EXPECT_EQ(r.FileName(ToolFile::Rtf), "<TMP>interval.rtf");
    EXPECT_EQ(r.FileName(ToolFile::Web), "<TMP>interval.htm");
    EXPECT_EQ(r.FileName(ToolFile::Sylk), "<TMP>interval.slk");
    EXPECT_EQ(r.bytes[6], 17);
    EXPECT_EQ(ToolRec::Defaults(soProRata).FileName(ToolFile::Sylk), "<TMP>pro-rata.slk");
    EXPECT_EQ(ToolRec::Defaults(12).FileName(ToolFile::Csv), "<TMP>.csv");
    for (size_t i = 330; i < 512; ++i) ASSERT_EQ(r.bytes[i], 0) << i;
}

// With false, only records never initialised are reset to their defaults: records 0 and 14 are
// reset, and the initialised record 2 keeps its destination and file name. With true, every record
// is reset, including record 2.
TEST(ToolRecTest, OutputRecordRuleResetsOnlyUninitialisedUnlessAll) {
    ToolRecs recs;
    recs[2].SetInitialised(true);
    recs[2].SetDestination(3);
    recs[2].SetFileName(ToolFile::Csv, "/home/x/out.csv");
    ToolRecs kept = recs;
    kept.ApplyOutputRecordRule(false);
    EXPECT_EQ(kept[2], recs[2]);
    EXPECT_EQ(kept[0], ToolRec::Defaults(0));
    EXPECT_EQ(kept[14], ToolRec::Defaults(14));
    recs.ApplyOutputRecordRule(true);
    EXPECT_EQ(recs[2], ToolRec::Defaults(2));
}

}  // namespace
}  // namespace clx

/*
 * Tests the delimited text writer. DelimitedValueText turns one value into text by its field type,
 * the date format and the locale, and DelimitedField adds quotes only when the text would break
 * the line. DelimitedText joins chosen fields of a MemTable into CR LF rows, with an optional name
 * row first. WriteDelimited puts that text in a file. The Interval and Math cases run it over
 * sheet tables whose calculated columns fill in although the rows never set them.
 */
#include "output/delimited.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "platform/fileio.h"
#include "sheets/interval_sheet.h"
#include "sheets/math_sheet.h"

namespace clx {
namespace {

namespace fs = std::filesystem;

TDateTime D(int y, int m, int d) { return EncodeDate(y, m, d); }

// Decimal comma, dot for thousands, semicolon as list separator. With these settings the tests
// expect the currency symbol right after the amount and a leading minus on negatives.
Locale German() {
    Locale l;
    l.language = "de";
    l.country = "DE";
    l.decimalSeparator = ',';
    l.thousandSeparator = '.';
    l.listSeparator = ';';
    l.currencySymbol = "EUR";
    l.currencyFormat = 3;
    l.negCurrencyFormat = 8;
    return l;
}

// One field of every kind the writer tells apart.
class Mixed : public ::testing::Test {
protected:
    // One field of each type the writer handles: the string is 40 wide and the BCD field has size
    // 4.
    Mixed() {
        t.AddField("S", FieldType::String, 40);
        t.AddField("N", FieldType::Integer);
        t.AddField("W", FieldType::SmallInt);
        t.AddField("B", FieldType::Boolean);
        t.AddField("F", FieldType::Float);
        t.AddField("C", FieldType::Currency);
        t.AddField("D", FieldType::Date);
        t.AddField("DT", FieldType::DateTime);
        t.AddField("T", FieldType::Time);
        t.AddField("P", FieldType::BCD, 4);
        t.AddField("M", FieldType::Memo);
        t.AddField("X", FieldType::Blob);
    }
    // Always passes "dd/mm/yyyy", so the format, not the field type, decides whether a time is
    // written.
    std::string Text(const std::string& field, const Value& v, const Locale& loc = Locale::Default()) {
        const FieldDef& def = t.Fields()[static_cast<size_t>(t.FieldIndex(field))];
        return DelimitedValueText(def, v, "dd/mm/yyyy", loc);
    }
    MemTable t{"taMixed"};
};

TEST_F(Mixed, ValueTextByFieldType) {
    struct Case {
        const char* field;
        Value value;
        std::string text;
    };
    // Floats keep up to nine significant digits (1/3 gives 0.333333333). Default-locale currency
    // puts negatives in parentheses. 0.5 + 1/1440 of a day is 12:01. Memo text stays raw, since
    // quoting is left to DelimitedField, and a blob writes nothing.
    const std::vector<Case> cases = {
        {"S", std::string("plain text"), "plain text"},
        {"S", Value{}, ""},
        {"N", int64_t{-42}, "-42"},
        {"W", int64_t{7}, "7"},
        {"B", true, "True"},
        {"B", false, "False"},
        {"B", Value{}, ""},
        {"F", 1.5, "1.5"},
        {"F", 2.0, "2"},
        {"F", 1.0 / 3.0, "0.333333333"},
        {"F", Value{}, ""},
        {"C", 1234.5, "$1,234.50"},
        {"C", -1234.5, "($1,234.50)"},
        {"D", D(2003, 12, 25), "25/12/2003"},
        // The date format passed decides: no time is written.
        {"DT", D(2003, 12, 25) + 0.75, "25/12/2003"},
        {"DT", Value{}, ""},
        {"T", 0.5 + 1.0 / 1440, "12:01:00"},
        // Packed decimals keep their exact digits, trailing zeros dropped.
        {"P", std::string("1.5000"), "1.5"},
        {"P", std::string("-12.0000"), "-12"},
        {"P", std::string("0.0000"), "0"},
        {"M", std::string("line one\r\nline two"), "line one\r\nline two"},
        {"X", std::string("\x01\x02"), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Text(c.field, c.value), c.text) << c.field;
}

TEST_F(Mixed, NumbersFollowTheLocale) {
    const Locale de = German();
    EXPECT_EQ(Text("F", 1.5, de), "1,5");
    EXPECT_EQ(Text("P", std::string("2.2500"), de), "2,25");
    EXPECT_EQ(Text("C", 1234.5, de), "1.234,50EUR");
    EXPECT_EQ(Text("C", -1234.5, de), "-1.234,50EUR");
}

TEST(DelimitedField, QuotesOnlyWhatWouldBreakTheLine) {
    struct Case {
        std::string text, delimiter, written;
    };
    // Text is quoted when it holds the delimiter, a double quote, CR or LF, and inner quotes are
    // doubled. A tab matters only when it is the delimiter.
    const std::vector<Case> cases = {
        {"plain", ",", "plain"},
        {"", ",", ""},
        {"Smith, John", ",", "\"Smith, John\""},
        {"Smith, John", ";", "Smith, John"},
        {"a;b", ";", "\"a;b\""},
        {"say \"no\"", ",", "\"say \"\"no\"\"\""},
        {"two\r\nlines", ",", "\"two\r\nlines\""},
        {"line\nfeed", "\t", "\"line\nfeed\""},
        {"tab\there", "\t", "\"tab\there\""},
        {"tab\there", ",", "tab\there"},
    };
    for (const Case& c : cases) EXPECT_EQ(DelimitedField(c.text, c.delimiter), c.written) << c.text;
}

// ControlPanel takes the locale's list separator. Choices 1 to 3 are comma, semicolon and tab, and
// any other number throws invalid_argument.
TEST(DelimiterText, ChoicesOfTheOutputSettings) {
    const Locale de = German();
    EXPECT_EQ(DelimiterText(CsvDelimiter::ControlPanel, de), ";");
    EXPECT_EQ(DelimiterText(CsvDelimiter::ControlPanel, Locale::Default()), ",");
    EXPECT_EQ(DelimiterText(1, de), ",");
    EXPECT_EQ(DelimiterText(2, de), ";");
    EXPECT_EQ(DelimiterText(3, de), "\t");
    EXPECT_THROW(DelimiterText(4, de), std::invalid_argument);
    EXPECT_THROW(DelimiterText(-1, de), std::invalid_argument);
}

TEST(SplitFieldList, DropsEmptyNames) {
    // Empty names between or after semicolons are dropped, not kept as blank columns.
    EXPECT_EQ(SplitFieldList("A;B;;C;"), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_TRUE(SplitFieldList("").empty());
}

// The Interval sheet's table with its calculations, as the export sees it.
class IntervalExport : public ::testing::Test {
protected:
    // The sheet is built over the table and kept for the fixture's life. The Days, Years and
    // CommentsPlus columns appear in the output although Add never sets them.
    IntervalExport() {
        DefineIntervalFields(taOne);
        ctx.dateEntryFormat = "dd/mm/yyyy";
        sheet = std::make_unique<IntervalSheet>(taOne, ctx);
    }
    void Add(TDateTime from, TDateTime to, bool first, bool last, const std::string& description, int order) {
        taOne.Append();
        taOne.FieldByName("DFrom").SetDateTime(from);
        taOne.FieldByName("DTo").SetDateTime(to);
        taOne.FieldByName("IncludeFirst").SetBoolean(first);
        taOne.FieldByName("IncludeLast").SetBoolean(last);
        taOne.FieldByName("Description").SetString(description);
        taOne.FieldByName("Order").SetInteger(order);
        taOne.Post();
    }
    std::string Csv(bool names, const std::string& delimiter = ",", const Locale& loc = Locale::Default()) {
        return DelimitedText(taOne, IntervalCsvFields(), names, delimiter, "dd/mm/yyyy", loc);
    }

    MemTable taOne{"taOne"};
    SheetContext ctx;
    std::unique_ptr<IntervalSheet> sheet;
};

// January 1 to 31 with both ends included gives 31 days. Christmas with its first day left out and
// its last day included gives 1 day. Every row, the last one too, ends in CR LF.
TEST_F(IntervalExport, HeaderRowsAndLineEnds) {
    Add(D(2001, 1, 1), D(2001, 1, 31), true, true, "January", 1);
    Add(D(2003, 12, 25), D(2003, 12, 25), false, true, "Christmas", 2);
    const std::string csv = Csv(true);
    EXPECT_EQ(csv,
              "DFrom,IncludeFirst,DTo,IncludeLast,Days,Years,Description,CommentsPlus\r\n"
              "01/01/2001,True,31/01/2001,True,31,0.0821,January,From Monday 1 January 2001 until Wednesday 31 "
              "January 2001 is 31 days or 4 weeks and 3 days or 0.082 years inclusive using normal method.\r\n"
              "25/12/2003,False,25/12/2003,True,1,0.0027,Christmas,From Thursday 25 December 2003 until Thursday 25 "
              "December 2003 is 1 day or 0.002 years inclusive using normal method.\r\n");
    // Without names the rows alone.
    EXPECT_EQ(Csv(false), csv.substr(csv.find("\r\n") + 2));
}

TEST_F(IntervalExport, EmptyTableWritesOnlyTheNames) {
    EXPECT_EQ(Csv(true), "DFrom,IncludeFirst,DTo,IncludeLast,Days,Years,Description,CommentsPlus\r\n");
    EXPECT_EQ(Csv(false), "");
}

// With a comma delimiter the comma in the name forces quotes. In both cases the inner quotes are
// doubled.
TEST_F(IntervalExport, ValuesHoldingTheDelimiterStayOneValue) {
    Add(D(2001, 1, 1), D(2001, 1, 31), true, true, "Smith, \"the elder\"", 1);
    const std::string csv = Csv(false);
    EXPECT_NE(csv.find(",\"Smith, \"\"the elder\"\"\",From Monday"), std::string::npos) << csv;
    // With the semicolon its double quotes alone make it quoted.
    const std::string semi = Csv(false, ";");
    EXPECT_NE(semi.find(";\"Smith, \"\"the elder\"\"\";From Monday"), std::string::npos) << semi;
}

// The German decimal comma in Years is quoted only when a comma delimits.
TEST_F(IntervalExport, DecimalCommaIsQuotedWhenCommaDelimits) {
    Add(D(2001, 1, 1), D(2001, 1, 31), true, true, "x", 1);
    const std::string csv = Csv(false, ",", German());
    EXPECT_NE(csv.find(",31,\"0,0821\",x,"), std::string::npos) << csv;
    EXPECT_NE(Csv(false, ";", German()).find(";31;0,0821;x;"), std::string::npos);
}

// The export posts the open edit, so "edited" is written. It leaves the table browsing on the same
// record.
TEST_F(IntervalExport, PostsAPendingEditAndKeepsTheCurrentRow) {
    Add(D(2001, 1, 1), D(2001, 1, 31), true, true, "first", 1);
    Add(D(2001, 2, 1), D(2001, 2, 28), true, true, "second", 2);
    taOne.First();
    const uint64_t current = taOne.RecordId();
    taOne.Edit();
    taOne.FieldByName("Description").SetString("edited");
    const std::string csv = Csv(false);
    EXPECT_NE(csv.find(",edited,"), std::string::npos);
    EXPECT_EQ(taOne.State(), TableState::Browse);
    EXPECT_EQ(taOne.RecordId(), current);
}

// MathCsvFields names fields taMth lacks, and these are skipped without error. January 31 plus one
// month gives February 28 in 2001, a year that is not a leap year.
TEST(MathExport, NamesTheTableLacksAreLeftOut) {
    MemTable taMth{"taMth"};
    DefineMathFields(taMth);
    SheetContext ctx;
    MathSheet sheet(taMth, ctx);
    taMth.Append();
    taMth.FieldByName("DFrom").SetDateTime(D(2001, 1, 31));
    taMth.FieldByName("Months").SetInteger(1);
    taMth.FieldByName("Description").SetString("one month");
    taMth.Post();
    EXPECT_EQ(DelimitedText(taMth, MathCsvFields(), true, ",", "dd/mm/yyyy", Locale::Default()),
              "DFrom,Days,Months,Years,DTo,Description\r\n31/01/2001,0,1,0,28/02/2001,one month\r\n");
}

class WriteDelimitedFile : public ::testing::Test {
protected:
    // The folder is named by process id. The table holds one row, "Ann".
    WriteDelimitedFile() {
        dir = fs::temp_directory_path() / ("clx_delimited_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        t.AddField("Name", FieldType::String, 20);
        t.Append();
        t.FieldByName("Name").SetString("Ann");
        t.Post();
    }
    ~WriteDelimitedFile() override { fs::remove_all(dir); }
    static std::string Read(const fs::path& p) {
        // Binary mode keeps the CR LF line ends exactly as written.
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir;
    MemTable t{"t"};
};

TEST_F(WriteDelimitedFile, ReplacesTheFileAtOnce) {
    const fs::path file = dir / "out.csv";
    { std::ofstream(file) << "an older and much longer content\n"; }
    // The unknown name Missing is skipped. The longer old content must leave no trailing bytes.
    WriteDelimited(t, file, "Name;Missing", true, ",", "dd/mm/yyyy", Locale::Default());
    EXPECT_EQ(Read(file), "Name\r\nAnn\r\n");
    // Only the output file is left in the folder, so no temporary file remains beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(WriteDelimitedFile, AFailedWriteIsReported) {
    // A write into a folder that does not exist throws FileError.
    EXPECT_THROW(WriteDelimited(t, dir / "no such folder" / "out.csv", "Name", true, ",", "dd/mm/yyyy",
                                Locale::Default()),
                 FileError);
}

}  // namespace
}  // namespace clx

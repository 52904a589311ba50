#include "sheets/grid_edit.h"

#include <gtest/gtest.h>

#include "platform/datetime.h"
#include "sheets/grid_text.h"

namespace clx {
namespace {

Locale German() {
    Locale l;
    l.shortDateFormat = "dd.MM.yyyy";
    l.dateSeparator = '.';
    l.decimalSeparator = ',';
    l.thousandSeparator = '.';
    l.currencySymbol = "€";
    return l;
}

// What a typed text stores, or the refusal's message.
struct Typed {
    FieldType type;
    std::string format;   // the column's display format
    std::string text;
    Value stored;         // when it reads
    std::string refusal;  // when it does not: a part of the message
};

TEST(GridEdit, TypedCellsReadAsTheColumnSaysOrAreRefusedNamingIt) {
    const Value none;
    const std::vector<Typed> us = {
        // Dates in the column's entry format, or the short date format when the display
        // format names days or months; ISO reads everywhere; blank clears.
        {FieldType::Date, "mm/dd/yyyy", "02/29/2024", EncodeDate(2024, 2, 29), ""},
        {FieldType::Date, "dd/mm/yyyy", "29/02/2024", EncodeDate(2024, 2, 29), ""},
        {FieldType::Date, "yyyy-mm-dd", "2024-02-29", EncodeDate(2024, 2, 29), ""},
        {FieldType::Date, "ddd d mmm yyyy", "2/29/2024", EncodeDate(2024, 2, 29), ""},
        {FieldType::Date, "dd/mm/yyyy", "02/29/2024", none, "\"02/29/2024\" is not a date. Type the date as dd/mm/yyyy."},
        {FieldType::Date, "mm/dd/yyyy", "02/30/2023", none, "is not a date"},
        {FieldType::DateTime, "", "tomorrow", none, "Type the date as M/d/yyyy."},
        {FieldType::Date, "mm/dd/yyyy", "   ", none, ""},
        // Money as it is shown: symbol, grouping, brackets for a negative amount.
        {FieldType::Currency, "", "$2,000.50", 2000.5, ""},
        {FieldType::Currency, "", "($1,234.00)", -1234.0, ""},
        {FieldType::Currency, "", "-$5", -5.0, ""},
        {FieldType::Currency, "", "1 000", 1000.0, ""},
        {FieldType::Currency, "", "$", none, "is not a number"},
        {FieldType::Float, "", "12abc", none, "Column: \"12abc\" is not a number."},
        {FieldType::Float, "", "1.5e3", 1500.0, ""},
        {FieldType::BCD, "", "1,5", 15.0, ""},
        {FieldType::Float, "", "", none, ""},
        // Whole numbers refuse fractions.
        {FieldType::Integer, "", "42", int64_t{42}, ""},
        {FieldType::Integer, "", "1,000", int64_t{1000}, ""},
        {FieldType::Integer, "", "1.5", none, "\"1.5\" is not a whole number."},
        {FieldType::SmallInt, "", "12abc", none, "\"12abc\" is not a number."},
        // Times, booleans, texts kept as typed.
        {FieldType::Time, "", "1:30 PM", 13.5 / 24, ""},
        {FieldType::Time, "", "noon", none, "is not a time of day"},
        {FieldType::Boolean, "", "yes", true, ""},
        {FieldType::Boolean, "", "maybe", none, "\"maybe\" is neither True nor False."},
        {FieldType::String, "", "  as typed ", std::string("  as typed "), ""},
        {FieldType::String, "", "", std::string(), ""},
    };
    for (const Typed& c : us) {
        const GridColumn column = GridColumn::Of("Field", "The~Column", 10, c.format);
        const std::string what = c.text + " as " + std::to_string(static_cast<int>(c.type));
        if (c.refusal.empty()) {
            EXPECT_EQ(GridCellValue(column, c.type, CellEntry::Typed(c.text), Locale::Default()), c.stored) << what;
            continue;
        }
        try {
            GridCellValue(column, c.type, CellEntry::Typed(c.text), Locale::Default());
            ADD_FAILURE() << what << " was taken";
        } catch (const TableError& e) {
            const std::string m = e.what();
            EXPECT_EQ(m.rfind("The Column: ", 0), 0u) << m;   // the column the person typed in
            EXPECT_NE(m.find(c.refusal), std::string::npos) << m;
        }
    }

    // Another locale: its decimal comma, grouping point, symbol and date order.
    const Locale de = German();
    const GridColumn plain = GridColumn::Of("Field", "Betrag", 10);
    EXPECT_EQ(GridCellValue(plain, FieldType::Currency, CellEntry::Typed("1.234,50 €"), de), Value(1234.5));
    EXPECT_EQ(GridCellValue(plain, FieldType::Date, CellEntry::Typed("29.02.2024"), de), Value(EncodeDate(2024, 2, 29)));
    EXPECT_THROW(GridCellValue(plain, FieldType::Float, CellEntry::Typed("12abc"), de), TableError);

    // A lookup column takes one of its choices by text or value; a text column with a list
    // takes any text.
    GridColumn kind = GridColumn::Of("Kind", "Kind", 8);
    kind.pickList = {{"Court", 1}, {"Client", 2}};
    EXPECT_EQ(GridCellValue(kind, FieldType::Integer, CellEntry::Typed("Client"), de), Value(int64_t{2}));
    EXPECT_EQ(GridCellValue(kind, FieldType::Integer, CellEntry::Chosen(1), de), Value(int64_t{1}));
    EXPECT_THROW(GridCellValue(kind, FieldType::Integer, CellEntry::Typed("Clerk"), de), TableError);
    EXPECT_EQ(GridCellValue(kind, FieldType::String, CellEntry::Typed("Clerk"), de), Value(std::string("Clerk")));
}

TEST(GridEdit, OneNumberReaderForGridsAndNumberFields) {
    const Locale us = Locale::Default();
    for (const char* bad : {"12abc", "abc", "1.2.3", "--1", "()", "1e", "$$"})
        EXPECT_FALSE(ReadTypedNumber(bad, us)) << bad;
    EXPECT_EQ(ReadTypedNumber(" (1,234.5) ", us), -1234.5);
    // A stored text that is not wholly a number is no number either.
    EXPECT_FALSE(ValueNumber(Value(std::string("12abc"))));
    EXPECT_EQ(ValueNumber(Value(std::string("12.5000"))), 12.5);
}

TEST(GridEdit, TheEditorStartsWithTheTextItCanReadBack) {
    const Locale us = Locale::Default();
    const GridColumn due = GridColumn::Of("Due", "Due", 10, "ddd mm/dd/yyyy");
    EXPECT_EQ(GridEditText(due, FieldType::Date, EncodeDate(2024, 3, 5), us), "3/5/2024");
    const GridColumn amount = GridColumn::Of("Amount", "Amount", 10);
    EXPECT_EQ(GridEditText(amount, FieldType::Currency, 1234.5, us), "1234.5");
    EXPECT_EQ(GridCellValue(amount, FieldType::Currency, CellEntry::Typed("1234.5"), us), Value(1234.5));
    EXPECT_EQ(GridEditText(amount, FieldType::Currency, Value{}, us), "");
}

// The editing rules over a table: a cell typed into a row opens it; a cell that does not read
// drops the edit it opened and shows why; a tick posts at once; a refused post keeps the row.
TEST(GridEdit, TypingOpensTheRowAndARefusalLeavesTheTableAsItWas) {
    MemTable t{"Steps"};
    t.AddField("Name", FieldType::String, 20);
    t.AddField("Days", FieldType::Integer);
    t.AddField("Done", FieldType::Boolean);
    t.AppendRaw({std::string("File"), int64_t{3}, false});
    t.AppendRaw({std::string("Serve"), int64_t{5}, false});
    t.First();
    std::vector<std::string> shown;
    const ShowMessage show = [&](const std::string& m) { shown.push_back(m); };
    const GridColumn days = GridColumn::Of("Days", "Days", 5);
    const Locale loc = Locale::Default();

    EXPECT_FALSE(GridWriteCell(t, 1, days, 1, CellEntry::Typed("1.5"), loc, show));
    EXPECT_EQ(shown, std::vector<std::string>{"Days: \"1.5\" is not a whole number."});
    EXPECT_EQ(t.State(), TableState::Browse) << "the edit opened for the cell is dropped";
    EXPECT_EQ(t.RowValues(1)[1], Value(int64_t{5}));

    EXPECT_TRUE(GridWriteCell(t, 1, days, 1, CellEntry::Typed("8"), loc, show));
    EXPECT_EQ(t.State(), TableState::Edit);
    EXPECT_EQ(t.RecNo(), 2);
    // A bad cell in the open row keeps what was typed before it.
    EXPECT_FALSE(GridWriteCell(t, 1, days, 1, CellEntry::Typed("x"), loc, show));
    EXPECT_EQ(t.State(), TableState::Edit);
    EXPECT_EQ((*t.EditValues())[1], Value(int64_t{8}));

    // Leaving the row posts it; a refused post keeps it open and current.
    t.handlers.beforePost = [](MemTable& m) {
        if (m.FieldByName("Days").AsInteger() > 7) throw TableError("At most a week.");
    };
    EXPECT_FALSE(GridSelectRow(t, 0, show));
    EXPECT_EQ(shown.back(), "At most a week.");
    EXPECT_EQ(t.RecNo(), 2);
    GridCancel(t);
    t.handlers.beforePost = nullptr;

    const GridColumn done = GridColumn::Of("Done", "Done", 4);
    EXPECT_TRUE(GridWriteCell(t, 0, done, 2, CellEntry::Ticked(true), loc, show));
    EXPECT_EQ(t.State(), TableState::Browse) << "a tick is posted at once";
    EXPECT_EQ(t.RowValues(0)[2], Value(true));
    EXPECT_TRUE(GridPost(t, show));
}

}  // namespace
}  // namespace clx

/*
 * Exercises the in-memory table through its public calls and checks the observable results: value
 * conversion on each field type, cursor movement, record numbers and ids, edit states with their
 * handler order, calculated fields, filtering, sorting, handler suspension, observer notifications
 * and bulk loading. Most tests build a table with the helpers below, then drive it with
 * Append/Edit/Post/Cancel/Delete and read rows back through RowValues or the current record.
 * Handlers live in the table's handlers member and observers are attached with AddObserver, so
 * each test installs them before the calls whose effects it checks.
 */
#include "platform/memtable.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace clx;

namespace {

// Name, N and a calculated Twice = N * 2 when a calc handler is installed.
void MakeSimple(MemTable& t) {
    // Column order matters to the helpers: Name is column 0, read by Names, and Twice is column 2,
    // read through RowValues in the calculation tests. Twice stays null unless a test installs
    // onCalcFields.
    t.AddField("Name", FieldType::String, 10);
    t.AddField("N", FieldType::Integer);
    t.AddField("Twice", FieldType::Integer, 0, FieldKind::Calculated);
}

// One full insert cycle. Post runs the post handlers and the calculation, and in a sorted table it
// moves the row to its sorted place, so afterwards the current row need not be the last one.
void Add(MemTable& t, const std::string& name, int64_t n) {
    t.Append();
    t.FieldByName("Name").SetString(name);
    t.FieldByName("N").SetInteger(n);
    t.Post();
}

// Walks the visible rows by display index, so filtering and sorting show in the result. Index 0 of
// the variant is the alternative that a default-constructed Value holds, and the tests use it as
// null.
std::vector<std::string> Names(MemTable& t) {
    std::vector<std::string> out;
    for (int i = 0; i < t.RecordCount(); ++i) {
        const Value& v = t.RowValues(i)[0];
        out.push_back(v.index() == 0 ? "<null>" : std::get<std::string>(v));
    }
    return out;
}

std::string CurName(MemTable& t) { return t.FieldByName("Name").AsString(); }

// Counts each notification kind separately, so a test can check how many of each reached one view.
struct Counter : TableObserver {
    int data = 0, record = 0, scrolled = 0, state = 0;
    void DataChanged(MemTable&) override { ++data; }
    void RecordChanged(MemTable&, int) override { ++record; }
    void Scrolled(MemTable&) override { ++scrolled; }
    void StateChanged(MemTable&) override { ++state; }
};

}  // namespace

// ---- values --------------------------------------------------------------------------------

TEST(MemTableValues, SettersNormaliseToTheFieldType) {
    // The BCD field B takes no size and the cases show it keeps four places, while B2 keeps two.
    MemTable t("taV");
    t.AddField("S", FieldType::String, 5);
    t.AddField("B2", FieldType::BCD, 2);
    t.AddField("B", FieldType::BCD);  // 4 places
    t.AddField("D", FieldType::Date);
    t.AddField("T", FieldType::Time);
    t.AddField("DT", FieldType::DateTime);
    t.AddField("Small", FieldType::SmallInt);
    t.AddField("Flag", FieldType::Boolean);
    t.Append();
    // Each case is written through SetValue and read back as text. Text is cut to the field width
    // in characters. BCD rounds half away from zero, so 1.005 gives 1.01 and -9.995 gives -10.00.
    // A result that rounds to zero, such as -0.001, prints without a sign.
    struct Case { const char* field; Value in; std::string out; };
    const Case cases[] = {
        {"S", std::string("abcdefgh"), "abcde"},
        {"S", std::string("\xc3\xa9t\xc3\xa9 ok"), "\xc3\xa9t\xc3\xa9 o"},  // five characters, not bytes
        {"B2", std::string("1.005"), "1.01"},
        {"B2", 2.675, "2.68"},
        {"B2", std::string("-0.001"), "0.00"},
        {"B2", std::string("-9.995"), "-10.00"},
        {"B2", std::string("1e3"), "1000.00"},
        {"B2", int64_t{-7}, "-7.00"},
        {"B", std::string(" 12.3 "), "12.3000"},
        {"B", 0.1, "0.1000"},
        {"D", 45000.75, "2023-03-15"},
        {"D", std::string("2024-02-29"), "2024-02-29"},
        {"T", 45000.75, "18:00:00"},
        {"T", -1.25, "06:00:00"},
        {"DT", std::string("2024-02-29 13:45:10"), "2024-02-29 13:45:10"},
        {"Small", std::string("-32768"), "-32768"},
        {"Flag", std::string("yes"), "True"},
        {"Flag", int64_t{0}, "False"},
    };
    for (const auto& c : cases) {
        // Several cases share one field, so the trace names the field for any failing check.
        SCOPED_TRACE(c.field);
        t.FieldByName(c.field).SetValue(c.in);
        EXPECT_EQ(t.FieldByName(c.field).AsString(), c.out);
    }
    // Date keeps only the whole part of a date-time number and Time only the fraction: 45000.75
    // reads back as 45000.0 and 0.75. The Time case for -1.25 gives 0.25 of a day, which is
    // 06:00:00.
    t.FieldByName("D").SetDateTime(45000.75);
    EXPECT_EQ(t.FieldByName("D").AsFloat(), 45000.0);
    t.FieldByName("T").SetDateTime(45000.75);
    EXPECT_EQ(t.FieldByName("T").AsFloat(), 0.75);
    t.FieldByName("B2").SetString("  ");
    // Only non-text fields are cleared by blank text. A String field would store the spaces.
    EXPECT_TRUE(t.FieldByName("B2").IsNull());  // blank text clears a non-text field
}

TEST(MemTableValues, BadValuesAreRefusedWithTheFieldName) {
    // Each bad case must throw TableError with the field name in single quotes and leave the field
    // null. This holds because every case writes into the same fresh appended row, so no earlier
    // value can linger.
    MemTable t("taV");
    t.AddField("N", FieldType::Integer);
    t.AddField("Small", FieldType::SmallInt);
    t.AddField("W", FieldType::Word);
    t.AddField("F", FieldType::Float);
    t.AddField("B", FieldType::BCD, 2);
    t.AddField("D", FieldType::Date);
    t.AddField("Flag", FieldType::Boolean);
    t.Append();
    struct Case { const char* field; Value in; };
    // 1 << 40 is beyond the Integer field, 32768 is one past SmallInt, -1 is below Word, and
    // 2023-02-29 is not a real date.
    const Case cases[] = {
        {"N", std::string("12x")},       {"N", std::string("1.5")},   {"N", int64_t{1} << 40},
        {"Small", int64_t{32768}},       {"W", int64_t{-1}},          {"F", std::string("abc")},
        {"F", std::numeric_limits<double>::quiet_NaN()},              {"B", std::string("1.2.3")},
        {"B", std::string("1e40")},      {"D", std::string("2023-02-29")}, {"D", 3e6},
        {"Flag", std::string("maybe")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        try {
            t.FieldByName(c.field).SetValue(c.in);
            ADD_FAILURE() << "accepted";
        } catch (const TableError& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("'") + c.field + "'"), std::string::npos) << e.what();
        }
        EXPECT_TRUE(t.FieldByName(c.field).IsNull());
    }
    // An unknown field name throws from the lookup itself. After Cancel the table is in browse, so
    // a setter refuses even on a field that exists.
    EXPECT_THROW(t.FieldByName("Missing"), TableError);
    t.Cancel();
    EXPECT_THROW(t.FieldByName("N").SetInteger(1), TableError);  // browse state
}

// Each post fills Key with one more than the largest key held. So a raw row carrying 10 makes the
// next post 11, and a raw row with a null key is numbered 12 on arrival. Key is refused even in
// edit state.
TEST(MemTableValues, AutoIncNumbersNewRowsFromTheMaximum) {
    MemTable t;
    t.AddField("Key", FieldType::AutoInc);
    t.AddField("X", FieldType::Integer);
    for (int i = 0; i < 3; ++i) { t.Append(); t.Post(); }
    EXPECT_EQ(t.FieldByName("Key").AsInteger(), 3);
    t.Edit();
    EXPECT_THROW(t.FieldByName("Key").SetInteger(9), TableError);
    t.Cancel();
    t.AppendRaw({int64_t{10}, Value{}});
    t.Append();
    t.Post();
    EXPECT_EQ(t.FieldByName("Key").AsInteger(), 11);
    t.AppendRaw({Value{}, Value{}});  // a loader without a number gets one
    t.Last();
    EXPECT_EQ(t.FieldByName("Key").AsInteger(), 12);
}

// ---- navigation, record numbers, ids ------------------------------------------------------------

TEST(MemTableNavigation, BofEofLikeTheClassicDataset) {
    // On an empty table both flags are set and RecNo is 0. With rows, RecNo is 1-based. Prior at
    // the first row and MoveBy past either end clamp and set the flag. Next at the last row sets
    // Eof but leaves RecNo at 3, which is why the First/!Eof/Next loop visits each row exactly
    // once.
    MemTable t;
    MakeSimple(t);
    EXPECT_TRUE(t.Bof() && t.Eof());
    t.First();
    EXPECT_TRUE(t.Bof() && t.Eof());
    EXPECT_EQ(t.RecNo(), 0);
    t.Next();
    EXPECT_TRUE(t.Eof());
    for (auto n : {"a", "b", "c"}) Add(t, n, 1);
    t.First();
    EXPECT_TRUE(t.Bof());
    EXPECT_FALSE(t.Eof());
    t.Prior();
    EXPECT_TRUE(t.Bof());
    EXPECT_EQ(t.RecNo(), 1);
    std::vector<std::string> seen;
    for (t.First(); !t.Eof(); t.Next()) seen.push_back(CurName(t));
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(t.RecNo(), 3);  // Next at the last row stays there
    t.MoveBy(-10);
    EXPECT_TRUE(t.Bof());
    EXPECT_EQ(t.RecNo(), 1);
    t.MoveBy(1);
    EXPECT_FALSE(t.Bof() || t.Eof());
    // Only 1 to RecordCount are accepted, so 4 is out of range for three rows.
    EXPECT_THROW(t.SetRecNo(4), TableError);
    t.SetRecNo(3);
    EXPECT_EQ(CurName(t), "c");
}

TEST(MemTableNavigation, DeletingInALoopEndsAtEof) {
    MemTable t;
    MakeSimple(t);
    for (int i = 1; i <= 6; ++i) Add(t, "r" + std::to_string(i), i);
    t.First();
    // Delete already makes the next row current, so the loop calls Next only when it keeps a row.
    // Calling both would skip the row after each deleted one.
    while (!t.Eof()) {
        if (t.FieldByName("N").AsInteger() % 2 == 0) t.Delete();
        else t.Next();
    }
    EXPECT_EQ(Names(t), (std::vector<std::string>{"r1", "r3", "r5"}));
    t.SetRecNo(2);
    t.Delete();
    EXPECT_EQ(CurName(t), "r5");  // the next row becomes current
    EXPECT_FALSE(t.Eof());
    // Deleting the last row makes its predecessor current and sets Eof. Deleting the only
    // remaining row leaves both flags set, and a further Delete throws.
    t.Delete();  // the last row: its predecessor becomes current and Eof is set
    EXPECT_EQ(CurName(t), "r1");
    EXPECT_TRUE(t.Eof());
    t.Delete();
    EXPECT_TRUE(t.IsEmpty() && t.Bof() && t.Eof());
    EXPECT_THROW(t.Delete(), TableError);
}

TEST(MemTableRecords, RecordNumbersAndIdsStayWithTheirRows) {
    MemTable t;
    MakeSimple(t);
    std::vector<int64_t> numbersInNewRecord;
    // The handler reads RecordNumber during onNewRecord, so a number is assigned before the row is
    // posted. The three adds yield 1, 2 and 3.
    t.handlers.onNewRecord = [&](MemTable& m) { numbersInNewRecord.push_back(m.RecordNumber()); };
    for (auto n : {"c", "a", "b"}) Add(t, n, 0);
    EXPECT_EQ(numbersInNewRecord, (std::vector<int64_t>{1, 2, 3}));
    t.First();
    const uint64_t idC = t.RecordId();
    t.Next();
    const uint64_t idA = t.RecordId();
    // The deleted row took number 2 and its id with it. The next add gets 4, and its id differs
    // from the deleted one.
    t.Delete();  // "a", number 2
    Add(t, "d", 0);
    EXPECT_EQ(t.RecordNumber(), 4);  // numbers are not reused in a session
    const uint64_t idD = t.RecordId();
    EXPECT_NE(idD, idA);
    t.SetSortField("Name");
    EXPECT_EQ(Names(t), (std::vector<std::string>{"b", "c", "d"}));
    // Ids follow a row through re-sorting. After sorting by Name, c still carries number 1, and
    // the deleted row's id can no longer be found.
    ASSERT_TRUE(t.GotoRecordId(idC));
    EXPECT_EQ(CurName(t), "c");
    EXPECT_EQ(t.RecordNumber(), 1);
    EXPECT_FALSE(t.GotoRecordId(idA));
    // Renumbering follows the current sorted order b, c, d, so c becomes 2. The descending sort on
    // kRecordNumberField then gives d, c, b.
    t.RenumberRecords();  // stored order is now b, c, d
    EXPECT_EQ(t.RecordNumber(), 2);
    t.SetSortField(kRecordNumberField, true);
    EXPECT_EQ(Names(t), (std::vector<std::string>{"d", "c", "b"}));
    t.EmptyTable();
    t.SetSortField("");
    t.AppendRaw({std::string("x"), int64_t{0}});
    t.First();
    // EmptyTable restarts record numbers at 1 but not ids, so the new row's id is above every
    // earlier id.
    EXPECT_EQ(t.RecordNumber(), 1);  // an emptied table numbers from 1 again, as after a load
    EXPECT_GT(t.RecordId(), idD);    // ids never come back
}

// ---- states and events ------------------------------------------------------------------------

class MemTableEvents : public ::testing::Test {
protected:
    void SetUp() override {
        MakeSimple(t);
        Add(t, "a", 1);
        Add(t, "b", 2);
        // Each logged name gets "/browse" when its handler runs in browse state, so the log shows
        // which handlers fire before an edit state begins or after it ends. The two rows were
        // added before any handler was installed, so the log starts empty.
        auto log = [this](const char* name) {
            return [this, name](MemTable& m) {
                std::string s = name;
                if (m.State() == TableState::Browse) s += "/browse";
                events.push_back(s);
            };
        };
        t.handlers.beforeInsert = log("beforeInsert");
        // Sets a default N on every new row. The insert tests rely on it: a new row shows N as 100
        // before the user types anything.
        t.handlers.onNewRecord = [this](MemTable& m) {
            events.push_back("onNewRecord");
            m.FieldByName("N").SetInteger(100);  // a default
        };
        t.handlers.afterInsert = log("afterInsert");
        t.handlers.beforePost = log("beforePost");
        t.handlers.afterPost = log("afterPost");
        t.handlers.beforeDelete = log("beforeDelete");
        t.handlers.afterDelete = log("afterDelete");
        t.handlers.afterCancel = log("afterCancel");
        t.handlers.onCalcFields = [this](MemTable& m) {
            events.push_back("calc");
            if (!m.FieldByName("N").IsNull())
                m.FieldByName("Twice").SetInteger(m.FieldByName("N").AsInteger() * 2);
        };
        t.First();
    }
    MemTable t{"taE"};
    std::vector<std::string> events;
};

// The expected log traces the calls in turn. Append fires beforeInsert in browse, then
// onNewRecord, the calculation and afterInsert inside insert state. Post fires beforePost and the
// calculation, then afterPost back in browse. Edit logs nothing. Cancel restores N to 100 and logs
// afterCancel. Delete logs before and after in browse.
TEST_F(MemTableEvents, OrderOfEventsAndStates) {
    t.Append();
    EXPECT_EQ(t.State(), TableState::Insert);
    EXPECT_EQ(t.FieldByName("N").AsInteger(), 100);
    t.FieldByName("Name").SetString("c");
    t.Post();
    EXPECT_EQ(t.State(), TableState::Browse);
    EXPECT_EQ(CurName(t), "c");
    EXPECT_EQ(t.FieldByName("Twice").AsInteger(), 200);
    t.Edit();
    EXPECT_EQ(t.State(), TableState::Edit);
    t.FieldByName("N").SetInteger(5);
    t.Cancel();
    EXPECT_EQ(t.FieldByName("N").AsInteger(), 100);
    t.Delete();
    EXPECT_EQ(events, (std::vector<std::string>{"beforeInsert/browse", "onNewRecord", "calc", "afterInsert",
                                                "beforePost", "calc", "afterPost/browse", "afterCancel/browse",
                                                "beforeDelete/browse", "afterDelete/browse"}));
    EXPECT_EQ(Names(t), (std::vector<std::string>{"a", "b"}));
}

TEST_F(MemTableEvents, InsertGoesBeforeTheCurrentRowAndDeleteInInsertStateCancels) {
    t.Last();
    // In an unsorted table Insert places the new row before the current one. With b current, mid
    // lands between a and b and becomes RecNo 2.
    t.Insert();
    t.FieldByName("Name").SetString("mid");
    t.Post();
    EXPECT_EQ(Names(t), (std::vector<std::string>{"a", "mid", "b"}));
    EXPECT_EQ(t.RecNo(), 2);
    t.Insert();
    // Delete of a row not yet posted acts as Cancel. The count stays 3 and the last event is
    // afterCancel, with no delete events.
    t.Delete();
    EXPECT_EQ(t.State(), TableState::Browse);
    EXPECT_EQ(t.RecordCount(), 3);
    EXPECT_EQ(events.back(), "afterCancel/browse");
}

TEST_F(MemTableEvents, ARefusalInAnyHandlerLeavesTheTableAsItWas) {
    struct Case {
        const char* name;
        std::function<void(MemTable&)> arrange;  // installs the refusing handler
        std::function<void(MemTable&)> act;
        TableState stateAfter;
    };
    // The refusing handler also scribbles on the buffer when one exists. The check that Name is
    // not "spoilt" afterwards proves that a handler's own writes are rolled back.
    auto refuse = [](MemTable& m) {
        if (m.State() != TableState::Browse) m.FieldByName("Name").SetString("spoilt");
        throw TableError("You are not allowed to delete this record!");
    };
    const Case cases[] = {
        {"beforeInsert", [&](MemTable& m) { m.handlers.beforeInsert = refuse; }, [](MemTable& m) { m.Append(); },
         TableState::Browse},
        {"onNewRecord", [&](MemTable& m) { m.handlers.onNewRecord = refuse; }, [](MemTable& m) { m.Append(); },
         TableState::Browse},
        {"beforePost in edit", [&](MemTable& m) { m.handlers.beforePost = refuse; },
         [](MemTable& m) { m.Edit(); m.FieldByName("N").SetInteger(7); m.Post(); }, TableState::Edit},
        {"beforePost in insert", [&](MemTable& m) { m.handlers.beforePost = refuse; },
         [](MemTable& m) { m.Append(); m.FieldByName("N").SetInteger(7); m.Post(); }, TableState::Insert},
        {"calc on post", [&](MemTable& m) { m.handlers.onCalcFields = [](MemTable&) { throw TableError("no"); }; },
         [](MemTable& m) { m.Edit(); m.FieldByName("N").SetInteger(7); m.Post(); }, TableState::Edit},
        {"beforeDelete", [&](MemTable& m) { m.handlers.beforeDelete = refuse; }, [](MemTable& m) { m.Delete(); },
         TableState::Browse},
        {"move while editing", [&](MemTable& m) { m.handlers.beforePost = refuse; },
         [](MemTable& m) { m.Edit(); m.FieldByName("N").SetInteger(7); m.Next(); }, TableState::Edit},
        {"filter on post",
         [&](MemTable& m) {
             // The filter handler is installed only after SetFiltered, so turning the filter on
             // calls nothing. The first call, and the throw, come at Post.
             m.SetFiltered(true);  // no filter handler yet: every row is accepted
             m.handlers.onFilterRecord = [](MemTable&) -> bool { throw TableError("no"); };
         },
         [](MemTable& m) { m.Edit(); m.FieldByName("N").SetInteger(7); m.Post(); }, TableState::Edit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh table so one case's refusing handler cannot leak into the next.
        MemTable m;
        MakeSimple(m);
        Add(m, "a", 1);
        Add(m, "b", 2);
        m.First();
        c.arrange(m);
        const auto base = m.ChangeCount();
        EXPECT_THROW(c.act(m), TableError);
        // A refused Post, or a refused move that must post first, leaves the table in its edit
        // state. Every other refusal leaves it in browse. In all cases rows, position and
        // ChangeCount are unchanged.
        EXPECT_EQ(m.State(), c.stateAfter);
        EXPECT_EQ(Names(m), (std::vector<std::string>{"a", "b"}));
        EXPECT_EQ(m.RecNo(), 1);
        EXPECT_EQ(m.ChangeCount(), base);
        if (c.stateAfter != TableState::Browse) {
            // The buffer is intact: the user's change stays, the handler's own change is undone.
            EXPECT_EQ(m.FieldByName("N").AsInteger(), 7);
            // The user's N of 7 survives. Name returns to its value before the handler ran: "a"
            // for the edited row, empty for the new one.
            EXPECT_EQ(m.FieldByName("Name").AsString(), c.stateAfter == TableState::Edit ? "a" : "");
            m.Cancel();
        }
        EXPECT_EQ(Names(m), (std::vector<std::string>{"a", "b"}));
    }
}

TEST_F(MemTableEvents, MovingOrAppendingWhileEditingPostsFirst) {
    t.Edit();
    t.FieldByName("N").SetInteger(9);
    // Moving off a row that is being edited posts it first, and the same holds for Append. So N is
    // 9 after the move, and 8 survives the Cancel of the following insert.
    t.Next();
    EXPECT_EQ(t.State(), TableState::Browse);
    t.First();
    EXPECT_EQ(t.FieldByName("N").AsInteger(), 9);
    t.Edit();
    t.FieldByName("N").SetInteger(8);
    t.Append();  // posts the edit, then inserts
    EXPECT_EQ(t.State(), TableState::Insert);
    t.Cancel();
    t.First();
    EXPECT_EQ(t.FieldByName("N").AsInteger(), 8);
    // A new table has no rows, so Edit has nothing to work on and throws.
    EXPECT_THROW(MemTable().Edit(), TableError);  // nothing to edit
}

// ---- calculated fields and filter --------------------------------------------------------------

TEST(MemTableCalc, ComputedOnPostRefreshAndReadableForEveryRow) {
    MemTable t;
    MakeSimple(t);
    int factor = 2;
    // Inside the calculation, data fields refuse writes and calculated fields accept them. Outside
    // it, calculated fields refuse writes even in edit state.
    t.handlers.onCalcFields = [&](MemTable& m) {
        EXPECT_THROW(m.FieldByName("N").SetInteger(0), TableError);  // data is read-only here
        m.FieldByName("Twice").SetInteger(m.FieldByName("N").AsInteger() * factor);
    };
    Add(t, "a", 1);
    Add(t, "b", 5);
    EXPECT_EQ(std::get<int64_t>(t.RowValues(0)[2]), 2);
    EXPECT_EQ(std::get<int64_t>(t.RowValues(1)[2]), 10);
    factor = 3;
    // Refresh reruns the calculation on every row. With factor 3 the stored values become 1*3=3
    // and 5*3=15. The raw append that follows is calculated at once: 2*3=6.
    t.Refresh();
    EXPECT_EQ(std::get<int64_t>(t.RowValues(0)[2]), 3);
    EXPECT_EQ(t.FieldByName("Twice").AsInteger(), 15);
    t.Edit();
    EXPECT_THROW(t.FieldByName("Twice").SetInteger(1), TableError);  // only inside the calculation
    t.Cancel();
    t.AppendRaw({std::string("c"), int64_t{2}});
    EXPECT_EQ(std::get<int64_t>(t.RowValues(2)[2]), 6);

    // Rows written while the handlers are suspended are calculated when they come back.
    {
        // While suspended, Post runs no calculation, so Twice is null. When the suspension object
        // goes out of scope the row is calculated again: 4*3=12.
        HandlerSuspension s(t);
        t.First();
        t.Edit();
        t.FieldByName("N").SetInteger(4);
        t.Post();
        EXPECT_TRUE(t.FieldByName("Twice").IsNull());
    }
    t.First();
    EXPECT_EQ(t.FieldByName("Twice").AsInteger(), 12);
}

TEST(MemTableFilter, OnlyAcceptedRowsAreVisible) {
    MemTable t;
    MakeSimple(t);
    for (int i = 1; i <= 6; ++i) Add(t, "r" + std::to_string(i), i);
    int64_t min = 4;
    // The handler reads min by reference, so changing min alters the answer, but only when the
    // filter is re-run.
    t.handlers.onFilterRecord = [&](MemTable& m) { return m.FieldByName("N").AsInteger() >= min; };
    EXPECT_EQ(t.RecordCount(), 6);  // not filtered yet
    t.SetFiltered(true);
    EXPECT_EQ(Names(t), (std::vector<std::string>{"r4", "r5", "r6"}));
    EXPECT_EQ(CurName(t), "r4");
    t.Last();
    t.Next();
    EXPECT_TRUE(t.Eof());
    min = 5;
    // Changing min hides nothing by itself. The count stays 3 until Refresh applies the filter
    // again.
    EXPECT_EQ(t.RecordCount(), 3);  // until refreshed
    t.Refresh();
    EXPECT_EQ(Names(t), (std::vector<std::string>{"r5", "r6"}));
    t.First();
    t.Edit();
    // Once posted, the edited row fails the filter and leaves the view, and the next visible row,
    // r6, becomes current. The accepted new row shows after it.
    t.FieldByName("N").SetInteger(1);  // no longer accepted
    t.Post();
    EXPECT_EQ(Names(t), (std::vector<std::string>{"r6"}));
    EXPECT_EQ(CurName(t), "r6");
    t.Append();
    t.FieldByName("N").SetInteger(9);
    t.FieldByName("Name").SetString("new");
    t.Post();
    EXPECT_EQ(Names(t), (std::vector<std::string>{"r6", "new"}));
    t.SetFiltered(false);
    EXPECT_EQ(t.RecordCount(), 7);
}

// ---- sorting -----------------------------------------------------------------------------------

TEST(MemTableSort, OrdersByFieldWithOptions) {
    struct Case { const char* field; bool desc, ci; std::vector<std::string> order; };
    // Nulls sort first ascending and last descending. Case-sensitive order puts uppercase before
    // lowercase. The sort is stable, so "B" stays before "b" in case-insensitive order in both
    // directions. Amt sorts numerically: -10, -5, 2, 9.5, 100. An empty field name keeps append
    // order.
    const Case cases[] = {
        {"Name", false, false, {"<null>", "B", "C", "a", "b"}},
        {"Name", false, true, {"<null>", "a", "B", "b", "C"}},  // equal keys keep their order
        {"Name", true, true, {"C", "B", "b", "a", "<null>"}},
        {"Amt", false, false, {"b", "B", "<null>", "C", "a"}},    // numerically, not as text
        {"Amt", true, false, {"a", "C", "<null>", "B", "b"}},
        {"", false, false, {"B", "a", "<null>", "b", "C"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + (c.desc ? " desc" : "") + (c.ci ? " ci" : ""));
        MemTable t;
        t.AddField("Name", FieldType::String, 10);
        t.AddField("Amt", FieldType::BCD, 2);
        const std::pair<Value, Value> rows[] = {{std::string("B"), std::string("-5")},
                                                {std::string("a"), std::string("100")},
                                                {Value{}, std::string("2")},
                                                {std::string("b"), std::string("-10")},
                                                {std::string("C"), std::string("9.5")}};
        // Rows are appended raw, so no handler or post logic affects the order.
        for (const auto& [n, a] : rows) t.AppendRaw({n, a});
        t.SetSortField(c.field, c.desc, c.ci);
        EXPECT_EQ(Names(t), c.order);
    }
}

TEST(MemTableSort, PostedRowGoesWhereTheSortPutsItAndStaysCurrent) {
    MemTable t;
    MakeSimple(t);
    t.SetSortField("N");
    for (auto [n, v] : {std::pair{"d", 4}, {"b", 2}, {"a", 1}, {"c", 3}}) Add(t, n, v);
    EXPECT_EQ(Names(t), (std::vector<std::string>{"a", "b", "c", "d"}));
    // With a sort, each posted row moves to its sorted place and stays current, so after the last
    // add the current row is c, not the last row in storage.
    EXPECT_EQ(CurName(t), "c");
    t.First();
    const uint64_t id = t.RecordId();
    t.Edit();
    t.FieldByName("N").SetInteger(10);
    // Raising a from 1 to 10 moves it to the end. It stays current, with the same id, at RecNo 4.
    t.Post();
    EXPECT_EQ(Names(t), (std::vector<std::string>{"b", "c", "d", "a"}));
    EXPECT_EQ(t.RecordId(), id);
    EXPECT_EQ(t.RecNo(), 4);
    t.Insert();  // in a sorted table the sort decides the place
    t.FieldByName("N").SetInteger(0);
    t.FieldByName("Name").SetString("z");
    t.Post();
    EXPECT_EQ(Names(t).front(), "z");
    t.Edit();
    // A post that leaves the sort key unchanged does not move the row, even though Name changed.
    t.FieldByName("Name").SetString("y");  // key unchanged: the row keeps its place
    t.Post();
    EXPECT_EQ(Names(t), (std::vector<std::string>{"y", "b", "c", "d", "a"}));
}

TEST(MemTableSort, ResortKeepingRowKeepsTheRowAndRefreshesViewsOnce) {
    MemTable t;
    MakeSimple(t);
    for (auto [n, v] : {std::pair{"c", 3}, {"a", 1}, {"b", 2}}) Add(t, n, v);
    // The sort is descending and case-insensitive, giving c, b, a, so RecNo 2 is b.
    t.SetSortField("Name", true, true);
    t.handlers.afterPost = ResortKeepingRow;
    t.SetRecNo(2);
    EXPECT_EQ(CurName(t), "b");
    Counter views;
    t.AddObserver(&views);
    // Re-sorting keeps the current row and tells a view once, with DataChanged and no Scrolled. It
    // also keeps the field and both sort options.
    ResortKeepingRow(t);
    EXPECT_EQ(views.data, 1);
    EXPECT_EQ(views.scrolled, 0);
    EXPECT_EQ(CurName(t), "b");
    EXPECT_EQ(t.SortField(), "Name");
    EXPECT_TRUE(t.SortDescending());
    EXPECT_TRUE(t.SortCaseInsensitive());
    t.Edit();
    t.FieldByName("Name").SetString("D");
    // With ResortKeepingRow as afterPost, renaming b to "D" puts it first in the descending order
    // and keeps it current. No freeze is left behind.
    t.Post();
    EXPECT_EQ(Names(t), (std::vector<std::string>{"D", "c", "a"}));
    EXPECT_EQ(CurName(t), "D");
    EXPECT_FALSE(t.ViewsFrozen());
}

// ---- suspension --------------------------------------------------------------------------------

TEST(MemTableSuspension, SavesClearsAndRestoresEveryHandler) {
    MemTable t("taS");
    MakeSimple(t);
    for (int i = 1; i <= 4; ++i) Add(t, "r" + std::to_string(i), i);
    int posts = 0;
    t.handlers.afterPost = [&](MemTable&) { ++posts; };
    t.handlers.onFilterRecord = [](MemTable& m) { return m.FieldByName("N").AsInteger() % 2 == 0; };
    t.SetFiltered(true);
    ASSERT_EQ(t.RecordCount(), 2);
    // The nesting depth comes from a free function, not from the table, so the levels of every
    // table add up to one count.
    EXPECT_EQ(SuspensionDepth(), 0);
    SuspendHandlers(t);
    SuspendHandlers(t);
    EXPECT_EQ(SuspensionDepth(), 2);
    // A suspended table drops its filter, so both odd rows show and r5 is added without afterPost
    // running.
    EXPECT_EQ(t.RecordCount(), 4);  // a suspended table shows all its rows
    EXPECT_FALSE(t.handlers.afterPost);
    Add(t, "r5", 5);
    EXPECT_EQ(posts, 0);
    RestoreHandlers(t);
    // The inner Suspend saved the set the outer one had already cleared, so restoring it leaves
    // afterPost empty. Only the outer restore brings the filter and afterPost back. r5 is odd, so
    // it stays hidden.
    EXPECT_FALSE(t.handlers.afterPost);  // the inner level saved the cleared set
    RestoreHandlers(t);
    EXPECT_EQ(SuspensionDepth(), 0);
    EXPECT_EQ(Names(t), (std::vector<std::string>{"r2", "r4"}));
    Add(t, "r6", 6);
    EXPECT_EQ(posts, 1);
    // With no saved level for this table, the extra restore leaves its handlers as they are.
    RestoreHandlers(t);  // nothing saved: nothing happens
    EXPECT_TRUE(t.handlers.afterPost);
}

TEST(MemTableSuspension, TheThirtyThirdLevelIsIgnoredAndSoIsItsRestore) {
    MemTable a("a"), b("b");
    MakeSimple(a);
    MakeSimple(b);
    int aPosts = 0, bPosts = 0;
    b.handlers.afterPost = [&](MemTable&) { ++bPosts; };
    // Thirty-two levels fill the limit. A further Suspend on b is ignored, leaves b's handlers in
    // place and does not raise the depth.
    for (int i = 0; i < 32; ++i) SuspendHandlers(a);
    EXPECT_EQ(SuspensionDepth(), 32);
    SuspendHandlers(b);  // ignored: b keeps its handlers
    EXPECT_EQ(SuspensionDepth(), 32);
    Add(b, "x", 1);
    EXPECT_EQ(bPosts, 1);
    a.handlers.afterPost = [&](MemTable&) { ++aPosts; };  // set while suspended
    // The restore that matches b's ignored level is itself ignored, and so is the next one.
    // Neither may pop a's saved levels, so the depth stays 32.
    RestoreHandlers(b);                                   // matches the ignored level
    EXPECT_TRUE(b.handlers.afterPost);
    EXPECT_EQ(SuspensionDepth(), 32);
    {
        MemTable c("c");
        // c's ignored level ends when c is destroyed. It does not add to the ignored restores
        // still owed for other tables.
        SuspendHandlers(c);  // ignored, and forgotten when c goes away
    }
    RestoreHandlers(b);  // a's levels are never handed to b
    EXPECT_EQ(SuspensionDepth(), 32);
    Add(b, "y", 2);
    EXPECT_EQ(bPosts, 2);
    for (int i = 0; i < 32; ++i) RestoreHandlers(a);
    EXPECT_EQ(SuspensionDepth(), 0);
    // The outermost restore brings back a's set from before any suspension, which had no
    // afterPost. The handler assigned during suspension is lost.
    EXPECT_FALSE(a.handlers.afterPost);  // the outermost level held a's original (empty) set
    {
        MemTable d("d");
        // A table destroyed while suspended gives up its level, so the depth returns to 0.
        SuspendHandlers(d);
        EXPECT_EQ(SuspensionDepth(), 1);
    }
    EXPECT_EQ(SuspensionDepth(), 0);
    (void)aPosts;
}

// ---- views and change count --------------------------------------------------------------------

TEST(MemTableViews, FreezeNestsAndReleaseSendsOneDataChanged) {
    MemTable t;
    MakeSimple(t);
    Counter v;
    t.AddObserver(&v);
    Add(t, "a", 1);
    // A single add already reaches the view as data, state and record changes. The minimums are
    // checked, not exact counts.
    EXPECT_GE(v.data, 1);
    EXPECT_GE(v.state, 2);
    EXPECT_GE(v.record, 2);
    Counter w;
    t.AddObserver(&w);
    t.RemoveObserver(&v);
    t.FreezeViews();
    t.FreezeViews();
    // Freezing nests. Nothing reaches w until the second release, which then sends exactly one
    // DataChanged and no other kind.
    Add(t, "b", 2);
    t.First();
    t.ReleaseViews();
    EXPECT_EQ(w.data + w.state + w.record + w.scrolled, 0);
    t.ReleaseViews();
    EXPECT_EQ(w.data, 1);
    EXPECT_EQ(w.state + w.record + w.scrolled, 0);
    t.FreezeViews();
    t.ReleaseViews();
    // A freeze and release with no change in between sends nothing.
    EXPECT_EQ(w.data, 1);  // nothing happened
    t.Next();
    EXPECT_EQ(w.scrolled, 1);
}

// Views that follow rows: every step is logged, and the rows the views count after it must be
// the rows the table shows (a row being inserted included).
struct RowLog : TableObserver {
    std::vector<std::string> steps;
    int shown = 0;
    explicit RowLog(MemTable& t) : shown(Shown(t)) { t.AddObserver(this); }
    static int Shown(const MemTable& t) { return t.RecordCount() + (t.InsertDisplayIndex() >= 0 ? 1 : 0); }
    void Step(MemTable& t, std::string what, int delta) {
        shown += delta;
        EXPECT_EQ(shown, Shown(t)) << what;
        steps.push_back(std::move(what));
    }
    void DataChanged(MemTable& t) override {
        shown = Shown(t);
        steps.push_back("data");
    }
    void RowsInserted(MemTable& t, int i, int n) override { Step(t, "+" + std::to_string(i), n); }
    void RowsRemoved(MemTable& t, int i, int n) override { Step(t, "-" + std::to_string(i), -n); }
    void RowMoved(MemTable& t, int from, int to) override { Step(t, std::to_string(from) + ">" + std::to_string(to), 0); }
    void RowChanged(MemTable& t, int i) override { Step(t, "~" + std::to_string(i), 0); }
    std::vector<std::string> Take() { return std::exchange(steps, {}); }
};

using Steps = std::vector<std::string>;

TEST(MemTableViews, SingleRowChangesAreToldByDisplayIndex) {
    MemTable t;
    MakeSimple(t);
    t.handlers.onCalcFields = [](MemTable& m) { m.FieldByName("Twice").SetInteger(m.FieldByName("N").AsInteger() * 2); };
    for (auto [n, v] : {std::pair{"b", 2}, {"d", 4}, {"f", 6}}) Add(t, n, v);
    t.SetSortField("Name");
    RowLog log(t);

    // A new row shows at the end while typed and goes to its sorted place when posted.
    t.Append();
    // The typed row shows at the end, display index 3. Posting c moves it to index 1, between b
    // and d.
    EXPECT_EQ(log.Take(), Steps{"+3"});
    t.FieldByName("Name").SetString("c");
    t.Post();
    EXPECT_EQ(log.Take(), Steps{"3>1"});
    EXPECT_EQ(Names(t), (Steps{"b", "c", "d", "f"}));

    // Insert in an unsorted table: the row shows before the current one and stays there.
    t.SetSortField("");
    log.Take();
    t.SetRecNo(2);
    // RecNo 2 is display index 1, so the new row appears there. In an unsorted table it keeps that
    // place on post, which is reported as a change, not a move.
    t.Insert();
    EXPECT_EQ(log.Take(), Steps{"+1"});
    t.Post();
    EXPECT_EQ(log.Take(), Steps{"~1"});

    // Cancel drops the row being typed; a cancelled edit changes no rows.
    t.Append();
    t.Cancel();
    // Five rows are shown, so the appended row is at index 5. Cancel removes it. A cancelled edit
    // reports nothing.
    EXPECT_EQ(log.Take(), (Steps{"+5", "-5"}));
    t.Edit();
    t.Cancel();
    EXPECT_EQ(log.Take(), Steps{});

    // An edit that changes the sort place is a move; one that keeps it, a change of the row
    // (its calculated field recomputed).
    t.SetSortField("Name");
    // The row inserted without a name is null and sorts first.
    log.Take();   // b, c, d, f, <null>... nulls first: <null>, b, c, d, f
    ASSERT_EQ(Names(t), (Steps{"<null>", "b", "c", "d", "f"}));
    t.SetRecNo(2);
    // RecNo 2 is b. Renaming it z moves it from index 1 to the end, index 4. Changing N keeps its
    // place, so that is reported as a change, with Twice recalculated to 42.
    t.Edit();
    t.FieldByName("Name").SetString("z");
    t.Post();
    EXPECT_EQ(log.Take(), Steps{"1>4"});
    t.Edit();
    t.FieldByName("N").SetInteger(21);
    t.Post();
    EXPECT_EQ(log.Take(), Steps{"~4"});
    EXPECT_EQ(t.RowValues(4)[2], Value(int64_t{42}));

    // Delete, and an edit that the filter now hides.
    t.SetRecNo(1);
    // RecNo 1 is the null-named row, removed at index 0. Turning the filter on resets the whole
    // view, so only DataChanged is sent.
    t.Delete();
    EXPECT_EQ(log.Take(), Steps{"-0"});
    t.handlers.onFilterRecord = [](MemTable& m) { return m.FieldByName("N").AsInteger() < 10; };
    t.SetFiltered(true);
    EXPECT_EQ(log.Take(), Steps{"data"});
    t.SetRecNo(2);
    t.Edit();
    t.FieldByName("N").SetInteger(50);
    t.Post();
    // The edited row no longer passes the filter, so on post it is reported as removed at its
    // display index 1.
    EXPECT_EQ(log.Take(), Steps{"-1"});

    // While frozen, nothing; one DataChanged when released.
    t.FreezeViews();
    // While views are frozen, an append, a post and a delete report nothing. The release sends one
    // DataChanged.
    t.Append();
    t.FieldByName("Name").SetString("a");
    t.Post();
    t.Delete();
    t.ReleaseViews();
    EXPECT_EQ(log.Take(), Steps{"data"});
}

TEST(MemTableViews, ChangeCountGrowsWithEveryDataChange) {
    MemTable t;
    MakeSimple(t);
    // The accept-all filter means that turning filtering on hides nothing. The step must still
    // raise ChangeCount.
    t.handlers.onFilterRecord = [](MemTable&) { return true; };
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"AppendRaw", [&] { t.AppendRaw({std::string("a"), int64_t{1}}); }},
        {"AppendRawRows", [&] { t.AppendRawRows({{std::string("b"), int64_t{2}}}); }},
        {"post", [&] { Add(t, "c", 3); }},
        {"edit", [&] { t.Edit(); t.FieldByName("N").SetInteger(4); t.Post(); }},
        {"sort", [&] { t.SetSortField("N", true); }},
        {"filter", [&] { t.SetFiltered(true); }},
        {"refresh", [&] { t.Refresh(); }},
        {"renumber", [&] { t.RenumberRecords(); }},
        {"delete", [&] { t.Delete(); }},
        {"empty", [&] { t.EmptyTable(); }},
        {"empty again", [&] { t.EmptyTable(); }},
        {"load", [&] { t.LoadRows({{std::string("z"), int64_t{1}}}); }},
    };
    // Every step, including Refresh and emptying an already empty table, must raise ChangeCount.
    // The steps run in order on one table, so later steps see the rows left by earlier ones.
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        const auto before = t.ChangeCount();
        step();
        EXPECT_GT(t.ChangeCount(), before);
    }
}

// ---- bulk --------------------------------------------------------------------------------------

TEST(MemTableBulk, LoadCopyAndStructure) {
    MemTable src("src");
    MakeSimple(src);
    src.AddField("Extra", FieldType::Boolean);
    src.SetSortField("Name", true);
    src.handlers.onCalcFields = [](MemTable& m) {
        m.FieldByName("Twice").SetInteger(m.FieldByName("N").AsInteger() * 2);
    };
    // LoadRows numbers rows in the order given, then sorts descending by Name to c, b, a. The
    // current row c therefore has RecordNumber 2, and its calculated Twice is 6.
    src.LoadRows({{std::string("a"), int64_t{1}, true}, {std::string("c"), int64_t{3}, false},
                  {std::string("b"), int64_t{2}, Value{}}});
    EXPECT_EQ(Names(src), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(src.RecNo(), 1);
    EXPECT_EQ(src.RecordNumber(), 2);  // numbered in the given order before sorting
    EXPECT_EQ(src.FieldByName("Twice").AsInteger(), 6);
    // A raw row with too few values is refused. A load with one unconvertible value is refused as
    // a whole, so the three rows stay as they were.
    EXPECT_THROW(src.AppendRaw({std::string("x")}), TableError);
    EXPECT_THROW(src.LoadRows({{std::string("x"), std::string("bad"), Value{}}}), TableError);
    EXPECT_EQ(src.RecordCount(), 3);  // all or nothing

    MemTable copy;
    // Copying the structure brings the fields, the sort settings and the handlers, but no rows.
    copy.CopyStructureFrom(src);
    EXPECT_EQ(copy.FieldCount(), 4);
    EXPECT_EQ(copy.SortField(), "Name");
    EXPECT_TRUE(copy.SortDescending());
    EXPECT_TRUE(copy.handlers.onCalcFields);
    EXPECT_TRUE(copy.IsEmpty());

    MemTable dst;
    dst.AddField("n", FieldType::Float);  // matched case-insensitively, converted
    dst.AddField("Missing", FieldType::String, 5);
    dst.AddField("Name", FieldType::String, 10);
    // Rows are copied in src's display order, so c comes first. Fields are matched by name
    // ignoring case, and values are converted to the target type: N 3 becomes 3.0. A target field
    // with no source field stays null.
    dst.CopyRowsFrom(src);
    ASSERT_EQ(dst.RecordCount(), 3);
    const auto& row = dst.RowValues(0);
    EXPECT_EQ(std::get<double>(row[0]), 3.0);
    EXPECT_EQ(row[1].index(), 0u);
    EXPECT_EQ(std::get<std::string>(row[2]), "c");
    EXPECT_THROW(dst.RowValues(3), TableError);
}

TEST(MemTableBulk, HundredThousandRows) {
    MemTable t;
    t.AddField("K", FieldType::Integer);
    t.AddField("Key", FieldType::AutoInc);
    t.SetSortField("K");
    std::vector<std::vector<Value>> rows;
    // A fixed seed makes the keys the same on every run. They are reduced to the range 0 to 49999.
    uint32_t x = 12345;
    for (int i = 0; i < 100000; ++i) {
        x = x * 1103515245u + 12345u;
        rows.push_back({int64_t{x % 50000}, Value{}});
    }
    t.LoadRows(rows);
    for (int i = 0; i < 500; ++i) {
        t.Append();
        t.FieldByName("K").SetInteger(i * 97 % 50000);
        t.Post();
    }
    // The raw keys from 50000 up exceed every earlier key, so the last of them sorts last. Its Key
    // is 200500, one number per row in arrival order across the load, the posts and the raw
    // appends.
    for (int i = 0; i < 100000; ++i) t.AppendRaw({int64_t{50000 + i}, Value{}});
    ASSERT_EQ(t.RecordCount(), 200500);
    // Checks that the order is non-decreasing across all rows after the load, the single posts and
    // the raw appends together.
    for (int i = 1; i < t.RecordCount(); ++i)
        ASSERT_LE(std::get<int64_t>(t.RowValues(i - 1)[0]), std::get<int64_t>(t.RowValues(i)[0]));
    t.Last();
    EXPECT_EQ(t.FieldByName("Key").AsInteger(), 200500);
}

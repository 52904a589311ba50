#include "framework/table_navigator.h"

#include <gtest/gtest.h>

#include "platform/fake_ui.h"

namespace clx {
namespace {

// Two grids over two tables; the second table refuses a row without a name.
class TableNavigatorTest : public testing::Test {
protected:
    void SetUp() override {
        for (MemTable* t : {&people, &steps}) {
            t->AddField("Name", FieldType::String, 20);
        }
        steps.handlers.beforePost = [](MemTable& m) {
            if (m.FieldByName("Name").AsString().empty()) throw TableError("Name is required");
        };
        nav.AddGrid("dbgPeople", people);
        nav.AddGrid("dbgSteps", steps);
    }
    void AddRow(MemTable& t, const char* name) {
        t.Append();
        t.FieldByName("Name").SetString(name);
        t.Post();
    }

    FakeUi ui;
    Action insert{"acGenInsert"}, remove{"acGenDelete"}, post{"acGenPost"};
    MemTable people{"taPeople"}, steps{"taSteps"};
    TableNavigator nav{ui, insert, remove, post};
};

TEST_F(TableNavigatorTest, EnteringANavigatorGridChoosesItsTableAndEnablesTheCommands) {
    nav.SetTable(nullptr);
    for (Action* a : {&insert, &remove, &post}) EXPECT_FALSE(a->Enabled());
    // A grid the navigator does not know (a read-only result) leaves the table as it was.
    EXPECT_FALSE(nav.GridEnter("dbgResult"));
    EXPECT_EQ(nav.Table(), nullptr);
    EXPECT_TRUE(nav.GridEnter("dbgSteps"));
    EXPECT_EQ(nav.Table(), &steps);
    for (Action* a : {&insert, &remove, &post}) EXPECT_TRUE(a->Enabled());
    EXPECT_FALSE(nav.GridEnter("dbgResult"));
    EXPECT_EQ(nav.Table(), &steps);
    EXPECT_EQ(nav.GridTable("dbgPeople"), &people);
    EXPECT_EQ(nav.GridTable("dbgResult"), nullptr);
}

TEST_F(TableNavigatorTest, WithoutATableTheCommandsDoNothing) {
    AddRow(people, "Ann");
    nav.SetTable(nullptr);
    nav.Insert();
    nav.Delete();
    nav.Post();
    EXPECT_EQ(people.RecordCount(), 1);
    EXPECT_EQ(people.State(), TableState::Browse);
    EXPECT_TRUE(ui.Calls().empty());
}

// Delete asks only for a stored row, and does what the answer says.
TEST_F(TableNavigatorTest, DeleteAsksForAStoredRowAndDropsANewOneAtOnce) {
    struct Case {
        const char* what;
        bool typing;
        ConfirmResult answer;   // asked only for a stored row
        int rowsLeft;
        size_t questions;
    };
    const Case cases[] = {
        {"stored row, Yes", false, ConfirmResult::Yes, 1, 1},
        {"stored row, No", false, ConfirmResult::No, 2, 1},
        {"new row being typed", true, ConfirmResult::No, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        people.EmptyTable();
        AddRow(people, "Ann");
        AddRow(people, "Bob");
        nav.SetTable(&people);
        if (c.typing) {
            people.Append();
            people.FieldByName("Name").SetString("Cy");
        }
        ui.ClearCalls();
        if (c.questions) ui.QueueAnswer(c.answer);
        nav.Delete();
        EXPECT_EQ(people.State(), TableState::Browse);
        EXPECT_EQ(people.RecordCount(), c.rowsLeft);
        EXPECT_EQ(ui.Texts(UiCallKind::Ask).size(), c.questions);
        if (c.questions) EXPECT_EQ(ui.Texts(UiCallKind::Ask)[0], kDeleteRow);
    }
}

TEST_F(TableNavigatorTest, DeleteOnAnEmptyTableAsksNothing) {
    nav.SetTable(&people);
    nav.Delete();
    EXPECT_TRUE(ui.Calls().empty());
}

// A refused row is dropped and the table's reason shown; nothing half-posted stays.
TEST_F(TableNavigatorTest, ARefusedPostDropsTheRowAndSaysWhy) {
    nav.SetTable(&steps);
    steps.Append();
    nav.Post();
    EXPECT_EQ(steps.State(), TableState::Browse);
    EXPECT_EQ(steps.RecordCount(), 0);
    EXPECT_EQ(ui.Texts(UiCallKind::Error), std::vector<std::string>{"Name is required"});
    // Insert posts the row being typed first: a refusal keeps that row to correct and says why.
    ui.ClearCalls();
    AddRow(steps, "File");
    steps.Edit();
    steps.FieldByName("Name").SetString("");
    nav.Insert();
    EXPECT_EQ(steps.State(), TableState::Edit);
    EXPECT_EQ(ui.Texts(UiCallKind::Error), std::vector<std::string>{"Name is required"});
}

TEST_F(TableNavigatorTest, ATableWithHooksHandlesTheCommandsItsOwnWay) {
    int inserted = 0, removed = 0;
    std::vector<std::string> posted;
    nav.SetHooks(people, {[&] { ++inserted; }, [&] { ++removed; },
                          [&](MemTable& t) { posted.push_back(t.FieldByName("Name").AsString()); }});
    AddRow(people, "Ann");
    nav.SetTable(&people);
    nav.Insert();
    nav.Delete();
    EXPECT_EQ(inserted, 1);
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(people.RecordCount(), 1);
    EXPECT_TRUE(ui.Calls().empty());   // no question: the hook decides
    people.Edit();
    people.FieldByName("Name").SetString("Bea");
    nav.Post();
    EXPECT_EQ(posted, std::vector<std::string>{"Bea"});
    // The other table keeps the common commands; a refused post runs no hook.
    nav.SetTable(&steps);
    steps.Append();
    nav.Post();
    EXPECT_EQ(posted.size(), 1u);
}

}  // namespace
}  // namespace clx

#include "framework/field_controls.h"

#include <gtest/gtest.h>

#include "platform/richtext.h"

namespace clx {
namespace {

// Two people; the editors follow the current one.
class FieldControlsTest : public testing::Test {
protected:
    FieldControlsTest() {
        t.AddField("Name", FieldType::String, 20);
        t.AddField("Share", FieldType::Float);
        t.AddField("Dob", FieldType::Date);
        t.AddField("Alive", FieldType::Boolean);
        t.AddField("Memo", FieldType::Memo);
        t.AddField("Total", FieldType::Float, 0, FieldKind::Calculated);
        t.handlers.onCalcFields = [](MemTable& m) { m.FieldByName("Total").SetFloat(m.FieldByName("Share").AsFloat() * 2); };
        for (auto [name, share, dob, alive] : {std::tuple{"Ann", 1.5, 20000.0, true}, {"Bob", 2.5, 30000.0, false}}) {
            t.Append();
            t.FieldByName("Name").SetString(name);
            t.FieldByName("Share").SetFloat(share);
            t.FieldByName("Dob").SetDateTime(dob);
            t.FieldByName("Alive").SetBoolean(alive);
            t.Post();
        }
        t.First();
    }
    MemTable t{"taPeople"};
    Form form{"TTest"};
};

TEST_F(FieldControlsTest, ALabelShowsTheCurrentRowAndAMemoAsPlainText) {
    Label& label = form.Add<Label>("laName");
    FieldLabel name(label, t, "Name");
    EXPECT_EQ(label.Caption(), "Ann");
    t.Next();
    EXPECT_EQ(label.Caption(), "Bob");
    Label& memoLabel = form.Add<Label>("laMemo");
    FieldLabel memo(memoLabel, t, "Memo");
    t.Edit();
    t.FieldByName("Memo").SetString(WriteRtf(RichText::FromPlainText("line one\nline two")));
    t.Post();
    EXPECT_EQ(memoLabel.Caption(), "line one\nline two");
}

// Typed into each kind of editor: the row turns to edit with the value; leaving the row posts
// it, and the editor shows the next row.
TEST_F(FieldControlsTest, TypedValuesGoIntoTheRowAndArePostedWhenTheRowIsLeft) {
    Edit& name = form.Add<Edit>("edName");
    NumberEdit& share = form.Add<NumberEdit>("edShare");
    DateEdit& dob = form.Add<DateEdit>("edDob");
    CheckBox& alive = form.Add<CheckBox>("cbAlive");
    int typed = 0;
    FieldEdit bindings[] = {{name, t, "Name", [&] { ++typed; }}, {share, t, "Share", [&] { ++typed; }},
                            {dob, t, "Dob", [&] { ++typed; }}, {alive, t, "Alive", [&] { ++typed; }}};
    EXPECT_EQ(name.Text(), "Ann");
    EXPECT_EQ(share.Value(), 1.5);
    EXPECT_EQ(dob.Value(), 20000);
    EXPECT_TRUE(alive.Checked());

    name.UserSetText("Ada");
    EXPECT_EQ(t.State(), TableState::Edit);
    share.UserSetValue(4);
    dob.UserSetValue(21000);
    alive.Click();
    EXPECT_EQ(typed, 4);
    EXPECT_EQ(name.Text(), "Ada");   // the editor keeps what was typed while the row is edited
    t.Next();
    EXPECT_EQ(t.State(), TableState::Browse);
    EXPECT_EQ(name.Text(), "Bob");
    EXPECT_EQ(share.Value(), 2.5);
    EXPECT_FALSE(alive.Checked());
    EXPECT_EQ(t.RowValues(0), (std::vector<Value>{std::string("Ada"), 4.0, 21000.0, false, Value{}, 8.0}));
}

TEST_F(FieldControlsTest, ANewRowStartsEmptyAndAnEmptyTableTakesNothing) {
    Edit& name = form.Add<Edit>("edName");
    RichEdit& notes = form.Add<RichEdit>("redNotes");
    FieldEdit nameEdit(name, t, "Name");
    FieldRichEdit notesEdit(notes, t, "Memo");
    notes.SetText(RichText::FromPlainText("Ann's notes"));
    notes.UserChanged();
    t.Append();
    EXPECT_EQ(name.Text(), "");
    EXPECT_EQ(notes.Text().PlainText("\n"), "");
    t.Cancel();
    EXPECT_EQ(notes.Text().PlainText("\n"), "Ann's notes");

    t.EmptyTable();
    name.UserSetText("Nobody");
    EXPECT_EQ(t.RecordCount(), 0);
    EXPECT_EQ(t.State(), TableState::Browse);
    EXPECT_EQ(name.Text(), "");
}

// A value the table refuses is reported with the table's reason; the editor shows the row again.
TEST_F(FieldControlsTest, ARefusedValueIsReportedAndTheRowsValueShownAgain) {
    NumberEdit& total = form.Add<NumberEdit>("edTotal");
    FieldEdit edit(total, t, "Total");
    std::vector<std::string> errors;
    edit.onError = [&](const std::string& e) { errors.push_back(e); };
    EXPECT_EQ(total.Value(), 3.0);
    total.UserSetValue(99);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Total"), std::string::npos) << errors[0];
    EXPECT_EQ(total.Value(), 3.0);
    EXPECT_THROW(FieldEdit(form.Add<Label>("laOther"), t, "Name"), FormError);
}

}  // namespace
}  // namespace clx

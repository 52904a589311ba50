// The master plan designer as the main window opens it, and the Plan sheet after it closes.
#include "dialogs/plan_designer.h"

#include "plans/plan_file.h"
#include "plans/plan_sheet.h"
#include "window_model_fixture.h"

namespace clx {
namespace {

class PlanDesignerWindowTest : public testing::WindowModelFixture {
protected:
    void SetUp() override {
        WindowModelFixture::SetUp();
        // A master plan: 28 days after "Issue Proceedings" (example 1 March 2027).
        TPln e;
        MemTable& m = e.MasterPlans();
        m.Append();
        m.FieldByName("Name").SetString("Litigation");
        m.Post();
        e.LocateMaster(m.FieldByName("Ukey").AsInteger());
        MemTable& k = e.MasterKeyDates();
        k.Append();
        k.FieldByName("Name").SetString("Issue Proceedings");
        k.FieldByName("Date").SetDateTime(EncodeDate(2027, 3, 1));
        k.Post();
        MemTable& s = e.MasterSteps();
        s.Append();
        s.FieldByName("Step").SetString("Serve defence");
        s.FieldByName("RelativeTo").SetInteger(k.FieldByName("Ukey").AsInteger());
        s.FieldByName("Days").SetInteger(28);
        s.FieldByName("Relativity").SetInteger(srAfter);
        s.Post();
        file = (dir / "litigation.cpz").string();
        WritePlanFile(e, file);
        w = std::make_unique<TFMain>(Setup({}), ui);
        w->OpenStartDocument();
        w->Activate();
        w->Session().ChoosePlan(file, 1);
        ui.ClearCalls();
    }
    // The plan's step date as the Plan sheet shows it.
    TDateTime ShownStep() {
        MemTable& steps = w->Session().PlanEngine().PlanSteps();
        for (int i = 1; i <= steps.RecordCount(); ++i) {
            steps.SetRecNo(i);
            if (steps.FieldByName("Step").AsString() == "Serve defence") return steps.FieldByName("Date").AsDateTime();
        }
        return -1;
    }
    // The person changes the step's days and closes the designer with the answer given.
    void Design(int days, ConfirmResult answer) {
        ui.onShowModal = [this, days, answer](ModalForm& f) {
            auto* d = dynamic_cast<TFWizPlan*>(&f);
            if (!d) return false;
            MemTable& s = d->Engine().MasterSteps();
            s.First();
            s.Edit();
            s.FieldByName("Days").SetInteger(days);
            s.Post();
            ui.QueueAnswer(answer);
            if (answer == ConfirmResult::Yes) ui.QueueSaveResult(file);
            d->Dismiss();
            return d->Closed();
        };
    }
    std::string file;
};

TEST_F(PlanDesignerWindowTest, ThePlanSheetRecalculatesWhenTheDesignerCloses) {
    EXPECT_TRUE(w->Get<Action>("acShowPlanDesigner").Enabled());
    EXPECT_EQ(ShownStep(), -1) << "not yet calculated";
    // Saved: the plan follows the file.
    Design(35, ConfirmResult::Yes);
    w->Get<Action>("acShowPlanDesigner").Execute();
    EXPECT_EQ(ShownStep(), EncodeDate(2027, 4, 5));
    TPln check;
    ASSERT_TRUE(OpenPlanFile(check, nullptr, file, dir.string(), false).opened);
    check.MasterSteps().First();
    EXPECT_EQ(check.MasterSteps().FieldByName("Days").AsInteger(), 35);

    // Not saved: the change is dropped and the plan keeps its dates.
    ui.onShowModal = nullptr;
    Design(42, ConfirmResult::No);
    w->Get<Button>("sbPlan").Click();
    EXPECT_EQ(ShownStep(), EncodeDate(2027, 4, 5));
    w->Session().PlanEngine().MasterSteps().First();
    EXPECT_EQ(w->Session().PlanEngine().MasterSteps().FieldByName("Days").AsInteger(), 35);
}

// "Create New Master Plan File..." designs on an engine of its own: the document's plan stays.
TEST_F(PlanDesignerWindowTest, ANewFileLeavesTheDocumentsPlanAlone) {
    w->Get<Action>("acShowPlanDesigner").Execute();   // no desktop: nothing shown, plan dated
    const TDateTime before = ShownStep();
    TPln* seen = nullptr;
    ui.onShowModal = [&](ModalForm& f) {
        auto* d = dynamic_cast<TFWizPlan*>(&f);
        if (!d) return false;
        seen = &d->Engine();
        EXPECT_TRUE(d->Engine().MasterPlans().IsEmpty());
        d->Dismiss();
        return true;
    };
    PlanMenuItem create;
    create.tag = kPlanMenuCreate;
    create.clickable = true;
    w->Session().Plan().SetPlanChoice(create);
    ASSERT_NE(seen, nullptr);
    EXPECT_NE(seen, &w->Session().PlanEngine());
    EXPECT_EQ(ShownStep(), before);
    EXPECT_EQ(w->Session().PlanEngine().MasterPlans().RecordCount(), 1);
}

}  // namespace
}  // namespace clx

/*
 * Tests the master plan file: writing an engine's tables to disk, reading them back, reading only
 * the menu, and building the plan menu from a folder of files. The image is a plain menu section
 * followed by one deflated block holding header, master plans, steps, key dates and fields, as
 * ImageWithoutRuleField builds it by hand. Most tests fill an engine with FillThreePlans and work
 * in a TempDir, then compare bytes, record counts or menu captions. Damaged and truncated images
 * are checked to raise StreamError or read partially, and FakeUi stands in for the open and save
 * dialogs.
 */
#include "plans/plan_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "files/bytestream.h"
#include "platform/fileio.h"
#include "files/tablestream.h"
#include "platform/fake_ui.h"

namespace clx {
namespace {

namespace fs = std::filesystem;

// Scratch directory unique to this process and test, so concurrent runs and separate tests never
// share files; it is emptied on creation in case an earlier crashed run left it behind, and
// deleted again on destruction.
struct TempDir {
    fs::path path;
    TempDir() {
        path = fs::temp_directory_path() /
               ("clx-planfile-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
};

// Three master plans, the second not in the menu; key dates, steps and a field on each.
void FillThreePlans(TPln& e) {
    // Index 1 is the plan marked not in use, so menus built from these three plans list two.
    const char* names[] = {"Litigation", "Hidden", "Lease"};
    for (int p = 0; p < 3; ++p) {
        MemTable& s = e.MasterPlans();
        s.Append();
        s.FieldByName("Name").SetString(names[p]);
        s.FieldByName("Use").SetBoolean(p != 1);
        // The template holds merge tokens only; its text is not checked beyond surviving the round
        // trip.
        s.FieldByName("RTF").SetString("{\\rtf1 %PlnName%\\par %PlnPlan%}");
        s.Post();
        MemTable& k = e.MasterKeyDates();
        k.Append();
        k.FieldByName("Name").SetString("Key");
        // Each plan's key date differs by one day (1, 2 and 3 March), so the rows stay
        // distinguishable after reading back.
        k.FieldByName("Date").SetDateTime(EncodeDate(2026, 3, 1 + p));
        k.Post();
        // Read after Post from the row just posted, and stored as the step's RelativeTo so each
        // step refers to its own plan's key date.
        const int64_t key = k.FieldByName("Ukey").AsInteger();
        MemTable& st = e.MasterSteps();
        st.Append();
        st.FieldByName("Step").SetString(std::string("Step of ") + names[p]);
        st.FieldByName("RelativeTo").SetInteger(key);
        st.FieldByName("Days").SetInteger(10);
        st.FieldByName("Relativity").SetInteger(srAfter);
        st.Post();
        MemTable& f = e.MasterFields();
        f.Append();
        f.FieldByName("Name").SetString("Court");
        f.FieldByName("Value").SetString(names[p]);
        f.Post();
    }
}

TEST(PlanFile, RoundTripIsByteIdenticalAndTheMenuListsOnlyPlansInUse) {
    TempDir dir;
    const fs::path file = dir.path / "plans.cpz";
    TPln e;
    FillThreePlans(e);
    // Writing also records the path as the engine's file name, checked below.
    WritePlanFile(e, file);
    EXPECT_EQ(e.FileName(), file.string());
    const std::vector<uint8_t> image = ReadFileBytes(file);

    // The first section is the plain menu; the rest cannot be read without inflating.
    ByteReader r(image);
    // Menu section layout as read here: section id, one word this test skips, then the byte size
    // of the menu table's stream.
    EXPECT_EQ(r.ReadI32(), kPlanMenuSection);
    r.ReadI32();
    const int32_t menuSize = r.ReadI32();
    MemTable menu;
    DefineMenuFields(menu);
    // Two of the three plans are in use, so the menu read straight from the file has two rows.
    EXPECT_EQ(ReadPlanFileMenu(file, menu), 2);
    EXPECT_EQ(static_cast<size_t>(menuSize), SaveToStream(menu).size());

    TPln back;
    const PlanOpenResult opened = OpenPlanFile(back, nullptr, file.string(), {}, false);
    ASSERT_TRUE(opened.opened);
    EXPECT_TRUE(opened.report.Complete());
    EXPECT_EQ(back.MasterPlans().RecordCount(), 3);
    // The steps and fields tables show only the current master plan's rows, so after locating plan
    // 3 ("Lease") one step and its "Lease" field are visible.
    ASSERT_TRUE(back.LocateMaster(3));
    EXPECT_EQ(back.MasterSteps().RecordCount(), 1);
    EXPECT_EQ(back.MasterFields().FieldByName("Value").AsString(), "Lease");
    // Three rows of each kind were read, so the next keys handed out are 4.
    EXPECT_EQ(back.NextStepUkey(false), 4);
    EXPECT_EQ(back.NextKeyDateUkey(false), 4);
    // Serialising the reloaded engine must give the exact bytes written, proving nothing is lost
    // or reordered.
    EXPECT_EQ(PlanFileImage(back), image);
}

// The file image of the engine's tables with the master steps in the layout they had before
// steps carried a rule citation.
std::vector<uint8_t> ImageWithoutRuleField(TPln& e) {
    // The menu table is rebuilt first so it reflects the plans currently in the engine.
    e.RebuildMenuTable();
    MemTable old("_taMpl");
    MemTable& steps = e.MasterSteps();
    HandlerSuspension all(steps);   // every master plan's steps, not only the current one's
    std::vector<size_t> kept;
    // Copies every field definition except "Rule", keeping the original indexes in kept so row
    // values can be picked out by position below.
    for (size_t i = 0; i < steps.Fields().size(); ++i) {
        if (steps.Fields()[i].name == "Rule") continue;
        FieldDef d = steps.Fields()[i];
        d.storedWhenSet = false;
        old.AddField(d);
        kept.push_back(i);
    }
    std::vector<std::vector<Value>> rows;
    for (int r = 0; r < steps.RecordCount(); ++r) {
        std::vector<Value> row;
        for (size_t i : kept) row.push_back(steps.RowValues(r)[i]);
        rows.push_back(std::move(row));
    }
    old.LoadRows(std::move(rows));
    // One step per plan, three in all, confirms the suspension exposed every plan's steps.
    EXPECT_EQ(old.RecordCount(), 3);
    SectionStream menu;
    // Only the menu goes into the plain part; the remaining sections go in the same order the
    // writer uses, otherwise the byte comparison in the next test would fail.
    menu.StreamSection(e.Menu(), kPlanMenuSection, "Menu");
    SectionStream packed;
    packed.StreamSection(e.HeaderBlock(), kPlanHeaderSection, "Header");
    packed.StreamSection(e.MasterPlans(), kPlanMastersSection, "Add Dates");
    packed.StreamSection(old, kPlanStepsSection, "Rcr Notes");
    packed.StreamSection(e.MasterKeyDates(), kPlanKeyDatesSection, "Date Formats");
    packed.StreamSection(e.MasterFields(), kPlanFieldsSection, "Fields");
    std::vector<uint8_t> body = packed.TakeImage();
    // Deflates the body in place before it is appended after the plain menu.
    PackStream(body, kPackNormal, PackDirection::Pack);
    std::vector<uint8_t> image = menu.TakeImage();
    image.insert(image.end(), body.begin(), body.end());
    return image;
}

TEST(PlanFile, AFileWithoutRuleCitationsSavesByteForByte) {
    TempDir dir;
    const fs::path file = dir.path / "old.cpz";
    std::vector<uint8_t> old;
    {
        TPln e;
        FillThreePlans(e);
        old = ImageWithoutRuleField(e);
    }
    WriteFileAtomic(file, old);
    TPln e;
    ASSERT_TRUE(OpenPlanFile(e, nullptr, file.string(), {}, false).report.Complete());
    // A file without the Rule column reads back with an empty string for it.
    EXPECT_EQ(e.MasterSteps().FieldByName("Rule").AsString(), "");
    // A citation typed and blanked again, as in the designer's grid, leaves no trace.
    ASSERT_TRUE(e.LocateMaster(1));
    e.MasterSteps().Edit();
    // Whitespace only is stored as null, as the next check shows.
    e.MasterSteps().FieldByName("Rule").SetString("  ");
    e.MasterSteps().Post();
    EXPECT_TRUE(e.MasterSteps().FieldByName("Rule").IsNull());
    const fs::path saved = dir.path / "saved.cpz";
    WritePlanFile(e, saved);
    // With no step carrying a citation, saving is expected to reproduce the old layout without the
    // Rule column byte for byte.
    EXPECT_EQ(ReadFileBytes(saved), old);
}

TEST(PlanFile, RuleCitationsRoundTripAndReachThePlanSteps) {
    TempDir dir;
    const fs::path file = dir.path / "rules.cpz";
    {
        TPln e;
        FillThreePlans(e);
        ASSERT_TRUE(e.LocateMaster(1));
        e.MasterSteps().Edit();
        e.MasterSteps().FieldByName("Rule").SetString("CPR 15.4(1)(a)");
        e.MasterSteps().Post();
        WritePlanFile(e, file);
    }
    TPln back;
    ASSERT_TRUE(OpenPlanFile(back, nullptr, file.string(), {}, false).report.Complete());
    ASSERT_TRUE(back.LocateMaster(1));
    EXPECT_EQ(back.MasterSteps().FieldByName("Rule").AsString(), "CPR 15.4(1)(a)");
    EXPECT_EQ(PlanFileImage(back), ReadFileBytes(file));
    ASSERT_TRUE(back.LocateMaster(3));
    // Plan 3's step was never given a citation, so its Rule stays null.
    EXPECT_TRUE(back.MasterSteps().FieldByName("Rule").IsNull());

    // The plan's generated step carries it; the key date row cites nothing.
    ASSERT_TRUE(back.LocateMaster(1));
    // Generates plan 1's rows: one for its key date and one for its step, hence two records.
    back.Recalculate(0, nullptr, false);
    MemTable& plan = back.PlanSteps();
    ASSERT_EQ(plan.RecordCount(), 2);
    for (int i = 1; i <= plan.RecordCount(); ++i) {
        plan.SetRecNo(i);
        // Rows with a positive mUkey come from master steps; the key date row has none and must
        // have a null Rule.
        const bool step = plan.FieldByName("mUkey").AsInteger() > 0;
        EXPECT_EQ(plan.FieldByName("Rule").AsString(), step ? "CPR 15.4(1)(a)" : "") << i;
        EXPECT_EQ(plan.FieldByName("Rule").IsNull(), !step) << i;
    }
}

TEST(PlanFile, AnEmptyFileHasAllSixSections) {
    TPln e;
    // An engine with no plans still writes every section, each possibly empty.
    const std::vector<uint8_t> image = PlanFileImage(e);
    SectionStream plain(image);
    MemTable menu;
    DefineMenuFields(menu);
    EXPECT_EQ(plain.StreamSection(menu, 0, "Menu"), SectionResult::Loaded);
    // The deflated body starts exactly where reading the plain menu section stopped.
    std::vector<uint8_t> body(image.begin() + static_cast<std::ptrdiff_t>(plain.Pos()), image.end());
    PackStream(body, kPackNormal, PackDirection::Unpack);
    SectionStream packed(std::move(body));
    // The header section is read into a raw 4096 byte buffer rather than a table.
    std::array<uint8_t, 4096> header{};
    EXPECT_EQ(packed.StreamSection(header, 0, "Header"), SectionResult::Loaded);
    for (int id = 1; id <= 4; ++id) {
        MemTable t;
        DefineMasterPlanFields(t);   // any layout: unknown fields are skipped
        EXPECT_EQ(packed.StreamSection(t, id, "t"), SectionResult::Loaded) << id;
    }
    // After the header and four table sections nothing remains, making six sections with the menu.
    EXPECT_TRUE(packed.AtEnd());
}

TEST(PlanFile, DamagedFilesRaiseOrSkipAndNeverCrash) {
    TempDir dir;
    TPln e;
    FillThreePlans(e);
    const std::vector<uint8_t> good = PlanFileImage(e);
    // Every truncation: reading either raises a stream error or reads what it can.
    for (size_t len = 0; len < good.size(); len += std::max<size_t>(1, good.size() / 97)) {
        TPln t;
        std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(len));
        try {
            // A StreamError is accepted; any other exception or a crash fails the test.
            ReadPlanFileImage(t, cut);
        } catch (const StreamError&) {
        }
    }
    // A deflated part that is not deflate: an error, the engine already reset.
    std::vector<uint8_t> bad = good;
    // Flips the final 40 bytes, which lie in the deflated part, leaving the plain menu intact.
    for (size_t i = bad.size() - 40; i < bad.size(); ++i) bad[i] ^= 0x5A;
    const fs::path file = dir.path / "bad.cpz";
    WriteFileAtomic(file, bad);
    TPln t;
    FillThreePlans(t);
    EXPECT_THROW(OpenPlanFile(t, nullptr, file.string(), {}, false), StreamError);
    // The file name is taken over even though loading then failed.
    EXPECT_EQ(t.FileName(), file.string());
    // The menu alone still reads; a file that is not a plan file gives no menu.
    MemTable menu;
    DefineMenuFields(menu);
    EXPECT_EQ(ReadPlanFileMenu(file, menu), 2);
    const fs::path text = dir.path / "notes.cpz";
    std::ofstream(text) << "not a master plan file";
    MemTable other;
    DefineMenuFields(other);
    // Text that is not a plan file, and a path that does not exist, both yield zero menu rows.
    EXPECT_EQ(ReadPlanFileMenu(text, other), 0);
    EXPECT_EQ(ReadPlanFileMenu(dir.path / "missing.cpz", other), 0);
}

TEST(PlanFile, OpenAndSaveFollowTheDialogs) {
    TempDir dir;
    FakeUi ui;
    TPln e(&ui);
    FillThreePlans(e);
    // Without asking only an existing file is written; a cancelled dialog writes nothing.
    e.SetFileName((dir.path / "new.cpz").string());
    // The file does not exist, so saving without asking refuses; with asking, FakeUi has no queued
    // answer and the dialog counts as cancelled.
    EXPECT_FALSE(SavePlanFile(e, &ui, dir.path.string(), false));
    EXPECT_FALSE(SavePlanFile(e, &ui, dir.path.string(), true));
    EXPECT_FALSE(fs::exists(dir.path / "new.cpz"));
    ui.QueueSaveResult((dir.path / "chosen.cpz").string());
    EXPECT_TRUE(SavePlanFile(e, &ui, dir.path.string(), true));
    EXPECT_EQ(ui.Calls().back().dialog.filter, kPlanSaveFilter);
    EXPECT_EQ(e.FileName(), (dir.path / "chosen.cpz").string());
    // chosen.cpz now exists, so saving without asking succeeds.
    EXPECT_TRUE(SavePlanFile(e, &ui, dir.path.string(), false));

    // A missing name or a cancelled dialog leaves the engine unchanged.
    TPln other(&ui);
    FillThreePlans(other);
    EXPECT_FALSE(OpenPlanFile(other, &ui, (dir.path / "missing.cpz").string(), {}, false).opened);
    // No queued answer cancels the open dialog; chosen reports the given name unchanged, quotes
    // included.
    const PlanOpenResult cancelled = OpenPlanFile(other, &ui, "\"x.cpz\"", {}, true);
    EXPECT_FALSE(cancelled.opened);
    EXPECT_EQ(cancelled.chosen, "\"x.cpz\"");
    EXPECT_EQ(other.MasterPlans().RecordCount(), 3);
    // Quotes around a name are dropped.
    const PlanOpenResult quoted = OpenPlanFile(other, &ui, "\"" + (dir.path / "chosen.cpz").string() + "\"", {}, false);
    EXPECT_TRUE(quoted.opened);
    EXPECT_EQ(other.FileName(), (dir.path / "chosen.cpz").string());
}

TEST(PlanFile, MenuListsFilesInSubfoldersWithTheirPlans) {
    TempDir dir;
    fs::create_directories(dir.path / "sub");
    TPln e;
    FillThreePlans(e);
    // A name with "&" and an extra dot exercises caption escaping and trimming; the upper-case
    // extension below is still found.
    WritePlanFile(e, dir.path / "sub" / "Smith & Co.2026.cpz");
    TPln empty;
    WritePlanFile(empty, dir.path / "Empty.CPZ");

    const std::vector<PlanMenuItem> menu = BuildPlanMenu({dir.path.string()});
    std::vector<std::string> captions;
    for (const auto& m : menu) captions.push_back(m.caption);
    // "&" is doubled in captions and everything from the first dot is dropped, so "Smith &
    // Co.2026.cpz" shows as "Smith && Co".
    EXPECT_EQ(captions, (std::vector<std::string>{"No Master Plan", "-", "Empty", "Smith && Co", "-",
                                                  "Find Other Master Plan File...", "-",
                                                  "Edit Master Plan File...", "Create New Master Plan File..."}));
    EXPECT_EQ(menu[0].tag, kPlanMenuNone);
    // The empty file is listed but has no plans under it.
    EXPECT_TRUE(menu[2].items.empty());
    // Only plans in use appear; tag is the plan's key (Lease is 3) and hint the full file path.
    ASSERT_EQ(menu[3].items.size(), 2u);
    EXPECT_EQ(menu[3].items[0].caption, "Litigation");
    EXPECT_EQ(menu[3].items[1].caption, "Lease");
    EXPECT_EQ(menu[3].items[1].tag, 3);
    EXPECT_EQ(menu[3].items[1].hint, (dir.path / "sub" / "Smith & Co.2026.cpz").string());
    // Separators carry the none tag and cannot be clicked.
    EXPECT_EQ(menu[6].tag, kPlanMenuNone);
    EXPECT_FALSE(menu[6].clickable);

    const std::vector<PlanMenuItem> none = BuildPlanMenu({(dir.path / "nothing").string()});
    // With no folder found, the file entries, "Find Other" and its separators are left out,
    // leaving four items.
    ASSERT_EQ(none.size(), 4u);
    EXPECT_EQ(none[2].caption, "Edit Master Plan File...");
}

}  // namespace
}  // namespace clx

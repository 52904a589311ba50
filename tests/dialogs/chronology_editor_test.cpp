#include "dialogs/chronology_editor.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/fake_ui.h"
#include "platform/format.h"

namespace clx {
namespace {

TDateTime D(int y, int m, int d) { return EncodeDate(y, m, d); }
std::string Stamp(TDateTime t) { return FormatDateTime("yyyy-mm-dd hh:nn", t, Locale::Default()); }

class ChronologyEditorTest : public ::testing::Test {
protected:
    ChronologyEditorTest() {
        DefineChronologyFields(taChr);
        DefineZoneFields(taZon);
        ctx.dateEntryFormat = "yyyy-mm-dd";
        ctx.dateDisplayFormat = "ddd yyyy-mm-dd";
        ctx.today = [] { return D(2026, 1, 20); };
        ctx.systemZone = [] { return std::string("Europe/London"); };
        ctx.header = &header;
        ChronologySettings s;
        s.useTime = s.useZones = true;
        sheet.SetSettings(s);
        newYork = sheet.AddZone("New York", "America/New_York");
        taFmt.AddField("Format", FieldType::String, 24);
        for (const std::string& f : {std::string("dd mmmm yyyy"), Locale::Default().shortDateFormat}) {
            taFmt.Append();
            taFmt.FieldByName("Format").SetString(f);
            taFmt.Post();
        }
    }
    std::unique_ptr<TFChrDet> Open(bool useTime = true, bool useZones = true, std::vector<PlaceZone> places = {}) {
        ChronologyEditorSetup s;
        s.placeZones = std::move(places);
        s.useTime = useTime;
        s.useZones = useZones;
        s.taFmt = &taFmt;
        return std::make_unique<TFChrDet>(sheet, ctx, ui, s);
    }
    // An event typed as a person does: date, time, then the zone chosen from the list.
    static void Type(TFChrDet& e, TDateTime date, const char* time, const char* zone) {
        e.Get<Action>("acInsert").Execute();
        e.Get<DateEdit>("edDate").UserSetValue(date);
        e.Get<Edit>("edTime").UserSetText(time);
        ComboBox& z = e.Get<ComboBox>("cbZone");
        for (size_t i = 0; i < z.Items().size(); ++i)
            if (z.Items()[i].text == zone) z.UserSetItemIndex(static_cast<int>(i));
    }
    std::vector<std::string> Errors() const { return ui.Texts(UiCallKind::Error); }
    std::vector<std::string> Captions(const Menu& m) const {
        std::vector<std::string> out;
        for (const MenuItem& i : m.Items()) out.push_back(i.caption);
        return out;
    }

    MemTable taChr{"taChr"}, taZon{"taZon"}, taFmt{"taFmt"};
    DocumentHeader header;
    SheetContext ctx;
    FakeUi ui;
    ChronologySheet sheet{taChr, taZon, ctx, &taFmt};
    int64_t newYork = 0;
};

TEST_F(ChronologyEditorTest, ControlsFollowUseTimeAndUseZones) {
    struct Case {
        bool useTime, useZones, time, zone;
    } cases[] = {{false, false, false, false}, {false, true, false, false}, {true, false, true, false}, {true, true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.useTime) + std::to_string(c.useZones));
        auto e = Open(c.useTime, c.useZones);
        EXPECT_EQ(e->Get<Edit>("edTime").Visible(), c.time);
        EXPECT_EQ(e->Get<ComboBox>("cbZone").Visible(), c.zone);
        const Notebook& tabs = e->Get<Notebook>("pcChr");
        EXPECT_EQ(tabs.Pages()[static_cast<size_t>(tabs.PageIndexOf("tsZones"))].visible, c.zone);
    }
}

TEST_F(ChronologyEditorTest, ANewYorkEventShowsItsTimeHereAsItIsTyped) {
    auto e = Open();
    EXPECT_EQ(e->Get<ComboBox>("cbZone").Items(), (std::vector<ComboItem>{{"Local Time", 0}, {"New York", static_cast<int>(newYork)}}));
    struct Case {
        TDateTime date;
        const char* london;
    } cases[] = {{D(2026, 1, 15), "2026-01-15 22:05"}, {D(2026, 3, 10), "2026-03-10 21:05"}};   // US summer time, UK not yet
    for (const Case& c : cases) {
        SCOPED_TRACE(c.london);
        Type(*e, c.date, "17:05", "New York");
        EXPECT_EQ(taChr.State(), TableState::Browse) << "choosing the zone stores the row";
        EXPECT_EQ(Stamp(taChr.FieldByName("LocalDateTime").AsDateTime()), c.london);
        const std::string& why = e->Explanation();
        EXPECT_NE(why.find("17:05 in New York (America/New_York"), std::string::npos) << why;
        EXPECT_NE(why.find(std::string(c.london) + " here (Europe/London"), std::string::npos) << why;
    }
    EXPECT_TRUE(Errors().empty());
    e->Exit();
    EXPECT_EQ(e->Result(), ModalResult::Ok);
    EXPECT_EQ(taChr.RecordCount(), 2);
}

TEST_F(ChronologyEditorTest, ARefusedTimeIsSaidAndKeptAsTyped) {
    struct Case {
        TDateTime date;
        const char* time;
        const char* says;
    } cases[] = {
        {D(2026, 3, 8), "02:30", "2026-03-08 02:30 does not exist in America/New_York: at 02:00 the clocks went forward to 03:00"},
        {D(2026, 1, 15), "abc", "'abc' is not a valid time"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        ui.ClearCalls();
        auto e = Open();
        Type(*e, c.date, c.time, "New York");
        e->Get<Edit>("edName").UserSetText("Email from counsel");
        ASSERT_FALSE(Errors().empty());
        EXPECT_NE(Errors().back().find(c.says), std::string::npos) << Errors().back();
        // Exit stays open; the row is still there to put right.
        e->Exit();
        EXPECT_FALSE(e->Closed());
        EXPECT_EQ(taChr.State(), TableState::Insert);
        EXPECT_EQ(e->Get<Edit>("edTime").Text(), c.time);
        EXPECT_EQ(e->Get<Edit>("edName").Text(), "Email from counsel");
        EXPECT_EQ(taChr.FieldByName("iZone").AsInteger(), newYork);
        e->Get<Edit>("edTime").UserSetText("03:30");
        e->Exit();
        EXPECT_EQ(e->Result(), ModalResult::Ok);
        EXPECT_EQ(taChr.FieldByName("Name").AsString(), "Email from counsel");
    }
}

TEST_F(ChronologyEditorTest, LeavingWithARefusedRowAsksBeforeDroppingIt) {
    auto e = Open();
    Type(*e, D(2026, 3, 8), "02:30", "New York");
    ui.QueueAnswer(ConfirmResult::No);
    e->Dismiss();
    EXPECT_FALSE(e->Closed());
    EXPECT_EQ(taChr.State(), TableState::Insert);
    ui.QueueAnswer(ConfirmResult::Yes);
    e->Dismiss();
    EXPECT_TRUE(e->Closed());
    EXPECT_TRUE(taChr.IsEmpty());
}

TEST_F(ChronologyEditorTest, AnUnknownZoneNameIsRefusedWithTheNearestNames) {
    auto e = Open();
    e->Get<Notebook>("pcChr").SetPageName("tsZones");
    e->Get<Action>("acInsert").Execute();
    ASSERT_EQ(taZon.State(), TableState::Insert);
    taZon.FieldByName("Location").SetString("Head office");
    taZon.FieldByName(kZoneTimeZoneField).SetString("America/New_Yrok");
    e->Get<Action>("acPost").Execute();
    ASSERT_FALSE(Errors().empty());
    EXPECT_NE(Errors().back().find("America/New_York"), std::string::npos) << Errors().back();
    EXPECT_EQ(taZon.State(), TableState::Insert);
    EXPECT_EQ(taZon.FieldByName("Location").AsString(), "Head office");
    taZon.FieldByName(kZoneTimeZoneField).SetString("america/chicago");
    e->Get<Action>("acPost").Execute();
    EXPECT_EQ(taZon.FieldByName(kZoneTimeZoneField).AsString(), "America/Chicago");
    // The new zone is offered for the events at once.
    const std::vector<ComboItem>& offered = e->Get<ComboBox>("cbZone").Items();
    EXPECT_TRUE(std::any_of(offered.begin(), offered.end(), [](const ComboItem& i) { return i.text == "Head office"; }));
}

TEST_F(ChronologyEditorTest, TheFormatMenu) {
    auto e = Open();
    Menu& menu = e->Get<Menu>("pumFormat");
    // On an empty chronology a format chosen starts a row dated today.
    menu.ClickItem({2});
    ASSERT_EQ(taChr.State(), TableState::Insert);
    EXPECT_EQ(taChr.FieldByName("Date").AsDateTime(), D(2026, 1, 20));
    // The user format equal to the system's short date format is left out.
    EXPECT_EQ(Captions(menu), (std::vector<std::string>{"Custom", "-", "2026-01-20", "Tue 2026-01-20",
                                                         FormatDateTime(Locale::Default().longDateFormat, D(2026, 1, 20), Locale::Default()),
                                                         "2. 20 January 2026", "-", "Set File Default Format", "-", "Cancel"}));
    EXPECT_TRUE(menu.Items()[2].checked);
    menu.ClickItem({5});
    EXPECT_EQ(e->Get<Button>("sbFormat").Caption(), "20 January 2026");
    e->Get<CheckBox>("cbApprox").UserSetChecked(true);
    EXPECT_EQ(e->Get<Button>("sbFormat").Caption(), "Approx 20 January 2026");
    // Cancel keeps the format; Custom shows the custom text, without the prefix.
    menu.ClickItem({9});
    EXPECT_EQ(e->Get<Button>("sbFormat").Caption(), "Approx 20 January 2026");
    EXPECT_FALSE(e->Get<ComboBox>("cbCustom").Visible());
    menu.ClickItem({0});
    ASSERT_TRUE(e->Get<ComboBox>("cbCustom").Visible());
    e->Get<ComboBox>("cbCustom").UserSetText("Undated");
    EXPECT_EQ(e->Get<Button>("sbFormat").Caption(), "Undated");
    menu.ClickItem({7});
    EXPECT_EQ(sheet.Settings().defaultFormat, kFormatCustom);
}

TEST_F(ChronologyEditorTest, AZoneDeletedMeanwhileLeavesTheRowsZoneAndStoresIt) {
    auto e = Open();
    Type(*e, D(2026, 1, 15), "17:05", "Local Time");
    EXPECT_EQ(taChr.State(), TableState::Browse);
    e->Get<Edit>("edName").UserSetText("Call");
    const int64_t gone = sheet.AddZone("Gone", "Europe/Paris");
    for (int i = 1; i <= taZon.RecordCount(); ++i) {
        taZon.SetRecNo(i);
        if (taZon.FieldByName("iZone").AsInteger() == gone) break;
    }
    taZon.Delete();
    e->ChooseZone(gone);
    EXPECT_EQ(taChr.State(), TableState::Browse);
    EXPECT_EQ(taChr.FieldByName("iZone").AsInteger(), 0);
    EXPECT_EQ(taChr.FieldByName("Name").AsString(), "Call");
}

TEST_F(ChronologyEditorTest, AutoInsertLivesInTheDocumentHeader) {
    auto e = Open();
    e->Get<CheckBox>("cbAutoInsert").UserSetChecked(true);
    EXPECT_TRUE(header.Get(hdr::cbChrAutoInsert));
    EXPECT_TRUE(Open()->Get<CheckBox>("cbAutoInsert").Checked());
}

TEST_F(ChronologyEditorTest, LeavingTheFootnoteWithAutoInsertStartsTheNextEvent) {
    auto e = Open();
    Edit& memo = e->Get<Edit>("edMemo");
    // Without Auto Insert leaving the footnote changes nothing.
    Type(*e, D(2026, 1, 15), "09:00", "Local Time");
    memo.UserSetText("Bundle p. 12");
    memo.Exit();
    EXPECT_EQ(taChr.RecordCount(), 1);

    e->Get<CheckBox>("cbAutoInsert").UserSetChecked(true);
    e->Get<Edit>("edName").UserSetText("Call with client");
    memo.Exit();
    EXPECT_EQ(taChr.State(), TableState::Insert) << "a new event is started";
    EXPECT_EQ(taChr.RecordCount(), 1) << "the typed one is stored first";
    // Tabbing through the untouched new row starts no second one, and leaving stores no empty event.
    memo.Exit();
    EXPECT_EQ(taChr.State(), TableState::Insert);
    e->Exit();
    EXPECT_EQ(e->Result(), ModalResult::Ok);
    EXPECT_EQ(taChr.RecordCount(), 1);
    taChr.First();
    EXPECT_EQ(taChr.FieldByName("Name").AsString(), "Call with client");
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ChronologyEditorTest, TheZoneHereIsChosenInTheEditorAndEventsFollowIt) {
    auto e = Open();
    ComboBox& here = e->Get<ComboBox>("cbHereZone");
    EXPECT_EQ(here.ItemIndex(), 0);
    EXPECT_EQ(here.Items().front().text, "This computer's time zone (Europe/London)");
    Type(*e, D(2026, 1, 15), "17:05", "New York");
    EXPECT_EQ(Stamp(taChr.FieldByName("LocalDateTime").AsDateTime()), "2026-01-15 22:05");
    auto pick = [&](const std::string& zone) {
        for (size_t i = 0; i < here.Items().size(); ++i)
            if (here.Items()[i].text == zone) return here.UserSetItemIndex(static_cast<int>(i));
        FAIL() << zone;
    };
    pick("Australia/Sydney");   // summer there: eleven hours on
    EXPECT_EQ(sheet.HereZone(), "Australia/Sydney");
    EXPECT_EQ(Stamp(taChr.FieldByName("LocalDateTime").AsDateTime()), "2026-01-16 09:05");
    EXPECT_NE(e->Explanation().find("here (Australia/Sydney"), std::string::npos) << e->Explanation();
    EXPECT_EQ(Open()->Get<ComboBox>("cbHereZone").Text(), "Australia/Sydney");
    here.UserSetItemIndex(0);
    EXPECT_EQ(sheet.Settings().hereZone, "");
    EXPECT_EQ(Stamp(taChr.FieldByName("LocalDateTime").AsDateTime()), "2026-01-15 22:05");
}

TEST_F(ChronologyEditorTest, AZoneTakenFromThePlacesListFollowsItsTimeZone) {
    auto e = Open(true, true,
                  {{"Chambers", "Europe/Paris", 60, true}, {"Sydney", "Australia/Sydney", 600, false},
                   {"New York", "America/New_York", -300, false}});
    const std::vector<MenuItem>& items = e->Get<Menu>("pumZonePlaces").Items();
    ASSERT_EQ(items.size(), 4u);   // the user's place, a separator, then the regions
    EXPECT_EQ(items[0].caption, "Chambers (Europe/Paris)");
    EXPECT_EQ(items[2].caption, "America");
    ASSERT_EQ(items[3].caption, "Australia");
    const MenuItem& sydney = items[3].items.at(0);
    EXPECT_EQ(sydney.caption, "Sydney (Australia/Sydney)");
    const int zones = taZon.RecordCount();
    sydney.onClick();
    ASSERT_EQ(taZon.RecordCount(), zones + 1);
    EXPECT_EQ(taZon.FieldByName("Location").AsString(), "Sydney");
    EXPECT_EQ(taZon.FieldByName("TimeZone").AsString(), "Australia/Sydney");
    // A zone already there is chosen, not added again; New York was added by the fixture.
    sydney.onClick();
    items[2].items.at(0).onClick();
    EXPECT_EQ(taZon.RecordCount(), zones + 1);
    EXPECT_EQ(taZon.FieldByName("iZone").AsInteger(), newYork);
    EXPECT_TRUE(Errors().empty());
}

}  // namespace
}  // namespace clx

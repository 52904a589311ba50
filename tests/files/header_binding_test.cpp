/*
 * Tests the binding of header fields to window controls. BindHeaderByName pairs each header field
 * with the control of the same name and picks a conversion from the control's kind, unless a
 * special entry overrides it. StoreHeaderControls then copies control state into a DocumentHeader,
 * and LoadHeaderControls copies header values back into a form's controls. GetHeaderValue and
 * SetHeaderValue reach a field by name and return a variant, so std::get also checks the stored
 * type. Each test gets a new fixture, with a fresh form and a value-initialized header.
 */
#include "files/header_binding.h"

#include <gtest/gtest.h>

namespace clx {
namespace {

// A window with one control of each kind, each named after a header field.
class HeaderBindingTest : public testing::Test {
protected:
    HeaderBindingTest() {
        form.Add<CheckBox>("cbUseTime");
        form.Add<RadioGroup>("rgRcrStyle").SetItems({"Span", "Repeats"});
        form.Add<ComboBox>("edUnits").SetItemTexts({"in", "mm", "cm"});
        // Items carry values that differ from their indexes: Monthly is index 1 but value 3.
        form.Add<ComboBox>("lmFreq").SetItems({{"Weekly", 2}, {"Monthly", 3}});
        // Being editable, this box is bound by its text rather than by an item index.
        form.Add<ComboBox>("edRcrSeriesTitle").SetEditable(true);
        form.Add<NumberEdit>("edNumRep");
        form.Add<NumberEdit>("edMarTop");
        form.Add<DateEdit>("edDob");
        form.Add<DateEdit>("edDos", true);   // a time edit shows no header date
        form.Add<Calendar>("mcal1");
        form.Add<Label>("edCalcMethod");     // a label shows no header value
        form.Add<Button>("sbNotAField");
    }
    Form form{"TTest"};
    DocumentHeader h{};
};

TEST_F(HeaderBindingTest, BindingByNameTakesTheFieldsWithAControlInTheHeadersOrder) {
    // The null field lets the binder look the field up by the control name, as the check on
    // b[2].field shows; fallback 2 is the value stored when nothing is chosen.
    const HeaderBinding special[] = {{"lmFreq", nullptr, HeaderConversion::ItemValue, 2}};
    const std::vector<HeaderBinding> b = BindHeaderByName(form, special);
    std::vector<std::pair<std::string, HeaderConversion>> got;
    for (const HeaderBinding& x : b) got.emplace_back(x.control, x.conversion);
    using C = HeaderConversion;
    // The order follows the header, not the order the controls were added (edDob comes first,
    // although it was added eighth). Non-editable combo boxes and radio groups get ItemIndex, and
    // the editable combo gets TextCut. Controls with no conversion (edDos, edCalcMethod,
    // sbNotAField) are absent.
    const std::vector<std::pair<std::string, HeaderConversion>> want = {
        {"edDob", C::Date},         {"mcal1", C::Date},      {"lmFreq", C::ItemValue},
        {"edRcrSeriesTitle", C::TextCut}, {"edMarTop", C::Number}, {"edUnits", C::ItemIndex},
        {"cbUseTime", C::Checked},  {"rgRcrStyle", C::ItemIndex}, {"edNumRep", C::Number}};
    EXPECT_EQ(got, want);
    EXPECT_EQ(b[2].fallback, 2);
    EXPECT_EQ(b[2].field, FindHeaderField("lmFreq"));
}

// Stored and loaded again, each control shows what it showed; the header holds the values.
TEST_F(HeaderBindingTest, StoreThenLoadRoundTripsEveryConversion) {
    const HeaderBinding special[] = {{"lmFreq", nullptr, HeaderConversion::ItemValue, 2}};
    const std::vector<HeaderBinding> b = BindHeaderByName(form, special);
    form.Get<CheckBox>("cbUseTime").SetChecked(true);
    form.Get<RadioGroup>("rgRcrStyle").SetItemIndex(1);
    form.Get<ComboBox>("edUnits").SetItemIndex(2);
    // Selects Monthly by its value; the header then holds 3, not the index 1.
    form.Get<ComboBox>("lmFreq").SetValue(3);
    form.Get<ComboBox>("edRcrSeriesTitle").SetText("Rent");
    // The same 12.6 gives 13 in edNumRep but stays 12.6 in edMarTop, a floating-point field.
    form.Get<NumberEdit>("edNumRep").SetValue(12.6);   // an integer field rounds
    form.Get<NumberEdit>("edMarTop").SetValue(12.6);
    form.Get<DateEdit>("edDob").SetValue(36000);
    form.Get<Calendar>("mcal1").SetDate(45000);
    StoreHeaderControls(form, h, b);
    EXPECT_EQ(h.Get(hdr::cbUseTime), true);
    EXPECT_EQ(std::get<int64_t>(GetHeaderValue(h, "rgRcrStyle")), 1);
    EXPECT_EQ(std::get<int64_t>(GetHeaderValue(h, "edUnits")), 2);
    EXPECT_EQ(std::get<int64_t>(GetHeaderValue(h, "lmFreq")), 3);
    EXPECT_EQ(std::get<std::string>(GetHeaderValue(h, "edRcrSeriesTitle")), "Rent");
    EXPECT_EQ(std::get<int64_t>(GetHeaderValue(h, "edNumRep")), 13);
    EXPECT_DOUBLE_EQ(std::get<double>(GetHeaderValue(h, "edMarTop")), 12.6);
    EXPECT_DOUBLE_EQ(std::get<double>(GetHeaderValue(h, "edDob")), 36000);
    EXPECT_DOUBLE_EQ(std::get<double>(GetHeaderValue(h, "mcal1")), 45000);

    // A smaller form bound on its own, so only its five controls are loaded and the header's other
    // fields are ignored.
    Form other{"TOther"};
    other.Add<CheckBox>("cbUseTime");
    other.Add<RadioGroup>("rgRcrStyle").SetItems({"Span", "Repeats"});
    other.Add<ComboBox>("lmFreq").SetItems({{"Weekly", 2}, {"Monthly", 3}});
    other.Add<NumberEdit>("edNumRep");
    other.Add<Calendar>("mcal1");
    LoadHeaderControls(other, h, BindHeaderByName(other, special));
    EXPECT_TRUE(other.Get<CheckBox>("cbUseTime").Checked());
    EXPECT_EQ(other.Get<RadioGroup>("rgRcrStyle").ItemIndex(), 1);
    // Stored value 3 is mapped back to the item carrying it, Monthly at index 1.
    EXPECT_EQ(other.Get<ComboBox>("lmFreq").ItemIndex(), 1);
    EXPECT_EQ(other.Get<NumberEdit>("edNumRep").Value(), 13);
    EXPECT_EQ(other.Get<Calendar>("mcal1").Date(), 45000);
}

// Nothing chosen: the first item, or the fallback value of a value list.
TEST_F(HeaderBindingTest, NoSelectionStoresTheFirstItemOrTheFallback) {
    const HeaderBinding special[] = {{"lmFreq", nullptr, HeaderConversion::ItemValue, 2}};
    // The fixture selects nothing, so this preset 2 is overwritten by index 0, the first item;
    // lmFreq, also unselected, stores its fallback 2.
    h.Set(hdr::edUnits, 2);
    StoreHeaderControls(form, h, BindHeaderByName(form, special));
    EXPECT_EQ(std::get<int64_t>(GetHeaderValue(h, "edUnits")), 0);
    EXPECT_EQ(std::get<int64_t>(GetHeaderValue(h, "lmFreq")), 2);
}

TEST_F(HeaderBindingTest, AStoredIndexPastTheItemsShowsTheFirstOnlyWhenAskedTo) {
    // The list has three items, indexes 0 to 2.
    SetHeaderValue(h, "edUnits", int64_t{4});   // a unit this list does not offer
    LoadHeaderControls(form, h, std::vector{BindHeaderField(form, "edUnits", HeaderConversion::ItemIndexOrFirst)});
    EXPECT_EQ(form.Get<ComboBox>("edUnits").ItemIndex(), 0);
    LoadHeaderControls(form, h, std::vector{BindHeaderField(form, "edUnits")});
    // With the default conversion the out-of-range index is not turned into the first item.
    EXPECT_NE(form.Get<ComboBox>("edUnits").ItemIndex(), 0);
}

// A text longer than the field: cut where the window cuts, refused (naming the setting) where
// it must be kept whole.
TEST_F(HeaderBindingTest, ALongTextIsCutOrRefusedNamingTheSetting) {
    ComboBox& title = form.Get<ComboBox>("edRcrSeriesTitle");
    // 100 characters; TextCut, the conversion the binder picks for this editable box, keeps the
    // first 80, the field's length.
    title.SetText(std::string(100, 'x'));
    StoreHeaderControls(form, h, std::vector{BindHeaderField(form, "edRcrSeriesTitle")});
    EXPECT_EQ(std::get<std::string>(GetHeaderValue(h, "edRcrSeriesTitle")), std::string(80, 'x'));
    try {
        // The Text conversion must keep the text whole, so it throws HeaderFieldError with the
        // control name.
        StoreHeaderControls(form, h, std::vector{BindHeaderField(form, "edRcrSeriesTitle", HeaderConversion::Text)});
        FAIL() << "a text longer than the field was stored";
    } catch (const HeaderFieldError& e) {
        EXPECT_NE(std::string(e.what()).find("edRcrSeriesTitle"), std::string::npos) << e.what();
    }
    // The refused store left the earlier 80-character value in place.
    EXPECT_EQ(std::get<std::string>(GetHeaderValue(h, "edRcrSeriesTitle")), std::string(80, 'x'));
}

TEST_F(HeaderBindingTest, AnUnknownFieldOrAMissingControlIsNamed) {
    // An unknown field name fails at bind time, before any control is touched.
    EXPECT_THROW(BindHeaderField(form, "cbNoSuchSetting"), HeaderFieldError);
    Form empty{"TEmpty"};
    try {
        // The binding is made against the full form but used on an empty one, so the failure comes
        // at load time as a FormError naming the control.
        LoadHeaderControls(empty, h, std::vector{BindHeaderField(form, "cbUseTime")});
        FAIL();
    } catch (const FormError& e) {
        EXPECT_NE(std::string(e.what()).find("cbUseTime"), std::string::npos);
    }
}

}  // namespace
}  // namespace clx

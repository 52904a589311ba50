/*
 * Binds form controls to document header fields and copies values between them in both directions.
 * A binding names a control, points at the field's description and picks a conversion. Bindings
 * are built in bulk, by matching control names to field names, or one at a time. A window then
 * passes the same list to LoadHeaderControls to fill its controls from a header, and to
 * StoreHeaderControls to write them back. Both routines look each control up by name on every
 * call, so a binding whose control is gone throws FormError when used; a control whose class does
 * not suit its conversion is mostly passed over, though the index conversions store 0 for it.
 */
#include "files/header_binding.h"

#include <algorithm>
#include <cmath>

namespace clx {

// The choice rests on the control's kind alone, except for a combo box. A combo box on a
// ShortString field takes its text cut to fit; on any other field it takes its selected index.
std::optional<HeaderConversion> DefaultConversion(const Control& control, const HeaderFieldInfo& field) {
    switch (control.Kind()) {
    case ControlKind::CheckBox: return HeaderConversion::Checked;
    case ControlKind::RadioGroup: return HeaderConversion::ItemIndex;
    case ControlKind::ComboBox:
        return field.type == HeaderFieldType::ShortString ? HeaderConversion::TextCut : HeaderConversion::ItemIndex;
    case ControlKind::NumberEdit: return HeaderConversion::Number;
    case ControlKind::DateEdit:
    case ControlKind::Calendar: return HeaderConversion::Date;
    case ControlKind::Edit: return HeaderConversion::TextCut;
    // Any other control kind gets no conversion, and BindHeaderByName then leaves that control
    // unbound.
    default: return std::nullopt;
    }
}

// Walks the header's field list, not the form, so the result follows header order and a control
// whose name matches no field is never bound.
std::vector<HeaderBinding> BindHeaderByName(const Form& form, std::span<const HeaderBinding> special) {
    std::vector<HeaderBinding> out;
    for (const HeaderFieldInfo& f : DocumentHeaderFields()) {
        const Control* c = form.Find(f.name);
        if (!c) continue;
        // A special entry is matched by the field name, which is also the control name here;
        // special entries that match no field with a control in the form are ignored.
        auto own = std::find_if(special.begin(), special.end(), [&](const HeaderBinding& b) { return b.control == f.name; });
        if (own != special.end()) {
            HeaderBinding b = *own;
            // The field pointer in a special entry is always replaced, so callers may leave it
            // null.
            b.field = &f;
            out.push_back(std::move(b));
        } else if (auto conv = DefaultConversion(*c, f)) {
            out.push_back({std::string(f.name), &f, *conv});
        }
    }
    return out;
}

HeaderBinding BindHeaderField(const Form& form, std::string_view name, std::optional<HeaderConversion> conversion) {
    const HeaderFieldInfo& f = HeaderFieldByName(name);
    const Control* c = form.Find(name);
    if (!conversion && c) conversion = DefaultConversion(*c, f);
    // With no conversion given and either no control in the form or a control kind with no
    // default, the binding falls back to Checked. A missing control shows up only later, as the
    // FormError from loading or storing.
    return {std::string(name), &f, conversion.value_or(HeaderConversion::Checked)};
}

namespace {

// Looks the control up by name on each use, so bindings keep names rather than control pointers.
Control& ControlOf(const Form& form, const HeaderBinding& b) {
    Control* c = form.Find(b.control);
    if (!c) throw FormError("the window " + form.FormName() + " has no control " + b.control);
    return *c;
}

// -1 for a control that has no item index; StoreHeaderControls turns that into 0.
int IndexOf(const Control& c) {
    if (auto* rg = dynamic_cast<const RadioGroup*>(&c)) return rg->ItemIndex();
    if (auto* cb = dynamic_cast<const ComboBox*>(&c)) return cb->ItemIndex();
    return -1;
}

}  // namespace

void LoadHeaderControls(const Form& form, const DocumentHeader& h, std::span<const HeaderBinding> bindings) {
    for (const HeaderBinding& b : bindings) {
        Control& c = ControlOf(form, b);
        // The header value is read once per binding, and each case below takes the variant
        // alternative it expects.
        const HeaderValue v = GetHeaderValue(h, *b.field);
        switch (b.conversion) {
        case HeaderConversion::Checked:
            // Only a bool value sets the tick; any other stored type leaves the box as it was.
            if (auto* cb = dynamic_cast<CheckBox*>(&c))
                if (auto* on = std::get_if<bool>(&v)) cb->SetChecked(*on);
            break;
        case HeaderConversion::ItemIndex:
        case HeaderConversion::ItemIndexOrFirst: {
            int i = static_cast<int>(std::get<int64_t>(v));
            if (auto* rg = dynamic_cast<RadioGroup*>(&c)) {
                // Only an index at or past the item count is reset. With three items, a stored 5
                // shows item 0, while a plain ItemIndex binding passes 5 on to the control.
                if (b.conversion == HeaderConversion::ItemIndexOrFirst && i >= static_cast<int>(rg->Items().size())) i = 0;
                rg->SetItemIndex(i);
            } else if (auto* cb = dynamic_cast<ComboBox*>(&c)) {
                if (b.conversion == HeaderConversion::ItemIndexOrFirst && i >= static_cast<int>(cb->Items().size())) i = 0;
                cb->SetItemIndex(i);
            }
            break;
        }
        case HeaderConversion::ItemValue:
            if (auto* cb = dynamic_cast<ComboBox*>(&c)) cb->SetValue(static_cast<int>(std::get<int64_t>(v)));
            break;
        case HeaderConversion::Text:
        case HeaderConversion::TextCut:
            // Text and TextCut load alike; the cut matters only when storing.
            if (auto* cb = dynamic_cast<ComboBox*>(&c)) cb->SetText(std::get<std::string>(v));
            else if (auto* e = dynamic_cast<Edit*>(&c)) e->SetText(std::get<std::string>(v));
            break;
        case HeaderConversion::Number:
            if (auto* n = dynamic_cast<NumberEdit*>(&c)) {
                if (auto* d = std::get_if<double>(&v)) n->SetValue(*d);
                else if (auto* i = std::get_if<int64_t>(&v)) n->SetValue(static_cast<double>(*i));
            }
            break;
        case HeaderConversion::Date:
            if (auto* d = dynamic_cast<DateEdit*>(&c)) d->SetValue(std::get<double>(v));
            else if (auto* cal = dynamic_cast<Calendar*>(&c)) cal->SetDate(std::get<double>(v));
            break;
        }
    }
}

void StoreHeaderControls(const Form& form, DocumentHeader& h, std::span<const HeaderBinding> bindings) {
    for (const HeaderBinding& b : bindings) {
        const Control& c = ControlOf(form, b);
        const HeaderFieldInfo& f = *b.field;
        switch (b.conversion) {
        case HeaderConversion::Checked:
            if (auto* cb = dynamic_cast<const CheckBox*>(&c)) SetHeaderValue(h, f, cb->Checked());
            break;
        case HeaderConversion::ItemIndex:
        case HeaderConversion::ItemIndexOrFirst:
            // No selection (-1) and a control without items both store 0.
            SetHeaderValue(h, f, static_cast<int64_t>(std::max(0, IndexOf(c))));
            break;
        case HeaderConversion::ItemValue:
            if (auto* cb = dynamic_cast<const ComboBox*>(&c))
                SetHeaderValue(h, f, static_cast<int64_t>(cb->Value().value_or(b.fallback)));
            break;
        case HeaderConversion::Text:
        case HeaderConversion::TextCut: {
            // A control that is neither combo box nor edit leaves the header field untouched,
            // through the break below.
            std::string text;
            if (auto* cb = dynamic_cast<const ComboBox*>(&c)) text = cb->Text();
            else if (auto* e = dynamic_cast<const Edit*>(&c)) text = e->Text();
            else break;
            // Cuts by byte count to the field's capacity: a 40-byte text going into a field that
            // holds 30 keeps its first 30 bytes.
            if (b.conversion == HeaderConversion::TextCut) text = text.substr(0, f.Capacity());
            SetHeaderValue(h, f, text);
            break;
        }
        case HeaderConversion::Number:
            if (auto* n = dynamic_cast<const NumberEdit*>(&c)) {
                // An integer field takes the value rounded half away from zero by llround: 2.5
                // stores 3 and -2.5 stores -3.
                if (f.type == HeaderFieldType::Float) SetHeaderValue(h, f, n->Value());
                else SetHeaderValue(h, f, static_cast<int64_t>(std::llround(n->Value())));
            }
            break;
        case HeaderConversion::Date:
            if (auto* d = dynamic_cast<const DateEdit*>(&c)) SetHeaderValue(h, f, d->Value());
            else if (auto* cal = dynamic_cast<const Calendar*>(&c)) SetHeaderValue(h, f, cal->Date());
            break;
        }
    }
}

}  // namespace clx

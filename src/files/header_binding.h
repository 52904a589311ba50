#pragma once
// Controls that show document header fields: one table of (control, field, conversion) and one
// routine each way, for every window that edits header settings (the main window, the print
// layout, the options). It sits with the header rather than below it because it reads and
// writes the header's own fields.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "files/docheader.h"
#include "platform/controls.h"

namespace clx {

// What of a control a header field holds.
enum class HeaderConversion {
    Checked,            // a check box's tick
    ItemIndex,          // a radio group's or combo box's selection; none is stored as the first
    ItemIndexOrFirst,   // as ItemIndex; a stored index past the items shows the first item
    ItemValue,          // the stored value of a combo box's selected item
    Text,               // a combo box's or edit's text, whole: a longer text is refused
    TextCut,            // the same text cut to what the field holds
    Number,             // a number edit: a float field as it is, an integer field rounded
    Date,               // a date edit's or calendar's date
};

struct HeaderBinding {
    std::string control;
    const HeaderFieldInfo* field = nullptr;
    HeaderConversion conversion = HeaderConversion::Checked;
    int fallback = 0;   // ItemValue: what is stored when nothing is selected
};

// The usual conversion between a control of this kind and the field; none for a control that
// shows no header value.
std::optional<HeaderConversion> DefaultConversion(const Control& control, const HeaderFieldInfo& field);
// Every header field with a control of the same name in the form, in the header's order, by
// the usual conversion; `special` gives other conversions by control name.
std::vector<HeaderBinding> BindHeaderByName(const Form& form, std::span<const HeaderBinding> special = {});
// One binding by name; throws HeaderFieldError for an unknown field.
HeaderBinding BindHeaderField(const Form& form, std::string_view name,
                              std::optional<HeaderConversion> conversion = std::nullopt);

// Throws FormError for a control the form lacks.
void LoadHeaderControls(const Form& form, const DocumentHeader& h, std::span<const HeaderBinding> bindings);
// Throws HeaderFieldError naming the setting whose value is refused; the fields before it are
// already stored, so a caller that must not store half stores into a copy.
void StoreHeaderControls(const Form& form, DocumentHeader& h, std::span<const HeaderBinding> bindings);

}  // namespace clx

#include "framework/field_controls.h"

#include "platform/richtext.h"

namespace clx {

FieldLabel::FieldLabel(Label& label, MemTable& table, std::string field)
    : label_(label), table_(table), field_(std::move(field)) {
    table_.AddObserver(this);
    Update();
}

FieldLabel::~FieldLabel() { table_.RemoveObserver(this); }

void FieldLabel::Update() {
    const int i = table_.FieldIndex(field_);
    const int row = table_.RecNo() - 1;
    std::string text;
    if (i >= 0 && row >= 0 && row < table_.RecordCount())
        if (auto* s = std::get_if<std::string>(&table_.RowValues(row)[i])) text = *s;
    // A rich-text memo shows as its plain text.
    if (text.rfind("{\\rtf", 0) == 0)
        if (auto rt = TryReadRtf(text)) text = rt->PlainText("\n");
    label_.SetCaption(text);
}

FieldRichEdit::FieldRichEdit(RichEdit& edit, MemTable& table, std::string field, std::function<void()> typed)
    : edit_(edit), table_(table), field_(std::move(field)), typed_(std::move(typed)) {
    table_.AddObserver(this);
    edit_.onChange = [this] { Typed(); };
    Update();
}

FieldRichEdit::~FieldRichEdit() {
    table_.RemoveObserver(this);
    edit_.onChange = nullptr;
}

void FieldRichEdit::StateChanged(MemTable&) {
    if (table_.State() == TableState::Insert) Update();   // a new row starts with no text
}

void FieldRichEdit::Update() {
    if (writing_) return;
    RichText text;
    if (!table_.IsEmpty() || table_.State() == TableState::Insert) {
        const std::string stored = table_.FieldByName(field_).AsString();
        if (auto t = TryReadRtf(stored)) text = *t;
        else if (!stored.empty()) text = RichText::FromPlainText(stored);
    }
    edit_.SetText(text);
}

void FieldRichEdit::Typed() {
    if (table_.IsEmpty() && table_.State() != TableState::Insert) return;
    writing_ = true;
    try {
        if (table_.State() == TableState::Browse) table_.Edit();
        table_.FieldByName(field_).SetString(WriteRtf(edit_.Text()));
    } catch (const std::exception&) {
        // a row that cannot be edited keeps its text
    }
    writing_ = false;
    if (typed_) typed_();
}

FieldEdit::FieldEdit(Control& control, MemTable& table, std::string field, std::function<void()> typed)
    : control_(control), table_(table), field_(std::move(field)), typed_(std::move(typed)) {
    if (auto* e = dynamic_cast<Edit*>(&control_)) e->onChange = [this] { Typed(); };
    else if (auto* n = dynamic_cast<NumberEdit*>(&control_)) n->onChange = [this] { Typed(); };
    else if (auto* d = dynamic_cast<DateEdit*>(&control_)) d->onChange = [this] { Typed(); };
    else if (auto* c = dynamic_cast<CheckBox*>(&control_)) c->onClick = [this] { Typed(); };
    else throw FormError("the control " + control_.Name() + " cannot edit the field " + field_);
    table_.AddObserver(this);
    Update();
}

FieldEdit::~FieldEdit() {
    table_.RemoveObserver(this);
    if (auto* e = dynamic_cast<Edit*>(&control_)) e->onChange = nullptr;
    else if (auto* n = dynamic_cast<NumberEdit*>(&control_)) n->onChange = nullptr;
    else if (auto* d = dynamic_cast<DateEdit*>(&control_)) d->onChange = nullptr;
    else if (auto* c = dynamic_cast<CheckBox*>(&control_)) c->onClick = nullptr;
}

bool FieldEdit::HasRow() const { return !table_.IsEmpty() || table_.State() == TableState::Insert; }

void FieldEdit::Update() {
    if (writing_) return;
    const bool row = HasRow();
    Field f = table_.FieldByName(field_);
    if (auto* e = dynamic_cast<Edit*>(&control_)) e->SetText(row ? f.AsString() : std::string());
    else if (auto* n = dynamic_cast<NumberEdit*>(&control_)) n->SetValue(row ? f.AsFloat() : 0.0);
    else if (auto* d = dynamic_cast<DateEdit*>(&control_)) d->SetValue(row ? f.AsDateTime() : 0.0);
    else if (auto* c = dynamic_cast<CheckBox*>(&control_)) c->SetChecked(row && f.AsBoolean());
}

void FieldEdit::Typed() {
    if (!HasRow()) {
        Update();   // nothing to edit: the control shows no value rather than one that goes nowhere
        return;
    }
    writing_ = true;
    std::string refused;
    try {
        if (table_.State() == TableState::Browse) table_.Edit();
        Field f = table_.FieldByName(field_);
        if (auto* e = dynamic_cast<Edit*>(&control_)) f.SetString(e->Text());
        else if (auto* n = dynamic_cast<NumberEdit*>(&control_)) f.SetFloat(n->Value());
        else if (auto* d = dynamic_cast<DateEdit*>(&control_)) f.SetDateTime(d->Value());
        else if (auto* c = dynamic_cast<CheckBox*>(&control_)) f.SetBoolean(c->Checked());
    } catch (const std::exception& e) {
        refused = e.what();
    }
    writing_ = false;
    if (!refused.empty()) {
        Update();
        if (onError) onError(refused);
        return;
    }
    if (typed_) typed_();
}

}  // namespace clx

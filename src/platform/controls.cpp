/*
 * Implements the headless control models. Each setter stores a value and notifies observers only
 * when the value actually changed, while the User... methods and Click also run the control's
 * handler after the setter. Form owns controls under unique names in creation order and gives each
 * one a back pointer, so SetParent can turn a bare page name into "notebook/page". Menus and tree
 * views are addressed by paths of indexes into nested item vectors. A rich edit forwards to a
 * swappable engine and falls back to its own PlainRichEditEngine.
 */
#include "platform/controls.h"

#include <algorithm>

namespace clx {

// The switch has no default, so any value outside the listed enumerators (a cast integer, say)
// falls through to "control".
std::string_view ControlKindName(ControlKind kind) {
    switch (kind) {
    case ControlKind::Label: return "label";
    case ControlKind::Panel: return "panel";
    case ControlKind::Button: return "button";
    case ControlKind::CheckBox: return "check box";
    case ControlKind::RadioGroup: return "radio group";
    case ControlKind::ComboBox: return "combo box";
    case ControlKind::Edit: return "edit";
    case ControlKind::NumberEdit: return "number edit";
    case ControlKind::DateEdit: return "date edit";
    case ControlKind::TimeEdit: return "time edit";
    case ControlKind::Notebook: return "notebook";
    case ControlKind::PageControl: return "page control";
    case ControlKind::Grid: return "grid";
    case ControlKind::RichEdit: return "rich edit";
    case ControlKind::TreeView: return "tree view";
    case ControlKind::ProgressBar: return "progress bar";
    case ControlKind::Calendar: return "calendar";
    case ControlKind::Action: return "action";
    case ControlKind::Menu: return "menu";
    }
    return "control";
}

Control::Control(std::string name, ControlKind kind) : name_(std::move(name)), kind_(kind) {}
Control::~Control() = default;

// Observers are told in the order they were added; one added during the loop is not told this
// time, because the copy was taken first.
void Control::Notify(ControlChange change) {
    // A copy: an observer may detach itself while it is told.
    const auto observers = observers_;
    for (ControlObserver* o : observers) o->ControlChanged(*this, change);
}

// Adding the same observer twice keeps one entry, so it is told once per change; RemoveObserver
// erases every match.
void Control::AddObserver(ControlObserver* o) {
    if (std::find(observers_.begin(), observers_.end(), o) == observers_.end()) observers_.push_back(o);
}
void Control::RemoveObserver(ControlObserver* o) { std::erase(observers_, o); }

// An unchanged value sends no notification; the setters below follow the same compare, store,
// notify order.
void Control::SetCaption(std::string caption) {
    if (caption == caption_) return;
    caption_ = std::move(caption);
    Notify(ControlChange::Caption);
}
void Control::SetHint(std::string hint) {
    if (hint == hint_) return;
    hint_ = std::move(hint);
    Notify(ControlChange::Hint);
}
void Control::SetVisible(bool on) {
    if (on == visible_) return;
    visible_ = on;
    Notify(ControlChange::Visible);
}
void Control::SetEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    Notify(ControlChange::Enabled);
}
// The name is resolved before the comparison, so "page" and "nb/page" for the same page count as
// equal; a control not yet adopted by a form keeps the name as given.
void Control::SetParent(std::string parentName) {
    if (form_) parentName = form_->PagePath(parentName);
    if (parentName == parent_) return;
    parent_ = std::move(parentName);
    Notify(ControlChange::Parent);
}
void Control::SetGeometry(const ControlGeometry& g) {
    if (g == geometry_) return;
    geometry_ = g;
    Notify(ControlChange::Geometry);
}

void Action::SetShortcut(std::string s) {
    if (s == shortcut_) return;
    shortcut_ = std::move(s);
    Notify(ControlChange::Shortcut);
}
void Action::SetChecked(bool on) {
    if (on == checked_) return;
    checked_ = on;
    Notify(ControlChange::Checked);
}
void Action::SetGlyph(std::string g) {
    if (g == glyph_) return;
    glyph_ = std::move(g);
    Notify(ControlChange::Glyph);
}
// Returns false without running anything when the action is disabled or has no handler;
// Button::Click and Menu::ClickItem ignore the result.
bool Action::Execute() {
    if (!Enabled() || !onExecute) return false;
    onExecute(*this);
    return true;
}

void Menu::SetItems(std::vector<MenuItem> items) {
    items_ = std::move(items);
    Notify(ControlChange::Items);
}

// Walks one level per index: {1, 0} is the first item of the second item's sub-menu. An
// out-of-range index at any level, or an empty path (item stays null), does nothing, and neither
// does clicking a hidden item. An action takes precedence over onClick.
void Menu::ClickItem(const std::vector<int>& path) {
    const std::vector<MenuItem>* level = &items_;
    const MenuItem* item = nullptr;
    for (int i : path) {
        if (i < 0 || i >= static_cast<int>(level->size())) return;
        item = &(*level)[i];
        level = &item->items;
    }
    if (!item || !item->visible) return;
    if (item->action) {
        item->action->Execute();
    } else if (item->onClick) {
        // A handler may rebuild this very menu (a chosen plan or skip-date file refreshes the
        // list it was chosen from): it runs from a copy, so its captures outlive the rebuild.
        const ClickHandler handler = item->onClick;
        handler();
    }
}

// Depth-first in item order, so the first item with the name wins, a parent before its sub-items;
// unnamed items never match, even an empty name.
MenuItem* Menu::Find(std::vector<MenuItem>& items, std::string_view name) {
    for (MenuItem& m : items) {
        if (!m.name.empty() && m.name == name) return &m;
        if (MenuItem* sub = Find(m.items, name)) return sub;
    }
    return nullptr;
}
const MenuItem* Menu::FindItem(std::string_view name) const {
    // The const_casts only reuse the non-const search; nothing is modified.
    return const_cast<Menu*>(this)->Find(const_cast<Menu*>(this)->items_, name);
}
void Menu::SetItemVisible(std::string_view name, bool on) {
    // An unknown name is ignored; a notification goes out only when the item's state flips.
    if (MenuItem* m = Find(items_, name); m && m->visible != on) {
        m->visible = on;
        Notify(ControlChange::Items);
    }
}
void Menu::SetItemChecked(std::string_view name, bool on) {
    if (MenuItem* m = Find(items_, name); m && m->checked != on) {
        m->checked = on;
        Notify(ControlChange::Items);
    }
}

void Button::SetGlyph(std::string g) {
    if (g == glyph_) return;
    glyph_ = std::move(g);
    Notify(ControlChange::Glyph);
}
// Notifies Caption because a button with an action shows the action's caption; it notifies even
// when the same action is set again.
void Button::SetAction(Action* a) {
    action_ = a;
    Notify(ControlChange::Caption);
}
// A hidden or disabled button ignores the click; an action, when set, replaces onClick, and
// Action::Execute also checks the action's own Enabled.
void Button::Click() {
    if (!Enabled() || !Visible()) return;
    if (action_) action_->Execute();
    else if (onClick) onClick();
}

void CheckBox::SetChecked(bool on) {
    if (on == checked_) return;
    checked_ = on;
    Notify(ControlChange::Value);
}
// onClick runs even when SetChecked returned early on an unchanged value, so ticking an already
// ticked box still runs the handler.
void CheckBox::UserSetChecked(bool on) {
    SetChecked(on);
    if (onClick) onClick();
}

void RadioGroup::SetItems(std::vector<std::string> items) {
    items_ = std::move(items);
    // A list shorter than the current selection clears the selection to -1 rather than clamping
    // it; only Items is notified, not Value.
    if (index_ >= static_cast<int>(items_.size())) index_ = -1;
    Notify(ControlChange::Items);
}
void RadioGroup::SetItemIndex(int index) {
    // Any out-of-range index, e.g. 5 with three items or -2, becomes -1 and clears the selection.
    if (index < -1 || index >= static_cast<int>(items_.size())) index = -1;
    if (index == index_) return;
    index_ = index;
    Notify(ControlChange::Value);
}
void RadioGroup::UserSetItemIndex(int index) {
    SetItemIndex(index);
    if (onClick) onClick();
}

void ComboBox::SetItems(std::vector<ComboItem> items) {
    items_ = std::move(items);
    if (index_ >= static_cast<int>(items_.size())) index_ = -1;
    Notify(ControlChange::Items);
}
void ComboBox::SetItemTexts(const std::vector<std::string>& texts) {
    std::vector<ComboItem> items;
    for (size_t i = 0; i < texts.size(); ++i) items.push_back({texts[i], static_cast<int>(i)});
    SetItems(std::move(items));
}
void ComboBox::SetItemIndex(int index) {
    if (index < -1 || index >= static_cast<int>(items_.size())) index = -1;
    // The text follows the index: a selected item's text, otherwise an editable combo keeps its
    // typed text and a choose-only one is cleared. A change of either index or text notifies.
    std::string text = index >= 0 ? items_[index].text : (editable_ ? text_ : std::string());
    if (index == index_ && text == text_) return;
    index_ = index;
    text_ = std::move(text);
    Notify(ControlChange::Value);
}
void ComboBox::SetText(std::string text) {
    // Selects the first item whose text matches exactly. Text that matches no item leaves the
    // index at -1 and is kept only by an editable combo; "foo" in a choose-only combo clears both.
    int index = -1;
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].text == text) { index = static_cast<int>(i); break; }
    if (index < 0 && !editable_) text.clear();
    if (index == index_ && text == text_) return;
    index_ = index;
    text_ = std::move(text);
    Notify(ControlChange::Value);
}
std::optional<int> ComboBox::Value() const {
    // index_ is always -1 or a valid index, because SetItems drops an index past the end.
    if (index_ < 0) return std::nullopt;
    return items_[index_].value;
}
bool ComboBox::SetValue(int value) {
    // When values repeat, the first item with the value is chosen; no match clears the selection
    // and returns false.
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].value == value) { SetItemIndex(static_cast<int>(i)); return true; }
    SetItemIndex(-1);
    return false;
}
void ComboBox::UserSetItemIndex(int index) {
    SetItemIndex(index);
    if (onChange) onChange();
}
void ComboBox::UserSetText(std::string text) {
    SetText(std::move(text));
    if (onChange) onChange();
}

void Edit::SetText(std::string text) {
    // Text over a positive limit is cut before the comparison, so "abcdef" with a limit of 4
    // stores "abcd"; 0 means no limit.
    if (maxLength_ > 0 && static_cast<int>(text.size()) > maxLength_) text.resize(maxLength_);
    if (text == text_) return;
    text_ = std::move(text);
    Notify(ControlChange::Value);
}
void Edit::UserSetText(std::string text) {
    SetText(std::move(text));
    if (onChange) onChange();
}

void NumberEdit::SetValue(double v) {
    // Clamped before the comparison, so 2e15 with the default range stores 1e15.
    v = std::clamp(v, min_, max_);
    if (v == value_) return;
    value_ = v;
    Notify(ControlChange::Value);
}
void NumberEdit::SetDisplayFormat(std::string f) {
    if (f == format_) return;
    // A new display format notifies Value, since the shown text changes with it.
    format_ = std::move(f);
    Notify(ControlChange::Value);
}
void NumberEdit::UserSetValue(double v) {
    SetValue(v);
    if (onChange) onChange();
}

void DateEdit::SetValue(TDateTime v) {
    if (v == value_) return;
    value_ = v;
    Notify(ControlChange::Value);
}
void DateEdit::SetDisplayFormat(std::string f) {
    if (f == format_) return;
    format_ = std::move(f);
    Notify(ControlChange::Value);
}
void DateEdit::UserSetValue(TDateTime v) {
    SetValue(v);
    if (onChange) onChange();
}

void Notebook::AddPage(std::string name, std::string caption) {
    // An empty caption takes the page name; the first page added becomes current without running
    // onPageChanged.
    if (caption.empty()) caption = name;
    pages_.push_back({std::move(name), std::move(caption), true});
    if (index_ < 0) index_ = 0;
    Notify(ControlChange::Items);
}
int Notebook::PageIndexOf(std::string_view name) const {
    for (size_t i = 0; i < pages_.size(); ++i)
        if (pages_[i].name == name) return static_cast<int>(i);
    return -1;
}
const std::string& Notebook::PageName() const {
    // The static empty string lets the method return a reference when there is no current page.
    static const std::string none;
    return index_ >= 0 ? pages_[index_].name : none;
}
void Notebook::SetPageIndex(int index) {
    // An index out of range, or the page already shown, is ignored, so onPageChanged runs only on
    // a real change, after the observers are told.
    if (index < 0 || index >= PageCount() || index == index_) return;
    index_ = index;
    Notify(ControlChange::Page);
    if (onPageChanged) onPageChanged();
}
bool Notebook::SetPageName(std::string_view name) {
    int i = PageIndexOf(name);
    if (i < 0) return false;
    SetPageIndex(i);
    return true;
}
void Notebook::SetPageVisible(int index, bool on) {
    // A hidden page stays in the list and keeps its index.
    if (index < 0 || index >= PageCount() || pages_[index].visible == on) return;
    pages_[index].visible = on;
    Notify(ControlChange::Items);
}

void Grid::SetTable(MemTable* t) {
    if (t == table_) return;
    table_ = t;
    Notify(ControlChange::Table);
}
void Grid::SetColumns(std::vector<GridColumn> columns) {
    if (columns == columns_) return;
    columns_ = std::move(columns);
    Notify(ControlChange::Columns);
}
void Grid::SetColumnVisible(std::string_view field, bool on) {
    // Only the first column over the field is changed.
    for (GridColumn& c : columns_)
        if (c.field == field && c.visible != on) {
            c.visible = on;
            Notify(ControlChange::Columns);
            return;
        }
}
const GridColumn* Grid::ColumnOf(std::string_view field) const {
    for (const GridColumn& c : columns_)
        if (c.field == field) return &c;
    return nullptr;
}

void PlainRichEditEngine::SetSelection(TextRange r) {
    // Clamps to the text: a position past the end moves to the end and the length is cut to what
    // follows, e.g. {8, 5} on 10 characters becomes {8, 2}; pos is clamped first, so len - r.pos
    // never underflows.
    const size_t len = text_.Length();
    r.pos = std::min(r.pos, len);
    r.len = std::min(r.len, len - r.pos);
    sel_ = r;
}

SelectionFormat PlainRichEditEngine::Format() const {
    SelectionFormat f;
    // A style is reported on only when every character of the selection has it; alignment and
    // bullet come from the paragraph at the selection start.
    f.bold = text_.AllOf(sel_.pos, sel_.len, [](const CharFormat& c) { return c.bold; });
    f.italic = text_.AllOf(sel_.pos, sel_.len, [](const CharFormat& c) { return c.italic; });
    f.underline = text_.AllOf(sel_.pos, sel_.len, [](const CharFormat& c) { return c.underline; });
    const ParaFormat& p = text_.ParagraphFormatAt(sel_.pos);
    f.alignment = p.alignment;
    f.bullet = p.bullet;
    return f;
}

void PlainRichEditEngine::Chars(const std::function<void(CharFormat&)>& change) {
    text_.SetRangeFormat(sel_.pos, sel_.len, change);
}
void PlainRichEditEngine::SetBold(bool on) { Chars([on](CharFormat& c) { c.bold = on; }); }
void PlainRichEditEngine::SetItalic(bool on) { Chars([on](CharFormat& c) { c.italic = on; }); }
void PlainRichEditEngine::SetUnderline(bool on) { Chars([on](CharFormat& c) { c.underline = on; }); }
void PlainRichEditEngine::SetAlignment(Alignment a) {
    text_.SetParagraphFormat(sel_.pos, sel_.len, [a](ParaFormat& p) { p.alignment = a; });
}
void PlainRichEditEngine::SetBullet(bool on) {
    text_.SetParagraphFormat(sel_.pos, sel_.len, [on](ParaFormat& p) { p.bullet = on; });
}

void PlainRichEditEngine::InsertText(std::string_view text) {
    // Re-clamps the stored selection to the current text before replacing; the caret then becomes
    // an empty selection at the position ReplaceRange returns.
    SetSelection(sel_);
    sel_ = {text_.ReplaceRange(sel_.pos, sel_.len, text), 0};
}

RichEdit::RichEdit(std::string name) : Control(std::move(name), ControlKind::RichEdit), engine_(&own_) {}
RichEdit::~RichEdit() = default;

// Text travels with the switch: a desktop engine taken while the headless one is current receives
// its text, and null copies the desktop engine's text back into own_. Going from one desktop
// engine straight to another copies nothing.
void RichEdit::SetEngine(RichEditEngine* engine) {
    if (!engine) {
        if (engine_ != &own_) own_.SetText(engine_->Text());
        engine_ = &own_;
        return;
    }
    if (engine_ == &own_) engine->SetText(own_.Text());
    engine_ = engine;
}
// Unlike the other setters, this notifies even when the text is the same.
void RichEdit::SetText(const RichText& text) {
    engine_->SetText(text);
    Notify(ControlChange::Value);
}

void TreeView::SetNodes(std::vector<TreeNode> nodes) {
    nodes_ = std::move(nodes);
    Notify(ControlChange::Items);
}
// Same walk as Menu::ClickItem; an empty path or any out-of-range index gives null.
const TreeNode* TreeView::NodeAt(const std::vector<int>& path) const {
    const std::vector<TreeNode>* level = &nodes_;
    const TreeNode* node = nullptr;
    for (int i : path) {
        if (i < 0 || i >= static_cast<int>(level->size())) return nullptr;
        node = &(*level)[i];
        level = &node->children;
    }
    return node;
}

// Stores the four values without range checks and always notifies.
void ProgressBar::Set(int segments, int minimum, int maximum, int position) {
    segments_ = segments;
    min_ = minimum;
    max_ = maximum;
    pos_ = position;
    Notify(ControlChange::Value);
}

void Calendar::SetDate(TDateTime d) {
    if (d == date_) return;
    date_ = d;
    Notify(ControlChange::Value);
}
void Calendar::SetWeekNumbers(bool on) {
    if (on == weekNumbers_) return;
    weekNumbers_ = on;
    Notify(ControlChange::Value);
}
void Calendar::SetFirstDayOfWeek(int d) {
    // Only 0 to 7 are accepted; other values are ignored.
    if (d < 0 || d > 7 || d == firstDay_) return;
    firstDay_ = d;
    Notify(ControlChange::Value);
}
void Calendar::UserSetDate(TDateTime d) {
    SetDate(d);
    if (onClick) onClick();
}

Form::~Form() = default;

// The form's caption runs onCaptionChanged instead of notifying observers.
void Form::SetCaption(std::string c) {
    if (c == caption_) return;
    caption_ = std::move(c);
    if (onCaptionChanged) onCaptionChanged();
}

// A duplicate name throws before ownership is taken, so the rejected control is freed when the
// unique_ptr leaves the call; adopted controls live as long as the form.
void Form::Adopt(std::unique_ptr<Control> c) {
    if (byName_.count(c->Name()))
        throw FormError("the window " + name_ + " has two controls named " + c->Name());
    byName_.emplace(c->Name(), c.get());
    c->form_ = this;
    order_.push_back(c.get());
    owned_.push_back(std::move(c));
}

std::string Form::PagePath(std::string_view page) const {
    // An empty name or one that already has "/" is returned unchanged. The first Notebook holding
    // the page wins; with only page controls holding it, the last one does, e.g. "main" in page
    // control pc1 and notebook nb1 gives "nb1/main".
    if (page.empty() || page.find('/') != std::string_view::npos) return std::string(page);
    const Notebook* found = nullptr;
    for (Control* c : order_) {
        if (c->Kind() != ControlKind::Notebook && c->Kind() != ControlKind::PageControl) continue;
        // The cast holds for both kinds, since a PageControl is a Notebook built with tabs.
        auto* nb = static_cast<Notebook*>(c);
        if (nb->PageIndexOf(page) >= 0 && (!found || found->Kind() == ControlKind::PageControl)) found = nb;
    }
    return found ? found->Name() + "/" + std::string(page) : std::string(page);
}

Control* Form::Find(std::string_view name) const {
    // The map's transparent comparator lets a string_view be looked up without building a string.
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

}  // namespace clx

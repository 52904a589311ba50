#pragma once
// Headless models of the controls a window is made of. A window's form model owns its controls
// by name and carries their handlers; the desktop renders each control as a widget of the same
// name and keeps both in step through the observers. Setting a value from code notifies the
// observers only; the user's actions (Click, UserSet...) also run the control's handler, so
// pushing a model value into a widget never loops back into the model's logic.
//
// Names. A control's name says what it is by its first letters:
//   ed   an edit field: text, number, date or a choose-only drop-down (edDestination)
//   cb   a check box (cbInvertSkip) and, in older windows, a drop-down (cbMiddleDatesAreTo):
//        the kind, not the prefix, tells them apart
//   la   a label; laX is the caption of the field edX (the page layout then gives edX no
//        caption of its own), laIntro the introduction of a sheet
//   sb   a speed button (sbNext, sbXdaCalc); bb a dialog button (bbPrint, bbCancel)
//   ta   a table (taOne); nb a notebook of pages, pc a page control with tabs
//   ac   an action (acPrint), shown by menus, tool bars and buttons
//   pa   a panel; red a rich edit; dbg a grid
// Layout names: a widget or object whose name starts with "_" is the layout's own helper (a
// splitter, a tool bar) and stands for no control; "_cap_X" is the caption label the page
// layout makes for field X.
// Pages: a control's parent page is always named "notebook/page" (page names repeat across
// notebooks); a bare name is a panel or another widget. Form turns a page's short name into
// its path when the page is known.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/datetime.h"
#include "platform/richtext.h"

namespace clx {

class MemTable;
class Control;
class Form;

enum class ControlKind {
    Label, Panel, Button, CheckBox, RadioGroup, ComboBox, Edit, NumberEdit, DateEdit, TimeEdit,
    Notebook, PageControl, Grid, RichEdit, TreeView, ProgressBar, Calendar, Action, Menu,
};
std::string_view ControlKindName(ControlKind kind);

// What changed, so that a view updates only what it shows of it.
enum class ControlChange {
    Caption, Hint, Visible, Enabled, Value, Items, Page, Glyph, Parent, Geometry, Columns,
    Shortcut, Checked, Table,
    Focus,   // the window asks the desktop to put the focus there
};

class ControlObserver {
public:
    virtual ~ControlObserver() = default;
    virtual void ControlChanged(Control& control, ControlChange change) = 0;
};

// A position in pixels as the layout table gives it; 0 leaves a coordinate unchanged.
struct ControlGeometry {
    int left = 0, top = 0, height = 0, width = 0;
    bool operator==(const ControlGeometry&) const = default;
};

class Control {
public:
    Control(std::string name, ControlKind kind);
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    const std::string& Name() const { return name_; }
    ControlKind Kind() const { return kind_; }

    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string caption);
    const std::string& Hint() const { return hint_; }
    void SetHint(std::string hint);
    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }
    bool Visible() const { return visible_; }
    void SetVisible(bool on);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on);
    // Help topic shown for the control; 0: none of its own.
    int HelpContext() const { return helpContext_; }
    void SetHelpContext(int topic) { helpContext_ = topic; }

    // The page ("notebook/page") or panel that holds it; empty: where the layout put it, or
    // nowhere for a roaming control.
    const std::string& Parent() const { return parent_; }
    void SetParent(std::string parentName);
    // A control that moves between pages (a sheet's introduction, a shared skip panel): the
    // page layout builds it where it is when first needed, and it follows its Parent() after.
    bool Roaming() const { return roaming_; }
    void SetRoaming(bool on) { roaming_ = on; }
    const ControlGeometry& Geometry() const { return geometry_; }
    void SetGeometry(const ControlGeometry& g);
    // Asks the desktop to put the focus on the control (the model keeps no focus of its own).
    void TakeFocus() { Notify(ControlChange::Focus); }

    void AddObserver(ControlObserver* o);
    void RemoveObserver(ControlObserver* o);

protected:
    void Notify(ControlChange change);

private:
    friend class Form;
    std::string name_;
    ControlKind kind_;
    std::string caption_, hint_, parent_;
    const Form* form_ = nullptr;
    int tag_ = 0;
    bool visible_ = true, enabled_ = true, roaming_ = false;
    int helpContext_ = 0;
    ControlGeometry geometry_;
    std::vector<ControlObserver*> observers_;
};

using ClickHandler = std::function<void()>;

class Label : public Control {
public:
    explicit Label(std::string name) : Control(std::move(name), ControlKind::Label) {}
};

// A container; its caption is usually empty.
class Panel : public Control {
public:
    explicit Panel(std::string name) : Control(std::move(name), ControlKind::Panel) {}
};

// Caption, checked, enabled, visible and shortcut of one command that menus, tool bars and
// buttons show. Execute runs the handler when the action is enabled.
class Action : public Control {
public:
    explicit Action(std::string name) : Control(std::move(name), ControlKind::Action) {}
    const std::string& Category() const { return category_; }
    void SetCategory(std::string c) { category_ = std::move(c); }
    // "Ctrl+N", "Alt+F4", "F9", "Ctrl+Ins"; empty: none.
    const std::string& Shortcut() const { return shortcut_; }
    void SetShortcut(std::string s);
    bool Checkable() const { return checkable_; }
    void SetCheckable(bool on) { checkable_ = on; }
    bool Checked() const { return checked_; }
    void SetChecked(bool on);
    // Name of the picture in the shared icon set; empty: none.
    const std::string& Glyph() const { return glyph_; }
    void SetGlyph(std::string g);
    std::function<void(Action&)> onExecute;
    // True when the handler ran.
    bool Execute();

private:
    std::string category_, shortcut_, glyph_;
    bool checkable_ = false, checked_ = false;
};

struct MenuItem {
    std::string name;       // the item's own name; may be empty for separators and list items
    std::string caption;    // "-" is a separator
    Action* action = nullptr;   // shows the action's caption, state and shortcut when set
    bool visible = true;
    bool checked = false;
    ClickHandler onClick;   // for items without an action
    std::vector<MenuItem> items;    // a sub-menu
};

class Menu : public Control {
public:
    explicit Menu(std::string name) : Control(std::move(name), ControlKind::Menu) {}
    const std::vector<MenuItem>& Items() const { return items_; }
    void SetItems(std::vector<MenuItem> items);
    // Runs the item at the path of indexes (sub-menus), as a click would.
    void ClickItem(const std::vector<int>& path);
    // The item with the name anywhere in the tree, or null.
    const MenuItem* FindItem(std::string_view name) const;
    void SetItemVisible(std::string_view name, bool on);
    void SetItemChecked(std::string_view name, bool on);

private:
    MenuItem* Find(std::vector<MenuItem>& items, std::string_view name);
    std::vector<MenuItem> items_;
};

// A speed button: caption, glyph, tag and optionally a drop-down menu. When it carries an
// action, a click executes the action.
class Button : public Control {
public:
    explicit Button(std::string name) : Control(std::move(name), ControlKind::Button) {}
    const std::string& Glyph() const { return glyph_; }
    void SetGlyph(std::string g);
    Menu* DropDown() const { return dropDown_; }
    void SetDropDown(Menu* m) { dropDown_ = m; }
    Action* GetAction() const { return action_; }
    void SetAction(Action* a);
    ClickHandler onClick;
    void Click();

private:
    std::string glyph_;
    Menu* dropDown_ = nullptr;
    Action* action_ = nullptr;
};

class CheckBox : public Control {
public:
    explicit CheckBox(std::string name) : Control(std::move(name), ControlKind::CheckBox) {}
    bool Checked() const { return checked_; }
    void SetChecked(bool on);
    ClickHandler onClick;
    // The user ticks or unticks it.
    void UserSetChecked(bool on);
    void Click() { UserSetChecked(!checked_); }

private:
    bool checked_ = false;
};

class RadioGroup : public Control {
public:
    explicit RadioGroup(std::string name) : Control(std::move(name), ControlKind::RadioGroup) {}
    const std::vector<std::string>& Items() const { return items_; }
    void SetItems(std::vector<std::string> items);
    int ItemIndex() const { return index_; }
    void SetItemIndex(int index);
    ClickHandler onClick;
    void UserSetItemIndex(int index);

private:
    std::vector<std::string> items_;
    int index_ = -1;
};

struct ComboItem {
    std::string text;
    int value = 0;
    bool operator==(const ComboItem&) const = default;
};

// A drop-down: a choose-only list whose items carry stored values, or a text box with a list.
class ComboBox : public Control {
public:
    explicit ComboBox(std::string name) : Control(std::move(name), ControlKind::ComboBox) {}
    bool Editable() const { return editable_; }
    void SetEditable(bool on) { editable_ = on; }
    int DropDownCount() const { return dropDownCount_; }
    void SetDropDownCount(int n) { dropDownCount_ = n; }
    const std::vector<ComboItem>& Items() const { return items_; }
    void SetItems(std::vector<ComboItem> items);
    void SetItemTexts(const std::vector<std::string>& texts);  // values 0, 1, 2 ...
    // The selection; -1: none (an editable combo may hold text of its own).
    int ItemIndex() const { return index_; }
    void SetItemIndex(int index);
    const std::string& Text() const { return text_; }
    void SetText(std::string text);
    // The stored value of the selected item; none when nothing is selected.
    std::optional<int> Value() const;
    // Selects the item with the value; false (selection cleared) when none has it.
    bool SetValue(int value);
    ClickHandler onChange;   // the user chose an item or typed
    void UserSetItemIndex(int index);
    void UserSetText(std::string text);

private:
    std::vector<ComboItem> items_;
    int index_ = -1;
    std::string text_;
    bool editable_ = false;
    int dropDownCount_ = 8;
};

class Edit : public Control {
public:
    explicit Edit(std::string name) : Control(std::move(name), ControlKind::Edit) {}
    const std::string& Text() const { return text_; }
    void SetText(std::string text);
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int n) { maxLength_ = n; }
    // Several lines (a memo); Tab still moves on to the next field.
    bool MultiLine() const { return multiLine_; }
    void SetMultiLine(bool on) { multiLine_ = on; }
    ClickHandler onChange;
    ClickHandler onExit;   // the person tabbed out of the field
    void UserSetText(std::string text);
    void Exit() { if (onExit) onExit(); }

private:
    std::string text_;
    int maxLength_ = 0;
    bool multiLine_ = false;
};

// A number: plain with decimals, or money shown with the currency picture.
class NumberEdit : public Control {
public:
    explicit NumberEdit(std::string name) : Control(std::move(name), ControlKind::NumberEdit) {}
    double Value() const { return value_; }
    void SetValue(double v);
    int Decimals() const { return decimals_; }
    void SetDecimals(int d) { decimals_ = d; }
    bool Currency() const { return currency_; }
    void SetCurrency(bool on) { currency_ = on; }
    // Number pattern of the display ("####0.00", a currency picture); empty: plain.
    const std::string& DisplayFormat() const { return format_; }
    void SetDisplayFormat(std::string f);
    double Minimum() const { return min_; }
    double Maximum() const { return max_; }
    void SetRange(double lo, double hi) { min_ = lo; max_ = hi; }
    ClickHandler onChange;
    void UserSetValue(double v);

private:
    double value_ = 0, min_ = -1e15, max_ = 1e15;
    int decimals_ = 0;
    bool currency_ = false;
    std::string format_;
};

// A date (whole days) or a time of day (the fraction), 0 when empty, with its display format.
class DateEdit : public Control {
public:
    explicit DateEdit(std::string name, bool time = false)
        : Control(std::move(name), time ? ControlKind::TimeEdit : ControlKind::DateEdit) {}
    TDateTime Value() const { return value_; }
    void SetValue(TDateTime v);
    bool Empty() const { return value_ == 0; }
    const std::string& DisplayFormat() const { return format_; }
    void SetDisplayFormat(std::string f);
    ClickHandler onChange;
    ClickHandler onCloseUp;   // the drop-down calendar closed
    void UserSetValue(TDateTime v);

private:
    TDateTime value_ = 0;
    std::string format_;
};

// Pages shown one at a time (no tabs) or with tabs (page control). Each page has a name and a
// caption; a page control's tab may be hidden.
class Notebook : public Control {
public:
    explicit Notebook(std::string name, bool tabs = false)
        : Control(std::move(name), tabs ? ControlKind::PageControl : ControlKind::Notebook) {}
    struct Page {
        std::string name, caption;
        bool visible = true;
    };
    const std::vector<Page>& Pages() const { return pages_; }
    void AddPage(std::string name, std::string caption = {});
    int PageCount() const { return static_cast<int>(pages_.size()); }
    int PageIndexOf(std::string_view name) const;   // -1 when missing
    int PageIndex() const { return index_; }
    const std::string& PageName() const;            // empty when there are no pages
    // Shows the page; an index outside the pages is ignored. Runs onPageChanged when the page
    // changes, whether the user or the program turned it, as the window's change events do.
    void SetPageIndex(int index);
    bool SetPageName(std::string_view name);        // false: no such page (nothing changes)
    void SetPageVisible(int index, bool on);
    ClickHandler onPageChanged;

private:
    std::vector<Page> pages_;
    int index_ = -1;
};

// One grid column over a table field.
struct GridColumn {
    std::string field;
    std::string title;          // "~" splits the title over two lines
    int width = 10;             // characters
    std::string displayFormat;  // date or number pattern; empty: the field's own text
    bool visible = true;
    bool readOnly = false;
    bool checkBox = false;      // a boolean shown as a check box
    bool centred = false;
    std::vector<ComboItem> pickList;  // a lookup column: the cell shows the item's text
    bool operator==(const GridColumn&) const = default;
    static GridColumn Of(std::string field, std::string title, int width, std::string displayFormat = {}) {
        GridColumn c;
        c.field = std::move(field);
        c.title = std::move(title);
        c.width = width;
        c.displayFormat = std::move(displayFormat);
        return c;
    }
};

// A colour as a role of the desktop's palette or a fixed RGB value.
struct CellColour {
    enum class Role { Default, Window, ButtonFace, Highlight, HighlightText, Rgb };
    Role role = Role::Default;
    Rgb rgb;
    static CellColour Fixed(uint8_t r, uint8_t g, uint8_t b) { return {Role::Rgb, {r, g, b}}; }
    bool operator==(const CellColour&) const = default;
};
struct CellStyle {
    CellColour background, text;
    bool bold = false;
    bool operator==(const CellStyle&) const = default;
};

// A grid over a table. Cell colours come from the sheet's colour rule for the visible row.
class Grid : public Control {
public:
    explicit Grid(std::string name) : Control(std::move(name), ControlKind::Grid) {}
    MemTable* Table() const { return table_; }
    void SetTable(MemTable* t);
    const std::vector<GridColumn>& Columns() const { return columns_; }
    void SetColumns(std::vector<GridColumn> columns);
    void SetColumnVisible(std::string_view field, bool on);
    const GridColumn* ColumnOf(std::string_view field) const;
    // Column that takes up the width left over; empty: none.
    const std::string& StretchField() const { return stretch_; }
    void SetStretchField(std::string f) { stretch_ = std::move(f); }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool on) { readOnly_ = on; }
    // (field, visible row, selected, focused) → style; unset: the desktop's.
    std::function<CellStyle(std::string_view, int, bool, bool)> cellStyle;
    // (field, row) → the text of a column the window computes (its field is not in the table).
    std::function<std::string(std::string_view, int)> cellText;
    ClickHandler onEnter, onExit;      // focus
    ClickHandler onDoubleClick;
    // The grid's pop-up menu: names of the window's actions, shown on a right-click on a row.
    std::vector<std::string> popupActions;
    void Enter() { if (onEnter) onEnter(); }
    void Exit() { if (onExit) onExit(); }

private:
    MemTable* table_ = nullptr;
    std::vector<GridColumn> columns_;
    std::string stretch_;
    bool readOnly_ = false;
};

// What a rich-text editor does with its text. The headless engine keeps a RichText and a
// selection; the desktop puts its own editor's engine in place while the editor is shown.
struct SelectionFormat {
    bool bold = false, italic = false, underline = false;
    Alignment alignment = Alignment::Left;
    bool bullet = false;
};
enum class RichDialog { PopupEditor, Font, Find, Replace, Spell };

class RichEditEngine {
public:
    virtual ~RichEditEngine() = default;
    virtual RichText Text() const = 0;
    virtual void SetText(const RichText& text) = 0;
    virtual TextRange Selection() const = 0;
    virtual void SetSelection(TextRange r) = 0;
    virtual SelectionFormat Format() const = 0;
    virtual void SetBold(bool on) = 0;
    virtual void SetItalic(bool on) = 0;
    virtual void SetUnderline(bool on) = 0;
    virtual void SetAlignment(Alignment a) = 0;
    virtual void SetBullet(bool on) = 0;
    // Replaces the selection (at the caret: nothing) by plain text in the format around it;
    // the caret ends after the text.
    virtual void InsertText(std::string_view text) = 0;
    // Opens one of the editor's dialogs; false when the editor has none.
    virtual bool OpenDialog(RichDialog d) { (void)d; return false; }
};

// The engine without a window: formats the RichText at the selection.
class PlainRichEditEngine : public RichEditEngine {
public:
    RichText Text() const override { return text_; }
    void SetText(const RichText& text) override { text_ = text; sel_ = {}; }
    TextRange Selection() const override { return sel_; }
    void SetSelection(TextRange r) override;
    SelectionFormat Format() const override;
    void SetBold(bool on) override;
    void SetItalic(bool on) override;
    void SetUnderline(bool on) override;
    void SetAlignment(Alignment a) override;
    void SetBullet(bool on) override;
    void InsertText(std::string_view text) override;
    bool OpenDialog(RichDialog d) override { dialogs.push_back(d); return true; }
    std::vector<RichDialog> dialogs;   // what was asked for, for tests

private:
    void Chars(const std::function<void(CharFormat&)>& change);
    RichText text_;
    TextRange sel_;
};

class RichEdit : public Control {
public:
    explicit RichEdit(std::string name);
    ~RichEdit() override;
    RichEditEngine& Engine() { return *engine_; }
    // The desktop's editor while it is shown; null puts the headless engine back (with the
    // text the desktop's editor held).
    void SetEngine(RichEditEngine* engine);
    // The headless engine again without reading the leaving one (its editor is gone).
    void ReleaseEngine() { engine_ = &own_; }
    RichText Text() const { return engine_->Text(); }
    void SetText(const RichText& text);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool on) { readOnly_ = on; }
    std::string FontName = "Verdana";
    int FontSize = 9;
    int MaxLength = 0;
    ClickHandler onChange, onEnter, onExit, onDoubleClick;
    void UserChanged() { if (onChange) onChange(); }
    void Enter() { if (onEnter) onEnter(); }
    void Exit() { if (onExit) onExit(); }

private:
    PlainRichEditEngine own_;
    RichEditEngine* engine_;
    bool readOnly_ = false;
};

struct TreeNode {
    std::string caption;
    std::string image;          // picture name; empty: none
    int64_t data = 0;           // what the node stands for
    std::vector<TreeNode> children;
    bool expanded = false;
};

class TreeView : public Control {
public:
    explicit TreeView(std::string name) : Control(std::move(name), ControlKind::TreeView) {}
    const std::vector<TreeNode>& Nodes() const { return nodes_; }
    void SetNodes(std::vector<TreeNode> nodes);
    const TreeNode* NodeAt(const std::vector<int>& path) const;
    std::function<void(const std::vector<int>&)> onDoubleClick;
    void DoubleClick(const std::vector<int>& path) { if (onDoubleClick) onDoubleClick(path); }

private:
    std::vector<TreeNode> nodes_;
};

// A bar of small segments.
class ProgressBar : public Control {
public:
    explicit ProgressBar(std::string name) : Control(std::move(name), ControlKind::ProgressBar) {}
    int Minimum() const { return min_; }
    int Maximum() const { return max_; }
    int Position() const { return pos_; }
    int Segments() const { return segments_; }
    void Set(int segments, int minimum, int maximum, int position);

private:
    int min_ = 0, max_ = 100, pos_ = 0, segments_ = 10;
};

// A month calendar with a chosen date.
class Calendar : public Control {
public:
    explicit Calendar(std::string name) : Control(std::move(name), ControlKind::Calendar) {}
    TDateTime Date() const { return date_; }
    void SetDate(TDateTime d);
    bool WeekNumbers() const { return weekNumbers_; }
    void SetWeekNumbers(bool on);
    int FirstDayOfWeek() const { return firstDay_; }   // 1 Monday ... 7 Sunday; 0 the locale's
    void SetFirstDayOfWeek(int d);
    ClickHandler onClick;
    void UserSetDate(TDateTime d);
    // The days of a month (year, month 1-12) to mark, each with the words shown on hover.
    std::function<std::vector<std::pair<int32_t, std::string>>(int, int)> marksFor;
    // The marks changed (another skip-date file): the month shown is marked again.
    void RefreshMarks() { Notify(ControlChange::Items); }

private:
    TDateTime date_ = 0;
    bool weekNumbers_ = false;
    int firstDay_ = 0;
};

// A control name used twice in one form, or one asked for that the form does not have.
class FormError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// The controls of one window, owned by name in creation order.
class Form {
public:
    explicit Form(std::string name) : name_(std::move(name)) {}
    virtual ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    const std::string& FormName() const { return name_; }
    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string c);
    std::function<void()> onCaptionChanged;

    template <class T, class... A>
    T& Add(std::string name, A&&... args) {
        auto c = std::make_unique<T>(name, std::forward<A>(args)...);
        T& ref = *c;
        Adopt(std::move(c));
        return ref;
    }
    Control* Find(std::string_view name) const;
    template <class T>
    T& Get(std::string_view name) const {
        auto* c = dynamic_cast<T*>(Find(name));
        if (!c) throw FormError("the window " + name_ + " has no control " + std::string(name) +
                                " of that kind");
        return *c;
    }
    const std::vector<Control*>& Controls() const { return order_; }
    // A page as a control's parent: "notebook/page" for a page of one of the form's notebooks
    // (a notebook before a page control), anything else as it is.
    std::string PagePath(std::string_view page) const;

private:
    void Adopt(std::unique_ptr<Control> c);
    std::string name_, caption_;
    std::vector<std::unique_ptr<Control>> owned_;
    std::vector<Control*> order_;
    std::map<std::string, Control*, std::less<>> byName_;
};

}  // namespace clx

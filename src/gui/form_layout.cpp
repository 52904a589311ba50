/*
 * Turns a form model's controls into Qt widgets, one page at a time. A control belongs to the page
 * whose path (notebook name, "/", page name) equals its Parent, and controls are visited in the
 * form's order. BuildPage places each control, gathering consecutive fields that lack a label of
 * their own beside captions in a form layout. BuildControl makes the widget for one control kind;
 * it recurses through BuildPage for notebooks and page controls, and through the form's controls
 * for panels. Roaming controls are built once, on the first page BuildPage fills. The skip
 * predicate keeps out controls the caller places itself.
 */
#include "gui/form_layout.h"
#include "gui/painter/qt_text.h"
#include "gui/date_field.h"

#include <QAbstractScrollArea>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>

#include "gui/date_field.h"
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace clx::gui {

namespace {


// A field's caption beside it, unless the model has a label of its own for it (edDob: laDob).
bool HasOwnLabel(const Form& form, const Control& c) {
    // The first two characters are replaced by "la": edDob looks for laDob. A name of two
    // characters or fewer never has its own label.
    const std::string& n = c.Name();
    return n.size() > 2 && form.Find("la" + n.substr(2)) != nullptr;
}

bool Grows(const Control& c) {
    // These kinds take stretch 1 in a page's layout, so they get the page's spare height.
    return c.Kind() == ControlKind::Grid || c.Kind() == ControlKind::RichEdit || c.Kind() == ControlKind::TreeView;
}

// A notebook whose pages hold a grid or an editor takes the height as they would.
bool HoldsGrowing(const Form& form, const Control& c) {
    // Only notebooks and page controls can hold growing pages.
    if (c.Kind() != ControlKind::Notebook && c.Kind() != ControlKind::PageControl) return false;
    const std::string prefix = c.Name() + "/";
    for (const Control* child : form.Controls())
        if (child->Parent().rfind(prefix, 0) == 0 && Grows(*child)) return true;
    return false;
}

// These kinds get a caption beside them when they have no label of their own.
bool IsField(const Control& c) {
    const ControlKind k = c.Kind();
    return k == ControlKind::DateEdit || k == ControlKind::TimeEdit || k == ControlKind::NumberEdit ||
           k == ControlKind::ComboBox || k == ControlKind::Edit;
}

}  // namespace

// skip may be empty; every use checks it before calling it.
FormLayout::FormLayout(Form& form, std::function<bool(const Control&)> skip) : form_(form), skip_(std::move(skip)) {}

void FormLayout::BuildPage(QWidget* page, const std::string& path) {
    Form& m = form_;
    // A page that already has a layout keeps it, and that layout is taken as a box layout;
    // otherwise a vertical one is made.
    auto* form = page->layout() ? qobject_cast<QBoxLayout*>(page->layout()) : new QVBoxLayout(page);
    QFormLayout* fields = nullptr;
    for (Control* c : m.Controls()) {
        // The Parent must equal the path exactly, so controls on nested pages wait for their own
        // BuildPage.
        if (c->Parent() != path || c->Roaming() || (skip_ && skip_(*c))) continue;
        QWidget* w = BuildControl(*c, page);
        // Actions and menus produce no widget and take no place.
        if (!w) continue;
        // A run of consecutive fields shares one QFormLayout; any other control ends the run, and
        // a later field starts a new one. Unlike in a panel, a field with an empty caption still
        // gets a caption row here.
        if (IsField(*c) && !HasOwnLabel(m, *c)) {
            if (!fields) {
                fields = new QFormLayout;
                // Fields keep their size hint rather than stretching across the form layout's
                // width.
                fields->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
                form->addLayout(fields);
            }
            auto* caption = new QLabel(Q(c->Caption()), page);
            caption->setObjectName(Q("_cap_" + c->Name()));
            // With the buddy set, the caption's mnemonic moves focus to the field.
            caption->setBuddy(w);
            fields->addRow(caption, w);
            continue;
        }
        fields = nullptr;
        const bool grows = Grows(*c) || HoldsGrowing(m, *c);
        // Buttons, the calendar and fields under a label of their own keep their natural width.
        const bool left = IsField(*c) || c->Kind() == ControlKind::Button || c->Kind() == ControlKind::Calendar;
        // Growing widgets take stretch 1. Left-aligned ones keep their natural width, and the rest
        // span the page.
        form->addWidget(w, grows ? 1 : 0, left ? Qt::AlignLeft : Qt::Alignment());
    }
    form->addStretch(0);
    // roamingBuilt_ lasts as long as this FormLayout, so roaming controls land on whichever page
    // is filled first.
    if (roamingBuilt_) return;
    roamingBuilt_ = true;
    for (Control* c : m.Controls()) {
        if (!c->Roaming() || (skip_ && skip_(*c))) continue;
        QWidget* w = BuildControl(*c, page);
        if (!w) continue;
        // What the page is about goes first, above the page's own fields; grids and editors
        // take the page's height.
        const bool grows = qobject_cast<QAbstractScrollArea*>(w) != nullptr;
        // A roaming control whose Parent is this page goes to the top, growing if it scrolls. Any
        // other is added here hidden.
        if (c->Parent() == path) form->insertWidget(0, w, grows ? 1 : 0);
        else form->addWidget(w), w->hide();
    }
}

// Returns the control's widget parented to page and named after the control, or null for actions
// and menus.
QWidget* FormLayout::BuildControl(Control& c, QWidget* page) {
    Form& m = form_;
    QWidget* w = nullptr;
    switch (c.Kind()) {
    case ControlKind::Label: {
        auto* l = new QLabel(page);
        l->setWordWrap(true);
        w = l;
        break;
    }
    case ControlKind::Panel: {
        auto* g = new QGroupBox(page);
        auto* v = new QVBoxLayout(g);
        QFormLayout* fields = nullptr;
        // A panel's children name the panel itself as Parent, not a page path.
        for (Control* child : m.Controls()) {
            if (child->Parent() != c.Name()) continue;
            QWidget* cw = BuildControl(*child, g);
            if (!cw) continue;
            // Captioned fields line up beside their captions, as on a page.
            if (IsField(*child) && !child->Caption().empty() && !HasOwnLabel(m, *child)) {
                if (!fields) {
                    fields = new QFormLayout;
                    fields->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
                    v->addLayout(fields);
                }
                auto* caption = new QLabel(Q(child->Caption()), g);
                caption->setObjectName(Q("_cap_" + child->Name()));
                caption->setBuddy(cw);
                fields->addRow(caption, cw);
                continue;
            }
            fields = nullptr;
            // A combo box gets its own row with stretch 1, so it spans the panel's width.
            if (child->Kind() == ControlKind::ComboBox) {
                auto* row = new QHBoxLayout;
                row->addWidget(cw, 1);
                v->addLayout(row);
            } else {
                v->addWidget(cw);
            }
        }
        w = g;
        break;
    }
    case ControlKind::Button: {
        auto& b = static_cast<Button&>(c);
        if (Menu* drop = b.DropDown()) {
            // A split button: the button part clicks, the arrow opens the model's menu.
            auto* tb = new QToolButton(page);
            auto* menu = new QMenu(tb);
            // The Qt menu carries the model menu's name, so it can be found by that name.
            menu->setObjectName(Q(drop->Name()));
            tb->setMenu(menu);
            tb->setPopupMode(QToolButton::MenuButtonPopup);
            tb->setToolButtonStyle(Qt::ToolButtonTextOnly);
            tb->setMinimumWidth(320);
            w = tb;
        } else {
            w = new QPushButton(page);
        }
        break;
    }
    case ControlKind::CheckBox: w = new QCheckBox(page); break;
    case ControlKind::RadioGroup: w = new QGroupBox(page); break;
    case ControlKind::ComboBox: {
        auto* cb = new QComboBox(page);
        // The combo is at least 24 characters wide, and wider when the model gives a positive
        // width.
        cb->setMinimumContentsLength(24);
        cb->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        if (c.Geometry().width > 0) cb->setMinimumWidth(c.Geometry().width);
        w = cb;
        break;
    }
    case ControlKind::Edit: {
        if (static_cast<const Edit&>(c).MultiLine()) {
            auto* m = new QPlainTextEdit(page);
            // Tab moves focus out rather than inserting a tab character.
            m->setTabChangesFocus(true);
            // The height runs from 3 to 5 lines plus 12 pixels: with a 16-pixel line spacing that
            // is 60 to 92.
            m->setMinimumHeight(m->fontMetrics().lineSpacing() * 3 + 12);
            m->setMaximumHeight(m->fontMetrics().lineSpacing() * 5 + 12);
            if (c.Geometry().width > 0) m->setMinimumWidth(c.Geometry().width);
            w = m;
            break;
        }
        auto* e = new QLineEdit(page);
        // A width the model asks for is the least the field keeps in a page's layout.
        if (c.Geometry().width > 0) e->setMinimumWidth(c.Geometry().width);
        w = e;
        break;
    }
    case ControlKind::NumberEdit: {
        auto* n = new QDoubleSpinBox(page);
        n->setMinimumWidth(140);
        w = n;
        break;
    }
    case ControlKind::DateEdit: {
        auto* d = new DateField(page);
        // DateField brings its own calendar button, and 160 pixels leaves room for a typed date
        // beside it.
        d->setMinimumWidth(160);
        w = d;
        break;
    }
    case ControlKind::TimeEdit: w = new QTimeEdit(page); break;
    case ControlKind::Notebook: {
        auto& nb = static_cast<Notebook&>(c);
        auto* stack = new QStackedWidget(page);
        // Each page is built with its own path. Its margins are zeroed afterwards because
        // BuildPage is what gives the page a layout.
        for (const Notebook::Page& p : nb.Pages()) {
            auto* pw = new QWidget(stack);
            pw->setObjectName(Q(p.name));
            BuildPage(pw, nb.Name() + "/" + p.name);
            pw->layout()->setContentsMargins(0, 0, 0, 0);
            stack->addWidget(pw);
        }
        w = stack;
        break;
    }
    case ControlKind::Grid: {
        auto* t = new QTableView(page);
        t->setAlternatingRowColors(true);
        t->setSelectionBehavior(QAbstractItemView::SelectRows);
        t->setSelectionMode(QAbstractItemView::SingleSelection);
        // Rows are the font's height plus 8 pixels, with the row-number header hidden.
        t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 8);
        t->verticalHeader()->hide();
        w = t;
        break;
    }
    case ControlKind::RichEdit: {
        auto* e = new QTextEdit(page);
        e->setAcceptRichText(true);
        w = e;
        break;
    }
    case ControlKind::TreeView: {
        auto* t = new QTreeWidget(page);
        t->setHeaderHidden(true);
        w = t;
        break;
    }
    case ControlKind::Calendar: {
        auto* cal = new QCalendarWidget(page);
        cal->setMinimumSize(420, 300);
        cal->setMaximumSize(640, 420);
        w = cal;
        break;
    }
    case ControlKind::ProgressBar: {
        auto* bar = new QProgressBar(page);
        bar->setTextVisible(false);
        bar->setMaximumHeight(10);
        w = bar;
        break;
    }
    // A page control shares the Notebook model but shows tabs. A page without a caption is titled
    // with its name.
    case ControlKind::PageControl: {
        auto& nb = static_cast<Notebook&>(c);
        auto* tabs = new QTabWidget(page);
        for (const Notebook::Page& p : nb.Pages()) {
            // The page has no parent until addTab takes it in.
            auto* pw = new QWidget;
            pw->setObjectName(Q(p.name));
            tabs->addTab(pw, Q(p.caption.empty() ? p.name : p.caption));
            BuildPage(pw, nb.Name() + "/" + p.name);
        }
        w = tabs;
        break;
    }
    // These return before the naming step, so they never get an object name.
    case ControlKind::Action:
    case ControlKind::Menu:
        return nullptr;
    }
    // Every widget carries its control's name, which is how it is found by name later.
    w->setObjectName(Q(c.Name()));
    return w;
}

}  // namespace clx::gui

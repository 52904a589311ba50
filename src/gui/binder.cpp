/*
 * Binds the controls of a form model to the Qt widgets and actions of a built layout by object
 * name, then keeps the two in step in both directions. A bind runs once for the whole window at
 * construction and again through Extend for each subtree built later; it checks every name and
 * class and throws one BindError listing all mismatches. Each new Binding then gets its signal
 * wiring in Setup and a push of every model property. Widget signals reach the model only while
 * pushing_ is zero, and every write the binder makes to a widget runs with pushing_ raised, so the
 * program's own updates never come back as user input; model changes arrive through ControlChanged
 * and are handled by kind in Push.
 */
#include "gui/binder.h"
#include "gui/painter/qt_text.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QTextCharFormat>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTabBar>
#include <QTableView>
#include <QPlainTextEdit>
#include <QAbstractSlider>
#include <QTextEdit>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <optional>
#include <set>

#include "gui/date_field.h"
#include "gui/grid_delegates.h"
#include "gui/rich_text_qt.h"
#include "gui/table_model.h"
#include "platform/format.h"

namespace clx::gui {

namespace {

// Runs a hook before the first mouse press or key press reaches a date edit (which may open
// its drop-down calendar).
class CalendarOpenFilter : public QObject {
public:
    // The filter is owned by its parent; the hook is held until its single run.
    CalendarOpenFilter(std::function<void()> hook, QObject* parent) : QObject(parent), hook_(std::move(hook)) {}
    // The hook is moved out and cleared before it runs, so it runs at most once even if it raises
    // another press itself. The event is never consumed and still reaches the edit, so the edit
    // handles the press as usual.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (hook_ && (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::KeyPress)) {
            auto hook = std::move(hook_);
            hook_ = nullptr;
            hook();
        }
        return QObject::eventFilter(o, e);
    }

private:
    std::function<void()> hook_;
};

// A double-click on a rich-text box runs the window's handler (a zoom, as a rule) instead of
// selecting a word; after the click is done, as the handler may open a window.
class DoubleClickFilter : public QObject {
public:
    DoubleClickFilter(std::function<void()> run, QObject* parent) : QObject(parent), run_(std::move(run)) {}
    // Any event other than a double-click passes through untouched. The double-click is consumed,
    // so the editor never selects a word. run_ is queued on this filter, so it runs from the event
    // loop once the click is fully handled, and not at all if the filter is gone by then.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::MouseButtonDblClick) return QObject::eventFilter(o, e);
        QMetaObject::invokeMethod(this, run_, Qt::QueuedConnection);
        return true;
    }

private:
    std::function<void()> run_;
};

// Alt+Down or F4 on a split button opens its drop-down menu.
class MenuKeyFilter : public QObject {
public:
    explicit MenuKeyFilter(QObject* parent) : QObject(parent) {}
    // Only F4 or Alt+Down is taken; any other key or event goes on to the button. A taken key is
    // consumed even when the object is neither a tool button nor a push button, and then nothing
    // opens.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return QObject::eventFilter(o, e);
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() != Qt::Key_F4 && !(k->key() == Qt::Key_Down && (k->modifiers() & Qt::AltModifier)))
            return QObject::eventFilter(o, e);
        if (auto* tool = qobject_cast<QToolButton*>(o)) tool->showMenu();
        else if (auto* push = qobject_cast<QPushButton*>(o)) push->showMenu();
        return true;
    }
};

// Tab out of a text field tells the model, once the focus has moved on (the model may move it
// again). Shift+Tab, a click elsewhere or the window closing tell nothing.
class TabOutFilter : public QObject {
public:
    TabOutFilter(Edit& edit, QObject* parent) : QObject(parent), edit_(edit) {}
    // Only a focus loss with the Tab reason counts; Shift+Tab arrives with the backtab reason and
    // a click with the mouse reason, so neither calls Exit. The zero-delay timer runs Exit after
    // Qt has finished moving the focus, and it is dropped if this filter is deleted first. The
    // event is never consumed.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::FocusOut && static_cast<QFocusEvent*>(e)->reason() == Qt::TabFocusReason)
            QTimer::singleShot(0, this, [this] { edit_.Exit(); });
        return QObject::eventFilter(o, e);
    }

private:
    Edit& edit_;
};

}  // namespace

namespace {

// UTF-8 conversion, used for every name and text passed from Qt to the model.
std::string S(const QString& s) { return s.toStdString(); }


// The empty date (0) shows as blank at the lowest date the edit allows.
const QDate kEmptyDate(100, 1, 1);
// Day 0 of TDateTime: whole days count from this date, so ToQDate(1.75) is the day after it.
const QDate kDayZero(1899, 12, 30);

// floor, not truncation, keeps negative values on the right day: -0.5 floors to -1, the day before
// day zero. The time fraction is dropped.
QDate ToQDate(TDateTime v) { return kDayZero.addDays(static_cast<qint64>(std::floor(v))); }
// Gives a whole number of days with no time part, so FromQDate(ToQDate(v)) equals floor(v).
TDateTime FromQDate(const QDate& d) { return static_cast<double>(kDayZero.daysTo(d)); }
QTime ToQTime(TDateTime v) {
    // Only the fraction matters, and fabs makes a negative value's fraction count forward: -1.25
    // leaves 0.25, which is 06:00.
    double frac = std::fabs(v - std::trunc(v));
    // 1.75 gives 0.75 of 86400000, which is 64800000 ms, 18:00. A fraction just below 1 can round
    // to a full day, and the modulo turns that into 00:00 instead of an invalid time.
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(std::lround(frac * 86400000.0)) % 86400000);
}
// A fraction of a day with no whole days: 12:00 gives 0.5, and 00:00 gives 0, which the time edits
// take as empty.
TDateTime FromQTime(const QTime& t) { return t.msecsSinceStartOfDay() / 86400000.0; }

// Names that are never matched to a control: empty names, Qt's own "qt_" internals, and names
// starting with "_", such as the "_cap_" caption labels handled in PushVisible. Objects with such
// names are also never reported as widgets without a control.
bool Skipped(const QString& name) {
    return name.isEmpty() || name.startsWith(QLatin1String("qt_")) || name.startsWith(QLatin1Char('_'));
}

// A part of a composite Qt widget (a tab bar's scroll buttons, a spin box's line edit, an item
// view's editors): named by Qt, not by the layout.
bool InsideComposite(QWidget* w, QWidget* root) {
    // The walk starts at the parent, so a composite widget is not inside itself. It stops below
    // root, or at the top of the tree when root is null.
    for (QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget()) {
        if (qobject_cast<QTabBar*>(p) || qobject_cast<QAbstractSpinBox*>(p) || qobject_cast<QComboBox*>(p) ||
            qobject_cast<QCalendarWidget*>(p) || qobject_cast<QAbstractItemView*>(p) || qobject_cast<QTextEdit*>(p) ||
            qobject_cast<QPlainTextEdit*>(p) || qobject_cast<QAbstractSlider*>(p))
            return true;
    }
    return false;
}

// A pattern of the project's date language as a QDateTimeEdit display format.
QString QtPattern(const std::string& pattern, const Locale& loc, int depth = 0) {
    // Runs of one letter are translated together. The case-folded copy is used to recognise
    // letters and the original is used for copied text. Example, with a short date format
    // "dd/mm/yyyy" and a '.' date separator: "ddddd" expands once to "dd", ".", "MM", ".", "yyyy",
    // giving "dd.MM.yyyy".
    QString out;
    const std::string lower = [&] {
        std::string s = pattern;
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }();
    // An am/pm marker anywhere in the pattern switches every hour run to Qt's 12-hour 'h'; without
    // one, hours use 'H'.
    const bool twelve = lower.find("ampm") != std::string::npos || lower.find("am/pm") != std::string::npos ||
                        lower.find("a/p") != std::string::npos;
    // Set by an hour run and cleared by the next m or n run. So "hh:mm" reads its mm as minutes
    // (the ':' between them leaves the flag set), while "mm/dd" reads a month.
    bool afterHour = false;
    // Qt takes text in single quotes as literal, so letters that are not pattern letters cannot
    // become fields.
    auto literal = [&](const QString& text) { out += QLatin1Char('\'') + text + QLatin1Char('\''); };
    for (size_t i = 0; i < lower.size();) {
        const char c = lower[i];
        size_t n = 1;
        while (i + n < lower.size() && lower[i + n] == c) ++n;
        // Quoted text is copied from the original pattern, not the case-folded one. An unclosed
        // quote runs to the end; i then steps past the end, which ends the loop.
        if (c == '"' || c == '\'') {
            size_t end = lower.find(c, i + 1);
            if (end == std::string::npos) end = lower.size();
            literal(Q(pattern.substr(i + 1, end - i - 1)));
            i = end + 1;
            continue;
        }
        // Checked before the switch, so the 'm' or 'p' inside a marker never becomes a month or a
        // literal.
        if (lower.compare(i, 4, "ampm") == 0 || lower.compare(i, 5, "am/pm") == 0 || lower.compare(i, 3, "a/p") == 0) {
            out += QLatin1String("AP");
            i += lower.compare(i, 4, "ampm") == 0 ? 4 : lower.compare(i, 5, "am/pm") == 0 ? 5 : 3;
            continue;
        }
        switch (c) {
        case 'd':
            // Five d's stand for the locale's short date format and six or more for its long one.
            // The expansion goes only one level deep, so a ddddd inside a locale format gives
            // plain "dddd".
            if (n >= 5 && depth == 0) out += QtPattern(n == 5 ? loc.shortDateFormat : loc.longDateFormat, loc, 1);
            else out += QString(static_cast<int>(std::min<size_t>(n, 4)), QLatin1Char('d'));
            break;
        case 'm':
            // Qt writes months as M and minutes as m, so the run is mapped by what came before it.
            // Month runs longer than four are capped at MMMM.
            if (afterHour) out += QString(static_cast<int>(std::min<size_t>(n, 2)), QLatin1Char('m'));
            else out += QString(static_cast<int>(std::min<size_t>(n, 4)), QLatin1Char('M'));
            afterHour = false;
            break;
        // One or two y's give a two-digit year; three or more give a four-digit year.
        case 'y': out += n <= 2 ? QLatin1String("yy") : QLatin1String("yyyy"); break;
        case 'h':
            out += QString(static_cast<int>(std::min<size_t>(n, 2)), QLatin1Char(twelve ? 'h' : 'H'));
            afterHour = true;
            break;
        // n runs are always minutes, capped at two letters.
        case 'n': out += QString(static_cast<int>(std::min<size_t>(n, 2)), QLatin1Char('m')); afterHour = false; break;
        case 's': out += QString(static_cast<int>(std::min<size_t>(n, 2)), QLatin1Char('s')); break;
        // Fewer than three z's give Qt's unpadded milliseconds; three or more give the padded
        // "zzz".
        case 'z': out += n >= 3 ? QLatin1String("zzz") : QLatin1String("z"); break;
        case 't':
            // A single t is the locale's short time format, and tt or longer is its full time
            // format. Inside an expansion, t gives nothing.
            if (depth == 0) out += QtPattern(n == 1 ? loc.shortTimeFormat : loc.timeFormat, loc, 1);
            break;
        // Each '/' becomes one locale separator, so "//" gives two.
        case '/': out += QString(static_cast<int>(n), QLatin1Char(loc.dateSeparator)); break;
        case ':': out += QString(static_cast<int>(n), QLatin1Char(loc.timeSeparator)); break;
        default:
            // Other letters are quoted so Qt shows them as written. Anything else, such as spaces,
            // dots or dashes, is copied as it stands.
            if (std::isalpha(static_cast<unsigned char>(c))) literal(Q(pattern.substr(i, n)));
            else out += Q(pattern.substr(i, n));
        }
        i += n;
    }
    return out;
}

// Class check per kind; the name of the expected class, or empty when the object fits.
const char* Expected(ControlKind kind, QObject* o) {
    // The null pointer only carries its type for qobject_cast.
    auto is = [o](auto* p) { return qobject_cast<decltype(p)>(o) != nullptr; };
    // Panel and RadioGroup accept any widget. Edit takes a one-line or plain multi-line editor,
    // DateEdit a QDateEdit or a DateField, and Menu a menu or a menu bar. The name returned is
    // what the error message asks for, so a RadioGroup on a non-widget asks for a QGroupBox.
    switch (kind) {
    case ControlKind::Label: return is((QLabel*)nullptr) ? "" : "QLabel";
    case ControlKind::Panel: return is((QWidget*)nullptr) ? "" : "QWidget";
    case ControlKind::Button: return is((QAbstractButton*)nullptr) ? "" : "QAbstractButton";
    case ControlKind::CheckBox: return is((QCheckBox*)nullptr) ? "" : "QCheckBox";
    case ControlKind::RadioGroup: return is((QWidget*)nullptr) ? "" : "QGroupBox";
    case ControlKind::ComboBox: return is((QComboBox*)nullptr) ? "" : "QComboBox";
    case ControlKind::Edit: return is((QLineEdit*)nullptr) || is((QPlainTextEdit*)nullptr) ? "" : "QLineEdit";
    case ControlKind::NumberEdit: return is((QDoubleSpinBox*)nullptr) ? "" : "QDoubleSpinBox";
    case ControlKind::DateEdit: return is((QDateEdit*)nullptr) || is((DateField*)nullptr) ? "" : "DateField";
    case ControlKind::TimeEdit: return is((QTimeEdit*)nullptr) ? "" : "QTimeEdit";
    case ControlKind::Notebook: return is((QStackedWidget*)nullptr) ? "" : "QStackedWidget";
    case ControlKind::PageControl: return is((QTabWidget*)nullptr) ? "" : "QTabWidget";
    case ControlKind::Grid: return is((QTableView*)nullptr) ? "" : "QTableView";
    case ControlKind::RichEdit: return is((QTextEdit*)nullptr) ? "" : "QTextEdit";
    case ControlKind::TreeView: return is((QTreeWidget*)nullptr) ? "" : "QTreeWidget";
    case ControlKind::ProgressBar: return is((QProgressBar*)nullptr) ? "" : "QProgressBar";
    case ControlKind::Calendar: return is((QCalendarWidget*)nullptr) ? "" : "QCalendarWidget";
    case ControlKind::Menu: return is((QMenu*)nullptr) || is((QMenuBar*)nullptr) ? "" : "QMenu";
    case ControlKind::Action: return is((QAction*)nullptr) ? "" : "QAction";
    }
    // A kind not listed in the switch has no class check.
    return "";
}

}  // namespace

// One per bound control, owned by bindings_ and found through byControl_. Each QPointer turns null
// when Qt deletes its object, and Push and PushAction check for that before touching the widget or
// action.
struct Binder::Binding {
    // The model's control. The binder does not own it, and Setup's handlers keep references to it.
    Control* control = nullptr;
    // Null for actions.
    QPointer<QWidget> widget;
    QPointer<QAction> action;             // Action: its QAction
    // The parent at bind time; PushParent moves the widget back here when the control names no
    // parent.
    QPointer<QWidget> home;               // where the layout put the widget
    bool parked = false;                  // a roaming control with nowhere to be
    // Same length and order as the model's pages, with a null entry for a page that has no widget;
    // rebuilt by ResolvePages.
    std::vector<QPointer<QWidget>> pages; // notebooks: page widgets in the model's order
    // Owned by the group's widget; its button ids are the model's item indexes.
    QButtonGroup* radios = nullptr;       // radio groups
    std::vector<QPointer<QRadioButton>> made;   // radio buttons the binder made
    std::vector<QPointer<QMenu>> subMenus;      // menus: sub-menus the binder made
    // Owned by the binder as its QObject parent; set in Setup.
    TableModel* model = nullptr;          // grids
};

// Creates a QAction, made a child of root and added to it, for each Action control that has no
// action of its name under root. A later bind of root therefore finds an action for every Action
// control, and existing actions are left as they are.
void Binder::MakeActions(const Form& form, QWidget& root) {
    for (Control* c : form.Controls()) {
        if (c->Kind() != ControlKind::Action) continue;
        const QString name = Q(c->Name());
        bool found = false;
        // findChildren searches every descendant by name, so an action anywhere under root counts.
        for (QAction* a : root.findChildren<QAction*>(name)) found = found || a->objectName() == name;
        if (found) continue;
        auto* a = new QAction(&root);
        a->setObjectName(name);
        root.addAction(a);
    }
}

// Walks up from w itself to just below root and returns the first widget whose name is a control
// of the form, so a part of a composite widget is traced to its control's widget. Returns null
// when there is none. Unlike Skipped, this lookup also tries names starting with "_".
QWidget* ControlWidgetOf(const Form& form, QWidget* w, const QWidget* root) {
    for (; w && w != root; w = w->parentWidget()) {
        const QString name = w->objectName();
        if (!name.isEmpty() && !name.startsWith("qt_") && form.Find(name.toStdString())) return w;
    }
    return nullptr;
}

// Binding the whole root makes a missing widget an error unless options_.deferred is set. A layout
// mismatch throws from here.
Binder::Binder(Form& form, QWidget& root, Options options, QObject* parent)
    : QObject(parent), form_(form), root_(&root), options_(std::move(options)) {
    BindUnder(root, true);
    // The connection has the binder as its context, so it ends with the binder.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { FocusChanged(now); });
}

void Binder::FocusChanged(QWidget* now) {
    Control* c = nullptr;
    // Takes the focused widget, or its nearest ancestor below root, that is exactly a control's
    // bound widget. The b->widget == f test rejects a widget that only shares a control's name. A
    // null focus, as when the application loses focus, finds nothing.
    for (QWidget* f = now; f && root_ && f != root_; f = f->parentWidget()) {
        if (Skipped(f->objectName())) continue;
        auto* b = Find(S(f->objectName()));
        if (b && b->widget == f) {
            c = b->control;
            break;
        }
    }
    // Grids watch their own focus (their cell editors come and go inside them).
    if (editing_ && c != editing_) {
        // editing_ is cleared before Exit, so a focus change caused by Exit finds no open editor
        // and cannot exit it a second time.
        RichEdit* left = editing_;
        editing_ = nullptr;
        left->Exit();
    }
    // Only rich edits get Enter and Exit here. A focus move inside the rich edit already being
    // edited does nothing.
    if (c && c->Kind() == ControlKind::RichEdit && c != editing_) {
        editing_ = static_cast<RichEdit*>(c);
        editing_->Enter();
    }
}

// Binds a subtree built after the window, such as a page made later. Here a second widget for an
// already bound control is an error, and a control without a widget is not.
void Binder::Extend(QWidget& subtree) {
    BindUnder(subtree, false);
    // Controls waiting for a page that is only now built go there.
    ++pushing_;
    // Each control that names a parent is pushed again, so one waiting for a page that did not
    // exist yet moves there now. Bindings whose widget is gone are skipped.
    for (auto& b : bindings_)
        if (b->widget && !b->control->Parent().empty()) PushParent(*b);
    --pushing_;
}

// In form order: the controls that neither the constructor nor any Extend has bound.
std::vector<std::string> Binder::Unbound() const {
    std::vector<std::string> names;
    for (Control* c : form_.Controls())
        if (!byControl_.count(c)) names.push_back(c->Name());
    return names;
}

// whole is true only for the constructor's bind of the root.
void Binder::BindUnder(QWidget& top, bool whole) {
    // Named objects under the widget.
    std::map<QString, std::vector<QObject*>> named;
    // When extending, the subtree's top widget can itself be a control's widget. In a whole bind,
    // the root is never matched.
    if (!whole && !Skipped(top.objectName())) named[top.objectName()].push_back(&top);
    // Parts of composite widgets are left out, since Qt or the widget itself names them.
    for (QWidget* w : top.findChildren<QWidget*>())
        if (!Skipped(w->objectName()) && !InsideComposite(w, root_.data())) named[w->objectName()].push_back(w);
    for (QAction* a : top.findChildren<QAction*>())
        if (!Skipped(a->objectName())) named[a->objectName()].push_back(a);

    std::vector<std::string> missing, wrong, errors;
    std::set<QString> used;
    std::vector<Binding*> added;
    // Every control is checked and every problem collected, so a single BindError reports them
    // all.
    for (Control* c : form_.Controls()) {
        const QString name = Q(c->Name());
        auto it = named.find(name);
        if (it == named.end()) {
            // In a deferred layout, widgets come later through Extend, so a control without a
            // widget yet is not an error.
            if (whole && !options_.deferred) missing.push_back(c->Name() + " (" + std::string(ControlKindName(c->Kind())) + ")");
            continue;
        }
        // The name counts as used even when the match fails below, so it is not also listed as a
        // widget without a control.
        used.insert(name);
        if (byControl_.count(c)) {
            // A second widget for a control bound earlier is reported only when extending.
            if (!whole) errors.push_back(c->Name() + " is bound already");
            continue;
        }
        // Two objects with one name make the match ambiguous.
        if (it->second.size() > 1) {
            errors.push_back("more than one object is named " + c->Name());
            continue;
        }
        QObject* o = it->second.front();
        // Expected returns an empty string when the class fits, so *want is non-zero only on a
        // mismatch. The message names both the expected class and the class found.
        if (const char* want = Expected(c->Kind(), o); *want) {
            wrong.push_back(c->Name() + " (a " + std::string(ControlKindName(c->Kind())) + " needs a " + want +
                            ", not a " + o->metaObject()->className() + ")");
            continue;
        }
        auto b = std::make_unique<Binding>();
        b->control = c;
        if (auto* a = qobject_cast<QAction*>(o)) b->action = a;
        else b->widget = static_cast<QWidget*>(o), b->home = b->widget->parentWidget();
        byControl_[c] = b.get();
        added.push_back(b.get());
        bindings_.push_back(std::move(b));
    }
    // Names that are parts of bound controls.
    for (Binding* b : added) {
        const ControlKind k = b->control->Kind();
        if (k == ControlKind::Notebook || k == ControlKind::PageControl) {
            ResolvePages(*b, &errors);
            for (auto& p : b->pages)
                if (p) used.insert(p->objectName());
        } else if (k == ControlKind::RadioGroup) {
            for (QAbstractButton* r : b->widget->findChildren<QAbstractButton*>()) used.insert(r->objectName());
        }
    }
    // Pages of notebooks bound earlier (a page built later is named as its page).
    if (!whole)
        for (auto& b : bindings_)
            for (auto& p : b->pages)
                if (p) used.insert(p->objectName());
    // Any named object that no control claimed is reported, except one with the root's own name.
    std::vector<std::string> extra;
    for (auto& [name, objects] : named)
        if (!used.count(name) && name != root_->objectName()) extra.push_back(S(name));

    // Each non-empty group is appended after a semicolon, always in this order: missing, extra,
    // wrong class, other.
    if (!missing.empty() || !wrong.empty() || !extra.empty() || !errors.empty()) {
        std::string msg = "the layout of " + form_.FormName() + " does not match its controls";
        auto list = [&msg](const char* what, const std::vector<std::string>& names) {
            if (names.empty()) return;
            msg += std::string("; ") + what + ": ";
            for (size_t i = 0; i < names.size(); ++i) msg += (i ? ", " : "") + names[i];
        };
        list("controls without a widget", missing);
        list("widgets without a control", extra);
        list("widgets of the wrong class", wrong);
        list("other", errors);
        throw BindError(msg);
    }

    // Setup pushes the model's state into the new widgets; with pushing_ raised, the signals those
    // writes raise are not taken as user input.
    ++pushing_;
    for (Binding* b : added) Setup(*b);
    --pushing_;
}

Binder::~Binder() {
    // The open rich edit is closed first, while its editor and engine still exist.
    if (RichEdit* left = editing_) {
        editing_ = nullptr;
        left->Exit();
    }
    for (auto& b : bindings_) {
        // Each control stops notifying the binder.
        b->control->RemoveObserver(this);
        // A rich edit takes its text back from the editor while the editor still exists.
        if (b->control->Kind() == ControlKind::RichEdit && b->widget) static_cast<RichEdit*>(b->control)->SetEngine(nullptr);
    }
}

// Null when the form has no control of that name or the control is not bound.
Binder::Binding* Binder::Find(std::string_view name) const {
    Control* c = form_.Find(name);
    auto it = byControl_.find(c);
    return it == byControl_.end() ? nullptr : it->second;
}
QWidget* Binder::WidgetOf(std::string_view name) const {
    Binding* b = Find(name);
    return b ? b->widget.data() : nullptr;
}
QAction* Binder::ActionOf(std::string_view name) const {
    Binding* b = Find(name);
    return b ? b->action.data() : nullptr;
}
TableModel* Binder::ModelOf(std::string_view name) const {
    Binding* b = Find(name);
    return b ? b->model : nullptr;
}

// Matches the model's pages to the notebook's page widgets by name, in the model's order. With
// errors null, as in a refresh from PushItems, mismatches are not reported, and a page without a
// widget simply stays null.
void Binder::ResolvePages(Binding& b, std::vector<std::string>* errors) {
    auto& nb = static_cast<Notebook&>(*b.control);
    std::vector<QWidget*> children;
    if (auto* s = qobject_cast<QStackedWidget*>(b.widget))
        for (int i = 0; i < s->count(); ++i) children.push_back(s->widget(i));
    if (auto* t = qobject_cast<QTabWidget*>(b.widget))
        for (int i = 0; i < t->count(); ++i) children.push_back(t->widget(i));
    b.pages.clear();
    for (const Notebook::Page& p : nb.Pages()) {
        QWidget* found = nullptr;
        // If two page widgets share a name, the last one wins.
        for (QWidget* w : children)
            if (w->objectName() == Q(p.name)) found = w;
        if (!found && errors) errors->push_back("page " + p.name + " of " + nb.Name() + " has no widget");
        b.pages.push_back(found);
    }
    // The reverse check: a page widget the model does not know is reported, unless Skipped leaves
    // its name out.
    for (QWidget* w : children) {
        if (Skipped(w->objectName())) continue;
        if (nb.PageIndexOf(S(w->objectName())) < 0 && errors)
            errors->push_back("page widget " + S(w->objectName()) + " is not a page of " + nb.Name());
    }
}

void Binder::Setup(Binding& b) {
    Control& c = *b.control;
    QWidget* w = b.widget;
    Binder* self = this;
    // Qt raises the same signals for a user's action and for the binder's own writes. Since every
    // binder write runs with pushing_ above zero, each handler below uses user() to tell the two
    // apart.
    auto user = [self] { return self->pushing_ == 0; };
    switch (c.Kind()) {
    case ControlKind::Action: {
        auto& a = static_cast<Action&>(c);
        QAction* qa = b.action;
        qa->setCheckable(a.Checkable());
        // Portable text is the platform-neutral shortcut form, such as "Ctrl+S".
        if (!a.Shortcut().empty()) qa->setShortcut(QKeySequence::fromString(Q(a.Shortcut()), QKeySequence::PortableText));
        // A QAction's shortcut only works once the action is on a widget of the window, so an
        // action found elsewhere under root is added to root as well.
        if (root_ && !root_->actions().contains(qa)) root_->addAction(qa);
        // triggered fires for a click, a menu choice or a shortcut alike.
        connect(qa, &QAction::triggered, this, [self, &a, qa, user] {
            if (!user()) return;
            a.Execute();
            ++self->pushing_;
            // Qt toggles a checkable action before triggered fires; this sets it back to the state
            // Execute left in the model.
            qa->setChecked(a.Checked());   // the model decides
            --self->pushing_;
        });
        break;
    }
    case ControlKind::Button: {
        auto& btn = static_cast<Button&>(c);
        auto* tool = qobject_cast<QToolButton*>(w);
        Binding* ab = btn.GetAction() ? byControl_[btn.GetAction()] : nullptr;
        // A tool button with a default action takes its text, state and clicks from that QAction,
        // so it gets no clicked handler of its own.
        if (tool && ab) tool->setDefaultAction(ab->action);   // the action runs from its QAction
        else connect(static_cast<QAbstractButton*>(w), &QAbstractButton::clicked, this, [&btn, user] {
                 if (user()) btn.Click();
             });
        // The drop-down is wired only when its menu control is bound to a QMenu; a menu bar fails
        // the cast and is skipped.
        if (Menu* m = btn.DropDown(); m && byControl_.count(m)) {
            if (auto* menu = qobject_cast<QMenu*>(byControl_[m]->widget)) {
                if (tool) tool->setMenu(menu), tool->setPopupMode(QToolButton::MenuButtonPopup);
                else if (auto* push = qobject_cast<QPushButton*>(w)) push->setMenu(menu);
                // The keyboard opens the menu as a combo box's list opens: Alt+Down or F4.
                w->installEventFilter(new MenuKeyFilter(w));
            }
        }
        break;
    }
    case ControlKind::CheckBox: {
        auto& cb = static_cast<CheckBox&>(c);
        // PushValue's setChecked does not raise clicked; only a press or a click() call does.
        connect(static_cast<QCheckBox*>(w), &QCheckBox::clicked, this, [&cb, user](bool on) {
            if (user()) cb.UserSetChecked(on);
        });
        break;
    }
    case ControlKind::RadioGroup: {
        auto& rg = static_cast<RadioGroup&>(c);
        b.radios = new QButtonGroup(w);
        int id = 0;
        // Ids follow findChildren's order and are the item indexes used by the model and by
        // PushValue.
        for (QRadioButton* r : w->findChildren<QRadioButton*>()) b.radios->addButton(r, id++);
        connect(b.radios, &QButtonGroup::idClicked, this, [&rg, user](int i) {
            if (user()) rg.UserSetItemIndex(i);
        });
        break;
    }
    case ControlKind::ComboBox: {
        auto& cb = static_cast<ComboBox&>(c);
        auto* box = static_cast<QComboBox*>(w);
        box->setEditable(cb.Editable());
        // Qt needs at least one visible item, so a count of 0 or below shows one.
        box->setMaxVisibleItems(std::max(1, cb.DropDownCount()));
        // activated fires only for a choice the user makes, not for setCurrentIndex.
        connect(box, &QComboBox::activated, this, [&cb, user](int i) {
            if (user()) cb.UserSetItemIndex(i);
        });
        // Only an editable box has a line edit.
        if (box->lineEdit())
            connect(box->lineEdit(), &QLineEdit::textEdited, this, [&cb, user](const QString& t) {
                if (user()) cb.UserSetText(S(t));
            });
        break;
    }
    case ControlKind::Edit: {
        auto& e = static_cast<Edit&>(c);
        // The filter is added only when the control has an onExit handler at setup time.
        if (e.onExit) w->installEventFilter(new TabOutFilter(e, w));
        if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
            // Tab then moves the focus instead of typing a tab character, so TabOutFilter sees it.
            memo->setTabChangesFocus(true);
            // textChanged also fires for setPlainText in PushValue; user() keeps that out.
            connect(memo, &QPlainTextEdit::textChanged, this, [&e, memo, user] {
                if (user()) e.UserSetText(S(memo->toPlainText()));
            });
            break;
        }
        auto* line = static_cast<QLineEdit*>(w);
        // A maximum length of 0 or less keeps Qt's own limit.
        if (e.MaxLength() > 0) line->setMaxLength(e.MaxLength());
        // textEdited fires only for typing, not for setText.
        connect(line, &QLineEdit::textEdited, this, [&e, user](const QString& t) {
            if (user()) e.UserSetText(S(t));
        });
        break;
    }
    case ControlKind::NumberEdit: {
        auto& n = static_cast<NumberEdit&>(c);
        auto* spin = static_cast<QDoubleSpinBox*>(w);
        const Locale& loc = options_.locale;
        spin->setKeyboardTracking(false);   // a value when typing ends, or per arrow step
        // Currency fields use the locale's digit count, whatever Decimals says.
        spin->setDecimals(n.Currency() ? loc.currencyDigits : n.Decimals());
        spin->setRange(n.Minimum(), n.Maximum());
        spin->setGroupSeparatorShown(n.Currency());
        if (n.Currency()) {
            const QString sym = Q(loc.currencySymbol);
            // The locale's currency format places the symbol. Format 0, and any value not listed,
            // puts it before the number; 1 puts it after; 2 puts it before with a space; 3 puts it
            // after with a space. With symbol "€", format 3 shows "12.50 €".
            switch (loc.currencyFormat) {
            case 1: spin->setSuffix(sym); break;
            case 2: spin->setPrefix(sym + QLatin1Char(' ')); break;
            case 3: spin->setSuffix(QLatin1Char(' ') + sym); break;
            default: spin->setPrefix(sym);
            }
        }
        connect(spin, &QDoubleSpinBox::valueChanged, this, [&n, user](double v) {
            // A value the model already holds is not set again, so a setValue pushed from the
            // model does not come back to it.
            if (user() && v != n.Value()) n.UserSetValue(v);
        });
        break;
    }
    case ControlKind::DateEdit:
    case ControlKind::TimeEdit: {
        auto& d = static_cast<DateEdit&>(c);
        if (auto* field = qobject_cast<DateField*>(w)) {
            BindDateField(d, *field);
            break;
        }
        auto* edit = static_cast<QDateTimeEdit*>(w);
        const bool time = c.Kind() == ControlKind::TimeEdit;
        // The minimum is what the special value text shows as blank. A time edit at 00:00 or a
        // date edit at kEmptyDate shows " " and commits as the empty value 0, so midnight cannot
        // be told apart from an empty time.
        if (time) edit->setMinimumTime(QTime(0, 0));
        else edit->setMinimumDate(kEmptyDate);
        edit->setSpecialValueText(QStringLiteral(" "));
        // Reads the edit back into the model, mapping the blank minimum to 0; an unchanged value
        // is not set again.
        auto commit = [&d, edit, time, user] {
            if (!user()) return;
            TDateTime v = 0;
            if (time) v = edit->time() == QTime(0, 0) ? 0 : FromQTime(edit->time());
            else v = edit->date() == kEmptyDate ? 0 : FromQDate(edit->date());
            if (v != d.Value()) d.UserSetValue(v);
        };
        connect(edit, &QDateTimeEdit::editingFinished, this, commit);
        if (!time && edit->calendarPopup()) {
            // The drop-down calendar is built when the user first opens it, not with the
            // window: a calendar per date field would slow the start.
            auto hookCalendar = [this, &d, commit, user, edit] {
                // The property marks the edit, so the calendar's click is connected only once.
                if (edit->property("clxCalendarHooked").toBool()) return;
                edit->setProperty("clxCalendarHooked", true);
                // Queued, so commit runs after every direct handler of the click has finished.
                // onCloseUp follows only for the user's own choice.
                connect(edit->calendarWidget(), &QCalendarWidget::clicked, this, [&d, commit, user] {
                    commit();
                    if (user() && d.onCloseUp) d.onCloseUp();
                }, Qt::QueuedConnection);
            };
            // The filter is owned by the edit and runs the hook on the first press only.
            edit->installEventFilter(new CalendarOpenFilter(hookCalendar, edit));
        }
        break;
    }
    case ControlKind::Notebook:
        break;   // turned by the program only
    case ControlKind::PageControl: {
        auto& nb = static_cast<Notebook&>(c);
        auto* tabs = static_cast<QTabWidget*>(w);
        Binding* bp = &b;
        // Only tab changes made by the user get here. The tab's widget is looked up among the
        // model's pages, and a widget that is no model page changes nothing in the model.
        connect(tabs, &QTabWidget::currentChanged, this, [self, bp, &nb, tabs, user](int) {
            if (!user()) return;
            QWidget* page = tabs->currentWidget();
            for (size_t i = 0; i < bp->pages.size(); ++i)
                if (bp->pages[i] == page) nb.SetPageIndex(static_cast<int>(i));
            // Pushing the page back shows the model's page, so a change the model refused turns
            // the tabs back. Push raises pushing_, so the currentChanged it causes is ignored.
            self->Push(*bp, ControlChange::Page);   // the model may have stayed
        });
        break;
    }
    case ControlKind::Grid: {
        auto& g = static_cast<Grid&>(c);
        // The table model lives as long as the binder and reports errors through the same onError
        // as the date fields.
        b.model = new TableModel(g, options_.locale, this);
        b.model->onError = options_.onError;
        auto* view = static_cast<QTableView*>(w);
        ShowTableModel(*view, *b.model);
        if (!g.popupActions.empty()) {
            // The press has already made the clicked row current; the menu acts on it.
            view->setContextMenuPolicy(Qt::CustomContextMenu);
            // The menu is built afresh at each request from the bound actions named in
            // popupActions; names with no action are skipped. exec blocks until the menu closes,
            // and an empty menu is not shown.
            connect(view, &QWidget::customContextMenuRequested, this, [this, &g, view](const QPoint& at) {
                QMenu menu(view);
                for (const std::string& name : g.popupActions)
                    if (QAction* a = ActionOf(name)) menu.addAction(a);
                if (!menu.isEmpty()) menu.exec(view->viewport()->mapToGlobal(at));
            });
        }
        break;
    }
    case ControlKind::TreeView: {
        auto& tv = static_cast<TreeView&>(c);
        auto* tree = static_cast<QTreeWidget*>(w);
        tree->setColumnCount(1);
        tree->setHeaderHidden(true);
        connect(tree, &QTreeWidget::itemDoubleClicked, this, [this, &tv, tree](QTreeWidgetItem* item, int) {
            std::vector<int> path;
            // The path runs from the top level down: the second child of the third top-level item
            // gives {2, 1}.
            for (QTreeWidgetItem* it = item; it; it = it->parent())
                path.insert(path.begin(), it->parent() ? it->parent()->indexOfChild(it) : tree->indexOfTopLevelItem(it));
            // The handler may rebuild the tree; its items must not go while Qt still handles the click.
            QMetaObject::invokeMethod(this, [&tv, path] { tv.DoubleClick(path); }, Qt::QueuedConnection);
        });
        break;
    }
    case ControlKind::Calendar: {
        auto& cal = static_cast<Calendar&>(c);
        auto* widget = static_cast<QCalendarWidget*>(w);
        // clicked fires for the user's click only, not for setSelectedDate.
        connect(widget, &QCalendarWidget::clicked, this, [&cal, user](QDate d) {
            if (user()) cal.UserSetDate(FromQDate(d));
        });
        // Marks are kept per month and are redone for each month the user turns to.
        connect(widget, &QCalendarWidget::currentPageChanged, this,
                [&cal, widget](int year, int month) { MarkCalendar(cal, *widget, year, month); });
        MarkCalendar(cal, *widget, widget->yearShown(), widget->monthShown());
        break;
    }
    case ControlKind::RichEdit: {
        auto* edit = static_cast<QTextEdit*>(w);
        auto& r = static_cast<RichEdit&>(c);
        edit->setReadOnly(r.ReadOnly());
        // The engine is parented to the editor and is deleted with it; the model works through it
        // from now on.
        auto* engine = new QtRichEditEngine(*edit);
        engine->setParent(edit);
        r.SetEngine(engine);
        // An editor going away unbound leaves its model on the headless engine; its text cannot
        // be read any more by then.
        QObject::connect(edit, &QObject::destroyed, [&r, engine] {
            // Releases only when this editor's engine is still the model's, so a model already
            // given another engine, or none by the destructor, is left alone.
            if (&r.Engine() == engine) r.ReleaseEngine();
        });
        QObject::connect(edit, &QTextEdit::textChanged, edit, [edit, &r] {
            // Only changes made while the editor has focus count, so text the program loads is not
            // reported as the user's.
            if (edit->hasFocus()) r.UserChanged();
        });
        // The filter goes on the viewport, which receives the editor's mouse events. It is added
        // only if a handler is set at setup, and the handler is checked again at each
        // double-click.
        if (r.onDoubleClick)
            edit->viewport()->installEventFilter(new DoubleClickFilter([&r] { if (r.onDoubleClick) r.onDoubleClick(); }, edit));
        break;
    }
    default:
        break;
    }
    // The caller's per-kind hooks run after the standard wiring and get the widget. Actions have
    // no widget and get no hook.
    if (auto it = options_.hooks.find(c.Kind()); it != options_.hooks.end() && it->second && w) it->second(c, *w);

    // Every property is pushed once so the widget starts from the model's state. Focus is not in
    // the list, so binding moves no focus, and the observer is added only after the widget is set
    // up.
    for (ControlChange ch : {ControlChange::Items, ControlChange::Caption, ControlChange::Hint, ControlChange::Value,
                             ControlChange::Page, ControlChange::Checked, ControlChange::Enabled,
                             ControlChange::Parent, ControlChange::Geometry, ControlChange::Visible})
        Push(b, ch);
    c.AddObserver(this);
}

void Binder::ControlChanged(Control& control, ControlChange change) {
    // Changes to a control that is not bound are ignored.
    auto it = byControl_.find(&control);
    if (it == byControl_.end()) return;
    ++pushing_;
    Push(*it->second, change);
    --pushing_;
}

void Binder::Push(Binding& b, ControlChange change) {
    ++pushing_;
    // An Action is refreshed in full whatever changed. A control whose widget Qt has deleted gets
    // nothing.
    if (b.control->Kind() == ControlKind::Action) {
        PushAction(b);
    } else if (b.widget) {
        switch (change) {
        case ControlChange::Caption: PushCaption(b); break;
        case ControlChange::Hint: b.widget->setToolTip(Q(b.control->Hint())); break;
        case ControlChange::Visible: PushVisible(b); break;
        case ControlChange::Enabled: PushEnabled(b); break;
        case ControlChange::Value: case ControlChange::Checked: PushValue(b); break;
        case ControlChange::Items: PushItems(b); break;
        case ControlChange::Page: PushPage(b); break;
        case ControlChange::Parent: PushParent(b); break;
        case ControlChange::Geometry: PushGeometry(b); break;
        // A focus set by the program carries the Other reason, so TabOutFilter on the widget left
        // never reacts to it.
        case ControlChange::Focus: b.widget->setFocus(Qt::OtherFocusReason); break;
        default: break;
        }
    }
    --pushing_;
}

void Binder::PushVisible(Binding& b) {
    // Shown only when the model says so and the control is not parked. A button showing an action
    // also needs the action to be visible.
    bool on = b.control->Visible() && !b.parked;
    if (auto* btn = dynamic_cast<Button*>(b.control); btn && btn->GetAction()) on = on && btn->GetAction()->Visible();
    // A menu is shown or hidden through its menu action, which is what its parent menu or bar
    // displays.
    if (auto* m = qobject_cast<QMenu*>(b.widget)) m->menuAction()->setVisible(on);
    else b.widget->setVisible(on);
    // The caption the page layout set beside a field comes and goes with it.
    if (QWidget* parent = b.widget->parentWidget())
        if (auto* caption = parent->findChild<QLabel*>(Q("_cap_" + b.control->Name()), Qt::FindDirectChildrenOnly))
            caption->setVisible(on);
}

void Binder::PushEnabled(Binding& b) {
    // A button showing an action is enabled only when both the button and its action are.
    bool on = b.control->Enabled();
    if (auto* btn = dynamic_cast<Button*>(b.control); btn && btn->GetAction()) on = on && btn->GetAction()->Enabled();
    b.widget->setEnabled(on);
}

void Binder::PushCaption(Binding& b) {
    Control& c = *b.control;
    const QString caption = Q(c.Caption());
    QWidget* w = b.widget;
    switch (c.Kind()) {
    case ControlKind::Label: {
        // A label without a buddy shows "&" as it is; its accelerator mark goes.
        auto* label = static_cast<QLabel*>(w);
        QString text = caption;
        // With a buddy, Qt uses "&" as the mnemonic. Without one, single marks are dropped and
        // "&&" is kept as one "&": "Save && &Quit" shows "Save & Quit". A private-use character
        // holds each "&&" in the meantime.
        if (!label->buddy()) {
            text.replace(QLatin1String("&&"), QString(QChar(0xE000)));
            text.remove(QLatin1Char('&'));
            text.replace(QChar(0xE000), QLatin1Char('&'));
        }
        label->setText(text);
        break;
    }
    case ControlKind::Button: {
        auto& btn = static_cast<Button&>(c);
        auto* ab = static_cast<QAbstractButton*>(w);
        if (Action* a = btn.GetAction()) {
            // A tool button with a default action takes text and state from its QAction; other
            // buttons copy them from the model's action.
            if (!qobject_cast<QToolButton*>(w) || !static_cast<QToolButton*>(w)->defaultAction()) {
                ab->setText(Q(a->Caption()));
                ab->setCheckable(a->Checkable());
                ab->setChecked(a->Checked());
            }
            PushEnabled(b);
            PushVisible(b);
        } else {
            ab->setText(caption);
        }
        break;
    }
    case ControlKind::CheckBox: static_cast<QCheckBox*>(w)->setText(caption); break;
    case ControlKind::Menu:
        if (auto* m = qobject_cast<QMenu*>(w)) m->setTitle(caption);
        break;
    default:
        // Any other kind shows its caption only when its widget is a group box.
        if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(caption);
    }
}

void Binder::PushAction(Binding& b) {
    auto& a = static_cast<Action&>(*b.control);
    QAction* qa = b.action;
    if (!qa) return;
    qa->setText(Q(a.Caption()));
    // The tooltip falls back to the caption; the status tip is the hint alone.
    qa->setToolTip(Q(a.Hint().empty() ? a.Caption() : a.Hint()));
    qa->setStatusTip(Q(a.Hint()));
    qa->setEnabled(a.Enabled());
    qa->setVisible(a.Visible());
    // A checked action is also made checkable, since Qt keeps an uncheckable action unchecked.
    qa->setCheckable(a.Checkable() || a.Checked());
    qa->setChecked(a.Checked());
    const QKeySequence keys = QKeySequence::fromString(Q(a.Shortcut()), QKeySequence::PortableText);
    // The shortcut is reset only when it differs.
    if (qa->shortcut() != keys) qa->setShortcut(keys);
    // Buttons showing this action take its new caption, state, enabled and visible values.
    PushActionButtons(a);
}

void Binder::PushActionButtons(const Action& a) {
    // Scans every binding, so the cost grows with the number of bound controls.
    for (auto& other : bindings_) {
        if (other->control->Kind() != ControlKind::Button || !other->widget) continue;
        if (static_cast<Button*>(other->control)->GetAction() == &a) PushCaption(*other);
    }
}

void Binder::PushValue(Binding& b) {
    Control& c = *b.control;
    QWidget* w = b.widget;
    switch (c.Kind()) {
    case ControlKind::CheckBox:
        static_cast<QCheckBox*>(w)->setChecked(static_cast<CheckBox&>(c).Checked());
        break;
    case ControlKind::RadioGroup: {
        const int index = static_cast<RadioGroup&>(c).ItemIndex();
        // An item index with no button, such as -1, clears the checked button. An exclusive group
        // refuses to uncheck its checked button, so exclusivity is lifted for that moment.
        if (QAbstractButton* r = b.radios->button(index)) {
            r->setChecked(true);
        } else if (QAbstractButton* on = b.radios->checkedButton()) {
            b.radios->setExclusive(false);
            on->setChecked(false);
            b.radios->setExclusive(true);
        }
        break;
    }
    case ControlKind::ComboBox: {
        auto& cb = static_cast<ComboBox&>(c);
        auto* box = static_cast<QComboBox*>(w);
        // The index is set first, then the text, because an editable box can hold text that
        // matches no item.
        box->setCurrentIndex(cb.ItemIndex());
        if (box->isEditable() && box->currentText() != Q(cb.Text())) box->setEditText(Q(cb.Text()));
        break;
    }
    case ControlKind::Edit: {
        const QString text = Q(static_cast<Edit&>(c).Text());
        if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
            // Only a changed text is set, so when the model echoes what the user typed, the cursor
            // is not reset.
            if (memo->toPlainText() != text) memo->setPlainText(text);
            break;
        }
        auto* line = static_cast<QLineEdit*>(w);
        if (line->text() != text) line->setText(text);
        break;
    }
    case ControlKind::NumberEdit:
        static_cast<QDoubleSpinBox*>(w)->setValue(static_cast<NumberEdit&>(c).Value());
        break;
    case ControlKind::DateEdit:
    case ControlKind::TimeEdit: {
        auto& d = static_cast<DateEdit&>(c);
        if (auto* field = qobject_cast<DateField*>(w)) {
            // A DateField shows the model's value as text in its display format, and the format
            // itself appears as the placeholder hint.
            field->setText(DateFieldText(d));
            field->setPlaceholderText(Q(DateFieldFormat(d)));
            break;
        }
        auto* edit = static_cast<QDateTimeEdit*>(w);
        const bool time = c.Kind() == ControlKind::TimeEdit;
        std::string pattern = d.DisplayFormat();
        // Without a display format, dates use the locale's short date (ddddd) and times its short
        // time (t).
        if (pattern.empty()) pattern = time ? "t" : "ddddd";
        edit->setDisplayFormat(QtPattern(pattern, options_.locale));
        // The empty value shows as the minimum, which the special value text leaves blank.
        if (time) edit->setTime(d.Empty() ? QTime(0, 0) : ToQTime(d.Value()));
        else edit->setDate(d.Empty() ? kEmptyDate : ToQDate(d.Value()));
        break;
    }
    case ControlKind::ProgressBar: {
        auto& p = static_cast<ProgressBar&>(c);
        auto* bar = static_cast<QProgressBar*>(w);
        // A maximum below the minimum is raised to it, and the position is clamped: minimum 0,
        // maximum -5 and position 3 give the range 0..0 and the value 0.
        bar->setRange(p.Minimum(), std::max(p.Minimum(), p.Maximum()));
        bar->setValue(std::clamp(p.Position(), bar->minimum(), bar->maximum()));
        break;
    }
    case ControlKind::Calendar: {
        auto& cal = static_cast<Calendar&>(c);
        auto* cw = static_cast<QCalendarWidget*>(w);
        cw->setSelectedDate(ToQDate(cal.Date()));
        cw->setVerticalHeaderFormat(cal.WeekNumbers() ? QCalendarWidget::ISOWeekNumbers
                                                      : QCalendarWidget::NoVerticalHeader);
        // 0: the locale's own first day (also after another day was chosen).
        cw->setFirstDayOfWeek(cal.FirstDayOfWeek() >= 1 ? static_cast<Qt::DayOfWeek>(cal.FirstDayOfWeek())
                                                        : cw->locale().firstDayOfWeek());
        break;
    }
    case ControlKind::RichEdit:
        break;   // the editor's engine shows the text itself
    default:
        break;
    }
}

void Binder::PushItems(Binding& b) {
    Control& c = *b.control;
    QWidget* w = b.widget;
    switch (c.Kind()) {
    case ControlKind::Calendar:
        if (auto* cw = qobject_cast<QCalendarWidget*>(w))
            MarkCalendar(static_cast<Calendar&>(c), *cw, cw->yearShown(), cw->monthShown());
        break;
    case ControlKind::RadioGroup: {
        const auto& items = static_cast<RadioGroup&>(c).Items();
        auto buttons = b.radios->buttons();
        // When the counts differ, the layout's buttons leave the group and are hidden, not
        // deleted. Buttons made earlier are deleted, and new ones get ids 0..n-1; later calls with
        // the same count reuse them. Example: three layout buttons and four items give four new
        // buttons.
        if (static_cast<size_t>(buttons.size()) != items.size()) {
            // The layout's buttons do not fit the items: show the items with buttons of our own.
            for (QAbstractButton* r : buttons) {
                b.radios->removeButton(r);
                r->hide();
            }
            for (auto& r : b.made) delete r.data();
            b.made.clear();
            // A vertical layout is added when the widget has none, to hold the new buttons.
            if (!w->layout()) new QVBoxLayout(w);
            for (size_t i = 0; i < items.size(); ++i) {
                auto* r = new QRadioButton(w);
                w->layout()->addWidget(r);
                b.radios->addButton(r, static_cast<int>(i));
                b.made.push_back(r);
            }
        }
        // Texts are set by id, which is the item index.
        for (size_t i = 0; i < items.size(); ++i) b.radios->button(static_cast<int>(i))->setText(Q(items[i]));
        PushValue(b);
        break;
    }
    case ControlKind::ComboBox: {
        auto& cb = static_cast<ComboBox&>(c);
        auto* box = static_cast<QComboBox*>(w);
        // Clearing and refilling does not raise activated, so the model hears nothing. Each item
        // keeps its value as item data.
        box->clear();
        for (const ComboItem& item : cb.Items()) box->addItem(Q(item.text), item.value);
        PushValue(b);
        break;
    }
    case ControlKind::Notebook:
    case ControlKind::PageControl: {
        // Pages are matched again, without reporting, since the model's pages may have changed.
        ResolvePages(b, nullptr);
        if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
            const auto& pages = static_cast<Notebook&>(c).Pages();
            for (size_t i = 0; i < pages.size(); ++i) {
                // A page without a widget, or whose widget is not among the tabs, is skipped.
                const int t = b.pages[i] ? tabs->indexOf(b.pages[i]) : -1;
                if (t < 0) continue;
                tabs->setTabText(t, Q(pages[i].caption));
                tabs->setTabVisible(t, pages[i].visible);
            }
        }
        PushPage(b);
        break;
    }
    case ControlKind::TreeView: {
        auto* tree = static_cast<QTreeWidget*>(w);
        // The tree is rebuilt from scratch each time. Expansion is set in a second pass over the
        // built items, which expects each item to have as many children as its node.
        tree->clear();
        std::function<void(QTreeWidgetItem*, const TreeNode&)> fill = [&fill](QTreeWidgetItem* item, const TreeNode& n) {
            item->setText(0, Q(n.caption));
            // The node's data is stored in the item's user role as a 64-bit integer.
            item->setData(0, Qt::UserRole, QVariant::fromValue<qint64>(n.data));
            for (const TreeNode& child : n.children) fill(new QTreeWidgetItem(item), child);
        };
        std::function<void(QTreeWidgetItem*, const TreeNode&)> expand = [&expand](QTreeWidgetItem* item, const TreeNode& n) {
            item->setExpanded(n.expanded);
            for (int i = 0; i < item->childCount(); ++i) expand(item->child(i), n.children[static_cast<size_t>(i)]);
        };
        for (const TreeNode& n : static_cast<TreeView&>(c).Nodes()) {
            auto* item = new QTreeWidgetItem(tree);
            fill(item, n);
            expand(item, n);
        }
        break;
    }
    case ControlKind::Menu:
        FillMenu(b);
        break;
    default:
        break;
    }
}

void Binder::MarkCalendar(Calendar& cal, QCalendarWidget& widget, int year, int month) {
    // A null date clears the formats of every date, which removes the marks of the month shown
    // before.
    widget.setDateTextFormat(QDate(), QTextCharFormat());   // the marks of the month shown before
    // Without marksFor, the calendar only loses its marks.
    if (!cal.marksFor) return;
    for (const auto& [day, words] : cal.marksFor(year, month)) {
        // Each marked day gets bold coloured text, with its words as a tooltip.
        QTextCharFormat f;
        f.setForeground(QColor(178, 34, 34));
        f.setFontWeight(QFont::Bold);
        f.setToolTip(Q(words));
        widget.setDateTextFormat(ToQDate(day), f);
    }
}

std::string Binder::DateFieldFormat(const DateEdit& d) const {
    // The field's own display format, or else the locale's short date.
    return d.DisplayFormat().empty() ? options_.locale.shortDateFormat : d.DisplayFormat();
}

QString Binder::DateFieldText(const DateEdit& d) const {
    // The empty value, and any value that cannot be formatted, both show as an empty field.
    if (d.Empty()) return {};
    try {
        return Q(FormatDateTime(DateFieldFormat(d), d.Value(), options_.locale));
    } catch (const std::exception&) {
        return {};
    }
}

void Binder::BindDateField(DateEdit& d, DateField& field) {
    Binder* self = this;
    // f turns null when the field is deleted. The handlers test it before relying on the field.
    QPointer<DateField> f(&field);
    // What the field holds now: the typed date when it reads, else the model's.
    auto typed = [self, &d, f]() -> std::optional<TDateTime> {
        const std::string text = S(f->text().trimmed());
        // A cleared field means the empty date, 0. Otherwise the text is parsed in the field's
        // format, and yields no value when it does not read as a date.
        if (text.empty()) return TDateTime{0};
        return ParseDate(text, self->DateFieldFormat(d), self->options_.locale);
    };
    auto take = [self, &d, f](TDateTime v) {
        if (v != d.Value()) d.UserSetValue(v);
        // The field is rewritten in the display format even when the value is unchanged, so typed
        // text is shown in the program's own form.
        if (f) f->setText(self->DateFieldText(d));   // the date as the program writes it
    };
    connect(&field, &QLineEdit::editingFinished, this, [self, &d, f, typed, take] {
        if (!f || self->pushing_ != 0) return;
        // A field still showing the model's own text is left alone, so leaving an untouched field
        // never parses it again.
        if (f->text() == self->DateFieldText(d)) return;
        if (auto v = typed()) {
            take(*v);
            return;
        }
        const std::string text = S(f->text().trimmed());
        // Unreadable text is replaced by the model's value and the user is told the format. With
        // "dd/mm/yyyy", typing "abc" gives: "abc" is not a date. Type the date as dd/mm/yyyy.
        f->setText(self->DateFieldText(d));
        if (self->options_.onError)
            self->options_.onError("\"" + text + "\" is not a date. Type the date as " + self->DateFieldFormat(d) + ".");
    });
    connect(&field, &DateField::calendarRequested, this, [self, &d, f, typed] {
        if (!f) return;
        const auto v = typed();
        // The calendar opens at the typed date if it reads and is not empty, else at the model's
        // date, else with no date (a null QDate).
        const TDateTime at = v && *v != 0 ? *v : d.Value();
        f->ShowCalendar(at != 0 ? ToQDate(at) : QDate());
    });
    connect(&field, &DateField::dateChosen, this, [&d, take](QDate day) {
        // A chosen day becomes the value at once, and onCloseUp runs after it if set.
        take(FromQDate(day));
        if (d.onCloseUp) d.onCloseUp();
    });
}

void Binder::FillMenu(Binding& b) {
    auto& menu = static_cast<Menu&>(*b.control);
    // Sub-menus and items go later: this may run from one of their own clicks.
    for (auto& sub : b.subMenus)
        if (sub) sub->deleteLater();
    b.subMenus.clear();
    auto* qmenu = qobject_cast<QMenu*>(b.widget);
    auto* bar = qobject_cast<QMenuBar*>(b.widget);
    // Every action is removed, but only those the menu owns are deleted, and later. Bound Actions
    // owned elsewhere stay alive and can be added again.
    auto clear = [](QWidget* from) {
        for (QAction* a : from->actions()) {
            from->removeAction(a);
            if (a->parent() == from) a->deleteLater();
        }
    };
    if (qmenu) clear(qmenu);
    if (bar) clear(bar);
    Binder* self = this;
    std::function<void(QWidget*, const std::vector<MenuItem>&, std::vector<int>)> fill =
        [&](QWidget* into, const std::vector<MenuItem>& items, std::vector<int> path) {
            auto* m = qobject_cast<QMenu*>(into);
            auto* mb = qobject_cast<QMenuBar*>(into);
            for (size_t i = 0; i < items.size(); ++i) {
                const MenuItem& item = items[i];
                // Hidden items are left out but still counted, so paths follow the model's
                // positions: with the first item hidden, the second still has path {1}.
                if (!item.visible) continue;
                std::vector<int> here = path;
                here.push_back(static_cast<int>(i));
                // A caption of "-" makes a separator.
                if (item.caption == "-") {
                    m ? m->addSeparator() : mb->addSeparator();
                } else if (!item.items.empty()) {
                    // A sub-menu is owned by the menu it is added to and is remembered so the next
                    // rebuild deletes it.
                    QMenu* sub = m ? m->addMenu(Q(item.caption)) : mb->addMenu(Q(item.caption));
                    b.subMenus.push_back(sub);
                    fill(sub, item.items, here);
                } else if (item.action && byControl_.count(item.action)) {
                    // An item tied to a bound Action shows that action's QAction, shared with
                    // buttons and shortcuts.
                    into->addAction(byControl_[item.action]->action);
                } else {
                    auto* qa = new QAction(Q(item.caption), into);
                    // Only a checked item is made checkable, so an unchecked plain item shows no
                    // check mark.
                    qa->setCheckable(item.checked);
                    qa->setChecked(item.checked);
                    into->addAction(qa);
                    // Queued: the item's handler may rebuild this menu, which must not lose its
                    // actions while Qt still delivers the click.
                    connect(qa, &QAction::triggered, this, [self, &menu, here] {
                        // The direct connection tests pushing_ at the moment of the click, before
                        // the call is queued.
                        if (self->pushing_ == 0)
                            QMetaObject::invokeMethod(self, [&menu, here] { menu.ClickItem(here); }, Qt::QueuedConnection);
                    }, Qt::DirectConnection);
                }
            }
        };
    // Filling starts at the top level with an empty path.
    fill(b.widget, menu.Items(), {});
}

void Binder::PushPage(Binding& b) {
    const ControlKind k = b.control->Kind();
    if (k != ControlKind::Notebook && k != ControlKind::PageControl) return;
    auto& nb = static_cast<Notebook&>(*b.control);
    const int i = nb.PageIndex();
    // An index out of range, or a page without a widget, leaves the shown page as it is.
    if (i < 0 || i >= static_cast<int>(b.pages.size()) || !b.pages[static_cast<size_t>(i)]) return;
    QWidget* page = b.pages[static_cast<size_t>(i)];
    // For a tab widget this raises currentChanged, which the user() guard ignores because Push has
    // raised pushing_.
    if (auto* s = qobject_cast<QStackedWidget*>(b.widget)) s->setCurrentWidget(page);
    else if (auto* t = qobject_cast<QTabWidget*>(b.widget)) t->setCurrentWidget(page);
}

// A parent is a widget's name, or "notebook/page" for a page (page names repeat across
// notebooks): the page of that name inside the named notebook.
static QWidget* FindParentWidget(QWidget& root, const std::string& name) {
    // A plain name matches root itself or the first descendant with that name. "notebook/page"
    // looks only at that notebook's pages: "nbMain/pgIntro" finds nbMain's page pgIntro even when
    // other notebooks have a page of that name.
    const auto slash = name.find('/');
    if (slash == std::string::npos)
        return root.objectName() == Q(name) ? &root : root.findChild<QWidget*>(Q(name));
    QWidget* book = root.findChild<QWidget*>(Q(name.substr(0, slash)));
    if (!book) return nullptr;
    const QString page = Q(name.substr(slash + 1));
    if (auto* s = qobject_cast<QStackedWidget*>(book)) {
        for (int i = 0; i < s->count(); ++i)
            if (s->widget(i)->objectName() == page) return s->widget(i);
    }
    if (auto* t = qobject_cast<QTabWidget*>(book)) {
        for (int i = 0; i < t->count(); ++i)
            if (t->widget(i)->objectName() == page) return t->widget(i);
    }
    return nullptr;
}

void Binder::PushParent(Binding& b) {
    const std::string& name = b.control->Parent();
    // With no parent named, the widget goes back to where the layout put it.
    QWidget* target = b.home;
    const bool wasParked = b.parked;
    // A roaming control with no parent has nowhere to be and is hidden.
    b.parked = b.control->Roaming() && name.empty();
    if (!name.empty() && root_) {
        target = FindParentWidget(*root_, name);
        if (!target) {
            // A page built later: the control moves there when it is (Extend).
            if (!options_.deferred)
                qWarning("clx: %s names no widget %s as its parent", b.control->Name().c_str(), name.c_str());
            // An unknown parent leaves the widget where it is. A roaming control is hidden until
            // Extend builds the page and moves it there.
            b.parked = b.control->Roaming();
            PushVisible(b);
            return;
        }
    }
    // Visibility is refreshed whenever the parked state may have changed, even if the widget does
    // not move.
    if (b.parked || wasParked) PushVisible(b);
    if (!target || b.widget->parentWidget() == target) return;
    // setParent hides a widget, so visibility is pushed again after the move.
    b.widget->setParent(target);
    if (auto* box = qobject_cast<QBoxLayout*>(target->layout())) {
        // A control that moves between pages (the shared skip panel, the introduction) is what
        // the page is about: it goes first, above the page's own fields.
        // Grids and editors take the page's height, as where the layout put them.
        const int stretch = qobject_cast<QAbstractScrollArea*>(b.widget) ? 1 : 0;
        box->insertWidget(0, b.widget, stretch);
    } else if (target->layout()) {
        target->layout()->addWidget(b.widget);
    }
    PushVisible(b);
}

void Binder::PushGeometry(Binding& b) {
    const ControlGeometry& g = b.control->Geometry();
    // An all-zero geometry leaves the widget where the layout put it.
    if (g == ControlGeometry{}) return;
    QRect r = b.widget->geometry();
    // Each field that is 0 keeps the widget's current value: left 10 and width 200 move and resize
    // the widget but keep its top and height.
    if (g.left) r.moveLeft(g.left);
    if (g.top) r.moveTop(g.top);
    if (g.width) r.setWidth(g.width);
    if (g.height) r.setHeight(g.height);
    b.widget->setGeometry(r);
}

}  // namespace clx::gui

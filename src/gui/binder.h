#pragma once
// Binds a window's widgets to its form model by name, in both directions.
//
// Naming rules for a window's layout code:
//   - Every control of the form is shown by exactly one object whose objectName is the
//     control's name: a QAction for an Action, a widget for every other kind (the classes per
//     kind are listed at Binder). Layout code has Binder::MakeActions make one QAction per
//     model action, named as the action, under the root widget, and puts that same QAction in
//     menus and tool bars; a QToolButton bound to a model button with an action shows it as its
//     default action.
//   - Every named object under the root must belong to a control, except:
//       names that are empty or start with "qt_" (Qt's own parts) or "_" (layout helpers),
//       the pages of a notebook (the child widgets of a QStackedWidget / QTabWidget named as
//         the notebook's page names; the pages themselves are not controls),
//       the radio buttons inside a radio group's widget (they are its items),
//       the root widget itself,
//       the parts of composite Qt widgets (tab bars, spin boxes, combos, calendars, item
//         views, text edits, sliders), which Qt names itself.
//   - Menus and sub-menus the layout builds around model actions carry no name (or "_..."); a
//     QMenu or QMenuBar named as a model Menu is filled from the model's items and rebuilt
//     when they change.
//   - A control's Parent() names a widget under the root (a notebook page or a panel); the
//     widget moves there when it changes. A roaming control without a parent, or whose page
//     is not built yet, is hidden.
// When a name is missing, unknown or on a widget of the wrong class, the Binder refuses to
// start and its error lists every such name.
//
// Model → widget goes through the control observers; widget → model only from signals a
// person causes (clicked, activated, textEdited, editingFinished, a tab chosen...), which
// call the model's Click / User* methods. Pushing a model value into a widget never calls
// the model back.
#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/controls.h"
#include "platform/locale.h"

class QAction;
class QButtonGroup;
class QCalendarWidget;
class QMenu;
class QWidget;

namespace clx::gui {

class DateField;
class TableModel;

// The layout and the form model do not match.
class BindError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct BinderOptions {
    Locale locale = Locale::Default();
    // Shows a message for the user (a grid's refused edit); the window routes it to its error
    // dialog.
    std::function<void(const std::string&)> onError;
    // Controls may wait for their widgets: a window that builds its pages when they are first
    // shown binds them with Extend then. Unbound() lists what is still waiting.
    bool deferred = false;
    // What the window sets up for one kind of control, once per bound widget, after the
    // binder's own set-up (rich edits already have the desktop's editor engine). The hook may
    // parent helper objects to the widget so that they live as long as it.
    std::map<ControlKind, std::function<void(Control&, QWidget&)>> hooks;
};

// The nearest of w and its parents, below root (none: the top), that is named as a control of
// the form: the control a focused widget belongs to. Null when there is none.
QWidget* ControlWidgetOf(const Form& form, QWidget* w, const QWidget* root = nullptr);

// Widget classes per kind: Label QLabel; Panel any QWidget (QFrame, QGroupBox: caption as its
// title); Button QAbstractButton; CheckBox QCheckBox; RadioGroup a QGroupBox or other container
// of QRadioButtons (made from the items when their number differs); ComboBox QComboBox (item
// values in Qt::UserRole); Edit QLineEdit; NumberEdit QDoubleSpinBox; DateEdit DateField (typed
// like a grid cell, a bad date refused with the grid's message) or QDateEdit;
// TimeEdit QTimeEdit (an empty value, 0, shows as blank at the edit's lowest value); Notebook
// QStackedWidget; PageControl QTabWidget; Grid QTableView (through a TableModel); RichEdit
// QTextEdit (the desktop's editor engine); TreeView QTreeWidget; ProgressBar QProgressBar;
// Calendar QCalendarWidget; Menu QMenu or QMenuBar; Action QAction.
class Binder : public QObject, private ControlObserver {
    Q_OBJECT
public:
    using Options = BinderOptions;

    using KindHook = std::function<void(Control&, QWidget&)>;

    // One QAction per model action that has none under the root yet, named as the action and
    // added to the root (its shortcut works wherever the window has the focus). A layout calls
    // it first and then finds the actions by name for its menus and tool bars; the binder
    // still refuses an action left without a QAction.
    static void MakeActions(const Form& form, QWidget& root);

    // Checks every name, then binds and shows the model's state. Throws BindError listing the
    // names that do not match. The form must outlive the binder.
    Binder(Form& form, QWidget& root, Options options = {}, QObject* parent = nullptr);
    ~Binder() override;

    // Binds the controls whose widgets are under the subtree (built after the binder), with the
    // same checks; throws BindError. Controls whose parent page is now built move there.
    void Extend(QWidget& subtree);
    // The controls not bound yet (names), for a check once everything is built.
    std::vector<std::string> Unbound() const;

    QWidget* WidgetOf(std::string_view controlName) const;
    QAction* ActionOf(std::string_view actionName) const;
    TableModel* ModelOf(std::string_view gridName) const;

private:
    // Focus: a grid's or rich edit's Enter when it gains the focus, Exit when the focus goes
    // anywhere else (a rich edit keeps it while tool bar buttons, which take no focus, run).
    void FocusChanged(QWidget* now);
    static void MarkCalendar(Calendar& cal, QCalendarWidget& widget, int year, int month);
    // A typed date field: read on Tab, Enter or leaving it; its calendar drops down.
    void BindDateField(DateEdit& d, DateField& field);
    std::string DateFieldFormat(const DateEdit& d) const;
    QString DateFieldText(const DateEdit& d) const;
    struct Binding;
    void ControlChanged(Control& control, ControlChange change) override;
    void BindUnder(QWidget& top, bool whole);
    void Setup(Binding& b);
    void Push(Binding& b, ControlChange change);
    void PushCaption(Binding& b);
    void PushValue(Binding& b);
    void PushItems(Binding& b);
    void PushPage(Binding& b);
    void PushAction(Binding& b);
    void PushActionButtons(const Action& a);
    void PushParent(Binding& b);
    void PushGeometry(Binding& b);
    void PushVisible(Binding& b);
    void PushEnabled(Binding& b);
    void FillMenu(Binding& b);
    void ResolvePages(Binding& b, std::vector<std::string>* errors);
    Binding* Find(std::string_view name) const;

    Form& form_;
    QPointer<QWidget> root_;
    Options options_;
    std::vector<std::unique_ptr<Binding>> bindings_;
    std::map<const Control*, Binding*> byControl_;
    int pushing_ = 0;   // model → widget in progress: widget signals are not the user's
    RichEdit* editing_ = nullptr;   // the rich edit that has the focus
};

}  // namespace clx::gui

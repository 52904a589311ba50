/*
 * Builds the QDialog that hosts a modal form from a DialogLayout. Actions are made first, then Top
 * tool bars go above the body. The body is either a stacked widget of notebook pages or whatever
 * FormLayout builds for it, optionally set in a splitter beside the guide panel. Page bars, the
 * word bar, and a row of ButtonRow bars and buttons are added next. Controls the declaration
 * places itself are skipped by FormLayout so they are not built twice. After layout, the model's
 * close and caption callbacks drive the dialog and a Binder ties the widgets to the model. Escape
 * goes through the model's Dismiss.
 */
#include "gui/form_dialog.h"
#include "gui/painter/qt_text.h"

#include <QAction>
#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

#include "gui/form_layout.h"

namespace clx::gui {

namespace {

QToolBar* MakeToolBar(QWidget* parent, const char* name) {
    auto* bar = new QToolBar(parent);
    bar->setObjectName(name);
    // Tool bars show their actions as text only, with no icons.
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return bar;
}

// Names are looked up among the root's descendants, so the actions must already exist when a bar
// is filled.
void Fill(QToolBar* bar, QWidget& root, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        if (name == "-") bar->addSeparator();
        else bar->addAction(root.findChild<QAction*>(Q(name)));
    }
}

// The page of the body with the name.
QWidget* BodyPage(QWidget* body, const std::string& name) {
    // Only the direct pages of a tab widget or a stacked widget are searched.
    if (auto* tabs = qobject_cast<QTabWidget*>(body)) {
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->widget(i)->objectName() == Q(name)) return tabs->widget(i);
    }
    if (auto* stack = qobject_cast<QStackedWidget*>(body)) {
        for (int i = 0; i < stack->count(); ++i)
            if (stack->widget(i)->objectName() == Q(name)) return stack->widget(i);
    }
    // A body that is neither kind, or a page name it lacks, is reported as a layout error rather
    // than returning null.
    throw BindError("the dialog's layout names no page " + name);
}

}  // namespace

// GuidedLayout("nbExpert", acts, "sbBack", "sbNext", "redWiz") gives body nbExpert, a single Top
// bar of acts, buttons {"|", "sbBack", "sbNext"} (a stretch pushing Back and Next right) and guide
// redWiz.
DialogLayout GuidedLayout(std::string notebook, std::vector<std::string> toolActions, std::string back,
                          std::string next, std::string guide, std::string stepLabel, std::string stepBar) {
    DialogLayout l;
    l.body = std::move(notebook);
    l.toolBars.push_back({std::move(toolActions), DialogLayout::Place::Top, {}});
    l.buttons = {"|", std::move(back), std::move(next)};
    l.guide = std::move(guide);
    l.stepLabel = std::move(stepLabel);
    l.stepBar = std::move(stepBar);
    return l;
}

FormDialog::FormDialog(ModalWindow& form, const DialogLayout& l, const DialogServices& services, QWidget* parent)
    : QDialog(parent), form_(form) {
    setObjectName(Q(std::string(form.FormName())));
    setWindowTitle(Q(form.Caption()));
    // Made before any tool bar is filled, because Fill finds each action by name among the
    // dialog's children.
    Binder::MakeActions(form, *this);
    auto* v = new QVBoxLayout(this);

    for (const DialogLayout::ToolBar& t : l.toolBars)
        if (t.place == DialogLayout::Place::Top) {
            QToolBar* bar = MakeToolBar(this, "_toolbar");
            Fill(bar, *this, t.actions);
            v->addWidget(bar);
        }

    // The body, the guide panel's parts and the buttons are built here, so FormLayout skips any
    // control with one of these names.
    std::vector<std::string> own{l.body, l.guide, l.stepLabel, l.stepBar};
    own.insert(own.end(), l.buttons.begin(), l.buttons.end());
    FormLayout layout(form, [&own](const Control& c) {
        return std::find(own.begin(), own.end(), c.Name()) != own.end();
    });
    // A body name the form lacks throws BindError before any widget of the body is made.
    Control* bodyControl = form.Find(l.body);
    if (!bodyControl) throw BindError("the dialog's body " + l.body + " is not a control of " + form.Caption());
    QWidget* body = nullptr;
    QWidget* bodyParent = this;
    QSplitter* split = nullptr;
    // The splitter exists only when a guide is named, and the body is then parented to it.
    if (!l.guide.empty()) {
        split = new QSplitter(Qt::Horizontal, this);
        split->setObjectName("_split");
        bodyParent = split;
    }
    if (bodyControl->Kind() == ControlKind::Notebook) {
        // Pages added to the stack first, then filled: a page added full costs a pass over its
        // children.
        auto* stack = new QStackedWidget(bodyParent);
        stack->setObjectName(Q(l.body));
        for (const Notebook::Page& p : static_cast<Notebook*>(bodyControl)->Pages()) {
            auto* page = new QWidget;
            page->setObjectName(Q(p.name));
            stack->addWidget(page);
            // The path is "<body>/<page>", which is what the page's controls hold as their Parent.
            layout.BuildPage(page, l.body + "/" + p.name);
        }
        body = stack;
    } else {
        body = layout.BuildControl(*bodyControl, bodyParent);
    }

    // Page bars wait until the body exists, since BodyPage looks the page up in it. Index 0 puts
    // the bar above the page's content, in the box layout BuildPage gave the page.
    for (const DialogLayout::ToolBar& t : l.toolBars)
        if (t.place == DialogLayout::Place::Page) {
            QWidget* page = BodyPage(body, t.page);
            QToolBar* bar = MakeToolBar(page, "_tbPage");
            Fill(bar, *this, t.actions);
            static_cast<QBoxLayout*>(page->layout())->insertWidget(0, bar);
        }
    if (!l.wordBarPage.empty()) {
        QWidget* page = BodyPage(body, l.wordBarPage);
        QToolBar* bar = MakeToolBar(page, "_tbWord");
        // Null entries in the shared word actions become separators.
        for (QAction* a : services.wordActions) {
            if (a) bar->addAction(a);
            else bar->addSeparator();
        }
        static_cast<QBoxLayout*>(page->layout())->insertWidget(0, bar);
    }

    if (split) {
        auto* side = new QWidget(split);
        side->setObjectName("_side");
        auto* sv = new QVBoxLayout(side);
        sv->setContentsMargins(0, 0, 0, 0);
        if (!l.stepLabel.empty()) {
            auto* step = new QLabel(side);
            step->setObjectName(Q(l.stepLabel));
            sv->addWidget(step);
        }
        auto* guide = new QTextEdit(side);
        guide->setObjectName(Q(l.guide));
        guide->setReadOnly(true);
        QPalette pal = guide->palette();
        pal.setColor(QPalette::Base, pal.color(QPalette::ToolTipBase));
        pal.setColor(QPalette::Text, pal.color(QPalette::ToolTipText));
        guide->setPalette(pal);
        sv->addWidget(guide, 1);
        if (!l.stepBar.empty()) {
            auto* progress = new QProgressBar(side);
            progress->setObjectName(Q(l.stepBar));
            progress->setTextVisible(false);
            progress->setMaximumHeight(10);
            sv->addWidget(progress);
        }
        split->addWidget(body);
        split->addWidget(side);
        split->setStretchFactor(0, 1);
        // These are starting widths only; the stretch factor gives any extra width to the body,
        // not the guide.
        split->setSizes({520, 240});
        v->addWidget(split, 1);
    } else {
        v->addWidget(body, 1);
    }

    // ButtonRow tool bars come first in the row, before the buttons and stretches.
    auto* row = new QHBoxLayout;
    for (const DialogLayout::ToolBar& t : l.toolBars)
        if (t.place == DialogLayout::Place::ButtonRow) {
            QToolBar* bar = MakeToolBar(this, "_tbRow");
            Fill(bar, *this, t.actions);
            row->addWidget(bar);
        }
    for (const std::string& name : l.buttons) {
        if (name == "|") {
            row->addStretch(1);
            continue;
        }
        auto* b = new QPushButton(this);
        b->setObjectName(Q(name));
        b->setMinimumWidth(96);
        // With auto-default off, Enter does not press the focused button.
        if (!l.autoDefaultButtons) b->setAutoDefault(false);
        row->addWidget(b);
    }
    v->addLayout(row);
    resize(l.width, l.height);

    // Only an Ok result accepts; any other result rejects, and either way exec returns.
    form_.onClose = [this] { done(form_.Result() == ModalResult::Ok ? Accepted : Rejected); };
    // A dialog's caption may name what it edits (the file opened, saved).
    form_.onCaptionChanged = [this] { setWindowTitle(Q(form_.Caption())); };
    BinderOptions options;
    options.hooks = services.hooks;
    // The binder is made last, once every widget it may look up exists.
    binder_ = new Binder(form, *this, options, this);
}

// The form is held by reference and may outlive the dialog, so its callbacks are cleared first.
// The binder goes next, then the direct child widgets, all while this object is still a
// FormDialog.
FormDialog::~FormDialog() {
    form_.onClose = nullptr;
    form_.onCaptionChanged = nullptr;
    delete binder_;
    binder_ = nullptr;
    const QList<QWidget*> children = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    qDeleteAll(children);
}

// Once the model has closed, the dialog closes normally. Otherwise the model is asked to Dismiss,
// and the dialog stays open unless the model closes itself through onClose.
void FormDialog::reject() {
    if (form_.Closed()) {
        QDialog::reject();
        return;
    }
    form_.Dismiss();
}

// The declaration is called afresh each time the form is shown. A null services function yields an
// empty DialogServices. The factory reports true once exec returns.
QtUi::ModalFactory FormDialogFactory(std::function<DialogLayout()> declaration,
                                     std::function<const DialogServices&()> services) {
    return [declaration, services](ModalForm& f, QWidget* parent) {
        auto& form = dynamic_cast<ModalWindow&>(f);
        static const DialogServices none;
        FormDialog dialog(form, declaration(), services ? services() : none, parent);
        dialog.exec();
        return true;
    };
}

}  // namespace clx::gui

#pragma once
// One host for every modal window: a declaration says where the model's controls go (the
// body, tool bars, the word actions' bar, the button row, the guide panel), the page layout
// builds the rest, the binder binds it all. Escape and the close box ask the model (Dismiss);
// the model closes the dialog when it closes itself.
#include <QDialog>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "gui/binder.h"
#include "gui/qt_ui.h"
#include "platform/modal_window.h"

class QAction;

namespace clx::gui {

struct DialogLayout {
    // The notebook, page control or panel that fills the dialog.
    std::string body;
    enum class Place { Top, Page, ButtonRow };
    struct ToolBar {
        std::vector<std::string> actions;   // in order, "-" a separator
        Place place = Place::Top;
        std::string page;                   // Place::Page: the body's page it heads
    };
    std::vector<ToolBar> toolBars;
    // The shared word actions (bold, lists, find...) over a page of the body; empty: none.
    std::string wordBarPage;
    // Buttons below the body, "|" where the row stretches.
    std::vector<std::string> buttons;
    bool autoDefaultButtons = true;        // Enter presses the focused button
    // The guide panel beside the body: step counter, guide text, progress bar; no text: none.
    std::string guide, stepLabel, stepBar;
    int width = 800, height = 520;
};

// A guided dialog: its actions on a tool bar, the notebook's pages beside the guide panel,
// Back and Next below.
DialogLayout GuidedLayout(std::string notebook, std::vector<std::string> toolActions, std::string back,
                          std::string next, std::string guide, std::string stepLabel = {}, std::string stepBar = {});

// What the main window lends its dialogs.
struct DialogServices {
    std::vector<QAction*> wordActions;   // null: a separator
    std::map<ControlKind, Binder::KindHook> hooks;
};

class FormDialog : public QDialog {
    Q_OBJECT
public:
    // Lays out and binds the form; throws BindError when layout and model disagree.
    FormDialog(ModalWindow& form, const DialogLayout& layout, const DialogServices& services,
               QWidget* parent = nullptr);
    ~FormDialog() override;

    // Escape and the window frame go through the model.
    void reject() override;

private:
    ModalWindow& form_;
    Binder* binder_ = nullptr;
};

// Shows the form in the host with the declaration (for QtUi::RegisterModal).
QtUi::ModalFactory FormDialogFactory(std::function<DialogLayout()> declaration,
                                     std::function<const DialogServices&()> services);

// Every modal window the desktop shows, one line each.
void RegisterDialogs(QtUi& ui, std::function<const DialogServices&()> services);

}  // namespace clx::gui

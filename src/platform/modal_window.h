#pragma once
// The model of a modal window: its controls, the result it closes with, and the one way the
// desktop asks it to go (Escape, the close box). The desktop shows it by its name and returns
// once it has closed itself.
#include <functional>
#include <string>
#include <string_view>

#include "platform/controls.h"
#include "platform/ui.h"

namespace clx {

enum class ModalResult { None, Ok, Cancel };

class ModalWindow : public Form, public ModalForm {
public:
    explicit ModalWindow(std::string name) : Form(std::move(name)) {}
    std::string_view FormName() const override { return Form::FormName(); }

    // How the window closed; Cancel until it has (a window shut by other means is a cancel).
    ModalResult Result() const { return result_; }
    bool Closed() const { return closed_; }
    // The desktop closes the dialog.
    std::function<void()> onClose;

    // Escape and the close box: the window decides what leaving without its buttons means (a
    // pending edit cancelled, the values kept...). It may stay open, after saying why.
    virtual void Dismiss() { CloseWith(ModalResult::Cancel); }

protected:
    void CloseWith(ModalResult result);

    // Runs one of the window's commands. A refusal (an exception) goes to CommandFailed and the
    // window stays open with what was typed; a cancelled table change (TableAbort) says nothing.
    void RunCommand(const std::function<void()>& command);
    // Adds an action whose execution runs |run| as a command of the window.
    Action& AddCommand(const char* name, const char* caption, const char* shortcut, std::function<void()> run);
    // How the window says a command was refused (an error box, as a rule).
    virtual void CommandFailed(const std::exception&) { throw; }

private:
    ModalResult result_ = ModalResult::Cancel;
    bool closed_ = false;
};

}  // namespace clx

#include "platform/modal_window.h"

#include "platform/memtable.h"

namespace clx {

void ModalWindow::CloseWith(ModalResult result) {
    result_ = result;
    closed_ = true;
    if (onClose) onClose();
}

void ModalWindow::RunCommand(const std::function<void()>& command) {
    try {
        command();
    } catch (const TableAbort&) {
    } catch (const std::exception& e) {
        CommandFailed(e);
    }
}

Action& ModalWindow::AddCommand(const char* name, const char* caption, const char* shortcut,
                                std::function<void()> run) {
    Action& a = Add<Action>(name);
    a.SetCaption(caption);
    if (*shortcut) a.SetShortcut(shortcut);
    a.onExecute = [this, run = std::move(run)](Action&) { RunCommand(run); };
    return a;
}

}  // namespace clx

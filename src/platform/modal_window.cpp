#include "platform/modal_window.h"

namespace clx {

void ModalWindow::CloseWith(ModalResult result) {
    result_ = result;
    closed_ = true;
    if (onClose) onClose();
}

}  // namespace clx

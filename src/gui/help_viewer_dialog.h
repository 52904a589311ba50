#pragma once
// The program's own viewer of the HTML manual, for a desktop without a browser.
#include <QDialog>

#include "app/help_viewer.h"

class QTextBrowser;

namespace clx {

class QtUi;

namespace gui {

class HelpViewerDialog : public QDialog {
public:
    HelpViewerDialog(const HelpViewerForm& form, QWidget* parent = nullptr);
    QTextBrowser* Browser() const { return browser_; }

private:
    QTextBrowser* browser_;
};

// Shows HelpViewerForm (a QtUi modal factory).
bool ShowHelpViewer(ModalForm& form, QWidget* parent);

}  // namespace gui
}  // namespace clx

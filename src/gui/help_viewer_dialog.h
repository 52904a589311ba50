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

// Lets the desktop show HelpViewerForm.
void RegisterHelpViewer(QtUi& ui);

}  // namespace gui
}  // namespace clx

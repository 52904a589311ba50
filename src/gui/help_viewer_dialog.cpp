#include "gui/help_viewer_dialog.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "gui/painter/qt_text.h"
#include "gui/qt_ui.h"

namespace clx::gui {

HelpViewerDialog::HelpViewerDialog(const HelpViewerForm& form, QWidget* parent) : QDialog(parent) {
    setObjectName("TFHelpViewer");
    setWindowTitle(tr("Chronolex Help"));
    browser_ = new QTextBrowser(this);
    browser_->setObjectName("tbHelp");
    // Links to the web go to the browser when there is one; links within the manual stay here.
    browser_->setOpenExternalLinks(true);
    browser_->setSource(QUrl::fromLocalFile(QFileInfo(Q(form.File())).absoluteFilePath()));
    // Again once laid out at its real size: before that the topic's place is not known.
    if (!form.Anchor().empty()) {
        const QString anchor = Q(form.Anchor());
        browser_->scrollToAnchor(anchor);
        QTimer::singleShot(0, browser_, [b = browser_, anchor] { b->scrollToAnchor(anchor); });
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(browser_);
    lay->addWidget(buttons);
    resize(760, 560);
}

bool ShowHelpViewer(ModalForm& form, QWidget* parent) {
    HelpViewerDialog dialog(dynamic_cast<HelpViewerForm&>(form), parent);
    dialog.exec();
    return true;
}

}  // namespace clx::gui

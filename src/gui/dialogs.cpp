// The modal windows the desktop shows: each one's layout declaration, and the one place that
// registers them by form name.
#include "gui/binder.h"
#include "gui/form_dialog.h"
#include "gui/help_viewer_dialog.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>

#include "dialogs/plan_designer.h"

#include "dialogs/general_options.h"

#include "dialogs/places_editor.h"

namespace clx::gui {

namespace {

// TFwizOut: where a sheet's results go.
DialogLayout OutputWizard() {
    return GuidedLayout("nbExpert", {"acInsertFld", "acPrintMerged", "-", "acHelp", "-", "acExit", "acAccept"},
                        "sbBack", "sbNext", "redWiz", "laStep", "pbStep");
}

// TFWizXda: the skip-dates editor; the year view on its last page needs the width of 31 days.
DialogLayout SkipDatesEditor() {
    DialogLayout l = GuidedLayout("nbExpert",
                                  {"acNew", "acOpen", "acSave", "acSaveAs", "-", "acInsert", "acDelete", "acPost", "-",
                                   "acHelp", "acHelpHolidays", "-", "acCancel", "acExit"},
                                  "sbBack", "sbNext", "redWiz", "laStep", "pbStep");
    l.width = 1330;
    l.height = 780;
    return l;
}

// TFdcpopt: its tabs, the word actions over the report headings, the date tokens beside
// Clipboard, Cancel and Print.
DialogLayout PrintLayout() {
    DialogLayout l;
    l.body = "pc1";
    l.wordBarPage = "tsOptions";
    l.toolBars = {{{"tbDate", "tbDos"}, DialogLayout::Place::ButtonRow, {}}};
    l.buttons = {"sbClip", "|", "bbCancel", "bbPrint"};
    l.autoDefaultButtons = false;
    l.width = 780;
    l.height = 660;
    return l;
}

// TFChrDet: the chronology entry editor, its two tabs under the record commands.
DialogLayout ChronologyEditor() {
    DialogLayout l;
    l.body = "pcChr";
    l.toolBars = {{{"acInsert", "acUndo", "acDelete", "acPost", "-", "acFirst", "acPrior", "acNext", "acLast", "-",
                    "acHelp", "-", "acExit"},
                   DialogLayout::Place::Top,
                   {}}};
    l.width = 780;
    l.height = 620;
    return l;
}

// The tips window: the title over the body, the box below, Back, Next and Exit.
DialogLayout Tips() {
    DialogLayout l;
    l.body = "pnTip";
    l.buttons = {"|", "sbBack", "sbNext", "bbExit"};
    l.width = 540;
    l.height = 380;
    return l;
}

// TFdclnkhnt: a navigation link's hint above Ok.
DialogLayout LinkHint() {
    DialogLayout l;
    l.body = "pnHint";
    l.buttons = {"|", "bbOk"};
    l.width = 500;
    l.height = 280;
    return l;
}

// TFdcopt: the general options' tabs beside their guide, the navigator and Default above,
// Cancel and Apply below.
DialogLayout GeneralOptions() {
    DialogLayout l;
    l.body = "pc1";
    l.toolBars = {{{"acInsert", "acDelete", "acPost", "-", "acDefault", "-", "acHelp"}, DialogLayout::Place::Top, {}}};
    l.buttons = {"|", "bbCancel", "bbApply"};
    l.autoDefaultButtons = false;
    l.guide = "redWiz";
    l.width = 940;
    l.height = 600;
    return l;
}

// The general options learn which of their controls has the focus: Help's topic and the grid
// the navigator works on.
QtUi::ModalFactory GeneralOptionsFactory(std::function<const DialogServices&()> services) {
    return [services](ModalForm& f, QWidget* parent) {
        auto& form = dynamic_cast<TFdcopt&>(f);
        static const DialogServices none;
        FormDialog dialog(form, GeneralOptions(), services ? services() : none, parent);
        QObject::connect(qApp, &QApplication::focusChanged, &dialog, [&dialog, &form](QWidget*, QWidget* now) {
            if (QWidget* w = ControlWidgetOf(form, now, &dialog)) form.SetFocusedControl(w->objectName().toStdString());
        });
        dialog.exec();
        return true;
    };
}

// TFWizPlan: the master plan designer; the word actions over its custom report.
DialogLayout PlanDesigner() {
    DialogLayout l = GuidedLayout("nbExpert",
                                  {"acOpenFile", "acSaveFile", "-", "tbInsert", "tbDelete", "tbPost", "tbRefresh", "-",
                                   "acHelp", "-", "acExit"},
                                  "sbBack", "sbNext", "redWiz", "laStep", "pbStep");
    l.buttons = {"sbExpertNew", "|", "sbBack", "sbNext"};
    l.wordBarPage = "Custom";
    l.width = 1180;
    l.height = 640;
    return l;
}

// Columns side by side whose titles share their first line ("Period~Days", "Period~M'ths")
// show that line once, as a group title across them.
class GroupTitles : public QObject {
public:
    explicit GroupTitles(QHeaderView* header) : QObject(header), header_(header) {
        header->viewport()->installEventFilter(this);
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::Paint || o != header_->viewport()) return QObject::eventFilter(o, e);
        // The header paints itself first; the group titles go over the top halves.
        o->removeEventFilter(this);
        QApplication::sendEvent(o, e);
        o->installEventFilter(this);
        Paint();
        return true;
    }

private:
    QStringList Lines(int visual) const {
        const int logical = header_->logicalIndex(visual);
        if (!header_->model() || logical < 0) return {};
        return header_->model()->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString().split(QLatin1Char('\n'));
    }
    void Paint() {
        QPainter p(header_->viewport());
        const int n = header_->count();
        for (int first = 0; first < n;) {
            const QStringList lines = Lines(first);
            int last = first;
            while (lines.size() == 2 && last + 1 < n) {
                const QStringList next = Lines(last + 1);
                if (next.size() != 2 || next[0] != lines[0]) break;
                ++last;
            }
            if (last > first) {
                int left = header_->sectionViewportPosition(header_->logicalIndex(first));
                int width = 0;
                for (int v = first; v <= last; ++v) width += header_->sectionSize(header_->logicalIndex(v));
                QStyleOptionHeader opt;
                opt.initFrom(header_);
                opt.rect = QRect(left, 0, width, header_->viewport()->height() / 2);
                opt.text = lines[0];
                opt.textAlignment = Qt::AlignCenter;
                opt.position = QStyleOptionHeader::OnlyOneSection;
                opt.orientation = Qt::Horizontal;
                header_->style()->drawControl(QStyle::CE_Header, &opt, &p, header_);
            }
            first = last + 1;
        }
    }
    QHeaderView* header_;
};

QtUi::ModalFactory PlanDesignerFactory(std::function<const DialogServices&()> services) {
    return [services](ModalForm& f, QWidget* parent) {
        static const DialogServices none;
        FormDialog dialog(dynamic_cast<ModalWindow&>(f), PlanDesigner(), services ? services() : none, parent);
        if (auto* steps = dialog.findChild<QTableView*>("dbgMpl")) new GroupTitles(steps->horizontalHeader());
        // "Fields...", "Sample" and the example key date names are lists to choose from: a
        // click opens them.
        for (const char* name : {"sbInsertFld", "tbCustom", "sbDateNames"})
            if (auto* b = dialog.findChild<QToolButton*>(name)) {
                b->setPopupMode(QToolButton::InstantPopup);
                if (std::string_view(name) != "sbDateNames") b->setMinimumWidth(140);
            }
        dialog.exec();
        return true;
    };
}

// A hint's text reads as a note: on the pale information colour, and its title in bold.
void AsNote(QDialog& dialog, const char* text, const char* title) {
    if (auto* body = dialog.findChild<QTextEdit*>(text)) {
        QPalette pal = body->palette();
        pal.setColor(QPalette::Base, pal.color(QPalette::ToolTipBase));
        pal.setColor(QPalette::Text, pal.color(QPalette::ToolTipText));
        body->setPalette(pal);
    }
    if (auto* heading = title ? dialog.findChild<QLabel*>(title) : nullptr) {
        QFont font = heading->font();
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() * 1.25);
        heading->setFont(font);
    }
}

QtUi::ModalFactory NoteDialogFactory(std::function<DialogLayout()> declaration, const char* text,
                                     const char* title) {
    return [declaration, text, title](ModalForm& f, QWidget* parent) {
        static const DialogServices none;
        FormDialog dialog(dynamic_cast<ModalWindow&>(f), declaration(), none, parent);
        AsNote(dialog, text, title);
        dialog.exec();
        return true;
    };
}

// TFWizLL: the places editor, its two tabs beside the guide text, the record commands above.
DialogLayout PlacesEditor() {
    DialogLayout l = GuidedLayout("pcPlaces",
                                  {"acAccept", "acSave", "acOpen", "-", "acInsert", "acDelete", "acPost", "-",
                                   "acTestFormat", "-", "acHelp", "-", "acExit"},
                                  "sbBack", "sbNext", "redWiz", "laStep", "pbStep");
    l.buttons = {"|", "sbBack", "sbNext", "sbExpertNew"};
    l.width = 1000;
    l.height = 620;
    return l;
}

QtUi::ModalFactory PlacesEditorFactory(std::function<const DialogServices&()> services) {
    return [services](ModalForm& f, QWidget* parent) {
        static const DialogServices none;
        FormDialog dialog(dynamic_cast<ModalWindow&>(f), PlacesEditor(), services ? services() : none, parent);
        for (const char* name : {"dbgPlu", "dbgPll"})
            if (auto* grid = dialog.findChild<QTableView*>(name)) new GroupTitles(grid->horizontalHeader());
        dialog.exec();
        return true;
    };
}

}  // namespace

void RegisterDialogs(QtUi& ui, std::function<const DialogServices&()> services) {
    ui.RegisterModal("TFwizOut", FormDialogFactory(OutputWizard, services));
    ui.RegisterModal("TFdcpopt", FormDialogFactory(PrintLayout, services));
    ui.RegisterModal("TFWizXda", FormDialogFactory(SkipDatesEditor, services));
    ui.RegisterModal("TFChrDet", FormDialogFactory(ChronologyEditor, services));
    ui.RegisterModal("TFdcopt", GeneralOptionsFactory(services));
    ui.RegisterModal("TFWizPlan", PlanDesignerFactory(services));
    ui.RegisterModal("TFTip", NoteDialogFactory(Tips, "redTip", "laTitle"));
    ui.RegisterModal("TFdclnkhnt", NoteDialogFactory(LinkHint, "redHint", nullptr));
    ui.RegisterModal("TFHelpViewer", ShowHelpViewer);
    ui.RegisterModal("TFWizLL", PlacesEditorFactory(services));
}

}  // namespace clx::gui

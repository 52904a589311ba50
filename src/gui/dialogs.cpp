// The modal windows the desktop shows: each one's layout declaration, and the one place that
// registers them by form name.
#include "gui/form_dialog.h"
#include "gui/help_viewer_dialog.h"

#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QTextEdit>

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

// A header whose grouped sections share a title above their own: the time difference's sign,
// hours and minutes under "Time +/-GMT".
class GroupedHeader : public QHeaderView {
public:
    GroupedHeader(QString title, QList<int> sections, QWidget* parent)
        : QHeaderView(Qt::Horizontal, parent), title_(std::move(title)), sections_(std::move(sections)) {}

    QSize sizeHint() const override {
        QSize s = QHeaderView::sizeHint();
        s.setHeight(2 * fontMetrics().height() + 12);
        return s;
    }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logical) const override {
        if (!sections_.contains(logical)) {
            QHeaderView::paintSection(painter, rect, logical);
            return;
        }
        const int half = rect.height() / 2;
        painter->save();
        QHeaderView::paintSection(painter, QRect(rect.left(), rect.top() + half, rect.width(), rect.height() - half),
                                  logical);
        painter->restore();
        int left = rect.left(), right = rect.right();
        for (int s : sections_) {
            if (isSectionHidden(s)) continue;
            left = std::min(left, sectionViewportPosition(s));
            right = std::max(right, sectionViewportPosition(s) + sectionSize(s) - 1);
        }
        QStyleOptionHeader band;
        initStyleOption(&band);
        band.rect = QRect(QPoint(left, rect.top()), QPoint(right, rect.top() + half - 1));
        band.text = title_;
        band.textAlignment = Qt::AlignCenter;
        band.position = QStyleOptionHeader::OnlyOneSection;
        painter->save();
        painter->setClipRect(QRect(rect.left(), rect.top(), rect.width(), half));
        style()->drawControl(QStyle::CE_Header, &band, painter, this);
        painter->restore();
    }

private:
    QString title_;
    QList<int> sections_;
};

// The place grids' sign, hours and minutes under one title; the widths the binder gave stay.
void GroupTimeColumns(QDialog& dialog) {
    for (const char* name : {"dbgPlu", "dbgPll"}) {
        auto* view = dialog.findChild<QTableView*>(name);
        if (!view || !view->model()) continue;
        QHeaderView* old = view->horizontalHeader();
        QAbstractItemModel* model = view->model();
        QList<int> group;
        std::vector<std::pair<int, QHeaderView::ResizeMode>> widths;
        for (int c = 0; c < model->columnCount(); ++c) {
            const QString title = model->headerData(c, Qt::Horizontal).toString();
            if (title == "+/-" || title == "Hrs" || title == "Mins") group.append(c);
            widths.emplace_back(old->sectionSize(c), old->sectionResizeMode(c));
        }
        if (group.isEmpty()) continue;
        auto* header = new GroupedHeader(kTimeGroupTitle, group, view);
        header->setObjectName(old->objectName());
        header->setDefaultAlignment(old->defaultAlignment());
        header->setSectionsClickable(old->sectionsClickable());
        view->setHorizontalHeader(header);
        // The group's title fits above its columns.
        int groupWidth = 0;
        for (int c : group) groupWidth += widths[static_cast<size_t>(c)].first;
        const int need = header->fontMetrics().horizontalAdvance(kTimeGroupTitle) + 16;
        if (groupWidth < need) widths[static_cast<size_t>(group.back())].first += need - groupWidth;
        for (int c = 0; c < static_cast<int>(widths.size()); ++c) {
            header->resizeSection(c, widths[static_cast<size_t>(c)].first);
            header->setSectionResizeMode(c, widths[static_cast<size_t>(c)].second);
        }
    }
}

QtUi::ModalFactory PlacesEditorFactory(std::function<const DialogServices&()> services) {
    return [services](ModalForm& f, QWidget* parent) {
        static const DialogServices none;
        FormDialog dialog(dynamic_cast<ModalWindow&>(f), PlacesEditor(), services ? services() : none, parent);
        GroupTimeColumns(dialog);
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
    ui.RegisterModal("TFTip", NoteDialogFactory(Tips, "redTip", "laTitle"));
    ui.RegisterModal("TFdclnkhnt", NoteDialogFactory(LinkHint, "redHint", nullptr));
    ui.RegisterModal("TFHelpViewer", ShowHelpViewer);
    ui.RegisterModal("TFWizLL", PlacesEditorFactory(services));
}

}  // namespace clx::gui

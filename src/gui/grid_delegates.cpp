#include "gui/grid_delegates.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>

#include "gui/table_model.h"

namespace clx::gui {

GridDelegate::GridDelegate(TableModel& model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
    const GridColumn& c = model_.ColumnAt(index.column());
    if (c.checkBox) return nullptr;
    if (!c.pickList.empty()) {
        auto* combo = new QComboBox(parent);
        // A text column offers its list but takes any text.
        combo->setEditable(model_.PicksText(index.column()));
        for (const ComboItem& item : c.pickList)
            combo->addItem(QString::fromStdString(item.text), item.value);
        return combo;
    }
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    return edit;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const QVariant v = index.data(Qt::EditRole);
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        if (combo->isEditable())
            combo->setCurrentText(v.toString());
        else
            combo->setCurrentIndex(v.isValid() ? combo->findData(v.toInt()) : -1);
    } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        edit->setText(v.toString());
    }
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        if (combo->isEditable()) {
            if (combo->currentText() != index.data(Qt::EditRole).toString())
                model->setData(index, combo->currentText(), Qt::EditRole);
        } else if (combo->currentIndex() >= 0) {
            model->setData(index, combo->currentData(), Qt::EditRole);
        }
    } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        if (edit->text() != index.data(Qt::EditRole).toString()) model->setData(index, edit->text(), Qt::EditRole);
    }
}

void GridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    if (!model_.GridControl().cellStyle) {
        // Grids without colours of their own select as the others do: navy with white text.
        option->palette.setBrush(QPalette::Highlight, QColor(0, 0, 128));
        option->palette.setBrush(QPalette::HighlightedText, QColor(255, 255, 255));
        return;
    }
    const bool selected = option->state & QStyle::State_Selected;
    const bool focused = option->state & QStyle::State_HasFocus;
    const CellStyle s = model_.StyleAt(index, selected, focused);
    if (s.background.role != CellColour::Role::Default) {
        const QBrush b = TableModel::Brush(s.background, option->palette);
        option->backgroundBrush = b;
        option->palette.setBrush(QPalette::Highlight, b);
    }
    // A tick is drawn in the text colour inside a box of the base colour: a check box cell keeps
    // the desktop's, or a white tick on a selected row vanishes in its white box.
    if (s.text.role != CellColour::Role::Default && !model_.ColumnAt(index.column()).checkBox) {
        const QBrush b = TableModel::Brush(s.text, option->palette);
        option->palette.setBrush(QPalette::Text, b);
        option->palette.setBrush(QPalette::HighlightedText, b);
    }
    option->font.setBold(s.bold);
}

namespace {

// Runs the grid's enter and exit handlers when the view gains or loses the focus; a row being
// edited is posted when the focus leaves the grid (not for the grid's own cell editor).
class FocusWatch : public QObject {
public:
    FocusWatch(Grid& grid, TableModel& model, QTableView& view) : QObject(&model), grid_(grid), model_(model), view_(&view) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::FocusIn) {
            grid_.Enter();
        } else if (e->type() == QEvent::FocusOut) {
            // The grid's own cell editor taking the keyboard is no leaving of the grid.
            QMetaObject::invokeMethod(this, [this] {
                QWidget* now = QApplication::focusWidget();
                if (view_ && (!now || (now != view_ && !view_->isAncestorOf(now)))) {
                    grid_.Exit();
                    model_.submit();
                }
            }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(o, e);
    }
private:
    Grid& grid_;
    TableModel& model_;
    QPointer<QTableView> view_;
};

void ApplyWidths(QTableView& view, TableModel& model) {
    const QFontMetrics fm(view.font());
    QHeaderView* h = view.horizontalHeader();
    h->setStretchLastSection(false);
    const QFontMetrics hfm(h->font());
    auto lines = [&model](int c) {
        return c < 0 || c >= model.columnCount() ? QStringList() : model.headerData(c, Qt::Horizontal).toString().split('\n');
    };
    // Neighbours whose two-line titles share the first line show it once across them, as a group.
    auto grouped = [&lines](int c, int other) {
        const QStringList a = lines(c), b = lines(other);
        return a.size() == 2 && b.size() == 2 && a[0] == b[0];
    };
    for (int c = 0; c < model.columnCount(); ++c) {
        const GridColumn& col = model.ColumnAt(c);
        // Wide enough for each line of the title too, so no heading is clipped.
        int width = TableModel::ColumnPixelWidth(col, fm);
        QStringList title = lines(c);
        if (grouped(c, c - 1) || grouped(c, c + 1)) title.removeFirst();
        for (const QString& line : title) width = std::max(width, hfm.horizontalAdvance(line) + 16);
        // And for the first rows' text, so dates with their weekday show whole.
        if (!model.GridControl().StretchField().empty() && col.field != model.GridControl().StretchField())
            for (int r = 0; r < std::min(model.rowCount(), 20); ++r)
                width = std::max(width, fm.horizontalAdvance(model.data(model.index(r, c)).toString()) + 12);
        h->resizeSection(c, width);
        const bool stretch = !model.GridControl().StretchField().empty() && col.field == model.GridControl().StretchField();
        h->setSectionResizeMode(c, stretch ? QHeaderView::Stretch : QHeaderView::Interactive);
    }
}

// Widths are worked out when the grid gets its columns and again after a reload; a column a
// person sized by hand keeps that width until the set of columns changes.
class WidthKeeper : public QObject {
public:
    WidthKeeper(QTableView& view, TableModel& model) : QObject(&model), view_(&view), model_(model) {
        QHeaderView* h = view.horizontalHeader();
        connect(h, &QHeaderView::sectionResized, this, [this, h](int c, int, int width) {
            if (!busy_ && h->sectionResizeMode(c) == QHeaderView::Interactive) byHand_[c] = width;
        });
    }
    void Hold() { busy_ = true; }
    // Rows that came, went or moved fit the widths to the first rows again once the change is
    // over, as a reload does; widths set by hand stay.
    void RowsSettled() {
        if (fitQueued_) return;
        fitQueued_ = true;
        QMetaObject::invokeMethod(this, [this] {
            fitQueued_ = false;
            Apply(false);
        }, Qt::QueuedConnection);
    }
    void Apply(bool newColumns) {
        if (!view_) return;
        if (newColumns) byHand_.clear();
        busy_ = true;
        ApplyWidths(*view_, model_);
        for (auto it = byHand_.cbegin(); it != byHand_.cend(); ++it)
            if (it.key() < model_.columnCount()) view_->horizontalHeader()->resizeSection(it.key(), it.value());
        busy_ = false;
    }
private:
    QPointer<QTableView> view_;
    TableModel& model_;
    QHash<int, int> byHand_;
    bool busy_ = false;
    bool fitQueued_ = false;
};

void SelectCurrent(QTableView& view, TableModel& model) {
    const int row = model.CurrentRow();
    QItemSelectionModel* sel = view.selectionModel();
    if (!sel) return;
    if (row < 0 || row >= model.rowCount()) {
        sel->clearSelection();
        return;
    }
    const int col = std::max(0, view.currentIndex().column());
    const QModelIndex idx = model.index(row, std::min(col, std::max(0, model.columnCount() - 1)));
    if (view.currentIndex().row() == row) return;
    sel->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view.scrollTo(idx);
}

}  // namespace

void ShowTableModel(QTableView& view, TableModel& model) {
    view.setModel(&model);
    // Qt submits whenever the view's current row moves, also to a row the table has just
    // begun; leaving a row is posted below instead, where the row clicked is found again.
    QObject::disconnect(view.selectionModel(), SIGNAL(currentRowChanged(QModelIndex,QModelIndex)), &model,
                        SLOT(submit()));
    // The delegate and the focus watch live as long as the model (the binder's); a view that
    // outlives the model falls back to a plain delegate.
    view.setItemDelegate(new GridDelegate(model, &model));
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setSelectionMode(QAbstractItemView::SingleSelection);
    view.setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    view.verticalHeader()->setVisible(false);
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    auto* widths = new WidthKeeper(view, model);
    widths->Apply(true);
    QPointer<QTableView> v(&view);
    QObject::connect(&model, &QObject::destroyed, &view, [v] {
        if (v) v->setItemDelegate(new QStyledItemDelegate(v));
    });
    QObject::connect(&model, &QAbstractItemModel::modelAboutToBeReset, widths, [widths] { widths->Hold(); });
    QObject::connect(&model, &QAbstractItemModel::modelReset, &view, [v, &model, widths] {
        if (!v) return;
        widths->Apply(false);
        SelectCurrent(*v, model);
    });
    QObject::connect(&model, &TableModel::columnsChanged, widths, [widths] { widths->Apply(true); });
    QObject::connect(&model, &TableModel::rowsSettled, widths, [widths] { widths->RowsSettled(); });
    QObject::connect(&model, &TableModel::currentRowChanged, &view, [v, &model](int) {
        if (v) SelectCurrent(*v, model);
    });
    QObject::connect(view.selectionModel(), &QItemSelectionModel::currentRowChanged, &view,
                     [v, &model](const QModelIndex& now, const QModelIndex&) {
                         if (!v || !now.isValid() || now.row() == model.CurrentRow()) return;
                         if (!model.SelectRow(now.row())) SelectCurrent(*v, model);
                     });
    Grid& grid = model.GridControl();
    QObject::connect(&view, &QAbstractItemView::doubleClicked, &model, [&grid](const QModelIndex&) {
        if (grid.onDoubleClick) grid.onDoubleClick();
    });
    view.installEventFilter(new FocusWatch(grid, model, view));
    SelectCurrent(view, model);
}

}  // namespace clx::gui

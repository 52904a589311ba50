/*
 * A line edit for dates with a calendar button at its trailing edge. The button, F4 and Alt+Down
 * only emit calendarRequested; a listener reads the text and then calls ShowCalendar with the date
 * to start from. The popup frame and its calendar are built on the first ShowCalendar and reused
 * after that. A click or Enter in the calendar hides the popup, gives focus back to the field and
 * emits dateChosen.
 */
#include "gui/date_field.h"

#include <QAction>
#include <QCalendarWidget>
#include <QFrame>
#include <QKeyEvent>
#include <QStyle>
#include <QVBoxLayout>

#include "platform/datetime.h"

namespace clx::gui {

DateField::DateField(QWidget* parent) : QLineEdit(parent) {
    QIcon icon = QIcon::fromTheme(QStringLiteral("x-office-calendar"));
    if (icon.isNull()) icon = style()->standardIcon(QStyle::SP_ArrowDown);   // no icon theme
    QAction* open = addAction(icon, QLineEdit::TrailingPosition);
    open->setToolTip(QStringLiteral("Choose from a calendar (Alt+Down)"));
    connect(open, &QAction::triggered, this, [this] { emit calendarRequested(); });
}

QDate DateField::FirstDay() { return QDate(kMinYear, 1, 1); }
QDate DateField::LastDay() { return QDate(kMaxYear, 12, 31); }

void DateField::ShowCalendar(QDate at) {
    if (!popup_) {
        // Built when first opened: a calendar per date field would slow the window's start.
        popup_ = new QFrame(this, Qt::Popup);
        popup_->setObjectName(objectName() + QStringLiteral("Calendar"));
        popup_->setFrameShape(QFrame::StyledPanel);
        auto* layout = new QVBoxLayout(popup_);
        layout->setContentsMargins(0, 0, 0, 0);
        calendar_ = new QCalendarWidget(popup_);
        calendar_->setDateRange(FirstDay(), LastDay());
        layout->addWidget(calendar_);
        // Both clicked and activated end here, so a mouse click and Enter behave the same way.
        auto choose = [this](QDate d) {
            popup_->hide();
            setFocus();
            emit dateChosen(d);
        };
        connect(calendar_, &QCalendarWidget::clicked, this, choose);
        connect(calendar_, &QCalendarWidget::activated, this, choose);
    }
    // An invalid date, or one outside FirstDay..LastDay, opens the calendar on today instead.
    const QDate start = at.isValid() && at >= FirstDay() && at <= LastDay() ? at : QDate::currentDate();
    calendar_->setSelectedDate(start);
    calendar_->setCurrentPage(start.year(), start.month());
    popup_->adjustSize();
    // A Qt::Popup frame is a top-level window, so it is placed in global coordinates just below
    // the field's bottom-left corner.
    popup_->move(mapToGlobal(QPoint(0, height())));
    popup_->show();
    calendar_->setFocus();
}

void DateField::keyPressEvent(QKeyEvent* e) {
    // F4 and Alt+Down are consumed here and never reach QLineEdit.
    if (e->key() == Qt::Key_F4 || (e->key() == Qt::Key_Down && (e->modifiers() & Qt::AltModifier))) {
        emit calendarRequested();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

}  // namespace clx::gui

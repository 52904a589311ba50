#pragma once
// A date field a person types into as into a grid cell ("31/01/2026", "31 Jan 2026",
// "2026-01-31"), with a calendar that drops down from its button or Alt+Down / F4.
#include <QDate>
#include <QLineEdit>
#include <QPointer>

class QCalendarWidget;
class QFrame;

namespace clx::gui {

class DateField : public QLineEdit {
    Q_OBJECT
public:
    explicit DateField(QWidget* parent = nullptr);
    // The calendar never shows a day outside the program's years.
    static QDate FirstDay();
    static QDate LastDay();
    // Opens the calendar at the date (today's when invalid).
    void ShowCalendar(QDate at);
    QCalendarWidget* Calendar() const { return calendar_; }

signals:
    // A day was clicked (or Enter pressed) in the calendar.
    void dateChosen(QDate date);
    // The field's text should be read: the calendar wants the date it starts from.
    void calendarRequested();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    QPointer<QFrame> popup_;
    QCalendarWidget* calendar_ = nullptr;
};

}  // namespace clx::gui

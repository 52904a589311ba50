#pragma once
// Ends the application right after a window's first paint: the start-up benchmark measures the
// program and its bare Qt reference to that moment.
#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

namespace clx::gui {

class QuitAfterFirstPaint : public QObject {
public:
    explicit QuitAfterFirstPaint(QWidget* window) : QObject(window), window_(window) {}
    // Watches the whole application: a window whose children cover it gets no paint itself.
    bool eventFilter(QObject* o, QEvent* e) override {
        auto* w = e->type() == QEvent::Paint ? qobject_cast<QWidget*>(o) : nullptr;
        if (w && w->window() == window_ && !done_) {
            done_ = true;   // queued, so that the rest of this paint pass runs first
            // exit(), not quit(): quit() first asks the windows to close.
            QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(o, e);
    }

private:
    QWidget* window_;
    bool done_ = false;
};

}  // namespace clx::gui

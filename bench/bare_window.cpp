// The reference for the start-up benchmark: the least a Qt desktop program does before its
// first paint (a main window around an empty tab widget, the size of Chronolex's first
// window), ended right after that paint.
#include <QApplication>
#include <QMainWindow>
#include <QTabWidget>

#include "gui/quit_after_first_paint.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QTabWidget(&window));
    window.resize(1180, 720);
    qApp->installEventFilter(new clx::gui::QuitAfterFirstPaint(&window));
    window.show();
    return QApplication::exec();
}

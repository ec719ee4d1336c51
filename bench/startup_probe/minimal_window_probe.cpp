// The yardstick of the start-up bench: the smallest Qt Widgets program with a window.
#include <QApplication>
#include <QWidget>

#include "first_frame.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("probe"));
    window.resize(1280, 720);
    new FirstFrameReporter(&window);
    window.show();
    return QApplication::exec();
}

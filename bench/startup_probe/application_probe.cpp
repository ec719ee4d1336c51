// The program as the runner starts it, up to its first painted frame.
#include <QApplication>
#include <QStringList>
#include <clocale>

#include "first_frame.h"
#include "host_window.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("kestrix_app");
    QApplication::setOrganizationName("Kestrix");
    std::setlocale(LC_NUMERIC, "C");
    HostWindow window({});
    new FirstFrameReporter(&window);
    if (!window.create("kestrix_app", QPoint(10, 10), QSize(1280, 720))) return 1;
    return QApplication::exec();
}

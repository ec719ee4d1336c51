#include <QApplication>
#include <QStringList>
#include <clocale>
#include <cstdio>

#include "host_window.h"

int main(int argc, char** argv) {
    // The OpenGL contexts are shared once the first OpenGL view or the web engine is made, not here:
    // that would make a context before the first frame.
    QApplication application(argc, argv);
    QApplication::setApplicationName("kestrix_app");
    QApplication::setOrganizationName("Kestrix");
    QApplication::setApplicationVersion(QStringLiteral(KESTRIX_VERSION));
    // Numeric formatting of the embedded video player needs the C locale for numbers.
    std::setlocale(LC_NUMERIC, "C");

    QStringList arguments = QApplication::arguments();
    if (!arguments.isEmpty()) {
        arguments.removeFirst();
    }

    HostWindow window(arguments);
    if (!window.create("kestrix_app", QPoint(10, 10), QSize(1280, 720))) {
        std::fputs("kestrix_app: the application view could not be created\n", stderr);
        return 1;
    }
    window.setQuitOnClose(true);
    const int code = QApplication::exec();
    return code == 0 ? 0 : 1;
}

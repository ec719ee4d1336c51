#include <gtest/gtest.h>

#include <QApplication>
#include <clocale>
#include <cstdlib>

// OpenGL views need a real display: the X server of xvfb-run when there is one. Without it the
// offscreen platform stands in and the tests skip themselves.
int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", std::getenv("DISPLAY") != nullptr ? "xcb" : "offscreen", 1);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // libmpv refuses to start under any other numeric locale.
    std::setlocale(LC_NUMERIC, "C");
    return RUN_ALL_TESTS();
}

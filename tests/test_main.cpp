#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>

// Widgets need an application object; without a display the offscreen platform stands in.
int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    // A home of this process's own: Qt's test-mode folders (preferences, data, cache) live under
    // it, so test programs running side by side never read each other's files, such as the
    // connection profile naming the port a program listens on.
    QTemporaryDir home;
    if (home.isValid()) {
        setenv("HOME", home.path().toLocal8Bit().constData(), 1);
    }
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

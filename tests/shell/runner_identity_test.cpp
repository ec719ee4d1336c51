// What the program carries as itself: the runner executable's version record, and the
// application icon on the window.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QIcon>
#include <QWidget>
#include <algorithm>

#include "shell/window_title.h"

namespace kestrix {
namespace {

TEST(RunnerIdentity, TheExecutableCarriesItsVersion) {
    EXPECT_STREQ(KESTRIX_VERSION, "0.1.0-beta.7+7");
    // The runner is looked for in the test's own folder, so both executables have to be built into
    // the same directory.
    QFile runner(QCoreApplication::applicationDirPath() + QStringLiteral("/kestrix_app"));
    ASSERT_TRUE(runner.open(QIODevice::ReadOnly)) << runner.fileName().toStdString();
    const QByteArray bytes = runner.readAll();
    // Adjacent literals join at compile time, so the first entry is FileVersion=0.1.0-beta.7+7 and
    // a newline. The newline anchors the end of the value: a record ending in +70 would not match.
    for (const char* line : {"FileVersion=" KESTRIX_VERSION "\n", "ProductVersion=" KESTRIX_VERSION "\n",
                             "NumericVersion=0.1.0.7\n", "ProductName=kestrix_app\n"}) {
        EXPECT_TRUE(bytes.contains(line)) << line;
    }
}

TEST(RunnerIdentity, TheWindowCarriesTheApplicationIconInFourSizes) {
    QWidget window;
    initDesktopWindow(window);
    QList<QSize> sizes = window.windowIcon().availableSizes();
    // The sizes are compared as an ordered list, so they are sorted widest first.
    std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() > b.width(); });
    EXPECT_EQ(sizes, (QList<QSize>{{256, 256}, {48, 48}, {32, 32}, {16, 16}}));
    EXPECT_EQ(window.windowTitle(), QString::fromUtf8("Norvale光學地面站軟體"));
}

}  // namespace
}  // namespace kestrix

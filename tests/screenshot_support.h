#pragma once

// The application's look for picture tests, and saving those pictures for a person to look at.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPalette>
#include <QString>
#include <QStyle>
#include <cstdlib>
#include <optional>

#include "core/app_fonts.h"
#include "core/app_theme.h"

namespace kestrix::test {

// The fonts and dark theme as the application applies them, put back afterwards for the other tests.
struct DarkTheme {
    QPalette palette = QApplication::palette();
    QString styleSheet = qApp->styleSheet();
    QString style = QApplication::style()->name();
    DarkTheme() {
        registerApplicationFonts();
        AppTheme::applyDark(*qApp);
    }
    ~DarkTheme() {
        qApp->setStyleSheet(styleSheet);
        QApplication::setStyle(style);
        QApplication::setPalette(palette);
    }
    DarkTheme(const DarkTheme&) = delete;
    DarkTheme& operator=(const DarkTheme&) = delete;
};

// The folder named by KESTRIX_SCREENSHOT_DIR; pictures are only saved when it is set.
inline std::optional<QDir> screenshotDir() {
    const char* folder = std::getenv("KESTRIX_SCREENSHOT_DIR");
    if (!folder) return std::nullopt;
    return QDir(QString::fromLocal8Bit(folder));
}

// Saves the picture under `name` in the screenshot folder, when there is one.
inline void saveScreenshot(const QImage& image, const char* name) {
    if (const std::optional<QDir> dir = screenshotDir()) {
        dir->mkpath(QStringLiteral("."));
        EXPECT_TRUE(image.save(dir->filePath(QString::fromLatin1(name))));
    }
}

}  // namespace kestrix::test

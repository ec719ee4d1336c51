/*
 * Loads the Qt base translation for Traditional Chinese and installs it in the running
 * application, which must exist before the first call because that call's result is kept.
 */
#include "core/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace kestrix {

bool installQtTranslations() {
    static const bool installed = [] {
        auto* application = QCoreApplication::instance();
        if (!application) return false;
        // The application owns the translator, so it lives as long as it is installed.
        auto* translator = new QTranslator(application);
        const QLocale chinese(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan);
        if (!translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
                              QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            delete translator;
            return false;
        }
        return QCoreApplication::installTranslator(translator);
    }();
    return installed;
}

}  // namespace kestrix

#include "core/app_fonts.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

#include "core/app_theme.h"

namespace kestrix {

bool registerApplicationFonts() {
    // Without the explicit CJK family Qt picks the Japanese face for Chinese text.
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK TC")});
    QApplication::setFont(font);

    static const bool loaded = [] {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/assets/fonts/ShareTechMono-Regular.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        // The file names its family "Share Tech Mono"; the styles ask for "ShareTechMono". Chinese
        // inside a readout ("14顆") comes from the monospaced CJK face rather than from whatever
        // larger, bolder face the system would fall back to.
        const QString cjkMono = QStringLiteral("Noto Sans Mono CJK TC");
        QFont::insertSubstitutions(AppTheme::kHudFontFamily,
                                   id < 0 || families.isEmpty()
                                       ? QStringList{QStringLiteral("DejaVu Sans Mono"), cjkMono, QStringLiteral("Monospace")}
                                       : QStringList{families.first(), cjkMono});
        return id >= 0 && !families.isEmpty();
    }();
    return loaded;
}

}  // namespace kestrix

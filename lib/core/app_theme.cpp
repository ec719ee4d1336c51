/*
 * Supplies the application's dark look and the text styles and vehicle colours that widgets ask
 * for. applyDark installs the Fusion style, then the palette, then a style sheet for what the
 * palette can't express: cards, app bars and tooltips. Both palette and sheet draw on the same
 * theme constants, so a changed constant reaches both.
 */
#include "core/app_theme.h"

#include <cmath>

#include <QApplication>
#include <QStyleFactory>
#include <array>
#include <cstdlib>

#include "core/color_opacity.h"
#include "core/css_color.h"

namespace kestrix {

namespace {

// Head-up digits must not shift as numbers change; the font's digits are all of one width.
QFont hudFont(int pixelSize, double letterSpacing) {
    QFont font(QString::fromLatin1(AppTheme::kHudFontFamily));
    // If the family can't be found, the hint steers Qt towards another monospaced font.
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPixelSize(pixelSize);
    font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

// `over` at `opacity` painted on the opaque `under`.
QColor blendOver(const QColor& under, QRgb over, double opacity) {
    const QColor top = QColor::fromRgba(over);
    // Linear mix per channel: from 40 towards 240 at 0.12 gives 40 + 200 * 0.12 = 64. Opacity 0
    // keeps the lower colour and 1 gives the upper one.
    auto mix = [opacity](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * opacity)); };
    // Built from three channels, so the result is fully opaque; the alpha of `over` itself plays
    // no part.
    return QColor(mix(under.red(), top.red()), mix(under.green(), top.green()), mix(under.blue(), top.blue()));
}

}  // namespace

QPalette AppTheme::darkPalette() {
    QPalette palette;
    const QColor page = QColor::fromRgba(kPageBackground);
    const QColor onSurface = QColor::fromRgba(kOnSurface);
    const QColor disabledText = withOpacity(kOnSurface, 0.38);

    palette.setColor(QPalette::Window, page);
    palette.setColor(QPalette::WindowText, onSurface);
    palette.setColor(QPalette::Base, QColor::fromRgba(kSurfaceContainer));
    palette.setColor(QPalette::AlternateBase, QColor::fromRgba(kSurfaceContainerLow));
    palette.setColor(QPalette::Text, onSurface);
    palette.setColor(QPalette::PlaceholderText, QColor::fromRgba(kOnSurfaceVariant));
    palette.setColor(QPalette::Button, QColor::fromRgba(kSurfaceContainerHigh));
    palette.setColor(QPalette::ButtonText, QColor::fromRgba(kPrimary));
    palette.setColor(QPalette::BrightText, QColor::fromRgba(kError));
    palette.setColor(QPalette::Highlight, QColor::fromRgba(kPrimary));
    palette.setColor(QPalette::HighlightedText, QColor::fromRgba(kOnPrimary));
    palette.setColor(QPalette::Link, QColor::fromRgba(kPrimary));
    palette.setColor(QPalette::LinkVisited, QColor::fromRgba(kInversePrimary));
    palette.setColor(QPalette::ToolTipBase, QColor::fromRgba(kSurfaceContainerHighest));
    palette.setColor(QPalette::ToolTipText, onSurface);
    palette.setColor(QPalette::Light, QColor::fromRgba(kSurfaceContainerHighest));
    palette.setColor(QPalette::Midlight, QColor::fromRgba(kSurfaceContainerHigh));
    palette.setColor(QPalette::Mid, QColor::fromRgba(kOutlineVariant));
    palette.setColor(QPalette::Dark, QColor::fromRgba(kSurfaceContainerLow));
    palette.setColor(QPalette::Shadow, Qt::black);

    // setColor without a group writes all groups, so the disabled colours must be set after the
    // general ones above or they would be overwritten.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text}) {
        palette.setColor(QPalette::Disabled, role, disabledText);
    }
    // The style paints button faces with gradients that drop the alpha: a translucent disabled
    // face came out white under its pale label. Both are given as the opaque colours they show.
    const QColor face = QColor::fromRgba(kSurfaceContainerHigh);
    palette.setColor(QPalette::Disabled, QPalette::Button, blendOver(face, kOnSurface, 0.12));
    // The label is blended over the plain face, not over the slightly lighter disabled one.
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, blendOver(face, kOnSurface, 0.38));
    palette.setColor(QPalette::Disabled, QPalette::Highlight, withOpacity(kOnSurface, 0.12));
    return palette;
}

QString AppTheme::darkStyleSheet() {
    const QString page = cssRgba(QColor::fromRgba(kPageBackground));
    const QString onSurface = cssRgba(QColor::fromRgba(kOnSurface));
    // The selectors match dynamic properties, so a widget opts in by setting "card" or "appBar" to
    // true. Each arg() call fills the lowest numbered markers left, so the calls must keep this
    // order: %1 card colour, %2 radius, then %3 to %5 together. %4 is used twice and both places
    // are filled.
    return QStringLiteral(
               "QFrame[card=\"true\"] { background-color: %1; border: none; border-radius: %2px; margin: 0px; }\n"
               "[appBar=\"true\"] { background-color: %3; color: %4; }\n"
               "QToolTip { background-color: %5; color: %4; border: none; padding: 4px; }\n")
        .arg(cssRgba(withOpacity(kSurfaceContainerHighest, kCardOpacity)))
        .arg(kCardRadius)
        .arg(page, onSurface, cssRgba(QColor::fromRgba(kSurfaceContainerHighest)));
}

void AppTheme::applyDark(QApplication& application) {
    // create returns null for a style it doesn't know; the current style then stays, and the
    // palette and sheet are still applied. The application takes ownership of the style.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        QApplication::setStyle(fusion);
    }
    QApplication::setPalette(darkPalette());
    application.setStyleSheet(darkStyleSheet());
}

TextStyle AppTheme::hudValue() {
    QFont font = hudFont(18, 0.5);
    font.setWeight(QFont::Bold);
    return {font, QColor(Qt::white)};
}

TextStyle AppTheme::hudLabel() { return {hudFont(10, 1.5), QColor::fromRgba(0xFF8BAFC9)}; }

// The colour depends on the id alone, so a vehicle keeps it for good, while ids eight apart share
// one: 1 and 9 both give index 1, and -3 gives index 3.
QColor AppTheme::vehicleColor(int systemId) {
    static constexpr std::array<QRgb, 8> kPalette = {
        0xFF2E8CFF, 0xFF39FF14, 0xFFFFE000, 0xFF00D4FF, 0xFFB388FF, 0xFF00C896, 0xFFFFA733, 0xFFB0FF3D,
    };
    // |id| mod 8; the modulo of the wider type keeps INT_MIN from overflowing.
    const long long index = std::llabs(static_cast<long long>(systemId)) % 8;
    return QColor::fromRgba(kPalette[static_cast<std::size_t>(index)]);
}

}  // namespace kestrix

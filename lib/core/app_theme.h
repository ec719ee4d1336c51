#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QApplication;

namespace kestrix {

// A text style: the font and the colour to draw it in.
struct TextStyle {
    QFont font;
    QColor color;
};

// The look shared by every screen: the dark theme, the head-up text styles and the colour of
// each vehicle.
class AppTheme {
public:
    AppTheme() = delete;

    static constexpr const char* kHudFontFamily = "ShareTechMono";

    static constexpr QRgb kSeed = 0xFF1B6EF3;
    static constexpr QRgb kPageBackground = 0xFF10131A;
    // The dark scheme generated from kSeed (Material tonal-spot).
    static constexpr QRgb kPrimary = 0xFFB0C6FF;
    static constexpr QRgb kOnPrimary = 0xFF152E60;
    static constexpr QRgb kPrimaryContainer = 0xFF2F4578;
    static constexpr QRgb kOnPrimaryContainer = 0xFFD9E2FF;
    static constexpr QRgb kSecondaryContainer = 0xFF404659;
    static constexpr QRgb kOnSecondaryContainer = 0xFFDCE2F9;
    static constexpr QRgb kError = 0xFFFFB4AB;
    static constexpr QRgb kSurface = 0xFF121318;
    static constexpr QRgb kOnSurface = 0xFFE2E2E9;
    static constexpr QRgb kOnSurfaceVariant = 0xFFC5C6D0;
    static constexpr QRgb kOutline = 0xFF8F9099;
    static constexpr QRgb kOutlineVariant = 0xFF44464F;
    static constexpr QRgb kSurfaceContainerLow = 0xFF1A1B20;
    static constexpr QRgb kSurfaceContainer = 0xFF1E1F25;
    static constexpr QRgb kSurfaceContainerHigh = 0xFF282A2F;
    static constexpr QRgb kSurfaceContainerHighest = 0xFF33343A;
    static constexpr QRgb kInverseSurface = 0xFFE2E2E9;
    static constexpr QRgb kInversePrimary = 0xFF475D92;
    // Cards: the highest surface container at this opacity, no margin, this corner radius.
    static constexpr double kCardOpacity = 0.45;
    static constexpr int kCardRadius = 10;

    // The palette of the dark theme.
    static QPalette darkPalette();
    // Rules for what the palette cannot say: cards (a QFrame with the property card=true), app
    // bars (a widget with the property appBar=true), tool tips.
    static QString darkStyleSheet();
    // Fusion style with the dark palette and style sheet, for the whole application.
    static void applyDark(QApplication& application);

    // Head-up values: ShareTechMono 18 px bold, letter spacing 0.5, white.
    static TextStyle hudValue();
    // Head-up labels: ShareTechMono 10 px, letter spacing 1.5, grey-blue.
    static TextStyle hudLabel();

    // The colour that marks the vehicle with this MAVLink system id on every screen.
    static QColor vehicleColor(int systemId);
};

}  // namespace kestrix

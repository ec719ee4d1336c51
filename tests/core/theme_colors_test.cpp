/*
 * Checks the vehicle palette and the fonts that text is really drawn with. Asking for a family is
 * not proof of getting it, so the font tests register the application fonts first and then inspect
 * the resolved face, its glyph runs or its character coverage.
 */
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <climits>

#include "core/app_fonts.h"
#include "core/app_theme.h"

namespace kestrix {
namespace {

// Ids 0 to 7 give the eight colours and the rest wrap: 255 = 31 * 8 + 7 takes colour 7, and -3
// takes colour 3. INT_MIN has no positive int counterpart, but its magnitude 2^31 is a multiple of
// 8, so it takes colour 0.
TEST(ThemeTest, VehicleColourByAbsoluteSystemIdModuloEight) {
    const std::pair<int, QRgb> cases[] = {
        {0, 0xFF2E8CFF}, {1, 0xFF39FF14}, {2, 0xFFFFE000}, {3, 0xFF00D4FF},  {4, 0xFFB388FF},
        {5, 0xFF00C896}, {6, 0xFFFFA733}, {7, 0xFFB0FF3D}, {8, 0xFF2E8CFF},  {16, 0xFF2E8CFF},
        {255, 0xFFB0FF3D}, {-3, 0xFF00D4FF}, {INT_MIN, 0xFF2E8CFF},
    };
    for (const auto& [id, rgb] : cases) {
        EXPECT_EQ(AppTheme::vehicleColor(id).rgba(), rgb) << id;
    }
}

TEST(ThemeTest, HudStylesUseTheBundledMonospacedFont) {
    ASSERT_TRUE(registerApplicationFonts());
    const TextStyle value = AppTheme::hudValue();
    const TextStyle label = AppTheme::hudLabel();

    EXPECT_EQ(QFontInfo(value.font).family(), "Share Tech Mono");
    EXPECT_EQ(QFontInfo(label.font).family(), "Share Tech Mono");
    // Chinese inside a readout is drawn by the monospaced CJK face, not a system fallback.
    QTextLayout layout(QStringLiteral("14顆"), value.font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList faces;
    // Qt splits the line into runs by the font actually used, so fallback for the Chinese
    // character shows up as a run of its own.
    for (const QGlyphRun& run : layout.glyphRuns()) faces << run.rawFont().familyName();
    EXPECT_TRUE(faces.contains(QStringLiteral("Noto Sans Mono CJK TC"))) << faces.join(u',').toStdString();
    EXPECT_EQ(value.font.pixelSize(), 18);
    EXPECT_EQ(value.font.weight(), QFont::Bold);
    EXPECT_DOUBLE_EQ(value.font.letterSpacing(), 0.5);
    EXPECT_EQ(value.color, QColor(Qt::white));
    EXPECT_EQ(label.font.pixelSize(), 10);
    EXPECT_DOUBLE_EQ(label.font.letterSpacing(), 1.5);
    EXPECT_EQ(label.color.rgba(), 0xFF8BAFC9);

    // Changing digits must not shift the text.
    const QFontMetricsF metrics(value.font);
    for (const QString& glyph : {QStringLiteral("1"), QStringLiteral("8"), QStringLiteral("-"), QStringLiteral("W")}) {
        EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(glyph), metrics.horizontalAdvance(QStringLiteral("0")))
            << glyph.toStdString();
    }
}

TEST(ThemeTest, ChineseTextHasATraditionalChineseFace) {
    registerApplicationFonts();
    EXPECT_TRUE(QFont().families().contains("Noto Sans CJK TC"));
    const QFont chinese(QStringLiteral("Noto Sans CJK TC"));
    // Stops here if Qt substituted another family, since the coverage check below would then
    // describe the wrong face.
    ASSERT_EQ(QFontInfo(chinese).family(), "Noto Sans CJK TC");
    const QRawFont raw = QRawFont::fromFont(chinese);
    for (QChar c : QStringLiteral("連線設定全螢幕向右拖曳到底以確認")) {
        EXPECT_TRUE(raw.supportsCharacter(c)) << static_cast<int>(c.unicode());
    }
}

}  // namespace
}  // namespace kestrix

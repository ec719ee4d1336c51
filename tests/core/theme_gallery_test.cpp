/*
 * Builds one window holding the shared controls under the dark theme, operates two sliders with
 * mouse events and grabs the result as an image. The theme is applied before any widget is created
 * and the window must be exposed before events are sent to it. The checks cover slider state and
 * the page background; the look of the rest is left to whoever opens the saved picture.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QStyle>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <cstdlib>

#include "core/app_fonts.h"
#include "core/app_logo.h"
#include "core/app_theme.h"
#include "core/fullscreen_toggle_button.h"
#include "core/settings_header.h"
#include "core/settings_input_decoration.h"
#include "core/slide_to_confirm.h"

namespace kestrix {
namespace {

QIcon checkIcon() {
    QPixmap pixmap(36, 36);
    // A new pixmap has undefined contents, so it must be cleared before the tick is painted.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x10, 0x13, 0x1A), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(QPolygonF({QPointF(7, 19), QPointF(15, 27), QPointF(29, 10)}));
    return QIcon(pixmap);
}

QLabel* hudText(const QString& text, const TextStyle& style) {
    auto* label = new QLabel(text);
    label->setFont(style.font);
    // The colour goes through a style sheet, which takes precedence over the palette under an
    // application style sheet. QColor::name() gives #RRGGBB, so any alpha is dropped.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(style.color.name()));
    return label;
}

// Every shared control on the dark theme in one window. With KESTRIX_GALLERY_PNG set, the
// picture is saved there for a person to look at.
TEST(ThemeGalleryTest, RendersEveryControlOnTheDarkTheme) {
    ASSERT_TRUE(registerApplicationFonts());
    // The theme as the application applies it, put back afterwards for the other tests.
    struct ThemeGuard {
        // These initialisers run before the constructor body, so they capture the state from
        // before applyDark. The style is kept by name because QApplication deletes the old style
        // object when another is set.
        QPalette palette = QApplication::palette();
        QString styleSheet = qApp->styleSheet();
        QString style = QApplication::style()->name();
        ThemeGuard() { AppTheme::applyDark(*qApp); }
        // Runs on an early return from a failed ASSERT too. The guard is declared before the
        // gallery, so the widgets are destroyed first and never see the restored theme. The
        // palette comes last because setting a style can reset it.
        ~ThemeGuard() {
            qApp->setStyleSheet(styleSheet);
            QApplication::setStyle(style);
            QApplication::setPalette(palette);
        }
    } theme;
    QWidget gallery;
    gallery.setAutoFillBackground(true);
    gallery.resize(720, 820);

    auto* column = new QVBoxLayout(&gallery);
    column->setContentsMargins(0, 0, 0, 16);
    column->addWidget(new SettingsHeader("取消", QString("編輯連線設定檔"), "確定", checkIcon(), [] {}, false));
    column->addWidget(new SettingsHeader("關閉", std::nullopt, "存檔中…", checkIcon(), [] {}, true));

    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 8, 16, 0);
    body->setSpacing(12);
    column->addLayout(body);

    auto* logos = new QHBoxLayout;
    logos->addWidget(new AppLogo(64));
    logos->addWidget(new AppLogo(28, [] {}));
    logos->addWidget(new QLabel(QStringLiteral("Norvale光學地面站軟體")));
    logos->addStretch();
    logos->addWidget(new FullscreenToggleButton);
    body->addLayout(logos);

    auto* card = new QFrame;
    card->setProperty("card", true);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(16, 16, 16, 16);
    cardLayout->setSpacing(12);
    auto* name = new QLineEdit(QStringLiteral("機庫 UDP"));
    cardLayout->addWidget(new DecoratedField(name, settingsInputDecoration("名稱", true, QString("顯示於連線清單中的名稱"))));
    // 300 is above 255, so the address suits the error text below, which is passed in by hand
    // rather than produced by validation.
    auto* host = new QLineEdit(QStringLiteral("192.168.1.300"));
    cardLayout->addWidget(new DecoratedField(
        host, settingsInputDecoration("IP", false, QString("留空表示所有介面"), QString("IP 格式錯誤（例：192.168.1.10）"))));
    auto* port = new QLineEdit(QStringLiteral("14550"));
    cardLayout->addWidget(new DecoratedField(
        port, settingsInputDecoration("Port", true,
                                      QString("本機監聽的 UDP 連接埠；飛控或數傳會把 MAVLink 封包送到這個連接埠，"
                                              "預設 14550，與 QGroundControl 相同，兩者同時開啟時請改用其他連接埠以免衝突。"))));
    body->addWidget(card);

    const QColor red(0xE5, 0x39, 0x35);
    auto* idle = new SlideToConfirm("滑動以寫入參數", [] {}, red, 44);
    auto* dragged = new SlideToConfirm("滑動以啟動馬達測試", [] {}, red, 44);
    auto* done = new SlideToConfirm("滑動以解鎖調參", [] {}, red, 36);
    body->addWidget(idle);
    body->addWidget(dragged);
    body->addWidget(done);

    auto* hud = new QGridLayout;
    hud->addWidget(hudText("ALT", AppTheme::hudLabel()), 0, 0);
    hud->addWidget(hudText("GS", AppTheme::hudLabel()), 0, 1);
    hud->addWidget(hudText("BAT", AppTheme::hudLabel()), 0, 2);
    hud->addWidget(hudText("0123.4 m", AppTheme::hudValue()), 1, 0);
    hud->addWidget(hudText("1111.1 m/s", AppTheme::hudValue()), 1, 1);
    hud->addWidget(hudText("88.8 %", AppTheme::hudValue()), 1, 2);
    body->addLayout(hud);

    auto* swatches = new QHBoxLayout;
    // Ids 1 to 8 cover all eight remainders, with 8 taking the colour of 0.
    for (int id = 1; id <= 8; ++id) {
        auto* chip = new QLabel(QStringLiteral("#%1").arg(id));
        chip->setAlignment(Qt::AlignCenter);
        chip->setFixedSize(56, 24);
        chip->setStyleSheet(QStringLiteral("background: %1; color: #10131A; border-radius: 12px;")
                                .arg(AppTheme::vehicleColor(id).name()));
        swatches->addWidget(chip);
    }
    swatches->addStretch();
    body->addLayout(swatches);
    body->addStretch();

    gallery.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&gallery));

    // Drag one control part of the way and confirm another, as an operator would.
    QWindow* window = gallery.windowHandle();
    // Events go to the window, so the knob's centre is mapped to gallery coordinates first.
    // Without release the button stays down and the knob stays where it was dragged.
    const auto dragBy = [window, &gallery](SlideToConfirm* slide, int dx, bool release) {
        const QPoint start = slide->mapTo(&gallery, slide->knob()->geometry().center());
        QTest::mousePress(window, Qt::LeftButton, {}, start);
        QTest::mouseMove(window, start + QPoint(dx, 0));
        if (release) {
            QTest::mouseRelease(window, Qt::LeftButton, {}, start + QPoint(dx, 0));
        }
    };
    // The full width is more than the track's travel, so progress stops at 1.0 and the release
    // confirms. This drag must finish before the next one, which leaves the button held.
    dragBy(done, done->width(), true);
    // Left unreleased because letting go short of the threshold would send the knob back to the
    // start before the picture is taken. At a width of 688 px, 229 of 644 px of travel is about
    // 0.36, above the 0.2 checked below.
    dragBy(dragged, dragged->width() / 3, false);
    ASSERT_TRUE(done->isConfirmed());
    ASSERT_GT(dragged->progress(), 0.2);

    // The pixel checked below lies in the 16 px bottom margin, where no control is laid out.
    const QImage image = gallery.grab().toImage();
    ASSERT_FALSE(image.isNull());
    // The page background shows through where nothing is drawn.
    EXPECT_EQ(image.pixelColor(image.width() - 2, image.height() - 2).rgba(), AppTheme::kPageBackground);
    // Without the variable only the saving is skipped; the checks above still run.
    if (const char* path = std::getenv("KESTRIX_GALLERY_PNG")) {
        EXPECT_TRUE(image.save(QString::fromLocal8Bit(path)));
    }
    // Ends the drag left open above, so no button is still held when the next test starts.
    QTest::mouseRelease(window, Qt::LeftButton);
}

}  // namespace
}  // namespace kestrix

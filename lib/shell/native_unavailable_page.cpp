/*
 * Builds the page shown in place of the monitoring screens when the native core fails to open. An
 * app bar sits on top, and below it a centred column of limited width holds an icon with a
 * headline, the failure's own message and fixed help text. Everything is laid out once in the
 * constructor and nothing updates afterwards. Small local helpers draw the icon and make the
 * wrapped labels.
 */
#include "shell/native_unavailable_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/app_theme.h"
#include "core/fullscreen_toggle_button.h"
#include "shell/page_app_bar.h"

namespace kestrix {

namespace {

// Laid out as ARGB: the leading FF is full opacity, which is why the pen colour is made with
// fromRgba.
constexpr QRgb kRed = 0xFFE53935;

// A broken chain link with a slash through it.
class LinkOffIcon : public QWidget {
  public:
    explicit LinkOffIcon(QWidget* parent = nullptr) : QWidget(parent) { setFixedSize(28, 28); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The path is drawn on a 24-unit grid and scaled to the widget: 28 / 24 is about 1.17, so
        // the 2-unit pen comes out about 2.3 pixels wide.
        const qreal s = width() / 24.0;
        painter.scale(s, s);
        QPen pen(QColor::fromRgba(kRed), 2.0);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        // Left half of the link, open towards the middle.
        QPainterPath left;
        left.moveTo(9, 7);
        left.lineTo(7, 7);
        // Qt arc angles start at three o'clock and run anticlockwise. From 90 degrees the arc
        // begins at (7, 7), where the last line ended, passes x = 2 and ends at (7, 17).
        left.arcTo(QRectF(2, 7, 10, 10), 90, 180);
        left.lineTo(9, 17);
        painter.drawPath(left);
        // Right half.
        QPainterPath right;
        right.moveTo(15, 7);
        right.lineTo(17, 7);
        // The negative sweep runs clockwise, mirroring the left half: from (17, 7) through x = 22
        // to (17, 17).
        right.arcTo(QRectF(12, 7, 10, 10), 90, -180);
        right.lineTo(15, 17);
        painter.drawPath(right);
        painter.drawLine(QPointF(3, 3), QPointF(21, 21));
    }
};

// Word wrap lets long text grow downwards instead of forcing the column wider.
QLabel* textLabel(const QString& text, int pixelSize, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    label->setWordWrap(true);
    return label;
}

}  // namespace

NativeUnavailablePage::NativeUnavailablePage(Failure failure, QWidget* parent)
    : QWidget(parent), _failure(std::move(failure)) {
    setObjectName(QStringLiteral("nativeUnavailablePage"));
    // A plain child widget does not fill its background by itself; this makes it paint the
    // palette's Window colour set below.
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor::fromRgba(AppTheme::kPageBackground));
    setPalette(background);

    // Made without a parent: the app bar's layout takes it over when it is added there.
    auto* fullscreen = new FullscreenToggleButton;
    fullscreen->setObjectName(QStringLiteral("fullscreenToggle"));
    auto* appBar =
        new PageAppBar(PageAppBar::titleText(QStringLiteral("原生核心無法載入")), {fullscreen}, this);

    auto* content = new QWidget(this);
    content->setMaximumWidth(kMaxContentWidth);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* headline = new QHBoxLayout;
    headline->setSpacing(12);
    headline->addWidget(new LinkOffIcon(content));
    QLabel* title = textLabel(QStringLiteral("vantrel 尚未就緒"), 22, content);
    title->setObjectName(QStringLiteral("unavailableTitle"));
    headline->addWidget(title, 1);
    column->addLayout(headline);
    column->addSpacing(16);

    QLabel* message = textLabel(_failure.message, 14, content);
    message->setObjectName(QStringLiteral("failureMessage"));
    // With the default automatic format, a message that happens to look like markup would be
    // rendered as rich text instead of shown literally.
    message->setTextFormat(Qt::PlainText);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    message->setCursor(Qt::IBeamCursor);
    column->addWidget(message);
    column->addSpacing(24);

    QLabel* heading = textLabel(QStringLiteral("常見原因與處理"), 16, content);
    QFont headingFont = heading->font();
    headingFont.setWeight(QFont::Medium);
    heading->setFont(headingFont);
    column->addWidget(heading);
    column->addSpacing(8);

    QLabel* help = textLabel(helpText(), 12, content);
    help->setObjectName(QStringLiteral("helpText"));
    // Plain text keeps the line breaks and the indentation of the commands.
    help->setTextFormat(Qt::PlainText);
    column->addWidget(help);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(24, 24, 24, 24);
    body->addStretch(1);
    // The large stretch gives the column nearly all the width until it reaches its maximum, then
    // the side stretches share the rest. In a 1000-pixel page, 952 remain inside the margins, the
    // column takes 640 and each side gets 156.
    body->addWidget(content, 100, Qt::AlignVCenter);
    body->addStretch(1);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(appBar);
    page->addLayout(body, 1);
}

QString NativeUnavailablePage::helpText() {
    return QStringLiteral(
        "1. 尚未編譯原生核心。在原始碼根目錄建置：\n"
        "    bash scripts/build vantrel\n"
        "    bash scripts/build（建置全部，含 kestrix_app）\n"
        "\n"
        "2. ABI major 不符。執行檔旁的 libvantrel.so 來自另一次建置，與本次建置的版本不一致；"
        "以同一份原始碼重新建置兩者（bash scripts/build）。\n"
        "\n"
        "3. 動態函式庫不在搜尋路徑。libvantrel.so 需與執行檔 kestrix_app 同目錄（rpath $ORIGIN）。");
}

}  // namespace kestrix

/*
 * A centred, word-wrapping label with a 12-pixel font, whose text and colour are replaced
 * together.
 */
#include "video/live_video_message.h"

namespace kestrix {

LiveVideoMessage::LiveVideoMessage(const QString& text, std::optional<QColor> color, QWidget* parent)
    : QLabel(parent) {
    setObjectName(QStringLiteral("live-video-message"));
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setContentsMargins(12, 12, 12, 12);
    QFont small = font();
    small.setPixelSize(12);
    setFont(small);
    setMessage(text, color);
}

void LiveVideoMessage::setMessage(const QString& text, std::optional<QColor> color) {
    setText(text);
    // HexArgb keeps the alpha, so the default colour is written as #ff8bafc9. Each call replaces
    // the whole style sheet.
    setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                      .arg(color.value_or(QColor::fromRgba(kDefaultColor)).name(QColor::HexArgb)));
}

}  // namespace kestrix

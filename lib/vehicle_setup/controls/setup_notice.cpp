/*
 * Lays out a warning sign and a wrapping label in one row on a tinted frame, all fixed at
 * construction.
 */
#include "vehicle_setup/controls/setup_notice.h"

#include <QHBoxLayout>
#include <QLabel>

namespace kestrix {

SetupNotice::SetupNotice(QColor color, const QString& text, QWidget* parent) : QFrame(parent), _text(text) {
    setObjectName("setupNotice");
    QColor back = color;
    back.setAlphaF(0.15);
    // The id selector keeps the tint off the child labels, and HexArgb carries the alpha that a
    // plain name() would drop.
    setStyleSheet(QStringLiteral("#setupNotice { background: %1; }").arg(back.name(QColor::HexArgb)));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setSpacing(8);
    auto* sign = new QLabel(QStringLiteral("⚠"), this);
    sign->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    layout->addWidget(sign, 0, Qt::AlignTop);
    auto* label = new QLabel(text, this);
    label->setObjectName("noticeText");
    label->setWordWrap(true);
    layout->addWidget(label, 1);
}

}  // namespace kestrix

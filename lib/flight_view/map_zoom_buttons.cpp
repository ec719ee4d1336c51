#include "flight_view/map_zoom_buttons.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace kestrix {

namespace {

QToolButton* zoomButton(const QString& text, const QString& tip, const QString& name,
                        std::function<void()> action, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(tip);
    button->setFixedSize(36, 36);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("QToolButton { color: white; font-size: 20px; font-weight: bold; border: 1px solid "
                       "rgba(0, 212, 255, 90);"
                       " border-radius: 4px; background: rgba(16, 19, 26, 220); }"
                       "QToolButton:hover { background: rgba(40, 48, 62, 235); }"
                       "QToolButton:pressed { background: rgba(0, 212, 255, 90); }"));
    QObject::connect(button, &QToolButton::clicked, parent, [action = std::move(action)] {
        auto run = action;
        run();
    });
    return button;
}

}  // namespace

MapZoomButtons::MapZoomButtons(std::function<void()> onZoomIn, std::function<void()> onZoomOut,
                               QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("map-zoom-buttons"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    _in = zoomButton(QStringLiteral("+"), QStringLiteral("放大"), QStringLiteral("zoom-in"),
                     std::move(onZoomIn), this);
    _out = zoomButton(QStringLiteral("−"), QStringLiteral("縮小"), QStringLiteral("zoom-out"),
                      std::move(onZoomOut), this);
    column->addWidget(_in);
    column->addWidget(_out);
    adjustSize();
}

}  // namespace kestrix

/*
 * Builds a small panel of two stacked buttons that pass their clicks to callbacks from the caller;
 * it holds no zoom value itself. The buttons and the divider are children of the panel, which
 * deletes them with itself.
 */
#include "flight_view/map_zoom_buttons.h"

#include <QFrame>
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
        QStringLiteral("QToolButton { color: white; font-size: 20px; font-weight: bold; border: none;"
                       " border-radius: 5px; background: transparent; }"
                       "QToolButton:hover { background: rgba(255, 255, 255, 30); }"
                       "QToolButton:pressed { background: rgba(0, 212, 255, 90); }"));
    // The panel is the connection's context object, so the connection ends with it. The click runs
    // a local copy of the callback, which stays valid until the call returns. The callback must
    // not be empty, because calling an empty std::function throws.
    QObject::connect(button, &QToolButton::clicked, parent, [action = std::move(action)] {
        auto run = action;
        run();
    });
    return button;
}

}  // namespace

MapZoomButtons::MapZoomButtons(std::function<void()> onZoomIn, std::function<void()> onZoomOut,
                               QWidget* parent)
    : MapControlPanel(parent) {
    setObjectName(QStringLiteral("map-zoom-buttons"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(3, 3, 3, 3);
    column->setSpacing(2);
    _in = zoomButton(QStringLiteral("+"), QStringLiteral("放大"), QStringLiteral("zoom-in"),
                     std::move(onZoomIn), this);
    _out = zoomButton(QStringLiteral("−"), QStringLiteral("縮小"), QStringLiteral("zoom-out"),
                      std::move(onZoomOut), this);
    auto* divider = new QFrame(this);
    divider->setObjectName(QStringLiteral("zoom-divider"));
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 50); border: none;"));
    column->addWidget(_in);
    column->addWidget(divider);
    column->addWidget(_out);
    // The layout needs 3 + 36 + 3 = 42 px across and 3 + 36 + 2 + 1 + 2 + 36 + 3 = 83 px down.
    adjustSize();
}

}  // namespace kestrix

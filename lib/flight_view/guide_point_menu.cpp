/*
 * Builds a small vertical menu whose entries run the callbacks passed to the constructor. The
 * first two entries appear only if their callback is set, while the cancel entry is there in
 * either case; the resulting button count fixes the widget's height and the number of dividers.
 * Presses on a button, seen through an event filter, and presses beside one both report their
 * global position to the pointer callback.
 */
#include "flight_view/guide_point_menu.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/status_colors.h"

namespace kestrix {

using namespace status_colors;

namespace {

QPushButton* menuButton(const QString& text, const QString& name, std::function<void()> action,
                        QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    // One pixel short, so that with the layout's 1 px spacing each button takes up kButtonHeight
    // and leaves a gap for the divider.
    button->setFixedHeight(GuidePointMenu::kButtonHeight - 1);
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: white; font-size: 14px; padding: 8px 12px;"
                       " border: none; background: transparent; text-align: left; }"
                       "QPushButton:hover { background: rgba(255, 224, 0, 40); }"));
    QObject::connect(button, &QPushButton::clicked, parent, [action = std::move(action)] {
        // The local copy keeps the callback alive for the whole call, even if it closes the menu
        // that holds this connection.
        auto run = action;
        run();
    });
    return button;
}

}  // namespace

GuidePointMenu::GuidePointMenu(std::function<void()> onFly, std::function<void()> onRecon,
                               std::function<void()> onCancel, std::function<void(QPointF)> onPointerDown,
                               QWidget* parent)
    : QWidget(parent), _onPointerDown(std::move(onPointerDown)) {
    setObjectName(QStringLiteral("guide-point-menu"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    auto add = [&](const QString& text, const QString& name, std::function<void()> action) {
        QPushButton* button = menuButton(text, name, std::move(action), this);
        // A button consumes a left press itself, so the menu's own mousePressEvent would not hear
        // of it.
        button->installEventFilter(this);
        column->addWidget(button);
        ++_buttons;
    };
    if (onFly) add(QStringLiteral("飛行到此"), QStringLiteral("guide-fly"), std::move(onFly));
    if (onRecon) add(QStringLiteral("偵察"), QStringLiteral("guide-recon"), std::move(onRecon));
    add(QStringLiteral("取消"), QStringLiteral("guide-cancel"), std::move(onCancel));
    setFixedSize(kWidth, kButtonHeight * _buttons);
}

bool GuidePointMenu::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && _onPointerDown) {
        _onPointerDown(static_cast<QMouseEvent*>(event)->globalPosition());
    }
    // The event is only observed: returning true here would swallow the press, and the button
    // would not click.
    return QWidget::eventFilter(watched, event);
}

void GuidePointMenu::mousePressEvent(QMouseEvent* event) {
    // A press between the buttons stays on the menu too.
    if (_onPointerDown) _onPointerDown(event->globalPosition());
    // Keeps the press from travelling on to the parent widget.
    event->accept();
}

void GuidePointMenu::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(withOpacity(kPage, 0.94));
    painter.setPen(QPen(color(kYellow), 1.5));
    // The inset is half the 1.5 px pen, so the whole border lies inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 4.0, 4.0);
    painter.setPen(QPen(color(kYellow), 1.0));
    for (int i = 1; i < _buttons; ++i) {
        // The middle of the free pixel row between two buttons: button i ends at i * kButtonHeight
        // - 1 and the next starts at i * kButtonHeight. Drawn anywhere else, the line could be
        // covered by a button, as children paint over their parent.
        const double y = i * kButtonHeight - 0.5;
        painter.drawLine(QPointF(1.5, y), QPointF(width() - 1.5, y));
    }
}

}  // namespace kestrix

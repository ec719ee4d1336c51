#include "telemetry/message_panel.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

#include "core/app_theme.h"
#include "flight_view/status_colors.h"
#include "telemetry/alert_css.h"
#include "telemetry/alert_icons.h"
#include "telemetry/ask_ai_button.h"

namespace kestrix {

using namespace status_colors;

namespace {

constexpr int kLevelBar = 3;
const QString kCopyTooltip = QStringLiteral("點擊複製");
const QString kCopied = QStringLiteral("已複製訊息內容");

QLabel* levelBadge(MessageLevel level, QWidget* parent) {
    const QColor tint = messageLevelColor(level);
    auto* badge = new QLabel(messageLevelText(level), parent);
    badge->setObjectName(QStringLiteral("levelBadge"));
    badge->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3; border-radius: 4px;"
                                        " padding: 0px 6px; font-size: 11px; font-weight: bold; }")
                             .arg(cssRgba(tint), cssRgba(withOpacity(tint, 0.15)), cssRgba(withOpacity(tint, 0.6))));
    return badge;
}

QLabel* smallLabel(const QString& text, const QColor& color, int pixelSize, bool bold, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

}  // namespace

MessageTile::MessageTile(VehicleMessage message, AskAiAction onAskAi, ShowSnack showSnack, Clock& clock,
                         QWidget* parent)
    : QWidget(parent), _message(std::move(message)), _showSnack(std::move(showSnack)), _clock(clock) {
    setObjectName(QStringLiteral("messageTile-%1").arg(_message.id));
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    const QColor tint = messageLevelColor(_message.level);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kLevelBar + 11, 10, 12, 10);
    column->setSpacing(6);

    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(levelBadge(_message.level, this));
    auto* time = smallLabel(formatMessageTime(_message.time), color(kMuted), 12, false, this);
    time->setObjectName(QStringLiteral("messageTime"));
    head->addWidget(time);
    head->addStretch(1);
    auto* vehicle = smallLabel(QStringLiteral("機 #%1").arg(_message.systemId), AppTheme::vehicleColor(_message.systemId),
                               12, true, this);
    vehicle->setObjectName(QStringLiteral("messageVehicle"));
    head->addWidget(vehicle);
    column->addLayout(head);

    auto* body = new QHBoxLayout;
    body->setSpacing(8);
    auto* text = smallLabel(_message.text, tint, 14, false, this);
    text->setObjectName(QStringLiteral("messageText"));
    text->setWordWrap(true);
    text->setTextFormat(Qt::PlainText);
    body->addWidget(text, 1);
    if (_message.level == MessageLevel::error) {
        std::function<void()> ask;
        if (onAskAi) ask = [onAskAi = std::move(onAskAi), message = _message] { onAskAi(message); };
        _askAi = new AskAiButton(std::move(ask), this);
        body->addWidget(_askAi, 0, Qt::AlignTop);
    }
    column->addLayout(body);
}

void MessageTile::copy() {
    QGuiApplication::clipboard()->setText(_message.text);
    if (_showSnack) _showSnack(kCopied, kCopiedDuration);
}

bool MessageTile::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::ToolTip:
            return true;  // the copy hint has its own delay
        case QEvent::HoverEnter:
        case QEvent::HoverMove:
            hovered(static_cast<QHoverEvent*>(event)->position().toPoint());
            break;
        case QEvent::HoverLeave:
            _tooltipTimer.cancel();
            break;
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                event->accept();
                return true;
            }
            break;
        default:
            break;
    }
    return QWidget::event(event);
}

void MessageTile::hovered(const QPoint& position) {
    const QWidget* under = childAt(position);
    if (_askAi && under && (under == _askAi || _askAi->isAncestorOf(under))) {
        _tooltipTimer.cancel();
        return;
    }
    if (_tooltipTimer.isActive()) return;
    _tooltipTimer = _clock.singleShot(kTooltipDelay, [this] {
        if (underMouse()) QToolTip::showText(QCursor::pos(), kCopyTooltip, this);
    });
}

void MessageTile::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        copy();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void MessageTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, kLevelBar, height()), messageLevelColor(_message.level));
}

MessagePanel::MessagePanel(std::shared_ptr<MessagesHolder> messages, AskAiAction onAskAi, ShowSnack showSnack,
                           std::function<void()> onCloseRequested, Clock& clock, QWidget* parent)
    : QFrame(parent),
      _messages(std::move(messages)),
      _onAskAi(std::move(onAskAi)),
      _showSnack(std::move(showSnack)),
      _onCloseRequested(std::move(onCloseRequested)),
      _clock(clock) {
    setObjectName(QStringLiteral("messagePanel"));
    setFixedWidth(kWidth);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("#messagePanel { background: %1; border: 1px solid %2; border-radius: 8px; }")
                      .arg(cssRgba(color(kPanel)), cssRgba(color(kPanelBorder))));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 10, 8, 10);
    _title = smallLabel(QString(), Qt::white, 16, true, this);
    _title->setObjectName(QStringLiteral("messagePanelTitle"));
    header->addWidget(_title, 1);
    _clear = new QPushButton(QStringLiteral("清除全部"), this);
    _clear->setObjectName(QStringLiteral("clearMessages"));
    _clear->setFlat(true);
    _clear->setIconSize(QSize(18, 18));
    _clear->setCursor(Qt::PointingHandCursor);
    _clear->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 4px 8px; }"
                                         "QPushButton:disabled { color: %2; }"
                                         "QPushButton:hover { background: %3; border-radius: 6px; }")
                              .arg(cssRgba(color(kCyan)), cssRgba(withOpacity(kMuted, 0.5)),
                                   cssRgba(withOpacity(kCyan, 0.1))));
    connect(_clear, &QPushButton::clicked, this, [this] { _messages->add(MessagesCleared{}); });
    header->addWidget(_clear);
    column->addLayout(header);

    auto* divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(cssRgba(color(kPanelBorder))));
    column->addWidget(divider);

    _empty = smallLabel(QStringLiteral("目前沒有訊息"), color(kMuted), 14, false, this);
    _empty->setObjectName(QStringLiteral("noMessages"));
    _empty->setAlignment(Qt::AlignCenter);
    _empty->setContentsMargins(0, 28, 0, 28);
    column->addWidget(_empty);

    _scroll = new QScrollArea(this);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    _list = new QWidget;
    _list->setObjectName(QStringLiteral("messageList"));
    _listLayout = new QVBoxLayout(_list);
    _listLayout->setContentsMargins(0, 0, 0, 0);
    _listLayout->setSpacing(0);
    _scroll->setWidget(_list);
    column->addWidget(_scroll);

    render(_messages->state());
    _subscription = _messages->stream().listen([this](const MessagesState& state) { render(state); });
}

QString MessagePanel::title() const { return _title->text(); }

QList<MessageTile*> MessagePanel::tiles() const {
    QList<MessageTile*> ordered;
    for (int i = 0; i < _listLayout->count(); ++i) {
        if (auto* tile = qobject_cast<MessageTile*>(_listLayout->itemAt(i)->widget())) ordered.append(tile);
    }
    return ordered;
}

void MessagePanel::render(const MessagesState& state) {
    const auto& messages = state.messages;
    _title->setText(messages.empty() ? QStringLiteral("訊息") : QStringLiteral("訊息（%1）").arg(messages.size()));
    _clear->setEnabled(!messages.empty());
    _clear->setIcon(alertIcon(AlertIcon::sweep, _clear->isEnabled() ? color(kCyan) : withOpacity(kMuted, 0.5), 18));

    // Tiles are kept by message id, so a new message adds one tile instead of rebuilding all.
    while (QLayoutItem* item = _listLayout->takeAt(0)) delete item;
    qDeleteAll(_dividers);
    _dividers.clear();
    std::map<int, MessageTile*> kept;
    for (const VehicleMessage& message : messages) {
        MessageTile* tile = nullptr;
        if (auto it = _tiles.find(message.id); it != _tiles.end() && it->second->message() == message) {
            tile = it->second;
            _tiles.erase(it);
        } else {
            AskAiAction ask = message.level == MessageLevel::error ? _onAskAi : AskAiAction{};
            tile = new MessageTile(message, std::move(ask), _showSnack, _clock, _list);
        }
        if (!kept.empty()) {
            auto* divider = new QFrame(_list);
            divider->setFixedHeight(1);
            divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(cssRgba(color(kPanelBorder))));
            _listLayout->addWidget(divider);
            _dividers.push_back(divider);
        }
        _listLayout->addWidget(tile);
        kept.emplace(message.id, tile);
    }
    for (auto& [id, tile] : _tiles) delete tile;
    _tiles = std::move(kept);

    _empty->setVisible(messages.empty());
    _scroll->setVisible(!messages.empty());
    fitHeight();
}

void MessagePanel::fitHeight() {
    if (!_tiles.empty()) {
        const int content = _listLayout->totalHeightForWidth(kWidth - 2);
        _scroll->setFixedHeight(std::min(std::max(content, 0), kMaxListHeight));
    }
    adjustSize();
}

void MessagePanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        if (_onCloseRequested) _onCloseRequested();
        event->accept();
        return;
    }
    QFrame::keyPressEvent(event);
}

}  // namespace kestrix

/*
 * Builds a framed column of title, clear button, list and empty note, and refreshes it from a
 * shared message state. The constructor creates the widgets, renders the current state and then
 * listens for later ones. Each state passes through render, which also resizes the panel. Clearing
 * goes the same way round: the button only adds an event, and the list empties once the resulting
 * state comes back.
 */
#include "telemetry/message_panel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/css_color.h"
#include "core/status_colors.h"
#include "telemetry/alert_icons.h"
#include "telemetry/alert_text.h"

namespace kestrix {

using namespace status_colors;

MessagePanel::MessagePanel(std::shared_ptr<MessagesHolder> messages, AskAiAction onAskAi, ShowSnack showSnack,
                           std::function<void()> onCloseRequested, Clock& clock, QWidget* parent)
    : QFrame(parent), _messages(std::move(messages)), _onCloseRequested(std::move(onCloseRequested)) {
    setObjectName(QStringLiteral("messagePanel"));
    setFixedWidth(kWidth);
    // Lets the panel take the keyboard focus, which it needs for Escape to reach keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    setStyleSheet(
        QStringLiteral("#messagePanel { background: %1; border: 1px solid %2; border-radius: 8px; }")
            .arg(cssRgba(color(kPanel)), cssRgba(color(kPanelBorder))));

    auto* column = new QVBoxLayout(this);
    // Leaves room for the 1 pixel border, so the children do not paint over it; the list is 2
    // narrower than the panel for the same reason.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 10, 8, 10);
    _title = coloredLabel(QString(), Qt::white, 16, true, this);
    _title->setObjectName(QStringLiteral("messagePanelTitle"));
    header->addWidget(_title, 1);
    _clear = new QPushButton(QStringLiteral("清除全部"), this);
    _clear->setObjectName(QStringLiteral("clearMessages"));
    _clear->setIconSize(QSize(18, 18));
    _clear->setCursor(Qt::PointingHandCursor);
    _clear->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 4px 8px; }"
                       "QPushButton:disabled { color: %2; }"
                       "QPushButton:hover { background: %3; border-radius: 6px; }")
            .arg(cssRgba(color(kCyan)), cssRgba(withOpacity(kMuted, 0.5)), cssRgba(withOpacity(kCyan, 0.1))));
    connect(_clear, &QPushButton::clicked, this, [this] { _messages->add(MessagesCleared{}); });
    header->addWidget(_clear);
    column->addLayout(header);

    auto* divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(cssRgba(color(kPanelBorder))));
    column->addWidget(divider);

    _empty = coloredLabel(QStringLiteral("目前沒有訊息"), color(kMuted), 14, false, this);
    _empty->setObjectName(QStringLiteral("noMessages"));
    _empty->setAlignment(Qt::AlignCenter);
    _empty->setMargin(28);
    column->addWidget(_empty);

    _list = new MessageListView(std::move(onAskAi), std::move(showSnack), clock, this);
    _list->setFixedWidth(kWidth - 2);
    _list->setStyleSheet(QStringLiteral("QAbstractScrollArea { background: transparent; }"));
    column->addWidget(_list);

    // Must follow the creation of all the child widgets, since render uses them without checks.
    render(_messages->state());
    _subscription = _messages->stream().listen([this](const MessagesState& state) { render(state); });
}

QString MessagePanel::title() const { return _title->text(); }

// Applies a state to the widgets. The order matters: the list needs its new messages before its
// height can be asked for, and the panel can adjust its size only after the visibility is settled.
void MessagePanel::render(const MessagesState& state) {
    const auto& messages = state.messages;
    _title->setText(messages.empty() ? QStringLiteral("訊息")
                                     : QStringLiteral("訊息（%1）").arg(messages.size()));
    _clear->setEnabled(!messages.empty());
    // The style sheet colours only the button's text, so the icon is made again in the matching
    // colour. It reads isEnabled, so it has to come after setEnabled.
    _clear->setIcon(
        alertIcon(AlertIcon::sweep, _clear->isEnabled() ? color(kCyan) : withOpacity(kMuted, 0.5), 18));
    _list->setMessages(messages);
    // Two rows of 66 need 133 and are shown whole; ten need 669, so the list stops at 480 and
    // scrolls.
    _list->setFixedHeight(std::min(_list->contentHeight(), kMaxListHeight));
    _empty->setVisible(messages.empty());
    _list->setVisible(!messages.empty());
    // Children just shown or hidden: the layout's cached size is stale until it is redone.
    layout()->invalidate();
    layout()->activate();
    adjustSize();
}

void MessagePanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // The callback may close the panel but must not delete it outright, as this handler is
        // still running; the bell hides it and uses deleteLater.
        if (_onCloseRequested) _onCloseRequested();
        event->accept();
        return;
    }
    QFrame::keyPressEvent(event);
}

}  // namespace kestrix

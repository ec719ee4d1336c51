/*
 * Lays out, paints and hit-tests a scrolling column of messages without a widget per row.
 * setMessages stores a copy, and relayout turns cached text heights into row tops. rowRect
 * combines those tops with the scroll position, and painting, hovering and clicking all go through
 * it, so the area drawn is also the area that reacts. Mouse events arrive in viewportEvent, which
 * remembers a press and acts on a release that matches it.
 */
#include "telemetry/message_list_view.h"

#include <QClipboard>
#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>

#include "core/app_theme.h"
#include "core/status_colors.h"
#include "telemetry/alert_text.h"
#include "telemetry/ask_ai_button.h"
#include "telemetry/message_text_layout.h"

namespace kestrix {

using namespace status_colors;

namespace {

constexpr int kBar = 3;
// The text starts 14 pixels in: the 3 of the bar and a gap of 11.
constexpr int kLeft = kBar + 11;
constexpr int kRight = 12;
constexpr int kTop = 10;
constexpr int kBottom = 10;
constexpr int kHeadHeight = 20;
constexpr int kLineGap = 6;
constexpr int kDivider = 1;
constexpr int kAiGap = 8;
const QString kCopyHint = QStringLiteral("點擊複製");
const QString kCopied = QStringLiteral("已複製訊息內容");

}  // namespace

MessageListView::MessageListView(AskAiAction onAskAi, ShowSnack showSnack, Clock& clock, QWidget* parent)
    : QAbstractScrollArea(parent),
      _onAskAi(std::move(onAskAi)),
      _showSnack(std::move(showSnack)),
      _clock(clock) {
    setObjectName(QStringLiteral("messageList"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without tracking, moves would arrive only while a button is held and hovering would not
    // work.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::PointingHandCursor);
    verticalScrollBar()->setSingleStep(24);
}

void MessageListView::setMessages(const std::vector<VehicleMessage>& messages) {
    _messages = messages;
    // Forget the measurements of messages no longer listed.
    for (auto& [width, heights] : _textHeights) {
        // Pruning waits until a cache is well over the list size, so it does not run on each new
        // message: with 500 rows it starts at 1017 entries.
        if (heights.size() <= _messages.size() * 2 + 16) continue;
        std::unordered_map<int, int> kept;
        for (const VehicleMessage& m : _messages) {
            if (auto it = heights.find(m.id); it != heights.end()) kept.insert(*it);
        }
        heights = std::move(kept);
    }
    // Row indices may now mean other messages, so a press begun before the change must not
    // complete on a different one.
    _pressedRow = -1;
    relayout();
}

// Measures a row's text once per width and message id, then adds the fixed parts. The lookup
// relies on an id keeping its text and level. Callers pass a valid index.
int MessageListView::rowHeight(std::size_t index, int width) const {
    const VehicleMessage& message = _messages[index];
    // Two widths in use at most: with and without the scroll bar.
    if (!_textHeights.contains(width) && _textHeights.size() >= 2) _textHeights.clear();
    auto& heights = _textHeights[width];
    auto it = heights.find(message.id);
    if (it == heights.end()) {
        // A row 418 wide leaves 418 - 14 - 12 = 392 for the text; an error row also gives up the
        // button's width and the gap. paintRow must arrive at the same width, or the text would
        // wrap differently from what was measured.
        int textWidth = width - kLeft - kRight;
        if (message.level == MessageLevel::error)
            textWidth -= AskAiButton::paintedSize(font()).width() + kAiGap;
        const int height = wrappedTextHeight(sizedFont(font(), 14, false), message.text, std::max(textWidth, 1));
        it = heights.emplace(message.id, height).first;
    }
    int line = it->second;
    // Keeps a short error text from making the row lower than its button.
    if (message.level == MessageLevel::error)
        line = std::max(line, AskAiButton::paintedSize(font()).height());
    // A text 20 high gives a row of 10 + 20 + 6 + 20 + 10 = 66.
    return kTop + kHeadHeight + kLineGap + line + kBottom;
}

void MessageListView::relayout() {
    // Until it is on screen the viewport has no size of its own yet.
    _rowWidth = isVisible() ? viewport()->width() : maximumViewportSize().width();
    _tops.resize(_messages.size());
    int y = 0;
    for (std::size_t i = 0; i < _messages.size(); ++i) {
        // Dividers lie between rows and belong to neither: two rows of 66 get tops 0 and 67 and a
        // total of 133.
        if (i > 0) y += kDivider;
        _tops[i] = y;
        y += rowHeight(i, _rowWidth);
    }
    _total = y;
    verticalScrollBar()->setPageStep(viewport()->height());
    // If this range brings up the scroll bar, the viewport narrows and resizeEvent runs the layout
    // again at the new width. The lower bound of 0 covers a list shorter than the viewport.
    verticalScrollBar()->setRange(0, std::max(0, _total - viewport()->height()));
    viewport()->update();
}

// Adds up the row heights directly instead of reading _total, which may belong to the narrower
// layout beside a scroll bar.
int MessageListView::contentHeight() const {
    // As laid out without a scroll bar, which is how it is shown whenever it fits.
    const int width = maximumViewportSize().width();
    int total = 0;
    for (std::size_t i = 0; i < _messages.size(); ++i) total += rowHeight(i, width) + (i > 0 ? kDivider : 0);
    return total;
}

// Gives an empty rectangle for an index out of range. The height comes from the next row's top
// less the divider, or from _total for the last row, so nothing is measured again here.
QRect MessageListView::rowRect(int index) const {
    if (index < 0 || index >= count()) return {};
    const auto i = static_cast<std::size_t>(index);
    const int bottom = i + 1 < _tops.size() ? _tops[i + 1] - kDivider : _total;
    return QRect(0, _tops[i] - verticalScrollBar()->value(), _rowWidth, bottom - _tops[i]);
}

std::optional<QRect> MessageListView::askAiRect(int index) const {
    if (index < 0 || index >= count() || messageAt(index).level != MessageLevel::error) return std::nullopt;
    const QRect row = rowRect(index);
    const QSize size = AskAiButton::paintedSize(font());
    // QRect::right() is the last pixel inside the row, hence the + 1 before the margin is taken
    // off.
    return QRect(row.right() + 1 - kRight - size.width(), row.top() + kTop + kHeadHeight + kLineGap,
                 size.width(), size.height());
}

int MessageListView::rowAt(int y) const {
    const int contentY = y + verticalScrollBar()->value();
    // Finds the first top below the point; the row before it is the candidate. With tops 0 and 67,
    // content position 66 selects row 0, whose rectangle ends at 65, so the divider yields -1, as
    // does the space after the last row.
    auto it = std::upper_bound(_tops.begin(), _tops.end(), contentY);
    if (it == _tops.begin()) return -1;
    const int index = static_cast<int>(std::distance(_tops.begin(), it)) - 1;
    return rowRect(index).contains(QPoint(0, y)) ? index : -1;
}

bool MessageListView::overAskAi(int row, const QPoint& position) const {
    const auto rect = askAiRect(row);
    return rect && rect->contains(position);
}

void MessageListView::copy(int index) {
    if (index < 0 || index >= count()) return;
    QGuiApplication::clipboard()->setText(messageAt(index).text);
    if (_showSnack) _showSnack(kCopied, kCopiedDuration);
}

// Tracks the row under the pointer and whether the pointer is on its AI button. Nothing happens
// until one of the two changes, so moving within a row does not restart the hint delay.
void MessageListView::hover(const QPoint& position) {
    const int row = rowAt(position.y());
    const bool onAi = row >= 0 && overAskAi(row, position);
    if (row == _hoveredRow && onAi == _hoveredAi) return;
    const bool repaint = onAi != _hoveredAi || row != _hoveredRow;
    _hoveredRow = row;
    _hoveredAi = onAi;
    // The arrow marks places where a click does nothing: outside the rows and on a disabled AI
    // button.
    viewport()->setCursor(row < 0 || (onAi && !_onAskAi) ? Qt::ArrowCursor : Qt::PointingHandCursor);
    _tooltipTimer.cancel();
    if (onAi) {
        // The button's hint appears at once, also when disabled, and Qt hides it when the pointer
        // leaves the given rectangle. askAiRect has a value here because onAi was derived from it.
        QToolTip::showText(viewport()->mapToGlobal(position),
                           _onAskAi ? AskAiButton::kAskTooltip : AskAiButton::kNoKeyTooltip, viewport(),
                           *askAiRect(row));
    } else {
        QToolTip::hideText();
        if (row >= 0) {
            _tooltipTimer = _clock.singleShot(kTooltipDelay, [this, row] {
                // Checked again when the timer fires, since the hint belongs only to the row that
                // started it.
                if (_hoveredRow == row && !_hoveredAi) {
                    QToolTip::showText(QCursor::pos(), kCopyHint, viewport(), rowRect(row));
                }
            });
        }
    }
    if (repaint) viewport()->update();
}

bool MessageListView::viewportEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::ToolTip:
            return true;  // the rows time their own hints
        case QEvent::MouseMove:
            hover(static_cast<QMouseEvent*>(event)->position().toPoint());
            break;
        case QEvent::Leave:
            _tooltipTimer.cancel();
            _hoveredRow = -1;
            _hoveredAi = false;
            viewport()->update();
            break;
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) break;
            const QPoint position = mouse->position().toPoint();
            _pressedRow = rowAt(position.y());
            // Kept apart from the row so that a press on the text released on the button, or the
            // reverse, does nothing.
            _pressedOnAi = _pressedRow >= 0 && overAskAi(_pressedRow, position);
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton || _pressedRow < 0) break;
            const QPoint position = mouse->position().toPoint();
            const int row = rowAt(position.y());
            const bool onAi = row >= 0 && overAskAi(row, position);
            // Cleared before anything runs, so each press is used up by one release, whether or
            // not they match.
            const int pressed = std::exchange(_pressedRow, -1);
            if (row != pressed || onAi != _pressedOnAi) return true;
            if (!onAi) {
                copy(row);
            } else if (_onAskAi) {
                // A copy, because the action may change or close the list and a reference into
                // _messages could then dangle.
                const VehicleMessage message = messageAt(row);
                _onAskAi(message);  // may close the list
            }
            return true;
        }
        default:
            break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void MessageListView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void MessageListView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRect area = event->rect();
    // A top edge on a divider gives -1 and painting then starts from row 0; the loop skips the
    // rows above the area.
    const int first = std::max(0, rowAt(area.top()) >= 0 ? rowAt(area.top()) : 0);
    for (int i = first; i < count(); ++i) {
        const QRect row = rowRect(i);
        // Tops only increase, so no later row can be visible either.
        if (row.top() > area.bottom()) break;
        if (row.bottom() < area.top()) continue;
        paintRow(painter, static_cast<std::size_t>(i), row);
        if (i + 1 < count())
            painter.fillRect(QRect(0, row.bottom() + 1, row.width(), kDivider), color(kPanelBorder));
    }
}

void MessageListView::paintRow(QPainter& painter, std::size_t index, const QRect& row) const {
    const VehicleMessage& message = _messages[index];
    const QColor tint = messageLevelColor(message.level);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The row is lit only where a click would copy; over the AI button the highlight moves to the
    // button.
    if (static_cast<int>(index) == _hoveredRow && !_hoveredAi)
        painter.fillRect(row, withOpacity(kWhite, 0.04));
    painter.fillRect(QRect(row.left(), row.top(), kBar, row.height()), tint);

    // The level badge, the time and the vehicle.
    const int headTop = row.top() + kTop;
    const QFont badgeFont = sizedFont(font(), 11, true);
    const QString badgeText = messageLevelText(message.level);
    const int badgeWidth = QFontMetrics(badgeFont).horizontalAdvance(badgeText) + 12;
    // The half pixels put the 1 pixel outline on whole pixels. The badge is 17 high and starts 1.5
    // down, which centres it in the 20 of the head line.
    const QRectF badge(row.left() + kLeft + 0.5, headTop + 1.5, badgeWidth, kHeadHeight - 3);
    painter.setPen(QPen(withOpacity(tint, 0.6), 1));
    painter.setBrush(withOpacity(tint, 0.15));
    painter.drawRoundedRect(badge, 4, 4);
    painter.setFont(badgeFont);
    painter.setPen(tint);
    painter.drawText(badge, Qt::AlignCenter, badgeText);

    // Shared by the time, placed after the badge, and the vehicle, aligned to the right edge.
    const QRect head(row.left() + kLeft, headTop, row.width() - kLeft - kRight, kHeadHeight);
    painter.setFont(sizedFont(font(), 12, false));
    painter.setPen(color(kMuted));
    paintEqualWidthDigits(painter, QRectF(head.adjusted(badgeWidth + 8, 0, 0, 0)), formatMessageTime(message.time));
    painter.setFont(sizedFont(font(), 12, true));
    painter.setPen(AppTheme::vehicleColor(message.systemId));
    painter.drawText(head, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("機 #%1").arg(message.systemId));

    // The text, and the AI button of an error.
    const int lineTop = headTop + kHeadHeight + kLineGap;
    int textRight = row.right() + 1 - kRight;
    if (const auto ai = askAiRect(static_cast<int>(index))) {
        AskAiButton::paint(painter, QRectF(*ai), font(), static_cast<bool>(_onAskAi),
                           static_cast<int>(index) == _hoveredRow && _hoveredAi);
        // Matches the narrower width that rowHeight measured for error rows.
        textRight = ai->left() - kAiGap;
    }
    painter.setFont(sizedFont(font(), 14, false));
    painter.setPen(tint);
    paintWrappedText(painter,
                     QRectF(row.left() + kLeft, lineTop, textRight - row.left() - kLeft, row.bottom() + 1 - lineTop),
                     message.text);
    painter.restore();
}

}  // namespace kestrix

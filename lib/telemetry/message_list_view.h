#pragma once

#include <QAbstractScrollArea>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/clock.h"
#include "telemetry/vehicle_message.h"

namespace kestrix {

// Shows a short note to the operator for the given time, replacing the note on screen.
using ShowSnack = std::function<void(const QString& text, Clock::Duration duration)>;
// Opens the AI error diagnosis for a message.
using AskAiAction = std::function<void(const VehicleMessage& message)>;

// The message rows, painted rather than built from widgets so that 500 of them stay cheap.
// Each row: a level-coloured bar on the left; the level badge, the time and "機 #n" in the
// vehicle's colour; then the text in the level colour, with the "AI" button for errors
// (disabled without an action). A tap elsewhere on a row copies its text; hovering a row for
// 600 ms shows "點擊複製".
class MessageListView : public QAbstractScrollArea {
    Q_OBJECT

  public:
    static constexpr Clock::Duration kTooltipDelay{600};
    static constexpr Clock::Duration kCopiedDuration{2000};

    MessageListView(AskAiAction onAskAi, ShowSnack showSnack, Clock& clock, QWidget* parent = nullptr);

    // Newest first.
    void setMessages(const std::vector<VehicleMessage>& messages);
    int count() const { return static_cast<int>(_messages.size()); }
    const VehicleMessage& messageAt(int index) const { return _messages[static_cast<std::size_t>(index)]; }
    // The height of all rows together at the current width.
    int contentHeight() const;
    // In viewport coordinates.
    QRect rowRect(int index) const;
    // The AI button of an error row; none for other rows.
    std::optional<QRect> askAiRect(int index) const;
    // Puts the row's text on the clipboard and says so.
    void copy(int index);

  protected:
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    int rowHeight(std::size_t index, int width) const;
    void relayout();
    int rowAt(int y) const;
    bool overAskAi(int row, const QPoint& position) const;
    void hover(const QPoint& position);
    void paintRow(QPainter& painter, std::size_t index, const QRect& row) const;

    AskAiAction _onAskAi;
    ShowSnack _showSnack;
    Clock& _clock;
    std::vector<VehicleMessage> _messages;
    // Row tops (in content coordinates) and the total height after the last row.
    std::vector<int> _tops;
    int _total = 0;
    int _rowWidth = 0;
    // Measured text heights: by row width, then by message id.
    mutable std::map<int, std::unordered_map<int, int>> _textHeights;
    int _pressedRow = -1;
    bool _pressedOnAi = false;
    int _hoveredRow = -1;
    bool _hoveredAi = false;
    TimerHandle _tooltipTimer;
};

}  // namespace kestrix

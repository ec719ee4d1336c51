/*
 * Shows the selectable flight modes and hands the clicked one to a callback. The constructor fixes
 * the menu's size from the mode count and the widest display name, then stacks one row widget per
 * mode inside a scroll area, which takes over where the capped height is too small. The menu
 * paints the frame, title and divider itself, while the rows paint their own text and check mark.
 * Measuring and painting share the text size and spacing constants, so a change to one side has to
 * be matched on the other.
 */
#include "flight_view/flight_mode_menu.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/hud_style.h"
#include "core/status_colors.h"
#include "core/status_icon.h"
#include "telemetry/flight_mode_display_name.h"

namespace kestrix {

using namespace status_colors;

namespace {

constexpr int kTitleHeight = 44;
constexpr int kCheckSlot = 18;
constexpr int kCheckGap = 6;
constexpr int kRowInset = 10;  // on each side
constexpr int kMargin = 8;
constexpr int kMenuTextSize = 15;

// The current mode's row carries a tint and a check mark and ignores clicks; the other rows get a
// hand cursor and a fainter tint under the pointer.
class ModeRow : public QWidget {
  public:
    ModeRow(FlightModeChoice choice, QString text, bool current,
            std::function<void(const FlightModeChoice&)> onTap, QWidget* parent)
        : QWidget(parent),
          _choice(std::move(choice)),
          _text(std::move(text)),
          _current(current),
          _onTap(std::move(onTap)) {
        setFixedHeight(FlightModeMenu::kRowHeight);
        setObjectName(QStringLiteral("flight-mode-row"));
        if (!_current) setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint the row when the pointer enters or leaves; the underMouse() tint in
        // paintEvent depends on it.
        setAttribute(Qt::WA_Hover);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (_current) {
            painter.fillRect(rect(), withOpacity(kCyan, 0.14));
        } else if (underMouse()) {
            painter.fillRect(rect(), withOpacity(kWhite, 0.06));
        }
        const QColor textColor = _current ? color(kCyan) : color(kWhite);
        if (_current) {
            paintStatusIcon(painter, StatusIcon::check,
                            QRectF(kRowInset, (height() - kCheckSlot) / 2.0, kCheckSlot, kCheckSlot),
                            color(kCyan));
        }
        const QFont font = hudValueFont(kMenuTextSize);
        painter.setFont(font);
        painter.setPen(textColor);
        // The text starts at 10 + 18 + 6 = 34 px whether or not the row is checked, so the names
        // line up. With the right inset, 44 px are taken off: a 174 px wide row leaves 130 px for
        // text, and a row narrower than 44 px leaves 0 instead of a negative width.
        const QRectF textBox(kRowInset + kCheckSlot + kCheckGap, 0,
                             std::max(0, width() - (kRowInset * 2 + kCheckSlot + kCheckGap)), height());
        painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         QFontMetricsF(font).elidedText(_text, Qt::ElideRight, textBox.width()));
    }

    // QWidget's default handler would ignore the press and let it travel on to the parent widgets.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }

    void mouseReleaseEvent(QMouseEvent* event) override {
        // Dragging off the row before letting go cancels the choice.
        if (_current || event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
            return;
        // The action closes the menu, which deletes this row: keep what it needs first.
        auto onTap = _onTap;
        const FlightModeChoice choice = _choice;
        onTap(choice);
    }

  private:
    FlightModeChoice _choice;
    QString _text;
    bool _current;
    std::function<void(const FlightModeChoice&)> _onTap;
};

}  // namespace

FlightModeMenu::FlightModeMenu(int selectorWidth, QString currentLabel, AutopilotKind autopilot,
                               std::vector<FlightModeChoice> modes,
                               std::function<void(const FlightModeChoice&)> onSelected, QWidget* parent)
    : QWidget(parent), _title(titleFor(autopilot)) {
    setObjectName(QStringLiteral("flight-mode-menu"));
    // Rounded up below, so that a fractional text width does not lose its last pixel.
    const double width = std::max({static_cast<double>(selectorWidth), 176.0, widthFor(modes, autopilot)});
    setFixedSize(static_cast<int>(std::ceil(width)), heightFor(modes.size()));

    auto* list = new QScrollArea(this);
    list->setFrameShape(QFrame::NoFrame);
    list->setWidgetResizable(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setStyleSheet(
        QStringLiteral("QScrollArea { background: transparent; }"
                       "QScrollArea > QWidget > QWidget { background: transparent; }"
                       "QScrollBar:vertical { width: 4px; background: transparent; margin: 0px; }"
                       "QScrollBar::handle:vertical { background: rgba(0, 212, 255, 90); border-radius: 2px; "
                       "min-height: 24px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
    // Has no parent yet; setWidget() below makes the scroll area its owner.
    auto* rows = new QWidget;
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const FlightModeChoice& mode : modes) {
        // The current mode is matched by its reported name, not by the display name shown in the
        // row.
        column->addWidget(new ModeRow(mode, flightModeDisplayName(mode.name, autopilot),
                                      mode.name == currentLabel, onSelected, rows));
    }
    // Takes up spare height, so that a short list stays packed at the top.
    column->addStretch(1);
    list->setWidget(rows);
    // Keeps 1 px clear of the frame at the sides and 4 px clear of the divider and the bottom
    // edge. Three modes make the menu 168 px high and the list 168 - 53 = 115 px, just enough for
    // 3 * 38 = 114.
    list->setGeometry(1, kTitleHeight + 1 + 4, this->width() - 2, height() - kTitleHeight - 1 - 8);
}

// One mode wants 38 + 54 = 92 and is raised to 130. Eight want 358 and still fit; nine want 396,
// are cut to 360, and the list scrolls.
int FlightModeMenu::heightFor(std::size_t modeCount) {
    const double wanted = static_cast<double>(kRowHeight) * static_cast<double>(modeCount) + 54.0;
    return static_cast<int>(std::clamp(wanted, 130.0, 360.0));
}

// Measures with the same font the rows draw with. The extras add up to 18 + 6 + 20 + 8 = 52 px,
// while a row uses 44 and the list's side gaps 2, so 6 px remain, enough for the 4 px scroll bar.
// Without modes the result is 52, and the constructor's minimum of 176 applies.
double FlightModeMenu::widthFor(const std::vector<FlightModeChoice>& modes, AutopilotKind autopilot) {
    const QFontMetricsF metrics(hudValueFont(kMenuTextSize));
    double widest = 0;
    for (const FlightModeChoice& mode : modes) {
        widest = std::max(widest, metrics.horizontalAdvance(flightModeDisplayName(mode.name, autopilot)));
    }
    return widest + kCheckSlot + kCheckGap + kRowInset * 2 + kMargin;
}

QString FlightModeMenu::titleFor(AutopilotKind autopilot) {
    switch (autopilot) {
        case AutopilotKind::px4:
            return QStringLiteral("PX4 · 飛行模式");
        case AutopilotKind::arduPilot:
            return QStringLiteral("ARDUPILOT · 飛行模式");
        case AutopilotKind::unknown:
            break;
    }
    // With no default label above, compilers can warn when a new autopilot kind is not handled;
    // until then it gets this title.
    return QStringLiteral("AUTOPILOT · 飛行模式");
}

void FlightModeMenu::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1 px pen on whole pixels, so the straight edges stay sharp and
    // inside the widget.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(withOpacity(kCyan, 0.55), 1));
    painter.setBrush(withOpacity(kPanel, 0.97));
    painter.drawRoundedRect(frame, 6, 6);
    painter.setFont(hudLabelFont());
    painter.setPen(color(kCyan));
    painter.drawText(QRectF(kRowInset + 2, 0, width() - 2 * kRowInset, kTitleHeight),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, _title);
    painter.fillRect(QRectF(1, kTitleHeight, width() - 2, 1), withOpacity(kCyan, 0.25));
}

}  // namespace kestrix

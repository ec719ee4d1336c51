/*
 * Builds a menu as a fixed-width column of hand-painted rows and dividers, and runs a row's action
 * when a press on it is released inside it. The frame makes one child per item and sizes itself
 * once, in its constructor, so changed entries need a new frame. After construction the pressed
 * flag is the only state a row changes.
 */
#include "flight_view/logo_menu.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "core/status_colors.h"

namespace kestrix {

using namespace status_colors;

namespace {

constexpr int kRowHeight = 40;

class MenuDivider : public QWidget {
  public:
    explicit MenuDivider(QWidget* parent) : QWidget(parent) { setFixedHeight(9); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // One pixel at y 4 of 9 leaves four pixels free above and below the line.
        painter.fillRect(QRectF(10, 4, width() - 20, 1), withOpacity(kCyan, 0.25));
    }
};

}  // namespace

LogoMenuRow::LogoMenuRow(LogoMenuEntry entry, QWidget* parent) : QWidget(parent), _entry(std::move(entry)) {
    setObjectName(QStringLiteral("logo-menu-row"));
    setFixedHeight(kRowHeight);
    // Makes Qt repaint the row when the pointer enters or leaves; paintEvent reads underMouse and
    // would otherwise show an outdated hover.
    setAttribute(Qt::WA_Hover);
    if (_entry.enabled) setCursor(Qt::PointingHandCursor);
}

void LogoMenuRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(4, 2, -4, -2);
    QColor text = _entry.enabled ? color(kWhite) : color(kMuted);
    // Selection shows only on an enabled row: a selected but disabled one falls through both
    // branches and gets muted text without a box.
    if (_entry.selected && _entry.enabled) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color(kYellow));
        painter.drawRoundedRect(box, 4, 4);
        text = color(kPage);
    } else if (_entry.enabled && (underMouse() || _pressed)) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(kWhite, _pressed ? 0.12 : 0.06));
        painter.drawRoundedRect(box, 4, 4);
    }
    QFont font = this->font();
    font.setPixelSize(14);
    painter.setFont(font);
    painter.setPen(text);
    painter.drawText(box.adjusted(10, 0, -6, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     _entry.label);
}

void LogoMenuRow::mousePressEvent(QMouseEvent* event) {
    // Accepted even when the row ignores the press, so that it does not travel on to the parent
    // widget.
    event->accept();
    if (!_entry.enabled || event->button() != Qt::LeftButton) return;
    _pressed = true;
    update();
}

void LogoMenuRow::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (!_pressed) return;
    _pressed = false;
    update();
    // The press grabs the mouse, so the release arrives here even from outside the row; there it
    // cancels the tap.
    if (!rect().contains(event->position().toPoint()) || !_entry.action) return;
    // The action may rebuild the menu and delete this row.
    auto action = _entry.action;
    // Must stay last: members may be gone after this call, while the local copy keeps the running
    // function alive.
    action();
}

LogoMenuFrame::LogoMenuFrame(const std::vector<LogoMenuItem>& items, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("logo-menu"));
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(1, 6, 1, 6);
    column->setSpacing(0);
    for (const LogoMenuItem& item : items) {
        if (item) {
            column->addWidget(new LogoMenuRow(*item, this));
        } else {
            column->addWidget(new MenuDivider(this));
        }
    }
    // The height follows from the items: three rows and one divider give 6 + 3 * 40 + 9 + 6 = 141.
    adjustSize();
}

QList<LogoMenuRow*> LogoMenuFrame::rows() const {
    return findChildren<LogoMenuRow*>(QString(), Qt::FindDirectChildrenOnly);
}

// With equal labels the first row in item order wins; an unknown label gives null.
LogoMenuRow* LogoMenuFrame::row(const QString& label) const {
    for (LogoMenuRow* row : rows()) {
        if (row->label() == label) return row;
    }
    return nullptr;
}

void LogoMenuFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A soft shadow lifts the menu above the view.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 60));
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 2, 0, 0), 8, 8);
    painter.setPen(QPen(withOpacity(kCyan, 0.45), 1));
    painter.setBrush(withOpacity(kPanel, 0.94));
    // The half-pixel inset puts the centre of the one-pixel border on pixel centres, so the
    // straight edges stay sharp.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

}  // namespace kestrix

/*
 * Draws and drives a form's header bar with a custom-painted title and action button. Whether the
 * action can be pressed is derived from the held callback and the button's busy flag, so
 * refreshAction must run after either changes. A press on the action runs a copy of the callback,
 * while a press on the left button emits closeRequested and then rejects the surrounding dialog if
 * there is one. The ring's timer runs only while the button is busy, and each tick repaints it at
 * a new angle.
 */
#include "core/settings_header.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace kestrix {

namespace {

// Colours are 0xAARRGGBB with full alpha, the form QColor::fromRgba reads.
constexpr QRgb kAccent = 0xFF00D4FF;
constexpr QRgb kYellow = 0xFFFFE000;
constexpr QRgb kPage = 0xFF10131A;
constexpr QRgb kDisabledFill = 0xFF1E2A3A;
constexpr QRgb kMuted = 0xFF8BAFC9;
constexpr int kHeight = 64;
constexpr double kLineWidth = 1.2;

// One line, centred, cut with an ellipsis when the bar is too narrow.
class ElidedTitle : public QLabel {
public:
    using QLabel::QLabel;

    // Zero width lets the layout squeeze the title below its text length; paintEvent then elides
    // what no longer fits.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.setFont(font());
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, width());
        painter.drawText(rect(), Qt::AlignCenter, shown);
    }
};

}  // namespace

SettingsHeaderActionButton::SettingsHeaderActionButton(QWidget* parent)
    : QAbstractButton(parent), _ringTimer(new QTimer(this)) {
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(18, 18));
    QFont font = this->font();
    font.setPixelSize(14);
    font.setWeight(QFont::Medium);
    setFont(font);
    _ringTimer->setInterval(16);
    connect(_ringTimer, &QTimer::timeout, this, [this] {
        // 8 degrees every 16 ms makes 45 steps, so one turn takes about 720 ms. The modulo keeps
        // the angle in 0 to 352.
        _ringAngle = (_ringAngle + 8) % 360;
        update();
    });
}

void SettingsHeaderActionButton::setBusy(bool busy) {
    // A repeated call with the same value must not restart the running timer.
    if (_busy == busy) {
        return;
    }
    _busy = busy;
    if (busy) {
        _ringTimer->start();
    } else {
        _ringTimer->stop();
    }
    updateGeometry();
    update();
}

QSize SettingsHeaderActionButton::sizeHint() const {
    const int textWidth = fontMetrics().horizontalAdvance(text());
    // Padding, icon slot, gap, text, padding: a 60 px label gives 24 + 18 + 8 + 60 + 24 = 134 px.
    // The slot is counted even without an icon, and paintEvent must use the same 18 and 8.
    return {24 + 18 + 8 + textWidth + 24, 40};
}

void SettingsHeaderActionButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // In SettingsHeader a busy button is also disabled, so its ring appears in the muted ink.
    const bool enabled = isEnabled();
    const QColor fill = QColor::fromRgba(enabled ? kYellow : kDisabledFill);
    const QColor ink = QColor::fromRgba(enabled ? kPage : kMuted);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isDown() ? fill.darker(115) : fill);
    painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);

    const int contentWidth = 18 + 8 + fontMetrics().horizontalAdvance(text());
    int x = (width() - contentWidth) / 2;
    const int centerY = height() / 2;
    if (_busy) {
        // The ring sits in a 16 px box centred in the 18 px icon slot; insetting by half the 2 px
        // pen leaves a 14 px rectangle whose stroke stays inside the box.
        const QRectF ring(x + 1 + 1.0, centerY - 8 + 1.0, 14.0, 14.0);
        painter.setPen(QPen(ink, 2.0, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        // Qt counts arcs in sixteenths of a degree, anticlockwise; the negated start angle makes
        // the 270 degree arc turn clockwise.
        painter.drawArc(ring, -_ringAngle * 16, 270 * 16);
    } else if (!icon().isNull()) {
        const QPixmap pixmap = icon().pixmap(QSize(18, 18), devicePixelRatioF(), enabled ? QIcon::Normal : QIcon::Disabled);
        painter.drawPixmap(QRect(x, centerY - 9, 18, 18), pixmap);
    }
    x += 18 + 8;
    painter.setPen(ink);
    painter.setFont(font());
    painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

SettingsHeader::SettingsHeader(QString leadingLabel, std::optional<QString> title, QString actionLabel,
                               QIcon actionIcon, std::function<void()> onAction, bool busy, QWidget* parent)
    : QWidget(parent),
      _leading(new QPushButton(std::move(leadingLabel), this)),
      _title(new ElidedTitle(this)),
      _action(new SettingsHeaderActionButton(this)),
      _onAction(std::move(onAction)) {
    setObjectName(QStringLiteral("settingsHeader"));
    setFixedHeight(kHeight);
    // Qt no longer clears the background, so paintEvent has to fill the whole bar.
    setAttribute(Qt::WA_OpaquePaintEvent);

    _leading->setObjectName(QStringLiteral("settingsHeaderLeading"));
    _leading->setFlat(true);
    _leading->setCursor(Qt::PointingHandCursor);
    _leading->setStyleSheet(QStringLiteral("QPushButton { color: #00D4FF; font-size: 14px; border: none; "
                                           "padding: 8px 12px; border-radius: 20px; background: transparent; }"
                                           "QPushButton:hover { background: rgba(0, 212, 255, 20); }"
                                           "QPushButton:pressed { background: rgba(0, 212, 255, 40); }"));
    connect(_leading, &QPushButton::clicked, this, &SettingsHeader::closePage);

    _title->setObjectName(QStringLiteral("settingsHeaderTitle"));
    QFont titleFont = _title->font();
    titleFont.setPixelSize(15);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    _title->setFont(titleFont);
    QPalette titlePalette = _title->palette();
    titlePalette.setColor(QPalette::WindowText, QColor::fromRgba(kAccent));
    _title->setPalette(titlePalette);
    _title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    _action->setObjectName(QStringLiteral("settingsHeaderAction"));
    _action->setText(std::move(actionLabel));
    _action->setIcon(actionIcon);
    connect(_action, &QAbstractButton::clicked, this, [this] {
        if (_onAction && !_action->isBusy()) {
            // The callback may replace _onAction or destroy the header; the local copy keeps the
            // running function alive.
            auto action = _onAction;
            action();
        }
    });

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 16, 0);
    layout->setSpacing(8);
    layout->addWidget(_leading);
    layout->addWidget(_title, 1);
    layout->addWidget(_action);

    setTitle(std::move(title));
    _action->setBusy(busy);
    refreshAction();
}

void SettingsHeader::setTitle(std::optional<QString> title) {
    _title->setText(title.value_or(QString()));
    // Without a title the empty label stays visible, since its stretch keeps the action button at
    // the right edge.
    _title->setVisible(true);
}

void SettingsHeader::setActionLabel(QString label) {
    _action->setText(std::move(label));
    _action->updateGeometry();
}

void SettingsHeader::setOnAction(std::function<void()> onAction) {
    _onAction = std::move(onAction);
    refreshAction();
}

void SettingsHeader::setBusy(bool busy) {
    _action->setBusy(busy);
    refreshAction();
}

bool SettingsHeader::isBusy() const { return _action->isBusy(); }

void SettingsHeader::refreshAction() {
    _action->setEnabled(_onAction != nullptr && !_action->isBusy());
    _action->setCursor(_action->isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void SettingsHeader::closePage() {
    // A slot on closeRequested may delete this header, so the guard is checked before window()
    // touches it.
    const QPointer<SettingsHeader> self(this);
    emit closeRequested();
    if (!self) {
        return;
    }
    if (auto* dialog = qobject_cast<QDialog*>(window())) {
        dialog->reject();
    }
}

void SettingsHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(kPage));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgba(kYellow), kLineWidth));
    // The pen is centred on its path: at height 64 the line lies at 63.4 and covers 62.8 to 64,
    // flush with the bottom edge.
    const double y = height() - kLineWidth / 2.0;
    painter.drawLine(QPointF(0, y), QPointF(width(), y));
}

}  // namespace kestrix

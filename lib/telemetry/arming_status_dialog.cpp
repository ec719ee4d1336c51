/*
 * Builds and shows the arming-check dialog of one vehicle. armingCheckView() condenses the
 * holders' states into a plain comparable value, refresh() compares it with the one on screen, and
 * render() rebuilds the whole scrollable body when they differ. The row and banner helpers above
 * the dialog only create widgets from values passed to them. Each holder event leads to the same
 * refresh(), which reads all the holders again, so the order in which they emit does not matter.
 */
#include "telemetry/arming_status_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/css_color.h"
#include "core/status_colors.h"
#include "telemetry/alert_icons.h"
#include "telemetry/alert_text.h"
#include "telemetry/arming_labels.h"
#include "telemetry/ask_ai_button.h"

namespace kestrix {

using namespace status_colors;

namespace {

// Plain text makes markup characters in a vehicle's message appear literally. Word wrap makes the
// label's height depend on its width, which render() takes into account when it sizes the dialog.
QLabel* textLabel(const QString& text, const QColor& color, int pixelSize, bool bold, QWidget* parent) {
    QLabel* label = coloredLabel(text, color, pixelSize, bold, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QLabel* iconLabel(AlertIcon icon, const QColor& color, int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFixedSize(size, size);
    label->setPixmap(alertIcon(icon, color, size).pixmap(size, size));
    return label;
}

// The verdict: the short text in its colour over the description, on a faint tint with a
// coloured left edge.
class ReadinessBanner : public QFrame {
  public:
    // Keeps its own copy of the look, because paintEvent() needs the colour long after
    // construction.
    ReadinessBanner(ArmingReadiness readiness, QWidget* parent)
        : QFrame(parent), _look(armingReadinessLook(readiness)) {
        setObjectName(QStringLiteral("readinessBanner"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(16, 10, 12, 10);
        column->setSpacing(4);
        column->addWidget(textLabel(_look.text, _look.color, 16, true, this));
        column->addWidget(textLabel(_look.description, color(kWhite), 13, false, this));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The tint goes down first so that the solid 4 px edge covers it. The layout's left margin
        // of 16 leaves 12 px between that edge and the text.
        painter.fillRect(rect(), withOpacity(_look.color, 0.12));
        painter.fillRect(QRect(0, 0, 4, height()), _look.color);
    }

  private:
    ArmingReadinessLook _look;
};

QWidget* sectionTitle(const QString& text, QWidget* parent) {
    QLabel* label = textLabel(text, color(kCyan), 14, true, parent);
    label->setObjectName(QStringLiteral("sectionTitle"));
    label->setContentsMargins(0, 8, 0, 0);
    return label;
}

QWidget* note(const QString& text, QWidget* parent) {
    QLabel* label = textLabel(text, color(kMuted), 12, false, parent);
    label->setObjectName(QStringLiteral("note"));
    return label;
}

// Only the label stretches, so the icon stays at the left, the severity word at the right, and a
// long label wraps between them.
QWidget* issueRow(const ArmingIssue& issue, QWidget* parent) {
    const bool error = issue.severity == CheckSeverity::error;
    const QColor tint = color(error ? kPinkRed : kAmber);
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("issueRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(8);
    layout->addWidget(iconLabel(error ? AlertIcon::error : AlertIcon::warning, tint, 18, row));
    layout->addWidget(textLabel(issue.label, color(kWhite), 14, false, row), 1);
    layout->addWidget(
        textLabel(error ? QStringLiteral("錯誤") : QStringLiteral("警告"), tint, 12, true, row));
    return row;
}

// The time stands over the text in one stretching column. Only error messages get the AI button
// beside it; warnings leave the full width to the text.
QWidget* problemRow(const VehicleMessage& message, const AskAiAction& onAskAi, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("problemRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(8);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(textLabel(formatMessageTime(message.time), color(kMuted), 11, false, row));
    QLabel* text = textLabel(message.text, messageLevelColor(message.level), 14, false, row);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(text);
    layout->addLayout(column, 1);
    // Without the assistant the button is disabled and says why.
    if (message.level == MessageLevel::error) {
        std::function<void()> ask;
        // Captures copies, because `message` refers into the dialog's view, which refresh()
        // replaces while this row still exists. Without an action `ask` stays empty, which is how
        // AskAiButton recognises that it must be disabled.
        if (onAskAi) ask = [onAskAi, message] { onAskAi(message); };
        layout->addWidget(new AskAiButton(std::move(ask), row), 0, Qt::AlignVCenter);
    }
    return row;
}

const QString kUnsupportedCore = QStringLiteral("目前的原生核心不支援解鎖前檢查回報，只能顯示是否已解鎖。");

}  // namespace

// Depends only on its arguments, including the time, so equal inputs give equal views and
// refresh() can compare them.
ArmingCheckView armingCheckView(const DroneStatus& status, const TelemetryState* telemetry,
                                const VehicleHealthState* health, const MessagesState* messages,
                                const QDateTime& now) {
    ArmingCheckView view;
    view.systemId = status.systemId;
    const DroneStatus* tabled = telemetry ? telemetry->vehicles.find(status.systemId) : nullptr;
    // `status` may be a snapshot from when the dialog opened, so the live table entry is
    // preferred. The snapshot remains the fallback once the vehicle has left the table or when
    // there is no telemetry.
    const DroneStatus& current = tabled ? *tabled : status;
    const VehicleHealth* entry = health ? health->of(view.systemId) : nullptr;
    // `available` speaks for the health state as a whole and `hasHealth` for this vehicle, so the
    // first can be true while the second is false, for instance before the vehicle's first health
    // data.
    view.available = health && health->available;
    view.hasHealth = entry != nullptr;
    static const std::vector<VehicleMessage> kNone;
    view.reasons = armingProblemMessages(messages ? messages->messages : kNone, now, view.systemId);
    view.readiness = armingReadinessOf(currentCustomMode(current), entry, current.armed);
    // The existence of a report decides the source. A report without problems leaves the issues
    // empty, and the unhealthy sensors are not added.
    if (entry && entry->armingReport) {
        // One pass per severity puts errors first and keeps the component order within each group:
        // warning A, error B, warning C becomes B, A, C.
        for (CheckSeverity severity : {CheckSeverity::error, CheckSeverity::warning}) {
            for (const auto& [component, found] : entry->armingReport->problems) {
                if (found == severity) view.issues.push_back({healthComponentLabel(component), severity});
            }
        }
    } else if (entry) {
        for (VehicleSensor sensor : entry->unhealthySensors) {
            view.issues.push_back({vehicleSensorLabel(sensor), CheckSeverity::warning});
        }
    }
    return view;
}

// The holders are shared and stay alive with the dialog, but the clock is held by reference and
// must outlive it. The fixed parts are built here once; the body is left to render().
ArmingStatusDialog::ArmingStatusDialog(DroneStatus status, std::shared_ptr<Cubit<TelemetryState>> telemetry,
                                       std::shared_ptr<Cubit<VehicleHealthState>> health,
                                       std::shared_ptr<Cubit<MessagesState>> messages, Clock& clock,
                                       QWidget* parent, AskAiAction onAskAi)
    : QDialog(parent),
      _status(std::move(status)),
      _telemetry(std::move(telemetry)),
      _health(std::move(health)),
      _messages(std::move(messages)),
      _clock(clock),
      _onAskAi(std::move(onAskAi)) {
    setObjectName(QStringLiteral("armingStatusDialog"));
    setWindowTitle(QStringLiteral("解鎖檢查"));
    // The width is fixed because render() computes the content height for exactly kMaxWidth.
    setFixedWidth(kMaxWidth);
    setMaximumHeight(kMaxHeight);
    setStyleSheet(QStringLiteral("#armingStatusDialog { background: %1; }").arg(cssRgba(color(kPanel))));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    // Kept so that render() can add the header's height to that of the body.
    _header = header;
    header->setContentsMargins(20, 14, 10, 14);
    header->setSpacing(10);
    _shield = new QLabel(this);
    _shield->setFixedSize(24, 24);
    header->addWidget(_shield);
    _title =
        textLabel(QStringLiteral("解鎖檢查　機 #%1").arg(_status.systemId), color(kWhite), 17, true, this);
    _title->setObjectName(QStringLiteral("armingDialogTitle"));
    header->addWidget(_title, 1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("closeArmingDialog"));
    close->setAutoRaise(true);
    close->setIcon(alertIcon(AlertIcon::close, color(kWhite), 20));
    close->setIconSize(QSize(20, 20));
    close->setToolTip(QStringLiteral("關閉"));
    connect(close, &QToolButton::clicked, this, &QDialog::accept);
    header->addWidget(close);
    column->addLayout(header);

    auto* divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(cssRgba(color(kPanelBorder))));
    column->addWidget(divider);

    _scroll = new QScrollArea(this);
    _scroll->setObjectName(QStringLiteral("armingDialogBody"));
    // Lets the body follow the viewport's width, so long texts wrap. With the horizontal scroll
    // bar off there would be no other way to reach their ends.
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    column->addWidget(_scroll, 1);

    // The generic parameter lets one callback serve three streams with different state types.
    auto onChange = [this](const auto&) { refresh(); };
    if (_telemetry) _telemetrySubscription = _telemetry->stream().listen(onChange);
    if (_health) _healthSubscription = _health->stream().listen(onChange);
    if (_messages) _messagesSubscription = _messages->stream().listen(onChange);
    // Must come after the widgets above exist, since render() uses the shield, the header and the
    // scroll area.
    refresh();
}

QString ArmingStatusDialog::title() const { return _title->text(); }

QStringList ArmingStatusDialog::bodyTexts() const {
    QStringList texts;
    if (!_scroll->widget()) return texts;
    for (const QLabel* label : _scroll->widget()->findChildren<QLabel*>()) {
        // Icon labels carry a pixmap and no text, so they are left out.
        if (!label->text().isEmpty()) texts.append(label->text());
    }
    return texts;
}

void ArmingStatusDialog::refresh() {
    ArmingCheckView view = armingCheckView(
        _status, _telemetry ? &_telemetry->state() : nullptr, _health ? &_health->state() : nullptr,
        _messages ? &_messages->state() : nullptr, localTimeOf(_clock.wallNow()));
    // Leaving an equal view alone preserves the scroll position and any text selection. The flag
    // forces the first render, as the first view could equal the default-constructed _view.
    if (_rendered && view == _view) return;
    _view = std::move(view);
    _rendered = true;
    render();
}

void ArmingStatusDialog::render() {
    const ArmingReadinessLook look = armingReadinessLook(_view.readiness);
    _shield->setPixmap(alertIcon(AlertIcon::shield, look.color, 24).pixmap(24, 24));

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(8);
    column->addWidget(new ReadinessBanner(_view.readiness, body));
    if (!_view.available) column->addWidget(note(kUnsupportedCore, body));
    // An armed vehicle shows only the banner and, where it applies, the unsupported note, because
    // the checks before arming no longer matter.
    if (_view.readiness != ArmingReadiness::armed) {
        column->addWidget(sectionTitle(QStringLiteral("異常的項目"), body));
        for (const ArmingIssue& issue : _view.issues) column->addWidget(issueRow(issue, body));
        if (_view.issues.empty()) {
            // An empty list has two meanings: the vehicle's health arrived without problems, or
            // none has arrived yet. hasHealth tells them apart.
            column->addWidget(note(_view.hasHealth ? QStringLiteral("飛控沒有回報異常。")
                                                   : QStringLiteral("尚未收到飛控的檢查結果。"),
                                   body));
        }
        column->addWidget(sectionTitle(QStringLiteral("飛控回報的原因"), body));
        for (const VehicleMessage& message : _view.reasons) column->addWidget(problemRow(message, _onAskAi, body));
        if (_view.reasons.empty()) {
            column->addWidget(
                note(_view.readiness == ArmingReadiness::notReady
                         ? QStringLiteral(
                               "最近沒有收到說明原因的訊息。嘗試解鎖時，飛控通常會送出未通過的檢查項目。")
                         : QStringLiteral("最近沒有收到解鎖檢查失敗的訊息。"),
                     body));
        }
    }
    column->addStretch(1);
    // The body has no parent until this call, which hands it to the scroll area. `column` belongs
    // to the body and stays valid for the measuring below.
    _scroll->setWidget(body);  // the previous body is deleted

    // As high as the content, up to the limit.
    const int header = _header->sizeHint().height() + 1;
    // A plain size hint would not account for wrapping at this width. With a header part of 53,
    // content of 300 gives a height of 353, while content of 700 is capped at 640 and scrolls.
    const int content = column->totalHeightForWidth(kMaxWidth);
    resize(kMaxWidth, std::min(kMaxHeight, header + content));
}

ArmingStatusDialog* showArmingStatusDialog(QWidget* parent, const DroneStatus& status,
                                           std::shared_ptr<Cubit<TelemetryState>> telemetry,
                                           std::shared_ptr<Cubit<VehicleHealthState>> health,
                                           std::shared_ptr<Cubit<MessagesState>> messages, Clock& clock,
                                           AskAiAction onAskAi) {
    auto* dialog = new ArmingStatusDialog(status, std::move(telemetry), std::move(health),
                                          std::move(messages), clock, parent, std::move(onAskAi));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns without waiting for the user, so the caller receives a live dialog. The
    // pointer dangles after closing unless it is held in a QPointer.
    dialog->open();
    return dialog;
}

}  // namespace kestrix

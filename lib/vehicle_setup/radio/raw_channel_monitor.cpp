/*
 * Shows the RC channels as rows fed by two separate paths. setInputs() brings values, mapping and
 * labels: track() compares live values with a reference per channel and restarts a row's fade
 * after a large enough move, and every fade tick runs refreshRow(), which turns the fade's
 * progress into glow. The bloc's stream runs refreshReverse(), which redraws the reverse boxes
 * from the edited parameters. A click on a box goes to the bloc as an edit, and the box is then
 * redrawn from the state. Arrays are indexed by channel number minus one.
 */
#include "vehicle_setup/radio/raw_channel_monitor.h"

#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

#include "vehicle_setup/core/setup_colors.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"
#include "vehicle_setup/radio/rc_bar.h"

namespace kestrix {

namespace {

constexpr int kFlashThreshold = 20;  // µs; smaller jitter never lights a row
constexpr int kFadeMs = 1500;
using setup_colors::kAmber;

QFont smaller(const QFont& font, double factor) {
    QFont f = font;
    f.setPointSizeF(font.pointSizeF() * factor);
    return f;
}

}  // namespace

// The order of the tests sets the priority: writing and failed win over disabled, and disabled
// wins over pending. A pending box on a vehicle that can't be edited therefore explains why it is
// locked, not that a change is waiting.
QString rcReverseTooltip(const QString& name, bool enabled, FieldMark mark) {
    switch (mark) {
        case FieldMark::writing: return QStringLiteral("寫入 %1 中…").arg(name);
        case FieldMark::failed: return QStringLiteral("%1 寫入失敗，請再試一次").arg(name);
        default: break;
    }
    if (!enabled) return name + QStringLiteral("：載具解鎖、校正或寫入中時不能修改");
    if (mark == FieldMark::pending) return name + QStringLiteral("：已加入待套用修改，滑動套用後才寫入飛控");
    return name + QStringLiteral("：勾選表示反向，變更會加入待套用修改");
}

RcChannelRow::RcChannelRow(int channel, QWidget* parent) : QWidget(parent), _channel(channel) {
    setObjectName(QStringLiteral("rc-channel-%1").arg(channel));
    setFixedHeight(22);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 0, 0);
    row->setSpacing(6);
    auto* name = new QLabel(QStringLiteral("CH %1").arg(channel), this);
    name->setFixedWidth(40);
    row->addWidget(name);
    _carries = new QLabel(this);
    _carries->setFixedWidth(64);
    _carries->setFont(smaller(font(), 0.85));
    _carries->setStyleSheet(QStringLiteral("color: #9A9A9A;"));
    row->addWidget(_carries);
    _bar = new RcBar(12, QColor(0x9A, 0x9A, 0x9A), this);
    row->addWidget(_bar, 1);
    _value = new QLabel(QStringLiteral("—"), this);
    _value->setFixedWidth(48);
    _value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(_value);
    // The reverse box sits in a cell of fixed width, so hiding the box leaves the bar as long as
    // in the other rows. The 34 px match the width of the monitor's header label, which keeps the
    // header above the boxes.
    auto* cell = new QWidget(this);
    cell->setFixedWidth(34);
    auto* cellLayout = new QHBoxLayout(cell);
    cellLayout->setContentsMargins(0, 0, 0, 0);
    _reverse = new QCheckBox(cell);
    _reverse->setObjectName(QStringLiteral("rc-reverse-%1").arg(channel));
    _reverse->hide();
    cellLayout->addWidget(_reverse, 0, Qt::AlignCenter);
    row->addWidget(cell);
}

// Hides QWidget::show() by name and doesn't change visibility: it updates what the row displays.
void RcChannelRow::show(std::optional<int> value, const QString& carries, double glow) {
    const QString elided = _carries->fontMetrics().elidedText(carries, Qt::ElideRight, _carries->width());
    if (_carries->text() != elided) {
        _carries->setText(elided);
        _carries->setToolTip(carries);
    }
    // Maps 800 to 2200 µs onto 0 to 1 and clamps values outside: 1500 gives 700 / 1400 = 0.5, and
    // 1100 gives about 0.21. The trim line is fixed at 0.5, which is 1500 µs, whatever trim the
    // vehicle has stored.
    _bar->setValue(value ? std::optional(std::clamp((*value - 800) / 1400.0, 0.0, 1.0)) : std::nullopt, 0.5);
    _value->setText(value ? QString::number(*value) : QStringLiteral("—"));
    if (glow != _glow) {
        _glow = glow;
        update();
    }
    // The effect is touched only when a value appears or disappears, not on every sample. The
    // widget owns its effect, so setting a new one or nullptr deletes the old one.
    if (_dimmed != !value) {
        _dimmed = !value;
        if (_dimmed) {
            auto* effect = new QGraphicsOpacityEffect(this);
            effect->setOpacity(0.4);
            setGraphicsEffect(effect);
        } else {
            setGraphicsEffect(nullptr);
        }
    }
}

// Child widgets paint after their parent, so the amber lies behind the labels and the bar. A full
// glow of 1 gives an opacity of 0.35, which keeps the text readable.
void RcChannelRow::paintEvent(QPaintEvent*) {
    if (_glow <= 0) return;
    QPainter p(this);
    QColor amber = QColor::fromRgba(kAmber);
    amber.setAlphaF(_glow * 0.35);
    p.fillRect(rect(), amber);
}

RawChannelMonitor::RawChannelMonitor(VehicleConfigBloc* bloc, QWidget* parent) : QWidget(parent), _bloc(bloc) {
    setObjectName("rawChannelMonitor");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    _header = new QLabel(QStringLiteral("Rev"), this);
    _header->setObjectName("rcReverseHeader");
    _header->setAlignment(Qt::AlignCenter);
    _header->setFixedWidth(34);
    _header->setToolTip(QStringLiteral("勾選表示通道反向；變更會加入待套用修改，滑動套用後才寫入飛控"));
    column->addWidget(_header, 0, Qt::AlignRight);
    for (int n = 1; n <= kChannels; ++n) {
        auto* row = new RcChannelRow(n, this);
        _rows[n - 1] = row;
        column->addWidget(row);
        // The fade runs from 0 to 1 and refreshRow() inverts it, so a row is brightest at the
        // start.
        auto* fade = new QVariantAnimation(this);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->setDuration(kFadeMs);
        _fades[n - 1] = fade;
        connect(fade, &QVariantAnimation::valueChanged, this, [this, n] { refreshRow(n); });
        // clicked fires for the operator's action but not for setChecked(), so refreshReverse()
        // can set the box without sending an edit back to the bloc.
        connect(row->reverseBox(), &QCheckBox::clicked, this, [this, n](bool ticked) { reverseClicked(n, ticked); });
        // refreshRow() reads both the row and its fade, so it runs after both are stored. With no
        // RC status yet, this is also the first chance for the row to dim.
        refreshRow(n);
    }
    refreshReverse(_bloc->state());
    _subscription = _bloc->stream().listen([this](const VehicleConfigState& s) { refreshReverse(s); });
}

RawChannelMonitor::~RawChannelMonitor() {
    // The fades are child objects, deleted by the base class after this class's members are gone.
    // Stopping them here leaves none running past the life of the mapping and labels that
    // refreshRow() reads.
    for (auto* fade : _fades) fade->stop();
}

void RawChannelMonitor::setInputs(const std::optional<RcStatus>& rc, const RadioMapping& mapping,
                                  const std::map<int, QStringList>& labels) {
    // The first call counts as a change even if the status equals the initial empty one, so that
    // _tracked gets set.
    const bool rcChanged = rc != _rc || !_tracked;
    const bool wordsChanged = mapping != _mapping || labels != _labels;
    // The members are stored before track() and refreshRow() run, because both read them rather
    // than the arguments.
    _rc = rc;
    _mapping = mapping;
    _labels = labels;
    if (rcChanged) {
        // The first values only set the references: opening the view lights nothing.
        track(_tracked);
        _tracked = true;
    }
    if (rcChanged || wordsChanged) {
        for (int n = 1; n <= kChannels; ++n) refreshRow(n);
    }
}

// The reference is the value at the last flash, not the last sample, so slow movement adds up.
// From a reference of 1500, 1520 does nothing, while 1521 lights the row and becomes the new
// reference. A channel without a value keeps its reference, and a first value sets it without a
// flash.
void RawChannelMonitor::track(bool flash) {
    for (int n = 1; n <= kChannels; ++n) {
        const auto v = rcLivePwm(_rc, n);
        if (!v) continue;
        auto& reference = _reference[n - 1];
        if (!reference) {
            reference = v;
        } else if (std::abs(*v - *reference) > kFlashThreshold) {
            reference = v;
            if (flash) {
                // start() has no effect on a running animation, so the stop is what gives a
                // channel that keeps moving a full new fade.
                _fades[n - 1]->stop();
                _fades[n - 1]->start();
            }
        }
    }
}

void RawChannelMonitor::refreshRow(int n) {
    const auto value = rcLivePwm(_rc, n);
    QStringList words;
    for (RcFunction f : _mapping.functionsOn(n)) words << rcFunctionTitle(f);
    if (auto it = _labels.find(n); it != _labels.end()) words += it->second;
    QVariantAnimation* fade = _fades[n - 1];
    // A fade that isn't running counts as finished, which gives zero glow. A quarter of the way
    // through, at 375 ms, the value is 0.25 and the glow 0.75. A channel without a value never
    // glows.
    const double faded = fade->state() == QAbstractAnimation::Running ? fade->currentValue().toDouble() : 1.0;
    _rows[n - 1]->show(value, words.join('/'), value ? 1.0 - faded : 0.0);
}

void RawChannelMonitor::refreshReverse(const VehicleConfigState& state) {
    const ParameterSet edited = state.editedParams();
    const bool canEdit = state.canEdit();
    for (int n = 1; n <= kChannels; ++n) {
        QCheckBox* box = _rows[n - 1]->reverseBox();
        const auto param = rcReverseParam(n, edited, state.target.autopilot);
        box->setVisible(param.has_value());
        // A channel with no reversal parameter keeps its box hidden, and the rest of the loop has
        // nothing to show for it.
        if (!param) continue;
        const FieldMark mark = fieldMark(state, param->name);
        const bool enabled = canEdit && mark != FieldMark::writing;
        // A parameter without a value falls back to its not-reversed setting, 1 for the signed
        // kind and 0 for the other, matching what reverseClicked() sends for an unticked box.
        box->setChecked(param->reads(edited[param->name].value_or(param->isSigned ? 1 : 0)));
        box->setEnabled(enabled);
        box->setProperty("reverseParam", param->name);
        box->setToolTip(rcReverseTooltip(param->name, enabled, mark));
        const QColor border = mark == FieldMark::failed    ? QColor::fromRgba(setup_colors::kFailed)
                              : mark == FieldMark::pending ? QColor::fromRgba(setup_colors::kPending)
                              : mark == FieldMark::writing ? QColor::fromRgba(setup_colors::kWriting)
                                                           : QColor(0x9A, 0x9A, 0x9A);
        const int width = mark == FieldMark::none ? 1 : 2;
        // The fill depends on isChecked(), so the style is built after setChecked() above. A
        // thicker border marks any field that is pending, writing or failed.
        box->setStyleSheet(QStringLiteral("QCheckBox::indicator { width: 12px; height: 12px; border: %1px solid %2;"
                                          " border-radius: 2px; background: %3; }")
                               .arg(width)
                               .arg(border.name(), box->isChecked() ? QStringLiteral("#1E9BE9")
                                                                    : QStringLiteral("transparent")));
    }
}

void RawChannelMonitor::reverseClicked(int channel, bool ticked) {
    const VehicleConfigState& state = _bloc->state();
    // The parameter is looked up again at the click, so the edit follows the current target and
    // its edited parameters.
    const auto param = rcReverseParam(channel, state.editedParams(), state.target.autopilot);
    if (!param) return;
    // Signed parameters take -1 for reversed and 1 for normal; the others take 1 and 0.
    const double value = param->isSigned ? (ticked ? -1 : 1) : (ticked ? 1 : 0);
    _bloc->add(VehicleConfigParameterEdited{param->name, value});
    // The box shows the state's value; a refused edit must not leave it ticked.
    refreshReverse(state);
}

}  // namespace kestrix

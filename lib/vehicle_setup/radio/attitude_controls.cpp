/*
 * Shows where the pitch, roll, yaw and throttle sticks stand, one row each of title, bar and value
 * text. The constructor builds the rows into _bars and then applies an empty mapping, so every row
 * reads as unassigned until real inputs arrive. Each setInputs call redraws the rows in place from
 * the mapping and status passed in; neither is kept, so callers hand over both every time.
 */
#include "vehicle_setup/radio/attitude_controls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "vehicle_setup/radio/rc_bar.h"

namespace kestrix {

namespace {

// Row order from top to bottom; its length has to match the loop bound in the constructor and the
// size of _bars.
constexpr RcFunction kOrder[] = {RcFunction::pitch, RcFunction::roll, RcFunction::yaw, RcFunction::throttle};

}  // namespace

AttitudeControls::AttitudeControls(QWidget* parent) : QWidget(parent) {
    setObjectName("attitudeControls");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    for (int i = 0; i < 4; ++i) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        auto* label = new QLabel(this);
        label->setFixedWidth(92);
        label->setTextFormat(Qt::RichText);
        row->addWidget(label);
        auto* bar = new RcBar(14, QColor(0xFF, 0xB3, 0x00), this);
        row->addWidget(bar, 1);
        auto* value = new QLabel(this);
        value->setObjectName(QStringLiteral("attitude-value-%1").arg(rcFunctionWord(kOrder[i]).toLower()));
        value->setFixedWidth(52);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(value);
        column->addLayout(row);
        _bars[i] = {kOrder[i], label, bar, value};
    }
    setInputs(RadioMapping{}, std::nullopt);
}

void AttitudeControls::setInputs(const RadioMapping& mapping, const std::optional<RcStatus>& rc) {
    for (auto& b : _bars) {
        const RcChannelRange& range = mapping.of(b.function);
        QString label = rcFunctionTitle(b.function);
        if (range.channel) {
            label += QStringLiteral("<span style='color:#9A9A9A; font-size:small'>&nbsp;&nbsp;CH%1%2</span>")
                         .arg(*range.channel)
                         .arg(range.reversed ? QStringLiteral(" Rev") : QString());
        }
        // The title depends on the mapping alone, so a call that only brings new stick values
        // leaves the rich text untouched.
        if (b.label->text() != label) b.label->setText(label);
        const auto live = rcLivePwm(rc, range.channel);
        // With a range of 1000 to 2000 and trim 1500, a live 1250 gives 0.25 against a trim mark
        // of 0.5; without a live value the bar gets none but keeps its trim.
        b.bar->setValue(live ? std::optional(range.fraction(*live)) : std::nullopt, range.trimFraction());
        const QString text = !range.channel ? QStringLiteral("未指派") : live ? QString::number(*live) : QStringLiteral("—");
        b.value->setText(text);
        b.value->setStyleSheet(live ? QStringLiteral("color: #E6E6E6;") : QStringLiteral("color: #9A9A9A;"));
    }
}

QString AttitudeControls::valueText(RcFunction function) const {
    for (const auto& b : _bars) {
        if (b.function == function) return b.value->text();
    }
    return {};
}

}  // namespace kestrix

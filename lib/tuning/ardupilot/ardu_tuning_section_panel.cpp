/*
 * Builds one of three ArduCopter tuning pages: flight response sliders, AutoTune settings or
 * in-flight tuning. follow() condenses each configuration state into a Shown value, and rebuild()
 * recreates the page when that value differs from the last one. The page builders read _shown, so
 * it must be set before they run. The sliders and the switch box send their edits to the
 * VehicleConfigBloc, and the resulting states come back through follow().
 */
#include "tuning/ardupilot/ardu_tuning_section_panel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <cmath>

#include "core/flow_layout.h"
#include "tuning/ruler/tuning_ruler.h"
#include "vehicle_setup/controls/config_field.h"
#include "vehicle_setup/controls/config_toggle_fields.h"
#include "vehicle_setup/core/field_scope.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"

namespace kestrix {

namespace {

constexpr QRgb kGrey = 0xFF9A9A9A;
constexpr QRgb kRed = 0xFFE53935;
constexpr int kWidth = 600;

// Gives the stable part of a slider's object name, such as fr-rollPitch, independent of the
// displayed title.
QString sliderKey(FlightResponseSlider slider) {
    switch (slider) {
        case FlightResponseSlider::rollPitch: return QStringLiteral("rollPitch");
        case FlightResponseSlider::climb: return QStringLiteral("climb");
        case FlightResponseSlider::rcFeel: return QStringLiteral("rcFeel");
        case FlightResponseSlider::spinArmed: return QStringLiteral("spinArmed");
        case FlightResponseSlider::spinMin: return QStringLiteral("spinMin");
    }
    return {};
}

std::pair<QString, QString> sliderTexts(FlightResponseSlider slider) {
    switch (slider) {
        case FlightResponseSlider::rollPitch:
            return {QStringLiteral("橫滾／俯仰靈敏度"), QStringLiteral("機體反應遲鈍時調高，反應過度敏感、抖動時調低。")};
        case FlightResponseSlider::climb:
            return {QStringLiteral("爬升靈敏度"), QStringLiteral("調高爬升與高度修正更積極，調低則更平緩。")};
        case FlightResponseSlider::rcFeel:
            return {QStringLiteral("遙控橫滾／俯仰手感"), QStringLiteral("數值越小搖桿操控越靈敏俐落，越大越柔和。")};
        case FlightResponseSlider::spinArmed:
            return {QStringLiteral("解鎖怠速"),
                    QStringLiteral("解鎖後馬達怠速轉動的比例，用來提示已解鎖；必須低於最小推力。")};
        case FlightResponseSlider::spinMin:
            return {QStringLiteral("最小推力"), QStringLiteral("飛行中馬達輸出的最低比例；必須高於解鎖怠速。")};
    }
    return {};
}

// A parameter without a label of its own is shown under its raw name.
QString valueLabel(const QString& name) {
    if (name == QLatin1String("AUTOTUNE_AGGR")) return QStringLiteral("積極度");
    if (name == QLatin1String("AUTOTUNE_MIN_D")) return QStringLiteral("最小 D 增益");
    if (name == QLatin1String("TUNE")) return QStringLiteral("調參旋鈕對應的參數");
    if (name == QLatin1String("TUNE_MIN")) return QStringLiteral("最小值");
    if (name == QLatin1String("TUNE_MAX")) return QStringLiteral("最大值");
    return name;
}

std::optional<QColor> markColor(FieldMark mark) {
    switch (mark) {
        case FieldMark::pending: return QColor(0xFFFFB300);
        case FieldMark::writing: return QColor(0xFF1E9BE9);
        case FieldMark::failed: return QColor(0xFFE53935);
        // An unmarked field yields no colour, and the ruler then gets no highlight.
        case FieldMark::none: break;
    }
    return std::nullopt;
}

QLabel* text(const QString& content, QWidget* parent, std::optional<QRgb> color = std::nullopt, double points = 0,
             bool semiBold = false) {
    auto* label = new QLabel(content, parent);
    label->setWordWrap(true);
    QFont font = label->font();
    // Zero points keeps the label's default font size.
    if (points > 0) font.setPointSizeF(points);
    if (semiBold) font.setWeight(QFont::DemiBold);
    label->setFont(font);
    // name() gives the colour without its alpha part: 0xFF9A9A9A becomes #9a9a9a.
    if (color) label->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(*color).name()));
    return label;
}

QLabel* small(const QString& content, QWidget* parent) {
    auto* label = text(content, parent, kGrey);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    return label;
}

// The label and the parameter name (cut together when too long), an 8 gap, the control.
QWidget* row(const QString& label, const QString& name, QWidget* control, QWidget* parent) {
    auto* line = new QWidget(parent);
    auto* h = new QHBoxLayout(line);
    h->setContentsMargins(0, 4, 0, 4);
    h->setSpacing(8);
    auto* caption = new QLabel(line);
    caption->setTextFormat(Qt::RichText);
    caption->setText(QStringLiteral("%1&nbsp;&nbsp;<span style='color:#9A9A9A; font-size:small'>%2</span>")
                         .arg(label.toHtmlEscaped(), name.toHtmlEscaped()));
    caption->setToolTip(name);
    // Ignored lets the layout make the caption narrower than its text, so a long label cannot push
    // the control out of the fixed-width panel. The tooltip still gives the full parameter name.
    caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    h->addWidget(caption, 1);
    // Controls may come without a parent, as the AutoTune switch box does; from here on the row
    // owns them.
    control->setParent(line);
    h->addWidget(control);
    return line;
}

}  // namespace

QString couplingFactorText(double factor) {
    // Whole factors print without exponent or decimals: 2.0 gives 2. The finite test and the limit
    // come before the cast because converting NaN, infinity or a value beyond the range of long
    // long is undefined. Below 1e15 whole doubles convert exactly.
    if (std::isfinite(factor) && factor == std::trunc(factor) && std::abs(factor) < 1e15)
        return QString::number(static_cast<long long>(factor));
    // Uses the fewest digits that read back as the same double, so 0.1 prints as 0.1 and not with
    // a tail of rounding digits.
    return QString::number(factor, 'g', QLocale::FloatingPointShortest);
}

// A factor of 1 is left out. Parameters A with factor 1 and B with factor 0.5 give "同時設定
// A、B（×0.5）"; an empty list gives no text, and the caller then adds no line.
std::optional<QString> coupledParamsText(const QList<CoupledParam>& coupled) {
    if (coupled.isEmpty()) return std::nullopt;
    QStringList names;
    for (const auto& param : coupled)
        names << (param.factor == 1 ? param.name
                                    : param.name + QStringLiteral("（×") + couplingFactorText(param.factor) +
                                          QStringLiteral("）"));
    return QStringLiteral("同時設定 ") + names.join(QStringLiteral("、"));
}

QString arduTuningSectionTitle(ArduTuningSection section) {
    switch (section) {
        case ArduTuningSection::flightResponse: return QStringLiteral("飛行響應");
        case ArduTuningSection::autoTune: return QStringLiteral("自動調參（AutoTune）");
        case ArduTuningSection::inFlightTuning: return QStringLiteral("飛行中調參");
    }
    return {};
}

ArduTuningSectionPanel::ArduTuningSectionPanel(VehicleConfigBloc* setup, ArduTuningSection section, QWidget* parent)
    : QWidget(parent), _setup(setup), _section(section) {
    setObjectName(QStringLiteral("ardu-tuning-section"));
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new SectionTitle(arduTuningSectionTitle(section), this));
    auto* frame = new QWidget;
    _body = new QVBoxLayout(frame);
    _body->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new ConfigPanel(frame, this));
    column->addStretch(1);
    // Fills the page at once from the current state. _body must exist by now, because rebuild()
    // adds the page to it.
    follow(_setup->state());
    _changes = _setup->stream().listen([this](const VehicleConfigState& state) { follow(state); });
}

// Whatever a page displays from the state has to be part of Shown: a change that is not recorded
// here does not lead to a rebuild.
void ArduTuningSectionPanel::follow(const VehicleConfigState& state) {
    Shown shown;
    shown.config = arduTuningOf(state);
    shown.canEdit = state.canEdit();
    // Includes edits not yet written, so the spin warning reacts to a pick before the vehicle has
    // the value.
    const ParameterSet edited = state.editedParams();
    shown.spinWarning = spinArmedTooHigh(edited);
    // Anchored at both ends: RC7_OPTION and RC12_OPTION match, RC7_OPTION2 does not. Being static,
    // the expression is built once and shared by all panels.
    static const QRegularExpression rcOption(QStringLiteral("^RC\\d+_OPTION$"));
    for (const auto& [name, value] : state.pending)
        if (rcOption.match(name).hasMatch()) shown.rcOptionPending = true;
    for (const auto& control : shown.config.flightResponse) {
        FieldMark mark = fieldMark(state, control.gain.name);
        // A slider stands for its own gain and the coupled ones, so it takes the highest mark
        // among them. Highest means the order of the FieldMark enumerators; reordering them
        // changes which colour wins.
        for (const auto& coupled : control.coupled) mark = std::max(mark, fieldMark(state, coupled.name));
        // One mark per control, in the same order: flightResponse() looks marks up by the
        // control's index.
        shown.marks << mark;
    }
    // Rebuilding destroys the page's widgets, so states that change nothing shown must not get
    // past this line. On the first call _shown holds nothing and the page is built.
    if (_shown == shown) return;
    _shown = std::move(shown);
    rebuild();
}

void ArduTuningSectionPanel::rebuild() {
    // Deleting the old page also removes it from the layout and ends the connections of its
    // controls.
    delete _content;
    switch (_section) {
        case ArduTuningSection::flightResponse: _content = flightResponse(); break;
        case ArduTuningSection::autoTune: _content = autoTune(); break;
        case ArduTuningSection::inFlightTuning: _content = inFlightTuning(); break;
    }
    _body->addWidget(_content);
}

// Builds one block per control in the configuration: title, description, coupled parameters and
// ruler. The spin warning follows below the last block.
QWidget* ArduTuningSectionPanel::flightResponse() {
    const Shown& shown = *_shown;
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    VehicleConfigBloc* setup = _setup;
    for (int i = 0; i < shown.config.flightResponse.size(); ++i) {
        const FlightResponseControl& control = shown.config.flightResponse[i];
        auto* slider = new QWidget(box);
        slider->setObjectName(QStringLiteral("fr-") + sliderKey(control.slider));
        auto* v = new QVBoxLayout(slider);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(3);
        const auto [title, description] = sliderTexts(control.slider);
        auto* heading = new QLabel(slider);
        heading->setTextFormat(Qt::RichText);
        heading->setText(QStringLiteral("<span style='font-size:13pt; font-weight:600'>%1</span>&nbsp;&nbsp;"
                                        "<span style='color:#9A9A9A; font-size:small'>%2</span>")
                             .arg(title.toHtmlEscaped(), control.gain.name));
        v->addWidget(heading);
        v->addWidget(text(description, slider, std::nullopt, 11));
        if (const auto coupled = coupledParamsText(control.coupled)) {
            auto* line = small(*coupled, slider);
            line->setObjectName(QStringLiteral("coupled"));
            v->addWidget(line);
        }
        // A control without a value gets a dash in place of a ruler, since there is no position to
        // show.
        if (!control.value) {
            v->addWidget(text(QStringLiteral("—"), slider));
        } else {
            // Left empty when editing is not allowed, so the ruler shows the value but has no
            // callback to send a pick to.
            TuningRuler::OnChanged pick;
            if (shown.canEdit) {
                // Both captures are copies. control refers into _shown, which follow() replaces,
                // so a captured reference could outlive its target.
                pick = [setup, control](double value) {
                    // The edits for one pick travel in a single event.
                    setup->add(VehicleConfigParameterEditsLoaded{control.edits(value)});
                };
            }
            auto* ruler =
                new TuningRuler(control.gain, *control.value, pick, control.unit, markColor(shown.marks.value(i)), slider);
            ruler->setObjectName(QStringLiteral("ruler"));
            v->addWidget(ruler);
        }
        column->addWidget(slider);
    }
    if (shown.spinWarning) {
        auto* warning = text(QStringLiteral("解鎖怠速高於最小推力，飛控的解鎖前檢查會失敗。請調低解鎖怠速或調高最小推力。"),
                             box, kRed);
        warning->setObjectName(QStringLiteral("fr-spin-warning"));
        column->addWidget(warning);
    }
    return box;
}

QWidget* ArduTuningSectionPanel::autoTune() {
    const Shown& shown = *_shown;
    const ArduTuningConfig& config = shown.config;
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // Without axis fields the heading is left out too.
    if (!config.autoTuneAxes.isEmpty()) {
        column->addWidget(text(QStringLiteral("要調整的軸（AUTOTUNE_AXES）："), box));
        auto* axes = new QWidget(box);
        auto* flow = new FlowLayout(axes, 18, 4);
        flow->setCentredLines(true);
        for (const EditableField& field : config.autoTuneAxes) {
            auto* axis = new QWidget(axes);
            auto* h = new QHBoxLayout(axis);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(4);
            auto* check = new ConfigCheckField(_setup, field, axis);
            check->setObjectName(QStringLiteral("autotune-axis-%1").arg(field.bit.value_or(0)));
            h->addWidget(check);
            h->addWidget(new QLabel(field.label.value_or(field.name), axis));
            flow->addWidget(axis);
        }
        column->addWidget(axes);
    }
    // The whole row is missing when the configuration has no AutoTune switch.
    if (const auto& autoSwitch = config.autoTuneSwitch) {
        auto* combo = new QComboBox;
        combo->setObjectName(QStringLiteral("autotune-switch"));
        combo->setFixedSize(280, 24);
        // Item data holds the channel number, and 0 stands for no channel; the lookup and the
        // handler below rely on that.
        combo->addItem(QStringLiteral("無"), 0);
        auto channelText = [](int channel) { return QStringLiteral("第 %1 通道").arg(channel); };
        for (int channel : autoSwitch->channels) combo->addItem(channelText(channel), channel);
        // Adds a channel that is assigned but not among those offered. With channels 7 and 8
        // offered and 5 assigned, the box gets a third channel entry; otherwise findData() would
        // return -1 and the box would appear blank.
        if (autoSwitch->channel && !autoSwitch->channels.contains(*autoSwitch->channel))
            combo->addItem(channelText(*autoSwitch->channel), *autoSwitch->channel);
        combo->setCurrentIndex(combo->findData(autoSwitch->channel.value_or(0)));
        combo->setEnabled(shown.canEdit);
        // The first arg fills the opacity, the second the border. An editable box with a pending
        // option edit gets opacity 1 and an amber border; a locked one without edits gets 0.6 and
        // no border.
        QString style = QStringLiteral("QComboBox { background: rgba(110,112,120,%1); border-radius: 4px; %2 }")
                            .arg(shown.canEdit ? 1.0 : 0.6)
                            .arg(shown.rcOptionPending ? QStringLiteral("border: 2px solid #FFB300;")
                                                       : QStringLiteral("border: none;"));
        combo->setStyleSheet(style);
        VehicleConfigBloc* setup = _setup;
        // Fixed at build time, which suffices because a change of the assigned channel changes
        // Shown and rebuilds the box.
        const int current = autoSwitch->channel.value_or(0);
        // activated comes from the user's choice, not from setCurrentIndex(), so filling the box
        // sends no edits. It also fires when the same entry is picked again, hence the comparison
        // with current.
        connect(combo, &QComboBox::activated, combo, [setup, combo, current](int index) {
            const int chosen = combo->itemData(index).toInt();
            if (chosen == current) return;
            // Read at the moment of the choice, so the edits build on changes still pending then,
            // not on the parameters from when the page was built.
            const ParameterSet params = setup->state().editedParams();
            setup->add(VehicleConfigParameterEditsLoaded{
                autoTuneSwitchEdits(params, chosen == 0 ? std::nullopt : std::optional(chosen))});
        });
        column->addWidget(row(QStringLiteral("AutoTune 開關通道"), QStringLiteral("RCn_OPTION = 17"), combo, box));
    }
    // One row per field, in the order of the configuration; an empty list adds none.
    for (const EditableField& field : config.autoTuneFields)
        column->addWidget(row(valueLabel(field.name), field.name, makeConfigField(_setup, field, 110, 280), box));
    column->addSpacing(8);
    column->addWidget(small(
        QStringLiteral("使用方式：在 AltHold 或 Loiter 模式下穩定懸停，撥動遙控器上設為 AutoTune 的開關即開始，飛控會依序對勾選的軸做小幅擺動。完成後保持開關在開啟位置降落並上鎖，新的增益才會儲存；途中撥回開關即中止並恢復原本的增益。"),
        box));
    return box;
}

// Rows follow the configuration's list, with labels from valueLabel(): TUNE_MIN appears as 最小值
// beside its raw name. With an empty list only the usage text remains.
QWidget* ArduTuningSectionPanel::inFlightTuning() {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    for (const EditableField& field : _shown->config.inFlightFields)
        column->addWidget(row(valueLabel(field.name), field.name, makeConfigField(_setup, field, 110, 280), box));
    column->addSpacing(8);
    column->addWidget(
        small(QStringLiteral("飛行中以遙控器的調參旋鈕（預設為第 6 通道）即時調整所選參數，旋鈕由低到高對應最小值到最大值。"), box));
    return box;
}

}  // namespace kestrix

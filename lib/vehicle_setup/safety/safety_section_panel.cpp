/*
 * Builds the framed widget for one block of the safety and return pages from a configuration that
 * is already worked out. SafetySectionPanel picks the body by the kind of configuration: PX4
 * sections are laid out by hand in px4Body, ArduPilot blocks are walked control by control in
 * safetyBlockView, and RtlSectionPanel uses that same walk. Small helpers make the rows, and
 * framed puts the title above and the panel around them. The bloc pointer is only handed on to the
 * controls, and the configuration is read during construction alone, so other settings need a
 * newly built panel.
 */
#include "vehicle_setup/safety/safety_section_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <stdexcept>

#include "vehicle_setup/controls/config_choice_field.h"
#include "vehicle_setup/controls/config_field.h"
#include "vehicle_setup/controls/config_number_field.h"
#include "vehicle_setup/controls/config_slider_field.h"
#include "vehicle_setup/controls/config_toggle_fields.h"
#include "vehicle_setup/controls/setup_icons.h"

namespace kestrix {

namespace {

// A wrapped note that asks for the height its lines take at the width it got: the fixed-width
// panels do not pass heights for widths up, and a long help text was cut inside its box.
class WrappedNote final : public QLabel {
  public:
    // Word wrap makes the label's height depend on its width, which is what heightForWidth needs
    // to give a usable answer.
    explicit WrappedNote(const QString& text) : QLabel(text) { setWordWrap(true); }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        // The base class has run and the new width is in force, so the height is worked out for
        // the width really given. A note that wraps onto more lines after narrowing gets a larger
        // minimum, and one that widens gets a smaller one.
        const int needed = heightForWidth(width());
        // Setting a minimum height can bring another resize, so an unchanged result is skipped and
        // the exchange settles. A result of 0 or less means there is no usable height and leaves
        // the old minimum.
        if (needed > 0 && needed != minimumHeight()) setMinimumHeight(needed);
    }
};

// The grey variant marks a row whose control is off. The minimum width of 40 replaces the one the
// label would derive from its text, so a long label can be squeezed instead of pushing its control
// out of the fixed-width panel.
QLabel* text(const QString& t, bool active = true) {
    auto* label = new QLabel(t);
    label->setStyleSheet(active ? QStringLiteral("color:#E6E6E6;") : QStringLiteral("color:#6B6F76;"));
    label->setMinimumWidth(40);
    return label;
}

// The label takes all spare width through its stretch of 1, so the controls of stacked rows line
// up at the right edge.
QWidget* row(const QString& label, QWidget* control, bool active) {
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 2, 0, 2);
    h->addWidget(text(label, active), 1);
    h->addSpacing(8);
    h->addWidget(control);
    return w;
}

// The label greys for either of two reasons, a disabled row or a field without a value, while the
// number box is told only about the first and gets the field to judge the second.
QWidget* numberRow(VehicleConfigBloc* bloc, const QString& label, const EditableField& field,
                   bool enabled = true, int width = 64) {
    return row(label, new ConfigNumberField(bloc, field, width, enabled), enabled && field.value.has_value());
}

// Unlike row, the stretch goes to the drop-down here, as its option texts need the width. The
// label follows only the enabled flag, so it stays bright when the field has no value.
QWidget* choiceRow(VehicleConfigBloc* bloc, const QString& label, const EditableField& field,
                   bool enabled = true) {
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 2, 0, 2);
    h->addWidget(text(label, enabled));
    h->addSpacing(8);
    h->addWidget(new ConfigChoiceField(bloc, field, 250, enabled), 1);
    return w;
}

// One parameter shown as a check box, a number box and a slider that all bind the same field. Mind
// the argument order: off before on and max before min, the reverse of what the check box and the
// slider take. The call with -1, 5, 15, 1, 1 means off value -1, on value 5, and a slider from 1
// to 15 in steps of 1.
QWidget* limit(VehicleConfigBloc* bloc, const EditableField& field, const QString& label, double offValue,
               double onValue, double max, double min, std::optional<double> step = std::nullopt) {
    // A missing value counts as 0, and 0 or less means the limit is off: both -1 and 0 disable the
    // number box and the slider, while 5 enables them. This is worked out once, when the row is
    // built.
    const bool on = field.value.value_or(0) > 0;
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 2, 0, 2);
    auto* h = new QHBoxLayout;
    h->addWidget(new ConfigLimitCheck(bloc, field, label, onValue, offValue), 1);
    h->addWidget(new ConfigNumberField(bloc, field, 64, on));
    v->addLayout(h);
    v->addWidget(new ConfigSliderField(bloc, field, min, max, step, on));
    return w;
}

// Stacks the widgets in list order; adding them to the layout makes the new widget their parent,
// so the caller gives up ownership.
QWidget* column(const QList<QWidget*>& widgets) {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    for (auto* x : widgets) v->addWidget(x);
    return w;
}

// The section must be one whose settings are present in c, because each case unwraps its optional
// with value().
QWidget* px4Body(VehicleConfigBloc* bloc, SafetySection section, const Px4SafetyConfig& c) {
    switch (section) {
        case SafetySection::lowBattery: {
            const auto& b = c.lowBattery.value();
            return column({choiceRow(bloc, QStringLiteral("Failsafe action"), b.action),
                           numberRow(bloc, QStringLiteral("Battery warn level"), b.warnLevel),
                           numberRow(bloc, QStringLiteral("Battery failsafe level"), b.failsafeLevel),
                           numberRow(bloc, QStringLiteral("Battery emergency level"), b.emergencyLevel)});
        }
        case SafetySection::objectDetection:
            // Here off is -1, not 0, and the slider starts at 1, so dragging it cannot reach an
            // off value.
            return limit(bloc, c.objectDetection.value(),
                         QStringLiteral("Collision prevention minimum distance"), -1, 5, 15, 1, 1);
        case SafetySection::rcLoss:
        case SafetySection::dataLinkLoss: {
            // Both link losses have the same two fields, so one case serves them and differs only
            // in the settings it reads and the timeout label.
            const bool rc = section == SafetySection::rcLoss;
            const auto& l = rc ? c.rcLoss.value() : c.dataLinkLoss.value();
            return column({choiceRow(bloc, QStringLiteral("Failsafe action"), l.action),
                           numberRow(bloc,
                                     rc ? QStringLiteral("RC/joystick loss timeout")
                                        : QStringLiteral("Data link loss timeout"),
                                     l.timeout)});
        }
        case SafetySection::geofence: {
            const auto& g = c.geofence.value();
            auto* gap = new QWidget;
            gap->setFixedHeight(6);
            // Both limits use 0 for off and 100 as the value for switching on. The slider also
            // starts at 0, so its lowest position is the off value.
            return column({choiceRow(bloc, QStringLiteral("Action on breach"), g.action),
                           limit(bloc, g.maxHorizontal, QStringLiteral("Max radius"), 0, 100, 10000, 0), gap,
                           limit(bloc, g.maxVertical, QStringLiteral("Max altitude"), 0, 100, 10000, 0)});
        }
        case SafetySection::returnToLaunch: {
            const auto& r = c.returnToLaunch.value();
            // Empty while the land delay has no value. Then no option below is selected and both
            // loiter rows are disabled.
            const auto arrival = r.arrival();
            QList<QWidget*> rows{numberRow(bloc, QStringLiteral("Climb to altitude of"), r.returnAltitude),
                                 text(QStringLiteral("Return to launch, then:"))};
            // The three options and the loiter time row all bind the land delay: an option stands
            // for one particular value of it, and the row edits the same number directly.
            const std::pair<const char*, RtlArrival> options[] = {
                {"Land immediately", RtlArrival::landImmediately},
                {"Loiter and do not land", RtlArrival::loiterNoLand},
                {"Loiter and land after specified time", RtlArrival::loiterThenLand}};
            for (const auto& [label, a] : options) {
                auto* option = new ConfigRadioOption(bloc, r.landDelay, QString::fromLatin1(label),
                                                     rtlArrivalValue(a), arrival == a);
                auto* inset = new QWidget;
                auto* h = new QHBoxLayout(inset);
                h->setContentsMargins(12, 0, 0, 0);
                // A selected label is drawn bold; leave it room.
                option->setMinimumWidth(option->sizeHint().width() + 24);
                h->addWidget(option);
                h->addStretch(1);
                rows << inset;
            }
            // The time can be edited only when the vehicle is to land after loitering, since for
            // the other two arrivals the delay's value serves to tell them apart.
            rows << numberRow(bloc, QStringLiteral("Loiter time"), r.landDelay,
                              arrival == RtlArrival::loiterThenLand);
            // The first test is needed because an empty optional compares unequal to
            // landImmediately, which alone would enable the row with no arrival known.
            rows << numberRow(bloc, QStringLiteral("Loiter altitude"), r.descendAltitude,
                              arrival && arrival != RtlArrival::landImmediately);
            return column(rows);
        }
        case SafetySection::landMode: {
            const auto& l = c.landMode.value();
            QList<QWidget*> rows;
            // The descent rate is optional within the settings, so the row is left out when it is
            // absent; the disarm delay is always there.
            if (l.landSpeed) rows << numberRow(bloc, QStringLiteral("Landing descent rate"), *l.landSpeed);
            rows << limit(bloc, l.disarmDelay, QStringLiteral("Disarm after"), 0, 2, 10, 0);
            return column(rows);
        }
        default:
            throw std::invalid_argument("section: not a PX4 section");
    }
}

// Covers the same sections as px4Body. The panel calls both for one focus, so a PX4 section added
// there needs an icon here, or this throws.
SetupIcon px4SectionIcon(SafetySection section) {
    switch (section) {
        case SafetySection::lowBattery: return SetupIcon::batteryAlert;
        case SafetySection::objectDetection: return SetupIcon::radar;
        case SafetySection::rcLoss: return SetupIcon::settingsRemote;
        case SafetySection::dataLinkLoss: return SetupIcon::linkOff;
        case SafetySection::geofence: return SetupIcon::fence;
        case SafetySection::returnToLaunch: return SetupIcon::home;
        case SafetySection::landMode: return SetupIcon::flightLand;
        default: break;
    }
    throw std::invalid_argument("section: not a PX4 section");
}

// The body beside its icon in a fixed slot on the left.
QWidget* besideIcon(SetupIcon icon, QWidget* body) {
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    auto* mark = new QLabel;
    mark->setObjectName(QStringLiteral("panelIcon"));
    mark->setFixedSize(32, 32);
    mark->setPixmap(setupIcon(icon, QColor(0xC8, 0xC8, 0xC8), 32).pixmap(32, 32));
    // Aligned to the top so that the icon stays level with the first row when the body is tall.
    h->addWidget(mark, 0, Qt::AlignTop);
    h->addWidget(body, 1);
    return w;
}

// Takes over the body. Without an icon the body fills the panel's full width; the stretch at the
// end keeps title and panel at the top when the page is taller than they are.
QWidget* framed(const QString& title, QWidget* body, std::optional<SetupIcon> icon = std::nullopt) {
    auto* w = new QWidget;
    w->setFixedWidth(480);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(new SectionTitle(title));
    v->addWidget(new ConfigPanel(icon ? besideIcon(*icon, body) : body));
    v->addStretch(1);
    return w;
}

}  // namespace

QString safetyBlockTitle(const SafetyFocus& focus) {
    // This picks the overload for a bare section, so the call does not recurse.
    const QString title = safetyBlockTitle(focus.section);
    return focus.instance == 0 ? title : title + QLatin1Char(' ') + QString::number(focus.instance);
}

QWidget* safetyBlockView(VehicleConfigBloc* bloc, const SafetyBlock& block) {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    for (const auto& control : block.controls) {
        // Exactly one branch below matches and sets this. A new alternative in SafetyControl needs
        // its own branch, or a null widget reaches the layout.
        QWidget* shown = nullptr;
        bool indented = false;
        if (const auto* l = std::get_if<SafetyLabel>(&control)) {
            auto* label = new WrappedNote(l->text);
            label->setStyleSheet(l->warning ? QStringLiteral("color:#E53935;")
                                            : QStringLiteral("color:#9A9A9A;"));
            shown = label;
            indented = l->indented;
        } else if (const auto* value = std::get_if<SafetyValue>(&control)) {
            // Units of two or more characters get a wider box: "m/s" gives 88, "m" gives 64. Only
            // the number row uses the width.
            const int width = value->field.unit && value->field.unit->size() >= 2 ? 88 : 64;
            shown = value->field.kind == FieldKind::choice
                        ? choiceRow(bloc, value->label, value->field, value->enabled)
                        : numberRow(bloc, value->label, value->field, value->enabled, width);
            indented = value->indented;
        } else if (const auto* toggle = std::get_if<SafetyToggle>(&control)) {
            shown = row(
                toggle->label,
                new ConfigSwitchField(bloc, toggle->field, toggle->value, toggle->onValue, toggle->offValue),
                toggle->field.value.has_value());
            indented = toggle->indented;
        } else if (const auto* group = std::get_if<SafetyRadioGroup>(&control)) {
            auto* box = new QWidget;
            auto* gv = new QVBoxLayout(box);
            gv->setContentsMargins(0, 0, 0, 0);
            if (group->label) gv->addWidget(text(*group->label));
            for (const auto& option : group->options) {
                auto* inset = new QWidget;
                auto* h = new QHBoxLayout(inset);
                // Options step in by 8 only under a group label. In an indented group the 18 added
                // further down comes on top, giving 26.
                h->setContentsMargins(group->label ? 8 : 0, 0, 0, 0);
                auto* radio =
                    new ConfigRadioOption(bloc, group->field, option.label, option.value, option.selected);
                radio->setMinimumWidth(radio->sizeHint().width() + 24);
                h->addWidget(radio);
                h->addStretch(1);
                gv->addWidget(inset);
            }
            shown = box;
            indented = group->indented;
        }
        // Applied in one place after the branches, so every kind of control is inset by the same
        // 18.
        if (indented) {
            auto* inset = new QWidget;
            auto* h = new QHBoxLayout(inset);
            h->setContentsMargins(18, 0, 0, 0);
            h->addWidget(shown);
            shown = inset;
        }
        v->addWidget(shown);
    }
    return w;
}

SafetySectionPanel::SafetySectionPanel(VehicleConfigBloc* bloc, const SafetyFocus& focus,
                                       const SafetyConfig& config, QWidget* parent)
    : QWidget(parent) {
    QWidget* body = nullptr;
    std::optional<SetupIcon> icon;
    if (const auto* px4 = std::get_if<Px4SafetyConfig>(&config)) {
        body = px4Body(bloc, focus.section, *px4);
        icon = px4SectionIcon(focus.section);
    } else if (const auto* ardu = std::get_if<ArduPilotSafetyConfig>(&config)) {
        const SafetyBlock* found = nullptr;
        for (const auto* list : {&ardu->failsafeBlocks, &ardu->flightSafetyBlocks})
            for (const auto& b : *list)
                if (!found && b.section == focus.section && b.instance == focus.instance) found = &b;
        if (!found) throw std::invalid_argument("focus: no such block");
        body = safetyBlockView(bloc, *found);
        // Other ArduPilot sections leave the icon empty, and framed then shows the body alone.
        if (focus.section == SafetySection::batteryFailsafe) icon = SetupIcon::batteryStd;
        if (focus.section == SafetySection::arduPilotReturn) icon = SetupIcon::home;
    } else {
        // An unsupported vehicle has no blocks, so the focus is not checked and the panel shows
        // just its title and an icon.
        body = new QWidget;
        icon = SetupIcon::doNotDisturb;
    }
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(framed(safetyBlockTitle(focus), body, icon));
}

RtlSectionPanel::RtlSectionPanel(VehicleConfigBloc* bloc, SafetySection section, const RtlConfig& config,
                                 QWidget* parent)
    : QWidget(parent) {
    const SafetyBlock* block = config.block(section);
    // Checked before any child widget is made. The title below comes from the section alone, so an
    // instance number does not appear on this page.
    if (!block) throw std::invalid_argument("section: not on the return page");
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(framed(safetyBlockTitle(section), safetyBlockView(bloc, *block)));
}

}  // namespace kestrix

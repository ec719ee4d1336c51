/*
 * Shows one output group at a time under a row of tabs and keeps its controls in step with new
 * groups. A change of structure, tab or button visibility tears down one container widget and
 * builds it again; a change of values alone is pushed into the existing controls. That push pairs
 * controls and fields by position, so groupContent() and subgroupTable() must create controls in
 * the order in which outputGroupFields() lists the fields. The chosen tab is stored as given and
 * held inside the groups when read.
 */
#include "vehicle_setup/actuators/output_groups_panel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/flow_layout.h"
#include "vehicle_setup/controls/config_field.h"
#include "vehicle_setup/core/field_scope.h"

namespace kestrix {

namespace {

constexpr QRgb kTabSelected = 0xFF1E9BE9;
constexpr QRgb kTabOther = 0xFF585858;

// The groups as they decide which controls exist.
std::vector<OutputGroup> shapeOf(std::vector<OutputGroup> groups) {
    // With the values cleared, comparing two shapes looks at what is left, such as names and
    // choices. A choice list extended for an unlisted value therefore still counts as a new shape.
    auto strip = [](EditableField& f) { f.value.reset(); };
    for (auto& g : groups) {
        if (g.configure) strip(*g.configure);
        for (auto& t : g.timers) strip(t);
        for (auto& s : g.subgroups) {
            for (auto& c : s.channels) {
                for (auto& [column, f] : c.fields) strip(f);
            }
        }
    }
    return groups;
}

QLabel* boldLabel(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// Width before zoom, used for number and choice controls alike.
int columnWidth(OutputColumn column) {
    switch (column) {
        case OutputColumn::function: return 180;
        case OutputColumn::reversed: return 76;
        case OutputColumn::disarmed:
        case OutputColumn::minimum:
        case OutputColumn::maximum:
        case OutputColumn::trim: break;
    }
    return 60;
}

}  // namespace

// Lists configure, then timers, then the channels row by row in column order. With a configure
// field, two timers and two channels of three columns that is 1 + 2 + 6 = 9 fields.
std::vector<EditableField> outputGroupFields(const OutputGroup& group) {
    std::vector<EditableField> out;
    if (group.configure) out.push_back(*group.configure);
    out.insert(out.end(), group.timers.begin(), group.timers.end());
    // groupContent() shows a note instead of the tables for a disabled group, so no channel
    // controls exist to pair with.
    if (!group.enabled) return out;
    for (const auto& subgroup : group.subgroups) {
        for (const auto& channel : subgroup.channels) {
            for (OutputColumn column : subgroup.columns) {
                // A channel without this column gets no control in subgroupTable() either, which
                // keeps later positions aligned.
                if (const EditableField* f = channel.field(column)) out.push_back(*f);
            }
        }
    }
    return out;
}

QString outputColumnHeader(OutputColumn column, const OutputSubgroup& subgroup) {
    switch (column) {
        case OutputColumn::function: return QStringLiteral("Function");
        case OutputColumn::disarmed: return QStringLiteral("Disarmed");
        case OutputColumn::minimum: return QStringLiteral("Minimum");
        case OutputColumn::maximum: return QStringLiteral("Maximum");
        case OutputColumn::trim: return QStringLiteral("Trim");
        case OutputColumn::reversed: {
            // A subgroup without channels has no first field and gets the range header, as does a
            // first field that is not boolean.
            const EditableField* first =
                subgroup.channels.empty() ? nullptr : subgroup.channels.front().field(OutputColumn::reversed);
            return first && first->kind == FieldKind::boolean ? QStringLiteral("Reversed")
                                                              : QStringLiteral("Rev Range\n(for Servos)");
        }
    }
    return {};
}

OutputGroupsPanel::OutputGroupsPanel(VehicleConfigBloc* bloc, std::vector<OutputGroup> groups, QWidget* parent,
                                     double zoom)
    : QWidget(parent), _bloc(bloc), _groups(std::move(groups)), _zoom(zoom) {
    setObjectName(QStringLiteral("outputGroupsPanel"));
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);
    // The stretch stays last because rebuild() inserts its container at index 0, so the content
    // sits at the top. The layout must exist before the first rebuild().
    _layout->addStretch(1);
    rebuild();
}

// A stored choice of 3 with two groups gives 1. The stored value is left alone, so the fourth tab
// is shown again once four groups are back.
int OutputGroupsPanel::selectedIndex() const {
    // Clamping needs an upper bound not below the lower one, and with no groups it would be -1.
    if (_groups.empty()) return 0;
    return std::clamp(_selected, 0, int(_groups.size()) - 1);
}

void OutputGroupsPanel::select(int index) {
    // Compares with the tab on show, not the stored choice, so pressing the current tab rebuilds
    // nothing.
    if (index == selectedIndex()) return;
    _selected = index;
    rebuild();
}

void OutputGroupsPanel::setGroups(std::vector<OutputGroup> groups) {
    if (groups == _groups) return;
    // Must be worked out before the move below replaces the old groups.
    const bool sameShape = shapeOf(groups) == shapeOf(_groups);
    _groups = std::move(groups);
    if (!sameShape) {
        rebuild();
        return;
    }
    // The index is valid here: two empty lists are equal and have returned above, and an empty
    // list differs in shape from a filled one.
    const auto fields = outputGroupFields(_groups[std::size_t(selectedIndex())]);
    // Values of groups behind other tabs are only stored; their controls are made from them when
    // the tab is chosen.
    for (std::size_t i = 0; i < fields.size() && i < _controls.size(); ++i) _controls[i]->setField(fields[i]);
}

void OutputGroupsPanel::setIdentify(bool shown, bool enabled) {
    if (shown == _identifyShown && enabled == _identifyEnabled) return;
    // The button is made inside groupContent(), so showing or hiding it takes a rebuild, while
    // enabling it is done in place and leaves the other controls untouched.
    const bool rebuildNeeded = shown != _identifyShown;
    _identifyShown = shown;
    _identifyEnabled = enabled;
    if (rebuildNeeded) {
        rebuild();
    } else {
        restyleIdentify();
    }
}

void OutputGroupsPanel::restyleIdentify() {
    // There is no button while it is hidden or when there are no groups.
    if (!_identify) return;
    _identify->setEnabled(_identifyEnabled);
    _identify->setToolTip(_identifyEnabled ? QStringLiteral("逐顆轉動馬達並重新指派輸出")
                                           : QStringLiteral("先在 Actuator Testing 開啟「Propellers are removed」"));
}

// Makes one control and appends it to the list that setGroups() walks, so the order of calls to
// this method is the pairing order. Widths are given unzoomed and rounded after scaling.
FieldScope* OutputGroupsPanel::control(const EditableField& field, int numberWidth, int choiceWidth, QWidget* parent) {
    FieldScope* scope = makeConfigField(_bloc, field, qRound(numberWidth * _zoom), qRound(choiceWidth * _zoom), parent);
    scope->setObjectName(QStringLiteral("field-") + field.name);
    _controls.push_back(scope);
    return scope;
}

void OutputGroupsPanel::rebuild() {
    // Deleting the container deletes the tabs, controls and button inside it. The pointers to them
    // are dropped next, since the paths below may not set them again.
    delete _built;
    _controls.clear();
    _identify = nullptr;
    _built = new QWidget(this);
    auto* column = new QVBoxLayout(_built);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new SectionTitle(QStringLiteral("Actuator Outputs"), _built));
    if (_groups.empty()) {
        auto* empty = new QLabel(QStringLiteral("沒有偵測到可設定的輸出通道。"));
        empty->setObjectName(QStringLiteral("noOutputs"));
        column->addWidget(new ConfigPanel(empty, _built));
        _layout->insertWidget(0, _built);
        return;
    }
    const int selected = selectedIndex();
    auto* tabs = new QHBoxLayout;
    tabs->setSpacing(4);
    for (int i = 0; i < int(_groups.size()); ++i) {
        auto* tab = new QPushButton(_groups[std::size_t(i)].name, _built);
        tab->setObjectName(QStringLiteral("outputTab-%1").arg(i));
        tab->setFlat(true);
        tab->setCursor(Qt::PointingHandCursor);
        const QColor colour = QColor::fromRgba(i == selected ? kTabSelected : kTabOther);
        tab->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none; "
                                          "border-radius: 4px; padding: 4px 14px; font-weight: %2; }")
                               .arg(colour.name(), i == selected ? QStringLiteral("600") : QStringLiteral("400")));
        connect(tab, &QPushButton::clicked, this, [this, i] { select(i); });
        tabs->addWidget(tab);
    }
    tabs->addStretch(1);
    column->addLayout(tabs);
    column->addWidget(new ConfigPanel(groupContent(_groups[std::size_t(selected)]), _built));
    _layout->insertWidget(0, _built);
}

// Lays out the shown group from top to bottom. Moving the configure, timer or table blocks means
// changing outputGroupFields() in the same way.
QWidget* OutputGroupsPanel::groupContent(const OutputGroup& group) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    if (_identifyShown) {
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        // The doubled ampersand displays as one; a single one would mark a keyboard shortcut in
        // the button text.
        _identify = new QPushButton(QStringLiteral("Identify && Assign Motors"), box);
        _identify->setObjectName(QStringLiteral("identifyMotors"));
        connect(_identify, &QPushButton::clicked, this, &OutputGroupsPanel::identifyRequested);
        // A new button starts out enabled, so the remembered state and its tooltip are applied
        // again after a rebuild.
        restyleIdentify();
        row->addWidget(_identify);
        column->addLayout(row);
    }
    if (group.configure) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("Configure:"), box));
        row->addWidget(control(*group.configure, 80, 200, box));
        row->addStretch(1);
        column->addLayout(row);
    }
    if (!group.timers.empty()) {
        auto* timers = new QWidget(box);
        auto* flow = new FlowLayout(timers, 16, 6);
        for (const auto& timer : group.timers) {
            auto* setting = new QWidget(timers);
            auto* row = new QHBoxLayout(setting);
            row->setContentsMargins(0, 0, 0, 0);
            row->addWidget(new QLabel(timer.label.value_or(timer.name) + QStringLiteral(":"), setting));
            row->addWidget(control(timer, 80, 130, setting));
            flow->addWidget(setting);
        }
        column->addWidget(timers);
    }
    if (!group.enabled) {
        auto* note = new QLabel(QStringLiteral("此輸出群組未啟用。啟用後需重新開機飛控，通道才會出現。"), box);
        note->setObjectName(QStringLiteral("groupDisabled"));
        note->setWordWrap(true);
        note->setStyleSheet(QStringLiteral("color: #9A9A9A;"));
        column->addWidget(note);
        return box;
    }
    for (const auto& subgroup : group.subgroups) column->addWidget(subgroupTable(subgroup));
    return box;
}

// Grid row 0 holds the headers and column 0 the channel labels, so column c of the subgroup lands
// in grid column c + 1.
QWidget* OutputGroupsPanel::subgroupTable(const OutputSubgroup& subgroup) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("channelTable"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    if (subgroup.title) column->addWidget(boldLabel(*subgroup.title, box));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(4);
    for (int c = 0; c < int(subgroup.columns.size()); ++c) {
        auto* header = new QLabel(outputColumnHeader(subgroup.columns[std::size_t(c)], subgroup), box);
        header->setObjectName(QStringLiteral("columnHeader"));
        header->setStyleSheet(QStringLiteral("color: #9A9A9A;"));
        grid->addWidget(header, 0, c + 1, Qt::AlignLeft | Qt::AlignBottom);
    }
    int row = 1;
    for (const auto& channel : subgroup.channels) {
        grid->addWidget(new QLabel(channel.label + QStringLiteral(":"), box), row, 0);
        for (int c = 0; c < int(subgroup.columns.size()); ++c) {
            const OutputColumn col = subgroup.columns[std::size_t(c)];
            const EditableField* field = channel.field(col);
            // The cell stays empty, and the fields after it keep their grid columns.
            if (!field) continue;
            auto* scope = control(*field, columnWidth(col), columnWidth(col), box);
            // An empty alignment lets a control fill its cell; the reversed control is centred
            // instead.
            grid->addWidget(scope, row, c + 1, col == OutputColumn::reversed ? Qt::AlignHCenter : Qt::Alignment{});
        }
        ++row;
    }
    // The unused column after the last one takes the spare width. With three columns the grid uses
    // 0 to 3 and column 4 stretches, which keeps the table packed to the left.
    grid->setColumnStretch(int(subgroup.columns.size()) + 1, 1);
    column->addLayout(grid);
    return box;
}

}  // namespace kestrix

/*
 * Builds the editing form for a vehicle's geometry and keeps it in step with new configurations.
 * rebuild() throws the old form away and makes title, fields and motor drawing from _geometry,
 * with content() choosing the form by geometry kind. setGeometry() rebuilds only when the shape
 * differs; otherwise it hands the new fields to the existing controls by index. That pairing rests
 * on one order shared by geometryFields(), arduPilotContent() and px4Content(), so a change to one
 * must be matched in the others.
 */
#include "vehicle_setup/actuators/geometry_panel.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "vehicle_setup/actuators/airframe_diagram.h"
#include "vehicle_setup/controls/config_field.h"
#include "vehicle_setup/core/field_scope.h"

namespace kestrix {

namespace {

constexpr int kDiagramSide = 190;

// The geometry as it decides which controls exist: values and positions left out.
ActuatorGeometry shapeOf(ActuatorGeometry g) {
    // Works on a copy, so the caller's geometry keeps its values. Motor numbers and the number of
    // entries stay in the shape and force a rebuild when they change; a motor moved from x 0.2 to
    // 0.3 leaves the shape equal.
    auto strip = [](std::optional<EditableField>& f) {
        if (f) f->value.reset();
    };
    strip(g.motorCount);
    strip(g.surfaceCount);
    for (auto& m : g.motors) {
        m.x = 0;
        m.y = 0;
        m.ccw = false;
        strip(m.xField);
        strip(m.yField);
        strip(m.directionField);
    }
    for (auto& f : g.surfaces) f.value.reset();
    for (auto& f : g.frameFields) f.value.reset();
    return g;
}

// Only xField is tested, so a motor with just a y or direction field does not open the table.
// geometryFields() and px4Content() both ask here, which keeps their fields in step.
bool hasPositions(const ActuatorGeometry& g) {
    return std::any_of(g.motors.begin(), g.motors.end(), [](const MotorGeometry& m) { return m.xField.has_value(); });
}

QLabel* label(const QString& text, bool bold, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

QLabel* greyNote(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color: #9A9A9A;"));
    return l;
}

}  // namespace

// For PX4 the order is motor count, then x, y and direction motor by motor, then surface count and
// surfaces; absent fields are left out. With a motor count and four motors of three fields each,
// motor 2's x is at index 4 (1 + 3). Surfaces without a surface count are not listed, just as
// px4Content() shows none.
std::vector<EditableField> geometryFields(const ActuatorGeometry& g) {
    std::vector<EditableField> out;
    if (g.kind == GeometryKind::unsupported) return out;
    if (g.kind == GeometryKind::arduPilotFrame) return g.frameFields;
    if (g.motorCount) out.push_back(*g.motorCount);
    if (hasPositions(g)) {
        for (const auto& m : g.motors) {
            for (const auto* f : {&m.xField, &m.yField, &m.directionField}) {
                if (*f) out.push_back(**f);
            }
        }
    }
    if (g.surfaceCount) {
        out.push_back(*g.surfaceCount);
        out.insert(out.end(), g.surfaces.begin(), g.surfaces.end());
    }
    return out;
}

GeometryPanel::GeometryPanel(VehicleConfigBloc* bloc, ActuatorGeometry geometry, QWidget* parent, double zoom)
    : QWidget(parent), _bloc(bloc), _geometry(std::move(geometry)), _zoom(zoom) {
    setObjectName(QStringLiteral("geometryPanel"));
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);
    // The stretch goes in before rebuild() inserts the form at index 0, so the form sits at the
    // top and spare height falls below it.
    _layout->addStretch(1);
    _layout->setSpacing(8);
    rebuild();
}

void GeometryPanel::setGeometry(ActuatorGeometry geometry) {
    if (geometry == _geometry) return;
    // Compared before the move below, while _geometry still holds what the controls were built
    // from.
    const bool sameShape = shapeOf(geometry) == shapeOf(_geometry);
    _geometry = std::move(geometry);
    if (!sameShape) {
        rebuild();
        return;
    }
    const auto fields = geometryFields(_geometry);
    // The same shape gives the same fields in the same order, so index i is the same parameter in
    // both lists.
    for (std::size_t i = 0; i < fields.size() && i < _controls.size(); ++i) _controls[i]->setField(fields[i]);
    if (_diagram) _diagram->setMotors(_geometry.motors);
}

void GeometryPanel::rebuild() {
    // Deleting the old form also deletes its child controls and drawing, so the pointers to them
    // are dropped before content() fills _controls again. On the first call _built is null and the
    // delete does nothing.
    delete _built;
    _controls.clear();
    _diagram = nullptr;
    _built = new QWidget(this);
    auto* column = new QVBoxLayout(_built);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* title = new SectionTitle(QStringLiteral("Geometry: ") + _geometry.airframe, _built);
    title->setObjectName(QStringLiteral("geometryTitle"));
    title->setWordWrap(true);
    column->addWidget(title);
    column->addWidget(new ConfigPanel(content(), _built));
    if (!_geometry.motors.empty()) {
        _diagram = new AirframeDiagram(_geometry.motors, kDiagramSide, _built, _zoom);
        column->addWidget(_diagram, 0, Qt::AlignHCenter);
    }
    _layout->insertWidget(0, _built);
}

// Controls are recorded in call order, which setGeometry() relies on, so call this once per field
// and in the order of geometryFields(). Widths are given at zoom 1: 80 becomes 120 at zoom 1.5.
FieldScope* GeometryPanel::control(const EditableField& field, int numberWidth, int choiceWidth, QWidget* parent) {
    FieldScope* scope = makeConfigField(_bloc, field, qRound(numberWidth * _zoom), qRound(choiceWidth * _zoom), parent);
    scope->setObjectName(QStringLiteral("field-") + field.name);
    _controls.push_back(scope);
    return scope;
}

QWidget* GeometryPanel::content() {
    switch (_geometry.kind) {
        case GeometryKind::unsupported: {
            auto* text = new QLabel(QStringLiteral("此機架類型（") + _geometry.airframe +
                                    QStringLiteral("）的幾何設定尚未支援，請改用 QGroundControl 調整。"));
            text->setObjectName(QStringLiteral("geometryUnsupported"));
            text->setWordWrap(true);
            return text;
        }
        case GeometryKind::arduPilotFrame: return arduPilotContent();
        case GeometryKind::multirotor:
        case GeometryKind::fixedWing:
        case GeometryKind::standardVtol: break;
    }
    return px4Content();
}

QWidget* GeometryPanel::arduPilotContent() {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);
    int row = 0;
    for (const auto& field : _geometry.frameFields) {
        grid->addWidget(label(field.label.value_or(field.name), false, box), row, 0);
        grid->addWidget(control(field, 80, 150, box), row, 1);
        ++row;
    }
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);
    // Without motors rebuild() adds no drawing either, so the note explains the gap.
    if (_geometry.motors.empty()) {
        auto* note = greyNote(QStringLiteral("這個機架沒有內建的馬達配置圖。"), box);
        note->setObjectName(QStringLiteral("noLayoutNote"));
        column->addWidget(note);
    }
    return box;
}

QWidget* GeometryPanel::px4Content() {
    auto* box = new QWidget;
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    int row = 0;
    // The field spans columns 1 to 3, which the position table uses for x, y and direction, so
    // both kinds of row line up in one grid.
    auto wideRow = [&](const QString& text, const EditableField& field) {
        grid->addWidget(label(text, true, box), row, 0);
        grid->addWidget(control(field, 60, 90, box), row, 1, 1, 3);
        ++row;
    };
    if (_geometry.motorCount) wideRow(QStringLiteral("Motors"), *_geometry.motorCount);
    if (hasPositions(_geometry)) {
        int column = 1;
        for (const char* header : {"Position X", "Position Y", "Direction CCW"}) {
            auto* h = label(QString::fromLatin1(header), false, box);
            h->setStyleSheet(QStringLiteral("color: #9A9A9A;"));
            QFont small = h->font();
            small.setPointSizeF(small.pointSizeF() * 0.85);
            h->setFont(small);
            grid->addWidget(h, row, column++);
        }
        ++row;
        for (const auto& m : _geometry.motors) {
            grid->addWidget(label(QStringLiteral("Motor %1:").arg(m.number), false, box), row, 0);
            if (m.xField) grid->addWidget(control(*m.xField, 50, 0, box), row, 1);
            if (m.yField) grid->addWidget(control(*m.yField, 50, 0, box), row, 2);
            if (m.directionField) grid->addWidget(control(*m.directionField, 0, 0, box), row, 3, Qt::AlignHCenter);
            ++row;
        }
    }
    if (_geometry.surfaceCount) {
        wideRow(QStringLiteral("Control Surfaces"), *_geometry.surfaceCount);
        for (const auto& surface : _geometry.surfaces) {
            grid->addWidget(label(surface.label.value_or(surface.name) + QStringLiteral(":"), false, box), row, 0);
            grid->addWidget(control(surface, 60, 150, box), row, 1, 1, 3);
            ++row;
        }
    }
    grid->setColumnStretch(3, 1);
    return box;
}

}  // namespace kestrix

#include "parameters/vehicle_config_hotkey.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>

namespace kestrix {

namespace {
// The P key's X11 key code (evdev 25 + 8): the physical key, whatever the layout types on it.
constexpr quint32 kPhysicalP = 33;
// Whether a question, menu or panel is open over `screen`: a modal window or popup, another
// dialog window, or a widget of the same window stacked above the screen where it lies (the
// overlays that darken the window for a question, or a panel dropped from a button).
bool somethingOpenOver(QWidget* screen) {
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return true;
    QWidget* window = screen->window();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top != window && top->isVisible() && (qobject_cast<QDialog*>(top) || top->windowType() == Qt::Popup)) {
            return true;
        }
    }
    for (QWidget* child = screen; child != window; child = child->parentWidget()) {
        QWidget* parent = child->parentWidget();
        const QRect area(screen->mapTo(parent, QPoint(0, 0)), screen->size());
        const QObjectList& siblings = parent->children();
        // Later children are drawn over earlier ones.
        for (qsizetype i = siblings.indexOf(child) + 1; i < siblings.size(); ++i) {
            auto* above = qobject_cast<QWidget*>(siblings[i]);
            if (above && !above->isWindow() && above->isVisible() && above->geometry().intersects(area)) return true;
        }
    }
    return false;
}

}  // namespace

bool isVehicleConfigHotkey(const QKeyEvent& event) {
    if (event.type() != QEvent::KeyPress || event.isAutoRepeat()) return false;
    const bool pKey = event.nativeScanCode() == kPhysicalP || event.key() == Qt::Key_P ||
                      event.text().compare(QStringLiteral("p"), Qt::CaseInsensitive) == 0;
    const Qt::KeyboardModifiers held = event.modifiers();
    return pKey && held.testFlag(Qt::ControlModifier) && held.testFlag(Qt::AltModifier) &&
           held.testFlag(Qt::ShiftModifier) && !held.testFlag(Qt::MetaModifier);
}

VehicleConfigHotkey::VehicleConfigHotkey(QWidget* screen, Telemetry telemetry, Open open, Say say)
    : QObject(screen), _screen(screen), _telemetry(std::move(telemetry)), _open(std::move(open)), _say(std::move(say)) {
    qApp->installEventFilter(this);
}

VehicleConfigHotkey::~VehicleConfigHotkey() { qApp->removeEventFilter(this); }

bool VehicleConfigHotkey::eventFilter(QObject* watched, QEvent* event) {
    // A key press reaches the focus widget first and then each parent: take it once, where it
    // lands (the window itself when nothing has the focus).
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        QWidget* focus = QApplication::focusWidget();
        if ((focus && widget == focus) || (!focus && widget->isWindow())) {
            if (onKey(static_cast<const QKeyEvent&>(*event))) return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

bool VehicleConfigHotkey::onKey(const QKeyEvent& event) {
    if (!isVehicleConfigHotkey(event)) return false;
    if (!_screen || _opening) return false;
    // Only from the main screen with nothing open over it.
    if (!_screen->isVisible() || somethingOpenOver(_screen)) return false;
    openSelected();
    return true;
}

QCoro::Task<void> VehicleConfigHotkey::openSelected() {
    const TelemetryState telemetry = _telemetry();
    const DroneStatus* selected = telemetry.selected();
    if (!selected || telemetry.freshnessOf(selected->systemId) != VehicleFreshness::online) {
        _say(QStringLiteral("需有無人機連線，才能進入參數設定"), std::chrono::seconds(4));
        co_return;
    }
    _opening = true;
    _say(QString(), std::chrono::milliseconds(0));
    VehicleTarget target{.linkId = selected->linkId,
                         .systemId = selected->systemId,
                         .autopilot = selected->autopilot,
                         .availableModes = QList<FlightModeChoice>(selected->availableModes.begin(),
                                                                   selected->availableModes.end())};
    const bool armed = selected->armed;
    QPointer<VehicleConfigHotkey> self(this);
    try {
        auto task = _open(std::move(target), armed);
        co_await std::move(task);
    } catch (...) {
        if (self) _opening = false;
        throw;
    }
    if (self) _opening = false;
}

}  // namespace kestrix

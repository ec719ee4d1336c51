/*
 * Turns a mission plan into a list of editable rows and keeps the row widgets in step with it.
 * setPlan stores the plan and calls rebuild, which matches the entries from missionSidebarEntries
 * by key to the widgets already there. Edits and deletes run the other way: a row's callback goes
 * through apply, which derives an edited plan from `_plan` and passes it to `_onChanged`. The
 * listed items change only once the owner answers with setPlan.
 */
#include "mission/mission_plan_sidebar.h"

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/color_opacity.h"
#include "mission/mission_field_look.h"
#include "mission/mission_item_codec.h"

namespace kestrix {

namespace {

// The shortest decimal text that reads back as the same number.
QString shortest(double x) { return QString::number(x, 'g', QLocale::FloatingPointShortest); }

// Rows display a MissionPoint, so the landing is converted to one. Only position, altitude and the
// speed fields carry over; the rest keeps what MissionPoint::at sets.
MissionPoint landingShown(const LandingPoint& landing) {
    MissionPoint point = MissionPoint::at(landing.position, landing.altitudeM);
    point.useSpeed = landing.useSpeed;
    point.speedMps = landing.speedMps;
    return point;
}

}  // namespace

// Maps each row index to the part of the plan it addresses. With a take-off, two route points, a
// landing and a return leg, `first` is 1, `count` 2 and `landingIndex` 3, which leaves index 4 for
// the return leg. Without a take-off the route points start at index 0.
std::vector<MissionSidebarEntry> missionSidebarEntries(const MissionPlan& plan) {
    std::vector<MissionSidebarEntry> entries;
    const int length = plan.length();
    const int first = plan.takeoff ? 1 : 0;
    const int count = static_cast<int>(plan.waypoints.size());
    const int landingIndex = count + first;
    const std::vector<int> sequences = missionWaypointSequences(plan);
    for (int i = 0; i < length; ++i) {
        MissionSidebarEntry entry{.index = i, .content = {}};
        MissionRowContent& content = entry.content;
        if (plan.hasReturnHome && i + 1 == length) {
            if (!plan.takeoff) continue;
            content.key = QStringLiteral("return-home");
            content.title = QStringLiteral("返家點");
            content.point = MissionPoint::at(plan.takeoff->position, plan.returnAltitudeM);
            content.showSpeed = false;
        } else if (plan.landing && i == landingIndex) {
            content.key = QStringLiteral("landing");
            content.title = QStringLiteral("降落點");
            content.point = landingShown(*plan.landing);
            content.isLanding = true;
        } else if (plan.takeoff && i == 0) {
            content.key = QStringLiteral("takeoff");
            content.title = QStringLiteral("起飛點");
            content.point = *plan.takeoff;
            content.hasCamera = true;
        } else if (i >= first && i < first + count) {
            const int w = i - first;
            const MissionPoint& point = plan.waypoints[static_cast<std::size_t>(w)];
            // When `sequences` is too short for this point, the number falls back to w + 2, so the
            // first route point reads 2.
            const int number = w < static_cast<int>(sequences.size()) ? sequences[static_cast<std::size_t>(w)] : w + 2;
            // The key decides whether rebuild reuses a widget. An altitude or speed edit keeps it,
            // while a new position or index yields a fresh row. The index also separates two
            // points at the same coordinates, which would otherwise share one key.
            content.key = QStringLiteral("waypoint-%1-%2-%3")
                           .arg(shortest(point.position.latitude), shortest(point.position.longitude))
                           .arg(i);
            content.title = (point.kind == MissionPointKind::loiter ? QStringLiteral("盤旋 ") : QStringLiteral("一般航點 ")) +
                         QString::number(number);
            content.point = point;
            content.isWaypoint = plan.takeoff.has_value();
            content.hasCamera = plan.takeoff.has_value();
        } else {
            continue;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

MissionPlanSidebar::MissionPlanSidebar(std::function<void(const MissionPlan&)> onChanged, QWidget* parent)
    : QWidget(parent),
      _onChanged(std::move(onChanged)),
      _empty(new QLabel(QStringLiteral("尚無任務航點"), this)),
      _scroll(new QScrollArea(this)),
      _list(new QWidget),
      _listLayout(new QVBoxLayout(_list)) {
    setObjectName(QStringLiteral("mission-plan-sidebar"));
    setFixedWidth(kWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(0);
    QFont emptyFont = _empty->font();
    emptyFont.setPixelSize(13);
    _empty->setFont(emptyFont);
    _empty->setStyleSheet(QStringLiteral("color: #8BAFC9; background: transparent;"));
    _empty->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(_empty);
    _listLayout->setContentsMargins(0, 0, 0, 0);
    _listLayout->setSpacing(6);
    // The stretch stays last, because rebuild inserts rows in front of it from position 0; it
    // holds a short list at the top.
    _listLayout->addStretch(1);
    _list->setStyleSheet(QStringLiteral("background: transparent;"));
    _scroll->setWidget(_list);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setStyleSheet(QStringLiteral(
        "QScrollArea { background: transparent; }"
        "QScrollBar:vertical { background: transparent; width: 6px; margin: 0; }"
        "QScrollBar::handle:vertical { background: rgba(255,224,0,110); border-radius: 3px; min-height: 24px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
    _scroll->viewport()->setAutoFillBackground(false);
    layout->addWidget(_scroll, 1);
    rebuild();
}

void MissionPlanSidebar::setPlan(const MissionPlan& plan) {
    _plan = plan;
    // The selection follows the row index, not the item: with index 4 selected, a plan of length 5
    // keeps it and one of length 4 drops it.
    if (_selectedIndex && *_selectedIndex >= plan.length()) _selectedIndex.reset();
    rebuild();
}

std::vector<MissionSidebarRow*> MissionPlanSidebar::rows() const {
    std::vector<MissionSidebarRow*> rows;
    for (const auto& [index, row] : _shown) rows.push_back(row);
    return rows;
}

void MissionPlanSidebar::apply(const MissionRowEdit& edit, int index) {
    // Rows hold on to nothing of the plan: edit the plan this sidebar was last given.
    const MissionPlan edited = edit(_plan, index);
    if (_onChanged) _onChanged(edited);
}

// Each reused row is taken out of `_rowsByKey`, so whatever is left there after the loop has no
// entry in the new plan and is removed. `kept` then becomes the new map.
void MissionPlanSidebar::rebuild() {
    const bool empty = _plan.length() == 0;
    _empty->setVisible(empty);
    _scroll->setVisible(!empty);

    std::map<QString, MissionSidebarRow*> kept;
    _shown.clear();
    int position = 0;
    for (MissionSidebarEntry& entry : missionSidebarEntries(_plan)) {
        MissionSidebarRow* row = nullptr;
        if (auto it = _rowsByKey.find(entry.content.key); it != _rowsByKey.end()) {
            row = it->second;
            _rowsByKey.erase(it);
            _listLayout->removeWidget(row);
        } else {
            row = new MissionSidebarRow(_list);
        }
        const int index = entry.index;
        entry.content.selected = _selectedIndex == index;
        // Reused rows get new callbacks too, because the captured index can be out of date: one
        // more route point moves the landing from index 3 to 4 under the same key.
        row->onSelect = [this, index] {
            _selectedIndex = index;
            for (const auto& [i, r] : _shown) {
                MissionRowContent content = r->content();
                content.selected = i == index;
                r->setContent(content);
            }
        };
        row->onDelete = [this, index] {
            // Cleared before apply, since the owner may call setPlan from inside the callback and
            // the rebuild would then select whichever item moved into this index.
            if (_selectedIndex == index) _selectedIndex.reset();
            apply([](const MissionPlan& p, int i) { return p.removeAt(i); }, index);
        };
        row->onEdit = [this, index](const MissionRowEdit& edit) { apply(edit, index); };
        row->setContent(entry.content);
        _listLayout->insertWidget(position++, row);
        row->show();
        kept[entry.content.key] = row;
        _shown.emplace_back(index, row);
    }
    // Rows whose key is gone start over when their item comes back.
    for (auto& [key, row] : _rowsByKey) {
        // deleteLater waits for the event loop, so a row whose own onDelete led here is not
        // destroyed while that callback still runs. Hiding it takes it off screen until then.
        _listLayout->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    _rowsByKey = std::move(kept);
}

void MissionPlanSidebar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgba(missionfield::kAccentYellow), 1.2));
    painter.setBrush(withOpacity(QColor(0x10, 0x13, 0x1A), 0.85));
    // The inset of 0.6 is half the pen width of 1.2, which keeps the whole border stroke inside
    // the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6), 4, 4);
}

}  // namespace kestrix

#pragma once

#include <QList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "flight_view/drone_card_model.h"
#include "flight_view/paint_cache.h"
#include "telemetry/drone_status.h"
#include "telemetry/shared_map.h"
#include "telemetry/vehicle_freshness.h"

class QScrollArea;
class QVBoxLayout;

namespace kestrix {

class DroneCard;

// With more than one known vehicle: one card per vehicle in ascending system id, in a 200 px
// column as high as its cards that scrolls when given less room. A tap on a card selects that
// vehicle. With one vehicle or none the panel is hidden and takes no room.
class DroneFleetPanel : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kWidth = 200;

    static bool isShownFor(const SharedMap<int, DroneStatus>& vehicles) { return vehicles.size() > 1; }

    explicit DroneFleetPanel(std::function<void(int)> onSelect, QWidget* parent = nullptr);

    // The screen may take the panel away (while a mission is planned); it then takes no room.
    void setOffered(bool offered);
    bool isOffered() const { return _offered; }

    // Without a judge the cards leave their readiness row out.
    void setReadinessOf(ReadinessOf readinessOf);
    // The judge's answers changed (new health data): every card asks again.
    void refreshReadiness();
    void setFleet(const SharedMap<int, DroneStatus>& vehicles, std::optional<int> selectedSystemId,
                  const SharedMap<int, VehicleFreshness>& freshness);

    QList<DroneCard*> cards() const { return _cards; }

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void rebuild();

    std::function<void(int)> _onSelect;
    bool _offered = true;
    ReadinessOf _readinessOf;
    SharedMap<int, DroneStatus> _vehicles;
    std::optional<int> _selected;
    SharedMap<int, VehicleFreshness> _freshness;
    QScrollArea* _scrollArea;
    QWidget* _column;
    QVBoxLayout* _columnLayout;
    QList<DroneCard*> _cards;
    // What each card was last built from, so a state that changes one vehicle rebuilds one card.
    // The status is the table's own entry: an unchanged vehicle is the same entry, so telling
    // changed vehicles apart costs a pointer comparison each.
    struct CardInputs {
        std::shared_ptr<const DroneStatus> status;
        bool selected = false;
        VehicleFreshness freshness = VehicleFreshness::online;
        bool operator==(const CardInputs&) const = default;
    };
    std::vector<std::optional<CardInputs>> _cardInputs;
    PaintCache _backdrop;
};

}  // namespace kestrix

/*
 * Keeps a scrollable column of cards in step with the vehicle table. The setters store their input
 * and end in rebuild(), which matches the number of cards to the fleet and then refreshes the
 * cards whose inputs differ from those last used. _cards and _cardInputs run in parallel by
 * position and have the same length after each rebuild. When the panel is not to be shown, all
 * cards are removed and it asks for no space.
 */
#include "flight_view/drone_fleet_panel.h"

#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/status_colors.h"
#include "flight_view/drone_card.h"

namespace kestrix {

using namespace status_colors;

namespace {

constexpr int kPad = 6;
constexpr int kCardGap = 6;

}  // namespace

DroneFleetPanel::DroneFleetPanel(std::function<void(int)> onSelect, QWidget* parent)
    : QWidget(parent), _onSelect(std::move(onSelect)) {
    setObjectName(QStringLiteral("drone-fleet-panel"));
    _scrollArea = new QScrollArea(this);
    _scrollArea->setFrameShape(QFrame::NoFrame);
    // Makes the column follow the viewport's width, which the cards need because horizontal
    // scrolling is off.
    _scrollArea->setWidgetResizable(true);
    _scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scrollArea->setStyleSheet(
        QStringLiteral("QScrollArea { background: transparent; }"
                       "QScrollArea > QWidget > QWidget { background: transparent; }"
                       "QScrollBar:vertical { width: 4px; background: transparent; margin: 0px; }"
                       "QScrollBar::handle:vertical { background: rgba(0, 212, 255, 90); border-radius: 2px; "
                       "min-height: 24px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
    // Created without a parent because setWidget() below passes it to the scroll area.
    _column = new QWidget;
    _columnLayout = new QVBoxLayout(_column);
    _columnLayout->setContentsMargins(0, 0, 0, 0);
    _columnLayout->setSpacing(kCardGap);
    // Stays the last item and takes the spare height, so a short fleet is packed at the top.
    _columnLayout->addStretch(1);
    _scrollArea->setWidget(_column);
    setVisible(false);
}

void DroneFleetPanel::setOffered(bool offered) {
    if (offered == _offered) return;
    _offered = offered;
    rebuild();
}

void DroneFleetPanel::setReadinessOf(ReadinessOf readinessOf) {
    _readinessOf = std::move(readinessOf);
    refreshReadiness();
}

void DroneFleetPanel::refreshReadiness() {
    // A readiness verdict is not among the compared inputs, so a change of it would go unnoticed.
    // Emptying the slots forces each shown card's model to be made again.
    _cardInputs.assign(_cardInputs.size(), std::nullopt);
    rebuild();
}

void DroneFleetPanel::setFleet(const SharedMap<int, DroneStatus>& vehicles,
                               std::optional<int> selectedSystemId,
                               const SharedMap<int, VehicleFreshness>& freshness) {
    if (vehicles.sameAs(_vehicles) && selectedSystemId == _selected && freshness.sameAs(_freshness)) return;
    _vehicles = vehicles;
    _selected = selectedSystemId;
    _freshness = freshness;
    rebuild();
}

void DroneFleetPanel::rebuild() {
    const bool shown = _offered && isShownFor(_vehicles);
    const int wanted = shown ? static_cast<int>(_vehicles.size()) : 0;
    while (_cards.size() > wanted) delete _cards.takeLast();
    while (_cards.size() < wanted) {
        // Starts with an empty model; its slot, added by the resize below, is empty too, so the
        // loop fills the card in this same pass.
        auto* card = new DroneCard({}, _onSelect, _column);
        // The number of existing cards is the index of the stretch, so the new card goes in just
        // before it.
        _columnLayout->insertWidget(static_cast<int>(_cards.size()), card);
        _cards.append(card);
    }
    _cardInputs.resize(static_cast<std::size_t>(wanted));
    std::size_t i = 0;
    bool changed = false;
    // The table is ordered by system id, which is the order of the cards.
    for (const auto& [systemId, status] : _vehicles) {
        // A hidden panel has no slots although the table may hold vehicles, so the loop ends at
        // once.
        if (i >= _cardInputs.size()) break;
        const VehicleFreshness* freshness = _freshness.find(systemId);
        // A vehicle without a freshness entry counts as online.
        CardInputs inputs{_vehicles.shared(systemId), _selected == systemId,
                          freshness ? *freshness : VehicleFreshness::online};
        // Cards belong to positions, not to vehicles: when vehicle 3 joins 2 and 5, the second
        // card changes to 3 and a new third card shows 5.
        if (_cardInputs[i] != inputs) {
            _cards[static_cast<qsizetype>(i)]->setModel(
                droneCardModel(status, inputs.selected, inputs.freshness, _readinessOf));
            _cardInputs[i] = std::move(inputs);
            changed = true;
        }
        ++i;
    }
    // A refreshed card may have gained tags or rows, which changes the panel's height as well as
    // its own.
    if (shown != isVisible() || (shown && changed)) updateGeometry();
    setVisible(shown);
}

QSize DroneFleetPanel::sizeHint() const {
    if (!_offered || !isShownFor(_vehicles)) return {0, 0};
    int height = 2 * kPad;
    for (qsizetype i = 0; i < _cards.size(); ++i) {
        // Gaps lie between cards, so the first adds none: two cards of 193 give 12 + 193 + 6 + 193
        // = 404.
        height += _cards[i]->heightForWidth(kWidth - 2 * kPad) + (i > 0 ? kCardGap : 0);
    }
    return {kWidth, height};
}

void DroneFleetPanel::paintEvent(QPaintEvent*) {
    // Repainted under every card that changes: the backdrop is drawn once per size.
    _backdrop.paint(*this, [this](QPainter& painter) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(kPage, 0.55));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    });
}

void DroneFleetPanel::resizeEvent(QResizeEvent*) {
    // The inset has to match the padding counted in sizeHint(), or the cards would be laid out at
    // a width other than the one measured.
    _scrollArea->setGeometry(rect().adjusted(kPad, kPad, -kPad, -kPad));
}

}  // namespace kestrix

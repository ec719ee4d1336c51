#pragma once

#include <QFrame>
#include <QWidget>

#include "core/stream.h"
#include "vehicle_setup/summary/config_summary.h"

class QGridLayout;
class QLabel;

namespace kestrix {

class VehicleConfigBloc;
struct VehicleConfigState;

// The summary of what the vehicle holds: the downloaded parameters without pending edits.
VehicleConfigSummary summaryOf(const VehicleConfigState& state);

// One card of the summary: title, set-up dot and label/value rows. Display only.
class SummaryCard : public QFrame {
    Q_OBJECT
  public:
    SummaryCard(const SummarySection& section, double zoom, QWidget* parent = nullptr);
    SetupIndicator indicator() const { return _indicator; }

  private:
    SetupIndicator _indicator;
};

// The summary section: a heading and the seven cards flowing left to right.
class SummaryView : public QWidget {
    Q_OBJECT
  public:
    // `zoom` scales the cards with the page.
    SummaryView(VehicleConfigBloc* bloc, double zoom, QWidget* parent = nullptr);
    ~SummaryView() override;

    const VehicleConfigSummary& summary() const { return _summary; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void render(const VehicleConfigSummary& summary);
    void placeCards();

    VehicleConfigSummary _summary;
    QWidget* _cards;
    QGridLayout* _grid;
    QList<SummaryCard*> _cardWidgets;
    int _columns = 0;
    double _zoom;
    Subscription _subscription;
};

}  // namespace kestrix

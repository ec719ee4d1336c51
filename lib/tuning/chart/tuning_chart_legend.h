#pragma once

#include <QString>
#include <QWidget>

namespace kestrix {

// The row under a tuning chart: a green bar with the response label, a red bar with the
// setpoint label, centred.
class TuningChartLegend final : public QWidget {
    Q_OBJECT

  public:
    TuningChartLegend(const QString& responseLabel, const QString& setpointLabel, QWidget* parent = nullptr);
};

}  // namespace kestrix

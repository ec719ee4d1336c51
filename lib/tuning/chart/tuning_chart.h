#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

#include "tuning/telemetry/tuning_sample.h"

namespace kestrix {

// The measured response (green) and the setpoint (red) of one controller axis over the last
// `windowSeconds` of samples, with self-scaling value and time grids. Passive: the owner hands
// it the samples, and it repaints only when they, the window or the unit change.
class TuningChart final : public QWidget {
    Q_OBJECT

  public:
    explicit TuningChart(QWidget* parent = nullptr);

    // Samples oldest first.
    void setData(QList<TuningSample> samples, double windowSeconds, QString unit);
    // Laid over the chart in a box, e.g. while no telemetry arrives; none removes it.
    void setMessage(std::optional<QString> message);

    const QList<TuningSample>& samples() const { return _samples; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QList<TuningSample> _samples;
    double _windowSeconds = 3;
    QString _unit;
    std::optional<QString> _message;
};

}  // namespace kestrix

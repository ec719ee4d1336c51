#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

#include "tuning/chart/tuning_chart_layout.h"
#include "tuning/telemetry/tuning_sample.h"
#include "tuning/telemetry/tuning_samples.h"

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
    // The whole history of a live stream: taking it costs nothing, and only the window that
    // is drawn is copied out, once per repaint, however many records arrived in between.
    void setSamples(TuningSamples history, double windowSeconds, QString unit);
    // Laid over the chart in a box, e.g. while no telemetry arrives; none removes it.
    void setMessage(std::optional<QString> message);

    // What is drawn: the samples of the last window (copied out of a live history on demand).
    const QList<TuningSample>& samples() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // Laid out anew for every paint, into the same lists.
    TuningChartLayout _layout;
    // The lines' picture and their points in it, kept between paints.
    QImage _ink;
    QList<QPointF> _shifted;
    mutable QList<TuningSample> _samples;
    // A live stream's history; painting reads its visible tail in place.
    std::optional<TuningSamples> _history;
    mutable bool _uncut = false;
    double _windowSeconds = 3;
    QString _unit;
    std::optional<QString> _message;
};

}  // namespace kestrix

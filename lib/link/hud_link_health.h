#pragma once

#include <QString>
#include <QWidget>
#include <chrono>
#include <optional>

namespace kestrix {

class HudField;

// The link health readout of the head-up strip: the worst packet loss ("遺失率") and the worst
// latency ("延遲") of the connected links as two head-up fields, each coloured by its limits,
// with the per-link details as tooltip.
class HudLinkHealth : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kLossWidth = 96;
    static constexpr int kLatencyWidth = 88;

    explicit HudLinkHealth(QWidget* parent = nullptr);

    // No tooltip while `details` is empty.
    void setReadings(std::optional<double> lossRate, std::optional<std::chrono::microseconds> latency,
                     std::chrono::microseconds latencyThreshold, QString details);

  private:
    HudField* _loss;
    HudField* _latency;
};

}  // namespace kestrix

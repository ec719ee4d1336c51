#pragma once

#include <QString>
#include <QWidget>
#include <chrono>
#include <optional>

namespace kestrix {

// The link health readout of the head-up strip: the worst packet loss ("遺失率") and the worst
// latency ("延遲") of the connected links, each coloured by its limits, with the per-link
// details as tooltip.
class HudLinkHealth : public QWidget {
    Q_OBJECT

public:
    static constexpr int kLossWidth = 96;
    static constexpr int kLatencyWidth = 88;

    explicit HudLinkHealth(QWidget* parent = nullptr);

    void setReadings(std::optional<double> lossRate, std::optional<std::chrono::microseconds> latency,
                     std::chrono::microseconds latencyThreshold, QString details);

    QString lossText() const;
    QString latencyText() const;
    QColor lossColor() const;
    QColor latencyColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<double> _lossRate;
    std::optional<std::chrono::microseconds> _latency;
    std::chrono::microseconds _latencyThreshold{std::chrono::milliseconds(250)};
};

}  // namespace kestrix

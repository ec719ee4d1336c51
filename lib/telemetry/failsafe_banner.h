#pragma once

#include <QWidget>
#include <vector>

#include "telemetry/drone_status.h"
#include "telemetry/failsafe_reason.h"

class QVBoxLayout;

namespace kestrix {

// The failsafe reasons the banner shows: all but RC loss, which the head-up strip shows.
std::vector<FailsafeReason> bannerFailsafeReasons(std::uint32_t failsafeFlags);

// One vehicle's line: a warning sign, "載具 #n Failsafe：" and a chip per reason, wrapping.
class FailsafeBannerRow : public QWidget {
    Q_OBJECT

  public:
    FailsafeBannerRow(int systemId, std::vector<FailsafeReason> reasons, QWidget* parent = nullptr);

    int systemId() const { return _systemId; }
    const std::vector<FailsafeReason>& reasons() const { return _reasons; }
    QString title() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    struct Placed {
        QRectF box;
        FailsafeReason reason;
    };
    // The chips laid out for this width; returns the height used.
    double place(double width, std::vector<Placed>* placed) const;

    int _systemId;
    std::vector<FailsafeReason> _reasons;
};

// A full-width strip, tinted red, listing every given vehicle that has a failsafe reason to
// show; hidden (taking no space) when none has.
class FailsafeBanner : public QWidget {
    Q_OBJECT

  public:
    explicit FailsafeBanner(QWidget* parent = nullptr);

    // The vehicles to consider, in the order to list them.
    void setVehicles(const std::vector<DroneStatus>& vehicles);
    QList<FailsafeBannerRow*> rows() const { return _rows; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QVBoxLayout* _layout;
    QList<FailsafeBannerRow*> _rows;
    std::vector<std::pair<int, std::vector<FailsafeReason>>> _shown;
};

}  // namespace kestrix

#pragma once

#include <QStringList>
#include <QWidget>
#include <array>
#include <map>
#include <optional>

#include "core/stream.h"
#include "parameters/setup_status.h"
#include "telemetry/drone_status.h"
#include "vehicle_setup/radio/radio_mapping.h"

class QCheckBox;
class QLabel;
class QVariantAnimation;

namespace kestrix {

class RcBar;
class VehicleConfigBloc;
struct VehicleConfigState;

// One of the monitor's 18 rows: channel, what it carries, a bar from 800 to 2200 µs, the value
// and the channel's reverse box. A row lights amber when its channel just moved.
class RcChannelRow : public QWidget {
    Q_OBJECT
  public:
    RcChannelRow(int channel, QWidget* parent = nullptr);

    void show(std::optional<int> value, const QString& carries, double glow);
    double glow() const { return _glow; }
    QCheckBox* reverseBox() const { return _reverse; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int _channel;
    double _glow = 0;
    bool _dimmed = false;
    QLabel* _carries;
    RcBar* _bar;
    QLabel* _value;
    QCheckBox* _reverse;
};

// The 18 RC channels live. Moving a stick or switch by more than 20 µs lights its row for
// 1.5 s. A reverse box changes the channel's reversal parameter as a pending edit: it changes
// how the vehicle reads its sticks, so it waits for the apply slide like every other such write.
class RawChannelMonitor : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kChannels = 18;

    RawChannelMonitor(VehicleConfigBloc* bloc, QWidget* parent = nullptr);
    ~RawChannelMonitor() override;

    // The vehicle's RC status (none when it is not in the telemetry table), the stick mapping
    // and extra words per channel.
    void setInputs(const std::optional<RcStatus>& rc, const RadioMapping& mapping,
                   const std::map<int, QStringList>& labels);

    RcChannelRow* row(int channel) const { return _rows[channel - 1]; }

  private:
    void track(bool flash);
    void refreshRow(int channel);
    void refreshReverse(const VehicleConfigState& state);
    void reverseClicked(int channel, bool ticked);

    VehicleConfigBloc* _bloc;
    std::array<RcChannelRow*, kChannels> _rows{};
    std::array<QVariantAnimation*, kChannels> _fades{};
    std::array<std::optional<int>, kChannels> _reference{};
    std::optional<RcStatus> _rc;
    RadioMapping _mapping;
    std::map<int, QStringList> _labels;
    bool _tracked = false;
    QLabel* _header;
    Subscription _subscription;
};

// The reverse box's words for its state.
QString rcReverseTooltip(const QString& name, bool enabled, FieldMark mark);

}  // namespace kestrix

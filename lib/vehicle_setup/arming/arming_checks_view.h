#pragma once

#include <QWidget>
#include <functional>

#include "core/stream.h"
#include "vehicle_setup/arming/arming_checks_config.h"

class QLabel;
class QMessageBox;
class QScrollArea;
class QVBoxLayout;

namespace kestrix {

class VehicleConfigBloc;

// The warning asked before every arming check is switched off.
QMessageBox* disableAllChecksDialog(QWidget* parent);

// The arming-checks section: a status bar with bulk actions and one card per check. Every
// change is a pending edit of the setup state holder.
class ArmingChecksView : public QWidget {
    Q_OBJECT
  public:
    explicit ArmingChecksView(VehicleConfigBloc* bloc, QWidget* parent = nullptr);

    // Asks before switching every check off; answers yes to go ahead.
    std::function<bool(QWidget*)> confirmDisableAll;

  private:
    void follow();
    void rebuild();
    // Asks confirmDisableAll; false also when the view went meanwhile.
    bool askDisableAll();
    QWidget* statusBar(QWidget* parent);
    QWidget* arduCards(const ArduPilotArmingChecksConfig& config, QWidget* parent);
    QWidget* px4Cards(const Px4ArmingChecksConfig& config, QWidget* parent);

    VehicleConfigBloc* _bloc;
    QVBoxLayout* _layout;
    QLabel* _loading;
    QScrollArea* _scroll;
    QWidget* _column;
    QWidget* _content = nullptr;
    // What the content was built from.
    struct Shown {
        bool loading = true;
        bool armed = false;
        bool canEdit = false;
        ArmingChecksConfig config;
        std::optional<double> vehicleValue;
        QStringList pending;
        bool operator==(const Shown&) const = default;
    };
    std::optional<Shown> _shown;
    Subscription _subscription;
};

}  // namespace kestrix

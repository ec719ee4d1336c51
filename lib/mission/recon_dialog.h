#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kestrix {

class CommandValueSlider;

// The four values of a reconnaissance as the operator confirmed them.
struct ReconSettings {
    double takeoffAltitudeM = 0.0;
    double speedMps = 0.0;  // entered in km/h
    double reconAltitudeM = 0.0;
    double standoffM = 0.0;

    bool operator==(const ReconSettings&) const = default;
};

// Asks for the values of a reconnaissance by the vehicle `systemId`. Every edit of the
// standoff entry reports the new standoff (none while it is not valid) so the map preview can
// follow. "確定" is enabled only while all four entries are valid.
class ReconDialog : public QDialog {
    Q_OBJECT

public:
    using StandoffChanged = std::function<void(std::optional<double>)>;

    ReconDialog(int systemId, StandoffChanged onStandoffChanged, QWidget* parent = nullptr);

    // The confirmed values; none until the operator confirmed.
    const std::optional<ReconSettings>& settings() const { return _settings; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Field {
        QLineEdit* entry = nullptr;
        CommandValueSlider* slider = nullptr;
        QLabel* error = nullptr;
        std::function<bool(const QString&)> valid;
    };

    Field addField(QWidget* parent, const QString& label, const QString& unit, const QString& initialText,
                   double sliderMin, double sliderMax, const QString& errorText, const QString& keyPrefix,
                   std::function<bool(const QString&)> valid);
    void refresh();
    bool allValid() const;
    void confirm();

    StandoffChanged _onStandoffChanged;
    Field _takeoffAltitude;
    Field _speed;
    Field _reconAltitude;
    Field _standoff;
    QPushButton* _cancelButton = nullptr;
    QPushButton* _confirmButton = nullptr;
    std::optional<ReconSettings> _settings;
};

// Opens the dialog modally; the settings when the operator confirms, none when the dialog is
// cancelled or dismissed.
std::optional<ReconSettings> showReconDialog(QWidget* parent, ReconDialog::StandoffChanged onStandoffChanged,
                                             int systemId);

}  // namespace kestrix

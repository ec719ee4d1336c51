#pragma once

#include <QDialog>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

#include "parameters/parameter_metadata.h"
#include "parameters/parameter_type.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace kestrix {

// What the edit dialog is opened with; fixed while it is open.
struct ParameterEditInput {
    QString name;
    double value = 0.0;  // the vehicle's
    std::optional<ParameterType> type;
    std::optional<ParameterMeta> meta;
    std::optional<double> pending;
    std::optional<QString> lockedReason;  // read-only with this text when given
};

// The validation text of a typed number, none when it may be saved.
std::optional<QString> parameterNumberError(const QString& text, std::optional<ParameterType> type,
                                            const ParameterMeta* meta, bool manualEntry);

// Edits one parameter: a drop-down for an enumeration, a box per bit for a bit mask, a number
// field otherwise. Writes nothing; result() gives the chosen value after "儲存".
class ParameterEditDialog : public QDialog {
    Q_OBJECT
  public:
    explicit ParameterEditDialog(ParameterEditInput input, QWidget* parent = nullptr);

    std::optional<double> chosenValue() const { return _chosen; }
    // The value "儲存" would return now, none when it is disabled.
    std::optional<double> candidate() const;
    std::optional<QString> error() const;

  private:
    const ParameterMeta* shownMeta() const;
    bool readOnly() const;
    bool integer() const;
    bool choice() const;
    bool bitmask() const;
    void setCandidate(double value);
    void setManualEntry(bool on);
    void refresh();
    void rebuildChoice();
    void rebuildBits();

    ParameterEditInput _input;
    double _value;
    bool _manualEntry = false;
    bool _showUntranslated = false;
    std::optional<double> _chosen;

    QLabel* _locked;
    QLabel* _readOnlyNote;
    QLabel* _shortDesc;
    QLabel* _longDesc;
    QWidget* _translationRow;
    QLabel* _translationNote;
    QPushButton* _translationToggle;
    QLabel* _noDescription;
    QComboBox* _choiceEditor;
    QWidget* _bitsEditor;
    QVBoxLayout* _bitsLayout;
    QWidget* _numberEditor;
    QLineEdit* _field;
    QLabel* _units;
    QLabel* _errorLabel;
    QLabel* _facts;
    QLabel* _rebootNote;
    QCheckBox* _manualBox;
    QPushButton* _resetButton;
    QPushButton* _saveButton;
};

// Opens the dialog over `parent`; the chosen value, or none when cancelled or dismissed.
QCoro::Task<std::optional<double>> showParameterEditDialog(QWidget* parent, ParameterEditInput input);

}  // namespace kestrix

#pragma once

#include <QDialog>
#include <QHash>
#include <QList>

#include "parameters/parameter_type.h"
#include "vehicle_setup/core/setup_types.h"

class QPushButton;

namespace kestrix {

class SlideToConfirm;

// Lists every queued change with its current and new value; only a full slide confirms
// (the dialog then closes accepted). Cancelling or dismissing closes it rejected.
class ApplyChangesDialog : public QDialog {
    Q_OBJECT

  public:
    ApplyChangesDialog(QList<ParameterChange> changes, QHash<QString, ParameterType> types, int systemId,
                       QWidget* parent = nullptr);

    SlideToConfirm* slider() const { return _slider; }
    QPushButton* cancelButton() const { return _cancel; }

  private:
    SlideToConfirm* _slider = nullptr;
    QPushButton* _cancel = nullptr;
};

}  // namespace kestrix

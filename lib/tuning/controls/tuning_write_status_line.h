#pragma once

#include <QLabel>
#include <optional>

#include "core/failure.h"
#include "vehicle_setup/core/setup_types.h"

namespace kestrix {

// How the last write of one gain went. A failure shows that gain's own reason, not whichever
// write of the page failed last.
class TuningWriteStatusLine final : public QLabel {
    Q_OBJECT

  public:
    explicit TuningWriteStatusLine(const QString& name, QWidget* parent = nullptr);
    void setStatus(std::optional<ParameterWriteStatus> status, std::optional<Failure> failure);
};

}  // namespace kestrix

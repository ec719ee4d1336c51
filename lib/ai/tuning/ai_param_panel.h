#pragma once

#include <QFrame>
#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ai/tuning/ai_tuning_review.h"
#include "core/stream.h"
#include <qcoro/qcorotask.h>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace kestrix {

class AiTuningBloc;
class ParametersBloc;
class VehicleConfigBloc;
struct AiTuningState;
struct VehicleConfigState;

// What one tile shows: its row and the setup page's write history of the name.
struct AiParamTileModel {
    AiParamRow row;
    std::optional<double> previous;  // the value before the latest write
    bool undoing = false;
    bool operator==(const AiParamTileModel&) const = default;
};

// The review rows of the conversation against the setup page's parameters and pending edits.
std::vector<AiParamRow> aiTuningRows(const AiTuningState& state, const VehicleConfigState& setup,
                                     const ParametersBloc& parameters);

// One parameter of the review: values, suggestion with its verdict, description, limits and the
// actions that make pending edits. Nothing here writes to the vehicle.
class AiParamTile : public QFrame {
    Q_OBJECT
  public:
    AiParamTile(const AiParamTileModel& model, const std::optional<QString>& lockReason, bool expanded, bool focused,
                std::function<void()> toggle, std::shared_ptr<VehicleConfigBloc> setup, QWidget* parent = nullptr);

  private:
    AiParamRow _row;
    std::optional<QString> _lockReason;
    std::shared_ptr<VehicleConfigBloc> _setup;
};

// "本次對話的參數 (n)": every review row as a tile; a chip pressed in an answer expands and
// scrolls to its tile.
class AiParamPanel : public QWidget {
    Q_OBJECT
  public:
    AiParamPanel(AiTuningBloc& bloc, std::shared_ptr<VehicleConfigBloc> setup, ParametersBloc& parameters,
                 QWidget* parent = nullptr);

    int rowCount() const { return static_cast<int>(_models.size()); }
    QScrollArea* scrollArea() const { return _scroll; }
    // The tile of a name, when built.
    QWidget* tile(const QString& name) const;
    const QSet<QString>& expanded() const { return _expanded; }

  private:
    void refresh();
    void rebuild();
    void focus(const QString& name);
    void scrollTo(const QString& name);

    AiTuningBloc& _bloc;
    std::shared_ptr<VehicleConfigBloc> _setup;
    ParametersBloc& _parameters;
    QLabel* _title;
    QLabel* _lock;
    QScrollArea* _scroll;
    QWidget* _body = nullptr;
    std::vector<AiParamTileModel> _models;
    std::optional<QString> _lockReason;
    std::optional<QString> _focused;
    int _focusSerial = 0;
    QSet<QString> _expanded;
    QHash<QString, QWidget*> _tiles;
    Subscription _tuningSubscription;
    Subscription _setupSubscription;
    Subscription _parametersSubscription;
};

}  // namespace kestrix

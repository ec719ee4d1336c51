#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "core/stream.h"
#include "parameters/parameter_setup_source.h"
#include "parameters/parameters_bloc.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTableView;
class QToolButton;

namespace kestrix {

class ParameterTableModel;
class ParameterToolsMenu;
class ParametersRelay;

// The full parameter list of one vehicle: search, tabs, description and maintenance notices,
// the group list and the table. Edits become pending edits of vehicle setup; nothing here
// writes to the vehicle.
class ParametersView : public QWidget {
    Q_OBJECT
  public:
    using Say = std::function<void(const QString&)>;
    ParametersView(ParametersBloc& parameters, ParameterSetupSource& setup, Say say, QWidget* parent = nullptr);
    ~ParametersView() override;

    QTableView* table() const { return _table; }
    ParameterToolsMenu* toolsMenu() const { return _tools; }
    // Opens the edit dialog for a row, as a click on it does.
    QCoro::Task<void> editRow(int row);
    // Shows the "AI 助理" button, which opens the AI tuning assistant over `anchor`.
    using OpenAi = std::function<void(QWidget* anchor)>;
    void setAiAssistant(OpenAi open);
    QToolButton* aiButton() const { return _ai; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void render(const ParametersState& state);
    void renderSetup(const ParameterSetupState& state);
    void renderGroups(const ParametersState& state);
    void renderTabs(const ParametersState& state);
    void renderNotices(const ParametersState& state);
    void renderAi();

    ParametersBloc& _parameters;
    ParameterSetupSource& _setup;
    Say _say;
    ParametersRelay* _relay;
    ParameterTableModel* _model;

    QToolButton* _ai;
    OpenAi _openAi;
    QWidget* _toolbar;
    QLineEdit* _search;
    QCheckBox* _hideReadOnly;
    ParameterToolsMenu* _tools;
    QPushButton* _tabFull;
    QPushButton* _tabModified;
    QPushButton* _tabFavorites;
    QLabel* _metadataNotice;
    QPushButton* _metadataRetry;
    QLabel* _maintenanceNotice;
    QStackedWidget* _bodySwitch;
    QWidget* _groupPanel;
    QListWidget* _groups;
    QTableView* _table;

    std::optional<ParametersState> _shown;
    Subscription _parametersSubscription;
    Subscription _setupSubscription;
};

}  // namespace kestrix

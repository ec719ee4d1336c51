#pragma once

#include <QPointer>
#include <QStringList>
#include <QToolButton>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "parameters/param_file.h"
#include "parameters/parameter_maintenance_confirm.h"
#include "parameters/parameter_setup_source.h"
#include "parameters/parameters_bloc.h"

class QMenu;

namespace kestrix {

enum class ParameterTool { refresh, save, load, resetDefaults, reboot };

// Why reboot and reset are not offered now (armed, calibrating, unapplied edits), none when
// they are.
std::optional<QString> parameterMaintenanceBlocked(const ParameterSetupState& state);
// The comment lines a saved file starts with.
QStringList parameterFileHeader(const ParameterSetupState& state);

// Which tools can be chosen now, and the note under a disabled maintenance item.
struct ParameterToolStates {
    bool refresh = false;
    bool save = false;
    bool load = false;
    std::optional<QString> maintenanceNote;  // none: reset and reboot are enabled
};
ParameterToolStates parameterToolStates(const ParameterSetupState& setup, ParameterMaintenanceStatus maintenance);

// The "Tools" button of the parameters page: refresh, save and load a file, reset to defaults
// and reboot. Short results go to `say`.
class ParameterToolsMenu : public QToolButton {
    Q_OBJECT
  public:
    using Say = std::function<void(const QString&)>;
    ParameterToolsMenu(ParametersBloc& parameters, ParameterSetupSource& setup, Say say, QWidget* parent = nullptr);

    // Carries out a tool; public so the page's tests can drive it without the menu.
    QCoro::Task<void> run(ParameterTool tool);
    // Saves to `path` without the file dialog; what "Save to file…" does after it.
    void saveTo(const QString& path);
    // Applies a read file's text; what "Load from file…" does after the dialog.
    void loadText(const QString& text);

  private:
    void fillMenu();
    QCoro::Task<void> runMaintenance(ParameterMaintenanceAction action);

    ParametersBloc& _parameters;
    ParameterSetupSource& _setup;
    Say _say;
    QMenu* _menu;
};

}  // namespace kestrix

/*
 * Builds the menu of the Tools button and carries out the chosen tool as a coroutine. When the
 * menu opens, the setup state and the maintenance status are turned into enabled flags and a note,
 * and a click on an item leads to one function that branches on the tool. Loaded values go to
 * setup as edits, while reset and reboot go to the bloc as events after a confirmation. The
 * dialogs suspend the coroutine and the page may go away meanwhile, so the code after an await
 * uses local copies or first checks that the menu still exists.
 */
#include "parameters/parameter_tools_menu.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "parameters/parameter_file_io.h"

namespace kestrix {

namespace {


QString stackName(AutopilotKind kind) {
    switch (kind) {
        case AutopilotKind::px4:
            return QStringLiteral("PX4 Pro");
        case AutopilotKind::arduPilot:
            return QStringLiteral("ArduPilot");
        case AutopilotKind::unknown:
            break;
    }
    return QStringLiteral("Unknown");
}

bool maintenanceRunning(ParameterMaintenanceStatus status) {
    return status == ParameterMaintenanceStatus::rebooting || status == ParameterMaintenanceStatus::resetting;
}

}  // namespace

// The first match wins, so an armed vehicle with pending edits reports the armed reason. Loading
// does not block maintenance, though it does lock editing.
std::optional<QString> parameterMaintenanceBlocked(const ParameterSetupState& state) {
    if (state.armed) return QStringLiteral("載具解鎖中，不能使用");
    if (state.calibrating) return QStringLiteral("校正進行中，不能使用");
    if (state.applying || !state.pending.isEmpty()) return QStringLiteral("請先套用或放棄尚未套用的變更");
    return std::nullopt;
}

// The stack line is present in every header; the version and revision lines appear only when the
// identity is known and carries them.
QStringList parameterFileHeader(const ParameterSetupState& state) {
    QStringList lines{QStringLiteral("Stack: ") + stackName(state.target.autopilot)};
    if (state.identity && state.identity->firmwareVersion)
        lines.append(QStringLiteral("Version: ") + *state.identity->firmwareVersion);
    if (state.identity && state.identity->customVersionText)
        lines.append(QStringLiteral("Git Revision: ") + *state.identity->customVersionText);
    return lines;
}

ParameterToolStates parameterToolStates(const ParameterSetupState& setup, ParameterMaintenanceStatus maintenance) {
    const bool loading = setup.status == VehicleConfigStatus::loading;
    ParameterToolStates states;
    // Armed is not tested here: refresh stays available on an armed vehicle, while load, which
    // follows canEdit, does not.
    states.refresh = !loading && setup.pending.isEmpty() && !setup.applying && !setup.calibrating;
    states.save = !loading && !setup.params.values().isEmpty();
    states.load = setup.canEdit();
    states.maintenanceNote = parameterMaintenanceBlocked(setup);
    // A blocking reason takes precedence; the note about a command being sent is used only when
    // nothing else blocks.
    if (!states.maintenanceNote && maintenanceRunning(maintenance)) states.maintenanceNote = QStringLiteral("指令送出中…");
    return states;
}

// The bloc and the setup source are held by reference, so both must outlive the button.
ParameterToolsMenu::ParameterToolsMenu(ParametersBloc& parameters, ParameterSetupSource& setup, Say say,
                                       QWidget* parent)
    : QToolButton(parent), _parameters(parameters), _setup(setup), _say(std::move(say)), _menu(new QMenu(this)) {
    setObjectName(QStringLiteral("parameters-tools"));
    setText(QStringLiteral("Tools"));
    setToolTip(QStringLiteral("Tools"));
    setPopupMode(QToolButton::InstantPopup);
    setMinimumSize(64, 32);
    setMenu(_menu);
    // The items follow the states at the moment the menu opens.
    connect(_menu, &QMenu::aboutToShow, this, &ParameterToolsMenu::fillMenu);
    // Filled once here as well, so the menu has its items before it is first opened.
    fillMenu();
}

void ParameterToolsMenu::fillMenu() {
    // Clearing also deletes the actions the menu owns, so no pointer to an item may be kept from
    // one filling to the next.
    _menu->clear();
    const ParameterToolStates states = parameterToolStates(_setup.setupState(), _parameters.state().maintenance);
    auto item = [this](ParameterTool tool, const QString& label, bool enabled, const std::optional<QString>& note) {
        QAction* action = nullptr;
        if (note) {
            // A plain action has no second line for the note, so an item with a note is drawn by a
            // small widget of two labels. The action takes ownership of that widget.
            auto* widgetAction = new QWidgetAction(_menu);
            auto* box = new QWidget;
            box->setMinimumHeight(48);
            auto* column = new QVBoxLayout(box);
            column->setContentsMargins(12, 4, 12, 4);
            column->setSpacing(0);
            auto* title = new QLabel(label, box);
            title->setStyleSheet(QStringLiteral("color: #9a9a9a;"));
            auto* small = new QLabel(*note, box);
            QFont smallFont = small->font();
            smallFont.setPointSizeF(smallFont.pointSizeF() * 0.85);
            small->setFont(smallFont);
            small->setStyleSheet(QStringLiteral("color: #9a9a9a;"));
            column->addWidget(title);
            column->addWidget(small);
            widgetAction->setDefaultWidget(box);
            // The labels draw the item; the text is set so that the action carries its label as a
            // plain one does.
            widgetAction->setText(label);
            action = widgetAction;
            _menu->addAction(action);
        } else {
            action = _menu->addAction(label);
        }
        // The name ends in the tool's position in the enum: refresh is parameters-tool-0 and
        // reboot parameters-tool-4. Reordering ParameterTool changes these names.
        action->setObjectName(QStringLiteral("parameters-tool-%1").arg(static_cast<int>(tool)));
        action->setEnabled(enabled);
        // The returned task is dropped. A QCoro task starts at once and runs on without its
        // handle, so the tool still finishes.
        connect(action, &QAction::triggered, this, [this, tool] { run(tool); });
    };
    item(ParameterTool::refresh, QStringLiteral("Refresh"), states.refresh, std::nullopt);
    _menu->addSeparator();
    item(ParameterTool::save, QStringLiteral("Save to file…"), states.save, std::nullopt);
    item(ParameterTool::load, QStringLiteral("Load from file…"), states.load, std::nullopt);
    _menu->addSeparator();
    const bool maintenance = !states.maintenanceNote;
    item(ParameterTool::resetDefaults, QStringLiteral("Reset all to firmware's defaults"), maintenance,
         states.maintenanceNote);
    item(ParameterTool::reboot, QStringLiteral("Reboot vehicle"), maintenance, states.maintenanceNote);
}

void ParameterToolsMenu::saveTo(const QString& path) {
    const ParameterSetupState& state = _setup.setupState();
    const QString text = encodeParamFile(parameterFileHeader(state), state.params, state.target.systemId);
    writeParameterFileText(path, text);
}

// Nothing is written to the vehicle here. The text is compared with the downloaded set, and the
// differences are handed to setup as pending edits.
void ParameterToolsMenu::loadText(const QString& text) {
    const ParamFileChanges changes = paramFileChanges(decodeParamFile(text), _setup.setupState().params);
    _setup.parameterEditsLoaded(changes.changes);
    _say(paramFileLoadSummary(changes));
}

QCoro::Task<void> ParameterToolsMenu::run(ParameterTool tool) {
    QPointer<ParameterToolsMenu> self(this);
    // Copied into the coroutine so that a result can still be reported after the menu, and _say
    // with it, is gone.
    Say say = _say;
    switch (tool) {
        case ParameterTool::refresh:
            _setup.refreshRequested();
            co_return;
        case ParameterTool::save: {
            // State, row count and text are all taken before the dialog opens, so the reported
            // count matches the text even if the parameters change while it is open. After the
            // await only locals are used.
            const ParameterSetupState state = _setup.setupState();
            const int rows = paramFileRowCount(state.params);
            try {
                const QString text = encodeParamFile(parameterFileHeader(state), state.params, state.target.systemId);
                auto task = saveParameterFile(window(), text,
                                              QStringLiteral("vehicle%1.params").arg(state.target.systemId));
                const bool written = co_await std::move(task);
                // A false result ends the tool without a message.
                if (written) say(QStringLiteral("已存檔 %1 個參數").arg(rows));
            } catch (const ParameterFileExists&) {
                say(QStringLiteral("同名的 .params 檔已存在，請換個檔名"));
            } catch (const std::exception& error) {
                say(QStringLiteral("存檔失敗：") + QString::fromStdString(error.what()));
            }
            co_return;
        }
        case ParameterTool::load: {
            std::optional<QString> text;
            try {
                auto task = openParameterFile(window());
                text = co_await std::move(task);
            } catch (const ParameterFileTooLarge&) {
                say(QStringLiteral("檔案太大，不是參數檔"));
                co_return;
            } catch (const std::exception& error) {
                say(QStringLiteral("讀取檔案失敗：") + QString::fromStdString(error.what()));
                co_return;
            }
            // No text ends the tool silently. The menu must still exist here because loadText uses
            // its members, unlike the error branches above, which need only the copied callback.
            if (!text || !self) co_return;
            loadText(*text);
            co_return;
        }
        case ParameterTool::resetDefaults: {
            auto task = runMaintenance(ParameterMaintenanceAction::resetDefaults);
            co_await std::move(task);
            co_return;
        }
        case ParameterTool::reboot: {
            auto task = runMaintenance(ParameterMaintenanceAction::reboot);
            co_await std::move(task);
            co_return;
        }
    }
}

// Shared by reset and reboot: asks for confirmation, then sends the matching event to the bloc.
// The command's progress is not awaited here.
QCoro::Task<void> ParameterToolsMenu::runMaintenance(ParameterMaintenanceAction action) {
    QPointer<ParameterToolsMenu> self(this);
    auto task = confirmParameterMaintenance(window(), action, _setup.setupState().target.systemId);
    const bool confirmed = co_await std::move(task);
    // The page may have been left while the dialog was open; then nothing is sent.
    if (!confirmed || !self || _parameters.isClosed() || parameterMaintenanceBlocked(_setup.setupState())) co_return;
    if (action == ParameterMaintenanceAction::reboot) {
        _parameters.add(ParametersRebootRequested{});
    } else {
        _parameters.add(ParametersResetDefaultsRequested{});
    }
}

}  // namespace kestrix

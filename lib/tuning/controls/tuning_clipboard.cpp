/*
 * Shows a list of gains with their kept values and offers to save or restore them. The widget
 * holds no clipboard of its own: setView() receives the kept values and the vehicle's parameters,
 * refreshes the rows and gives both buttons new actions. Pressing a button passes values out
 * through the save or write callback, and the display changes only at the next setView().
 */
#include "tuning/controls/tuning_clipboard.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/flow_layout.h"
#include "tuning/controls/tuning_controls.h"
#include "vehicle_setup/tuning_config/tuning_tables.h"

namespace kestrix {

TuningClipboard::TuningClipboard(QList<TuningGain> gains, const QString& heading, const QString& saveLabel,
                                 const QString& restoreLabel, Save save, TuningGainWrite write, QWidget* parent)
    : QWidget(parent), _gains(std::move(gains)), _save(std::move(save)), _write(std::move(write)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(new QLabel(heading, this));
    for (const TuningGain& gain : _gains) {
        auto* line = new QWidget(this);
        line->setObjectName(QStringLiteral("tuning-clipboard-") + gain.name);
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        auto* name = new QLabel(gain.name, line);
        name->setFixedWidth(150);
        auto* value = new QLabel(QStringLiteral("—"), line);
        row->addWidget(name);
        row->addWidget(value, 1);
        // setView() looks the label up by gain name and uses it without a check, so every entry of
        // _gains needs its row here.
        _values.insert(gain.name, value);
        column->addWidget(line);
    }
    // The buttons wrap under each other in a narrow side panel.
    auto* buttonRow = new QWidget(this);
    auto* buttons = new FlowLayout(buttonRow, 6, 6);
    buttons->setCentredLines(true);
    // Both buttons start without an action and stay disabled until setView() gives them one.
    _saveButton = new TuningGreyButton(saveLabel, nullptr, buttonRow);
    _saveButton->setObjectName(QStringLiteral("tuning-save-clipboard"));
    _restoreButton = new TuningGreyButton(restoreLabel, nullptr, buttonRow);
    _restoreButton->setObjectName(QStringLiteral("tuning-restore-clipboard"));
    buttons->addWidget(_saveButton);
    buttons->addWidget(_restoreButton);
    column->addWidget(buttonRow);
}

void TuningClipboard::setView(const QMap<QString, double>& clipboard, const ParameterSet& params, bool canTune) {
    // Two separate selections: present holds what the vehicle has now and feeds save, restorable
    // holds what the clipboard has and feeds restore. A gain kept on the clipboard but absent from
    // the vehicle is therefore restorable, yet not part of the next save.
    QMap<QString, double> present;
    QList<std::pair<QString, double>> restorable;
    for (const TuningGain& gain : _gains) {
        const auto kept = clipboard.constFind(gain.name);
        _values[gain.name]->setText(kept == clipboard.constEnd() ? QStringLiteral("—") : tuningGainText(gain, *kept));
        if (kept != clipboard.constEnd()) restorable.append({gain.name, *kept});
        if (const auto value = params[gain.name]) present.insert(gain.name, *value);
    }
    // The action captures the values by copy, so a press saves what the last setView() saw. Saving
    // does not depend on canTune.
    _saveButton->setAction(present.isEmpty() ? std::function<void()>() : [save = _save, present] { save(present); });
    // Restoring needs permission to tune and at least one kept value. It then makes one write call
    // per gain, in the order of _gains.
    _restoreButton->setAction(!canTune || restorable.isEmpty() ? std::function<void()>()
                                                                 : [write = _write, restorable] {
                                                                       for (const auto& [name, value] : restorable)
                                                                           write(name, value);
                                                                   });
}

QMap<QString, double> tuningUnlockValues(const ParameterSet& params) {
    QMap<QString, double> values;
    for (const TuningGain& gain : pidTuningGains()) {
        // A gain the vehicle lacks is left out, not stored as zero, so a later restore cannot
        // write a made-up value.
        if (const auto value = params[gain.name]) values.insert(gain.name, *value);
    }
    return values;
}

}  // namespace kestrix

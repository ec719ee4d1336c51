/*
 * Builds the whole picture of one calibration run in the constructor, top to bottom in a single
 * column: progress bar, instruction text, side tiles, compass rows, motor interference reading,
 * message log, failure notes and buttons. The helpers above the constructor each make one widget
 * from plain values and leave its parent to the layout that takes it. Nothing here updates a
 * widget after construction apart from the log's scroll position, so a changed state needs a new
 * view. Clicks go out through the callbacks in Actions.
 */
#include "vehicle_setup/sensors/calibration_run_view.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>

#include "vehicle_setup/sensors/calibration_action_button.h"
#include "vehicle_setup/sensors/calibration_texts.h"
#include "vehicle_setup/sensors/side_tile.h"

namespace kestrix {

namespace {

constexpr const char* kGreen = "#00E04B";
constexpr const char* kAmber = "#FFB300";
constexpr const char* kRed = "#E53935";
constexpr const char* kBlue = "#1E9BE9";
constexpr const char* kGrey = "#9A9A9A";
constexpr const char* kLight = "#E6E6E6";

// Without a percentage the range becomes 0 to 0, which Qt draws as a busy bar. A caller that wants
// an empty bar instead has to pass 0, as compassRow does.
QProgressBar* progressBar(std::optional<int> percent, const char* colour) {
    auto* bar = new QProgressBar;
    bar->setTextVisible(false);
    bar->setFixedHeight(6);
    if (percent) {
        bar->setRange(0, 100);
        // QProgressBar ignores a value outside its range, so an unclamped 104 would leave the bar
        // where it was; clamped, it shows 100.
        bar->setValue(std::clamp(*percent, 0, 100));
    } else {
        bar->setRange(0, 0);  // moves without a value
    }
    bar->setStyleSheet(QStringLiteral("QProgressBar { background: #2A3140; border: none; border-radius: 3px; }"
                                      "QProgressBar::chunk { background: %1; border-radius: 3px; }")
                           .arg(QLatin1String(colour)));
    return bar;
}

// The bar colour follows completion, while the text switches as soon as a fitness exists. At
// progress 40 with no fitness the row has a blue bar and "40%"; complete with fitness 12.34 it has
// a green bar and "fitness 12.3". The row's object name carries the compass number, but
// "compass-value" repeats in each row and must be looked up inside its row.
QWidget* compassRow(const CompassCalibrationProgress& compass) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("compass-%1").arg(compass.compass));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(new QLabel(QStringLiteral("Compass %1").arg(compass.compass)));
    // Completed without a fitness: the theme's own colour.
    const char* colour = !compass.complete ? kBlue : compass.fitness ? kGreen : kLight;
    auto* bar = progressBar(compass.progress.value_or(0), colour);
    h->addWidget(bar, 1);
    auto* value = new QLabel(compass.fitness ? QStringLiteral("fitness %1").arg(*compass.fitness, 0, 'f', 1)
                                             : QStringLiteral("%1%").arg(compass.progress.value_or(0)));
    value->setObjectName(QStringLiteral("compass-value"));
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value->setMinimumWidth(80);
    h->addWidget(value);
    return row;
}

// Shows the messages in the order given, so the last element ends up at the bottom, where the log
// scrolls to.
QWidget* messageLog(const std::vector<CalibrationMessage>& messages) {
    auto* log = new QTextEdit;
    log->setObjectName(QStringLiteral("calibration-log"));
    log->setReadOnly(true);
    log->setMaximumHeight(140);
    log->setStyleSheet(QStringLiteral("QTextEdit { background: #0B0F16; border: none; border-radius: 4px; }"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(log->font().pointSizeF() * 0.85);
    log->setFont(mono);
    QString html;
    // The text is escaped because the log is parsed as HTML, where a "<" in a message would
    // otherwise start a tag. Both places are filled by one arg call, so a "%1" inside a message
    // stays as it is. Severity 4 is still amber; 5 is the first grey one.
    for (const auto& message : messages) {
        // Warnings and worse stand out; notices, info and debug stay grey.
        html += QStringLiteral("<div style=\"color:%1\">%2</div>")
                    .arg(QLatin1String(message.severity > 4 ? kGrey : kAmber), message.text.toHtmlEscaped());
    }
    // The range is only known once the log is laid out: stay at the newest message whenever it grows.
    QScrollBar* bar = log->verticalScrollBar();
    // Queued: the text edit settles its own position after the range changes.
    QObject::connect(
        bar, &QScrollBar::rangeChanged, bar, [bar] { bar->setValue(bar->maximum()); }, Qt::QueuedConnection);
    // Set after the connection above, so that the range change caused by this text already reaches
    // the scroll handler.
    log->setHtml(html);
    bar->setValue(bar->maximum());
    return log;
}

// The quieter button style, used for cancel and close. The key becomes the object name; connecting
// the click is left to the caller.
QPushButton* outlined(const QString& label, const QString& key) {
    auto* button = new QPushButton(label);
    button->setObjectName(key);
    button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: #E6E6E6;"
                                         " border: 1px solid #5A6270; border-radius: 6px; padding: 6px 14px; }"
                                         "QPushButton:disabled { color: #9A9A9A; border-color: #3A3F47; }"));
    return button;
}

}  // namespace

// Interference is rounded to a whole number and current to one decimal: 36.6 and 12.34 read as 37%
// and 12.3 A. A missing current becomes a dash, so that it can't be mistaken for a measured zero.
QString compassMotReadingText(double interference, std::optional<double> current) {
    return QStringLiteral("干擾 %1%　電流 %2 A")
        .arg(interference, 0, 'f', 0)
        .arg(current ? QString::number(*current, 'f', 1) : QStringLiteral("—"));
}

CalibrationRunView::CalibrationRunView(const CalibrationProgress& progress,
                                       const std::vector<CalibrationMessage>& messages, bool cancelRequested,
                                       const std::optional<Failure>& actionFailure, Actions actions,
                                       QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("calibration-run"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // Decides between the two halves of the view: a run that isn't final has a progress bar and
    // can be cancelled, a final one has neither and gets the close button.
    const bool running = !progress.isFinal();
    if (running) {
        auto* bar = progressBar(progress.progress, kBlue);
        bar->setObjectName(QStringLiteral("calibration-progress"));
        column->addWidget(bar);
    }

    auto* phase = new QLabel(calibrationPhaseText(progress));
    phase->setObjectName(QStringLiteral("calibration-phase"));
    phase->setWordWrap(true);
    QFont semiBold = phase->font();
    semiBold.setWeight(QFont::DemiBold);
    phase->setFont(semiBold);
    // Starting, running and cancelled have no colour of their own and fall through to the light
    // one.
    const char* phaseColour = progress.phase == CalibrationPhase::succeeded        ? kGreen
                              : progress.phase == CalibrationPhase::failed         ? kRed
                              : progress.phase == CalibrationPhase::waitingForSide ? kAmber
                                                                                   : kLight;
    phase->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(phaseColour)));
    column->addWidget(phase);

    if (!progress.sidesAsked.empty()) {
        auto* tiles = new QWidget;
        tiles->setObjectName(QStringLiteral("side-tiles"));
        auto* grid = new QGridLayout(tiles);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(8);
        // Counts the tiles placed, not the sides looped over, so sides that weren't asked for
        // leave no gap. The fifth tile has i = 4 and lands in row 1, column 1. The order comes
        // from the list below, whatever order the sides were asked in.
        int i = 0;
        // Three to a row: six sides in two rows.
        for (VehicleSide side : {VehicleSide::down, VehicleSide::up, VehicleSide::noseDown, VehicleSide::tailDown,
                                 VehicleSide::left, VehicleSide::right}) {
            if (!progress.sidesAsked.contains(side)) continue;
            // An empty currentSide equals no side, so no tile is marked as current between two
            // sides.
            auto* tile = new SideTile(side, progress.sidesCompleted.contains(side), progress.currentSide == side,
                                      progress.type == CalibrationType::compass);
            grid->addWidget(tile, i / 3, i % 3);
            ++i;
        }
        // The empty fourth column takes the spare width and keeps the tiles together at the left.
        grid->setColumnStretch(3, 1);
        column->addWidget(tiles);
    }

    for (const auto& compass : progress.compasses) column->addWidget(compassRow(compass));

    // Interference decides whether the reading appears; a current without it is not shown.
    if (progress.interference) {
        auto* reading = new QLabel(compassMotReadingText(*progress.interference, progress.current));
        reading->setObjectName(QStringLiteral("compassmot-reading"));
        column->addWidget(reading);
    }

    if (!messages.empty()) column->addWidget(messageLog(messages));

    if (actionFailure) {
        auto* failure = new QLabel(calibrationActionFailureText(*actionFailure));
        failure->setObjectName(QStringLiteral("calibration-action-failure"));
        failure->setWordWrap(true);
        failure->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(kRed)));
        column->addWidget(failure);
    }

    // A refused cancel leaves the run going, so it is recognised by its reason on a run that isn't
    // final. The same flag adds the note here and swaps the cancel button for the reboot button
    // further down.
    const bool cancelRefused = running && progress.failureReason == CalibrationFailureReason::cancelRefused;
    if (cancelRefused) {
        auto* refused = new QLabel(kCancelRefusedText);
        refused->setObjectName(QStringLiteral("calibration-cancel-refused"));
        refused->setWordWrap(true);
        refused->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(kRed)));
        column->addWidget(refused);
    }

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // This button and the finish button below both call onProceed. They need different phases, so
    // at most one of them is present.
    if (running && progress.phase == CalibrationPhase::waitingForSide) {
        auto* next = calibrationActionButton(QStringLiteral("下一步"), actions.onProceed);
        next->setObjectName(QStringLiteral("calibration-next"));
        buttons->addWidget(next);
    }
    if (running && progress.type == CalibrationType::compassMot && progress.phase == CalibrationPhase::running) {
        auto* finish = calibrationActionButton(QStringLiteral("完成"), actions.onProceed);
        finish->setObjectName(QStringLiteral("calibration-finish"));
        buttons->addWidget(finish);
    }
    if (cancelRefused) {
        auto* reboot = calibrationActionButton(kRebootVehicleLabel, actions.onReboot);
        reboot->setObjectName(QStringLiteral("calibration-reboot"));
        buttons->addWidget(reboot);
    } else if (running) {
        auto* cancel = outlined(cancelRequested ? QStringLiteral("取消中…") : QStringLiteral("取消校正"),
                                QStringLiteral("calibration-cancel"));
        // Once a cancel is requested the button stays visible with its waiting label but can't
        // send a second one.
        cancel->setEnabled(!cancelRequested);
        // An empty std::function would throw when called, so it isn't connected; the button then
        // does nothing.
        if (actions.onCancel) connect(cancel, &QPushButton::clicked, this, actions.onCancel);
        buttons->addWidget(cancel);
    } else {
        auto* dismiss = outlined(QStringLiteral("關閉"), QStringLiteral("calibration-dismiss"));
        if (actions.onDismiss) connect(dismiss, &QPushButton::clicked, this, actions.onDismiss);
        buttons->addWidget(dismiss);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
}

}  // namespace kestrix

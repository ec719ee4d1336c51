/*
 * Supplies the labels and the overlay text with which the shared chart panel shows ArduCopter
 * tuning.
 */
#include "tuning/ardupilot/ardu_tuning_chart_area.h"

namespace kestrix {

std::optional<QString> arduTuningChartMessage(const PidTuningState& state) {
    // The waiting text needs a running feed with no samples and no failure of either kind. A
    // stopped feed, a failure or a first sample leaves the choice to tuningChartMessage().
    if (!state.feedFailure && state.samples.isEmpty() && state.running && !state.streamFailure)
        return QStringLiteral("等待飛控資料…若一直沒有資料，按「停止」再按「開始」重新要求。");
    return tuningChartMessage(state);
}

ArduTuningChartArea::ArduTuningChartArea(const std::shared_ptr<PidTuningCubit>& tuning, QWidget* parent)
    : TuningChartPanel(tuning,
                       {.namePrefix = QStringLiteral("ardu-tuning"),
                        .response = QStringLiteral("實際響應"),
                        .setpoint = QStringLiteral("設定值"),
                        .clear = QStringLiteral("清除"),
                        .stop = QStringLiteral("停止"),
                        .start = QStringLiteral("開始"),
                        .message = arduTuningChartMessage},
                       parent) {}

}  // namespace kestrix

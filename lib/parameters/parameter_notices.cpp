/*
 * Turns parameter state into the lines of text the operator reads, one for the descriptions and
 * one for the last reboot or reset. Both notice functions are a switch over a status that returns
 * an empty optional when there is nothing to say. The maintenance line uses maintenanceFailureText
 * to word its failures. Nothing is kept between calls, so a notice depends on its arguments alone.
 */
#include "parameters/parameter_notices.h"

#include <cmath>

#include "core/status_colors.h"

namespace kestrix {

namespace {
constexpr QRgb kNoticeGrey = 0xFF9A9A9A;
constexpr QRgb kNoticeGreen = 0xFF00E04B;
}  // namespace

std::optional<MetadataNotice> parameterMetadataNotice(const ParametersState& state) {
    // While the parameters themselves are loading, this wins over every description status, so
    // even a failed description load stays unmentioned until then.
    if (state.params.status() == ParameterSyncStatus::loading) return std::nullopt;
    // The progress is a fraction, shown as a whole percentage: 0.426 becomes 43. Without progress
    // the suffix is empty and the loading text stands alone.
    const QString suffix = state.metadataProgress
                               ? QStringLiteral("（%1%）").arg(static_cast<long long>(std::round(*state.metadataProgress * 100)))
                               : QString();
    switch (state.metadataStatus) {
        case ParameterMetadataStatus::loading:
            if (state.metadataKind == ParameterMetadataKind::px4)
                return MetadataNotice{QStringLiteral("正在從飛控下載參數說明…") + suffix};
            return MetadataNotice{QStringLiteral("正在從飛控讀取參數預設值…") + suffix};
        case ParameterMetadataStatus::failed:
            // The only notice that sets retry. It still has a reason to show when no failure was
            // recorded.
            return MetadataNotice{QStringLiteral("無法載入參數說明：") +
                                      (state.metadataFailure ? state.metadataFailure->message : QStringLiteral("未知原因")) +
                                      QStringLiteral("。只顯示名稱與數值，以名稱字首分組。"),
                                  true};
        case ParameterMetadataStatus::ready:
            // Descriptions can be ready and still carry a warning, which is shown without a retry
            // offer.
            if (state.metadata.warning()) return MetadataNotice{*state.metadata.warning()};
            return std::nullopt;
        case ParameterMetadataStatus::none:
            break;
    }
    return std::nullopt;
}

QString maintenanceFailureText(const std::optional<Failure>& failure) {
    if (!failure) return QStringLiteral("未知原因");
    switch (failure->kind) {
        case FailureKind::CommandRejected:
            return QStringLiteral("飛控拒絕（") + failure->reason + QStringLiteral("）");
        case FailureKind::Timeout:
            return QStringLiteral("飛控沒有回應");
        // This kind gets a fixed text saying the vehicle is armed and nothing was sent; the
        // failure's own message is dropped.
        case FailureKind::InvalidInput:
            return QStringLiteral("載具解鎖中，沒有送出");
        default:
            return failure->message;
    }
}

std::optional<MaintenanceNotice> parameterMaintenanceNotice(ParameterMaintenanceStatus status,
                                                            const std::optional<Failure>& failure) {
    switch (status) {
        case ParameterMaintenanceStatus::idle:
            return std::nullopt;
        case ParameterMaintenanceStatus::rebooting:
            return MaintenanceNotice{QStringLiteral("正在送出重新開機…"), kNoticeGrey};
        case ParameterMaintenanceStatus::rebooted:
            return MaintenanceNotice{
                QStringLiteral("飛控已接受重新開機，連線會中斷。恢復連線後請用 Tools → Refresh 重新讀取參數。"), kNoticeGreen};
        case ParameterMaintenanceStatus::resetting:
            return MaintenanceNotice{QStringLiteral("正在送出重設參數…"), kNoticeGrey};
        case ParameterMaintenanceStatus::reset:
            return MaintenanceNotice{
                QStringLiteral("飛控已接受重設，重新開機後全部參數恢復為預設值。請用 Tools → Reboot vehicle 重新開機。"),
                kNoticeGreen};
        case ParameterMaintenanceStatus::rebootFailed:
            return MaintenanceNotice{QStringLiteral("重新開機失敗：") + maintenanceFailureText(failure),
                                     status_colors::kRed};
        case ParameterMaintenanceStatus::resetFailed:
            return MaintenanceNotice{QStringLiteral("重設參數失敗：") + maintenanceFailureText(failure),
                                     status_colors::kRed};
    }
    // Every status above returns, and without a default case the compiler can warn when a new one
    // is not handled.
    return std::nullopt;
}

}  // namespace kestrix

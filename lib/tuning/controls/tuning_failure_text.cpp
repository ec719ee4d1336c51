/*
 * Maps a failure's kind to a short message for the user; kinds without a case of their own share
 * the general text under default.
 */
#include "tuning/controls/tuning_failure_text.h"

namespace kestrix {

QString tuningFailureText(const Failure& failure) {
    switch (failure.kind) {
        case FailureKind::Unsupported:
            return QStringLiteral("這個版本的核心不提供控制器狀態，無法畫圖；增益仍可在右側調整");
        case FailureKind::Link:
            return QStringLiteral("連線中斷");
        case FailureKind::NativeUnavailable:
            return QStringLiteral("核心無法使用");
        default:
            return QStringLiteral("無法取得飛控資料");
    }
}

}  // namespace kestrix

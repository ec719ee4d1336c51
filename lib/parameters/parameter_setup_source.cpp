/*
 * Derives from one setup state a parameter's write mark and the reason editing is locked.
 */
#include "parameters/parameter_setup_source.h"

namespace kestrix {

FieldMark ParameterSetupState::fieldMark(const QString& name) const {
    const FieldMark mark = marks.value(name, FieldMark::none);
    // Writing shows even without a pending edit; a failed mark shows only while its edit is still
    // pending.
    if (mark == FieldMark::writing) return mark;
    if (!pending.contains(name)) return FieldMark::none;
    return mark == FieldMark::failed ? FieldMark::failed : FieldMark::pending;
}

// Tests the same four conditions as canEdit, so the result is none exactly when canEdit holds.
std::optional<QString> parameterEditLockedReason(const ParameterSetupState& state) {
    if (state.armed) return QStringLiteral("載具已解鎖，參數無法修改。上鎖後即可操作。");
    if (state.calibrating) return QStringLiteral("校正進行中，參數無法修改。");
    if (state.applying) return QStringLiteral("正在寫入參數，請稍候。");
    if (state.status == VehicleConfigStatus::loading) return QStringLiteral("正在讀取參數。");
    return std::nullopt;
}

}  // namespace kestrix

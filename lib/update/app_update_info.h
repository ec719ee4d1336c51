#pragma once

#include <QString>
#include <QUrl>
#include <nlohmann/json.hpp>
#include <optional>

namespace kestrix {

// One published release as the update feed announces it.
struct AppUpdateInfo {
    QString version;
    qint64 buildNumber = 0;
    QString channel;
    bool mandatory = false;
    std::optional<QString> minSupportedVersion;
    QString notes;
    QString downloadUrl;
    QString sha256;  // lower case, 64 hex digits
    qint64 size = 0;
    std::optional<QString> releasedAt;  // local calendar date, yyyy-MM-dd

    bool isBeta() const { return channel == QStringLiteral("beta"); }
    bool operator==(const AppUpdateInfo&) const = default;
};

// Reads one feed document asked for `channel` on `platform` from `feedUrl`: the release, or none
// when the channel has none published. Throws UpdateFormatError with the rule that failed.
std::optional<AppUpdateInfo> appUpdateInfoFromFeed(const nlohmann::json& document, const QString& channel,
                                                   const QString& platform, const QUrl& feedUrl);

}  // namespace kestrix

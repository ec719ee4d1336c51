/*
 * Turns a connection profile into the Chinese lines the settings page shows and derives ids for
 * new profiles, with no state kept between calls.
 */
#include "settings/settings_texts.h"

#include <QStringList>

#include "link/profile_editor_bloc.h"

namespace kestrix {

QString profileSummary(const ConnectionProfile& profile) {
    // Trimmed first, so an address of only spaces gets the same fallback text as an empty one.
    const QString address = profile.address.trimmed();
    switch (profile.kind) {
        case LinkKind::tcp:
            return QStringLiteral("TCP  ") + (address.isEmpty() ? QStringLiteral("（未設定 IP）") : address) +
                   QStringLiteral(":") + QString::number(profile.port);
        case LinkKind::udp:
            return QStringLiteral("UDP  ") + (address.isEmpty() ? QStringLiteral("所有介面") : address) +
                   QStringLiteral(":") + QString::number(profile.port);
        case LinkKind::serial:
            return QStringLiteral("Serial  自動偵測（57600／115200）");
    }
    return {};
}

std::optional<QString> profileIssuesLine(const ConnectionProfile& profile) {
    const std::vector<ProfileIssue> issues = profile.issues();
    if (issues.empty()) return std::nullopt;
    QStringList texts;
    for (ProfileIssue issue : issues) texts << profileIssueText(issue);
    return QStringLiteral("設定有誤：") + texts.join(QStringLiteral("；"));
}

QString newProfileId(qint64 microsecondsSinceEpoch) {
    // The time is the only source of uniqueness: 35 gives "pz" and 36 gives "p10", but two calls
    // with the same microsecond give the same id.
    return QStringLiteral("p") + QString::number(microsecondsSinceEpoch, 36);
}

}  // namespace kestrix

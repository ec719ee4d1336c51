#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

namespace kestrix {

// The three link kinds; the declaration order is compared by position.
enum class LinkKind { serial, udp, tcp };

// The problems a profile can have, in the order the operator should fix them.
enum class ProfileIssue { nameEmpty, hostEmpty, hostInvalid, portOutOfRange };

// The stored member name: "serial", "udp" or "tcp".
QString linkKindName(LinkKind kind);
std::optional<LinkKind> linkKindFromName(QStringView name);
// "Serial", "UDP" or "TCP".
QString linkKindDefaultName(LinkKind kind);
// 0 for serial, 14550 for UDP, 5760 for TCP.
int linkKindDefaultPort(LinkKind kind);

// True for a textual IPv4 address (four decimal octets without leading zeros) or IPv6 address
// (groups of hex digits, one "::" at most, optional dotted IPv4 tail). Brackets, prefix lengths
// and zone indices are refused. The caller trims white space first.
bool isValidIpAddress(QStringView text);

// One of the operator's saved connections.
struct ConnectionProfile {
    QString id;
    QString name;
    LinkKind kind = LinkKind::udp;
    bool enabled = true;
    QString address;
    int port = 0;
    int baudRate = 0;

    bool operator==(const ConnectionProfile&) const = default;

    // A new profile of the kind with its defaults: enabled, no address, the kind's port.
    static ConnectionProfile create(QString id, LinkKind kind, std::optional<QString> name = std::nullopt);

    // id and kind are never changed by a copy.
    ConnectionProfile copyWith(std::optional<QString> name = std::nullopt, std::optional<bool> enabled = std::nullopt,
                               std::optional<QString> address = std::nullopt, std::optional<int> port = std::nullopt,
                               std::optional<int> baudRate = std::nullopt) const;

    // Every problem of the profile, first the one to fix first.
    std::vector<ProfileIssue> issues() const;
    bool isValid() const { return issues().empty(); }
};

// The operator's profiles in their order.
struct ConnectionSettings {
    QList<ConnectionProfile> profiles;

    bool operator==(const ConnectionSettings&) const = default;

    // The enabled and valid profiles, in list order.
    QList<ConnectionProfile> connectable() const;
};

}  // namespace kestrix

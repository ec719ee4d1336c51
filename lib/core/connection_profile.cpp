/*
 * Defines the link kinds with their names and default ports, and builds, copies and checks
 * connection profiles. New profiles start from the defaults of their kind, edits produce changed
 * copies, and nothing is rejected on the way: issues() reports what is wrong afterwards.
 * connectable() then picks the profiles that are both enabled and valid. Address checks work on
 * text alone and look up no host names.
 */
#include "core/connection_profile.h"

#include <arpa/inet.h>

#include <array>

namespace kestrix {

QString linkKindName(LinkKind kind) {
    switch (kind) {
    case LinkKind::serial:
        return QStringLiteral("serial");
    case LinkKind::udp:
        return QStringLiteral("udp");
    case LinkKind::tcp:
        return QStringLiteral("tcp");
    }
    return {};
}

// Compares with linkKindName, so both directions use the same spelling. The match is exact: "udp"
// is found, "UDP" is not. A new kind must also be added to this list.
std::optional<LinkKind> linkKindFromName(QStringView name) {
    for (LinkKind kind : {LinkKind::serial, LinkKind::udp, LinkKind::tcp}) {
        if (name == linkKindName(kind)) {
            return kind;
        }
    }
    return std::nullopt;
}

QString linkKindDefaultName(LinkKind kind) {
    switch (kind) {
    case LinkKind::serial:
        return QStringLiteral("Serial");
    case LinkKind::udp:
        return QStringLiteral("UDP");
    case LinkKind::tcp:
        return QStringLiteral("TCP");
    }
    return {};
}

// Serial links have no port, hence 0, which issues() does not object to for that kind.
int linkKindDefaultPort(LinkKind kind) {
    switch (kind) {
    case LinkKind::serial:
        return 0;
    case LinkKind::udp:
        return 14550;
    case LinkKind::tcp:
        return 5760;
    }
    return 0;
}

namespace {

// Accepts 0 to 255 in plain decimal: "0" and "192" pass, "256" and "01" fail. The limit of three
// digits also keeps toInt() from overflowing.
bool isIpv4Octet(QStringView part) {
    if (part.isEmpty() || part.size() > 3) {
        return false;
    }
    for (QChar c : part) {
        if (c < u'0' || c > u'9') {
            return false;
        }
    }
    if (part.size() > 1 && part.front() == u'0') {
        return false;
    }
    return part.toInt() <= 255;
}

bool isIpv4Address(QStringView text) {
    // Empty parts are kept by the split, so "1..2.3" gives four parts and fails on the empty one,
    // while "1.2.3" fails on the count.
    const auto parts = text.split(u'.');
    if (parts.size() != 4) {
        return false;
    }
    for (QStringView part : parts) {
        if (!isIpv4Octet(part)) {
            return false;
        }
    }
    return true;
}

bool isIpv6Address(QStringView text) {
    // Only hex digits, colons and the dots of an IPv4 tail: this keeps out brackets, "%zone",
    // "/prefix" and embedded NULs that would cut the C string short.
    for (QChar c : text) {
        const bool allowed = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F') ||
                             c == u':' || c == u'.';
        if (!allowed) {
            return false;
        }
    }
    // The filter above leaves only ASCII, so this conversion loses nothing. The parsed bytes are
    // discarded; only the result of inet_pton matters.
    const QByteArray ascii = text.toLatin1();
    std::array<unsigned char, 16> address{};
    return inet_pton(AF_INET6, ascii.constData(), address.data()) == 1;
}

}  // namespace

// A colon cannot occur in a dotted IPv4 address, so it decides the parser. Surrounding spaces make
// the text invalid; issues() trims before calling.
bool isValidIpAddress(QStringView text) {
    if (text.contains(u':')) {
        return isIpv6Address(text);
    }
    return isIpv4Address(text);
}

ConnectionProfile ConnectionProfile::create(QString id, LinkKind kind, std::optional<QString> name) {
    ConnectionProfile profile;
    profile.id = std::move(id);
    profile.kind = kind;
    // Only a missing name gets the default. An empty string is kept and later reported as
    // nameEmpty.
    profile.name = name ? std::move(*name) : linkKindDefaultName(kind);
    profile.enabled = true;
    profile.port = linkKindDefaultPort(kind);
    profile.baudRate = 0;
    return profile;
}

// A missing argument keeps the current value, while an empty string, false or 0 is a new value and
// replaces it. The id and kind carry over unchanged.
ConnectionProfile ConnectionProfile::copyWith(std::optional<QString> name, std::optional<bool> enabled,
                                              std::optional<QString> address, std::optional<int> port,
                                              std::optional<int> baudRate) const {
    ConnectionProfile copy = *this;
    if (name) {
        copy.name = std::move(*name);
    }
    if (enabled) {
        copy.enabled = *enabled;
    }
    if (address) {
        copy.address = std::move(*address);
    }
    if (port) {
        copy.port = *port;
    }
    if (baudRate) {
        copy.baudRate = *baudRate;
    }
    return copy;
}

// Collects every problem instead of stopping at the first, with at most one about the host. A TCP
// profile with a blank name, no address and port 0 gives nameEmpty, hostEmpty and portOutOfRange,
// in that order.
std::vector<ProfileIssue> ConnectionProfile::issues() const {
    std::vector<ProfileIssue> found;
    if (name.trimmed().isEmpty()) {
        found.push_back(ProfileIssue::nameEmpty);
    }
    const QString host = address.trimmed();
    const bool portInRange = port >= 1 && port <= 65535;
    switch (kind) {
    case LinkKind::tcp:
        if (host.isEmpty()) {
            found.push_back(ProfileIssue::hostEmpty);
        } else if (!isValidIpAddress(host)) {
            found.push_back(ProfileIssue::hostInvalid);
        }
        if (!portInRange) {
            found.push_back(ProfileIssue::portOutOfRange);
        }
        break;
    case LinkKind::udp:
        // An empty host listens on every interface.
        if (!host.isEmpty() && !isValidIpAddress(host)) {
            found.push_back(ProfileIssue::hostInvalid);
        }
        if (!portInRange) {
            found.push_back(ProfileIssue::portOutOfRange);
        }
        break;
    // For serial links only the name is checked; address, port and baud rate are ignored here.
    case LinkKind::serial:
        break;
    }
    return found;
}

// Returns copies in the order of profiles; the list is empty when none qualifies.
QList<ConnectionProfile> ConnectionSettings::connectable() const {
    QList<ConnectionProfile> result;
    for (const ConnectionProfile& profile : profiles) {
        if (profile.enabled && profile.isValid()) {
            result.append(profile);
        }
    }
    return result;
}

}  // namespace kestrix

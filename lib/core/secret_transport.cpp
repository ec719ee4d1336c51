/*
 * Judges an address by its scheme and host text alone: no name is looked up, so over http only
 * localhost or a literal loopback IP passes.
 */
#include "core/secret_transport.h"

#include <QHostAddress>

namespace kestrix {

bool mayCarrySecret(const QUrl& address) {
    const QString scheme = address.scheme().toLower();
    if (scheme == QLatin1String("https")) return true;
    if (scheme != QLatin1String("http")) return false;
    const QString host = address.host().toLower();
    if (host == QLatin1String("localhost")) return true;
    const QHostAddress ip(host);
    return !ip.isNull() && ip.isLoopback();
}

}  // namespace kestrix

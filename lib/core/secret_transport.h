#pragma once

#include <QUrl>

namespace kestrix {

// True when a secret (an API key, an access token) may be sent to this address: over https, or
// over plain http only to this machine (a local proxy, the tests).
bool mayCarrySecret(const QUrl& address);

}  // namespace kestrix

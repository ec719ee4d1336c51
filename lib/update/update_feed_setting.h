#pragma once

#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

namespace kestrix {

// The feed base address, `update_feed_url` in the preferences' [services] section (an https
// address on the update server ending in "/feed"); empty when unset or not https.
QUrl readUpdateFeedUrl(const QString& preferencesFile);
QCoro::Task<QUrl> loadUpdateFeedUrl(QString preferencesFile);

}  // namespace kestrix

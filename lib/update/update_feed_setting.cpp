/*
 * Reads the feed address from the preferences, directly or on a thread pool, and answers an empty
 * URL for anything unusable, including preferences that cannot be read.
 */
#include "update/update_feed_setting.h"

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include "core/preferences.h"

namespace kestrix {

QUrl readUpdateFeedUrl(const QString& preferencesFile) {
    try {
        const std::optional<QString> text = Preferences(preferencesFile).getString(QStringLiteral("services/update_feed_url"));
        if (!text) return {};
        // Strict parsing does not repair a malformed address, so surrounding blanks are trimmed
        // first.
        const QUrl url(text->trimmed(), QUrl::StrictMode);
        // Installers are only fetched over a secured connection.
        if (!url.isValid() || url.scheme().toLower() != QStringLiteral("https") || url.host().isEmpty()) return {};
        return url;
    } catch (const std::exception&) {
        return {};
    }
}

QCoro::Task<QUrl> loadUpdateFeedUrl(QString preferencesFile) {
    QFuture<QUrl> reading = QtConcurrent::run(&readUpdateFeedUrl, preferencesFile);
    co_return co_await reading;
}

}  // namespace kestrix
